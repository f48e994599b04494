/*
 * Checks the math library, from scalar helpers and springs through colour curves and noise to
 * vectors, rotations and matrices, against known values and identities. Many tests loop over a
 * local table and print the row's input on failure; none passes state to another. Results that
 * must be exact use EXPECT_EQ, rounded ones a tolerance. Equality of vectors, quaternions and
 * colours is itself tolerant, so EXPECT_EQ on those is not a bit comparison. Rotations are
 * compared by the angle between them, since q and -q turn the same way.
 */
#include "platform/math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace cm {
namespace {

// Serves as an input and, in the smooth damp table, as a mark for "not checked". NaN differs from
// itself, so it has to be found with std::isnan.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares each component with an absolute tolerance; a NaN component fails. Six decimals are
// printed because the default text form has one and would hide the difference.
void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << ToString(actual, "F6");
  EXPECT_NEAR(actual.y, expected.y, tolerance) << ToString(actual, "F6");
  EXPECT_NEAR(actual.z, expected.z, tolerance) << ToString(actual, "F6");
}

// Same rotation (q and -q both count), within a small angle.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float degrees = 0.01f) {
  // The angle is in degrees. A NaN angle fails too, since no comparison with NaN is true.
  EXPECT_LT(Quaternion::Angle(a, b), degrees) << ToString(a) << " vs " << ToString(b);
}

// ---------------------------------------------------------------------------
// Scalar helpers
// ---------------------------------------------------------------------------

TEST(MathfWrap, RepeatAndPingPongTable) {
  // repeat(t, 3) and ping_pong(t, 2) reference values.
  const struct {
    // The result lies in [0, length): t equal to the length gives 0, and negative values wrap
    // upwards. So -1 with length 3 gives 2, where std::fmod would give -1.
    float t, length, expected;
  } repeats[] = {{5, 3, 2},  {-1, 3, 2},      {3, 3, 0},
                 {-3, 3, 0}, {7.5f, 2.5f, 0}, {-0.5f, 360, 359.5f}};
  for (const auto& c : repeats)
    EXPECT_FLOAT_EQ(Mathf::Repeat(c.t, c.length), c.expected)
        << "repeat(" << c.t << ", " << c.length << ")";

  const struct {
    // The value climbs to 2 and comes back down with a period of 4: 2.5 is 0.5 past the top and
    // gives 1.5, while 5 is one period plus 1 and gives 1.
    float t, expected;
  } pings[] = {{0, 0}, {1, 1}, {2, 2}, {2.5f, 1.5f}, {3, 1}, {4, 0}, {5, 1}, {-1, 1}};
  for (const auto& c : pings)
    EXPECT_FLOAT_EQ(Mathf::PingPong(c.t, 2), c.expected) << "ping_pong(" << c.t << ", 2)";

  EXPECT_TRUE(std::isnan(Mathf::Repeat(1.0f, 0.0f))) << "a zero length has no defined wrap";
}

TEST(MathfAngles, DeltaLerpAndMoveTowardsAngleGoTheShortWay) {
  const struct {
    // The difference lies in (-180, 180], so a half turn reads +180 whichever way it is written,
    // and whole turns such as 720 vanish.
    float current, target, delta;
  } deltas[] = {{0, 90, 90},   {10, 350, -20}, {350, 10, 20},
                {0, 180, 180}, {0, -180, 180}, {720, 0, 0}};
  for (const auto& c : deltas)
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.current, c.target), c.delta)
        << c.current << " -> " << c.target;

  // The difference of 20 is added to the start without wrapping: 350 + 0.5 * 20 = 360, not 0.
  // Callers may get angles of 360 and above.
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360.0f);  // through 0, not back through 180
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 2.0f), 370.0f);  // t clamped to 1
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f);
  // The remaining turn is 20, less than the step of 25, so the target comes back as it was
  // written: 10, not 370.
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 25), 10.0f);  // close enough: snaps to target
}

TEST(MathfRounding, RoundIsHalfToEvenWhileCastsTruncateAndFloorsFloor) {
  const struct {
    // Halves go to the even neighbour, so 0.5 and 2.5 go down while 1.5 and 3.5 go up. The last
    // row is 2^23 + 1, where floats have no fraction left; rounding by adding 0.5 in float would
    // turn it into 8388610.
    float value, round;
  } rounds[] = {{0.5f, 0},
                {1.5f, 2},
                {2.5f, 2},
                {3.5f, 4},
                {-0.5f, 0},
                {-1.5f, -2},
                {-2.5f, -2},
                {2.4f, 2},
                {2.6f, 3},
                {-2.6f, -3},
                {8388609.0f, 8388609.0f}};
  for (const auto& c : rounds) {
    EXPECT_EQ(Mathf::Round(c.value), c.round) << c.value;
    EXPECT_EQ(Mathf::RoundToInt(c.value), static_cast<int>(c.round)) << c.value;
  }

  const struct {
    float value;
    // Negative values tell the three apart: -2.7 is cut to -2, floored to -3 and raised to -2.
    int cast, floor, ceil;
  } ints[] = {{2.7f, 2, 2, 3},
              {-2.7f, -2, -3, -2},
              {-0.5f, 0, -1, 0},
              {3.0f, 3, 3, 3},
              {-3.0f, -3, -3, -3}};
  for (const auto& c : ints) {
    EXPECT_EQ(Mathf::CastToInt(c.value), c.cast) << c.value;
    EXPECT_EQ(Mathf::FloorToInt(c.value), c.floor) << c.value;
    EXPECT_EQ(Mathf::CeilToInt(c.value), c.ceil) << c.value;
  }

  // Defined (desktop) results where a C++ cast would be undefined.
  for (float bad : {kNaN, 1e10f, -1e10f, Mathf::Infinity, 2147483648.0f})
    EXPECT_EQ(Mathf::CastToInt(bad), INT_MIN) << bad;
  EXPECT_EQ(Mathf::CastToInt(-2147483648.0f), INT_MIN);  // in range: exact
  // This is the largest float below 2^31, so it must convert exactly and not be caught by the
  // range check.
  EXPECT_EQ(Mathf::CastToInt(2147483520.0f), 2147483520);
}

