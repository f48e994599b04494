#pragma once
// Engine objects (scene objects and components) and the generation-checked
// handles that refer to them.
//
// Every engine object owns a slot in the engine's slot table. A handle
// (`Ref<T>`) stores the slot index and the generation it was issued with;
// once the object is destroyed the slot's generation moves on and every old
// handle reads as null. Using a dead handle through `->` throws
// `MissingReference`, which the engine catches at the boundary of the
// callback that used it and logs, naming the object: the callback is
// abandoned, the frame goes on.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace cm {

class Engine;
class GameObject;
class Component;
class Transform;
struct TypeInfo;

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 means "no object"
  uint32_t epoch = 0;       // which engine issued it: a handle kept in a shared
                            // field never resolves in a later engine

  constexpr bool isNull() const { return generation == 0; }
  friend constexpr bool operator==(ObjectId a, ObjectId b) {
    return a.index == b.index && a.generation == b.generation && a.epoch == b.epoch;
  }
  // Stable, printable number for traces and logs (unique for the run).
  uint64_t value() const { return (uint64_t(generation) << 32) | index; }
};

// Base of everything that lives in the slot table.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  ObjectId id() const { return id_; }
  // Name used in diagnostics: the object's name for scene objects, the
  // owning object's name for components.
  virtual const std::string& name() const = 0;
  // Type name for diagnostics ("GameObject", "Transform", "Timer", ...).
  virtual const std::string& typeName() const = 0;

 private:
  friend class Engine;
  ObjectId id_;
};

// Thrown when a dead handle is dereferenced; caught by the engine at the edge
// of every callback, coroutine step and delayed call.
class MissingReference : public std::runtime_error {
 public:
  explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

namespace detail {
// Looks the id up in the current engine; null when the object is gone or no
// engine is running.
Object* ResolveObject(ObjectId id);
// Starts fetching what resolving the id reads (see Engine::PrefetchSlot).
void PrefetchHandle(ObjectId id);
[[noreturn]] void ThrowMissing(ObjectId id, const char* expectedType);
}  // namespace detail

// A handle to an engine object of type T. Compares equal to nullptr once the
// object has been destroyed, like the engine's own references.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : id_(object ? static_cast<const Object*>(object)->id() : ObjectId{}) {}
  template <typename U>
  requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : id_(other.id()) {}

  // Null when absent or destroyed.
  T* get() const {
    if (id_.isNull()) return nullptr;
    return static_cast<T*>(detail::ResolveObject(id_));
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return checked(); }
  T& operator*() const { return *checked(); }
  operator T*() const { return get(); }

  ObjectId id() const { return id_; }
  // True when the handle was never set (as opposed to set and destroyed).
  bool unassigned() const { return id_.isNull(); }
  void reset() { id_ = {}; }

  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  // Two dead or null handles are equal; otherwise the same live object.
  friend bool operator==(const Ref& a, const Ref& b) {
    T* pa = a.get();
    T* pb = b.get();
    if (!pa || !pb) return !pa && !pb;
    return pa == pb;
  }
  friend bool operator==(const Ref& a, const T* b) { return a == Ref(const_cast<T*>(b)); }

 private:
  T* checked() const {
    T* p = get();
    if (!p) detail::ThrowMissing(id_, nullptr);
    return p;
  }
  ObjectId id_;
};

}  // namespace cm
