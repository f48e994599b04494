/*
 * Implements components, the transform tree and game objects. Components draw their memory from a
 * pool of fixed-size slots and hand coroutines and delayed calls to the current engine's
 * scheduler. A transform stores only local position, rotation and scale; world values are worked
 * out through the parent chain on each read, and world setters convert to local values and go
 * through the local setters, which mark the move. Game objects search their own component list and
 * reach other objects through their transforms. Changes of parent, enabled state and active state
 * are passed to the engine, which most scheduler and tree calls require to exist.
 */
#include "platform/gameobject.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/log.h"

namespace cm {

// ---------------------------------------------------------------------------
// Component

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolComponents = false;  // let the sanitizer see every allocation
#else
constexpr bool kPoolComponents = true;
#endif

// Size classes of 16 bytes; each class hands out slots from chunks of 64.
// A component of more than a cache line starts on one, and its slots are a
// whole number of lines apart: the base class and a type's first fields
// fill the first line, the fields after them the next, whatever the slot
// (walks over thousands of components read a line or two of each, not
// three).
class ComponentPool {
 public:
  static constexpr std::size_t kGranule = 16;
  static constexpr std::size_t kLine = 64;
  // Classes 1 to 63 are pooled, which covers sizes up to 1008 bytes; a size of 1009 rounds up to
  // class 64 and goes to the heap.
  static constexpr std::size_t kClasses = 64;  // up to 1 KiB; larger types use the heap
  static constexpr std::size_t kPerChunk = 64;

  // Rounds the size up to a class and takes a slot from that class's free list. For 100 bytes the
  // class is 7 (112 bytes), the slot is 128 bytes, and an empty list is refilled with a chunk of
  // 64 * 128 = 8192 bytes.
  void* Allocate(std::size_t size) {
    std::size_t cls = (size + kGranule - 1) / kGranule;
    if (!kPoolComponents || cls >= kClasses) return ::operator new(size);
    auto& free = free_[cls];
    if (free.empty()) {
      const std::size_t slot = SlotSize(cls);
      const std::size_t bytes = slot * kPerChunk;
      auto* chunk = static_cast<char*>(::operator new(bytes, std::align_val_t(kLine)));
      chunks_.push_back(chunk);
      // Pushed from the last slot to the first, so that pop_back hands out rising addresses and
      // components made in a row lie next to each other.
      for (std::size_t i = kPerChunk; i-- > 0;) free.push_back(chunk + i * slot);
    }
    void* p = free.back();
    free.pop_back();
    return p;
  }
  // The size must be the one given to Allocate, since it alone decides between heap and pool and
  // picks the list. The slot is reused first by the next allocation of its class; chunks are held
  // until the pool itself goes.
  void Free(void* p, std::size_t size) {
    std::size_t cls = (size + kGranule - 1) / kGranule;
    if (!kPoolComponents || cls >= kClasses) return ::operator delete(p);
    free_[cls].push_back(p);
  }
  ~ComponentPool() {
    // Memory from the aligned operator new must be released with the same alignment.
    for (char* c : chunks_) ::operator delete(c, std::align_val_t(kLine));
  }

 private:
  static std::size_t SlotSize(std::size_t cls) {
    const std::size_t bytes = cls * kGranule;
    // Up to 64 bytes the slots are packed tightly, so 48 stays 48; above that they round up to
    // whole lines, so 80 becomes 128.
    return bytes <= kLine ? bytes : (bytes + kLine - 1) / kLine * kLine;
  }
  std::vector<void*> free_[kClasses];
  std::vector<char*> chunks_;
};

static_assert(sizeof(Component) <= ComponentPool::kLine,
              "a component's base is to leave room on its first cache line");

// Built on first use, so it works during static initialisation as well. Its destructor releases
// the chunks at exit, and no pooled component may be used after that.
ComponentPool& Pool() {
  static ComponentPool pool;
  return pool;
}

}  // namespace

void* Component::operator new(std::size_t size) { return Pool().Allocate(size); }
// `size` must be that of the complete object; when deleting through a base pointer the language
// ensures this only with a virtual destructor.
void Component::operator delete(void* p, std::size_t size) { Pool().Free(p, size); }

Component::~Component() = default;

// Works without a game object too, which the log messages rely on; the static string keeps the
// returned reference valid. tag() and CompareTag() do need a game object.
const std::string& Component::name() const {
  static const std::string empty;
  return gameObject_ ? gameObject_->name() : empty;
}

const std::string& Component::typeName() const { return GetType().name; }

const std::string& Component::tag() const { return gameObject_->tag(); }