TEST(MathfBasics, ClampSignApproximatelyAndInterpolationEdges) {
  EXPECT_EQ(Mathf::Clamp(5.0f, 10.0f, 0.0f), 10.0f) << "bounds are not swapped: lo is tested first";
  // Both comparisons with NaN are false, so it passes through unclamped.
  EXPECT_TRUE(std::isnan(Mathf::Clamp(kNaN, 0.0f, 1.0f)));
  EXPECT_EQ(Mathf::Clamp(7, 0, 5), 5);
  EXPECT_EQ(Mathf::Clamp(0.5, 0, 1), 0.5f);  // mixed argument types resolve to float
  EXPECT_EQ(Mathf::Abs(-2.5), 2.5f);
  EXPECT_EQ(Mathf::Max(2, 2.5f), 2.5f);

  EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
  // Zero of either sign counts as positive because it is >= 0. NaN fails that comparison and falls
  // to the negative side.
  EXPECT_EQ(Mathf::Sign(kNaN), -1.0f);
  EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);

  // Relative tolerance 1e-6 on both sides of the threshold.
  EXPECT_TRUE(Mathf::Approximately(1000.0f, 1000.0009f));
  // At 1000 the margin is 1000 * 1e-6 = 0.001, so a gap of 0.0009 passes and 0.002 does not.
  EXPECT_FALSE(Mathf::Approximately(1000.0f, 1000.002f));
  EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
  // The margin shrinks with the values, so next to zero even a tiny number counts as different.
  EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));

  // Equal ends would divide by zero; the result is defined as 0 whatever the value.
  EXPECT_EQ(Mathf::InverseLerp(3.0f, 3.0f, 5.0f), 0.0f);
  EXPECT_EQ(Mathf::InverseLerp(0.0f, 10.0f, 15.0f), 1.0f);
  EXPECT_EQ(Mathf::Lerp(0.0f, 10.0f, -1.0f), 0.0f);
  EXPECT_EQ(Mathf::LerpUnclamped(0.0f, 10.0f, -1.0f), -10.0f);
  EXPECT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
  EXPECT_EQ(Mathf::MoveTowards(0.0f, 2.0f, 3.0f), 2.0f);
  // 3t^2 - 2t^3 at 0.25 is 0.1875 - 0.03125 = 0.15625, times 10. These numbers are exact in
  // binary, so an exact comparison works.
  EXPECT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.25f), 1.5625f);

  // An empty list gives 0 instead of reading a missing first element.
  EXPECT_EQ(Mathf::Min(std::initializer_list<float>{}), 0.0f);
  EXPECT_EQ(Mathf::Max(std::initializer_list<int>{}), 0);
  EXPECT_EQ(Mathf::Min({3.0f, -1.0f, 2.0f}), -1.0f);
  EXPECT_EQ(Mathf::Max({3, 9, 2}), 9);
}

TEST(MathfBasics, PowersOfTwo) {
  // A value halfway between two powers (3, 6) goes to the larger one.
  const struct {
    // 5 is 1 away from 4 and 3 away from 8, so 4 is closest; 100 is 36 from 64 but 28 from 128.
    // Zero and negative values give 0, and 0 is not a power of two, although the usual bit test
    // value & (value - 1) alone would accept it.
    int value, next, closest;
    bool isPower;
  } cases[] = {{0, 0, 0, false},       {1, 1, 1, true},  {3, 4, 4, false},
               {5, 8, 4, false},       {7, 8, 8, false}, {64, 64, 64, true},
               {100, 128, 128, false}, {6, 8, 8, false}, {-4, 0, 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Mathf::NextPowerOfTwo(c.value), c.next) << c.value;
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(c.value), c.closest) << c.value;
    EXPECT_EQ(Mathf::IsPowerOfTwo(c.value), c.isPower) << c.value;
  }
}

// ---------------------------------------------------------------------------
// Smooth damp
// ---------------------------------------------------------------------------

