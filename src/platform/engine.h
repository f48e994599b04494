#pragma once
// The engine: one object per run, driven by a host (the headless runner, the
// tests, the desktop viewer) through a narrow surface: create or load
// content, Step(dt), feed input, read state, subscribe to events.
//
// One frame, Step(dt):
//   1. time: deltaTime = min(dt, maximumDeltaTime) * timeScale, frameCount++
//   2. pending Start calls (objects created since the last frame)
//   3. fixed steps while fixedTime + fixedDeltaTime <= time:
//        FixedUpdate, modules' FixedStep (physics + contact messages),
//        routines waiting for the fixed step
//   4. modules' PreUpdate (input), Update
//   5. routines (frames, game/real seconds, conditions), delayed calls,
//      then destroys requested so far
//   6. pending Start calls of objects created this frame
//   7. modules' PreLateUpdate (navigation, animation), LateUpdate
//   8. modules' PostLateUpdate (UI, audio), destroys requested in late update
//   9. routines waiting for the end of the frame, modules' EndOfFrame (scene
//      loads), destroys requested there
// The host's dt is the only clock: nothing reads the wall clock.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/gameobject.h"
#include "platform/random.h"
#include "platform/scheduler.h"

namespace cm {

class SavedStore;

struct EngineConfig {
  uint32_t seed = 0;
  float fixedDeltaTime = 0.02f;          // seconds, not scaled
  float maximumDeltaTime = 1.0f / 3.0f;  // cap of one frame's game time (seconds)
};

struct TimeState {
  double time = 0;  // scaled seconds since start
  double unscaledTime = 0;
  double realtimeSinceStartup = 0;  // host seconds, never scaled
  double fixedTime = 0;
  double sceneLoadTime = 0;  // `time` when the last scene became active
  float deltaTime = 0;       // scaled, capped
  float unscaledDeltaTime = 0;
  float smoothDeltaTime = 0;
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  int64_t frameCount = 0;
  bool inFixedStep = false;
};

// Engine parts outside the core (physics, navigation, animation, audio, UI,
// scene manager) hook into the frame here.
class EngineModule {
 public:
  virtual ~EngineModule() = default;
  virtual void FixedStep(float /*fixedDeltaTime*/) {}
  virtual void PreUpdate() {}
  virtual void PreLateUpdate() {}
  virtual void PostLateUpdate() {}
  virtual void EndOfFrame() {}
};

struct SceneInfo {
  int handle = -1;
  std::string name;
  int buildIndex = -1;
  bool hidden = false;  // holds templates (prefabs): never searched, never traced
  std::vector<GameObject*> roots;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine components and game code talk to (the most recently
  // constructed one that is still alive).
  static Engine* Current();

  // --- the frame -----------------------------------------------------------
  void Step(double dt);
  void Quit();  // OnApplicationQuit on everything; the host ends the run
  bool quitRequested() const { return quit_; }
  bool inFrame() const { return inFrame_; }

  const TimeState& time() const { return time_; }
  void SetTimeScale(float scale);
  void SetFixedDeltaTime(float seconds);
  void SetMaximumDeltaTime(float seconds);

  // --- objects -------------------------------------------------------------
  // New objects go into the active scene (or `scene` when given), active.
  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr, int scene = -1);
  // Deferred: done after the current update phase (see the frame above), or
  // `delaySeconds` of game time from now. Destroying a Transform is an error.
  void Destroy(Object* object, float delaySeconds = 0);
  void DestroyImmediate(Object* object);
  // Copies an object hierarchy with all described field values; references
  // into the copied hierarchy point at the copy. Keeps the original's local
  // pose under `parent`.
  GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
  GameObject* Instantiate(const GameObject* original, const Vector3& position,
                          const Quaternion& rotation, Transform* parent = nullptr);
  void DontDestroyOnLoad(GameObject* object);

  // Objects created between BeginBatch and EndBatch (a scene load, an
  // instantiate) get their Awake/OnEnable calls all together at EndBatch,
  // before any of their Start calls.
  void BeginBatch();
  void EndBatch();

