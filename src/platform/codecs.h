/*
 * Converts field values to and from JSON through one Codec specialization per kind of type. Each
 * offers a type name, Write, Read and Remap; lists and records build theirs from the codecs of
 * their elements and fields. Read reports a mismatch to the ValueReader and returns false, and all
 * but the record codec then leave the target as it was. Remap redirects object references after
 * ids have changed and does nothing for types that hold none.
 */
#pragma once
// Value codecs of reflected fields: how each field type is written to JSON
// (traces, expectations, field reference) and read from it (scene files,
// the runner's `set`). Included by reflect.h.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/math.h"

namespace cm {

// Declared ahead because the reference and record codecs below need type descriptions.
template <typename T>
const TypeInfo& TypeOf();

namespace detail {
bool ReadNumber(const Json& j, double& out);
}  // namespace detail

// Base for codecs whose values contain no references, so that lists and records can call Remap on
// any element without asking.
template <typename T>
struct NoRemap {
  static void Remap(T&, const RefRemap&) {}
};

template <>
struct Codec<bool> : NoRemap<bool> {
  static std::string TypeName() { return "bool"; }
  static Json Write(bool v) { return v; }
  static bool Read(const Json& j, bool& v, ValueReader& r) {
    // The comma reports the problem first and then returns false; the other codecs use the same
    // form.
    if (!j.is_boolean()) return r.Problem("true or false", j), false;
    v = j.get<bool>();
    return true;
  }
};

template <typename I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct Codec<I> : NoRemap<I> {
  static std::string TypeName() { return std::is_signed_v<I> ? "int" : "uint"; }
  static Json Write(I v) { return v; }
  static bool Read(const Json& j, I& v, ValueReader& r) {
    // A float without a fraction is accepted, so 3.0 reads as 3 while 3.5 is refused.
    if (!j.is_number_integer() &&
        !(j.is_number_float() && std::floor(j.get<double>()) == j.get<double>()))
      return r.Problem("a whole number", j), false;
    double d = j.get<double>();
    // Checked before the cast, which would otherwise change the value silently: an 8-bit unsigned
    // field refuses both 256 and -1.
    if (d < double(std::numeric_limits<I>::min()) || d > double(std::numeric_limits<I>::max()))
      return r.Problem("a whole number in range", j), false;
    // JSON integers are taken as integers and not through the double above, which would round
    // large values beyond 2^53.
    v = static_cast<I>(j.is_number_integer() ? j.get<int64_t>() : int64_t(d));
    return true;
  }
};

template <typename F>
requires std::is_floating_point_v<F>
struct Codec<F> : NoRemap<F> {
  static std::string TypeName() { return sizeof(F) == 4 ? "float" : "double"; }
  // JSON has no numbers for NaN and the infinities, so they are written as strings.
  static Json Write(F v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return double(v);
  }
  static bool Read(const Json& j, F& v, ValueReader& r) {
    double d;
    if (!detail::ReadNumber(j, d)) return r.Problem("a number", j), false;
    // Refuses finite values too large for F, such as 1e300 for a float. NaN and infinities, where
    // ReadNumber yields them, skip this check and are stored.
    if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<F>::max()))
      return r.Problem("a number in range", j), false;
    v = static_cast<F>(d);
    return true;
  }
};

template <>
struct Codec<std::string> : NoRemap<std::string> {
  static std::string TypeName() { return "string"; }
  static Json Write(const std::string& v) { return v; }
  static bool Read(const Json& j, std::string& v, ValueReader& r) {
    if (!j.is_string()) return r.Problem("a string", j), false;
    v = j.get<std::string>();
    return true;
  }
};

namespace detail {
// Accepts an array of minCount to N numbers. Entries beyond the array's length keep what the
// caller put there, and a failure may leave `out` partly filled, so callers pass a temporary and
// assign it only on success.
template <size_t N>
bool ReadFloats(const Json& j, float (&out)[N], size_t minCount, ValueReader& r,
                std::string_view expected) {
  if (!j.is_array() || j.size() < minCount || j.size() > N) return r.Problem(expected, j), false;
  for (size_t i = 0; i < j.size(); ++i) {
    double d;
    if (!ReadNumber(j[i], d)) return r.Problem(expected, j), false;
    out[i] = float(d);
  }
  return true;
}
}  // namespace detail