// Steps the scalar spring from 0 towards 10 and compares with reference
// values. Outputs near 0 come from 10 - 9.99..., so a few float ulps of 10
// (1e-6 each) of difference between evaluation orders is expected.
TEST(MathfSmoothDamp, MatchesReferenceSteps) {
  const struct {
    // The second run limits the speed: the distance taken into account is capped at maxSpeed *
    // smoothTime = 1.5 instead of the full 10.
    float smoothTime, maxSpeed, dt;
    float output[3], velocity[3];  // velocity NaN: not checked
  } runs[] = {
      {1.0f,
       Mathf::Infinity,
       0.02f,
       {0.00752449f, 0.02981377f, 0.06569862f},
       {0.7686520f, 1.4770647f, 2.1287789f}},
      {0.3f, 5.0f, 0.1f, {0.2177051f, 0.6108001f, 1.0338821f}, {kNaN, kNaN, kNaN}},
  };
  for (const auto& run : runs) {
    float current = 0.0f, velocity = 0.0f;
    for (int step = 0; step < 3; ++step) {
      // The velocity is passed by reference and carries the spring's state, so it must be the same
      // variable in each step.
      current = Mathf::SmoothDamp(current, 10.0f, velocity, run.smoothTime, run.maxSpeed, run.dt);
      EXPECT_NEAR(current, run.output[step], 1e-5f)
          << "smoothTime " << run.smoothTime << " step " << step;
      if (!std::isnan(run.velocity[step])) {
        EXPECT_NEAR(velocity, run.velocity[step], 2e-6f) << step;
      }
    }
  }
}

TEST(MathfSmoothDamp, NeverOvershootsAndZeroStepEdgeCases) {
  float current = 0.0f, velocity = 0.0f;
  for (int i = 0; i < 500; ++i) {
    current = Mathf::SmoothDamp(current, 10.0f, velocity, 0.2f, Mathf::Infinity, 0.05f);
    // No tolerance here: overshooting by a single float step already fails.
    ASSERT_LE(current, 10.0f) << "step " << i;
  }
  EXPECT_NEAR(current, 10.0f, 1e-5f);

  // Coming from above with a velocity pointing past the target.
  current = 12.0f;
  velocity = -100.0f;
  // At -100 per second the value would move far beyond the target in 0.1 s. The guard puts it
  // exactly on the target and clears the velocity, so the next step does not shoot on.
  current = Mathf::SmoothDamp(current, 10.0f, velocity, 0.3f, Mathf::Infinity, 0.1f);
  EXPECT_EQ(current, 10.0f);
  EXPECT_EQ(velocity, 0.0f);

  // dt = 0 away from the target: nothing moves.
  velocity = 0.0f;
  EXPECT_EQ(Mathf::SmoothDamp(3.0f, 10.0f, velocity, 1.0f, Mathf::Infinity, 0.0f), 3.0f);
  // dt = 0 at the target: the overshoot guard fires and the velocity is 0/0.
  velocity = 0.0f;
  EXPECT_EQ(Mathf::SmoothDamp(10.0f, 10.0f, velocity, 1.0f, Mathf::Infinity, 0.0f), 10.0f);
  EXPECT_TRUE(std::isnan(velocity));
}

TEST(MathfSmoothDamp, AngleFormCrossesZeroTheShortWay) {
  float velocity = 0.0f;
  // The difference is taken the short way, +20, so the spring aims at 370. The result is not
  // wrapped back below 360.
  float angle = Mathf::SmoothDampAngle(350.0f, 10.0f, velocity, 0.1f, Mathf::Infinity, 0.02f);
  EXPECT_GT(angle, 350.0f) << "moves up towards 370 (= 10), not down through 180";
  EXPECT_GT(velocity, 0.0f);
}

TEST(VectorSmoothDamp, AlongAnAxisEqualsScalarAndSpeedLimitsTheVectorLength) {
  Vector3 velocity;
  float scalarVelocity = 0.0f;
  Vector3 current;
  float scalar = 0.0f;
  for (int i = 0; i < 5; ++i) {
    // With movement along z only, the vector's length is that one component, so the speed limit on
    // the length acts just like the scalar one.
    current = Vector3::SmoothDamp(current, {0, 0, 10}, velocity, 0.3f, 5.0f, 0.1f);
    scalar = Mathf::SmoothDamp(scalar, 10.0f, scalarVelocity, 0.3f, 5.0f, 0.1f);
    EXPECT_FLOAT_EQ(current.z, scalar) << i;
    EXPECT_FLOAT_EQ(velocity.z, scalarVelocity) << i;
  }

  // Diagonal target far away: the change vector is clamped as a whole
  // (maxSpeed * smoothTime = 1.5), so both components move equally and the
  // step is far below what an unclamped spring would take.
  Vector3 v2;
  // The distance of about 141 is shortened to 1.5, roughly 1.06 per component. Limiting each
  // component on its own would allow 1.5 in both, a length of 2.12.
  Vector3 next = Vector3::SmoothDamp({}, {100, 100, 0}, v2, 0.3f, 5.0f, 0.1f);
  EXPECT_FLOAT_EQ(next.x, next.y);
  EXPECT_LT(next.magnitude(), 1.5f);

  // Reaching the target stops dead.
  Vector3 v3{0, 0, 50};
  // The gap is 0.01, while a speed of 50 would cover about 5 in this step, so the overshoot guard
  // must fire for vectors as well.
  EXPECT_EQ(Vector3::SmoothDamp({0, 0, 9.99f}, {0, 0, 10}, v3, 0.3f, Mathf::Infinity, 0.1f),
            (Vector3{0, 0, 10}));
  EXPECT_EQ(v3, Vector3::zero());
}

