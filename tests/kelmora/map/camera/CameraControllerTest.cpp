/*
 * Drives the CameraController singleton with synthetic fingers, seeks and game events, then checks
 * where the camera goes. The controller tests get it from controller(), which hands the shared
 * instance a fresh layer and bounds. Touches go in through Finger, and frames() advances the
 * engine so that smoothing, corrections, flings and seeks can run. Two kinds of result are read:
 * goal(), which a touch changes at once, and camX(), camY() and camScale(), which follow over
 * later frames.
 */
#include "kelmora/map/camera/CameraController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/map/camera/DefaultCamera.h"
#include "kelmora/map/camera/Nikon.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Layer.h"

namespace kelmora {
namespace {

using test::Finger;
using test::frames;

constexpr double kH = 640.0 / 600.0;  // height scale of the 800 x 600 test screen

// The controller on one full-screen layer, bounds far away unless a test sets its own.
CameraController& controller(double bound = 1e6) {
  auto& cc = CameraController::instance();
  static platform::gfx::LayerPtr layer;
  // The static pointer keeps the layer alive after the function returns; a later call puts a new
  // layer in its place.
  layer = std::make_shared<platform::gfx::Layer>(platform::gfx::Viewport::pixels(800, 600));
  cc.setLayers({layer});
  cc.setBoundsSlim({-bound, -bound, bound, bound});
  return cc;
}

double camX() { return CameraController::instance().getCamera()->getLoc().x; }
double camY() { return CameraController::instance().getCamera()->getLoc().y; }
double camScale() { return CameraController::instance().getZoomValue(); }
// The point the camera is heading for, in world units. Tests read it straight after a touch, with
// no frames run, so the easing of the camera does not blur the numbers.
Vector goal() {
  auto& s = CameraController::instance().getState();
  return s.getLocation() + s.getOffset();
}

TEST(CameraController, NamesLimitsAndPositions) {
  auto& cc = controller();
  EXPECT_STREQ(cc.className(), "kelmora.map.camera.CameraController");
  EXPECT_STREQ(cc.getState().className(), "kelmora.map.camera.CameraZoomState");
  EXPECT_TRUE(cc.getState().getClass().isSubclassOf(&CameraState::staticClass()));
  EXPECT_NEAR(cc.getHeightScale(), kH, 1e-12);
  // Limits are scaled by kH, so on this screen the zoom range 1 to 8 becomes 1.0667 to 8.5333 in
  // camera scale.
  EXPECT_NEAR(cc.getZoomMin(), 1 * kH, 1e-12);
  EXPECT_NEAR(cc.getZoomMax(), 8 * kH, 1e-12);
  EXPECT_NEAR(cc.getState().getZoomVariation(), 0.3 * kH, 1e-12);
  EXPECT_NEAR(cc.getState().getPositionVariation(), 500 * kH, 1e-12);
  cc.forceCameraPosition(30, -40);
  // A scale of 2 × kH is a true zoom of 2, and the height comes out as 600 per unit of true zoom:
  // 1200.
  cc.getCamera()->setScl(2 * kH, 2 * kH);
  auto p = cc.getFictional3DPos();
  EXPECT_DOUBLE_EQ(p[0], 30);
  EXPECT_DOUBLE_EQ(p[1], -40);
  EXPECT_NEAR(p[2], 1200, 1e-9);
  EXPECT_NEAR(cc.getTrueZoom(), 2, 1e-12);
  auto a = cc.getCameraPosition();
  EXPECT_EQ(a, (CameraController::Point{30, -40}));
  // Minimum x, y, z, then maximum x, y, z. The centre is (-100 + 300) / 2 = 100 and (-50 + 150) /
  // 2 = 50, which is also where reset() puts the camera.
  cc.setBounds({-100, -50, 0, 300, 150, 0});
  EXPECT_EQ(cc.getState().getPlainBoundMax().x, 300);
  auto c = cc.getCenter();
  EXPECT_DOUBLE_EQ(c.x, 100);
  EXPECT_DOUBLE_EQ(c.y, 50);
  cc.reset();
  EXPECT_DOUBLE_EQ(camX(), 100);
  EXPECT_DOUBLE_EQ(camY(), 50);
}

// A prop exactly on the edge is out: x = 400 fails while 399 passes. A cull size of 20 widens the
// rectangle enough to take in a prop at 410 but not one at 430.
TEST(CameraController, VisibilityIsStrictAndWidenedByCullSize) {
  auto& cc = controller();
  cc.getCamera()->setScl(1, 1);
  cc.forceCameraPosition(0, 0);  // rectangle -400..400 x -300..300
  EXPECT_FALSE(cc.isVisible(nullptr));
  struct Case {
    double x, y, cull;
    bool visible;
  };
  for (Case c : {Case{0, 0, 0, true}, Case{400, 0, 0, false}, Case{0, -300, 0, false}, Case{399, 299, 0, true},
                 Case{410, 0, 20, true}, Case{430, 0, 20, false}}) {
    auto p = std::make_shared<platform::gfx::Prop>();
    p->setLoc(c.x, c.y);
    // With a cull of 0 the field is left unset, so those cases also cover a prop that has no
    // cullSize at all.
    if (c.cull) p->fields().set("cullSize", c.cull);
    EXPECT_EQ(cc.isVisible(p), c.visible) << c.x << ", " << c.y << " cull " << c.cull;
  }
}

// The threshold is 5 × 800 / 512 = 7.8125 px here, so a 5 px move starts nothing and a 20 px move
// starts the drag.
TEST(CameraController, OneFingerDragsOnlyPastTheMoveThreshold) {
  auto& cc = controller();
  Finger f(cc, 1);
  EXPECT_FALSE(f.down(400, 300));
  EXPECT_FALSE(cc.hasActiveState());
  f.moveTo(405, 300);  // 5 px, below 5 × 800 / 512
  EXPECT_FALSE(cc.hasActiveState());
  EXPECT_FALSE(f.moveTo(420, 300));  // the drag starts here; this touch is not the state's yet
  EXPECT_TRUE(cc.hasActiveState());
  EXPECT_TRUE(f.moveTo(430, 300));
  EXPECT_TRUE(f.touch->isCamera());
  // The 20 px that crossed the threshold are swallowed and the 10 px after them count; otherwise
  // the goal would be -30.
  EXPECT_NEAR(goal().x, -10, 1e-9);
  frames(120);
  EXPECT_NEAR(camX(), -10, 0.1);
  // Scale 1 lies under the minimum of 1.0667, yet it is not corrected while the finger is still
  // down.
  EXPECT_NEAR(camScale(), 1, 1e-9);

  // With touches off the answer is a present false, not the empty optional that a third finger
  // gets.
  cc.enableTouches(false);
  EXPECT_EQ(cc.receiveTouch(f.touch), std::optional<bool>(false));
}

TEST(CameraController, PinchZoomsAboutTheMidpointAndStopsAtTheGestureRange) {
  auto& cc = controller();
  Finger a(cc, 1), b(cc, 2);
  a.down(300, 300);
  b.down(500, 300);
  EXPECT_TRUE(cc.hasActiveState());  // two fingers pinch at once
  EXPECT_TRUE(a.moveTo(325, 300));
  EXPECT_TRUE(b.moveTo(475, 300));
  // The goal is the old spread over the new one, 200 / 150 = 1.3333, so closing the fingers raises
  // the scale and shows more of the world. The midpoint ends at 400, where it began, so the
  // location goal is back at 0.
  EXPECT_NEAR(cc.getState().getZoomGoal(), 200.0 / 150.0, 1e-12);
  EXPECT_NEAR(goal().x, 0, 1e-9);
  frames(120);
  EXPECT_NEAR(camScale(), 200.0 / 150.0, 0.01);
  EXPECT_NEAR(camX(), 0, 0.1);

  // A spread of 1 px asks for a scale of 200; the goal stops at (8 + 0.3) × kH = 8.8533.
  b.moveTo(326, 300);  // almost together: far out, stopped at the maximum + variation
  EXPECT_NEAR(cc.getState().getZoomGoal(), 8 * kH + 0.3 * kH, 1e-12);
}

TEST(CameraController, FingersStartingOnOnePixelKeepAFiniteScale) {
  auto& cc = controller();
  Finger a(cc, 1), b(cc, 2);
  a.down(400, 300);
  b.down(400, 300);
  // The pinch began with a spread of 0, so there is no reference to take a ratio from, and the
  // zoom goal has to stay at 1.
  EXPECT_TRUE(b.moveTo(450, 300));
  EXPECT_TRUE(std::isfinite(cc.getState().getZoomGoal()));
  EXPECT_DOUBLE_EQ(cc.getState().getZoomGoal(), 1);
  // The opposite case: now the present spread is 0 and would be the divisor. Frames are run as
  // well because an infinite or NaN goal would reach the camera's scale and location through the
  // smoothing.
  EXPECT_TRUE(a.moveTo(450, 300));  // together again
  frames(5);
  EXPECT_TRUE(std::isfinite(camScale()));
  EXPECT_TRUE(std::isfinite(camX()));
}

TEST(CameraController, ZoomOutsideTheLimitsEasesBackWithASmallOvershoot) {
  auto& cc = controller();
  Finger a(cc, 1), b(cc, 2);
  a.down(300, 300);
  b.down(500, 300);
  b.moveTo(700, 300);  // spread 400: zoom 0.5, stopped at min − variation
  double z0 = cc.getState().getZoomGoal();
  EXPECT_NEAR(z0, 0.7 * kH, 1e-12);
  b.up();
  a.up();
  // The correction is under way as soon as both fingers are up, before a frame has run.
  EXPECT_TRUE(cc.getState().isCorrecting());
  double target = 1 * kH;
  double peak = 0;
  for (int i = 0; i < 150; ++i) {
    frames(1);
    // The goal passes its target and comes back, so the highest value has to be picked up frame by
    // frame.
    peak = std::max(peak, cc.getState().getZoomGoal());
  }
  EXPECT_FALSE(cc.getState().isCorrecting());
  EXPECT_FALSE(cc.getState().isActive());
  EXPECT_NEAR(cc.getState().getZoomGoal(), target, 1e-9);
  // The way back is 1.0667 - 0.7467 = 0.32, and the easing passes the target by 3.7 % of it: a
  // peak near 1.0785 before the goal settles on 1.0667.
  EXPECT_NEAR(peak, z0 + 1.037 * (target - z0), 0.002);
  // The camera trails the goal, so it gets another second to catch up.
  frames(60);
  EXPECT_NEAR(camScale(), target, 0.01);
}

TEST(CameraController, DragPastTheBoundsStretchesAndSpringsBack) {
  auto& cc = controller(1000);
  // At scale 1 a pixel is one world unit, so finger travel and goal can be compared directly.
  cc.getCamera()->setScl(1, 1);
  cc.forceCameraPosition(0, 0);
  // The stretch allowed past a bound is 500 × kH = 533.33 units, so the goal must stay under
  // 1533.33 however far the finger goes.
  double posVar = 500 * kH;
  Finger f(cc, 1);
  f.down(700, 300);
  f.moveTo(690, 300);  // starts the drag
  double x = 690;
  // The finger travels 2000 px in this loop. Past the bound of 1000 the goal no longer follows one
  // to one: it must end beyond 1266.67, more than half the stretch, without reaching 1533.33.
  for (int i = 0; i < 200; ++i) {
    x -= 10;  // finger left: camera right, beyond the bound after 1000 px
    f.moveTo(x, 300);
    EXPECT_LE(goal().x, 1000 + posVar + 1e-9);
  }
  EXPECT_GT(goal().x, 1000 + 0.5 * posVar);
  EXPECT_LT(goal().x, 1000 + posVar);
  f.up();
  frames(1);
  EXPECT_NEAR(goal().x, 1000, 1e-9);  // the goal jumps back at the first correction step
  // The camera itself does not jump: it eases to the restored goal over the next frames.
  frames(180);
  EXPECT_NEAR(camX(), 1000, 0.5);
}

TEST(CameraController, ReleaseFlingsUntilTheCountdownEnds) {
  auto& cc = controller();
  Finger f(cc, 1);
  f.down(400, 300);
  f.moveTo(390, 300);
  double x = 390;
  // Steady moves in one direction arm the fling, so the countdown stands at TIME when the finger
  // lifts.
  for (int i = 0; i < 4; ++i) {
    x -= 20;
    f.moveTo(x, 300);
  }
  EXPECT_EQ(cc.getState().getInertiaCountdown(), CameraZoomState::TIME);
  double atRelease = goal().x;
  f.up();
  EXPECT_TRUE(cc.getState().isFlinging());
  frames(1);
  double afterOne = goal().x;
  EXPECT_GT(afterOne, atRelease);
  // The countdown runs in frames, so TIME plus a few ends the fling. From then on the goal must
  // stand exactly still.
  frames(CameraZoomState::TIME + 5);
  EXPECT_FALSE(cc.getState().isFlinging());
  double rest = goal().x;
  EXPECT_GT(rest, afterOne);
  frames(10);
  EXPECT_DOUBLE_EQ(goal().x, rest);
}

TEST(CameraController, FlingStopsNearAPlainBoundLine) {
  auto& cc = controller(2000);  // the camera at 0 is within 2500 of every bound line
  Finger f(cc, 1);
  f.down(400, 300);
  f.moveTo(390, 300);
  f.moveTo(370, 300);
  f.moveTo(350, 300);
  double atRelease = goal().x;
  f.up();
  // The fling is cancelled in its first step, before it moves the goal, which therefore still
  // equals its value at release. A test that wants a full fling needs the far default bounds for
  // this reason.
  frames(1);
  EXPECT_EQ(cc.getState().getInertiaCountdown(), 0);
  frames(10);
  EXPECT_DOUBLE_EQ(goal().x, atRelease);
}

TEST(CameraController, ATurnCancelsTheFlingAndAReversalDoesNot) {
  struct Case {
    const char* name;
    double lastDx, lastDy;
    int countdown;
  };
  // The finger has been moving straight left. A last step straight up is a 90 degree turn and
  // clears both countdown and fling vector; one straight back, or one about 8.5 degrees off the
  // line (atan(3 / 20)), leaves the fling armed.
  for (Case c : {Case{"turn", 0, -20, 0}, Case{"reversal", 20, 0, CameraZoomState::TIME},
                 Case{"small turn", -20, -3, CameraZoomState::TIME}}) {
    SCOPED_TRACE(c.name);
    // The previous case leaves its finger down on the shared controller, so services and engine
    // are reset before the next one starts.
    Services::get().resetAll();
    Engine::resetForTest();
    auto& cc = controller();
    Finger f(cc, 1);
    f.down(400, 300);
    f.moveTo(390, 300);
    f.moveTo(370, 300);
    f.moveTo(350, 300);
    f.moveTo(350 + c.lastDx, 300 + c.lastDy);
    EXPECT_EQ(cc.getState().getInertiaCountdown(), c.countdown);
    if (c.countdown == 0) {
      EXPECT_DOUBLE_EQ(cc.getState().getFlingVector().x, 0);
      EXPECT_DOUBLE_EQ(cc.getState().getFlingVector().y, 0);
    }
  }
}

TEST(CameraController, AThirdFingerClearsAllTracking) {
  auto& cc = controller();
  Finger a(cc, 1), b(cc, 2), c(cc, 3);
  a.down(300, 300);
  b.down(500, 300);
  EXPECT_EQ(cc.getTouchCount(), 2);
  EXPECT_EQ(cc.getMaxTouchCount(), 2);
  c.down(400, 100);
  // The count falls to 0 rather than rising to 3: the new finger is dropped together with the two
  // already tracked.
  EXPECT_EQ(cc.getTouchCount(), 0);
  EXPECT_FALSE(a.touch->isHandled());
  EXPECT_FALSE(a.touch->canSelect());
  EXPECT_FALSE(cc.hasActiveState());
  // The fingers that were down are no longer followed; the next finger down starts again.
  Finger d(cc, 4);
  d.down(100, 100);
  EXPECT_EQ(cc.getTouchCount(), 1);
}

TEST(CameraController, AThirdFingerDownReturnsNothing) {
  auto& cc = controller();
  Finger a(cc, 1), b(cc, 2);
  a.down(300, 300);
  b.down(500, 300);
  // Built by hand because Finger::down() goes through handleTouch(), whose bool cannot tell an
  // empty result from false.
  auto t = std::make_shared<Touch>(Value(3), TouchPoint{10, 10}, Touch::TYPE::Down);
  EXPECT_FALSE(cc.receiveTouch(t).has_value());
}

TEST(CameraController, AfterLiftingOneOfTwoTheOtherMustMoveAgain) {
  auto& cc = controller();
  Finger a(cc, 1), b(cc, 2);
  a.down(300, 300);
  b.down(500, 300);
  a.moveTo(280, 300);
  b.up();
  // The lift restarts the remaining finger's distance at its present place, x = 280. So 275 is 5
  // px away and under the 7.8125 px threshold, though it is 25 px from where the finger landed;
  // 260 is 20 px away and starts a drag.
  EXPECT_EQ(cc.getTouchCount(), 1);
  EXPECT_FALSE(a.touch->canSelect());
  EXPECT_DOUBLE_EQ(a.touch->getDistance().x, 0);
  EXPECT_FALSE(cc.hasActiveState());
  a.moveTo(275, 300);
  EXPECT_FALSE(cc.hasActiveState());
  a.moveTo(260, 300);
  EXPECT_TRUE(cc.hasActiveState());
  EXPECT_TRUE(a.touch->canSelect());  // every touch after the lift may select again
}

TEST(CameraController, LoadingLocksTheTouchState) {
  auto& cc = controller();
  Finger a(cc, 1), b(cc, 2);
  a.down(300, 300);
  b.down(500, 300);
  // Loading can begin in mid-pinch. Moves are then refused, but the fingers stay tracked, so the
  // first move after finish_loading is taken with no new touch down.
  Events::instance().fire("start_loading");
  EXPECT_TRUE(cc.getState().isLocked());
  EXPECT_FALSE(a.moveTo(250, 300));
  Events::instance().fire("finish_loading");
  EXPECT_FALSE(cc.getState().isLocked());
  EXPECT_TRUE(a.moveTo(240, 300));
}

TEST(CameraController, SeekPositionFromRestEndsThere) {
  auto& cc = controller();
  int seeks = 0;
  cc.getState().addCameraSeekCallback([&](CameraZoomState&, double, double, double) { ++seeks; });
  cc.getCamera()->setScl(2, 2);  // within the zoom limits: nothing to correct afterwards
  // A seek does not make the state active. The smoothing does the glide, reports its steps to the
  // seek callback and must have switched itself off some time after arrival.
  cc.setPosition(300, -200);
  EXPECT_FALSE(cc.getState().isActive());
  EXPECT_FALSE(cc.getState().isCorrecting());
  frames(120);
  EXPECT_NEAR(camX(), 300, 0.1);
  EXPECT_NEAR(camY(), -200, 0.1);
  EXPECT_GT(seeks, 10);
  frames(60);
  EXPECT_FALSE(cc.getState().isSmoothing());

  // Below the zoom minimum the correction runs as well, and the glide still ends on the point.
  cc.getCamera()->setScl(1, 1);
  cc.setPosition(-100, 50);
  EXPECT_TRUE(cc.getState().isCorrecting());
  frames(150);
  EXPECT_FALSE(cc.getState().isActive());
  EXPECT_NEAR(camX(), -100, 0.1);
  EXPECT_NEAR(camY(), 50, 0.1);
  EXPECT_NEAR(camScale(), cc.getZoomMin(), 0.01);
}

TEST(CameraController, SeekZoomMovesAndZoomsWithinZeroAndTheMaximum) {
  auto& cc = controller();
  std::vector<double> zooms;
  cc.addZoomCallback([&](double z) { zooms.push_back(z); });
  // 1.5 is past the end of the range and lands on the maximum. 70 frames are 1.17 s, enough for
  // the 1 s action to finish.
  auto action = cc.seekZoomPercentage(1.5, 1.0, CameraController::Point{500, 250});
  ASSERT_TRUE(action);
  frames(70);
  EXPECT_FALSE(action->isActive());
  EXPECT_NEAR(camScale(), cc.getZoomMax(), 1e-9);
  EXPECT_NEAR(camX(), 500, 1e-9);
  EXPECT_NEAR(camY(), 250, 1e-9);
  EXPECT_FALSE(zooms.empty());
  struct Case {
    double zoom, expected;
  };
  // The lower stop is 0, not the zoom minimum, and the argument is a plain camera scale: 2 gives
  // 2, not 2 × kH.
  for (Case c : {Case{-3, 0}, Case{100, 8 * kH}, Case{2, 2}}) {
    cc.seekZoom(c.zoom, 0.5, {0, 0});
    frames(40);
    EXPECT_NEAR(camScale(), c.expected, 1e-9) << c.zoom;
  }
  cc.seekZoomIn(0.2);
  frames(20);
  EXPECT_NEAR(camScale(), cc.getZoomMin(), 1e-9);
  // A new seek stops the running one.
  auto first = cc.seekZoomOut(1.0);
  frames(5);
  auto second = cc.seekZoom(std::nullopt, 1.0, {10, 10});
  // The first action is cut off after 5 of its 60 frames. Whoever still holds it sees it inactive,
  // and the new seek has an action of its own.
  EXPECT_FALSE(first->isActive());
  EXPECT_NE(first, second);
}

TEST(CameraController, SmoothingClampsToTheBoundsWhenForcedAndTakesTheGivenFrameTime) {
  auto& cc = controller(1000);
  auto& state = cc.getState();
  cc.getCamera()->setScl(2, 2);
  cc.forceCameraPosition(0, 0);
  cc.setForceBound(true);
  state.setDeltaTimeFunction([] { return 5.0; });  // counts as 1 s: each step lands on the goal
  std::vector<double> seen;
  int id = state.addCameraSeekCallback([&](CameraZoomState&, double x, double, double) { seen.push_back(x); });
  cc.setPosition(5000, 0);
  frames(1);
  double posVar = state.getPositionVariation();
  // The target of 5000 lies far outside, so the forced bound puts the camera on the effective
  // maximum plus the position variation. One frame is enough because of the frame time set above.
  EXPECT_NEAR(camX(), state._effectiveMax().x + posVar, 1e-9);
  ASSERT_FALSE(seen.empty());
  EXPECT_NEAR(seen.back(), camX(), 1e-9);
  state.removeCameraSeekCallback(id);
  std::size_t n = seen.size();
  // A removed callback must stay silent even on a forced run.
  state.forceRunSeekPositionCallbacks();
  EXPECT_EQ(seen.size(), n);

  int zooms = 0;
  int zid = cc.addZoomCallback([&](double) { ++zooms; });
  state.updateZoomValue();
  EXPECT_EQ(zooms, 1);
  cc.removeZoomCallback(zid);
  state.updateZoomValue();
  EXPECT_EQ(zooms, 1);
  cc.stopAllCoroutines();
  EXPECT_FALSE(state.isSmoothing());
  EXPECT_FALSE(state.isActive());
}

TEST(CameraController, LayersCarryTheCamera) {
  auto& cc = controller();
  auto a = std::make_shared<platform::gfx::Layer>(platform::gfx::Viewport::pixels(800, 600));
  cc.setLayers({a});
  EXPECT_EQ(a->getCamera(), cc.getCamera());
  // A layer carries the camera twice, as its own camera and as a field of its record. Dropping the
  // layer has to clear both, or a reader of the field would still find the old camera.
  EXPECT_EQ(a->fields()["camera"].asObject(), cc.getCamera());
  cc.setLayers({});
  EXPECT_EQ(a->getCamera(), nullptr);
  EXPECT_TRUE(a->fields()["camera"].isNil());
}

TEST(DefaultCamera, LegacyUntilTheGameCameraIsInstalled) {
  auto first = DefaultCamera::get();
  // The cast compares CullingCamera addresses; a base can lie at another address than the whole
  // object when a class has several bases.
  EXPECT_EQ(first.get(), static_cast<CullingCamera*>(&CameraController::instance()));
  DefaultCamera::set(Nikon::shared());
  EXPECT_EQ(DefaultCamera::get().get(), static_cast<CullingCamera*>(&Nikon::instance()));
}

}  // namespace
}  // namespace kelmora
