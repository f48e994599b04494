/*
 * Keeps the game's objects in generation-checked slots, runs their callbacks in a fixed order each
 * frame and frees them. Step is the driver: it advances the clock, then interleaves hook dispatch,
 * module calls, scheduler work and the queues of pending starts and destroys. CreateGameObject and
 * AttachComponent enter each component in a per-type list that dispatch walks; destruction leaves
 * null holes there, which compactLists closes once the frame's dispatches are over or a scene is
 * unloaded. Queues hold an ObjectId rather than a pointer, and Resolve turns it back into the
 * object or into null once that object is gone. An exception from a lifecycle callback goes to
 * ReportException, so one failing component does not stop the others.
 */
#include "platform/engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/log.h"

namespace cm {
namespace {
// The engine that handles and the static API work against. Each constructor saves the old value in
// previous_, so engines nested in scope hand it back in reverse order.
Engine* gCurrent = nullptr;
}  // namespace

// ---------------------------------------------------------------------------
// Handles

namespace detail {

Object* ResolveObject(ObjectId id) {
  return gCurrent && !id.isNull() ? gCurrent->Resolve(id) : nullptr;
}

void PrefetchHandle(ObjectId id) {
  if (gCurrent) gCurrent->PrefetchSlot(id);
}

// A slot may hold a component as well as a game object, so the kind is checked here; a wrong kind
// gives null just as a dead id does.
GameObject* ResolveGameObject(ObjectId id) { return dynamic_cast<GameObject*>(ResolveObject(id)); }

[[noreturn]] void ThrowMissing(ObjectId id, const char*) {
  if (id.isNull())
    throw MissingReference(
        "NullReferenceException: Object reference not set to an instance of an object");
  // The name is null when the id was issued by a different engine, since DeadName compares the
  // epoch; the message then shows "?".
  const std::string* dead = gCurrent ? gCurrent->DeadName(id) : nullptr;
  throw MissingReference("MissingReferenceException: The object " +
                         (dead ? *dead : std::string("?")) +
                         " has been destroyed but you are still trying to access it.");
}

// The component may still have an entry in pendingStart_. RunStart sets started_, so
// runPendingStarts passes over that entry later.
void RunStartNow(Component* c) { gCurrent->RunStart(c); }

void ReportCallbackException(Component* c, const char* callback, const std::exception& e) {
  gCurrent->ReportException(c, callback, e);
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Construction

namespace {
// Each engine takes the next number, so an id kept from an earlier engine fails to resolve in a
// later one even when index and generation happen to match.
uint32_t gNextEpoch = 1;
}  // namespace

Engine::Engine(EngineConfig config) : config_(config), random_(config.seed), epoch_(gNextEpoch++) {
  previous_ = gCurrent;
  gCurrent = this;
  time_.fixedDeltaTime = config.fixedDeltaTime;
  time_.maximumDeltaTime = config.maximumDeltaTime;
  scheduler_ = std::make_unique<Scheduler>(*this);
  slots_.emplace_back();  // index 0 is never used: a zero id is null
  deadNames_.emplace_back();
  // The bus gets a function rather than values, so each call reads the frame count and scaled time
  // of that moment.
  events_.SetClock([this] { return std::pair<int64_t, double>(time_.frameCount, time_.time); });
  // This is the first scene made, so its handle is 0. The destructor counts handles down, which
  // makes the objects kept here the last to be destroyed.
  dontDestroyScene_ = CreateScene("DontDestroyOnLoad", -1);
}

Engine::~Engine() {
  // Tear down every scene: OnDisable and OnDestroy run as on unload.
  for (int h = int(scenes_.size()) - 1; h >= 0; --h)
    if (!scenes_[size_t(h)].name.empty() || !scenes_[size_t(h)].roots.empty()) UnloadScene(h);
  // Modules and scheduler must outlast the scenes: destroying an object calls scheduler_->StopAll,
  // and its OnDestroy may still ask for a module.
  modules_.clear();
  scheduler_.reset();
  if (gCurrent == this) gCurrent = previous_;
}

Engine* Engine::Current() { return gCurrent; }

// ---------------------------------------------------------------------------
// Slots

ObjectId Engine::allocate(Object* object) {
  // A freed slot is reused before the table grows. Its generation was already raised by release:
  // if slot 5 held generation 1 and was freed, the next object gets index 5 with generation 2, and
  // an old handle to index 5, generation 1 resolves to null.
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = uint32_t(slots_.size());
    slots_.emplace_back();
    deadNames_.emplace_back();
  }
  Slot& s = slots_[index];
  s.object = object;
  object->id_ = ObjectId{index, s.generation, epoch_};
  return object->id_;
}

// Must run before the object is deleted, since the name and type for later error messages are read
// from it here.
void Engine::release(Object* object) {
  ObjectId id = object->id_;
  Slot& s = slots_[id.index];
  deadNames_[id.index] = "'" + object->name() + "' (" + object->typeName() + ")";
  s.object = nullptr;
  ++s.generation;
  // The counter wraps from 4294967295 to 0 and is moved on to 1, so no slot ever carries
  // generation 0.
  if (s.generation == 0) s.generation = 1;
  freeSlots_.push_back(id.index);
}

// An object marked destroyed_ still resolves until release clears its slot, so callbacks can reach
// it during teardown; callers that care must test the flag.
Object* Engine::Resolve(ObjectId id) const {
  if (id.epoch != epoch_ || id.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}

// The generation is not compared, so the answer makes sense only after Resolve has failed for the
// id. It names the slot's latest dead occupant, and the pointer lasts only until deadNames_ grows.
const std::string* Engine::DeadName(ObjectId id) const {
  if (id.epoch != epoch_ || id.index >= slots_.size()) return nullptr;
  return &deadNames_[id.index];
}

// ---------------------------------------------------------------------------
// Time

void Engine::SetTimeScale(float scale) {
  // The negated comparison also rejects NaN, for which every ordered comparison is false. Both 0
  // and 100 are accepted.
  if (!(scale >= 0) || scale > 100) {
    log::Errorf("Time scale is out of range. Needs to be between 0 and 100 (was {})", scale);
    return;
  }
  if (scale == time_.timeScale) return;
  time_.timeScale = scale;
  events_.Publish("timescale", {{"value", scale}});
}

void Engine::SetFixedDeltaTime(float seconds) {
  // Zero has to be refused because the catch-up loop in Step advances by this amount and would
  // never reach its end.
  if (!(seconds > 0)) {
    log::Errorf("fixedDeltaTime must be positive (was {})", seconds);
    return;
  }
  time_.fixedDeltaTime = seconds;
}

void Engine::SetMaximumDeltaTime(float seconds) {
  if (!(seconds > 0)) return;
  time_.maximumDeltaTime = seconds;
}

// ---------------------------------------------------------------------------
// The frame

void Engine::Step(double dt) {
  // A negative, NaN or infinite time still runs a whole frame with all its callbacks, only with no
  // time passing.
  if (!(dt >= 0) || std::isinf(dt)) {
    log::Errorf("Step: invalid frame time {}", dt);
    dt = 0;
  }
  inFrame_ = true;
  TimeState& t = time_;
  t.unscaledDeltaTime = float(dt);
  // The cap comes before the scale: a dt of 0.5 with a cap of 1/3 and a scale of 2 gives about
  // 0.667 game seconds, while the unscaled clocks advance by the full 0.5.
  double scaled = std::min(dt, double(t.maximumDeltaTime)) * t.timeScale;
  t.deltaTime = float(scaled);
  t.time += scaled;
  t.unscaledTime += dt;
  t.realtimeSinceStartup += dt;
  // The first frame seeds the average; after that each frame contributes a fifth. A previous value
  // of 0.020 and a new delta of 0.030 give 0.022.
  t.smoothDeltaTime =
      t.frameCount == 0 ? t.deltaTime : 0.8f * t.smoothDeltaTime + 0.2f * t.deltaTime;
  ++t.frameCount;

  // Done before the fixed steps, so an object created between frames has had its Start before its
  // first FixedUpdate.
  runPendingStarts();

  const double fixedStep = double(t.fixedDeltaTime);
  // Game time left over after the last whole step stays for a later frame: with time at 0.05 and a
  // step of 0.02 two steps run and about 0.01 remains. A time scale of 0 stops these steps,
  // because time no longer moves.
  while (t.fixedTime + fixedStep <= t.time) {
    t.fixedTime += fixedStep;
    // While this is set, Time::deltaTime and Time::time answer with the fixed step and the fixed
    // clock, so the same game code works in both kinds of update.
    t.inFixedStep = true;
    dispatch(FrameHook::FixedUpdate);
    for (auto& m : modules_) m->FixedStep(t.fixedDeltaTime);
    scheduler_->ResumeFixedStep();
    t.inFixedStep = false;
  }

  for (auto& m : modules_) m->PreUpdate();
  if (!firstUpdateDone_) {
    // Zero-delay calls asked for before the first frame run before its Update.
    scheduler_->RunEarlyInvokes();
    firstUpdateDone_ = true;
  }
  dispatch(FrameHook::Update);
  scheduler_->ResumeAfterUpdate();
  scheduler_->RunDueInvokes();
  // Timed destroys that have come due join the queue of direct requests, so both are carried out
  // by the one call that follows.
  scheduler_->CollectDueDestroys(destroyQueue_);
  processDestroys();
  // Catches components enabled during Update, routines, delayed calls or destroys, so they have
  // started before LateUpdate reaches them.
  runPendingStarts();

  for (auto& m : modules_) m->PreLateUpdate();
  dispatch(FrameHook::LateUpdate);
  for (auto& m : modules_) m->PostLateUpdate();
  processDestroys();

  scheduler_->ResumeEndOfFrame();
  processDestroys();
  for (auto& m : modules_) m->EndOfFrame();
  processDestroys();
  // Closing the holes shifts entries and rewrites their indexes, so it waits until the frame has
  // no more dispatches.
  compactLists();
  inFrame_ = false;
}

void Engine::Quit() {
  if (quit_) return;
  // Set before the callbacks run, so a handler that calls Quit again returns at once.
  quit_ = true;
  for (GameObject* o : AllObjects()) {
    for (Component* c : o->components_) {
      // Disabled components on an active object are still told; only destroyed ones and those on
      // inactive objects are passed over.
      if (c->destroyed_ || !o->activeInHierarchy_) continue;
      try {
        c->OnApplicationQuit();
      } catch (const std::exception& e) {
        ReportException(c, "OnApplicationQuit", e);
      }
    }
  }
  events_.Publish("app.quit", Json::object());
}

// The hook function of a type is called once for the whole list and walks it itself. The list may
// contain nulls from destroys earlier in the frame, so a hook has to skip them. Types run in
// ascending order.
void Engine::dispatch(FrameHook hook) {
  const auto& types = hookTypes_[size_t(hook)];
  for (size_t i = 0; i < types.size(); ++i) {
    TypeList& list = typeLists_[size_t(types[i])];
    size_t count = list.items.size();  // components added meanwhile wait for the next frame
    if (count) list.type->hooks[size_t(hook)](list.items, count);
  }
}

void Engine::runPendingStarts() {
  // Starts may create objects whose Start must also run before their first
  // update: keep going until the queue is empty.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    // The queue holds ids, so a component destroyed while waiting resolves to null and is dropped.
    auto* c = static_cast<Component*>(Resolve(pendingStart_[i]));
    if (!c) continue;
    // Cleared even if Start does not run now. A component disabled while waiting can then be
    // queued again by enableComponent when it is next switched on.
    c->startQueued_ = false;
    if (!c->started_ && c->running_) RunStart(c);
  }
  pendingStart_.clear();
}

void Engine::RunStart(Component* c) {
  // Set before the call, so Start runs once even if it throws or leads back here.
  c->started_ = true;
  c->startQueued_ = false;
  try {
    c->Start();
  } catch (const std::exception& e) {
    ReportException(c, "Start", e);
  }
}

void Engine::ReportException(const Object* where, const char* callback, const std::exception& e) {
  std::string path;
  if (auto* c = dynamic_cast<const Component*>(where)) {
    path = c->gameObject() ? c->gameObject()->Path() : std::string("?");
    log::Errorf("{} (in {}.{} on '{}')", e.what(), c->GetType().name, callback, path);
  } else if (auto* o = dynamic_cast<const GameObject*>(where)) {
    log::Errorf("{} (in {} on '{}')", e.what(), callback, o->Path());
  } else {
    log::Errorf("{} (in {})", e.what(), callback);
  }
}

// ---------------------------------------------------------------------------
// Objects and components

Engine::TypeList& Engine::listFor(const TypeInfo& type) {
  assert(type.order >= 0);
  if (size_t(type.order) >= typeLists_.size()) typeLists_.resize(size_t(type.order) + 1);
  TypeList& l = typeLists_[size_t(type.order)];
  // The first component of a type registers the type with each hook it implements; types without a
  // hook cost nothing during that dispatch.
  if (!l.type) {
    l.type = &type;
    for (size_t h = 0; h < size_t(FrameHook::Count); ++h) {
      if (!type.hooks[h]) continue;
      auto& v = hookTypes_[h];
      // Keeps the hook's list sorted whatever order the types are first used in: with 2 and 7
      // present, 5 goes between them.
      v.insert(std::upper_bound(v.begin(), v.end(), type.order), type.order);
    }
  }
  return l;
}

GameObject* Engine::CreateGameObject(std::string name, Transform* parent, int scene) {
  auto* o = new GameObject();
  o->name_ = std::move(name);
  allocate(o);
  o->listIndex_ = objects_.size();
  objects_.push_back(o);
  if (scene < 0) {
    if (parent) {
      scene = parent->gameObject()->scene_;
    } else {
      // There is no active scene at the start or after the active one was unloaded, so one is made
      // on demand.
      if (activeScene_ < 0) activeScene_ = CreateScene("Untitled", -1);
      scene = activeScene_;
    }
  }
  o->scene_ = scene;
  // The transform has to be attached first, because AttachComponent takes an object's first
  // component to be its transform.
  o->transform_ = static_cast<Transform*>(AttachComponent(o, TypeOf<Transform>()));
  if (parent) {
    o->transform_->parent_ = parent;
    parent->children_.push_back(o->transform_);
  } else {
    scenes_[size_t(scene)].roots.push_back(o);
  }
  ++hierarchyVersion_;
  // In a batch only the id is noted and EndBatch does the waking. Otherwise the object wakes here,
  // provided its parent is active.
  if (batchDepth_ > 0) {
    batchObjects_.push_back(o->id());
  } else {
    OnActiveChanged(o);
  }
  return o;
}

// The component is entered in its object and its type list before Awake, so a search made from
// Awake already finds it. On an inactive object, or in a batch, Awake waits for activateTree.
Component* Engine::AttachComponent(GameObject* object, const TypeInfo& type) {
  Component* c = type.create();
  c->gameObject_ = object;
  // An object's first component is its transform.
  c->transform_ = object->transform_ ? object->transform_ : static_cast<Transform*>(c);
  c->creation_ = creationCounter_++;
  allocate(c);
  object->components_.push_back(c);
  TypeList& list = listFor(type);
  // Remembering the position lets a destroy clear the entry without searching the list.
  c->listIndex_ = list.items.size();
  list.items.push_back(c);
  ++hierarchyVersion_;
  touchType(type);
  // An active object wakes the new component at once (outside a batch).
  if (object->activeInHierarchy_ && batchDepth_ == 0) {
    c->awoken_ = true;
    try {
      c->Awake();
    } catch (const std::exception& e) {
      ReportException(c, "Awake", e);
    }
    // Awake may have disabled the component or deactivated its object, so both are looked at again
    // before OnEnable.
    if (c->enabled_ && !c->destroyed_ && object->activeInHierarchy_) enableComponent(c);
  }
  return c;
}

void Engine::enableComponent(Component* c) {
  // Set before the callback, so a change of the enabled flag made inside OnEnable is compared with
  // the right state.
  c->running_ = true;
  try {
    c->OnEnable();
  } catch (const std::exception& e) {
    ReportException(c, "OnEnable", e);
  }
  // OnEnable may have switched the component off again. The two start flags keep a component that
  // is toggled several times from being queued twice or started again.
  if (!c->started_ && !c->startQueued_ && c->running_) {
    c->startQueued_ = true;
    pendingStart_.push_back(c->id());
  }
}

void Engine::disableComponent(Component* c) {
  // Cleared first, so switching the component off again inside OnDisable does not call OnDisable a
  // second time.
  c->running_ = false;
  try {
    c->OnDisable();
  } catch (const std::exception& e) {
    ReportException(c, "OnDisable", e);
  }
}

void Engine::OnEnabledChanged(Component* c) {
  // The versions rise even when no callback follows, since a cache may depend on the enabled flag
  // of a component on an inactive object.
  ++hierarchyVersion_;
  touchType(c->GetType());
  GameObject* o = c->gameObject_;
  if (c->destroyed_ || !o->activeInHierarchy_ || !c->awoken_) return;
  if (c->enabled_ && !c->running_)
    enableComponent(c);
  else if (!c->enabled_ && c->running_)
    disableComponent(c);
}

// The event is published before the change takes effect, ahead of anything the resulting callbacks
// publish.
void Engine::OnActiveFlagSet(GameObject* o) {
  // The game switching an object on or off is part of the story of a run.
  if (batchDepth_ == 0 && !o->destroyed_ && !scenes_[size_t(o->scene_)].hidden)
    events_.PublishWith("object.active", [o] {
      return Json{{"path", o->Path()}, {"active", o->activeSelf_}};
    });
  OnActiveChanged(o);
}

// Compares the state the object should have with the one it has and acts only on a difference, so
// repeated calls do no harm. Creation, reparenting and flag changes all end up here.
void Engine::OnActiveChanged(GameObject* o) {
  ++hierarchyVersion_;
  touchTree(o);
  if (o->destroyed_) return;
  Transform* parent = o->transform_->parent_;
  // An object's own flag is not enough: with the flag on but an inactive parent it stays inactive
  // until activateTree comes down from that parent.
  bool shouldBe = o->activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
  if (batchDepth_ > 0) {
    // Inside a batch the objects wake together at EndBatch; an object that
    // already runs still follows its flag at once.
    if (!o->everActive_ && !o->activeInHierarchy_) return;
  }
  if (shouldBe && !o->activeInHierarchy_)
    activateTree(o);
  else if (!shouldBe && o->activeInHierarchy_)
    deactivateTree(o);
}

void Engine::activateTree(GameObject* o) {
  o->activeInHierarchy_ = true;
  o->everActive_ = true;
  // Goes by index because Awake or OnEnable may add a component to this object. Outside a batch
  // AttachComponent has already woken it, and the awoken_ and running_ tests keep it from being
  // woken twice.
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i];
    if (c->destroyed_ || !o->activeInHierarchy_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      try {
        c->Awake();
      } catch (const std::exception& e) {
        ReportException(c, "Awake", e);
      }
    }
    if (c->enabled_ && !c->running_ && !c->destroyed_ && o->activeInHierarchy_) enableComponent(c);
  }
  if (!o->activeInHierarchy_) return;  // a callback deactivated it again
  // A copy, because callbacks may add or move children and so change the original vector during
  // the loop. Each child's state is tested again when its turn comes.
  auto children = o->transform_->children_;
  for (Transform* child : children) {
    GameObject* co = child->gameObject();
    if (co->activeSelf_ && !co->activeInHierarchy_ && !co->destroyed_ && o->activeInHierarchy_)
      activateTree(co);
  }
}

