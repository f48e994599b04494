#include "platform/math.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "platform/numtext.h"

namespace cm {

// ---------------------------------------------------------------------------
// Mathf
// ---------------------------------------------------------------------------
namespace Mathf {

int CastToInt(float f) {
  // Every float in [-2^31, 2^31) truncates to a representable int.
  if (f >= -2147483648.0f && f < 2147483648.0f) return static_cast<int>(f);
  return INT_MIN;
}

int CastToInt(double d) {
  if (d > -2147483649.0 && d < 2147483648.0) return static_cast<int>(d);
  return INT_MIN;
}

float Min(std::initializer_list<float> values) {
  if (values.size() == 0) return 0.0f;
  float best = *values.begin();
  for (float v : values) best = Min(best, v);
  return best;
}

int Min(std::initializer_list<int> values) {
  if (values.size() == 0) return 0;
  int best = *values.begin();
  for (int v : values) best = Min(best, v);
  return best;
}

float Max(std::initializer_list<float> values) {
  if (values.size() == 0) return 0.0f;
  float best = *values.begin();
  for (float v : values) best = Max(best, v);
  return best;
}

int Max(std::initializer_list<int> values) {
  if (values.size() == 0) return 0;
  int best = *values.begin();
  for (int v : values) best = Max(best, v);
  return best;
}

float Sqrt(float f) { return static_cast<float>(std::sqrt(static_cast<double>(f))); }
float Pow(float f, float p) {
  return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p)));
}
float Exp(float p) { return static_cast<float>(std::exp(static_cast<double>(p))); }
float Log(float f) { return static_cast<float>(std::log(static_cast<double>(f))); }
float Log(float f, float p) {
  return static_cast<float>(std::log(static_cast<double>(f)) / std::log(static_cast<double>(p)));
}
float Log10(float f) { return static_cast<float>(std::log10(static_cast<double>(f))); }
float Sin(float r) { return static_cast<float>(std::sin(static_cast<double>(r))); }
float Cos(float r) { return static_cast<float>(std::cos(static_cast<double>(r))); }
float Tan(float r) { return static_cast<float>(std::tan(static_cast<double>(r))); }
float Asin(float f) { return static_cast<float>(std::asin(static_cast<double>(f))); }
float Acos(float f) { return static_cast<float>(std::acos(static_cast<double>(f))); }
float Atan(float f) { return static_cast<float>(std::atan(static_cast<double>(f))); }
float Atan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float Floor(float f) { return static_cast<float>(std::floor(static_cast<double>(f))); }
float Ceil(float f) { return static_cast<float>(std::ceil(static_cast<double>(f))); }
int FloorToInt(float f) { return CastToInt(std::floor(static_cast<double>(f))); }
int CeilToInt(float f) { return CastToInt(std::ceil(static_cast<double>(f))); }

// Half-to-even without touching the floating-point rounding mode, so the
// result cannot change with whatever mode another library left behind.
static double RoundHalfEven(double d) {
  double lower = std::floor(d);
  double diff = d - lower;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0.0)) lower += 1.0;
  return lower;
}

float Round(float f) {
  if (!std::isfinite(f)) return f;
  return static_cast<float>(RoundHalfEven(static_cast<double>(f)));
}

int RoundToInt(float f) {
  if (!std::isfinite(f)) return INT_MIN;
  return CastToInt(RoundHalfEven(static_cast<double>(f)));
}

bool Approximately(float a, float b) {
  return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
}

float Repeat(float t, float length) { return Clamp(t - Floor(t / length) * length, 0.0f, length); }

float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - Abs(t - length);
}

