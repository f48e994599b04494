#pragma once
// Declare-once reflection.
//
// Each component type (and each plain record type used in component fields)
// declares its fields and its methods callable by name exactly once, in a
// static `Reflect` function right below its fields:
//
//   class Timer : public GameElements {
//     CM_COMPONENT(Timer, GameElements)
//    public:
//     float levelTime = 120;      // seconds
//     Ref<Text> timerText;
//     void StartTimer();
//     static void Reflect(cm::Reflector<Timer>& r) {
//       r.CM_FIELD(levelTime, "seconds").CM_FIELD(timerText).CM_METHOD(StartTimer);
//     }
//   };
//
// That one declaration feeds the scene loader and validator, instantiate's
// copy and reference remapping, delayed calls and button event lists, the
// runner's set/call/expect, the trace and the generated field reference.
// Defaults are the member initialisers: a default-constructed instance is
// the reference for "not in the file".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/object.h"
#include "platform/routine.h"

namespace cm {

using Json = nlohmann::json;

class Component;
struct Asset;
enum class AssetKind;

// ---------------------------------------------------------------------------
// Reading values from data

// The context a value is read in: the loader (scene files), the runner
// (`set`) and tests implement it. Problems are reported at the reader's
// current path; a read that reports a problem leaves the target unchanged.
class ValueReader {
 public:
  virtual ~ValueReader() = default;
  virtual void Problem(std::string_view expected, const Json& found) = 0;
  virtual void PushMember(std::string_view member) = 0;
  virtual void PushIndex(size_t index) = 0;
  virtual void Pop() = 0;
  // Resolves a reference value. `componentType` is the wanted component type,
  // or null when a scene object is wanted. Returns false (after reporting)
  // when the value cannot be resolved; `out` is null for an explicit none.
  virtual bool ResolveReference(const Json& value, const TypeInfo* componentType, Object*& out) = 0;
  virtual bool ResolveAsset(const Json& value, AssetKind kind, const Asset*& out) = 0;
};

// A reader that keeps the place inside the value being read, as problems
// name it: "wheels[2].radius" (members joined by dots, indices in brackets).
class PathTrackingReader : public ValueReader {
 public:
  void PushMember(std::string_view member) override {
    marks_.push_back(path_.size());
    if (!path_.empty()) path_ += '.';
    path_ += member;
  }
  void PushIndex(size_t index) override {
    marks_.push_back(path_.size());
    path_ += '[';
    path_ += std::to_string(index);
    path_ += ']';
  }
  void Pop() override {
    if (marks_.empty()) return;
    path_.resize(marks_.back());
    marks_.pop_back();
  }

 protected:
  // Where the reader is now; empty at the top of the value.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<size_t> marks_;
};

// A reader for plain values written by code (numbers, flags, text): it
// resolves no references or assets and logs each problem with a label.
class PlainValueReader final : public ValueReader {
 public:
  explicit PlainValueReader(std::string label) : label_(std::move(label)) {}
  void Problem(std::string_view expected, const Json& found) override;
  void PushMember(std::string_view) override {}
  void PushIndex(size_t) override {}
  void Pop() override {}
  bool ResolveReference(const Json&, const TypeInfo*, Object*& out) override {
    out = nullptr;
    return false;
  }
  bool ResolveAsset(const Json&, AssetKind, const Asset*& out) override {
    out = nullptr;
    return false;
  }