// The object's flag falls before its callbacks run, and its own components are disabled before
// those of its children.
void Engine::deactivateTree(GameObject* o) {
  o->activeInHierarchy_ = false;
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i];
    if (c->destroyed_) continue;
    if (c->running_) disableComponent(c);
    // Deactivation stops every routine of the object, enabled or not.
    scheduler_->StopAll(c);
  }
  auto children = o->transform_->children_;
  for (Transform* child : children) {
    GameObject* co = child->gameObject();
    if (co->activeInHierarchy_) deactivateTree(co);
  }
}

// The new parent must not be the child itself or lie below it: touchTree and collectTree recurse
// through the children and would not end on a loop.
void Engine::SetParent(Transform* child, Transform* parent) {
  GameObject* o = child->gameObject();
  if (Transform* old = child->parent_) {
    auto& v = old->children_;
    v.erase(std::find(v.begin(), v.end(), child));
  } else {
    auto& roots = scenes_[size_t(o->scene_)].roots;
    roots.erase(std::remove(roots.begin(), roots.end(), o), roots.end());
  }
  child->parent_ = parent;
  if (parent) {
    parent->children_.push_back(child);
    int scene = parent->gameObject()->scene_;
    // Every object carries its own scene handle, so moving under a parent in another scene has to
    // update the whole subtree.
    if (scene != o->scene_) {
      std::vector<GameObject*> tree;
      collectTree(o, tree);
      for (GameObject* g : tree) g->scene_ = scene;
    }
  } else {
    // An object detached from its parent stays in the scene it was in and becomes one of its
    // roots.
    scenes_[size_t(o->scene_)].roots.push_back(o);
  }
  // The active state depends on the new parent, so the move can wake the subtree or put it to
  // sleep.
  OnActiveChanged(o);
}

