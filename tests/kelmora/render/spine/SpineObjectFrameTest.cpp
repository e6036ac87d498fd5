// A SpineObject's pose on a headless screen.
#include <gtest/gtest.h>

#include "SpineObjectTestSupport.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/gfx/GfxTestSupport.h"

using namespace kelmora;

namespace {
class SpineObjectFrame : public platform::gfx::test::RenderFixture {};
}  // namespace

TEST_F(SpineObjectFrame, ThePoseOfTheCurrentTrackTimeIsDrawn) {
  spinetest::useTestSkeletons(true);
  Value settings = Value::record({{"spine", Value::record({{"file", "spine/badge.json"}})}});
  auto o = kelmora::spine::SpineObject::create(layer, settings);
  o->setAnimation("move");
  o->setStartTime(1, 2);  // the icon halfway: 10 + 20 units right of the origin
  o->forceUpdate();
  auto img = frame();
  // Every image is solid blue: the 40-unit frame around the origin, the 20 x 10 icon at x = 30.
  EXPECT_COLOR_NEAR(at(img, 0, 0), 0, 0, 1, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 30, 0), 0, 0, 1, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 30, 10), 0, 0, 0, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, -25, 0), 0, 0, 0, 1, 0.02);
}

TEST_F(SpineObjectFrame, AScissorRectClipsTheSkeletonAndEveryOverride) {
  auto source = spinetest::useTestSkeletons(true);
  source->colors["star.png"] = {1, 0, 0, 1};
  Value settings = Value::record({{"spine", Value::record({{"file", "spine/badge.json"}})}});
  auto o = kelmora::spine::SpineObject::create(layer, settings);
  o->setAnimation("move");  // holds the icon at its setup place: x 0..20, y -5..5
  o->setAttachment("icon", "star.png");
  o->setAttachment("frame", Value::record({{"spine", Value::record({{"file", "spine/badge.json"}})}}));
  o->forceUpdate();
  auto img = frame();
  EXPECT_COLOR_NEAR(at(img, 15, 0), 1, 0, 0, 1, 0.02);   // the image override
  EXPECT_COLOR_NEAR(at(img, 15, 15), 0, 0, 1, 1, 0.02);  // the nested skeleton's frame
  EXPECT_COLOR_NEAR(at(img, -15, 0), 0, 0, 1, 1, 0.02);

  // Only the left half stays.
  o->setScissorRect(std::make_shared<platform::gfx::ScissorRect>(-32, -32, 0, 32));
  img = frame();
  EXPECT_COLOR_NEAR(at(img, 15, 0), 0, 0, 0, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 15, 15), 0, 0, 0, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, -15, 0), 0, 0, 1, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, -15, 15), 0, 0, 1, 1, 0.02);
}