// ---------------------------------------------------------------------------
// Colour curves and noise
// ---------------------------------------------------------------------------

TEST(MathfColorSpace, LinearToGammaTestPointsAndRoundTrip) {
  const struct {
    // The curve has several pieces: negative input gives 0, dark values are a straight line (0.001
    // * 12.92 = 0.01292), and values above 1 follow a plain power.
    float linear, gamma;
  } points[] = {{0.0f, 0.0f},      {-1.0f, 0.0f}, {0.001f, 0.01292f},
                {0.5f, 0.735357f}, {1.0f, 1.0f},  {2.0f, std::pow(2.0f, 0.45454545f)}};
  for (const auto& p : points)
    EXPECT_NEAR(Mathf::LinearToGammaSpace(p.linear), p.gamma, 2e-6f) << p.linear;

  for (float v : {0.002f, 0.01f, 0.2f, 0.5f, 0.9f})
    EXPECT_NEAR(Mathf::GammaToLinearSpace(Mathf::LinearToGammaSpace(v)), v, 1e-5f) << v;

  // Each colour channel goes through the same curve as the scalar function, here one on the power
  // part and one on the straight part.
  Color c = Color{0.5f, 0.001f, 0.0f, 0.25f}.gamma();
  EXPECT_NEAR(c.r, 0.735357f, 2e-6f);
  EXPECT_NEAR(c.g, 0.01292f, 1e-7f);
  EXPECT_EQ(c.a, 0.25f) << "alpha is not a colour channel";
}

TEST(MathfPerlin, LatticeValueMirrorRangeAndContinuity) {
  const struct {
    // Gradient noise contributes nothing at whole coordinates, so all of them share one value,
    // slightly below 0.5. Negative and large coordinates must give it too.
    float x, y;
  } lattice[] = {{0, 0}, {1, 0}, {0, 1}, {3, 7}, {-5, 2}, {255, 256}, {1000, -1000}, {123456, 7}};
  for (const auto& p : lattice)
    EXPECT_NEAR(Mathf::PerlinNoise(p.x, p.y), 0.4652731f, 1e-6f) << p.x << ", " << p.y;

  // Mirrored about both axes.
  EXPECT_EQ(Mathf::PerlinNoise(-2.3f, 4.7f), Mathf::PerlinNoise(2.3f, 4.7f));
  EXPECT_EQ(Mathf::PerlinNoise(2.3f, -4.7f), Mathf::PerlinNoise(2.3f, 4.7f));

  float lowest = 10.0f, highest = -10.0f, biggestStep = 0.0f;
  // Samples about 80,000 points, 20 to a unit along each axis, so cell borders are covered as well
  // as interiors. A seam between cells would show as a large change over the 0.001 step.
  for (float x = 0.0f; x < 20.0f; x += 0.05f) {
    for (float y = 0.0f; y < 10.0f; y += 0.05f) {
      float n = Mathf::PerlinNoise(x, y);
      lowest = std::min(lowest, n);
      highest = std::max(highest, n);
      biggestStep = std::max(biggestStep, std::fabs(Mathf::PerlinNoise(x + 0.001f, y) - n));
    }
  }
  // The noise may stray slightly outside 0 to 1, so callers that need that range must clamp.
  EXPECT_GT(lowest, -0.1f);
  EXPECT_LT(highest, 1.1f);
  EXPECT_LT(lowest, 0.2f) << "noise should use most of its range";
  EXPECT_GT(highest, 0.8f);
  EXPECT_LT(biggestStep, 0.01f) << "noise must be continuous";
  EXPECT_TRUE(std::isnan(Mathf::PerlinNoise(kNaN, 0.0f)));
}

// ---------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------

TEST(Vector3Semantics, EqualityIsToleranceBasedAndNaNNeverEqual) {
  Vector3 a{1, 2, 3};
  EXPECT_TRUE(a == (Vector3{1.000005f, 2, 3}));  // squared difference 2.5e-11
  EXPECT_FALSE(a == (Vector3{1.0001f, 2, 3}));   // 1e-8
  EXPECT_TRUE(a != (Vector3{1.0001f, 2, 3}));
  Vector3 n{kNaN, 0, 0};
  EXPECT_FALSE(n == n);
  // Inequality must be the negation of equality; a separate comparison of its own could be false
  // here as well.
  EXPECT_TRUE(n != n);
}

TEST(Vector3Semantics, NormalizeThresholdAndMagnitude) {
  EXPECT_EQ((Vector3{3, 0, 4}).magnitude(), 5.0f);
  // Just above the threshold a vector is still scaled to full length; the next check, just below
  // it, gives zero instead of a direction made of rounding noise.
  ExpectVectorNear((Vector3{2e-5f, 0, 0}).normalized(), {1, 0, 0});
  EXPECT_EQ((Vector3{5e-6f, 0, 0}).normalized(), Vector3::zero())
      << "at or below 1e-5 the direction is dropped";
  Vector3 v{0, 0, -7};
  // This form changes the vector in place, while normalized() returns a new one.
  v.Normalize();
  EXPECT_EQ(v, Vector3::back());
}