float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float LerpAngle(float a, float b, float t) {
  float delta = Repeat(b - a, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return a + delta * Clamp01(t);
}

float MoveTowards(float current, float target, float maxDelta) {
  if (Abs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
  smoothTime = Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Rational approximation of exp(-x), good for the small x of a frame step.
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Never pass the target. The test is also true when output lands exactly on
  // the target, which is what turns dt == 0 at the target into a NaN velocity.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    velocity = (output - originalTo) / deltaTime;
  }
  return output;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float maxSpeed, float deltaTime) {
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

float LinearToGammaSpace(float value) {
  if (value <= 0.0f) return 0.0f;
  if (value <= 0.0031308f) return 12.92f * value;
  if (value < 1.0f) return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
  return std::pow(value, 0.45454545f);
}

float GammaToLinearSpace(float value) {
  if (value <= 0.04045f) return value / 12.92f;
  if (value < 1.0f) return std::pow((value + 0.055f) / 1.055f, 2.4f);
  return std::pow(value, 2.2f);
}

// ---- gradient noise ------------------------------------------------------

namespace {

// The classic permutation of 0..255 used by improved gradient noise.
constexpr unsigned char kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103,
    30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,
    197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174,
    20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231,
    83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143,
    54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196,
    135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124,
    123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,
    182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101,
    155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185,
    112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,
    51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176,
    115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243,
    141, 128, 195, 78,  66,  215, 61,  156, 180};

int Perm(int i) { return kPermutation[i & 255]; }

float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Dot product of the fractional offset with one of 12 cube-edge gradients
// (16 hash buckets), z fixed at 0 for the 2D slice.
float Grad(int hash, float x, float y) {
  const float z = 0.0f;
  int h = hash & 15;
  float u = h < 8 ? x : y;
  float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
  return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// Splits a non-negative finite coordinate into lattice cell (mod 256) and
// fractional part.
void SplitCoordinate(float c, int& cell, float& frac) {
  double whole = std::floor(static_cast<double>(c));
  cell = static_cast<int>(std::fmod(whole, 256.0));
  frac = static_cast<float>(static_cast<double>(c) - whole);
}

}  // namespace

float PerlinNoise(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return std::numeric_limits<float>::quiet_NaN();
  int cx = 0, cy = 0;
  float fx = 0.0f, fy = 0.0f;
  SplitCoordinate(std::fabs(x), cx, fx);
  SplitCoordinate(std::fabs(y), cy, fy);
  float u = Fade(fx);
  float v = Fade(fy);
  // Hashes of the four cell corners (z cell 0).
  int a = Perm(cx) + cy;
  int b = Perm(cx + 1) + cy;
  int aa = Perm(Perm(a));
  int ab = Perm(Perm(a + 1));
  int ba = Perm(Perm(b));
  int bb = Perm(Perm(b + 1));
  float bottom = LerpUnclamped(Grad(aa, fx, fy), Grad(ba, fx - 1.0f, fy), u);
  float top = LerpUnclamped(Grad(ab, fx, fy - 1.0f), Grad(bb, fx - 1.0f, fy - 1.0f), u);
  float n = LerpUnclamped(bottom, top, v);
  // Raw slice values lie in about [-0.69, 0.79]; this brings them near 0..1.
  return (n + 0.69f) / 1.483f;
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

int NextPowerOfTwo(int value) {
  if (value <= 0) return 0;
  unsigned v = static_cast<unsigned>(value) - 1u;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  v += 1u;
  // Above 2^30 the next power does not fit an int; stay at the largest one.
  return v > 0x40000000u ? 0x40000000 : static_cast<int>(v);
}

int ClosestPowerOfTwo(int value) {
  if (value <= 0) return 0;
  int next = NextPowerOfTwo(value);
  if (next < value) return next;  // clamped at 2^30
  int prev = next >> 1;
  if (prev == 0) return next;
  return (next - value) > (value - prev) ? prev : next;
}

}  // namespace Mathf

// ---------------------------------------------------------------------------
// Vector2
// ---------------------------------------------------------------------------
float Vector2::magnitude() const { return Mathf::Sqrt(sqrMagnitude()); }

Vector2 Vector2::normalized() const {
  float mag = magnitude();
  if (mag > 1e-5f) return *this / mag;
  return zero();
}

float Vector2::Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector2 Vector2::LerpUnclamped(Vector2 a, Vector2 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
  Vector2 d = target - current;
  float sq = d.sqrMagnitude();
  if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
    return target;
  return current + d / Mathf::Sqrt(sq) * maxDistanceDelta;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
  float d = Mathf::Sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (d < 1e-15f) return 0.0f;
  return Mathf::Acos(Mathf::Clamp(Dot(from, to) / d, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
  return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
  float sq = v.sqrMagnitude();
  if (sq > maxLength * maxLength) return v / Mathf::Sqrt(sq) * maxLength;
  return v;
}

Vector2 Vector2::Min(Vector2 a, Vector2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
Vector2 Vector2::Max(Vector2 a, Vector2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }

Vector2 Vector2::Reflect(Vector2 direction, Vector2 normal) {
  return direction - 2.0f * Dot(normal, direction) * normal;
}

// ---------------------------------------------------------------------------
// Vector3
// ---------------------------------------------------------------------------
float Vector3::magnitude() const { return Mathf::Sqrt(sqrMagnitude()); }

Vector3 Vector3::normalized() const {
  float mag = magnitude();
  if (mag > 1e-5f) return *this / mag;
  return zero();
}

float Vector3::Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }

Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector3 Vector3::LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target,
                             float maxDistanceDelta) {
  Vector3 d = target - current;
  float sq = d.sqrMagnitude();
  if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
    return target;
  return current + d / Mathf::Sqrt(sq) * maxDistanceDelta;
}

float Vector3::Angle(const Vector3& from, const Vector3& to) {
  float d = Mathf::Sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (d < 1e-15f) return 0.0f;
  return Mathf::Acos(Mathf::Clamp(Dot(from, to) / d, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
  return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::ClampMagnitude(const Vector3& v, float maxLength) {
  float sq = v.sqrMagnitude();
  if (sq > maxLength * maxLength) return v / Mathf::Sqrt(sq) * maxLength;
  return v;
}

Vector3 Vector3::Project(const Vector3& v, const Vector3& onNormal) {
  float sq = onNormal.sqrMagnitude();
  if (sq < Mathf::Epsilon) return zero();
  return onNormal * (Dot(v, onNormal) / sq);
}

Vector3 Vector3::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
  float sq = planeNormal.sqrMagnitude();
  if (sq < Mathf::Epsilon) return v;
  return v - planeNormal * (Dot(v, planeNormal) / sq);
}

Vector3 Vector3::Reflect(const Vector3& direction, const Vector3& normal) {
  return direction - 2.0f * Dot(normal, direction) * normal;
}

Vector3 Vector3::Min(const Vector3& a, const Vector3& b) {
  return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
}

Vector3 Vector3::Max(const Vector3& a, const Vector3& b) {
  return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
}

Vector3 Vector3::Slerp(const Vector3& a, const Vector3& b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector3 Vector3::SlerpUnclamped(const Vector3& a, const Vector3& b, float t) {
  float magA = a.magnitude();
  float magB = b.magnitude();
  // A zero vector has no direction to turn: fall back to a straight blend.
  if (magA < 1e-6f || magB < 1e-6f) return LerpUnclamped(a, b, t);
  Vector3 dirA = a / magA;
  Vector3 dirB = b / magB;
  float cosAngle = Mathf::Clamp(Dot(dirA, dirB), -1.0f, 1.0f);
  float length = Mathf::LerpUnclamped(magA, magB, t);
  if (cosAngle > 0.99999f) return LerpUnclamped(dirA, dirB, t).normalized() * length;
  // Unit vector perpendicular to dirA in the plane of the turn. Opposite
  // directions span no plane, so any perpendicular will do.
  Vector3 ortho;
  if (cosAngle < -0.99999f) {
    ortho = Cross(dirA, Mathf::Abs(dirA.x) < 0.9f ? right() : up()).normalized();
  } else {
    ortho = (dirB - dirA * cosAngle).normalized();
  }
  float turn = Mathf::Acos(cosAngle) * t;
  return (dirA * Mathf::Cos(turn) + ortho * Mathf::Sin(turn)) * length;
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& targetIn, Vector3& velocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 change = current - targetIn;
  Vector3 originalTo = targetIn;
  float maxChange = maxSpeed * smoothTime;
  float sq = change.sqrMagnitude();
  if (sq > maxChange * maxChange) change = change / Mathf::Sqrt(sq) * maxChange;
  Vector3 target = current - change;
  Vector3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  Vector3 output = target + (change + temp) * decay;
  if (Dot(originalTo - current, output - originalTo) > 0.0f) {
    output = originalTo;
    velocity = (output - originalTo) / deltaTime;
  }
  return output;
}

// ---------------------------------------------------------------------------
// Vector4, Color
// ---------------------------------------------------------------------------
float Vector4::magnitude() const { return Mathf::Sqrt(sqrMagnitude()); }

Vector4 Vector4::normalized() const {
  float mag = magnitude();
  if (mag > 1e-5f) return *this / mag;
  return zero();
}

Vector4 Vector4::Lerp(const Vector4& a, const Vector4& b, float t) {
  t = Mathf::Clamp01(t);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
          a.w + (b.w - a.w) * t};
}

Color Color::Lerp(const Color& a, const Color& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Color Color::LerpUnclamped(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Color Color::linear() const {
  return {Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g), Mathf::GammaToLinearSpace(b),
          a};
}

Color Color::gamma() const {
  return {Mathf::LinearToGammaSpace(r), Mathf::LinearToGammaSpace(g), Mathf::LinearToGammaSpace(b),
          a};
}

bool operator==(const Color& x, const Color& y) {
  return Vector4{x.r, x.g, x.b, x.a} == Vector4{y.r, y.g, y.b, y.a};
}

// ---------------------------------------------------------------------------
// Quaternion
// ---------------------------------------------------------------------------
Quaternion operator*(const Quaternion& a, const Quaternion& b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 operator*(const Quaternion& q, const Vector3& v) {
  float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
  float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  return {(1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
          (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
          (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  float hx = xDeg * Mathf::Deg2Rad * 0.5f;
  float hy = yDeg * Mathf::Deg2Rad * 0.5f;
  float hz = zDeg * Mathf::Deg2Rad * 0.5f;
  Quaternion qx{Mathf::Sin(hx), 0.0f, 0.0f, Mathf::Cos(hx)};
  Quaternion qy{0.0f, Mathf::Sin(hy), 0.0f, Mathf::Cos(hy)};
  Quaternion qz{0.0f, 0.0f, Mathf::Sin(hz), Mathf::Cos(hz)};
  return qy * qx * qz;
}

namespace {

// Brings an angle read back from a rotation into [flip, 360 + flip): readings
// are never negative except for the tiny tolerance band just below zero.
float MakePositive(float degrees) {
  const float flip = -0.0001f * Mathf::Rad2Deg;
  if (degrees < flip)
    degrees += 360.0f;
  else if (degrees > 360.0f + flip)
    degrees -= 360.0f;
  return degrees;
}

// Rotation from orthonormal basis columns (right, up, forward).
Quaternion FromBasis(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis) {
  float m00 = xAxis.x, m10 = xAxis.y, m20 = xAxis.z;
  float m01 = yAxis.x, m11 = yAxis.y, m21 = yAxis.z;
  float m02 = zAxis.x, m12 = zAxis.y, m22 = zAxis.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // Divide by the largest of the four candidate terms for accuracy.
  if (trace > 0.0f) {
    float s = Mathf::Sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = Mathf::Sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = Mathf::Sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = Mathf::Sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return Quaternion::Normalize(q);
}

}  // namespace

Vector3 Quaternion::eulerAngles() const {
  // Decomposed in double: near the poles the float inputs are fine but asin
  // and atan2 lose digits quickly.
  double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
  if (n == 0.0 || !std::isfinite(n)) return Vector3::zero();
  double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
  // Rotated forward, right and up (only the components needed).
  double fx = 2.0 * (qx * qz + qw * qy), fy = 2.0 * (qy * qz - qw * qx);
  double fz = 1.0 - 2.0 * (qx * qx + qy * qy);
  double rx = 1.0 - 2.0 * (qy * qy + qz * qz), ry = 2.0 * (qx * qy + qw * qz);
  double rz = 2.0 * (qx * qz - qw * qy);
  double uy = 1.0 - 2.0 * (qx * qx + qz * qz);
  const double toDeg = 180.0 / 3.14159265358979323846;
  double pitch = std::asin(std::clamp(-fy, -1.0, 1.0));
  double yaw = 0.0, roll = 0.0;
  if (std::fabs(fy) < 1.0 - 1e-6) {
    yaw = std::atan2(fx, fz);
    roll = std::atan2(ry, uy);
  } else {
    // Looking straight up or down: yaw and roll turn about the same axis, so
    // the whole turn is read as yaw (from the right vector) and roll as 0.
    yaw = std::atan2(-rz, rx);
  }
  return {MakePositive(static_cast<float>(pitch * toDeg)),
          MakePositive(static_cast<float>(yaw * toDeg)),
          MakePositive(static_cast<float>(roll * toDeg))};
}

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis) {
  float mag = axis.magnitude();
  if (mag < 1e-6f) return identity();
  Vector3 n = axis / mag;
  float half = angleDeg * Mathf::Deg2Rad * 0.5f;
  float s = Mathf::Sin(half);
  return {n.x * s, n.y * s, n.z * s, Mathf::Cos(half)};
}

void Quaternion::ToAngleAxis(float& angleDeg, Vector3& axis) const {
  Quaternion q = Normalize(*this);
  angleDeg = 2.0f * Mathf::Acos(Mathf::Clamp(q.w, -1.0f, 1.0f)) * Mathf::Rad2Deg;
  float s = Mathf::Sqrt(Mathf::Max(0.0f, 1.0f - q.w * q.w));
  if (s < 1e-6f) {
    axis = Vector3::right();  // no rotation: any axis describes it
  } else {
    axis = Vector3{q.x / s, q.y / s, q.z / s};
  }
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 zAxis = forward.normalized();
  if (zAxis.sqrMagnitude() == 0.0f) return identity();
  Vector3 upDir = up.normalized();
  Vector3 xAxis = Vector3::Cross(upDir, zAxis);
  if (upDir.sqrMagnitude() == 0.0f || xAxis.sqrMagnitude() < 1e-10f)
    return FromToRotation(Vector3::forward(), zAxis);
  xAxis.Normalize();
  Vector3 yAxis = Vector3::Cross(zAxis, xAxis);
  return FromBasis(xAxis, yAxis, zAxis);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
  Vector3 a = from.normalized();
  Vector3 b = to.normalized();
  if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
  float d = Vector3::Dot(a, b);
  if (d < -0.999999f) {
    // Half turn about any axis perpendicular to from.
    Vector3 axis = Vector3::Cross(a, Vector3::right());
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(a, Vector3::up());
    axis.Normalize();
    return {axis.x, axis.y, axis.z, 0.0f};
  }
  // (a x b, 1 + a.b) is the half-way rotation before normalising.
  Vector3 c = Vector3::Cross(a, b);
  return Normalize({c.x, c.y, c.z, 1.0f + d});
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  float d = Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : Mathf::Acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  float cosAngle = Dot(a, b);
  Quaternion end = b;
  if (cosAngle < 0.0f) {  // q and -q are the same rotation: take the short way
    cosAngle = -cosAngle;
    end = {-b.x, -b.y, -b.z, -b.w};
  }
  float wa = 1.0f - t, wb = t;
  if (cosAngle < 0.9999f) {
    float angle = Mathf::Acos(cosAngle);
    float s = Mathf::Sin(angle);
    wa = Mathf::Sin((1.0f - t) * angle) / s;
    wb = Mathf::Sin(t * angle) / s;
  }
  return Normalize(
      {a.x * wa + end.x * wb, a.y * wa + end.y * wb, a.z * wa + end.z * wb, a.w * wa + end.w * wb});
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
  float wa = 1.0f - t, wb = t * sign;
  return Normalize(
      {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to,
                                     float maxDegreesDelta) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
  float mag = Mathf::Sqrt(Dot(q, q));
  if (mag < Mathf::Epsilon) return identity();
  return {q.x / mag, q.y / mag, q.z / mag, q.w / mag};
}

// ---------------------------------------------------------------------------
// Matrix4x4
// ---------------------------------------------------------------------------
Matrix4x4 Matrix4x4::identity() {
  Matrix4x4 r;
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
  return r;
}

Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) {
  // The columns are the rotated axes: the terms of q * axis (see the
  // rotation of a vector above) that the axis does not zero.
  const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
  const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  Matrix4x4 r = identity();
  r.m[0] = 1.0f - (yy + zz), r.m[1] = xy + wz, r.m[2] = xz - wy;
  r.m[4] = xy - wz, r.m[5] = 1.0f - (xx + zz), r.m[6] = yz + wx;
  r.m[8] = xz + wy, r.m[9] = yz - wx, r.m[10] = 1.0f - (xx + yy);
  if (!std::isfinite(x2 + y2 + z2 + q.w)) {
    // A rotation with a part that is not a finite number fills every
    // rotation entry with NaN, as the full products did.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) r.m[i] = std::numeric_limits<float>::quiet_NaN();
  }
  return r;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& v) {
  Matrix4x4 r = identity();
  r.m[12] = v.x, r.m[13] = v.y, r.m[14] = v.z;
  return r;
}

Matrix4x4 Matrix4x4::Scale(const Vector3& v) {
  Matrix4x4 r = identity();
  r.m[0] = v.x, r.m[5] = v.y, r.m[10] = v.z;
  return r;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& position, const Quaternion& rotation,
                         const Vector3& scale) {
  Matrix4x4 r = Rotate(rotation);
  for (int row = 0; row < 3; ++row) {
    r.m[0 + row] *= scale.x;
    r.m[4 + row] *= scale.y;
    r.m[8 + row] *= scale.z;
  }
  r.m[12] = position.x, r.m[13] = position.y, r.m[14] = position.z;
  return r;
}

namespace {

// 2x2 sub-determinants of the top two rows (s) and bottom two rows (c); the
// determinant and the adjugate are both built from these twelve values.
struct SubDeterminants {
  double s[6];
  double c[6];
  double det;
};

SubDeterminants ComputeSubDeterminants(const Matrix4x4& m) {
  auto a = [&m](int r, int col) { return static_cast<double>(m(r, col)); };
  SubDeterminants d;
  d.s[0] = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  d.s[1] = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  d.s[2] = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  d.s[3] = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  d.s[4] = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  d.s[5] = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  d.c[0] = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  d.c[1] = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  d.c[2] = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  d.c[3] = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  d.c[4] = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  d.c[5] = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  d.det = d.s[0] * d.c[5] - d.s[1] * d.c[4] + d.s[2] * d.c[3] + d.s[3] * d.c[2] - d.s[4] * d.c[1] +
          d.s[5] * d.c[0];
  return d;
}

}  // namespace

float Matrix4x4::determinant() const {
  return static_cast<float>(ComputeSubDeterminants(*this).det);
}

Matrix4x4 Matrix4x4::inverse() const {
  // Adjugate over determinant, in double so world transforms several levels
  // deep still invert cleanly.
  SubDeterminants d = ComputeSubDeterminants(*this);
  if (d.det == 0.0 || !std::isfinite(d.det)) return zero();
  auto a = [this](int r, int col) { return static_cast<double>((*this)(r, col)); };
  const double* s = d.s;
  const double* c = d.c;
  double k = 1.0 / d.det;
  double b[4][4] = {
      {(a(1, 1) * c[5] - a(1, 2) * c[4] + a(1, 3) * c[3]) * k,
       (-a(0, 1) * c[5] + a(0, 2) * c[4] - a(0, 3) * c[3]) * k,
       (a(3, 1) * s[5] - a(3, 2) * s[4] + a(3, 3) * s[3]) * k,
       (-a(2, 1) * s[5] + a(2, 2) * s[4] - a(2, 3) * s[3]) * k},
      {(-a(1, 0) * c[5] + a(1, 2) * c[2] - a(1, 3) * c[1]) * k,
       (a(0, 0) * c[5] - a(0, 2) * c[2] + a(0, 3) * c[1]) * k,
       (-a(3, 0) * s[5] + a(3, 2) * s[2] - a(3, 3) * s[1]) * k,
       (a(2, 0) * s[5] - a(2, 2) * s[2] + a(2, 3) * s[1]) * k},
      {(a(1, 0) * c[4] - a(1, 1) * c[2] + a(1, 3) * c[0]) * k,
       (-a(0, 0) * c[4] + a(0, 1) * c[2] - a(0, 3) * c[0]) * k,
       (a(3, 0) * s[4] - a(3, 1) * s[2] + a(3, 3) * s[0]) * k,
       (-a(2, 0) * s[4] + a(2, 1) * s[2] - a(2, 3) * s[0]) * k},
      {(-a(1, 0) * c[3] + a(1, 1) * c[1] - a(1, 2) * c[0]) * k,
       (a(0, 0) * c[3] - a(0, 1) * c[1] + a(0, 2) * c[0]) * k,
       (-a(3, 0) * s[3] + a(3, 1) * s[1] - a(3, 2) * s[0]) * k,
       (a(2, 0) * s[3] - a(2, 1) * s[1] + a(2, 2) * s[0]) * k},
  };
  Matrix4x4 inv;
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col) inv(r, col) = static_cast<float>(b[r][col]);
  return inv;
}

Matrix4x4 Matrix4x4::transpose() const {
  Matrix4x4 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t(r, c) = (*this)(c, r);
  return t;
}

Vector3 Matrix4x4::lossyScale() const {
  return {Vector3{m[0], m[1], m[2]}.magnitude(), Vector3{m[4], m[5], m[6]}.magnitude(),
          Vector3{m[8], m[9], m[10]}.magnitude()};
}

Quaternion Matrix4x4::rotation() const {
  Vector3 cx = Vector3{m[0], m[1], m[2]}.normalized();
  Vector3 cy = Vector3{m[4], m[5], m[6]}.normalized();
  Vector3 cz = Vector3{m[8], m[9], m[10]}.normalized();
  if (cx.sqrMagnitude() == 0.0f || cy.sqrMagnitude() == 0.0f || cz.sqrMagnitude() == 0.0f)
    return Quaternion::identity();
  // A mirrored basis is no rotation; flip one axis so the rest still reads.
  if (Vector3::Dot(Vector3::Cross(cx, cy), cz) < 0.0f) cx = -cx;
  return FromBasis(cx, cy, cz);
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
  float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
  float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  w = 1.0f / w;
  return {x * w, y * w, z * w};
}

Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row)
      r(row, c) =
          a(row, 0) * b(0, c) + a(row, 1) * b(1, c) + a(row, 2) * b(2, c) + a(row, 3) * b(3, c);
  return r;
}

Vector4 operator*(const Matrix4x4& a, const Vector4& v) {
  Vector4 r;
  for (int row = 0; row < 4; ++row)
    r[row] = a(row, 0) * v.x + a(row, 1) * v.y + a(row, 2) * v.z + a(row, 3) * v.w;
  return r;
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
  for (int i = 0; i < 16; ++i)
    if (a.m[i] != b.m[i]) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Text forms
// ---------------------------------------------------------------------------
namespace {

std::string Component(float v, std::string_view format) {
  return ToText(v, format, NumberCulture::Invariant());
}

}  // namespace

std::string ToString(const Vector2& v, std::string_view format) {
  return "(" + Component(v.x, format) + ", " + Component(v.y, format) + ")";
}

std::string ToString(const Vector3& v, std::string_view format) {
  return "(" + Component(v.x, format) + ", " + Component(v.y, format) + ", " +
         Component(v.z, format) + ")";
}

std::string ToString(const Vector4& v, std::string_view format) {
  return "(" + Component(v.x, format) + ", " + Component(v.y, format) + ", " +
         Component(v.z, format) + ", " + Component(v.w, format) + ")";
}

std::string ToString(const Quaternion& q, std::string_view format) {
  return "(" + Component(q.x, format) + ", " + Component(q.y, format) + ", " +
         Component(q.z, format) + ", " + Component(q.w, format) + ")";
}

std::string ToString(const Color& c, std::string_view format) {
  return "RGBA(" + Component(c.r, format) + ", " + Component(c.g, format) + ", " +
         Component(c.b, format) + ", " + Component(c.a, format) + ")";
}

}  // namespace cm