bool Component::CompareTag(std::string_view t) const { return gameObject_->CompareTag(t); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // The flag changes before the engine is told, so whatever the engine runs in response sees the
  // new state.
  enabled_ = enabled;
  if (Engine* e = Engine::Current()) e->OnEnabledChanged(this);
}

// Returns an empty Coroutine when nothing was started. The object must be active in the hierarchy,
// but a disabled component may still start one.
Coroutine Component::StartCoroutine(Routine routine) {
  if (!routine.valid()) return {};
  if (!gameObject_->activeInHierarchy()) {
    log::Errorf("Coroutine couldn't be started because the the game object '{}' is inactive!",
                name());
    return {};
  }
  return Engine::Current()->scheduler().Start(this, std::move(routine), {});
}

Coroutine Component::StartCoroutine(std::string_view methodName) {
  const MethodInfo* m = GetType().FindMethod(methodName);
  if (!m || !m->isRoutine) {
    log::Errorf("Coroutine '{}' couldn't be started: {} has no timed sequence of that name",
                methodName, GetType().name);
    return {};
  }
  if (!gameObject_->activeInHierarchy()) {
    log::Errorf("Coroutine '{}' couldn't be started because the the game object '{}' is inactive!",
                methodName, name());
    return {};
  }
  // The name goes along with the routine so that it can be stopped by name; the overload taking a
  // Routine passes an empty one.
  return Engine::Current()->scheduler().Start(this, m->start(this, {}), std::string(methodName));
}

void Component::StopCoroutine(std::string_view methodName) {
  Engine::Current()->scheduler().StopByName(this, methodName);
}

void Component::StopCoroutine(Coroutine routine) { Engine::Current()->scheduler().Stop(routine); }

void Component::StopAllCoroutines() { Engine::Current()->scheduler().StopAll(this); }

void Component::Invoke(std::string_view methodName, float delaySeconds) {
  InvokeRepeating(methodName, delaySeconds, 0);
}

void Component::InvokeRepeating(std::string_view methodName, float delaySeconds,
                                float rateSeconds) {
  // Zero is let through because Invoke passes it for a call that doesn't repeat. Negative rates
  // and those up to 0.00001 are refused.
  if (rateSeconds != 0 && rateSeconds <= 0.00001f) {
    log::Error("Invoke repeat rate has to be larger than 0.00001F");
    return;
  }
  const MethodInfo* m = GetType().FindMethod(methodName);
  // Accepts a plain method without a parameter or a routine, and in both cases only one with an
  // empty `args` list, as there is nothing to pass.
  if (!m || (m->arg != ArgKind::None && !m->isRoutine) || !m->args.empty()) {
    log::Errorf("Trying to Invoke method: {}.{} couldn't be called.", GetType().name, methodName);
    return;
  }
  Engine::Current()->scheduler().ScheduleInvoke(this, m, delaySeconds, rateSeconds);
}

void Component::CancelInvoke() { Engine::Current()->scheduler().CancelInvoke(this, {}); }

void Component::CancelInvoke(std::string_view methodName) {
  // The overload without a name hands the scheduler an empty one, so an empty name must stop here
  // or it would act on every pending call.
  if (methodName.empty()) return;
  Engine::Current()->scheduler().CancelInvoke(this, methodName);
}

bool Component::IsInvoking() const { return Engine::Current()->scheduler().IsInvoking(this, {}); }

bool Component::IsInvoking(std::string_view methodName) const {
  if (methodName.empty()) return false;
  return Engine::Current()->scheduler().IsInvoking(this, methodName);
}

// ---------------------------------------------------------------------------
// Transform

void Transform::Reflect(Reflector<Transform>& r) {
  r.property("position", [](const Transform& t) { return t.position(); })
      .property("localPosition", [](const Transform& t) { return t.localPosition(); })
      .property(
          "eulerAngles", [](const Transform& t) { return t.eulerAngles(); }, "degrees")
      .property(
          "localEulerAngles", [](const Transform& t) { return t.localEulerAngles(); }, "degrees")
      .property("localScale", [](const Transform& t) { return t.localScale(); })
      .property("childCount", [](const Transform& t) { return t.childCount(); });
}

// Keeps a raw pointer, so the log must be taken off with RemoveMoveLog before it is destroyed.
void Transform::AddMoveLog(MoveLog* log) {
  log->NextRound();
  moveLogs_.push_back(log);
}

void Transform::RemoveMoveLog(MoveLog* log) {
  moveLogs_.erase(std::remove(moveLogs_.begin(), moveLogs_.end(), log), moveLogs_.end());
}