void Engine::BeginBatch() { ++batchDepth_; }

void Engine::EndBatch() {
  assert(batchDepth_ > 0);
  // Batches nest, and only the outermost end wakes anything.
  if (--batchDepth_ > 0) return;
  std::vector<ObjectId> batch;
  // The list is emptied before any callback runs, so a batch opened inside an Awake collects its
  // own objects.
  batch.swap(batchObjects_);
  for (ObjectId id : batch) {
    auto* o = static_cast<GameObject*>(Resolve(id));
    // Parents are created before their children, so a new root comes first and activateTree wakes
    // its children with it; their own entries are then skipped here.
    if (!o || o->activeInHierarchy_) continue;
    Transform* parent = o->transform_->parent_;
    // Children are reached through their batch root.
    if (parent && !parent->gameObject()->activeInHierarchy_) continue;
    if (o->activeSelf_) activateTree(o);
  }
}

void Engine::Destroy(Object* object, float delaySeconds) {
  if (!object) return;
  // Every game object relies on having its transform, so that component can only go together with
  // its object.
  if (dynamic_cast<Transform*>(object)) {
    log::Errorf(
        "Destroying the transform component of '{}' is not permitted. Destroy the game "
        "object instead.",
        object->name());
    return;
  }
  if (delaySeconds > 0) {
    scheduler_->ScheduleDestroy(object->id(), delaySeconds);
    return;
  }
  // Queuing an id makes repeated requests harmless: after the first one is carried out, the others
  // resolve to null.
  destroyQueue_.push_back(object->id());
}

