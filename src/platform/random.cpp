#include "platform/random.h"

// No fused multiply-add in this file: a*b+c must round twice on every target,
// or ARM builds (which fuse by default) would reject or accept a different
// sample near the sphere's surface and the whole sequence would diverge.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace cm {

namespace {

// Squared lengths are computed here rather than through the vector types so
// that the no-fusion rule above covers them.
float SquaredLength(float x, float y) { return x * x + y * y; }
float SquaredLength(float x, float y, float z) { return x * x + y * y + z * z; }
float SquaredLength(float x, float y, float z, float w) { return x * x + y * y + z * z + w * w; }

// splitmix64 step: spreads a small seed over all 64 bits, so seeds 1, 2, 3
// give unrelated sequences.
uint64_t SplitMix64(uint64_t& x) {
  x += 0x9E3779B97F4A7C15ull;
  uint64_t z = x;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Steps of the 23-bit value() grid: 0 and 1 are both reachable exactly.
constexpr uint32_t kValueSteps = (1u << 23) - 1u;

}  // namespace

void Random::SetSeed(uint32_t seed) {
  uint64_t x = seed;
  uint64_t a = SplitMix64(x);
  uint64_t b = SplitMix64(x);
  state_ = {uint32_t(a), uint32_t(a >> 32), uint32_t(b), uint32_t(b >> 32)};
  if (state_ == State{}) state_.s3 = 1u;
}

void Random::SetState(const State& state) {
  if (state == State{}) {
    SetSeed(0);
    return;
  }
  state_ = state;
}

uint32_t Random::NextUInt() {
  // Marsaglia's xorshift128.
  uint32_t t = state_.s0 ^ (state_.s0 << 11);
  state_.s0 = state_.s1;
  state_.s1 = state_.s2;
  state_.s2 = state_.s3;
  state_.s3 = state_.s3 ^ (state_.s3 >> 19) ^ (t ^ (t >> 8));
  return state_.s3;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (minInclusive == maxExclusive) return minInclusive;
  // Span computed in 64 bits: max - min can exceed the int range.
  int64_t lo = minInclusive, hi = maxExclusive;
  uint64_t span = static_cast<uint64_t>(hi > lo ? hi - lo : lo - hi);
  // Multiply-shift maps 32 random bits onto [0, span) without a modulo's bias
  // towards small values.
  uint64_t offset = (uint64_t(NextUInt()) * span) >> 32;
  int64_t result = hi > lo ? lo + int64_t(offset) : lo - int64_t(offset);
  return static_cast<int>(result);
}

float Random::value() { return float(NextUInt() & kValueSteps) / float(kValueSteps); }

float Random::Range(float minInclusive, float maxInclusive) {
  float t = value();
  float span = maxInclusive - minInclusive;
  float r = minInclusive + span * t;
  // Rounding of the blend could step a hair past an end; the ends are inclusive, never exceeded.
  float lo = Mathf::Min(minInclusive, maxInclusive);
  float hi = Mathf::Max(minInclusive, maxInclusive);
  return Mathf::Clamp(r, lo, hi);
}

// Points are drawn by rejection from the enclosing cube / square: only
// +, *, compare and sqrt (all exactly rounded by IEEE), so the results are
// bit-identical on every platform, unlike sin/cos/cbrt based mappings.
Vector3 Random::insideUnitSphere() {
  for (;;) {
    Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (SquaredLength(p.x, p.y, p.z) <= 1.0f) return p;
  }
}

Vector2 Random::insideUnitCircle() {
  for (;;) {
    Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (SquaredLength(p.x, p.y) <= 1.0f) return p;
  }
}

Vector3 Random::onUnitSphere() {
  for (;;) {
    Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    float sq = SquaredLength(p.x, p.y, p.z);
    // Points too near the centre have an unreliable direction after rounding.
    if (sq <= 1.0f && sq > 1e-6f) return p / Mathf::Sqrt(sq);
  }
}

Quaternion Random::rotation() {
  // A uniform point on the 4D unit sphere is a uniform rotation.
  for (;;) {
    Quaternion q{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    float sq = SquaredLength(q.x, q.y, q.z, q.w);
    if (sq <= 1.0f && sq > 1e-6f) {
      float inv = 1.0f / Mathf::Sqrt(sq);
      return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
    }
  }
}

}  // namespace cm