 private:
  std::string label_;
};

// Old id -> new id, used by instantiate to point references inside a copied
// hierarchy at the copy.
struct RefRemap {
  std::unordered_map<uint64_t, ObjectId> map;
  ObjectId operator()(ObjectId id) const {
    auto it = map.find(id.value());
    return it == map.end() ? id : it->second;
  }
};

namespace detail {
GameObject* ResolveGameObject(ObjectId id);
// Text of a reference for traces and expectations: the object path in its
// scene ("Canvas/Pause/Resume"), with "#Type" for components, or null.
Json DescribeReference(ObjectId id);
const char* JsonTypeName(const Json& j);
}  // namespace detail

// ---------------------------------------------------------------------------
// Value codecs: one specialisation per field type.

template <typename T, typename Enable = void>
struct Codec;  // static std::string TypeName(); static Json Write(const T&);
               // static bool Read(const Json&, T&, ValueReader&);
               // static void Remap(T&, const RefRemap&);

template <typename T>
concept Codable = requires {
  Codec<T>::TypeName();
};

// ---------------------------------------------------------------------------
// Type descriptions

struct FieldInfo {
  std::string name;
  std::string typeName;   // "float", "int", "list<DestinationInfo>", "ref<Transform>"...
  std::string note;       // unit or meaning, for the field reference
  bool readOnly = false;  // properties: readable by the runner and trace only
  bool isStatic = false;  // shared fields (`Type::field` in scripts)
  std::function<Json(const void* owner)> write;
  std::function<bool(void* owner, const Json&, ValueReader&)> read;  // null when read-only
  std::function<void(void* dst, const void* src)> copy;              // null when read-only
  std::function<void(void* owner, const RefRemap&)> remap;
};

enum class ArgKind { None, Int, Float, String, Bool, Object };
const char* ArgKindName(ArgKind kind);

struct MethodArg {
  ArgKind kind = ArgKind::None;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
  bool boolValue = false;
  ObjectId objectValue;
};

namespace detail {

// The argument kind of a parameter type, and its value from a MethodArg.
template <typename P>
constexpr ArgKind ArgKindOf() {
  using V = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<V, int>)
    return ArgKind::Int;
  else if constexpr (std::is_same_v<V, float>)
    return ArgKind::Float;
  else if constexpr (std::is_same_v<V, bool>)
    return ArgKind::Bool;
  else if constexpr (std::is_same_v<V, std::string>)
    return ArgKind::String;
  else {
    static_assert(std::is_same_v<V, GameObject*>, "argument type without an ArgKind");
    return ArgKind::Object;
  }
}
template <typename P>
decltype(auto) ArgValue(const MethodArg& a) {
  using V = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<V, int>)
    return a.intValue;
  else if constexpr (std::is_same_v<V, float>)
    return a.floatValue;
  else if constexpr (std::is_same_v<V, bool>)
    return a.boolValue;
  else if constexpr (std::is_same_v<V, std::string>)
    return (a.stringValue);
  else
    return ResolveGameObject(a.objectValue);
}
}  // namespace detail

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  bool isRoutine = false;  // returns a timed sequence (started with StartCoroutine)
  std::function<void(Component*, const MethodArg&)> call;      // plain methods
  std::function<Routine(Component*, const MethodArg&)> start;  // routine methods
  // Methods of two or more arguments: their kinds in order, and the call
  // with one value per argument (the runner's `call`). Event lists, delayed
  // calls and timed sequences by name take at most one argument and do not
  // reach them (`call` and `start` stay empty).
  std::vector<ArgKind> args;
  std::function<void(Component*, const std::vector<MethodArg>&)> callWith;
};

// Per-frame hooks that are dispatched from per-type lists.
enum class FrameHook : uint8_t { FixedUpdate, Update, LateUpdate, Count };
using HookLoop = void (*)(std::vector<Component*>& list, size_t count);

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  bool isComponent = false;
  bool isAbstract = false;
  std::vector<FieldInfo> fields;   // declared by this type only (bases hold theirs)
  std::vector<FieldInfo> statics;  // shared fields declared by this type
  std::vector<MethodInfo> methods;
  std::function<void*()> createRecord;  // records: new T (for lists/tests)
  Component* (*create)() = nullptr;     // components: new T
  void* (*cast)(Component*) = nullptr;  // Component* -> this type's address
  HookLoop hooks[size_t(FrameHook::Count)] = {};
  int order = -1;  // registration order; dispatch walks types in this order

  bool IsA(const TypeInfo& other) const;
  // Searches this type and its bases. `owner` is adjusted to the declaring type.
  const FieldInfo* FindField(std::string_view field, const TypeInfo** declaring = nullptr) const;
  const FieldInfo* FindStatic(std::string_view field) const;
  const MethodInfo* FindMethod(std::string_view method) const;
  // All fields, bases first, in declared order.
  std::vector<std::pair<const TypeInfo*, const FieldInfo*>> AllFields() const;
};

