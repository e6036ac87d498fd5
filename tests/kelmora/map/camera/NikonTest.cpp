/*
 * Checks the Nikon camera's limits, configuration, finger handling, fling and per-frame callbacks.
 * Some tests take the instance with its construction defaults, others call freeCamera() so that no
 * limit disturbs the numbers. Fingers change the camera at once, inside the call, while flings and
 * the elastic pull need frames() to run. Zoom appears in two units: camera scale, as read by
 * camScale(), and true zoom, which is the scale divided by kScreenScale.
 */
#include "kelmora/map/camera/Nikon.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/startup/Globals.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Layer.h"

namespace kelmora {
namespace {

using namespace test;

Value pair(double a, double b) { return Value::list({a, b}); }

// The game's `camera` record.
Value cameraRecord() {
  // World y grows upwards, so a left-top pair holds the smaller x and the larger y, and a
  // right-bottom pair the reverse. The zoom pairs are in true zoom.
  return Value::record({{"screen_scale", 640},
                        {"default", Value::record({{"x", 9920}, {"y", 10104}, {"zoom", 4}})},
                        {"bound_lefttop", pair(6500, 12512)},
                        {"bound_rightbottom", pair(12576, 6500)},
                        {"limit_zoom", pair(1.5, 5.5)},
                        {"soft_bound_lefttop", pair(6500, 12512)},
                        {"soft_bound_rightbottom", pair(12576, 6500)},
                        {"soft_limit_zoom", pair(2, 5)},
                        {"zoom_adjust_lefttop", pair(0, 360)},
                        {"elastic_speed", 5},
                        {"zoom", pair(2, 5)}});
}

// The world point under a screen pixel.
std::pair<double, double> worldUnder(double px, double py) {
  auto& cam = Nikon::instance();
  double k = cam.getZoomValue();
  // Scale is world units per pixel, measured from the screen centre (400, 300). The y term is
  // subtracted because screen y grows downwards and world y upwards.
  return {camX() + (px - 400) * k, camY() - (py - 300) * k};
}

TEST(Nikon, ConstructionDefaultsAndHardLimits) {
  auto& cam = Nikon::instance();
  EXPECT_STREQ(cam.className(), "kelmora.map.camera.Nikon");
  EXPECT_EQ(&Nikon::instance(), &cam);
  EXPECT_NEAR(cam.getScreenScale(), kScreenScale, 1e-12);
  EXPECT_DOUBLE_EQ(cam.calculateScreenScale(), kScreenScale);
  // Limits {0.8, 6} in scale keep scale 1; the view is pushed inside {200, 8000}-{9000, 200}.
  EXPECT_DOUBLE_EQ(camScale(), 1);
  // At scale 1 the half view is 400 x 300, so the left bound gives 200 + 400 = 600 and the bottom
  // bound 200 + 300 = 500.
  EXPECT_DOUBLE_EQ(camX(), 600);
  EXPECT_DOUBLE_EQ(camY(), 500);
  auto lim = cam.getLimits();
  EXPECT_EQ(lim.leftTop, (CameraPair{200, 8000}));
  EXPECT_EQ(lim.rightBottom, (CameraPair{9000, 200}));
  EXPECT_EQ(lim.zoom, (CameraPair{0.8, 6}));
  auto soft = cam.getSoftLimits();
  EXPECT_EQ(soft.leftTop, (CameraPair{1000, 7000}));
  EXPECT_EQ(soft.rightBottom, (CameraPair{8000, 1000}));
  EXPECT_EQ(soft.zoom, (CameraPair{1, 5}));
  EXPECT_DOUBLE_EQ(cam.getElasticSpeed(), 1);
  EXPECT_DOUBLE_EQ(cam.getFalloffRatio(), 5);
  EXPECT_FALSE(cam.getZoomAdjust());
  EXPECT_EQ(cam.getHalfScreen(), (CameraPair{400, 300}));
  ASSERT_EQ(Nikon::UPDATE_HOOKS().size(), 3u);
}

TEST(Nikon, ApplyConfigTheGameRecord) {
  auto& cam = Nikon::instance();
  // The record is stored as well as applied, because the second applyConfig() below reads its
  // elastic speed from this section.
  config().set("camera", cameraRecord());
  cam.applyConfig(config()["camera"]);
  EXPECT_NEAR(camScale(), 4 * kScreenScale, 1e-9);
  EXPECT_NEAR(cam.getTrueZoom(), 4, 1e-9);
  EXPECT_DOUBLE_EQ(camX(), 9920);
  EXPECT_DOUBLE_EQ(camY(), 10104);
  auto lim = cam.getLimits();
  EXPECT_EQ(lim.leftTop, (CameraPair{6500, 12512}));
  EXPECT_EQ(lim.rightBottom, (CameraPair{12576, 6500}));
  // Hard zoom limits are kept in scale: 1.5 becomes 1.6 and 5.5 becomes 5.8667. getZoomMin() and
  // getZoomMax() below answer in true zoom.
  EXPECT_NEAR(lim.zoom[0], 1.5 * kScreenScale, 1e-9);
  EXPECT_NEAR(lim.zoom[1], 5.5 * kScreenScale, 1e-9);
  EXPECT_NEAR(cam.getZoomMin(), 2, 1e-9);
  EXPECT_NEAR(cam.getZoomMax(), 5, 1e-9);
  ASSERT_TRUE(cam.getZoomAdjust());
  EXPECT_EQ(*cam.getZoomAdjust(), (CameraPair{0, 360}));
  EXPECT_DOUBLE_EQ(cam.getElasticSpeed(), 5);

  // The space record: no default (position and zoom stay) and no elastic speed of its own.
  Value space = Value::record({{"screen_scale", 640},
                               {"bound_lefttop", pair(-6500, 3500)},
                               {"bound_rightbottom", pair(6500, -3500)},
                               {"limit_zoom", pair(0.8, 8.5)},
                               {"soft_bound_lefttop", pair(-6000, 3000)},
                               {"soft_bound_rightbottom", pair(6000, -3000)},
                               {"soft_limit_zoom", pair(1, 8)},
                               {"falloff_ratio", 3}});
  cam.applyConfig(space);
  EXPECT_DOUBLE_EQ(cam.getFalloffRatio(), 3);
  EXPECT_FALSE(cam.getZoomAdjust());
  EXPECT_DOUBLE_EQ(cam.getElasticSpeed(), 5);  // still read from the `camera` section
  EXPECT_NEAR(cam.getTrueZoom(), 4, 1e-9);
  // The old position lies far outside the arena: the hard limits pull the view inside. The first
  // pass still used the old record's zoom adjustment (it is replaced after the limits are set).
  auto b = cam.getRenderBounds();
  // The view rests against the right and top bounds. The zoom is 4.5 × 1.0667 = 4.8 scale units
  // under the hard maximum, which lowers the top by 360 × 4.8 = 1728, from 3500 to 1772.
  EXPECT_NEAR(b.right, 6500, 1e-9);
  EXPECT_NEAR(b.top, 3500 - 360 * (8.5 - 4) * kScreenScale, 1e-9);
}

TEST(Nikon, ViewHeightAtTrueZoomOneIsTheReferenceOnEveryScreen) {
  struct Case {
    int w, h;
  };
  for (Case c : {Case{800, 600}, Case{1136, 640}, Case{2048, 1536}, Case{640, 1136}}) {
    SCOPED_TRACE(c.h);
    Services::get().resetAll();
    Engine::resetForTest();
    // The screen size is set after the reset and before instance() is called, so it is in place
    // when the camera first works out its screen scale.
    Globals::set("_SCREEN_WIDTH", c.w);
    Globals::set("_SCREEN_HEIGHT", c.h);
    auto& cam = Nikon::instance();
    cam.setBoundsLegacy(-1e6, -1e6, 1e6, 1e6);
    cam.applyConfig(Value::record({{"screen_scale", 640},
                                   {"default", Value::record({{"x", 0}, {"y", 0}, {"zoom", 1}})},
                                   {"bound_lefttop", pair(-1e6, 1e6)},
                                   {"bound_rightbottom", pair(1e6, -1e6)},
                                   {"limit_zoom", pair(0.5, 5)},
                                   {"soft_bound_lefttop", pair(-1e6, 1e6)},
                                   {"soft_bound_rightbottom", pair(1e6, -1e6)},
                                   {"soft_limit_zoom", pair(0.5, 5)}}));
    auto b = cam.getRenderBounds();
    // Scale at true zoom 1 is 640 / h, so h pixels show 640 units whatever h is, and the width
    // follows the aspect ratio: 1136 units on 1136 x 640, about 853.3 on 2048 x 1536.
    EXPECT_NEAR(b.top - b.bottom, 640, 1e-9);
    EXPECT_NEAR(b.right - b.left, 640.0 * c.w / c.h, 1e-9);
    EXPECT_NEAR(cam.getTrueZoom(), 1, 1e-12);
  }
}

TEST(Nikon, BoundsLegacyShrinksTheSoftBounds) {
  auto& cam = Nikon::instance();
  // Arguments are minimum x, minimum y, maximum x, maximum y, which the limits hold as left-top
  // and right-bottom pairs.
  cam.setBoundsLegacy(0, 0, 2000, 1000);
  auto lim = cam.getLimits();
  EXPECT_EQ(lim.leftTop, (CameraPair{0, 1000}));
  EXPECT_EQ(lim.rightBottom, (CameraPair{2000, 0}));
  auto soft = cam.getSoftLimits();
  // The soft bounds lie 500 inside the hard ones on each side. With a height of 1000 the top comes
  // down to 500 and the bottom rises to 500, so they meet in one line.
  EXPECT_EQ(soft.leftTop, (CameraPair{500, 500}));
  EXPECT_EQ(soft.rightBottom, (CameraPair{1500, 500}));
  // No limits applied at once.
  EXPECT_DOUBLE_EQ(camX(), 600);
  EXPECT_DOUBLE_EQ(camY(), 500);
}

TEST(Nikon, HardLimitsClampScaleAndRestAgainstRightAndBottom) {
  auto& cam = Nikon::instance();
  // Bounds 0..1000 x 0..400; at scale 2 the view is 1600 x 1200: wider and taller.
  cam.setLimits(0, 400, 1000, 0, 0.1, 100);
  cam.getCamera()->setScl(2, 2);
  cam.getCamera()->setLoc(0, 0);
  cam._limitCamera();
  // A view that does not fit cannot satisfy both sides, and the right and bottom bounds win: x
  // runs from -600 to 1000 and y from 0 to 1200.
  auto b = cam.getRenderBounds();
  EXPECT_DOUBLE_EQ(b.right, 1000);
  EXPECT_DOUBLE_EQ(b.bottom, 0);

  // Scale outside the limits is clamped, even with bounds off; the location is then free.
  cam.setLimits(-1e6, 1e6, 1e6, -1e6, 1, 2);  // scale limits {1.0667, 2.1333}
  cam.enableBounds(false);
  cam.getCamera()->setScl(50, 50);
  cam.getCamera()->setLoc(-5e6, 5e6);
  // Switching bounds off frees the location but not the scale: 50 still comes down to 2.1333. The
  // soft limits and a whole update must leave the far location alone too.
  cam._limitCamera();
  EXPECT_NEAR(camScale(), 2 * kScreenScale, 1e-12);
  EXPECT_DOUBLE_EQ(camX(), -5e6);
  cam._softLimitCamera(1);
  EXPECT_DOUBLE_EQ(camX(), -5e6);
  EXPECT_DOUBLE_EQ(camY(), 5e6);
  cam.update(1.0 / 60);
  EXPECT_DOUBLE_EQ(camX(), -5e6);
}

TEST(Nikon, ZoomAdjustLowersTheTopBound) {
  auto& cam = Nikon::instance();
  config().set("camera", cameraRecord());
  cam.applyConfig(config()["camera"]);
  double zmax = 5.5 * kScreenScale;
  struct Case {
    double scale;
  };
  for (Case c : {Case{zmax}, Case{3}, Case{2}}) {
    SCOPED_TRACE(c.scale);
    cam.getCamera()->setScl(c.scale, c.scale);
    // The height of 1e6 forces the view against the top bound, so its upper edge shows where that
    // bound lies.
    cam.getCamera()->setLoc(9000, 1e6);
    cam._limitCamera();
    // The top drops by 360 for each unit of scale below the maximum of 5.8667: not at all at the
    // maximum, by 1032 at scale 3 and by 1392 at scale 2.
    EXPECT_NEAR(cam.getRenderBounds().top, 12512 - 360 * (zmax - c.scale), 1e-9);
  }
}

TEST(Nikon, DragPansWithTheFingerAndConsumesEveryTouch) {
  auto& cam = freeCamera();
  Finger f(cam, 1);
  EXPECT_TRUE(f.down(400, 300));
  EXPECT_TRUE(cam.isTouching());
  EXPECT_TRUE(f.moveTo(450, 280));
  // Right by 50 moves the camera left by 50; up by 20 (screen) moves it down by 20 (world).
  EXPECT_DOUBLE_EQ(camX(), -50);
  EXPECT_DOUBLE_EQ(camY(), -20);
  cam.getCamera()->setScl(2, 2);
  // At scale 2 a pixel is worth two units, so 10 px take the camera from -50 to -70.
  EXPECT_TRUE(f.moveTo(460, 280));
  EXPECT_DOUBLE_EQ(camX(), -70);
  EXPECT_TRUE(f.cancel());
  EXPECT_TRUE(cam.isTouching());  // a cancel does not end touching
  EXPECT_EQ(cam.getTouchCount(), 0);
  // The cancelled finger is gone from the record, so the new one brings the count and the maximum
  // count to 1, not 2.
  Finger g(cam, 2);
  EXPECT_TRUE(g.down(10, 10));
  EXPECT_EQ(cam.getTouchCount(), 1);
  EXPECT_EQ(cam.getMaxTouchCount(), 1);

  // With touches off the move is refused and the camera stays put, although the finger is still
  // down.
  cam.enableTouches(false);
  EXPECT_FALSE(g.moveTo(100, 100));
  EXPECT_DOUBLE_EQ(camX(), -70);
}

TEST(Nikon, SymmetricPinchZoomsWithoutPanning) {
  auto& cam = freeCamera();
  Finger a(cam, 1), b(cam, 2);
  a.down(300, 300);
  b.down(500, 300);
  EXPECT_EQ(cam.getTouchCount(), 2);
  // The first finger alone gives a spread of 300 and a midpoint at 350, so camera and scale both
  // change. The second brings the spread to 400 and the midpoint back to 400, and the two pans
  // must cancel out.
  a.moveTo(200, 300);
  b.moveTo(600, 300);
  // Scale is multiplied by old spread over new, 200 / 400, so spreading the fingers zooms in.
  EXPECT_NEAR(camScale(), 0.5, 1e-12);
  EXPECT_NEAR(camX(), 0, 1e-9);
  EXPECT_NEAR(camY(), 0, 1e-9);
  EXPECT_EQ(cam.getMaxTouchCount(), 2);
}

TEST(Nikon, PinchKeepsTheWorldPointUnderTheMidpoint) {
  auto& cam = freeCamera();
  cam.getCamera()->setLoc(100, -40);
  Finger a(cam, 1), b(cam, 2);
  a.down(600, 100);
  b.down(700, 200);
  auto before = worldUnder(650, 150);
  // The midpoint also moves, from (650, 150) to (625, 125). The step has to pan and zoom together
  // so that the world point travels with it.
  a.moveTo(550, 50);  // spread grows: zoom in
  auto mid = cam._getMidpoint();
  auto after = worldUnder(mid.x, mid.y);
  EXPECT_NEAR(after.first, before.first, 1e-9);
  EXPECT_NEAR(after.second, before.second, 1e-9);
  EXPECT_LT(camScale(), 1);
}

TEST(Nikon, FingersStartingOnOnePixelKeepAFiniteScale) {
  auto& cam = freeCamera();
  Finger a(cam, 1), b(cam, 2);
  a.down(400, 300);
  b.down(400, 300);
  a.moveTo(300, 300);
  EXPECT_TRUE(std::isfinite(camScale()));
  EXPECT_DOUBLE_EQ(camScale(), 1);  // no reference spread: this step only pans
  // The last step left the fingers 100 px apart, and that spread is now the reference: 100 / 200 =
  // 0.5.
  b.moveTo(500, 300);  // now the pinch has a reference and zooms
  EXPECT_NEAR(camScale(), 0.5, 1e-12);
}

TEST(Nikon, ReleaseFlingsAndTheVelocityFallsOff) {
  auto& cam = freeCamera();
  Finger f(cam, 1);
  f.down(400, 300);
  for (int i = 1; i <= 6; ++i) {
    frames(1);
    // One move per frame gives the samples distinct times; the release follows in the same frame
    // as the last move, so they are still recent.
    f.moveTo(400 - 10 * i, 300);  // finger to the left: camera to the right
  }
  double xAtRelease = camX();
  f.up();
  EXPECT_FALSE(cam.isTouching());
  EXPECT_TRUE(cam.getMoveSamples().empty());
  auto v = cam.getVelocity();
  EXPECT_GT(v.x, 0.1);
  EXPECT_DOUBLE_EQ(v.y, 0);
  double v0 = v.x;
  frames(1);
  // The falloff ratio is 5, so a frame keeps 1 - 5 / 60 of the velocity, about 0.917. The camera
  // then moves by the reduced velocity, not by the old one.
  EXPECT_NEAR(cam.getVelocity().x, v0 * (1 - 5.0 / 60), 1e-9);
  EXPECT_NEAR(camX(), xAtRelease + cam.getVelocity().x, 1e-9);
  frames(300);
  // Below 0.1 the velocity may keep a small value, but it no longer moves the camera.
  EXPECT_LT(std::abs(cam.getVelocity().x), 0.1);
  double rest = camX();
  frames(10);
  EXPECT_DOUBLE_EQ(camX(), rest);
}

TEST(Nikon, ReleaseAfterAPauseGivesNoFling) {
  auto& cam = freeCamera();
  Finger f(cam, 1);
  f.down(400, 300);
  frames(1);
  f.moveTo(300, 300);
  // The pause makes the 100 px step too old to count, so a finger that rests before lifting leaves
  // the camera where it is.
  frames(7);  // 0.117 s without a move
  f.up();
  auto v = cam.getVelocity();
  EXPECT_DOUBLE_EQ(v.x, 0);
  EXPECT_DOUBLE_EQ(v.y, 0);
  EXPECT_DOUBLE_EQ(v.scale, 0);
}

TEST(Nikon, VelocitySumsRestartWhenTheDirectionFlips) {
  auto& cam = freeCamera();
  cam.setTouching(true);
  // Newest first: a step right (now), a step left before it.
  frames(3);
  // Sample times are set relative to the current touch time. Each sample is weighted by the gap up
  // to the next newer one, or up to now for the newest: 0.02 s for both here.
  double T = cam.getTouchTime();
  cam._addMoveSample(-4, 2, 0, T - 0.04);
  cam._addMoveSample(6, 2, 0.01, T - 0.02);
  auto v = cam._calculateVelocity();
  // x: 6 × 0.02, then -4 restarts the sum: -4 × 0.02. y adds up: 2 × 0.02 twice.
  EXPECT_NEAR(v.x, 10 * (-4 * 0.02), 1e-9);
  // The results are -0.8 for x and 0.8 for y. Without the restart x would be 10 × (0.12 - 0.08) =
  // 0.4, in the newest direction. The scale sum keeps the 0.01 of the newer sample, as the older
  // one adds 0.
  EXPECT_NEAR(v.y, 10 * (2 * 0.02 + 2 * 0.02), 1e-9);
  EXPECT_NEAR(v.scale, 10 * 0.01 * 0.02, 1e-12);
  cam.enableVelocity(false);
  auto none = cam._calculateVelocity();
  EXPECT_DOUBLE_EQ(none.x, 0);
}

TEST(Nikon, FlingStepStopsInsteadOfReversing) {
  auto& cam = freeCamera();
  cam.setVelocity(50, -30, 0.5);
  // Falloff 5 × 0.5 s = 2.5 would leave 1 - 2.5 = -1.5 of the velocity and send the camera
  // backwards after a long frame, so the result is held at 0.
  cam._adjustVelocity(0.5);  // factor 2.5
  auto v = cam.getVelocity();
  EXPECT_DOUBLE_EQ(v.x, 0);
  EXPECT_DOUBLE_EQ(v.y, 0);
  EXPECT_DOUBLE_EQ(v.scale, 0);
  // Below every threshold nothing moves.
  cam.setVelocity(0.09, -0.09, 0.0009);
  // The velocity itself is left as it was: a value under the threshold is ignored, neither reduced
  // nor cleared.
  cam._adjustVelocity(0.01);
  EXPECT_DOUBLE_EQ(cam.getVelocity().x, 0.09);
  EXPECT_DOUBLE_EQ(camX(), 0);
}

TEST(Nikon, MoveSamplesKeepTheElevenNewest) {
  auto& cam = freeCamera();
  for (int i = 1; i <= 12; ++i) cam._addMoveSample(i, -i, 0, i * 0.01);
  const auto& s = cam.getMoveSamples();
  // The list is flat, four numbers per sample with the newest first, so 11 samples make 44 entries
  // and the oldest one starts at index 40.
  ASSERT_EQ(s.size(), 44u);
  EXPECT_DOUBLE_EQ(s[0], 12);
  EXPECT_DOUBLE_EQ(s[40], 2);  // the first sample was pushed out
}

TEST(Nikon, CameraPositionIsOneSharedPair) {
  auto& cam = freeCamera();
  const auto& a = cam.getCameraPosition();
  cam.moveCamera(5, 7);
  const auto& b = cam.getCameraPosition();
  // Both calls return the same pair, refreshed by the later call. A caller that needs the old
  // position must copy it before asking again.
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(a, (CameraPair{5, 7}));
}

TEST(Nikon, EndedAndHandledTouchesLeaveBeforeTheNextTouch) {
  auto& cam = freeCamera();
  Finger a(cam, 1), b(cam, 2), c(cam, 3);
  a.down(100, 100);
  b.down(200, 200);
  a.touch->setDismissed(true);
  b.touch->setDismissed(true);
  c.down(300, 300);
  // The two dismissed touches are removed before the new one is added, so the count is 1 and not
  // 3.
  ASSERT_EQ(cam.getTouchCount(), 1);
  EXPECT_EQ(cam.getTouches()[0], c.touch);
  c.touch->setHandled(true);
  // A null touch is accepted and still triggers the clearing of ended and handled touches; here
  // that empties the record and resets the maximum count.
  cam.handleTouch(nullptr);
  EXPECT_EQ(cam.getTouchCount(), 0);
  EXPECT_EQ(cam.getMaxTouchCount(), 0);
  EXPECT_TRUE(cam.isTouching());  // only an Up ends touching
}

TEST(Nikon, LiftingOneOfTwoFingersKeepsTheOtherDragging) {
  auto& cam = freeCamera();
  Finger a(cam, 1), b(cam, 2);
  a.down(300, 300);
  b.down(500, 300);
  // The lift moves the midpoint from 400 to 300 with no finger moving. If the old reference were
  // kept, the next move would pan by that jump as well.
  b.up();
  EXPECT_EQ(cam.getTouchCount(), 1);
  EXPECT_TRUE(cam.isTouching());
  a.moveTo(310, 300);  // the reference midpoint is now a's: a plain drag
  EXPECT_DOUBLE_EQ(camX(), -10);
  EXPECT_DOUBLE_EQ(camScale(), 1);
}

TEST(Nikon, AddTouchTakesTheMidpointButNoSpread) {
  auto& cam = freeCamera();
  auto t = std::make_shared<Touch>(Value(9), TouchPoint{400, 300}, Touch::TYPE::Down);
  // addTouch() registers a finger without handling it. Its place must become the reference, so
  // that the following 20 px move pans by 20.
  cam.addTouch(t);
  EXPECT_EQ(cam.getTouchCount(), 1);
  t->update(Touch::TYPE::Move, {420, 300});
  cam.handleTouch(t);
  EXPECT_DOUBLE_EQ(camX(), -20);
  cam.clearTouches();
  EXPECT_EQ(cam.getTouchCount(), 0);
  EXPECT_EQ(cam.getMaxTouchCount(), 0);
}

TEST(Nikon, VisibilityIncludesTheEdges) {
  auto& cam = freeCamera();  // view -400..400 x -300..300
  EXPECT_FALSE(cam.isVisible(nullptr));
  struct Case {
    double x, y;
    bool visible;
  };
  // Unlike CameraController, this camera counts a prop exactly on the edge or corner as visible;
  // half a unit outside is out.
  for (Case c : {Case{0, 0, true}, Case{400, 300, true}, Case{-400, -300, true}, Case{400.5, 0, false},
                 Case{0, -300.5, false}}) {
    auto p = std::make_shared<platform::gfx::Prop>();
    p->setLoc(c.x, c.y);
    EXPECT_EQ(cam.isVisible(p), c.visible) << c.x << ", " << c.y;
  }
  // A scale passed in replaces the camera's own for this one answer: the half width is 400 × 2 =
  // 800 and the half height 300 × 2 = 600.
  auto b = cam.getRenderBounds(2);
  EXPECT_DOUBLE_EQ(b.left, -800);
  EXPECT_DOUBLE_EQ(b.top, 600);
  auto other = std::make_shared<platform::gfx::Camera>();
  other->setLoc(1000, 0);
  other->setScl(3, 3);
  // The other camera's own scale of 3 is ignored: 1000 ± 400 gives 600 to 1400.
  auto o = cam.getRenderBounds(std::nullopt, other);
  EXPECT_DOUBLE_EQ(o.left, 600);  // the other camera's place, this camera's scale
  EXPECT_DOUBLE_EQ(o.right, 1400);
}

TEST(Nikon, FictionalPositionGrowsWithTrueZoom) {
  auto& cam = freeCamera();
  cam.getCamera()->setLoc(12, -7);
  cam.getCamera()->setScl(2 * kScreenScale, 2 * kScreenScale);
  auto p = cam.getFictional3DPos();
  EXPECT_DOUBLE_EQ(p[0], 12);
  EXPECT_DOUBLE_EQ(p[1], -7);
  // The base height is 600 until it is set, so true zoom 2 gives 1200; with a base of 100 it gives
  // 200.
  EXPECT_NEAR(p[2], 1200, 1e-9);
  cam.setFictionalBaseHeight(100);
  EXPECT_NEAR(cam.getFictional3DPos()[2], 200, 1e-9);
}

TEST(Nikon, LayersCarryTheCameraWhileDriven) {
  auto& cam = Nikon::instance();
  auto a = std::make_shared<platform::gfx::Layer>(platform::gfx::Viewport::pixels(800, 600));
  auto b = std::make_shared<platform::gfx::Layer>(platform::gfx::Viewport::pixels(800, 600));
  cam.setLayers({a, b});
  EXPECT_EQ(a->getCamera(), cam.getCamera());
  EXPECT_EQ(b->fields()["camera"].asObject(), cam.getCamera());
  // The new list replaces the old one: the dropped layer loses the camera and its record field,
  // while the layer in both lists keeps them.
  cam.setLayers({b});
  EXPECT_EQ(a->getCamera(), nullptr);
  EXPECT_TRUE(a->fields()["camera"].isNil());
  EXPECT_EQ(b->getCamera(), cam.getCamera());
  ASSERT_EQ(cam.getLayers().size(), 1u);
}

TEST(Nikon, PostUpdateCallbacksRunEveryFrameInOrder) {
  auto& cam = freeCamera();
  std::vector<std::string> calls;
  double seenScale = 0;
  int first = cam.addPostUpdateCallback([&](double, double, double s) {
    calls.push_back("a");
    seenScale = s;
  });
  cam.addPostUpdateCallback([&](double x, double, double) { calls.push_back("b" + std::to_string(int(x))); });
  cam.moveCamera(3, 0);
  frames(1);
  // Callbacks run in the order they were added and see the location after the move, hence the 3 in
  // the second entry.
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b3"}));
  EXPECT_DOUBLE_EQ(seenScale, 1);
  cam.removePostUpdateCallback(first);
  // A forced run calls the remaining callback without a frame, bringing the total from two to
  // three.
  cam.forceRunSeekPositionCallbacks();
  EXPECT_EQ(calls.back(), "b3");
  EXPECT_EQ(calls.size(), 3u);
}

TEST(Nikon, ElasticStepPullsBackOnlyWhenNoFingerIsDown) {
  auto& cam = Nikon::instance();
  cam.setLimits(-1e5, 1e5, 1e5, -1e5, 0.01, 100);
  cam.setSoftLimits(0, 1000, 2000, 0, 0.01, 100);
  cam.getCamera()->setScl(1, 1);
  cam.getCamera()->setLoc(0, 500);  // left edge of the view at -400: 400 outside
  // The pull is distance × elastic speed × time, 400 × 1 × 0.1 = 40. The view's left edge is then
  // at -360, so it is still out of the soft bounds.
  cam._softLimitCamera(0.1);       // elastic speed 1
  EXPECT_DOUBLE_EQ(camX(), 40);
  EXPECT_TRUE(cam._isOutOfSoftBounds());
  cam.setTouching(true);
  // A finger on the screen suspends the pull, or the camera would slide away under a drag.
  frames(30);
  EXPECT_DOUBLE_EQ(camX(), 40);
  cam.setTouching(false);
  frames(600);
  // The pull weakens as the gap closes, so the camera approaches 400 without an exact arrival; ten
  // seconds bring it well within 1.
  EXPECT_NEAR(camX(), 400, 1);
  cam.getCamera()->setLoc(1000, 500);
  EXPECT_FALSE(cam._isOutOfSoftBounds());

  // The scale eases towards the soft zoom range at rate 5.
  cam.setSoftLimits(0, 1000, 2000, 0, 1.5 / kScreenScale * 1, 3);  // soft min scale 1.5
  cam.getCamera()->setScl(1, 1);
  cam._softLimitCamera(0.1);
  // The gap of 0.5 is closed by 5 × 0.1 = half, giving 1.25. This rate is separate from the
  // elastic speed, which is 1 here.
  EXPECT_NEAR(camScale(), 1 + 0.5 * 0.5, 1e-9);
}

}  // namespace
}  // namespace kelmora