  // --- finding (active objects only unless said otherwise) -------------------
  GameObject* Find(std::string_view nameOrPath) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  // First component of the type (or a derived type) on an active object,
  // types in registration order, then creation order.
  Component* FindObjectOfType(const TypeInfo& type, bool includeInactive = false) const;
  std::vector<Component*> FindObjectsOfType(const TypeInfo& type,
                                            bool includeInactive = false) const;
  template <typename T>
  T* FindObjectOfType(bool includeInactive = false) const {
    return static_cast<T*>(FindObjectOfType(TypeOf<T>(), includeInactive));
  }
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : FindObjectsOfType(TypeOf<T>(), includeInactive))
      out.push_back(static_cast<T*>(c));
    return out;
  }
  // Changes whenever the answer of a find could change (creation, destroy,
  // activation, enable, rename, retag): lets callers cache a find.
  uint64_t hierarchyVersion() const { return hierarchyVersion_; }
  // Which engine issued an ObjectId (its `epoch`).
  uint32_t epoch() const { return epoch_; }
  void TouchHierarchy();
  // Changes whenever a find of the type (or a derived type) could change,
  // inactive objects included, or whether one of its components is enabled
  // or sits under an active chain of objects: creation, destroy, enable,
  // activation or parent change of an object on or above one. Lets a module
  // that caches its own components skip changes that cannot touch them.
  uint64_t typeVersion(const TypeInfo& type) const;

  // All live objects in creation order (roots and children).
  std::vector<GameObject*> AllObjects() const;

  // --- scenes --------------------------------------------------------------
  int CreateScene(std::string name, int buildIndex, bool hidden = false);
  void SetActiveScene(int handle);
  int activeScene() const { return activeScene_; }
  const SceneInfo* scene(int handle) const;
  std::vector<const SceneInfo*> loadedScenes() const;
  // The scene that holds objects marked to survive loads.
  int dontDestroyScene() const { return dontDestroyScene_; }
  // Destroys every object of the scene now (OnDisable, then OnDestroy) and
  // forgets the scene. Must not be called during a callback dispatch.
  void UnloadScene(int handle);
  // Marks the start of a newly active scene for timeSinceLevelLoad.
  void MarkSceneLoaded() { time_.sceneLoadTime = time_.time; }

  // --- services ------------------------------------------------------------
  Scheduler& scheduler() { return *scheduler_; }
  EventBus& events() { return events_; }
  Random& random() { return random_; }
  void SetStore(SavedStore* store) { store_ = store; }
  SavedStore* store() const { return store_; }

  template <typename M>
  M* AddModule(std::unique_ptr<M> module) {
    M* raw = module.get();
    modules_.push_back(std::move(module));
    return raw;
  }
  template <typename M>
  M* GetModule() const {
    for (auto& m : modules_)
      if (auto* p = dynamic_cast<M*>(m.get())) return p;
    return nullptr;
  }

  // --- internal: used by GameObject, Component and the scheduler -------------
  Object* Resolve(ObjectId id) const;
  // Starts fetching the id's slot into the cache, for a loop over many
  // handles that resolves them a few steps later.
  void PrefetchSlot(ObjectId id) const {
    if (id.index < slots_.size()) __builtin_prefetch(&slots_[id.index]);
  }
  const std::string* DeadName(ObjectId id) const;
  Component* AttachComponent(GameObject* object, const TypeInfo& type);
  void OnActiveChanged(GameObject* object);
  void OnActiveFlagSet(GameObject* object);  // SetActive from code
  void OnEnabledChanged(Component* component);
  void RunStart(Component* c);
  void ReportException(const Object* where, const char* callback, const std::exception& e);
  void SetParent(Transform* child, Transform* parent);

 private:
  // Sixteen bytes: every handle's resolution reads one, so four share a
  // cache line; the names of dead occupants are kept apart in deadNames_.
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
  };
  struct TypeList {
    const TypeInfo* type = nullptr;
    std::vector<Component*> items;
    size_t nulls = 0;
  };

  ObjectId allocate(Object* object);
  void release(Object* object);
  TypeList& listFor(const TypeInfo& type);
  void dispatch(FrameHook hook);
  void runPendingStarts();
  void processDestroys();
  void destroyNow(Object* object);
  void destroyObjectTree(GameObject* object);
  void activateTree(GameObject* object);
  void deactivateTree(GameObject* object);
  void enableComponent(Component* c);
  void disableComponent(Component* c);
  void compactLists();
  GameObject* cloneTree(const GameObject* original, Transform* parent, RefRemap& remap,
                        std::vector<std::pair<Component*, const Component*>>& pairs);
  GameObject* findByPath(std::string_view path) const;
  void collectTree(GameObject* root, std::vector<GameObject*>& out) const;
  void touchType(const TypeInfo& type);  // the type and its bases
  void touchTree(GameObject* root);      // every component type on and below root

  EngineConfig config_;
  TimeState time_;
  EventBus events_;
  Random random_;
  uint32_t epoch_;
  std::unique_ptr<Scheduler> scheduler_;
  SavedStore* store_ = nullptr;
  std::vector<std::unique_ptr<EngineModule>> modules_;

  std::vector<Slot> slots_;
  std::vector<std::string> deadNames_;  // by slot: "'Name' (Type)" of the last occupant
  std::vector<uint32_t> freeSlots_;
  std::vector<TypeList> typeLists_;                       // by TypeInfo::order
  std::vector<int> hookTypes_[size_t(FrameHook::Count)];  // type orders with that hook
  std::vector<GameObject*> objects_;  // every live object, creation order (nulls compacted)
  size_t objectNulls_ = 0;
  std::vector<ObjectId> pendingStart_;
  std::vector<ObjectId> destroyQueue_;
  std::vector<SceneInfo> scenes_;
  int activeScene_ = -1;
  int dontDestroyScene_ = -1;
  int batchDepth_ = 0;
  std::vector<ObjectId> batchObjects_;
  uint32_t creationCounter_ = 0;
  uint64_t hierarchyVersion_ = 1;
  std::vector<uint64_t> typeVersions_;  // by TypeInfo::order
  bool inFrame_ = false;
  bool firstUpdateDone_ = false;  // the run's first update phase has begun
  bool quit_ = false;
  Engine* previous_ = nullptr;
};