// Registry of every described type, in registration order.
class TypeRegistry {
 public:
  static TypeRegistry& Global();
  const TypeInfo* Find(std::string_view name) const;
  const std::vector<const TypeInfo*>& components() const { return components_; }
  const std::vector<const TypeInfo*>& records() const { return records_; }
  void Add(TypeInfo* info);

 private:
  std::vector<const TypeInfo*> components_;
  std::vector<const TypeInfo*> records_;
  std::unordered_map<std::string, const TypeInfo*> byName_;
};

template <typename T>
class Reflector;

template <typename T>
concept HasReflect = requires(Reflector<T>& r) {
  T::Reflect(r);
};

template <typename T>
const TypeInfo& TypeOf();

// Registers T (and its bases) so it is known by name before first use; the
// registration order is the dispatch order of per-frame hooks.
template <typename T>
void Register() {
  (void)TypeOf<T>();
}

template <typename T>
class Reflector {
 public:
  explicit Reflector(TypeInfo& info) : info_(info) {}

  template <typename F, typename C>
  requires std::is_base_of_v<C, T> Reflector& field(std::string name, F C::*member,
                                                    std::string note = {}) {
    static_assert(Codable<F>, "field type has no codec");
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = Codec<F>::TypeName();
    f.note = std::move(note);
    f.write = [member](const void* o) {
      return Codec<F>::Write(static_cast<const T*>(o)->*member);
    };
    f.read = [member](void* o, const Json& j, ValueReader& r) {
      return Codec<F>::Read(j, static_cast<T*>(o)->*member, r);
    };
    f.copy = [member](void* d, const void* s) {
      static_cast<T*>(d)->*member = static_cast<const T*>(s)->*member;
    };
    f.remap = [member](void* o, const RefRemap& m) {
      Codec<F>::Remap(static_cast<T*>(o)->*member, m);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A read-only property (computed, or run-time state not set from data).
  template <typename Getter>
  Reflector& property(std::string name, Getter getter, std::string note = {}) {
    using F = std::decay_t<decltype(getter(std::declval<const T&>()))>;
    static_assert(Codable<F>, "property type has no codec");
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = Codec<F>::TypeName();
    f.note = std::move(note);
    f.readOnly = true;
    f.write = [getter](const void* o) {
      return Codec<F>::Write(getter(*static_cast<const T*>(o)));
    };
    f.remap = [](void*, const RefRemap&) {};
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A shared (static) field of the type.
  template <typename F>
  Reflector& staticField(std::string name, F* variable, std::string note = {}) {
    static_assert(Codable<F>, "field type has no codec");
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = Codec<F>::TypeName();
    f.note = std::move(note);
    f.isStatic = true;
    f.write = [variable](const void*) { return Codec<F>::Write(*variable); };
    f.read = [variable](void*, const Json& j, ValueReader& r) {
      return Codec<F>::Read(j, *variable, r);
    };
    f.remap = [](void*, const RefRemap&) {};
    info_.statics.push_back(std::move(f));
    return *this;
  }

  template <typename C>
  Reflector& method(std::string name, void (C::*m)()) {
    return add(std::move(name), ArgKind::None,
               [m](Component* c, const MethodArg&) { (self(c)->*m)(); });
  }
  template <typename C>
  Reflector& method(std::string name, void (C::*m)(int)) {
    return add(std::move(name), ArgKind::Int,
               [m](Component* c, const MethodArg& a) { (self(c)->*m)(a.intValue); });
  }
  template <typename C>
  Reflector& method(std::string name, void (C::*m)(float)) {
    return add(std::move(name), ArgKind::Float,
               [m](Component* c, const MethodArg& a) { (self(c)->*m)(a.floatValue); });
  }
  template <typename C>
  Reflector& method(std::string name, void (C::*m)(bool)) {
    return add(std::move(name), ArgKind::Bool,
               [m](Component* c, const MethodArg& a) { (self(c)->*m)(a.boolValue); });
  }
  template <typename C>
  Reflector& method(std::string name, void (C::*m)(std::string)) {
    return add(std::move(name), ArgKind::String,
               [m](Component* c, const MethodArg& a) { (self(c)->*m)(a.stringValue); });
  }
  template <typename C>
  Reflector& method(std::string name, void (C::*m)(const std::string&)) {
    return add(std::move(name), ArgKind::String,
               [m](Component* c, const MethodArg& a) { (self(c)->*m)(a.stringValue); });
  }
  template <typename C>
  Reflector& method(std::string name, void (C::*m)(GameObject*)) {
    return add(std::move(name), ArgKind::Object, [m](Component* c, const MethodArg& a) {
      (self(c)->*m)(detail::ResolveGameObject(a.objectValue));
    });
  }
  template <typename C, typename A, typename B, typename... Rest>
  Reflector& method(std::string name, void (C::*m)(A, B, Rest...)) {
    MethodInfo mi;
    mi.name = std::move(name);
    mi.args = {detail::ArgKindOf<A>(), detail::ArgKindOf<B>(), detail::ArgKindOf<Rest>()...};
    mi.callWith = [m](Component* c, const std::vector<MethodArg>& a) {
      CallWith(self(c), m, a, std::index_sequence_for<A, B, Rest...>{});
    };
    info_.methods.push_back(std::move(mi));
    return *this;
  }
  template <typename C>
  Reflector& method(std::string name, Routine (C::*m)()) {
    MethodInfo mi;
    mi.name = std::move(name);
    mi.isRoutine = true;
    mi.start = [m](Component* c, const MethodArg&) { return (self(c)->*m)(); };
    info_.methods.push_back(std::move(mi));
    return *this;
  }

 private:
  static T* self(Component* c) { return static_cast<T*>(c); }
  template <typename C, typename... Args, size_t... I>
  static void CallWith(T* t, void (C::*m)(Args...), const std::vector<MethodArg>& a,
                       std::index_sequence<I...>) {
    (t->*m)(detail::ArgValue<Args>(a[I])...);
  }
  Reflector& add(std::string name, ArgKind kind,
                 std::function<void(Component*, const MethodArg&)> fn) {
    MethodInfo mi;
    mi.name = std::move(name);
    mi.arg = kind;
    mi.call = std::move(fn);
    info_.methods.push_back(std::move(mi));
    return *this;
  }
  TypeInfo& info_;
};

#define CM_FIELD(name, ...) field(#name, &Self::name __VA_OPT__(, ) __VA_ARGS__)
#define CM_METHOD(name) method(#name, &Self::name)
#define CM_STATIC(name, ...) staticField(#name, &Self::name __VA_OPT__(, ) __VA_ARGS__)

// Plain data records (list elements such as a destination's settings).
#define CM_RECORD(Type)                   \
 public:                                  \
  using Self = Type;                      \
  static constexpr bool kIsRecord = true; \
  static const char* StaticTypeName() { return #Type; }

// ---------------------------------------------------------------------------
// Enumerations with names: CM_ENUM(SelectPlayer, int32_t, bike = 0, car, ...)
// defines the enum class and its name table (values in the list must be
// plain integer literals when given).

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int64_t>> values;
  static EnumInfo Parse(const char* name, const char* list);
  // An enumeration parsed so far, by its name (every enum a registered field
  // uses is parsed when its type registers); null when none is known.
  static const EnumInfo* Find(std::string_view name);
  const std::string* NameOf(int64_t value) const;
  const int64_t* ValueOf(std::string_view name) const;
};

#define CM_ENUM(Name, Underlying, ...)                                             \
  enum class Name : Underlying { __VA_ARGS__ };                                    \
  inline const ::cm::EnumInfo& EnumInfoOf(Name*) {                                 \
    static const ::cm::EnumInfo info = ::cm::EnumInfo::Parse(#Name, #__VA_ARGS__); \
    return info;                                                                   \
  }

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumInfoOf(static_cast<E*>(nullptr));
};

template <NamedEnum E>
const EnumInfo& EnumInfoFor() {
  return EnumInfoOf(static_cast<E*>(nullptr));
}

template <NamedEnum E>
std::string EnumName(E value) {
  const std::string* n = EnumInfoFor<E>().NameOf(int64_t(value));
  return n ? *n : std::to_string(int64_t(value));
}

}  // namespace cm

#include "platform/codecs.h"