void Engine::DestroyImmediate(Object* object) {
  if (!object) return;
  if (dynamic_cast<Transform*>(object)) {
    log::Errorf("Destroying the transform component of '{}' is not permitted.", object->name());
    return;
  }
  // The object is deleted by the time this returns, so pointers to it must not be used afterwards;
  // if its destruction was already under way, nothing happens.
  destroyNow(object);
}

void Engine::processDestroys() {
  // OnDisable and OnDestroy may ask for more destroys. These collect in the emptied queue and are
  // handled in the next round.
  while (!destroyQueue_.empty()) {
    std::vector<ObjectId> queue;
    queue.swap(destroyQueue_);
    for (ObjectId id : queue)
      if (Object* o = Resolve(id)) destroyNow(o);
  }
}

void Engine::destroyNow(Object* object) {
  if (auto* o = dynamic_cast<GameObject*>(object)) {
    destroyObjectTree(o);
    return;
  }
  auto* c = static_cast<Component*>(object);
  if (c->destroyed_) return;
  // Set before any callback, so a destroy of the same component from its own OnDisable or
  // OnDestroy returns at the test above.
  c->destroyed_ = true;
  if (c->running_) disableComponent(c);
  scheduler_->StopAll(c);
  // A component that never had Awake, such as one on an object that was never active, gets no
  // OnDestroy either.
  if (c->awoken_) {
    try {
      c->OnDestroy();
    } catch (const std::exception& e) {
      ReportException(c, "OnDestroy", e);
    }
  }
  auto& comps = c->gameObject_->components_;
  comps.erase(std::find(comps.begin(), comps.end(), c));
  TypeList& list = typeLists_[size_t(c->GetType().order)];
  // A hole instead of an erase keeps the stored index of every other component right and does not
  // shift a list that a dispatch may be walking.
  list.items[c->listIndex_] = nullptr;
  ++list.nulls;
  release(c);
  ++hierarchyVersion_;
  touchType(c->GetType());
  delete c;
}

