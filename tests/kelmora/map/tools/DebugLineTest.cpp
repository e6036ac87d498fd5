/*
 * Checks that a debug line is a one-unit image which worldPos stretches, turns and centres between
 * two points, and that destroy takes it out of its layer. One line serves all the cases in turn,
 * so each placing must fully replace the one before.
 */
#include "kelmora/map/tools/DebugLine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelmora;

namespace {

TEST(DebugLine, InvisibleUntilPlacedThenSpansTheSegment) {
  auto layer = std::make_shared<platform::gfx::Layer>();
  auto line = DebugLine::create(layer, {1, 0, 0, 0.5}, 2);
  ASSERT_TRUE(line->prop);
  EXPECT_TRUE(layer->hasProp(line->prop));
  ASSERT_TRUE(line->getImages());
  ASSERT_EQ(line->getImages()->size(), 1u);
  EXPECT_EQ(line->getId(), Value("debug_line"));
  EXPECT_EQ(line->getPriority(), DebugLine::PRIORITY);
  EXPECT_EQ(line->prop->getColor().a, 0) << "nothing shows before worldPos";

  struct Case {
    double x1, y1, x2, y2, angle;
  };
  // The second case has dx 6 and dy 8, so its length is 10, its centre 0, 0 and its angle atan2(8,
  // 6), about 53.13 degrees.
  const Case cases[] = {
      {0, 0, 10, 0, 0}, {-3, -4, 3, 4, 53.130102354156}, {5, 5, 5, -5, -90}, {2, 1, -8, 1, 180},
  };
  for (const auto& c : cases) {
    line->worldPos(c.x1, c.y1, c.x2, c.y2);
    double length = std::hypot(c.x2 - c.x1, c.y2 - c.y1);
    EXPECT_DOUBLE_EQ(line->prop->getLoc().x, (c.x1 + c.x2) / 2);
    EXPECT_DOUBLE_EQ(line->prop->getLoc().y, (c.y1 + c.y2) / 2);
    // Angles are compared modulo a full turn: a rotation of 270 passes for -90, and -180 for 180.
    EXPECT_NEAR(std::remainder(line->prop->getRot() - c.angle, 360), 0, 1e-9);
    EXPECT_DOUBLE_EQ(line->prop->getScl().x, length);
    EXPECT_DOUBLE_EQ(line->prop->getScl().y, 2);
    // The image is one unit long, so the drawn line ends exactly at the two points.
    platform::gfx::Vec2 a = line->prop->modelToWorld(-0.5, 0);
    platform::gfx::Vec2 b = line->prop->modelToWorld(0.5, 0);
    EXPECT_NEAR(a.x, c.x1, 1e-9);
    EXPECT_NEAR(a.y, c.y1, 1e-9);
    EXPECT_NEAR(b.x, c.x2, 1e-9);
    EXPECT_NEAR(b.y, c.y2, 1e-9);
  }
  platform::gfx::Color shown = line->prop->getColor();
  EXPECT_EQ(shown.r, 1);
  EXPECT_EQ(shown.g, 0);
  EXPECT_EQ(shown.a, 0.5);

  line->destroy();
  EXPECT_FALSE(line->prop);
  EXPECT_EQ(layer->propCount(), 0u);
  line->worldPos(0, 0, 1, 1);  // a destroyed line ignores placing
}

TEST(DebugLine, DefaultsToAWhiteLineOfWidthOne) {
  auto line = DebugLine::create(std::make_shared<platform::gfx::Layer>());
  // The segment is 3 long, so a y scale of 1 can only be the width.
  line->worldPos(0, 0, 0, 3);
  EXPECT_EQ(line->prop->getScl().y, 1);
  EXPECT_EQ(line->prop->getColor().a, 1);
  EXPECT_EQ(line->prop->getColor().g, 1);
}

}  // namespace
