#pragma once
// Game math: scalar helpers (Mathf), vectors, colours, rotations and 4x4
// matrices, all in single precision. The formulas are kept exactly as the
// game logic expects them (tolerant vector equality, banker's rounding,
// smooth-damp's spring constants, the Z-X-Y euler order), because tuned game
// values were chosen against these exact behaviours.
//
// World convention: left-handed, +Y up, +Z forward, +X right, angles in
// degrees at the API.
//
// Every type is a plain aggregate (no constructors) so `Vector3{1, 2, 3}` and
// designated initialisers both work.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace cm {

// Whether two values hold the same bits: the test for "unchanged" of a value
// read back, where a NaN written once must not read as a change every time.
template <typename T>
bool SameBits(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// ---------------------------------------------------------------------------
// Mathf: scalar helpers
// ---------------------------------------------------------------------------
namespace Mathf {

inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI * 2.0f / 360.0f;
inline constexpr float Rad2Deg = 1.0f / Deg2Rad;
// Smallest positive float (a denormal): the tolerance floor of Approximately.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

// Float -> int conversion with truncation toward zero. NaN and values outside
// the int range give -2147483648 (what the desktop runtime produces), instead
// of C++'s undefined behaviour.
int CastToInt(float f);
int CastToInt(double d);

// Clamp does not swap bounds when lo > hi, and lets NaN pass through.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

inline float Min(float a, float b) { return a < b ? a : b; }
inline int Min(int a, int b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }
// List forms return 0 for an empty list.
float Min(std::initializer_list<float> values);
int Min(std::initializer_list<int> values);
float Max(std::initializer_list<float> values);
int Max(std::initializer_list<int> values);

// Other argument types (an int with a float, a double literal) would be
// ambiguous between the overloads above; they compute in float, or in int when
// every argument is integral. Exact float or int calls still pick the plain
// overloads, which win over these templates.
template <typename A, typename B>
requires(std::is_arithmetic_v<A>&& std::is_arithmetic_v<B>) auto Min(A a, B b) {
  if constexpr (std::is_floating_point_v<A> || std::is_floating_point_v<B>)
    return Min(static_cast<float>(a), static_cast<float>(b));
  else
    return Min(static_cast<int>(a), static_cast<int>(b));
}
template <typename A, typename B>
requires(std::is_arithmetic_v<A>&& std::is_arithmetic_v<B>) auto Max(A a, B b) {
  if constexpr (std::is_floating_point_v<A> || std::is_floating_point_v<B>)
    return Max(static_cast<float>(a), static_cast<float>(b));
  else
    return Max(static_cast<int>(a), static_cast<int>(b));
}
template <typename V, typename L, typename H>
requires(std::is_arithmetic_v<V>&& std::is_arithmetic_v<L>&& std::is_arithmetic_v<H>) auto Clamp(
    V v, L lo, H hi) {
  if constexpr (std::is_floating_point_v<V> || std::is_floating_point_v<L> ||
                std::is_floating_point_v<H>)
    return Clamp(static_cast<float>(v), static_cast<float>(lo), static_cast<float>(hi));
  else
    return Clamp(static_cast<int>(v), static_cast<int>(lo), static_cast<int>(hi));
}

inline float Abs(float f) { return f < 0.0f ? -f : (f == 0.0f ? 0.0f : f); }
inline int Abs(int v) { return v < 0 ? -v : v; }
// Other types (a double literal, a long) would be ambiguous between the two.
template <typename T>
requires std::is_arithmetic_v<T>
auto Abs(T v) {
  if constexpr (std::is_floating_point_v<T>)
    return Abs(static_cast<float>(v));
  else
    return Abs(static_cast<int>(v));
}
// 1 for f >= 0 (including -0), -1 otherwise (including NaN).
inline float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float InverseLerp(float a, float b, float v) {
  return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
}

// Transcendentals are evaluated in double and rounded to float.
float Sqrt(float f);
float Pow(float f, float p);
float Exp(float p);
float Log(float f);           // natural logarithm
float Log(float f, float p);  // logarithm of f in base p
float Log10(float f);
float Sin(float radians);
float Cos(float radians);
float Tan(float radians);
float Asin(float f);
float Acos(float f);
float Atan(float f);
float Atan2(float y, float x);

float Floor(float f);
float Ceil(float f);
int FloorToInt(float f);
int CeilToInt(float f);
// Round half to EVEN (0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -2.5 -> -2). Number text
// formatting rounds half away from zero instead; the two differ on purpose.
float Round(float f);
int RoundToInt(float f);

// |b - a| below a relative 1e-6, with a floor of 8 * Epsilon.
bool Approximately(float a, float b);

// t wrapped into [0, length]; length 0 gives NaN.
float Repeat(float t, float length);
// t bounced between 0 and length.
float PingPong(float t, float length);
// Shortest signed difference from a to b in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
float LerpAngle(float a, float b, float t);
float MoveTowards(float current, float target, float maxDelta);
float MoveTowardsAngle(float current, float target, float maxDelta);
float SmoothStep(float from, float to, float t);

// Critically damped spring towards target. velocity is carried between calls
// by the caller; deltaTime is explicit because this layer has no clock. Pass
// Mathf::Infinity as maxSpeed for no limit. deltaTime 0 returns current
// (velocity becomes NaN when current == target, as the formula gives 0/0).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);
// Same, going the short way round the circle (target is taken modulo 360).
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float maxSpeed, float deltaTime);

// sRGB transfer curve for colour values (values above 1 use a plain power).
float LinearToGammaSpace(float value);
float GammaToLinearSpace(float value);

// Seedless 2D gradient noise, roughly in 0..1 (may stray slightly outside),
// mirrored about both axes; exactly 0.4652731 on every integer lattice point.
// Non-finite input gives NaN.
float PerlinNoise(float x, float y);

bool IsPowerOfTwo(int value);
// Smallest power of two >= value (0 for value <= 0).
int NextPowerOfTwo(int value);
// Nearest power of two; a value exactly between two powers goes to the larger
// one. 0 for value <= 0.
int ClosestPowerOfTwo(int value);

}  // namespace Mathf