// Notes this transform in the first log that shares its epoch, at most once per round: the first
// move appends the id and remembers the round, and further moves in that round find the same
// number and add nothing. A transform with a null id isn't logged.
void Transform::LogMove() {
  const ObjectId self = id();
  if (self.isNull()) return;
  for (MoveLog* log : moveLogs_) {
    if (log->epoch != self.epoch) continue;
    if (loggedRound_ != log->round) {
      loggedRound_ = log->round;
      log->moved.push_back(self);
    }
    return;
  }
}

void Transform::setLocalPosition(const Vector3& p) {
  localPosition_ = p;
  markMoved();
}

void Transform::setLocalRotation(const Quaternion& q) {
  // Rotate multiplies onto the stored value again and again; normalising keeps rounding errors
  // from building up into a quaternion that is no longer a pure rotation.
  localRotation_ = Quaternion::Normalize(q);
  markMoved();
}

void Transform::setLocalScale(const Vector3& s) {
  localScale_ = s;
  markMoved();
}

// Recurses up to the root on each call, so the cost grows with depth. The parent's matrix stands
// on the left because the local transform applies first.
Matrix4x4 Transform::localToWorldMatrix() const {
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

Vector3 Transform::position() const {
  // Only the parent's matrix is needed: a transform's own rotation and scale don't move its
  // origin.
  return parent_ ? parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vector3& p) {
  setLocalPosition(parent_ ? parent_->worldToLocalMatrix().MultiplyPoint3x4(p) : p);
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(const Quaternion& q) {
  // Solves parent * local = q for the local rotation.
  setLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

// Multiplies the scales axis by axis and ignores rotation, so it is exact only while no rotated
// child sits under an unevenly scaled parent. A scale of 2 under a parent of 3 gives 6.
Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
  return s;
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
  return localToWorldMatrix().MultiplyPoint3x4(p);
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  return worldToLocalMatrix().MultiplyPoint3x4(p);
}

// Applies rotation only: scale and position have no effect and the vector keeps its length.
// TransformPoint applies all three.
Vector3 Transform::TransformDirection(const Vector3& d) const { return rotation() * d; }

Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
  return Quaternion::Inverse(rotation()) * d;
}

void Transform::Translate(const Vector3& delta, Space relativeTo) {
  // With Space::Self the delta turns with the object but isn't scaled, so 1 unit stays 1 world
  // unit even at scale 2.
  setPosition(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
  Quaternion q = Quaternion::Euler(eulers);
  if (relativeTo == Space::Self) {
    setLocalRotation(localRotation_ * q);
  } else {
    Quaternion world = rotation();
    // The product reduces to q * world, a turn about the world axes, applied after the present
    // rotation.
    setRotation(world * (Quaternion::Inverse(world) * q * world));
  }
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
  if (relativeTo == Space::Self) {
    setLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
  } else {
    setRotation(Quaternion::AngleAxis(angle, axis) * rotation());
  }
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
  Quaternion q = Quaternion::AngleAxis(angle, axis);
  // Swings the offset from the point: half a turn about y takes an offset of (1, 0, 0) to (-1, 0,
  // 0). The rotation set next turns the object by the same amount and leaves its position alone.
  setPosition(point + q * (position() - point));
  setRotation(q * rotation());
}

void Transform::LookAt(const Transform* target, const Vector3& worldUp) {
  if (!target) return;
  LookAt(target->position(), worldUp);
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
  Vector3 dir = worldPosition - position();
  // A target at the very same position gives no direction, so the rotation stays as it is.
  if (dir.sqrMagnitude() == 0) return;
  setRotation(Quaternion::LookRotation(dir, worldUp));
}

// With `worldPositionStays` the local values are recomputed so that the object stays where it was;
// without it they are kept and the object moves along with its new parent. A null parent makes it
// a root.
void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // Walks up from the new parent; meeting this transform there, or being given itself, would close
  // a loop that the walks to the root never leave.
  for (Transform* p = parent; p; p = p->parent_) {
    if (p == this) {
      log::Errorf("Cannot make '{}' a child of its own descendant", name());
      return;
    }
  }
  // These must be read before the engine relinks the transform, as they are computed through the
  // old parent.
  Vector3 pos = position();
  Quaternion rot = rotation();
  Vector3 scale = lossyScale();
  Engine::Current()->SetParent(this, parent);
  if (worldPositionStays) {
    setPosition(pos);
    setRotation(rot);
    Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
    // A world scale of 6 under a parent scale of 2 becomes a local 3. On an axis where the
    // parent's scale is 0 the world value is taken as it is, to avoid dividing by zero.
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    setLocalScale(Vector3{div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)});
  }
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= int(children_.size())) {
    log::Errorf("Transform child out of bounds: '{}' has {} children, index {}", name(),
                children_.size(), index);
    return nullptr;
  }
  return children_[size_t(index)];
}