// Raises the counter of every type, for changes that are not tied to a particular one.
void Engine::TouchHierarchy() {
  ++hierarchyVersion_;
  for (uint64_t& v : typeVersions_) ++v;
}

// A type that was never touched reports 0 and its first touch gives 1, so a cache that stored 0
// notices the change.
uint64_t Engine::typeVersion(const TypeInfo& type) const {
  return type.order >= 0 && size_t(type.order) < typeVersions_.size()
             ? typeVersions_[size_t(type.order)]
             : 0;
}

void Engine::touchType(const TypeInfo& type) {
  // A search for a base type also returns derived components, so a change to a derived type must
  // count for each of its bases.
  for (const TypeInfo* t = &type; t; t = t->base) {
    if (t->order < 0) continue;
    if (size_t(t->order) >= typeVersions_.size()) typeVersions_.resize(size_t(t->order) + 1, 0);
    ++typeVersions_[size_t(t->order)];
  }
}

void Engine::touchTree(GameObject* root) {
  for (Component* c : root->components_) touchType(c->GetType());
  for (Transform* child : root->transform_->children_) touchTree(child->gameObject());
}

void Engine::collectTree(GameObject* root, std::vector<GameObject*>& out) const {
  out.push_back(root);  // depth first, parent before children
  for (Transform* child : root->transform_->children_) collectTree(child->gameObject(), out);
}