// --- the engine's static API for game code -------------------------------------

namespace Time {
inline const TimeState& state() { return Engine::Current()->time(); }
inline float deltaTime() {
  const TimeState& t = state();
  return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
inline float unscaledDeltaTime() { return state().unscaledDeltaTime; }
inline float fixedDeltaTime() { return state().fixedDeltaTime; }
inline float time() {
  const TimeState& t = state();
  return float(t.inFixedStep ? t.fixedTime : t.time);
}
inline float unscaledTime() { return float(state().unscaledTime); }
inline float realtimeSinceStartup() { return float(state().realtimeSinceStartup); }
inline float timeSinceLevelLoad() {
  const TimeState& t = state();
  return float(t.time - t.sceneLoadTime);
}
inline float timeScale() { return state().timeScale; }
inline void setTimeScale(float s) { Engine::Current()->SetTimeScale(s); }
inline float smoothDeltaTime() { return state().smoothDeltaTime; }
inline int64_t frameCount() { return state().frameCount; }
}  // namespace Time

inline GameObject* Find(std::string_view nameOrPath) { return Engine::Current()->Find(nameOrPath); }
inline GameObject* FindWithTag(std::string_view tag) { return Engine::Current()->FindWithTag(tag); }
inline std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) {
  return Engine::Current()->FindGameObjectsWithTag(tag);
}
template <typename T>
T* FindObjectOfType(bool includeInactive = false) {
  return Engine::Current()->FindObjectOfType<T>(includeInactive);
}
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return Engine::Current()->FindObjectsOfType<T>(includeInactive);
}
inline void Destroy(Object* object, float delaySeconds = 0) {
  Engine::Current()->Destroy(object, delaySeconds);
}
inline GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr) {
  return Engine::Current()->Instantiate(original, parent);
}
inline GameObject* Instantiate(const GameObject* original, const Vector3& position,
                               const Quaternion& rotation, Transform* parent = nullptr) {
  return Engine::Current()->Instantiate(original, position, rotation, parent);
}
inline void DontDestroyOnLoad(GameObject* object) { Engine::Current()->DontDestroyOnLoad(object); }

// Random numbers from the run's one seeded generator.
namespace Rand {
inline int Range(int minInclusive, int maxExclusive) {
  return Engine::Current()->random().Range(minInclusive, maxExclusive);
}
inline float Range(float minInclusive, float maxInclusive) {
  return Engine::Current()->random().Range(minInclusive, maxInclusive);
}
inline float value() { return Engine::Current()->random().value(); }
inline Vector3 insideUnitSphere() { return Engine::Current()->random().insideUnitSphere(); }
inline Vector2 insideUnitCircle() { return Engine::Current()->random().insideUnitCircle(); }
}  // namespace Rand

// A cached FindObjectOfType that behaves exactly like a fresh search: the
// cache is dropped whenever the engine's hierarchy version changes.
template <typename T>
class CachedFind {
 public:
  T* get() const {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    if (engine_ != e || version_ != e->hierarchyVersion()) {
      engine_ = e;
      version_ = e->hierarchyVersion();
      found_ = e->FindObjectOfType<T>();
    }
    return found_.get();
  }

 private:
  mutable Engine* engine_ = nullptr;
  mutable uint64_t version_ = 0;
  mutable Ref<T> found_;
};

}  // namespace cm
