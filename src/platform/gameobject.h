#pragma once
// Scene objects, components and transforms.
//
// A GameObject has a name, a tag, a layer, an active flag, a Transform (its
// first component, always present) and further components. Components are
// classes derived from Component that declare themselves with CM_COMPONENT
// and describe their fields in a static Reflect function (see reflect.h).
//
// Lifecycle callbacks (see docs/architecture.md for the frame):
//   Awake      once, the first time the object is active in the hierarchy
//              (also for a disabled component)
//   OnEnable   after Awake when enabled, and on every later enable/activation
//   Start      once, before the first FixedUpdate/Update/LateUpdate, only
//              while enabled
//   FixedUpdate / Update / LateUpdate   while enabled and active
//   OnDisable  on disable, deactivation and before OnDestroy
//   OnDestroy  once, when destroyed, only if Awake ran
// Per-frame hooks are dispatched per type in registration order, then in
// creation order; only types that override a hook are visited for it.
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/routine.h"

namespace cm {

class Collider;
struct Collision;

class Component : public Object {
 public:
  ~Component() override;

  // Components come from per-size pools so that the components of one type,
  // which are walked together every frame, sit close in memory.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const { return transform_; }
  const std::string& name() const override;
  const std::string& typeName() const override;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  // Behaviour enabled flag. Transforms ignore it.
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const { return running_; }

  virtual const TypeInfo& GetType() const = 0;

  template <typename T>
  T* GetComponent() const;
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  T* GetComponentInParent(bool includeInactive = false) const;

  // Timed sequences. Starting on an inactive object logs an error and
  // returns an invalid handle.
  Coroutine StartCoroutine(Routine routine);
  Coroutine StartCoroutine(std::string_view methodName);
  void StopCoroutine(std::string_view methodName);  // every routine started by that name
  void StopCoroutine(Coroutine routine);
  void StopAllCoroutines();

  // Delayed calls by method name, in game time.
  void Invoke(std::string_view methodName, float delaySeconds);
  void InvokeRepeating(std::string_view methodName, float delaySeconds, float rateSeconds);
  void CancelInvoke();
  void CancelInvoke(std::string_view methodName);
  bool IsInvoking() const;
  bool IsInvoking(std::string_view methodName) const;

  // Lifecycle.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}

  // Physics messages; delivered to disabled components too.
  virtual void OnTriggerEnter(Collider* /*other*/) {}
  virtual void OnTriggerStay(Collider* /*other*/) {}
  virtual void OnTriggerExit(Collider* /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}

 protected:
  Component() = default;

 private:
  friend class Engine;
  friend class GameObject;
  friend class Scheduler;
  template <typename T, typename F>
  friend void RunHookLoop(std::vector<Component*>&, size_t, F);