void Engine::destroyObjectTree(GameObject* root) {
  if (root->destroyed_) return;
  std::vector<GameObject*> tree;
  collectTree(root, tree);
  // The whole tree is marked before the first callback, so finds no longer return any part of it
  // and a nested destroy of a child returns at once.
  for (GameObject* o : tree) o->destroyed_ = true;
  // 1. OnDisable on everything that runs, parent first.
  for (GameObject* o : tree) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i];
      if (c->running_) disableComponent(c);
    }
  }
  // 2. OnDestroy on everything that woke up.
  for (GameObject* o : tree) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i];
      c->destroyed_ = true;
      touchType(c->GetType());
      scheduler_->StopAll(c);
      if (c->awoken_) {
        try {
          c->OnDestroy();
        } catch (const std::exception& e) {
          ReportException(c, "OnDestroy", e);
        }
      }
    }
  }
  // 3. Unlink and free.
  if (Transform* parent = root->transform_->parent_) {
    auto& v = parent->children_;
    v.erase(std::find(v.begin(), v.end(), root->transform_));
  } else if (root->scene_ >= 0) {
    auto& roots = scenes_[size_t(root->scene_)].roots;
    roots.erase(std::remove(roots.begin(), roots.end(), root), roots.end());
  }
  // All ids are released before anything is deleted, so a handle used in one of the destructors
  // below gives null instead of a partly freed object.
  for (GameObject* o : tree) {
    for (Component* c : o->components_) {
      TypeList& list = typeLists_[size_t(c->GetType().order)];
      list.items[c->listIndex_] = nullptr;
      ++list.nulls;
      release(c);
    }
    objects_[o->listIndex_] = nullptr;
    ++objectNulls_;
    release(o);
  }
  for (GameObject* o : tree) {
    for (Component* c : o->components_) delete c;
    o->components_.clear();
    delete o;
  }
  ++hierarchyVersion_;
}

// Moves live entries forward without changing their order: A, null, B, null, C becomes A, B, C
// with indexes 0, 1, 2. The order matters because finds and dispatch rely on it. Lists without
// holes are skipped.
void Engine::compactLists() {
  for (TypeList& l : typeLists_) {
    if (l.nulls == 0) continue;
    size_t w = 0;
    for (size_t r = 0; r < l.items.size(); ++r) {
      if (!l.items[r]) continue;
      l.items[r]->listIndex_ = w;
      l.items[w++] = l.items[r];
    }
    l.items.resize(w);
    l.nulls = 0;
  }
  if (objectNulls_ > 0) {
    objectNulls_ = 0;
    size_t w = 0;
    for (size_t r = 0; r < objects_.size(); ++r) {
      if (!objects_[r]) continue;
      objects_[r]->listIndex_ = w;
      objects_[w++] = objects_[r];
    }
    objects_.resize(w);
  }
}

// The result is a snapshot, so callers can create objects while walking it.
std::vector<GameObject*> Engine::AllObjects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (GameObject* o : objects_)
    if (o && !o->destroyed_) out.push_back(o);
  return out;
}

