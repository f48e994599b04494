#include "platform/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <set>
#include <type_traits>

namespace cm {
namespace {

constexpr int kDraws = 20000;

TEST(RandomSequence, SameSeedReplaysAndDifferentSeedsDiffer) {
  Random a(12345), b(12345), c(12346);
  int sameAsNeighbourSeed = 0;
  for (int i = 0; i < 100; ++i) {
    uint32_t va = a.NextUInt();
    ASSERT_EQ(va, b.NextUInt()) << i;
    sameAsNeighbourSeed += va == c.NextUInt() ? 1 : 0;
  }
  EXPECT_LT(sameAsNeighbourSeed, 3) << "adjacent seeds must give unrelated sequences";

  // Reseeding restarts the sequence; a saved state resumes it.
  a.SetSeed(7);
  uint32_t first = a.NextUInt();
  Random::State mid = a.GetState();
  uint32_t second = a.NextUInt();
  a.SetSeed(7);
  EXPECT_EQ(a.NextUInt(), first);
  a.SetState(mid);
  EXPECT_EQ(a.NextUInt(), second);
}

TEST(RandomSequence, OutputIsPinnedForEveryPlatform) {
  // Recorded runs and tuned spawn tables replay from seeds, so the sequence
  // for a seed must never change between builds or platforms. Any edit to
  // the generator, its seeding or the range mappings shows up here.
  Random r(12345);
  const uint32_t raw[] = {0x151397D9u, 0xBBBED461u, 0xD302876Bu, 0x91C9E01Au};
  for (uint32_t expected : raw) EXPECT_EQ(r.NextUInt(), expected);
  EXPECT_EQ(r.Range(0, 100), 9);
  EXPECT_EQ(r.Range(-50, 50), -17);
  EXPECT_EQ(r.Range(10, 0), 5);
  // Exact float compares: the mappings use only correctly rounded operations.
  EXPECT_EQ(r.value(), 0.662273943f);
  EXPECT_EQ(r.Range(-1.0f, 1.0f), 0.188256145f);
  Vector3 d = r.onUnitSphere();
  EXPECT_EQ(d.x, 0.0864970386f);
  EXPECT_EQ(d.y, -0.994014382f);
  EXPECT_EQ(d.z, -0.0667361021f);
  EXPECT_EQ(Random(0).NextUInt(), 0xFB9D56BFu) << "seed 0 is a valid seed like any other";
}

TEST(RandomRange, IntegerBoundsTable) {
  const struct {
    int min, max;
    int lowest, highest;  // inclusive range every draw must fall in, and all values hit
  } cases[] = {
      {0, 10, 0, 9},                 // max exclusive
      {-3, 3, -3, 2}, {5, 2, 3, 5},  // reversed: (max, min]
      {0, 1, 0, 0},   {7, 7, 7, 7},  // empty range returns min
  };
  for (const auto& c : cases) {
    Random r(99);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
      int v = r.Range(c.min, c.max);
      ASSERT_GE(v, c.lowest) << c.min << ".." << c.max;
      ASSERT_LE(v, c.highest) << c.min << ".." << c.max;
      seen.insert(v);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), c.highest - c.lowest + 1) << c.min << ".." << c.max;
  }

  // The span of the full int range does not overflow.
  Random r(3);
  bool sawNegative = false, sawPositive = false;
  for (int i = 0; i < 200; ++i) {
    int v = r.Range(INT_MIN, INT_MAX);
    ASSERT_NE(v, INT_MAX);
    sawNegative |= v < 0;
    sawPositive |= v > 0;
  }
  EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(RandomRange, IntegerDrawsAreUniform) {
  // Chi-square over 10 buckets; 27.9 is the 0.1% critical value for 9
  // degrees of freedom, so a fair generator fails this about once in 1000
  // seeds, and this seed is fixed.
  Random r(2024);
  std::array<int, 10> counts{};
  for (int i = 0; i < kDraws; ++i) ++counts[r.Range(0, 10)];
  double expected = kDraws / 10.0, chi2 = 0.0;
  for (int n : counts) chi2 += (n - expected) * (n - expected) / expected;
  EXPECT_LT(chi2, 27.9);
}

TEST(RandomRange, FloatRangeAndValueAreInclusive) {
  Random r(5);
  double sum = 0.0;
  float lowest = 2.0f, highest = -1.0f;
  for (int i = 0; i < kDraws; ++i) {
    float v = r.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    sum += v;
    float f = r.Range(-2.5f, 4.0f);
    ASSERT_GE(f, -2.5f);
    ASSERT_LE(f, 4.0f);
    float reversed = r.Range(4.0f, -2.5f);
    ASSERT_GE(reversed, -2.5f);
    ASSERT_LE(reversed, 4.0f);
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
  EXPECT_LT(lowest, 0.001f);
  EXPECT_GT(highest, 0.999f);
  EXPECT_EQ(r.Range(3.0f, 3.0f), 3.0f);
  // An int and a float make a float range, not a truncated int one.
  static_assert(std::is_same_v<decltype(r.Range(0, 2.5f)), float>);
  bool sawFraction = false;
  for (int i = 0; i < 50; ++i) {
    float v = r.Range(0, 2.5f);
    sawFraction |= v != std::floor(v);
  }
  EXPECT_TRUE(sawFraction);
}

TEST(RandomGeometry, PointsDirectionsAndRotationsHaveTheirShape) {
  Random r(77);
  Vector3 directionSum, pointSum;
  std::set<int> octants;
  int nearSurface = 0;
  for (int i = 0; i < 5000; ++i) {
    Vector3 p = r.insideUnitSphere();
    ASSERT_LE(p.sqrMagnitude(), 1.0f);
    pointSum += p;
    octants.insert((p.x > 0) + 2 * (p.y > 0) + 4 * (p.z > 0));
    nearSurface += p.magnitude() > 0.9f ? 1 : 0;

    Vector2 c = r.insideUnitCircle();
    ASSERT_LE(c.sqrMagnitude(), 1.0f);

    Vector3 d = r.onUnitSphere();
    ASSERT_NEAR(d.magnitude(), 1.0f, 1e-6f);
    directionSum += d;

    Quaternion q = r.rotation();
    ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
  }
  EXPECT_EQ(octants.size(), 8u);
  // Uniform in volume: 27.1% of points lie in the outer shell r > 0.9.
  EXPECT_NEAR(nearSurface / 5000.0, 0.271, 0.03);
  EXPECT_LT((pointSum / 5000.0f).magnitude(), 0.05f);
  EXPECT_LT((directionSum / 5000.0f).magnitude(), 0.05f);
}

}  // namespace
}  // namespace cm
