// Touch records: the event update, the move and tap thresholds by screen width, flags, world
// positions and the info line.
#include <gtest/gtest.h>

#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/core/Switches.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

using T = Touch::TYPE;

// Pins the numbers behind the type names, since several names share one value: Release, Up and
// TOUCH_UP are all 2. Code that compares types as plain integers depends on them.
TEST(Touch, TypeNamesAndStatics) {
  EXPECT_EQ(T::Down, 0);
  EXPECT_EQ(T::TOUCH_DOWN, 0);
  EXPECT_EQ(T::Move, 1);
  EXPECT_EQ(T::TOUCH_MOVE, 1);
  EXPECT_EQ(T::Release, 2);
  EXPECT_EQ(T::Up, 2);
  EXPECT_EQ(T::TOUCH_UP, 2);
  EXPECT_EQ(T::Cancel, 3);
  EXPECT_EQ(T::TOUCH_CANCEL, 3);
  EXPECT_EQ(T::WheelMove, 4);
  EXPECT_EQ(T::WHEEL_MOVE, 4);
  EXPECT_EQ(Touch::MOVE_DELTA, 5);
  EXPECT_EQ(Touch::CALLBACK_DELTA, 100);
  EXPECT_EQ(Touch::POSITIVE_CALLBACK().call(), Value(true));
  EXPECT_STREQ(Touch::staticClass().name, "kelmora.touches.Touch");
}

TEST(Touch, NewRecordAndEventUpdate) {
  // Moves the clock on before the record exists, so the elapsed time of 0 below shows that it
  // counts from the record's creation and not from the engine's start.
  Engine::get().step(2);
  Touch t(Value(3), {10, 20}, T::Down);
  EXPECT_EQ(t.getId(), Value(3));
  EXPECT_EQ(t.getTouchType(), T::Down);
  EXPECT_EQ(t.getScreenPosition(), (TouchPoint{10, 20}));
  EXPECT_EQ(t.getInitialPosition(), (TouchPoint{10, 20}));
  EXPECT_EQ(t.getDistance(), (TouchPoint{0, 0}));
  EXPECT_FALSE(t.isHandled());
  EXPECT_FALSE(t.isDismissed());
  EXPECT_FALSE(t.isCamera());
  EXPECT_TRUE(t.canSelect());
  EXPECT_FALSE(t.isMouse());
  EXPECT_FALSE(t.hasWheelDelta());
  EXPECT_EQ(t.getElapsedTime(), 0);
  Engine::get().step(0.25);
  EXPECT_DOUBLE_EQ(t.getElapsedTime(), 0.25);

  // The position table is the record's own and is overwritten in place.
  TouchPoint* pos = &t.getPosition();
  // The address of the position is taken before the update and compared after it, so a caller
  // holding that reference sees the new coordinates without asking again.
  EXPECT_EQ(&t.update(T::Move, {13, 16}), &t);
  EXPECT_EQ(pos, &t.getScreenPosition());
  EXPECT_EQ(*pos, (TouchPoint{13, 16}));
  t.update(T::Move, {12, 18});
  // Distance adds up the absolute steps per axis: (10, 20) to (13, 16) gives 3 and 4, then on to
  // (12, 18) adds 1 and 2.
  EXPECT_EQ(t.getDistance(), (TouchPoint{4, 6}));
  // A Down moves the record without adding to its path.
  t.update(T::Down, {100, 100});
  EXPECT_EQ(t.getDistance(), (TouchPoint{4, 6}));
  EXPECT_EQ(t.getType(), T::Down);
  auto [dx, dy] = t.getRealDistance();
  // Real distance is the initial position minus the current one, so a finger that went right and
  // down has negative values: 10 - 100 = -90 and 20 - 100 = -80.
  EXPECT_EQ(dx, -90);
  EXPECT_EQ(dy, -80);
  t.resetDistance();
  EXPECT_EQ(t.getDistance(), (TouchPoint{0, 0}));
}

// Both limits grow in proportion to the screen width: a touch has moved beyond 10 at 1024, 20 at
// 2048 and 5 at 512, and stops being a tap beyond 100, 200 and 50. The limit itself still counts
// as within. Each axis is compared alone, so 100 by 100 at width 1024 remains a tap although its
// diagonal is longer than 100.
TEST(Touch, ThresholdsScaleWithScreenWidth) {
  struct Case {
    const char* width;
    double dx, dy;
    bool moved, tap;
  };
  const Case cases[] = {
      {"1024", 10, 0, false, true},     {"1024", 10.5, 0, true, true},   {"1024", 0, 10.5, true, true},
      {"1024", 100, 100, true, true},   {"1024", 0, 100.5, true, false}, {"2048", 20, 20, false, true},
      {"2048", 20.5, 0, true, true},    {"2048", 200, 0, true, true},    {"2048", 201, 0, true, false},
      {"512", 5, 5, false, true},       {"512", 5.5, 0, true, true},     {"512", 50.5, 0, true, false},
  };
  for (const auto& c : cases) {
    Services::get().resetAll();  // the screen size is fixed at its first request
    ScopedSwitch width("_SCREEN_WIDTH", c.width);
    Touch t(Value(1), {0, 0}, T::Down);
    t.update(T::Move, {c.dx, c.dy});
    EXPECT_EQ(t.hasMoved(), c.moved) << c.width << " " << c.dx << "," << c.dy;
    EXPECT_EQ(t.canTouchUI(), c.tap) << c.width << " " << c.dx << "," << c.dy;
  }
}

