// A posed skeleton on a headless screen.
#include <gtest/gtest.h>

#include "lib/spine/AnimationState.h"
#include "lib/spine/SpineTestSupport.h"
#include "platform/gfx/GfxTestSupport.h"

using namespace kelmora;
using namespace ::spine;
using namespace ::spine::test;

namespace {

// A red body square at the origin and a green hand square 20 units along the arm; "raise" turns
// the body a quarter turn so the hand goes up, "fade" makes the hand clear.
const char* kFigure = R"({"bones":[{"name":"root"},{"name":"body","parent":"root"},
    {"name":"arm","parent":"body","x":20}],
  "slots":[{"name":"body","bone":"body","attachment":"square","color":"ff0000ff"},
           {"name":"hand","bone":"arm","attachment":"square","color":"00ff00ff"}],
  "skins":{"default":{"body":{"square":{"width":10,"height":10}},"hand":{"square":{"width":6,"height":6}}}},
  "animations":{
    "raise":{"bones":{"body":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":90}]}}},
    "fade":{"slots":{"hand":{"color":[{"time":0,"color":"00ff00ff"},{"time":1,"color":"00ff0000"}]}}}}})";

class SkeletonFrame : public platform::gfx::test::RenderFixture {};

}  // namespace

TEST_F(SkeletonFrame, PosedSkeletonShowsItsAttachmentsWhereTheBonesAre) {
  auto data = readInline(kFigure, std::make_shared<QuadLoader>());
  auto skeleton = posed(data);
  skeleton->flipY = true;
  skeleton->updateWorldTransform();
  skeleton->addToLayer(layer);

  auto img = frame();
  EXPECT_COLOR_NEAR(at(img, 0, 0), 1, 0, 0, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 20, 0), 0, 1, 0, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 0, 20), 0, 0, 0, 1, 0.02);

  auto state = AnimationState::create(AnimationStateData::create(data));
  ASSERT_TRUE(state->setAnimation("raise", false));
  state->update(1);
  state->apply(*skeleton);
  skeleton->updateWorldTransform();
  img = frame();
  EXPECT_COLOR_NEAR(at(img, 0, 20), 0, 1, 0, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 20, 0), 0, 0, 0, 1, 0.02);

  // Moving the root prop moves the whole skeleton.
  skeleton->prop->setLoc(-15, 0);
  img = frame();
  EXPECT_COLOR_NEAR(at(img, -15, 0), 1, 0, 0, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, -15, 20), 0, 1, 0, 1, 0.02);

  // Halfway through the fade the hand is drawn half transparent over black.
  ASSERT_TRUE(state->setAnimation("fade", false));
  state->update(0.5);
  state->apply(*skeleton);
  skeleton->updateWorldTransform();
  img = frame();
  EXPECT_COLOR_NEAR(at(img, -15, 20), 0, 0.5, 0, 1, 0.03);
}
