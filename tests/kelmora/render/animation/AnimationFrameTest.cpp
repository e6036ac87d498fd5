// A frame animation on a headless screen: the frame that shows changes with time, at the main
// prop's size and offset, and a mirrored animation shows its image the other way round.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kelmora/render/animation/AnimationController.h"
#include "kelmora/render/animation/AnimationTestSupport.h"
#include "platform/gfx/GfxTestSupport.h"

namespace kelmora {
namespace {

class AnimationFrame : public platform::gfx::test::RenderFixture {
 protected:
  test::AnimationBundle files;
};

TEST_F(AnimationFrame, FramesShowInTurnWhereTheOffsetPutsThem) {
  // Every frame is an 8 × 8 image; left half red, right half of the frame's own colour.
  for (int k = 1; k <= 2; ++k) {
    test::Rgba8 own = test::frameColor("1", k);
    files.bundle.image("anim/1_" + std::to_string(k) + ".png", 8, 8, [own](int x, int) {
      return x < 4 ? test::Rgba8{255, 0, 0, 255} : own;
    });
  }
  DeckService::instance().initService();

  auto prop = test::mainProp(layer, 16, 16, Value::list({-20, 0}));
  auto controller = AnimationController::create(test::animationCfg("playback.json"), prop);
  controller->set("hop");  // frames 1 and 2, 0.5 s each, no offset of its own
  auto img = frame();
  if (const char* out = std::getenv("KEL_ANIMATION_FRAME_PNG")) img.savePng(out);
  // Centred at (-20, 0), 16 wide: red on the left, frame 1's colour on the right.
  EXPECT_COLOR_NEAR(at(img, -24, 0), 1, 0, 0, 1, 0.05);
  EXPECT_COLOR_NEAR(at(img, -16, 0), 1, 40 / 255.0, 0, 1, 0.05);
  EXPECT_COLOR_NEAR(at(img, -20, 12), 0, 0, 0, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 20, 0), 0, 0, 0, 1, 0.02);

  controller->update(0.5);
  img = frame();
  EXPECT_COLOR_NEAR(at(img, -16, 0), 1, 80 / 255.0, 0, 1, 0.05);

  // Mirrored, with the animation's offset (10, 5) negated in x: centred at (10, 5) from the
  // prop offset (-20, 0), red now on the right.
  controller->set("mirror");
  img = frame();
  EXPECT_COLOR_NEAR(at(img, 14, 5), 1, 0, 0, 1, 0.05);
  EXPECT_COLOR_NEAR(at(img, 6, 5), 1, 40 / 255.0, 0, 1, 0.05);
  EXPECT_COLOR_NEAR(at(img, -16, 0), 0, 0, 0, 1, 0.02);

  controller->destroy();
  img = frame();
  EXPECT_COLOR_NEAR(at(img, 14, 5), 0, 0, 0, 1, 0.02);
}

}  // namespace
}  // namespace kelmora