TEST(Touch, PathLengthNotDisplacementAndSetMoved) {
  ScopedSwitch width("_SCREEN_WIDTH", "512");
  Touch t(Value(1), {50, 50}, T::Down);
  t.update(T::Move, {54, 50});
  t.update(T::Move, {50, 50});
  // Four to the right and four back add up to 8, above the limit of 5 at this width, although the
  // finger is back where it began.
  EXPECT_EQ(t.getDistance(), (TouchPoint{8, 0}));
  EXPECT_TRUE(t.hasMoved());
  EXPECT_EQ(t.getRealDistance(), (std::pair<double, double>{0, 0}));

  // The moved state is not a flag of its own but follows from the path, so clearing it empties the
  // distance.
  t.setMoved(false);
  EXPECT_FALSE(t.hasMoved());
  EXPECT_EQ(t.getDistance(), (TouchPoint{0, 0}));
  t.setMoved(true);
  // Setting it writes a path just over the limit on both axes, here 5 + 1 = 6.
  EXPECT_EQ(t.getDistance(), (TouchPoint{6, 6}));
  EXPECT_TRUE(t.hasMoved());
}

TEST(Touch, WorldPositionsUseTheLayerAndAScratchTable) {
  auto layer = std::make_shared<platform::gfx::Layer>(platform::gfx::Viewport::pixels(200, 100));
  Touch t(Value(1), {150, 30}, T::Down);
  // Computed as a separate value before the touch moves, so it can show later that the scratch
  // table was not rewritten.
  platform::gfx::Vec2 expected = layer->wndToWorld(150, 30);
  // Bound by reference on purpose: the table behind it is reused between calls, so a caller who
  // needs the value later must copy it or ask for a fresh one.
  const TouchPoint& scratch = t.getWorldPosition(layer);
  EXPECT_EQ(scratch, expected);
  EXPECT_EQ(t.getWorldPosition(layer, false), expected);
  t.update(T::Move, {0, 0});
  TouchPoint fresh = t.getWorldPosition(layer, true);
  EXPECT_EQ(fresh, layer->wndToWorld(0, 0));
  EXPECT_EQ(scratch, expected);  // a fresh table leaves the scratch alone
  EXPECT_EQ(t.getLayerPosition(layer), (std::pair<double, double>{fresh.x, fresh.y}));
  // Without a layer there is nothing to convert with, and both calls answer zero rather than fail.
  EXPECT_EQ(t.getLayerPosition(nullptr), (std::pair<double, double>{0, 0}));
  EXPECT_EQ(t.getWorldPosition(nullptr), (TouchPoint{0, 0}));
}

TEST(Touch, FlagsAndInitialSlot) {
  // An id is a Value and need not be a number.
  Touch t(Value("mousemove"), {0, 0}, T::Move);
  t.setHandled(true);
  t.setDismissed(true);
  t.setCamera(true);
  t.setCanSelect(false);
  t.setIsMouse(true);
  t.setWheelDelta(-1);
  EXPECT_TRUE(t.isHandled() && t.isDismissed() && t.isCamera() && t.isMouse());
  EXPECT_FALSE(t.canSelect());
  EXPECT_EQ(t.getWheelDelta(), -1);
  auto slot = std::make_shared<Object>();
  t.setInitialTouchUI(slot);
  EXPECT_EQ(t.getInitialTouchUI(), slot);
  slot.reset();
  EXPECT_EQ(t.getInitialTouchUI(), nullptr);  // held weakly
  t.setPosition(4, 5);
  t.setInitialPosition(1, 2);
  EXPECT_EQ(t.getPosition(), (TouchPoint{4, 5}));
  EXPECT_EQ(t.getInitialPosition(), (TouchPoint{1, 2}));
}

TEST(Touch, InfoLine) {
  test::LogCapture capture;
  // The fractions show that coordinates are cut and not rounded: 10.7 is printed as 10, while the
  // elapsed time keeps six decimals.
  Touch t(Value(3), {10.7, 20.2}, T::Down);
  Engine::get().step(0.25);
  t.printInfo();
  EXPECT_TRUE(capture.containsFrom("kelmora.touches.Touch",
                                   "Touch: id[3], screenPosition[10, 20], isHandled[false], isHDismissed[false], "
                                   "touchType[0], elasedTime[0.250000]",
                                   LogLevel::Info));
}

}  // namespace
}  // namespace kelmora
