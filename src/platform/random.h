#pragma once
// Seeded random numbers for game logic. The runner owns one generator and
// hands it to whatever needs chance, so a run replays exactly from its seed.
//
// Same seed -> same sequence on every platform and standard library: the
// generator is a 128-bit xorshift with its own seeding, and every mapping to
// ranges, vectors and rotations is done here with plain float arithmetic
// (no <random> distributions, no libm calls), so no platform difference can
// creep in.
#include <cstdint>
#include <type_traits>

#include "platform/math.h"

namespace cm {

class Random {
 public:
  // The whole generator state; can be saved and restored to replay from a point.
  struct State {
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    friend bool operator==(const State&, const State&) = default;
  };

  explicit Random(uint32_t seed = 0) { SetSeed(seed); }

  void SetSeed(uint32_t seed);
  State GetState() const { return state_; }
  // An all-zero state would stick at zero; it is replaced by the seed-0 state.
  void SetState(const State& state);

  // Next raw 32-bit output.
  uint32_t NextUInt();

  // min inclusive, max exclusive; min == max returns min; max < min returns a
  // value in (max, min].
  int Range(int minInclusive, int maxExclusive);
  // Both ends inclusive (either order).
  float Range(float minInclusive, float maxInclusive);
  // Mixed or other argument types: the int form when both are integers,
  // otherwise the float form (so Range(0, 2.5f) is a float range).
  template <typename A, typename B>
  requires(std::is_arithmetic_v<A>&& std::is_arithmetic_v<B>) auto Range(A minValue, B maxValue) {
    if constexpr (std::is_integral_v<A> && std::is_integral_v<B>)
      return Range(static_cast<int>(minValue), static_cast<int>(maxValue));
    else
      return Range(static_cast<float>(minValue), static_cast<float>(maxValue));
  }
  // 0..1, both ends inclusive.
  float value();

  // Uniform in the unit ball / disc (length <= 1).
  Vector3 insideUnitSphere();
  Vector2 insideUnitCircle();
  // Uniform direction (length 1).
  Vector3 onUnitSphere();
  // Uniformly distributed rotation.
  Quaternion rotation();

 private:
  State state_;
};

}  // namespace cm