// Follows "A/B" one level of children at a time, inactive ones included. Among children of the
// same name the first sibling wins, with no return to the others if the rest of the path fails. An
// empty path gives this transform, and a trailing slash is ignored.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : current->children_) {
      if (c->name() == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(current);
}

// A transform counts as a child of itself; a null ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

// For a root the index is its place in the scene's list of roots, or 0 when the scene or the entry
// isn't found.
int Transform::GetSiblingIndex() const {
  if (!parent_) {
    const SceneInfo* s = Engine::Current()->scene(gameObject()->sceneHandle());
    if (!s) return 0;
    auto it = std::find(s->roots.begin(), s->roots.end(), gameObject());
    return it == s->roots.end() ? 0 : int(it - s->roots.begin());
  }
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return int(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;  // root order is the scene's creation order
  auto& siblings = parent_->children_;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  // Clamped after the removal, so the index is the final place: among 4 children, 9 becomes 3, the
  // last.
  index = std::clamp(index, 0, int(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

// ---------------------------------------------------------------------------
// GameObject

GameObject::~GameObject() = default;

const std::string& GameObject::typeName() const {
  static const std::string n = "GameObject";
  return n;
}

void GameObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) {
    log::Errorf(
        "A game object can only be in one layer. The layer needs to be in the range "
        "[0...31] ('{}' was given {})",
        name_, layer);
    return;
  }
  // Counts real changes only; setting the same layer again leaves the counter alone.
  if (layer != layer_) ++layerChanges_;
  layer_ = layer;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Sets only the object's own flag; activeInHierarchy_, which the searches below test, isn't
  // updated here but left to the engine.
  activeSelf_ = active;
  if (Engine* e = Engine::Current()) e->OnActiveFlagSet(this);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
  if (!type.isComponent || type.isAbstract || !type.create) {
    log::Errorf("Cannot add component '{}' to '{}': not a concrete component type", type.name,
                name_);
    return nullptr;
  }
  if (&type == &TypeOf<Transform>()) {
    log::Errorf("'{}' already has a Transform", name_);
    // Asking for a second Transform logs an error yet returns the existing one, not null.
    return transform_;
  }
  return Engine::Current()->AttachComponent(this, type);
}

// Returns the first match in list order. Derived types match as well, and components already
// marked destroyed are passed over while they are still in the list.
Component* GameObject::GetComponent(const TypeInfo& type) const {
  for (Component* c : components_)
    if (!c->destroyed_ && c->GetType().IsA(type)) return c;
  return nullptr;
}

void GameObject::GetComponents(const TypeInfo& type, std::vector<Component*>& out) const {
  for (Component* c : components_)
    if (!c->destroyed_ && c->GetType().IsA(type)) out.push_back(c);
}

// Depth first, the object itself first.
Component* GameObject::GetComponentInChildren(const TypeInfo& type, bool includeInactive) const {
  // An inactive object ends the search for its whole branch.
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (Component* c = GetComponent(type)) return c;
  for (Transform* child : transform_->children()) {
    if (Component* c = child->gameObject()->GetComponentInChildren(type, includeInactive)) return c;
  }
  return nullptr;
}

// Appends to `out` without clearing it, in the same depth-first order as the search for a single
// component.
void GameObject::GetComponentsInChildren(const TypeInfo& type, bool includeInactive,
                                         std::vector<Component*>& out) const {
  if (!includeInactive && !activeInHierarchy_) return;
  GetComponents(type, out);
  for (Transform* child : transform_->children())
    child->gameObject()->GetComponentsInChildren(type, includeInactive, out);
}

Component* GameObject::GetComponentInParent(const TypeInfo& type, bool includeInactive) const {
  for (Transform* t = transform_; t; t = t->parent()) {
    GameObject* o = t->gameObject();
    // Passes over an inactive object but keeps climbing, since its parent may still be active.
    if (!includeInactive && !o->activeInHierarchy_) continue;
    if (Component* c = o->GetComponent(type)) return c;
  }
  return nullptr;
}

// Joins the names from the root down, as in "Root/Panel/Button". Siblings of the same name share a
// path, so it isn't a unique key.
std::string GameObject::Path() const {
  std::string path = name_;
  for (Transform* p = transform_->parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

}  // namespace cm