  // Ordered to leave no gaps, and the flags last: a derived type's first
  // fields share the base's cache line (see the component pool).
  uint32_t creation_ = 0;  // creation sequence number (beside the id)
  GameObject* gameObject_ = nullptr;
  // The object's transform, kept here: asked for all the time, and the
  // object itself need not be read for it.
  Transform* transform_ = nullptr;
  size_t listIndex_ = 0;  // position in the engine's list of this type
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool running_ = false;    // enabled && awoken && object active in hierarchy
  bool destroyed_ = false;  // destroy requested and processed
  bool startQueued_ = false;
};

// Declares a component class: its scene-file name is the class name.
#define CM_COMPONENT(Type, Base)                                             \
 public:                                                                     \
  using Self = Type;                                                         \
  using Super = Base;                                                        \
  static const char* StaticTypeName() { return #Type; }                      \
  static const ::cm::TypeInfo& StaticType() { return ::cm::TypeOf<Type>(); } \
  const ::cm::TypeInfo& GetType() const override { return StaticType(); }    \
                                                                             \
 private:

// Abstract component bases that scene files cannot create directly.
#define CM_ABSTRACT_COMPONENT(Type, Base)                                    \
 public:                                                                     \
  using Self = Type;                                                         \
  using Super = Base;                                                        \
  [[maybe_unused]] static constexpr bool kAbstract = true;                   \
  using AbstractSelf = Type; /* derived classes inherit it: see below */     \
  static const char* StaticTypeName() { return #Type; }                      \
  static const ::cm::TypeInfo& StaticType() { return ::cm::TypeOf<Type>(); } \
                                                                             \
 private:

enum class Space { Self, World };

class Transform final : public Component {
  CM_COMPONENT(Transform, Component)
 public:
  // Local pose, relative to the parent.
  Vector3 localPosition() const { return localPosition_; }
  void setLocalPosition(const Vector3& p);
  Quaternion localRotation() const { return localRotation_; }
  void setLocalRotation(const Quaternion& q);
  Vector3 localScale() const { return localScale_; }
  void setLocalScale(const Vector3& s);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(const Vector3& e) { setLocalRotation(Quaternion::Euler(e)); }

  // World pose.
  Vector3 position() const;
  void setPosition(const Vector3& p);
  Quaternion rotation() const;
  void setRotation(const Quaternion& q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(const Vector3& e) { setRotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const;

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  void setForward(const Vector3& f) { setRotation(Quaternion::LookRotation(f)); }

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const;
  Vector3 InverseTransformDirection(const Vector3& d) const;

  void Translate(const Vector3& delta, Space relativeTo = Space::Self);
  void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
  void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float angle);
  void LookAt(const Transform* target, const Vector3& worldUp = Vector3::up());
  void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up());

  // Hierarchy.
  Transform* parent() const { return parent_; }
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return int(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  // Direct child by name, or a path "a/b"; includes inactive children.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(int(1u << 30)); }

  static void Reflect(Reflector<Transform>& r);

  // Counts every pose change of every transform since start-up: a reader
  // that saw the same count has nothing to re-read (physics queries use it
  // to skip their transform sync when nothing moved).
  static uint64_t moveCount() { return moveCount_; }

  // The transforms of one engine (by its epoch) whose pose changed since
  // their reader last took the list, each listed once: the physics world
  // reads it so that a sync after a move costs what moved, not the size
  // of the scene. A reader takes the list by swapping `moved` out and
  // calling NextRound; one reader per engine.
  struct MoveLog {
    uint32_t epoch = 0;
    uint64_t round = 0;
    std::vector<ObjectId> moved;
    void NextRound() { round = ++rounds_; }
  };
  static void AddMoveLog(MoveLog* log);
  static void RemoveMoveLog(MoveLog* log);

 private:
  friend class Engine;
  friend class GameObject;
  void markMoved() {
    ++moveCount_;
    if (!moveLogs_.empty()) LogMove();
  }
  void LogMove();
  static inline uint64_t moveCount_ = 0;
  static inline uint64_t rounds_ = 0;
  static inline std::vector<MoveLog*> moveLogs_;
  // Placed for the cache (see the component pool): the move log's round
  // fills the component's first line, beside the id it logs; a pose, the
  // parent and the children's bounds fill the second, so a root
  // transform's pose is read or written on one line.
  uint64_t loggedRound_ = 0;  // the round in which this transform was last listed
  Transform* parent_ = nullptr;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
  std::vector<Transform*> children_;
};

class GameObject final : public Object {
 public:
  ~GameObject() override;

  const std::string& name() const override { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& typeName() const override;
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer);
  // Counts every change of any object's layer: a reader that saw the same
  // count has no layer to re-read (the physics step uses it).
  static uint64_t layerChanges() { return layerChanges_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform* transform() const { return transform_; }
  // Index of the scene the object belongs to (see Engine scenes).
  int sceneHandle() const { return scene_; }

  const std::vector<Component*>& components() const { return components_; }

  template <typename T>
  T* AddComponent() {
    return static_cast<T*>(AddComponent(TypeOf<T>()));
  }
  Component* AddComponent(const TypeInfo& type);

  Component* GetComponent(const TypeInfo& type) const;
  Component* GetComponentInChildren(const TypeInfo& type, bool includeInactive = false) const;
  Component* GetComponentInParent(const TypeInfo& type, bool includeInactive = false) const;
  void GetComponents(const TypeInfo& type, std::vector<Component*>& out) const;
  void GetComponentsInChildren(const TypeInfo& type, bool includeInactive,
                               std::vector<Component*>& out) const;

  template <typename T>
  T* GetComponent() const {
    return static_cast<T*>(GetComponent(TypeOf<T>()));
  }
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return static_cast<T*>(GetComponentInChildren(TypeOf<T>(), includeInactive));
  }
  template <typename T>
  T* GetComponentInParent(bool includeInactive = false) const {
    return static_cast<T*>(GetComponentInParent(TypeOf<T>(), includeInactive));
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<Component*> found;
    GetComponents(TypeOf<T>(), found);
    return Downcast<T>(found);
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<Component*> found;
    GetComponentsInChildren(TypeOf<T>(), includeInactive, found);
    return Downcast<T>(found);
  }

  // Path from the scene root: "Canvas/Pause/Resume".
  std::string Path() const;

 private:
  friend class Engine;
  friend class Transform;
  template <typename T>
  static std::vector<T*> Downcast(const std::vector<Component*>& in) {
    std::vector<T*> out;
    out.reserve(in.size());
    for (Component* c : in) out.push_back(static_cast<T*>(c));
    return out;
  }

  // What every frame reads first, in the object's first cache line.
  Transform* transform_ = nullptr;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool everActive_ = false;
  bool destroyed_ = false;
  bool destroyQueued_ = false;
  int scene_ = -1;
  std::vector<Component*> components_;  // owned; transform first
  size_t listIndex_ = 0;                // position in the engine's object list
  std::string name_;
  std::string tag_ = "Untagged";
  static inline uint64_t layerChanges_ = 0;
};

template <typename T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return gameObject_->GetComponentInParent<T>(includeInactive);
}

// ---------------------------------------------------------------------------
// Type descriptions of components (see reflect.h).

namespace detail {
void RegisterType(TypeInfo* info);
void RunStartNow(Component* c);
void ReportCallbackException(Component* c, const char* callback, const std::exception& e);
}  // namespace detail

// Runs `fn` on every running component of a per-type list, calling Start
// first where it has not run yet. Entries appended during the loop (new
// components) are not reached: they start next frame.
template <typename T, typename F>
void RunHookLoop(std::vector<Component*>& list, size_t count, F fn) {
  for (size_t i = 0; i < count; ++i) {
    Component* c = list[i];
    if (!c || !c->running_) continue;
    if (!c->started_) {
      detail::RunStartNow(c);
      if (!c->running_) continue;
    }
    try {
      fn(static_cast<T*>(c));
    } catch (const std::exception& e) {
      detail::ReportCallbackException(c, "update", e);
    }
  }
}

// Only the class that declares itself abstract is: a concrete class derived
// from an abstract base inherits the marker but names a different type.
template <typename T>
concept IsAbstractComponent = requires {
  typename T::AbstractSelf;
}
&&std::is_same_v<typename T::AbstractSelf, T>;

template <typename T>
const TypeInfo& TypeOf() {
  static TypeInfo* info = [] {
    auto* t = new TypeInfo;
    t->name = T::StaticTypeName();
    if constexpr (std::is_base_of_v<Component, T>) {
      t->isComponent = true;
      if constexpr (!std::is_same_v<typename T::Super, Component>) {
        t->base = &TypeOf<typename T::Super>();
      }
      t->cast = [](Component* c) -> void* { return static_cast<T*>(c); };
      if constexpr (IsAbstractComponent<T> || std::is_abstract_v<T>) {
        t->isAbstract = true;
      } else {
        t->create = []() -> Component* { return new T(); };
        // Only hooks that T (or a base below Component) overrides get a loop.
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) {
          t->hooks[size_t(FrameHook::FixedUpdate)] = [](std::vector<Component*>& l, size_t n) {
            RunHookLoop<T>(l, n, [](T* c) { c->T::FixedUpdate(); });
          };
        }
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) {
          t->hooks[size_t(FrameHook::Update)] = [](std::vector<Component*>& l, size_t n) {
            RunHookLoop<T>(l, n, [](T* c) { c->T::Update(); });
          };
        }
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) {
          t->hooks[size_t(FrameHook::LateUpdate)] = [](std::vector<Component*>& l, size_t n) {
            RunHookLoop<T>(l, n, [](T* c) { c->T::LateUpdate(); });
          };
        }
      }
    } else {
      t->createRecord = []() -> void* { return new T(); };
    }
    if constexpr (HasReflect<T>) {
      Reflector<T> r(*t);
      T::Reflect(r);
    }
    detail::RegisterType(t);
    return t;
  }();
  return *info;
}

}  // namespace cm
