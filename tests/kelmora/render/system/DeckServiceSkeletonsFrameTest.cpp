// A built skeleton with an image slot and a text slot on a headless screen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/system/DeckServiceSkeletons.h"
#include "platform/gfx/GfxTestSupport.h"

using namespace kelmora;

namespace {

// Every image is a solid blue square; fonts come from the bundle folder of the source tree.
struct SolidSource : SkeletonPropSource {
  std::string pathForBundleFile(const std::string& name) override { return "tests/lib/spine/data/" + name; }
  std::shared_ptr<platform::gfx::QuadDeck> deckForImage(const std::string&) override {
    auto deck = std::make_shared<platform::gfx::QuadDeck>();
    deck->setTexture(platform::gfx::Texture::solid(4, 4, {0, 0, 1, 1}));
    return deck;
  }
  platform::gfx::FontPtr getFont(const std::string& file, int size, int outline) override {
    const char* src = std::getenv("KEL_SOURCE_DIR");
    return platform::gfx::Font::open(std::string(src ? src : ".") + "/bundle/fonts/" + file, size, outline);
  }
};

class BuiltSkeletonFrame : public platform::gfx::test::RenderFixture {};

}  // namespace

TEST_F(BuiltSkeletonFrame, ImageAndTextSlotsShowWhereTheSkeletonPutsThem) {
  config()["fonts"].set("default", "DejaVuSans-Bold.ttf");
  SkeletonBuilder builder(std::make_shared<SolidSource>());
  Value options = Value::record({{"strings", Value::record({{"label", "F"}})}});
  auto s = builder.spineSkeleton("sign.json", layer, options);
  ASSERT_TRUE(s);
  s->updateWorldTransform();
  auto img = frame();
  if (const char* out = std::getenv("KEL_SKELETON_FRAME_PNG")) img.savePng(out);
  // The board: a blue square 16 wide centred 12 units right of the origin.
  EXPECT_COLOR_NEAR(at(img, 12, 0), 0, 0, 1, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 22, 0), 0, 0, 0, 1, 0.02);
  // The label: white ink somewhere in the text box above the origin, none below the board.
  bool ink = false;
  for (int x = -24; x <= -8 && !ink; ++x) {
    for (int y = -8; y <= 20 && !ink; ++y) ink = at(img, x, y).r > 0.5 && at(img, x, y).b > 0.5;
  }
  EXPECT_TRUE(ink);
}