// ---------------------------------------------------------------------------
// Vector2
// ---------------------------------------------------------------------------
struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  float& operator[](int i) { return i == 0 ? x : y; }
  float operator[](int i) const { return i == 0 ? x : y; }

  float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const;
  // Unit vector, or zero when the magnitude is 1e-5 or less.
  Vector2 normalized() const;
  void Normalize() { *this = normalized(); }

  static Vector2 zero() { return {0.0f, 0.0f}; }
  static Vector2 one() { return {1.0f, 1.0f}; }
  static Vector2 up() { return {0.0f, 1.0f}; }
  static Vector2 down() { return {0.0f, -1.0f}; }
  static Vector2 left() { return {-1.0f, 0.0f}; }
  static Vector2 right() { return {1.0f, 0.0f}; }

  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b);
  static Vector2 Lerp(Vector2 a, Vector2 b, float t);
  static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t);
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
  // Unsigned angle in degrees, 0..180.
  static float Angle(Vector2 from, Vector2 to);
  // Angle with the sign of the 2D cross product (counter-clockwise positive).
  static float SignedAngle(Vector2 from, Vector2 to);
  static Vector2 ClampMagnitude(Vector2 v, float maxLength);
  static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static Vector2 Min(Vector2 a, Vector2 b);
  static Vector2 Max(Vector2 a, Vector2 b);
  static Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
  static Vector2 Reflect(Vector2 direction, Vector2 normal);
};

inline Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
inline Vector2 operator*(Vector2 a, float d) { return {a.x * d, a.y * d}; }
inline Vector2 operator*(float d, Vector2 a) { return {a.x * d, a.y * d}; }
inline Vector2 operator/(Vector2 a, float d) { return {a.x / d, a.y / d}; }
inline Vector2& operator+=(Vector2& a, Vector2 b) { return a = a + b; }
inline Vector2& operator-=(Vector2& a, Vector2 b) { return a = a - b; }
inline Vector2& operator*=(Vector2& a, float d) { return a = a * d; }
inline Vector2& operator/=(Vector2& a, float d) { return a = a / d; }
// Tolerant: equal when the squared distance is below 1e-10 (NaN never equal).
inline bool operator==(Vector2 a, Vector2 b) { return (a - b).sqrMagnitude() < 1e-10f; }
inline bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }

