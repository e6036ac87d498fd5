/*
 * Checks the Nikon camera's timed moves and zooms, its following of a prop and its shaking. Tests
 * start from freeCamera(), whose wide limits keep clamping and pull-back out of the numbers unless
 * a test narrows them, and run frames() to let the update hooks advance. Where a tween must have
 * ended, the frame count goes just past its duration.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace kelmora {
namespace {

using namespace test;

TEST(NikonMove, ZeroTimeJumpsAndCallsBackBeforeReturning) {
  auto& cam = freeCamera();
  int called = 0;
  cam.move(300, -200, 0.0, {}, [&] {
    ++called;
    // The location is set after the callback has run.
    EXPECT_DOUBLE_EQ(camX(), 0);
  });
  EXPECT_EQ(called, 1);
  EXPECT_DOUBLE_EQ(camX(), 300);
  EXPECT_DOUBLE_EQ(camY(), -200);
  EXPECT_FALSE(cam.isMoving());
}

TEST(NikonMove, MoveFollowsTheEaseAndEndsOnTheTarget) {
  auto& cam = freeCamera();
  int called = 0;
  cam.move(1000, 0, std::nullopt, {}, [&] { ++called; });  // default: 1 s, quadratic in-out
  // Half of the default second, where the quadratic in-out curve is at its midpoint, 500. The 31
  // frames further down go one past the full second, so rounding in the summed 1/60 steps cannot
  // leave the move short of its end.
  frames(30, 1.0 / 60);
  EXPECT_NEAR(camX(), math::easing::inOutQuad(0.5, 0, 1000, 1), 1e-6);
  EXPECT_EQ(called, 0);
  frames(31, 1.0 / 60);
  EXPECT_DOUBLE_EQ(camX(), 1000);
  EXPECT_EQ(called, 1);
  // A given ease function is used as given.
  cam.move(0, 0, 2.0, math::easing::linear);
  frames(60, 1.0 / 60);
  EXPECT_NEAR(camX(), 500, 1e-6);
}

TEST(NikonMove, AFingerCancelsAnUnlockedMoveWithoutItsCallback) {
  auto& cam = freeCamera();
  int called = 0;
  cam.move(1000, 0, 1.0, {}, [&] { ++called; });
  frames(10);
  Finger f(cam, 1);
  f.down(400, 300);
  // A frame lets the camera act on the finger. A cancelled move leaves the camera where it stopped
  // and drops the callback, so code waiting for that callback may never be called.
  frames(1);
  EXPECT_FALSE(cam.isMoving());
  double x = camX();
  frames(100);
  EXPECT_DOUBLE_EQ(camX(), x);
  EXPECT_EQ(called, 0);
}

TEST(NikonMove, AutolockedSeekZoomIgnoresFingersUntilTheMoveEnds) {
  auto& cam = freeCamera();
  cam.seekZoom(2, 0.5, 800, 400, {}, true);
  // The lock is a false in both cancel settings. When the move and zoom end, the settings go back
  // to unset, not to true.
  EXPECT_EQ(cam.getMoveCancel(), false);
  EXPECT_EQ(cam.getZoomCancel(), false);
  Finger f(cam, 1);
  f.down(400, 300);
  frames(10);
  EXPECT_TRUE(cam.isMoving());
  EXPECT_TRUE(cam.isZooming());
  frames(21);
  EXPECT_DOUBLE_EQ(camX(), 800);
  EXPECT_DOUBLE_EQ(camY(), 400);
  EXPECT_NEAR(camScale(), 2 * kScreenScale, 1e-12);
  EXPECT_FALSE(cam.getMoveCancel().has_value());
  EXPECT_FALSE(cam.getZoomCancel().has_value());

  // The zoom lasts longer than the move: once the move lifted the lock, a finger cancels it.
  f.up();
  cam.getCamera()->setLoc(0, 0);
  cam.seekZoom(1, 0.2, 100, 0, {}, true);
  cam.zoom(3, 1.0);  // replaces the zoom tween without the lock's callback
  // 13 frames are 0.217 s: the 0.2 s move is over, the 1 s zoom is not.
  frames(13);
  EXPECT_FALSE(cam.isMoving());
  EXPECT_FALSE(cam.getMoveCancel().has_value());
  EXPECT_TRUE(cam.isZooming());
  Finger g(cam, 2);
  g.down(400, 300);
  frames(1);
  EXPECT_FALSE(cam.isZooming());
}

TEST(NikonMove, SeekZoomPercentageSpansTheSoftZoomLimits) {
  auto& cam = freeCamera();
  cam.setSoftLimits(-1e6, 1e6, 1e6, -1e6, 2, 5);
  struct Case {
    double fraction, trueZoom;
  };
  // The target is 2 + fraction × 3, stopped at the top but not at the bottom: 1.5 would give 6.5
  // and ends at 5, while -0.5 gives 0.5, which the wide hard limits let through.
  for (Case c : {Case{0, 2}, Case{0.5, 3.5}, Case{1, 5}, Case{1.5, 5}, Case{-0.5, 0.5}}) {
    SCOPED_TRACE(c.fraction);
    cam.seekZoomPercentage(c.fraction, 0.0, 10, 20);
    EXPECT_NEAR(cam.getTrueZoom(), c.trueZoom, 1e-9);
    EXPECT_DOUBLE_EQ(camX(), 10);
  }
}

TEST(NikonMove, ZoomTargetOutsideTheHardLimitsIsClampedEveryFrame) {
  auto& cam = freeCamera();
  cam.setZoomLimits(0.5, 2);
  cam.zoom(10, 1.0);
  for (int i = 0; i < 70; ++i) {
    frames(1);
    EXPECT_LE(camScale(), 2 * kScreenScale + 1e-12);
  }
  EXPECT_NEAR(camScale(), 2 * kScreenScale, 1e-12);
}

TEST(NikonMove, HooksRunMoveThenFollowThenShake) {
  auto& cam = freeCamera();
  auto target = std::make_shared<platform::gfx::Prop>();
  target->setLoc(-500, 250);
  cam.move(1000, 1000, 1.0);
  cam.startFollow(target).setFollowSpeed(10);
  frames(1, 0.1);  // follow step 10 × 0.1 = 1: lands on the prop after the move has set its point
  // Had the follow run first, the camera would be left on the move's own point, about (20, 20)
  // after 0.1 s.
  EXPECT_DOUBLE_EQ(camX(), -500);
  EXPECT_DOUBLE_EQ(camY(), 250);
}

TEST(NikonFollow, ClosesTheGapBySpeedTimesDelta) {
  auto& cam = freeCamera();
  auto target = std::make_shared<platform::gfx::Prop>();
  auto parent = std::make_shared<platform::gfx::Prop>();
  parent->setLoc(100, 0);
  target->setParent(parent);
  target->setLoc(100, -200);  // world (200, -200)
  cam.startFollow(target);
  EXPECT_EQ(cam.getFollowed(), target);
  struct Case {
    double delta, fraction;
  };
  // The share of the gap closed is speed × delta held to 0..1, at speed 10: 0.05 closes half, 2
  // does not overshoot and -1 does not push the camera away.
  for (Case c : {Case{0.01, 0.1}, Case{0.05, 0.5}, Case{0.1, 1}, Case{2, 1}, Case{-1, 0}}) {
    SCOPED_TRACE(c.delta);
    cam.getCamera()->setLoc(0, 0);
    cam._followUpdate(c.delta);
    EXPECT_NEAR(camX(), 200 * c.fraction, 1e-9);
    EXPECT_NEAR(camY(), -200 * c.fraction, 1e-9);
  }
  cam.setFollowSpeed(2);
  cam.getCamera()->setLoc(0, 0);
  cam._followUpdate(0.25);
  EXPECT_NEAR(camX(), 100, 1e-9);
  cam.stopFollow();
  cam._followUpdate(0.25);
  EXPECT_NEAR(camX(), 100, 1e-9);
}

TEST(NikonShake, StepsShrinkByATenthEachFrame) {
  Random::seed(7);
  auto& cam = freeCamera();
  cam.enableBounds(false);
  EXPECT_TRUE(cam.shake());
  // shake() takes its first step before it returns, 10 × scale 1 × 0.9 = 9. Lengths are compared,
  // so the direction drawn does not matter.
  EXPECT_NEAR(std::hypot(camX(), camY()), 9, 1e-9);
  double expected = 9;
  double lastX = camX(), lastY = camY();
  for (int i = 0; i < 60; ++i) {
    frames(1);
    double step = std::hypot(camX() - lastX, camY() - lastY);
    // The steps shrink for 43 frames, from 9 to about 0.097; once under 0.1 the camera must stand
    // still.
    if (expected > 0.1) {
      expected *= 0.9;
      EXPECT_NEAR(step, expected, 1e-9) << i;
    } else {
      EXPECT_DOUBLE_EQ(step, 0) << i;
    }
    lastX = camX();
    lastY = camY();
  }
  // The radius follows the scale.
  cam.getCamera()->setScl(3, 3);
  cam.getCamera()->setLoc(0, 0);
  cam.shake(2);
  EXPECT_NEAR(std::hypot(camX(), camY()), 2 * 3 * 0.9, 1e-9);
}

}  // namespace
TEST(NikonShake, ShakingLeavesTheGamesDrawsAlone) {
  Random::seed(7);
  const double untouched = Random::next();
  // Seeding again rewinds the generator. If shaking drew from it, the next draw would be a later
  // number of the sequence than the one noted.
  Random::seed(7);
  auto& cam = freeCamera();
  cam.enableBounds(false);
  EXPECT_TRUE(cam.shake());
  frames(5);
  EXPECT_EQ(Random::next(), untouched);
}

}  // namespace kelmora