template <>
struct Codec<Vector2> : NoRemap<Vector2> {
  static std::string TypeName() { return "vector2"; }
  static Json Write(const Vector2& v) { return Json::array({v.x, v.y}); }
  static bool Read(const Json& j, Vector2& v, ValueReader& r) {
    float f[2] = {0, 0};
    // The minimum equals the array size here, so exactly two numbers are required; the three- and
    // four-part vectors work the same way.
    if (!detail::ReadFloats(j, f, 2, r, "[x, y]")) return false;
    v = Vector2{f[0], f[1]};
    return true;
  }
};

template <>
struct Codec<Vector3> : NoRemap<Vector3> {
  static std::string TypeName() { return "vector3"; }
  static Json Write(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
  static bool Read(const Json& j, Vector3& v, ValueReader& r) {
    float f[3] = {0, 0, 0};
    if (!detail::ReadFloats(j, f, 3, r, "[x, y, z]")) return false;
    v = Vector3{f[0], f[1], f[2]};
    return true;
  }
};

template <>
struct Codec<Vector4> : NoRemap<Vector4> {
  static std::string TypeName() { return "vector4"; }
  static Json Write(const Vector4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
  static bool Read(const Json& j, Vector4& v, ValueReader& r) {
    float f[4] = {0, 0, 0, 0};
    if (!detail::ReadFloats(j, f, 4, r, "[x, y, z, w]")) return false;
    v = Vector4{f[0], f[1], f[2], f[3]};
    return true;
  }
};

// Rotations are written as Euler angles in degrees; data may give
// [x, y, z] Euler angles or a [x, y, z, w] quaternion.
template <>
struct Codec<Quaternion> : NoRemap<Quaternion> {
  static std::string TypeName() { return "rotation"; }
  static Json Write(const Quaternion& q) {
    Vector3 e = q.eulerAngles();
    return Json::array({e.x, e.y, e.z});
  }
  static bool Read(const Json& j, Quaternion& q, ValueReader& r) {
    float f[4] = {0, 0, 0, 0};
    if (!detail::ReadFloats(j, f, 3, r, "[x, y, z] Euler degrees or [x, y, z, w]")) return false;
    // ReadFloats has ensured three or four entries, so the length alone picks the form.
    // Quaternions are normalized, which lets data give unscaled ones: [0, 0, 0, 2] becomes [0, 0,
    // 0, 1]. What Write produces has three entries and comes back through the Euler branch.
    q = j.size() == 3 ? Quaternion::Euler(f[0], f[1], f[2])
                      : Quaternion::Normalize(Quaternion{f[0], f[1], f[2], f[3]});
    return true;
  }
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct Codec<Color> : NoRemap<Color> {
  static std::string TypeName() { return "color"; }
  static Json Write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
  static bool Read(const Json& j, Color& c, ValueReader& r);
};

// Enums travel by name only; a number is refused even if it matches a value.
template <NamedEnum E>
struct Codec<E> : NoRemap<E> {
  static std::string TypeName() { return "enum " + EnumInfoFor<E>().name; }
  static Json Write(E v) { return EnumName(v); }
  static bool Read(const Json& j, E& v, ValueReader& r) {
    const EnumInfo& info = EnumInfoFor<E>();
    if (j.is_string()) {
      if (const int64_t* value = info.ValueOf(j.get<std::string>())) {
        v = static_cast<E>(*value);
        return true;
      }
    }
    // Reached for a non-string and for an unknown name alike; the message lists the accepted
    // names.
    std::string names;
    for (auto& [n, val] : info.values) names += (names.empty() ? "" : ", ") + n;
    r.Problem("one of " + names, j);
    return false;
  }
};

template <typename T>
struct Codec<std::vector<T>> {
  static std::string TypeName() { return "list<" + Codec<T>::TypeName() + ">"; }
  static Json Write(const std::vector<T>& v) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(Codec<T>::Write(e));
    return out;
  }
  // All or nothing: elements go into a new list that replaces `v` only if every one was read. The
  // old contents are never merged in.
  static bool Read(const Json& j, std::vector<T>& v, ValueReader& r) {
    if (!j.is_array()) return r.Problem("a list", j), false;
    std::vector<T> result(j.size());
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
      // Adds the index to the reader's path while the element is read, so a problem can be
      // located. Each push needs its Pop, also after a failure.
      r.PushIndex(i);
      // std::vector<bool> packs its elements and cannot hand out a bool&, so the value goes
      // through a local.
      if constexpr (std::is_same_v<T, bool>) {
        bool b = false;
        ok = Codec<bool>::Read(j[i], b, r) && ok;
        result[i] = b;
      } else {
        // Read stands left of && so that it runs even after an earlier failure, and one pass
        // reports every bad element.
        ok = Codec<T>::Read(j[i], result[i], r) && ok;
      }
      r.Pop();
    }
    if (ok) v = std::move(result);
    return ok;
  }
  static void Remap(std::vector<T>& v, const RefRemap& m) {
    if constexpr (!std::is_same_v<T, bool>) {
      for (auto& e : v) Codec<T>::Remap(e, m);
    }
  }
};

// References to scene objects and components.
template <typename T>
struct Codec<Ref<T>> {
  static std::string TypeName() {
    if constexpr (std::is_same_v<T, GameObject>)
      return "ref<GameObject>";
    else
      return std::string("ref<") + T::StaticTypeName() + ">";
  }
  static Json Write(const Ref<T>& v) { return detail::DescribeReference(v.id()); }
  static bool Read(const Json& j, Ref<T>& v, ValueReader& r) {
    Object* out = nullptr;
    const TypeInfo* wanted = nullptr;
    // For GameObject `wanted` stays null; for components it names the type the reference must
    // have.
    if constexpr (!std::is_same_v<T, GameObject>) wanted = &TypeOf<T>();
    if (!r.ResolveReference(j, wanted, out)) return false;
    // This cast checks nothing itself; it relies on ResolveReference having matched the object
    // against `wanted`.
    v = Ref<T>(static_cast<T*>(out));
    return true;
  }
  static void Remap(Ref<T>& v, const RefRemap& m) {
    ObjectId mapped = m(v.id());
    // An id that maps to itself leaves the reference untouched and saves the lookup.
    if (!(mapped == v.id())) v = Ref<T>(static_cast<T*>(detail::ResolveObject(mapped)));
  }
};

// Plain records described with CM_RECORD and Reflect.
template <typename R>
requires requires { R::kIsRecord; }
// Works through the field table of R, so a field added to the reflection data is written, read and
// remapped with no change here.
struct Codec<R> {
  static std::string TypeName() { return R::StaticTypeName(); }
  // Writes every field, including read-only ones, which Read refuses.
  static Json Write(const R& v) {
    Json out = Json::object();
    for (const FieldInfo& f : TypeOf<R>().fields) out[f.name] = f.write(&v);
    return out;
  }
  // Only members present in the JSON are changed; other fields keep their values. Fields are
  // written straight into `v`, so after a failure the ones that were read correctly remain
  // applied, unlike in a list.
  static bool Read(const Json& j, R& v, ValueReader& r) {
    if (!j.is_object())
      return r.Problem(std::string("a ") + R::StaticTypeName() + " record", j), false;
    const TypeInfo& info = TypeOf<R>();
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const FieldInfo* f = info.FindField(it.key());
      r.PushMember(it.key());
      // Unknown and read-only members get the same message, and reading goes on so that later
      // mistakes are reported too.
      if (!f || f->readOnly) {
        r.Problem(std::string("a field of ") + R::StaticTypeName(), Json("unknown field")),
            ok = false;
      } else {
        ok = f->read(&v, it.value(), r) && ok;
      }
      r.Pop();
    }
    return ok;
  }
  static void Remap(R& v, const RefRemap& m) {
    for (const FieldInfo& f : TypeOf<R>().fields) f.remap(&v, m);
  }
};

}  // namespace cm