// ---------------------------------------------------------------------------
// Vector3
// ---------------------------------------------------------------------------
struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  // Index 0..2; any other index reads/writes z (callers must stay in range).
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const;
  // Unit vector, or zero when the magnitude is 1e-5 or less.
  Vector3 normalized() const;
  void Normalize() { *this = normalized(); }

  static Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
  static Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
  static Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
  static Vector3 back() { return {0.0f, 0.0f, -1.0f}; }
  static Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
  static Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
  static Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
  static Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
  static Vector3 positiveInfinity() { return {Mathf::Infinity, Mathf::Infinity, Mathf::Infinity}; }
  static Vector3 negativeInfinity() {
    return {Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity};
  }

  static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Plain component formula; in the left-handed world Cross(right, up) = forward.
  static Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(const Vector3& a, const Vector3& b);
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
  static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t);
  // Steps at most maxDistanceDelta towards target; a negative step moves away.
  static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta);
  // Unsigned angle in degrees, 0..180; 0 when either vector is (near) zero.
  static float Angle(const Vector3& from, const Vector3& to);
  // Angle signed by which side of axis the turn from -> to goes.
  static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
  static Vector3 ClampMagnitude(const Vector3& v, float maxLength);
  static Vector3 Project(const Vector3& v, const Vector3& onNormal);
  static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
  static Vector3 Reflect(const Vector3& direction, const Vector3& normal);
  static Vector3 Scale(const Vector3& a, const Vector3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
  }
  static Vector3 Min(const Vector3& a, const Vector3& b);
  static Vector3 Max(const Vector3& a, const Vector3& b);
  // Treats a and b as directions: turns by the fraction t of the angle
  // between them while the length goes linearly from |a| to |b|.
  static Vector3 Slerp(const Vector3& a, const Vector3& b, float t);
  static Vector3 SlerpUnclamped(const Vector3& a, const Vector3& b, float t);
  // Vector spring; the change is limited in length to maxSpeed * smoothTime.
  static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime, float maxSpeed, float deltaTime);
};

