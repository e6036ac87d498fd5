/*
 * Pins down the numeric helpers by worked values: scalars, angles, flags, geometry, root finding,
 * random draws and easing curves. Most tests are tables or direct calls whose expected numbers fix
 * the edge behaviour, such as which end of a range is open or when an optional result is empty.
 * The random tests seed the shared source first, so their counts repeat from run to run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "kelmora/foundation/tools/MathHelpers.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "platform/core/Random.h"

using namespace kelmora;

TEST(MathHelpers, ScalarTable) {
  // Rows worth knowing before changing a helper: san cuts to thousandths downwards, not towards
  // zero, so -1.23456 becomes -1.235 and -0.0001 becomes -0.001. round sends halves upwards, so
  // -2.5 gives -2. lerp is capped at the upper end only, and clamp returns the minimum when the
  // bounds are swapped. approach ignores the sign of its step and stops at the target.
  struct Case {
    const char* what;
    double got;
    double want;
  } cases[] = {
      {"sign +", math::sign(3), 1},
      {"sign -", math::sign(-0.1), -1},
      {"sign 0", math::sign(0), 0},
      {"clamp inside", math::clamp(5, 0, 10), 5},
      {"clamp min above max", math::clamp(5, 10, 0), 10},
      {"clamp low", math::clamp(-1, 0, 10), 0},
      {"clamp01", math::clamp01(1.5), 1},
      {"san +", math::san(1.23456), 1.234},
      {"san -", math::san(-1.23456), -1.235},
      {"san tiny -", math::san(-0.0001), -0.001},
      {"lerp capped", math::lerp(1.5, 0, 10), 10},
      {"lerp extrapolates below", math::lerp(-0.5, 0, 10), -5},
      {"lerp mid", math::lerp(0.25, 0, 8), 2},
      {"map", math::map(5, 0, 10, 100, 200), 150},
      {"map beyond", math::map(20, 0, 10, 0, 1), 2},
      {"rect outside", math::maxDistFromRectBounds(7, -1, 5, 5), 2},
      {"rect inside", math::maxDistFromRectBounds(1, 1, 5, 5), 0},
      {"distance", math::distance(-2, 3), 5},
      {"approach negative step", math::approach(0, 10, -3), 3},
      {"approach overshoot", math::approach(0, 10, 20), 10},
      {"approach down", math::approach(10, 0, 4), 6},
      {"approach equal", math::approach(4, 4, 1), 4},
      {"round half up", math::round(2.5), 3},
      {"round negative half", math::round(-2.5), -2},
      {"round one decimal", math::round(1.25, 1), 1.3},
      {"round to tens", math::round(1234, -1), 1230},
      {"roundToDec", math::roundToDec(1234, 2), 1200},
      {"mod sign of divisor", math::mod(-1, 360), 359},
  };
  // EXPECT_DOUBLE_EQ allows a few units in the last place, which decimal results such as 1.234
  // need.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want) << c.what;
  EXPECT_TRUE(math::equals(1, 1 + 1e-9));
  EXPECT_FALSE(math::equals(1, 1 + 1e-7));
  EXPECT_TRUE(math::inBounds(10, 0, 10));
  EXPECT_FALSE(math::inBounds(10.01, 0, 10));
}

// wrapAngle yields [-180, 180), so 180 and 540 both become -180. angleDiff wraps second minus
// first: from 10 to 350 is 340, hence -20. angle is not held to that range, since it gives 180 for
// a point straight to the left, and directionToDeg counts from the positive y axis, giving 270 for
// (-1, 0).
TEST(MathHelpers, AnglesWrapIntoHalfOpenRange) {
  struct Case {
    double got;
    double want;
  } cases[] = {
      {math::wrapAngle(180), -180},  {math::wrapAngle(-180), -180}, {math::wrapAngle(540), -180},
      {math::wrapAngle(190), -170},  {math::wrapAngle(-190), 170},  {math::angleDiff(10, 350), -20},
      {math::angleDiff(350, 10), 20}, {math::angleDiff(0, 180), -180},
      {math::angle(0, 0, 1, 0), 0},  {math::angle(0, 0, 0, 1), 90}, {math::angle(0, 0, -1, 0), 180},
      {math::directionToDeg(1, 0), 90}, {math::directionToDeg(-1, 0), 270}, {math::directionToDeg(0, 1), 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want);
}

TEST(MathHelpers, FlagsStayExactAtThirtyTwoBits) {
  const double all = 4294967295.0;  // 2^32 - 1
  // Bits are numbered from 1, so bit(n) is 2^(n-1). The other helpers take that value as their
  // flag, not the bit's number.
  EXPECT_EQ(math::bit(1), 1);
  EXPECT_EQ(math::bit(32), 2147483648.0);
  EXPECT_TRUE(math::hasbit(5, 4));
  EXPECT_FALSE(math::hasbit(5, 2));
  // Clearing an unset flag must change nothing; plain subtraction would turn 5 into 3. Likewise
  // setting 4 in 5 below must not add it twice.
  EXPECT_EQ(math::clearbit(5, 2), 5);
  EXPECT_EQ(math::clearbit(5, 4), 1);
  EXPECT_EQ(math::setbit(5, 2), 7);
  EXPECT_EQ(math::setbit(5, 4), 5);
  EXPECT_TRUE(math::hasbit(all, math::bit(32)));
  EXPECT_TRUE(math::hasbit(all, math::bit(31)));
  // A tile id with both flip flags set, cleared back to the plain id.
  double id = 17 + math::bit(32) + math::bit(31);
  // Here id is 17 + 2^31 + 2^30 = 3221225489, more than a signed 32-bit integer holds, while a
  // double keeps it exactly.
  id = math::clearbit(math::clearbit(id, math::bit(32)), math::bit(31));
  EXPECT_EQ(id, 17);
}

TEST(MathHelpers, PointGeometry) {
  EXPECT_DOUBLE_EQ(math::pointDist(0, 0, 3, 4), 5);
  EXPECT_DOUBLE_EQ(math::pointDistSquared(0, 0, 3, 4), 25);
  EXPECT_DOUBLE_EQ(math::pointDist3D(0, 0, 0, 1, 2, 2), 3);
  EXPECT_DOUBLE_EQ(math::dotProduct(1, 2, 3, 4), 11);
  EXPECT_NEAR(math::circleRadius(1, 0, 0, 1, -1, 0), 1, 1e-12);
  // The offset from the centre (1, 1) is (1, 0); turned by 90 degrees it becomes (0, 1), which
  // gives (1, 2).
  auto [rx, ry] = math::rotateAroundPoint(2, 1, 1, 1, 90);
  EXPECT_NEAR(rx, 1, 1e-12);
  EXPECT_NEAR(ry, 2, 1e-12);
  EXPECT_TRUE(math::isPointInEllipse(2, 0, 0, 0, 2, 1)) << "the rim counts";
  EXPECT_FALSE(math::isPointInEllipse(0, 1.01, 0, 0, 2, 1));
  auto [nx, ny] = math::normal(3, 4);
  EXPECT_DOUBLE_EQ(nx, 0.6);
  EXPECT_DOUBLE_EQ(ny, 0.8);
  // A zero vector has no direction: the result is NaN rather than an error, and it spreads through
  // later arithmetic unless the caller tests for it.
  EXPECT_TRUE(std::isnan(math::normal(0, 0).first));
  EXPECT_DOUBLE_EQ(math::flash(0.25, 1), 0.5);
  EXPECT_DOUBLE_EQ(math::flash(0.5, 1), 0);
  // The angle is measured at the second point, (1, 0); at either of the others it would be 45.
  EXPECT_NEAR(math::angle3(0, 0, 1, 0, 1, 1), 90, 1e-12);
}

// With a = 0 the equation is linear and its one root comes back twice: 2x - 4 gives 2 and 2. When
// a, b and c are all 0 the answer is 0 and 0. The pair is not sorted: for a = -1 the larger root
// comes first, so callers must not take first as the minimum.
TEST(MathHelpers, QuadraticRoots) {
  struct Case {
    double a, b, c;
    bool has;
    double r1, r2;
  } cases[] = {
      {0, 0, 0, true, 0, 0},   {0, 0, 1, false, 0, 0}, {0, 2, -4, true, 2, 2},
      {1, 0, -4, true, -2, 2}, {1, 0, 4, false, 0, 0}, {-1, 0, 4, true, 2, -2},
  };
  for (const auto& c : cases) {
    auto r = math::quad(c.a, c.b, c.c);
    ASSERT_EQ(r.has_value(), c.has) << c.a << " " << c.b << " " << c.c;
    if (r) {
      EXPECT_DOUBLE_EQ(r->first, c.r1);
      EXPECT_DOUBLE_EQ(r->second, c.r2);
    }
  }
}

TEST(MathHelpers, InterceptAimsAtMovingTargets) {
  auto still = math::intercept(0, 0, 10, 5, 0, 0, 3);
  ASSERT_TRUE(still);
  EXPECT_NEAR(still->first, 10, 1e-9);
  EXPECT_NEAR(still->second, 5, 1e-9);
  EXPECT_FALSE(math::intercept(0, 0, 10, 0, 5, 0, 5)) << "as fast as the shot, moving away";
  EXPECT_FALSE(math::intercept(0, 0, 0, 0, 1, 0, 5)) << "a target on the source";
  auto moving = math::intercept(0, 0, 0, 10, 1, 0, 2);
  ASSERT_TRUE(moving);
  // The target moves at speed 1 along x, so its x offset is the flight time. From 100 + t^2 = 4t^2
  // follows t of about 5.77, and the shot must cover 2t by then.
  double t = (moving->first - 0) / 1;
  EXPECT_NEAR(math::pointDist(0, 0, moving->first, moving->second), 2 * t, 1e-9);
}

// The results are positions along the segment, 0 at its start and 1 at its end, and are not
// clamped. From -10 to 10 the circle is entered after 5 of 20 units, at 0.25. A segment wholly
// inside, from -1 to 1, gives -2 and 3, so a hit does not mean that either crossing lies on the
// segment.
TEST(MathHelpers, LineCircleIntercept) {
  auto inside = math::lineCircleIntercept(-1, 0, 1, 0, 0, 0, 5);
  ASSERT_TRUE(inside);
  EXPECT_LT(inside->first, 0);
  EXPECT_GT(inside->second, 1);
  EXPECT_FALSE(math::lineCircleIntercept(-10, 0, -6, 0, 0, 0, 5)) << "ends before the circle";
  EXPECT_FALSE(math::lineCircleIntercept(-10, 6, 10, 6, 0, 0, 5)) << "passes beside it";
  auto through = math::lineCircleIntercept(-10, 0, 10, 0, 0, 0, 5);
  ASSERT_TRUE(through);
  EXPECT_DOUBLE_EQ(through->first, 0.25);
  EXPECT_DOUBLE_EQ(through->second, 0.75);
}

// The point returned is where the line from (x, y) to the centre of the rectangle meets its
// border: from (10, 2) the slope is 0.2, so at x = 5 y is 1. A line through a corner gives no
// point.
TEST(MathHelpers, PointOnRect) {
  struct Case {
    double x, y;
    bool check;
    bool has;
    double px, py;
  } cases[] = {
      {-10, -10, false, false, 0, 0},  // exactly through a corner
      {-10, 0, false, true, -5, 0},
      {10, 2, false, true, 5, 1},
      {0, 20, false, true, 0, 5},      // straight above: infinite slope
      {0, -20, false, true, 0, -5},
      {1, 1, true, false, 0, 0},       // inside, checked
      {5, 0, true, false, 0, 0},       // on the edge counts as inside
  };
  for (const auto& c : cases) {
    auto p = math::pointOnRect(c.x, c.y, -5, -5, 5, 5, c.check);
    ASSERT_EQ(p.has_value(), c.has) << c.x << "," << c.y;
    if (p) {
      EXPECT_DOUBLE_EQ(p->first, c.px);
      EXPECT_DOUBLE_EQ(p->second, c.py);
    }
  }
}

TEST(MathHelpers, ReservoirSample) {
  // Asking for 3 out of 2 gives both items; their order is left open, so membership is tested.
  Value two = Value::list({"a", "b"});
  Value r = math::reservoirSample(3, two);
  EXPECT_EQ(r.len(), 2u);
  EXPECT_TRUE(_::include(r, "a") && _::include(r, "b"));

  Value scratch = Value::table();
  Random::seed(11);
  std::map<double, int> hits;
  Value pool = Value::list({1, 2, 3, 4, 5});
  for (int i = 0; i < 2000; ++i) {
    _::clear(scratch);
    EXPECT_EQ(math::reservoirSample(2, pool, scratch), scratch);
    ASSERT_EQ(scratch.len(), 2u);
    EXPECT_NE(scratch[1], scratch[2]);
    ++hits[scratch[1].asNumber()];
    ++hits[scratch[2].asNumber()];
  }
  // Each of the five values should be drawn 2000 * 2 / 5 = 800 times; the margin of 120 is over
  // five standard deviations.
  for (const auto& [v, n] : hits) EXPECT_NEAR(n, 800, 120) << v;
}

TEST(MathHelpers, RandomHelpersUseTheSharedSource) {
  Random::seed(5);
  double a = math::randomFloat(2, 4);
  Random::seed(5);
  EXPECT_EQ(math::randomFloat(2, 4), a);
  EXPECT_GE(a, 2);
  EXPECT_LT(a, 4);
  int heads = 0;
  for (int i = 0; i < 1000; ++i) heads += math::coinFlip();
  EXPECT_NEAR(heads, 500, 80);
}

// Arguments are elapsed time, start value, change and duration, so every curve runs from 10 to 10
// + 5 = 15, not to 5.
TEST(MathHelpers, EasingEndpointsAndShapes) {
  const char* names[] = {"linear", "inQuad", "outQuad", "inOutQuad", "outInQuad", "inCubic", "outCubic",
                         "inOutCubic", "outInCubic", "inQuart", "outQuart", "inOutQuart", "outInQuart",
                         "inQuint", "outQuint", "inOutQuint", "outInQuint", "inSine", "outSine",
                         "inOutSine", "outInSine", "inExpo", "outExpo", "inOutExpo", "outInExpo",
                         "inCirc", "outCirc", "inOutCirc", "outInCirc", "inElastic", "outElastic",
                         "inOutElastic", "outInElastic", "inBack", "outBack", "inOutBack", "outInBack",
                         "inBounce", "outBounce", "inOutBounce", "outInBounce"};
  for (const char* n : names) {
    auto f = math::easing::byName(n);
    ASSERT_NE(f, nullptr) << n;
    EXPECT_NEAR(f(0, 10, 5, 2), 10, 1e-3) << n;
    EXPECT_NEAR(f(2, 10, 5, 2), 15, 1e-3) << n;
  }
  EXPECT_EQ(math::easing::byName("nope"), nullptr);
  using namespace math::easing;
  EXPECT_DOUBLE_EQ(linear(1, 0, 10, 4), 2.5);
  EXPECT_DOUBLE_EQ(outQuad(1, 0, 1, 2), 0.75);
  EXPECT_DOUBLE_EQ(inOutQuad(1, 0, 1, 2), 0.5);
  // A quarter of the way through, the first half of the curve gives 4 * 0.25^3 = 0.0625.
  EXPECT_DOUBLE_EQ(inOutCubic(0.5, 0, 1, 2), 0.0625);
  EXPECT_NEAR(outSine(1, 0, 1, 2), std::sqrt(0.5), 1e-12);
  EXPECT_GT(outBack(1.5, 0, 1, 2, 1), 1) << "overshoots";
  // The fifth argument sets how far the curve overshoots; 1 is less than the default.
  EXPECT_LT(outBack(1.5, 0, 1, 2, 1), outBack(1.5, 0, 1, 2)) << "a smaller overshoot";
  EXPECT_GT(outElastic(0.15, 0, 1, 1), 1) << "bounces past the end";
  EXPECT_DOUBLE_EQ(outBounce(1, 0, 1, 1), 1);
}