TEST(Vector3Semantics, LeftHandedCrossAndSignedAngles) {
  ExpectVectorNear(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
  // Turning from forward to right about up is a positive (clockwise seen from above) turn.
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f);
  // The axis decides the sign: the same 90 degrees, turned the other way about up, is negative.
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90.0f);

  const struct {
    Vector3 from, to;
    // A zero-length vector has no direction, and its angle is defined as 0 instead of NaN.
    float angle;
  } angles[] = {{{1, 0, 0}, {0, 1, 0}, 90},     {{1, 0, 0}, {-1, 0, 0}, 180},
                {{1, 0, 0}, {3, 0, 0}, 0},      {{1, 1, 0}, {1, 0, 0}, 45},
                {{0, 0, 0}, {1, 0, 0}, 0},      {{1e-16f, 0, 0}, {0, 1, 0}, 0},
                {{1e-14f, 0, 0}, {0, 1, 0}, 90}};  // length product 1e-15 is the cut
  for (const auto& c : angles)
    EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 1e-3f) << ToString(c.from) << ToString(c.to);
  EXPECT_NEAR(Vector2::Angle({1, 0}, {0, -1}), 90.0f, 1e-4f);
  // In 2D a counter-clockwise turn is positive, so going from +X down to -Y is negative, while
  // Angle drops the sign.
  EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, -1}), -90.0f, 1e-4f);
}

TEST(Vector3Semantics, MovementAndProjectionHelpers) {
  ExpectVectorNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
  ExpectVectorNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 30), {10, 0, 0});
  ExpectVectorNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, -2),
                   {-2, 0, 0});  // negative step retreats
  // The length is 10, so the vector is halved to keep its direction; the shorter one below comes
  // back as it was.
  ExpectVectorNear(Vector3::ClampMagnitude({6, 8, 0}, 5), {3, 4, 0});
  ExpectVectorNear(Vector3::ClampMagnitude({0.6f, 0.8f, 0}, 5), {0.6f, 0.8f, 0});
  // The target need not have unit length: the dot product 8 over the squared length 4, times (0,
  // 2, 0), is (0, 4, 0).
  ExpectVectorNear(Vector3::Project({3, 4, 5}, {0, 2, 0}), {0, 4, 0});
  // A zero target would divide by zero; the projection is zero instead.
  EXPECT_EQ(Vector3::Project({3, 4, 5}, Vector3::zero()), Vector3::zero());
  ExpectVectorNear(Vector3::ProjectOnPlane({3, 4, 5}, {0, 2, 0}), {3, 0, 5});
  ExpectVectorNear(Vector3::Reflect({1, -1, 0}, Vector3::up()), {1, 1, 0});
  ExpectVectorNear(Vector3::Lerp({0, 0, 0}, {10, 0, 0}, 1.5f), {10, 0, 0});
  ExpectVectorNear(Vector3::LerpUnclamped({0, 0, 0}, {10, 0, 0}, 1.5f), {15, 0, 0});
  EXPECT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
}

TEST(Vector3Semantics, SlerpTurnsDirectionAndLerpsLength) {
  // The length goes from 2 to 4 and is 3 halfway. A straight lerp would give (1, 0, 2), only 2.24
  // long.
  Vector3 half = Vector3::Slerp({2, 0, 0}, {0, 0, 4}, 0.5f);
  EXPECT_NEAR(half.magnitude(), 3.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Angle(half, {1, 0, 0}), 45.0f, 1e-3f);
  ExpectVectorNear(Vector3::Slerp({2, 0, 0}, {0, 0, 4}, 7.0f), {0, 0, 4});  // t clamped
  // Opposite directions still turn through a half circle of constant length.
  Vector3 across = Vector3::Slerp({1, 0, 0}, {-1, 0, 0}, 0.5f);
  EXPECT_NEAR(across.magnitude(), 1.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Angle(across, {1, 0, 0}), 90.0f, 1e-3f);
}

TEST(Vector3Semantics, TextFormUsesOneDecimalInvariant) {
  EXPECT_EQ(ToString(Vector3{1.0f, 2.5f, -3.0f}), "(1.0, 2.5, -3.0)");
  // A value that rounds to zero loses its minus sign: -0.04 prints as 0.0.
  EXPECT_EQ(ToString(Vector3{0.05f, -0.04f, 1234.56f}), "(0.1, 0.0, 1234.6)");
  // -0.25 is an exact tie and rounds away from zero to -0.3; printf-style rounding to even would
  // print -0.2.
  EXPECT_EQ(ToString(Vector2{1, -0.25f}), "(1.0, -0.3)");
  EXPECT_EQ(ToString(Quaternion::identity()), "(0.00000, 0.00000, 0.00000, 1.00000)");
  EXPECT_EQ(ToString(Color::red()), "RGBA(1.000, 0.000, 0.000, 1.000)");
}

