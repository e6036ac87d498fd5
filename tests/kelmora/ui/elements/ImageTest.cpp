/*
 * Checks the image element both by its state and by the pixels it draws. The fixture adds a
 * two-coloured picture to the test bundle, renders the layer and reads back the window, so
 * orientation and extent are judged from real output. Other checks follow a texture, UV or size
 * change from the element to its deck and on to its prop.
 */
#include "kelmora/ui/elements/Image.h"

#include <gtest/gtest.h>

#include "kelmora/ui/UIFactory.h"
#include "kelmora/ui/UiTestSupport.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"

namespace kelmora::ui {
namespace {

class ImageTest : public test::UiTest {
 protected:
  // The base set-up comes first, as it creates the window and the layer that frame() renders.
  void SetUp() override {
    UiTest::SetUp();
    // Red top half, green bottom half.
    bundle.image("halves.png", 8, 8, [](int, int y) -> kelmora::test::Rgba8 {
      // Row 0 is the top of the picture, so rows 0 to 3 are red and rows 4 to 7 green.
      return y < 4 ? kelmora::test::Rgba8{255, 0, 0, 255} : kelmora::test::Rgba8{0, 255, 0, 255};
    });
  }
  // Draws the fixture's layer alone and returns the result; call it again after each change,
  // because a captured image does not follow the element.
  platform::gfx::Image frame() {
    platform::gfx::Stage::instance().setRenderTable({layer});
    platform::gfx::Stage::instance().render();
    return platform::gfx::Window::get().capture();
  }
  // World point (x, y) of the 200 × 100 window.
  static platform::gfx::Color at(const platform::gfx::Image& img, int x, int y) {
    // World coordinates have their origin in the window's middle with y up, pixels start at the
    // top left with y down. World (-80, 45) is pixel (20, 4).
    return img.at(x + static_cast<int>(W) / 2, static_cast<int>(H) / 2 - 1 - y);
  }
};

TEST_F(ImageTest, TextureCoversTheElementUprightAndFlipsWithTheUV) {
  // 40 × 20 at the window's top-left corner: world x −100..−60, y 30..50.
  auto image = std::dynamic_pointer_cast<Image>(
      UIFactory().createUI(json(R"({"typeId": "image", "size": [40, 20], "texture": ""})")));
  ASSERT_TRUE(image);
  EXPECT_FALSE(image->getDeck()) << "the empty name leaves the image without a deck";
  image->setTexture("halves.png");
  ASSERT_TRUE(image->getDeck());
  // The deck takes the element's width of 40, not the picture's 8 pixels.
  EXPECT_EQ(image->getDeck()->rect().xMax, 40);
  image->show(layer);
  platform::gfx::Image img = frame();
  // The element covers pixel rows 0 to 19. World y 45 is row 4, in the red half, and y 35 is row
  // 14, in the green half.
  EXPECT_NEAR(at(img, -80, 45).r, 1, 0.02);
  EXPECT_NEAR(at(img, -80, 35).g, 1, 0.02);
  EXPECT_NEAR(at(img, -50, 45).r, 0, 0.02) << "nothing right of the element";
  image->setUV(0, 0, 1, 1);
  img = frame();
  EXPECT_NEAR(at(img, -80, 45).g, 1, 0.02) << "upside down";
  EXPECT_NEAR(at(img, -80, 35).r, 1, 0.02);
  // A size change reaches the deck.
  image->setSize(80, 20);
  EXPECT_EQ(image->getDeck()->rect().xMax, 80);
}

TEST_F(ImageTest, DescriptionKeysAndTextureChanges) {
  // Type and blend mode are given in capitals here, against "image" elsewhere: the type's case
  // does not matter.
  auto image = std::dynamic_pointer_cast<Image>(UIFactory().createUI(
      json(R"({"typeId": "IMAGE", "size": [4, 4], "texture": "halves.png", "uv": [0, 0, 0.5, 0.5], "blendmode": "ADD"})")));
  ASSERT_TRUE(image && image->getDeck());
  EXPECT_EQ(image->getTexture(), "halves.png");
  EXPECT_EQ(image->getUV(), (std::array<double, 4>{0, 0, 0.5, 0.5}));
  EXPECT_EQ(image->getProps()[0]->getBlendMode(), platform::gfx::BlendMode::Add);
  EXPECT_EQ(image->getProps()[0]->getDeck(), image->getDeck());
  image->setMultitexture({Value("halves.png"), Value("halves.png")});
  // The same name given twice still makes two textures; duplicates are not merged.
  EXPECT_EQ(image->getDeck()->textures().size(), 2u);
  image->setTexture("");
  // Clearing the texture must also take the deck off the prop, or the old picture would go on
  // being drawn.
  EXPECT_FALSE(image->getProps()[0]->getDeck());
  // A missing key clears the image.
  auto bare = std::dynamic_pointer_cast<Image>(UIFactory().createUI(json(R"({"typeId": "image"})")));
  EXPECT_FALSE(bare->getDeck());
  // setImage takes a full path instead of a bundle name, and leaves the texture name empty.
  bare->setImage(bundle.bundle() + "halves.png");
  EXPECT_TRUE(bare->getDeck());
  EXPECT_TRUE(bare->getTexture().empty());
}

}  // namespace
}  // namespace kelmora::ui