inline Vector3 operator+(const Vector3& a, const Vector3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(const Vector3& a, const Vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(const Vector3& a, float d) { return {a.x * d, a.y * d, a.z * d}; }
inline Vector3 operator*(float d, const Vector3& a) { return {a.x * d, a.y * d, a.z * d}; }
inline Vector3 operator/(const Vector3& a, float d) { return {a.x / d, a.y / d, a.z / d}; }
inline Vector3& operator+=(Vector3& a, const Vector3& b) { return a = a + b; }
inline Vector3& operator-=(Vector3& a, const Vector3& b) { return a = a - b; }
inline Vector3& operator*=(Vector3& a, float d) { return a = a * d; }
inline Vector3& operator/=(Vector3& a, float d) { return a = a / d; }
// Tolerant: equal when the squared distance is below 1e-10 (NaN never equal).
inline bool operator==(const Vector3& a, const Vector3& b) {
  return (a - b).sqrMagnitude() < 1e-10f;
}
inline bool operator!=(const Vector3& a, const Vector3& b) { return !(a == b); }

inline Vector3 ToVector3(Vector2 v) { return {v.x, v.y, 0.0f}; }
inline Vector2 ToVector2(const Vector3& v) { return {v.x, v.y}; }

// ---------------------------------------------------------------------------
// Vector4
// ---------------------------------------------------------------------------
struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

  float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float magnitude() const;
  Vector4 normalized() const;

  static Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static float Dot(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  static Vector4 Lerp(const Vector4& a, const Vector4& b, float t);
};

inline Vector4 operator+(const Vector4& a, const Vector4& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Vector4 operator-(const Vector4& a, const Vector4& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Vector4 operator-(const Vector4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline Vector4 operator*(const Vector4& a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
inline Vector4 operator*(float d, const Vector4& a) { return a * d; }
inline Vector4 operator/(const Vector4& a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }
inline bool operator==(const Vector4& a, const Vector4& b) {
  return (a - b).sqrMagnitude() < 1e-10f;
}
inline bool operator!=(const Vector4& a, const Vector4& b) { return !(a == b); }

// ---------------------------------------------------------------------------
// Color (linear 0..1 floats; values above 1 are allowed for HDR use)
// ---------------------------------------------------------------------------
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;  // opacity, 1 = opaque

  static Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
  static Color green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
  static Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
  static Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  // The standard yellow is a warm (1, 0.92, 0.016), not pure (1, 1, 0);
  // content that asks for "yellow" expects this shade.
  static Color yellow() { return {1.0f, 0.92156863f, 0.015686275f, 1.0f}; }
  static Color cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
  static Color magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
  static Color gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
  static Color grey() { return gray(); }

  static Color Lerp(const Color& a, const Color& b, float t);
  static Color LerpUnclamped(const Color& a, const Color& b, float t);

  // rgb converted between the linear and sRGB curves; alpha is kept.
  Color linear() const;
  Color gamma() const;
  float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }
};

inline Color operator+(const Color& x, const Color& y) {
  return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
inline Color operator-(const Color& x, const Color& y) {
  return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
inline Color operator*(const Color& x, const Color& y) {
  return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
inline Color operator*(const Color& x, float d) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
inline Color operator*(float d, const Color& x) { return x * d; }
inline Color operator/(const Color& x, float d) { return {x.r / d, x.g / d, x.b / d, x.a / d}; }
// Tolerant like vectors: squared distance of the four channels below 1e-10.
bool operator==(const Color& x, const Color& y);
inline bool operator!=(const Color& x, const Color& y) { return !(x == y); }

// ---------------------------------------------------------------------------
// Quaternion (rotation; expected to be unit length)
// ---------------------------------------------------------------------------
struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  static Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

  // Rotation by z degrees about Z, then x about X, then y about Y (axes fixed
  // in the world): qY * qX * qZ.
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  static Quaternion Euler(const Vector3& eulerDeg) {
    return Euler(eulerDeg.x, eulerDeg.y, eulerDeg.z);
  }
  // Reads back Z-X-Y euler angles, each made positive: about [-0.0057, 359.9943).
  // Round-trips Euler() for |x| < 90; near straight up/down z reads 0.
  Vector3 eulerAngles() const;

  static Quaternion AngleAxis(float angleDeg, const Vector3& axis);
  // Angle (degrees) and unit axis of this rotation.
  void ToAngleAxis(float& angleDeg, Vector3& axis) const;
  // Z along forward, Y as close to up as possible. Zero forward gives
  // identity; forward parallel to up (or zero up) falls back to
  // FromToRotation(forward(), forward).
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
  // Shortest rotation turning direction from onto direction to.
  static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
  // Conjugate: exact inverse for unit quaternions.
  static Quaternion Inverse(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }
  static float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle in degrees between two rotations (0 when nearly equal).
  static float Angle(const Quaternion& a, const Quaternion& b);
  // Spherical interpolation along the shorter arc; t clamped to [0, 1].
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Component interpolation along the shorter arc, normalised; t clamped.
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Turns from towards to by at most maxDegreesDelta.
  static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to,
                                  float maxDegreesDelta);
  // Unit length, or identity when the length is below Epsilon.
  static Quaternion Normalize(const Quaternion& q);
  Quaternion normalized() const { return Normalize(*this); }
};

// Composition: (a * b) applied to v is a applied to (b applied to v).
Quaternion operator*(const Quaternion& a, const Quaternion& b);
Vector3 operator*(const Quaternion& q, const Vector3& v);
inline Quaternion& operator*=(Quaternion& a, const Quaternion& b) { return a = a * b; }
// Equal when dot > 1 - 1e-6; q and -q (the same rotation) compare unequal.
inline bool operator==(const Quaternion& a, const Quaternion& b) {
  return Quaternion::Dot(a, b) > 0.999999f;
}
inline bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }

// ---------------------------------------------------------------------------
// Matrix4x4 (column-major: m[column * 4 + row]; column vectors, M * v)
// ---------------------------------------------------------------------------
struct Matrix4x4 {
  float m[16] = {0.0f};

  float& operator()(int row, int column) { return m[column * 4 + row]; }
  float operator()(int row, int column) const { return m[column * 4 + row]; }

  static Matrix4x4 identity();
  static Matrix4x4 zero() { return {}; }
  // Translation * rotation * scale: scales first, then rotates, then moves.
  static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
  static Matrix4x4 Translate(const Vector3& v);
  static Matrix4x4 Rotate(const Quaternion& q);
  static Matrix4x4 Scale(const Vector3& v);

  // General inverse; the zero matrix when singular.
  Matrix4x4 inverse() const;
  Matrix4x4 transpose() const;
  float determinant() const;

  Vector4 GetColumn(int i) const { return {m[i * 4], m[i * 4 + 1], m[i * 4 + 2], m[i * 4 + 3]}; }
  Vector4 GetRow(int i) const { return {m[i], m[4 + i], m[8 + i], m[12 + i]}; }
  Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
  // Rotation of the upper 3x3 with scale divided out (shear is ignored).
  Quaternion rotation() const;
  // Length of each basis column (sign of a mirror is not recovered).
  Vector3 lossyScale() const;

  // Full projective transform (divides by w).
  Vector3 MultiplyPoint(const Vector3& p) const;
  // Affine transform (ignores the bottom row): the fast path for TRS matrices.
  Vector3 MultiplyPoint3x4(const Vector3& p) const;
  // Direction: rotation and scale only, no translation.
  Vector3 MultiplyVector(const Vector3& v) const;
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& a, const Vector4& v);
bool operator==(const Matrix4x4& a, const Matrix4x4& b);  // exact
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }

// ---------------------------------------------------------------------------
// Text forms (always '.' as decimal separator, whatever the number culture)
// ---------------------------------------------------------------------------
// "(1.0, 2.5)" / "(1.0, 2.5, -3.0)": each component "F1" unless a format is given.
std::string ToString(const Vector2& v, std::string_view format = "F1");
std::string ToString(const Vector3& v, std::string_view format = "F1");
std::string ToString(const Vector4& v, std::string_view format = "F1");
// "(0.00000, 0.00000, 0.00000, 1.00000)"
std::string ToString(const Quaternion& q, std::string_view format = "F5");
// "RGBA(1.000, 0.000, 0.000, 1.000)"
std::string ToString(const Color& c, std::string_view format = "F3");

}  // namespace cm
