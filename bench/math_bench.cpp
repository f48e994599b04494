// Costs of the math and number-text calls that run every frame: HUD text
// (timers, scores), transform composition and noise-driven motion.
#include <benchmark/benchmark.h>

#include "platform/math.h"
#include "platform/numtext.h"
#include "platform/random.h"

namespace cm {
namespace {

void BM_FloatDefaultText(benchmark::State& state) {
  float v = 1234.5678f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ToText(v));
    // Changing the value each pass gives the conversion different digits to work out: 1234.5678,
    // then about 1234.9378.
    v += 0.37f;
  }
}
BENCHMARK(BM_FloatDefaultText);

void BM_TimerComposite(benchmark::State& state) {
  int seconds = 0;
  for (auto _ : state) {
    // Both fields come from one running count: 75 gives minutes 1 and seconds 15. Minutes are not
    // wrapped, so 6000 passes 100.
    benchmark::DoNotOptimize(Format("{0:00}:{1:00}", seconds / 60, seconds % 60));
    ++seconds;
  }
}
BENCHMARK(BM_TimerComposite);

void BM_FloatFixedTwoDecimals(benchmark::State& state) {
  float v = 0.005f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ToText(v, "F2"));
    // Steps of 1.25 keep a 5 in the third decimal (0.005, 1.255, 2.505), so early values sit next
    // to a rounding tie.
    v += 1.25f;
  }
}
BENCHMARK(BM_FloatFixedTwoDecimals);

void BM_QuaternionRotateVector(benchmark::State& state) {
  Quaternion q = Quaternion::Euler(10, 20, 30);
  Vector3 v{1, 2, 3};
  for (auto _ : state) {
    // The result feeds the next pass, so the rotations form a dependent chain; rotation keeps the
    // length near 3.74.
    v = q * v;
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_QuaternionRotateVector);

void BM_TrsInverse(benchmark::State& state) {
  // Built once outside the loop, so only the inverse is timed.
  Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {1, 2, 1});
  for (auto _ : state) benchmark::DoNotOptimize(m.inverse());
}
BENCHMARK(BM_TrsInverse);

void BM_EulerRoundTrip(benchmark::State& state) {
  float yaw = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Quaternion::Euler(15, yaw, 5).eulerAngles());
    yaw += 1.0f;
  }
}
BENCHMARK(BM_EulerRoundTrip);

void BM_PerlinNoise(benchmark::State& state) {
  float x = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Mathf::PerlinNoise(x, 3.7f));
    // About 77 steps cross one unit noise cell.
    x += 0.013f;
  }
}
BENCHMARK(BM_PerlinNoise);

void BM_RandomOnUnitSphere(benchmark::State& state) {
  Random random(1);
  for (auto _ : state) benchmark::DoNotOptimize(random.onUnitSphere());
}
BENCHMARK(BM_RandomOnUnitSphere);

}  // namespace
}  // namespace cm