// ---------------------------------------------------------------------------
// Rotations
// ---------------------------------------------------------------------------

TEST(QuaternionEuler, AxisConventionsOfTheLeftHandedWorld) {
  const struct {
    // 0.5 and 0.8660254 are the sine and cosine of 30 degrees, so each row shows which axis moves
    // and in which direction.
    Vector3 euler, input, expected;
  } cases[] = {
      {{0, 30, 0}, {0, 0, 1}, {0.5f, 0, 0.8660254f}},   // yaw turns forward towards +X
      {{30, 0, 0}, {0, 0, 1}, {0, -0.5f, 0.8660254f}},  // pitch tilts forward down
      {{0, 0, 30}, {1, 0, 0}, {0.8660254f, 0.5f, 0}},   // roll lifts right
      {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  for (const auto& c : cases) ExpectVectorNear(Quaternion::Euler(c.euler) * c.input, c.expected);
}

TEST(QuaternionEuler, OrderIsZThenXThenYAboutWorldAxes) {
  // A product applies its right factor first, so this reads from right to left: roll, then pitch,
  // then yaw.
  Quaternion composed =
      Quaternion::Euler(0, 40, 0) * Quaternion::Euler(25, 0, 0) * Quaternion::Euler(0, 0, 70);
  ExpectSameRotation(Quaternion::Euler(25, 40, 70), composed);
  // A different order gives a different rotation, so the test above has teeth.
  Quaternion wrongOrder =
      Quaternion::Euler(0, 0, 70) * Quaternion::Euler(25, 0, 0) * Quaternion::Euler(0, 40, 0);
  EXPECT_GT(Quaternion::Angle(Quaternion::Euler(25, 40, 70), wrongOrder), 1.0f);
}

TEST(QuaternionEuler, ReadingBackGivesPositiveAngles) {
  const struct {
    // The angles read may differ from those written but mean the same rotation. Pitch stays within
    // 90 degrees of level, so 100 comes back as 180 - 100 = 80 with yaw and roll turned by 180,
    // and -20 comes back as 340.
    Vector3 written, read;
  } cases[] = {
      {{10, 20, 30}, {10, 20, 30}},
      {{-20, -40, -60}, {340, 320, 300}},
      {{100, 0, 0}, {80, 180, 180}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 360, 0}, {0, 0, 0}},
      {{45, 180, -90}, {45, 180, 270}},
      {{-89, 10, 5}, {271, 10, 5}},
      {{0, -0.001f, 0}, {0, -0.001f, 0}},  // inside the tolerance band
  };
  for (const auto& c : cases) {
    Vector3 read = Quaternion::Euler(c.written).eulerAngles();
    ExpectVectorNear(read, c.read, 2e-3f);
    for (int i = 0; i < 3; ++i) {
      // The band is shifted by 0.0001 radians, about 0.0057 degrees, so rounding just below zero
      // stays there and does not jump to nearly 360.
      EXPECT_GE(read[i], -0.0057296f);
      EXPECT_LT(read[i], 359.9943f);
    }
  }
}

TEST(QuaternionEuler, StraightUpOrDownStillReadsTheSameRotation) {
  // At a pitch of 90 degrees yaw and roll turn about the same axis, so they cannot be read back
  // separately. The check rebuilds the rotation from the angles instead of comparing the angles.
  for (Vector3 e : {Vector3{90, 30, 10}, Vector3{-90, 45, 20}, Vector3{89.99f, 12, 34}}) {
    Quaternion q = Quaternion::Euler(e);
    Vector3 read = q.eulerAngles();
    EXPECT_FALSE(std::isnan(read.x) || std::isnan(read.y) || std::isnan(read.z));
    ExpectSameRotation(Quaternion::Euler(read), q, 0.05f);
  }
  // The whole shared turn is given to yaw, 30 - 10 = 20, and roll reads 0.
  ExpectVectorNear(Quaternion::Euler(90, 30, 10).eulerAngles(), {90, 20, 0}, 1e-3f);
}

TEST(QuaternionOps, CompositionInverseAndAngleAxis) {
  Quaternion a = Quaternion::Euler(10, 20, 30);
  Quaternion b = Quaternion::Euler(-40, 5, 60);
  Vector3 p{1, 2, 3};
  // Composition applies b first and then a, the same order as the nested form.
  ExpectVectorNear((a * b) * p, a * (b * p));
  ExpectSameRotation(Quaternion::Inverse(a) * a, Quaternion::identity());
  ExpectVectorNear(Quaternion::Inverse(a) * (a * p), p);
  ExpectVectorNear(Quaternion::AngleAxis(90, Vector3::up()) * Vector3::forward(), Vector3::right());
  // The axis is normalised first, so its length of 5 does not change the angle. A zero axis,
  // checked next, gives no rotation.
  ExpectSameRotation(Quaternion::AngleAxis(30, {0, 5, 0}), Quaternion::Euler(0, 30, 0));
  EXPECT_EQ(Quaternion::AngleAxis(30, Vector3::zero()), Quaternion::identity());

  float angle = 0;
  Vector3 axis;
  Quaternion::AngleAxis(75, {1, 1, 0}).ToAngleAxis(angle, axis);
  EXPECT_NEAR(angle, 75.0f, 1e-3f);
  ExpectVectorNear(axis, Vector3{1, 1, 0}.normalized());
}

TEST(QuaternionOps, EqualityAngleAndNormalize) {
  Quaternion q = Quaternion::Euler(0, 40, 0);
  Quaternion minus{-q.x, -q.y, -q.z, -q.w};
  EXPECT_FALSE(q == minus) << "same rotation, but equality is a dot-product test";
  // The angle ignores the sign of the dot product, which is why ExpectSameRotation uses it instead
  // of ==.
  EXPECT_EQ(Quaternion::Angle(q, minus), 0.0f);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 50, 0)), 40.0f,
              1e-3f);
  EXPECT_EQ(Quaternion::Angle(q, q), 0.0f);
  // A zero quaternion has no direction to scale, so it becomes the identity rather than NaN.
  EXPECT_EQ(Quaternion::Normalize({0, 0, 0, 0}), Quaternion::identity());
  Quaternion n = Quaternion::Normalize({0, 2, 0, 0});
  EXPECT_EQ(n.y, 1.0f);
}