// ---------------------------------------------------------------------------
// Instantiate

GameObject* Engine::cloneTree(const GameObject* original, Transform* parent, RefRemap& remap,
                              std::vector<std::pair<Component*, const Component*>>& pairs) {
  int scene = parent ? parent->gameObject()->scene_ : activeScene_;
  // A scene of -1 leaves the choice to CreateGameObject: the parent's scene if there is a parent,
  // otherwise the active one.
  if (scene < 0 || scenes_[size_t(scene)].hidden) scene = -1;
  GameObject* o = CreateGameObject(original->name_, parent, scene);
  o->tag_ = original->tag_;
  o->layer_ = original->layer_;
  // Set directly, without callbacks, because the open batch has not woken the copy yet; EndBatch
  // reads the flag.
  o->activeSelf_ = original->activeSelf_;
  o->transform_->localPosition_ = original->transform_->localPosition_;
  o->transform_->localRotation_ = original->transform_->localRotation_;
  o->transform_->localScale_ = original->transform_->localScale_;
  // Maps each old id to its copy. The transform has an id of its own and needs its own entry.
  remap.map[original->id().value()] = o->id();
  remap.map[original->transform_->id().value()] = o->transform_->id();
  for (const Component* src : original->components_) {
    // CreateGameObject has already made the copy's transform, and its pose was copied above.
    if (src == original->transform_ || src->destroyed_) continue;
    Component* c = AttachComponent(o, src->GetType());
    c->enabled_ = src->enabled_;
    remap.map[src->id().value()] = c->id();
    pairs.emplace_back(c, src);
  }
  for (Transform* child : original->transform_->children_)
    cloneTree(child->gameObject(), o->transform_, remap, pairs);
  return o;
}

GameObject* Engine::Instantiate(const GameObject* original, Transform* parent) {
  if (!original || original->destroyed_) {
    log::Error("The Object you want to instantiate is null.");
    return nullptr;
  }
  // The batch holds back Awake until all fields are copied and references redirected, so no
  // callback sees a half-filled copy.
  BeginBatch();
  RefRemap remap;
  std::vector<std::pair<Component*, const Component*>> pairs;
  GameObject* clone = cloneTree(original, parent, remap, pairs);
  // Only the root gets the suffix: "Enemy" becomes "Enemy(Clone)" and its children keep their
  // names.
  clone->name_ += "(Clone)";
  for (auto& [dst, src] : pairs) {
    // Each type describes its own fields, so the walk goes up through the bases, and cast gives
    // the address of the matching part of the object.
    for (const TypeInfo* t = &src->GetType(); t; t = t->base) {
      void* d = t->cast(dst);
      const void* s = t->cast(const_cast<Component*>(src));
      for (const FieldInfo& f : t->fields)
        if (f.copy) f.copy(d, s);
    }
  }
  // A copied reference still names the original until this pass. The map already covers the whole
  // tree, so a parent's reference to a child cloned later is redirected too.
  for (auto& [dst, src] : pairs) {
    for (const TypeInfo* t = &dst->GetType(); t; t = t->base) {
      void* d = t->cast(dst);
      for (const FieldInfo& f : t->fields) f.remap(d, remap);
    }
  }
  EndBatch();
  return clone;
}

GameObject* Engine::Instantiate(const GameObject* original, const Vector3& position,
                                const Quaternion& rotation, Transform* parent) {
  if (!original || original->destroyed_) {
    log::Error("The Object you want to instantiate is null.");
    return nullptr;
  }
  // The outer batch keeps the inner Instantiate from waking the copy: the depth goes 1, 2, 1, and
  // the pose is set before it reaches 0 and Awake runs.
  BeginBatch();
  GameObject* clone = Instantiate(original, parent);
  if (clone) {
    clone->transform_->setPosition(position);
    clone->transform_->setRotation(rotation);
  }
  EndBatch();
  return clone;
}

void Engine::DontDestroyOnLoad(GameObject* o) {
  if (!o) return;
  if (o->transform_->parent_) {
    log::Warnf(
        "DontDestroyOnLoad only works for root GameObjects or components on root "
        "GameObjects ('{}')",
        o->Path());
    return;
  }
  if (o->scene_ == dontDestroyScene_) return;
  auto& roots = scenes_[size_t(o->scene_)].roots;
  roots.erase(std::remove(roots.begin(), roots.end(), o), roots.end());
  scenes_[size_t(dontDestroyScene_)].roots.push_back(o);
  // Only the scene handles change; the objects stay active and get no callbacks.
  std::vector<GameObject*> tree;
  collectTree(o, tree);
  for (GameObject* g : tree) g->scene_ = dontDestroyScene_;
}

// ---------------------------------------------------------------------------
// Finding

namespace {
GameObject* FindInTree(GameObject* o, std::string_view name) {
  // Nothing below an inactive object can be active, so the whole branch is skipped.
  if (!o->activeInHierarchy()) return nullptr;
  if (o->name() == name) return o;
  for (Transform* c : o->transform()->children())
    if (GameObject* f = FindInTree(c->gameObject(), name)) return f;
  return nullptr;
}
}  // namespace