TEST(QuaternionOps, LookAndFromToRotations) {
  ExpectSameRotation(Quaternion::LookRotation(Vector3::forward()), Quaternion::identity());
  ExpectSameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0));
  // Looking straight back is a half turn, where conversions that divide by 1 + the trace break
  // down. The length of 3 must not matter.
  ExpectSameRotation(Quaternion::LookRotation({0, 0, -3}), Quaternion::Euler(0, 180, 0));
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());

  // Up is kept as close to the requested one as possible.
  Quaternion look = Quaternion::LookRotation({1, 0, 1}, {0, 1, 0});
  ExpectVectorNear(look * Vector3::up(), Vector3::up());
  ExpectVectorNear(look * Vector3::forward(), Vector3{1, 0, 1}.normalized());
  Quaternion rolled = Quaternion::LookRotation(Vector3::forward(), Vector3::right());
  ExpectVectorNear(rolled * Vector3::up(), Vector3::right());

  // Forward parallel to up: the shortest turn from +Z.
  Quaternion straightUp = Quaternion::LookRotation(Vector3::up(), Vector3::up());
  ExpectVectorNear(straightUp * Vector3::forward(), Vector3::up());
  ExpectSameRotation(straightUp, Quaternion::FromToRotation(Vector3::forward(), Vector3::up()));

  // The pairs cover a quarter turn, exact opposites, where the cross product gives no axis, a
  // general case, and equal directions. Rotation keeps length, so both sides are normalised before
  // the comparison.
  const Vector3 pairs[][2] = {{{1, 0, 0}, {0, 1, 0}},
                              {{0, 0, 2}, {0, 0, -5}},
                              {{1, 2, 3}, {-3, 0.5f, 1}},
                              {{0, 1, 0}, {0, 1, 0}}};
  for (const auto& pair : pairs)
    ExpectVectorNear(Quaternion::FromToRotation(pair[0], pair[1]) * pair[0].normalized(),
                     pair[1].normalized());
}

TEST(QuaternionOps, InterpolationAndRotateTowards) {
  Quaternion a = Quaternion::identity();
  Quaternion b = Quaternion::Euler(0, 90, 0);
  ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0));
  ExpectSameRotation(Quaternion::Slerp(a, b, 2.0f), b);
  // Without the clamp, t = 2 carries on past b to twice its angle.
  ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0));
  // Halfway, the normalised lerp agrees with slerp by symmetry; at other values of t the two
  // differ slightly.
  ExpectSameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0));
  // -b is the same rotation: interpolation must not take the long way round.
  Quaternion minusB{-b.x, -b.y, -b.z, -b.w};
  ExpectSameRotation(Quaternion::Slerp(a, minusB, 0.5f), Quaternion::Euler(0, 45, 0));
  ExpectSameRotation(Quaternion::Lerp(a, minusB, 0.5f), Quaternion::Euler(0, 45, 0));

  ExpectSameRotation(Quaternion::RotateTowards(a, b, 30), Quaternion::Euler(0, 30, 0));
  // The step is larger than the 90 degrees left, so the target itself is returned and not
  // overshot.
  EXPECT_EQ(Quaternion::RotateTowards(a, b, 500), b);
}

// ---------------------------------------------------------------------------
// Matrices
// ---------------------------------------------------------------------------

TEST(Matrix4x4Ops, TrsTransformsScaleThenRotateThenMove) {
  Vector3 pos{1, 2, 3};
  Quaternion rot = Quaternion::Euler(10, 70, -20);
  // Uneven scale and a point off the axes matter: with uniform scale, scaling and rotating could
  // be swapped unnoticed.
  Vector3 scale{2, 0.5f, 3};
  Matrix4x4 m = Matrix4x4::TRS(pos, rot, scale);
  Vector3 p{0.3f, -4, 2};
  ExpectVectorNear(m.MultiplyPoint3x4(p), pos + rot * Vector3::Scale(scale, p));
  ExpectVectorNear(m.MultiplyPoint(p), pos + rot * Vector3::Scale(scale, p));
  // A vector is a direction, so the translation is left out.
  ExpectVectorNear(m.MultiplyVector(p), rot * Vector3::Scale(scale, p));
  ExpectVectorNear(m.GetPosition(), pos);
  ExpectVectorNear(m.lossyScale(), scale);
  ExpectSameRotation(m.rotation(), rot);
  EXPECT_EQ(m(0, 3), 1.0f) << "column-major: translation lives in column 3";
  // The flat index is column * 4 + row, so row 0 of column 3 is element 12.
  EXPECT_EQ(m.m[12], 1.0f);
}