GameObject* Engine::findByPath(std::string_view path) const {
  bool rooted = !path.empty() && path.front() == '/';
  // A leading slash is simply dropped, as every path starts at a scene root: "/A/B/C" and "A/B/C"
  // both give first "A" and rest "B/C".
  if (rooted) path.remove_prefix(1);
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest =
      slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (const SceneInfo& s : scenes_) {
    if (s.hidden) continue;
    for (GameObject* root : s.roots) {
      if (root->name() != first) continue;
      Transform* t = rest.empty() ? root->transform() : root->transform()->Find(rest);
      // Roots may share a name, so a missing or inactive match moves the search on to the next
      // root.
      if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
    }
  }
  return nullptr;
}

GameObject* Engine::Find(std::string_view name) const {
  // A slash means a path from a root; a plain name is looked for at any depth.
  if (name.find('/') != std::string_view::npos) return findByPath(name);
  for (const SceneInfo& s : scenes_) {
    if (s.hidden) continue;
    for (GameObject* root : s.roots)
      if (GameObject* f = FindInTree(root, name)) return f;
  }
  return nullptr;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  // Goes through the objects in creation order, so the oldest active match wins.
  for (GameObject* o : objects_)
    if (o && !o->destroyed_ && o->activeInHierarchy_ && o->tag_ == tag) return o;
  return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (GameObject* o : objects_)
    if (o && !o->destroyed_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o);
  return out;
}

Component* Engine::FindObjectOfType(const TypeInfo& type, bool includeInactive) const {
  for (const TypeList& l : typeLists_) {
    // Each concrete type has its own list, so derived types are found by testing every list
    // against the requested type.
    if (!l.type || !l.type->IsA(type)) continue;
    for (Component* c : l.items) {
      if (!c || c->destroyed_) continue;
      GameObject* o = c->gameObject_;
      if (scenes_[size_t(o->scene_)].hidden) continue;
      // Only the object's active state counts here; a disabled component on an active object is
      // still found.
      if (includeInactive || o->activeInHierarchy_) return c;
    }
  }
  return nullptr;
}

std::vector<Component*> Engine::FindObjectsOfType(const TypeInfo& type,
                                                  bool includeInactive) const {
  std::vector<Component*> out;
  for (const TypeList& l : typeLists_) {
    if (!l.type || !l.type->IsA(type)) continue;
    for (Component* c : l.items) {
      if (!c || c->destroyed_) continue;
      GameObject* o = c->gameObject_;
      if (scenes_[size_t(o->scene_)].hidden) continue;
      if (includeInactive || o->activeInHierarchy_) out.push_back(c);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Scenes

int Engine::CreateScene(std::string name, int buildIndex, bool hidden) {
  SceneInfo s;
  // The handle is the index into scenes_. Entries are never removed, so a handle is not given out
  // twice.
  s.handle = int(scenes_.size());
  s.name = std::move(name);
  s.buildIndex = buildIndex;
  s.hidden = hidden;
  scenes_.push_back(std::move(s));
  return int(scenes_.size()) - 1;
}

void Engine::SetActiveScene(int handle) {
  if (handle < 0 || size_t(handle) >= scenes_.size()) return;
  activeScene_ = handle;
}

const SceneInfo* Engine::scene(int handle) const {
  if (handle < 0 || size_t(handle) >= scenes_.size()) return nullptr;
  // Points into the vector, so it lasts only until the next CreateScene. For an unloaded scene it
  // gives an entry whose handle is -1.
  return &scenes_[size_t(handle)];
}

std::vector<const SceneInfo*> Engine::loadedScenes() const {
  std::vector<const SceneInfo*> out;
  for (const SceneInfo& s : scenes_)
    if (s.handle >= 0 && !s.hidden && s.handle != dontDestroyScene_) out.push_back(&s);
  return out;
}

void Engine::UnloadScene(int handle) {
  if (handle < 0 || size_t(handle) >= scenes_.size()) return;
  // OnDestroy handlers may create objects in the scene being unloaded: keep
  // going until it is empty.
  for (int pass = 0; pass < 8 && !scenes_[size_t(handle)].roots.empty(); ++pass) {
    // A copy, because destroyObjectTree removes each root from the scene's own list.
    auto roots = scenes_[size_t(handle)].roots;
    for (GameObject* r : roots)
      if (Resolve(r->id())) destroyObjectTree(r);
  }
  scenes_[size_t(handle)].roots.clear();
  if (handle != dontDestroyScene_) {
    // The entry stays in place so that later handles keep matching their index; -1 marks it as
    // unloaded.
    scenes_[size_t(handle)].handle = -1;
    // With no active scene, the next object created without a parent or scene makes a new one.
    if (activeScene_ == handle) activeScene_ = -1;
  }
  compactLists();
}

}  // namespace cm