// A rotation matrix's columns are the rotated axes, to the bit for every
// finite rotation (unnormalised ones too); a rotation that is not a number
// gives a matrix of nothing else.
TEST(Matrix4x4Ops, RotationColumnsAreTheRotatedAxes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Quaternion rotations[] = {Quaternion::identity(), Quaternion::Euler(10, 70, -20),
                                  Quaternion::Euler(-90, 180, 45), Quaternion{0.3f, -2, 0.5f, 1},
                                  Quaternion{0, 0, 0, 0}};
  // SameBits is stricter than ==, which treats 0 and -0 as equal.
  for (const Quaternion& q : rotations) {
    SCOPED_TRACE(ToString(q));
    const Matrix4x4 m = Matrix4x4::Rotate(q);
    const Vector3 axes[] = {q * Vector3::right(), q * Vector3::up(), q * Vector3::forward()};
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(SameBits(m(r, c), axes[c][r])) << r << ", " << c << ": " << m(r, c);
    EXPECT_EQ(m.m[15], 1.0f);
  }
  // The NaN sits in one component only but must reach all nine entries. Infinity does the same,
  // since infinity times 0 is NaN.
  for (const Quaternion& q : {Quaternion{nan, 0, 0, 1}, Quaternion{0, 0, inf, 1}}) {
    const Matrix4x4 m = Matrix4x4::Rotate(q);
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) EXPECT_TRUE(std::isnan(m(r, c))) << r << ", " << c;
  }
}

TEST(Matrix4x4Ops, InverseUndoesAndSingularGivesZero) {
  Matrix4x4 m = Matrix4x4::TRS({5, -2, 8}, Quaternion::Euler(30, 60, 90), {1, 2, 4});
  Matrix4x4 product = m.inverse() * m;
  Matrix4x4 id = Matrix4x4::identity();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], id.m[i], 1e-5f) << i;
  Vector3 p{1, 2, 3};
  ExpectVectorNear(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p);
  // Rotation does not change volume, so only the scale counts: 1 * 2 * 4 = 8.
  EXPECT_NEAR(m.determinant(), 8.0f, 1e-4f);

  // A general matrix (projective bottom row, no zero entries) exercises every
  // cofactor term, which a TRS matrix does not.
  Matrix4x4 general;
  const float values[16] = {2, 1, 0.5f, 0.25f, -1, 3, 1, 0.5f, 0.5f, -2, 4, 1, 3, 1, -1, 2};
  for (int i = 0; i < 16; ++i) general.m[i] = values[i];
  // The inverse is on the right here and was on the left above; a true inverse works on both
  // sides.
  Matrix4x4 generalProduct = general * general.inverse();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(generalProduct.m[i], id.m[i], 1e-5f) << i;

  // Zero scale in y flattens space, so the determinant is 0 and nothing can undo it. Callers can
  // recognise this by the zero matrix.
  Matrix4x4 flat = Matrix4x4::TRS({}, Quaternion::identity(), {1, 0, 1});
  EXPECT_EQ(flat.inverse(), Matrix4x4::zero());
}

TEST(Matrix4x4Ops, ProjectivePointDividesByW) {
  Matrix4x4 m = Matrix4x4::identity();
  m(3, 2) = 1.0f;  // w = z
  m(3, 3) = 0.0f;
  // w becomes z = 2, so the point is halved. The 3x4 form skips the bottom row and leaves the
  // point as it was, so it suits only matrices without projection.
  ExpectVectorNear(m.MultiplyPoint({2, 4, 2}), {1, 2, 1});
  ExpectVectorNear(m.MultiplyPoint3x4({2, 4, 2}), {2, 4, 2});
}

TEST(ColorOps, ConstantsLerpAndTolerantEquality) {
  // A default colour is opaque, unlike clear().
  EXPECT_EQ(Color{}.a, 1.0f);
  EXPECT_EQ(Color::clear().a, 0.0f);
  Color mid = Color::Lerp(Color::black(), Color::white(), 0.5f);
  // Both ends are opaque, so alpha stays 1 while the other channels meet at 0.5.
  EXPECT_EQ(mid, Color::gray());
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 3.0f), Color::white());
  EXPECT_TRUE((Color{0.5f, 0.5f, 0.5000001f, 1}) == Color::gray());
  EXPECT_FALSE((Color{0.5f, 0.5f, 0.51f, 1}) == Color::gray());
  // Multiplying by a number scales alpha too, unlike gamma(), which leaves it alone.
  EXPECT_EQ(Color::red() * 0.5f, (Color{0.5f, 0, 0, 0.5f}));
}

}  // namespace
}  // namespace cm
