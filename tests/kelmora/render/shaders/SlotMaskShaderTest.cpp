// The slot mask: a full-window white quad clipped to the mask prop's rectangle, read back.
#include "kelmora/render/shaders/SlotMaskShader.h"

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/gfx/GfxTestSupport.h"
#include "platform/os/DeviceFacts.h"

namespace kelmora {
namespace {
using platform::gfx::Window;
using platform::gfx::test::quad;

// Only masked goes into the layer and is drawn; maskProp merely lends its place and its bone to
// the mask, so moving it never shows directly.
class SlotMask : public platform::gfx::test::RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    camera = std::make_shared<platform::gfx::Camera>();
    layer->setCamera(camera);
    mask = std::make_shared<spine::MaskShader>(camera);
    masked = quad(400, 400);
    masked->setShader(mask->getShader());
    layer->insertProp(masked);
    maskProp = quad(1, 1);
    // The test keeps the same transform that the prop holds in its "bone" field, so a later setRot
    // on it reaches the mask without linking again.
    bone = std::make_shared<platform::gfx::Transform>();
    maskProp->fields().set("bone", Value(bone));
  }
  // Links, steps one frame (the task writes the uniforms and the stage draws), reads back.
  platform::gfx::Image run() {
    mask->linkProp(maskProp, layer);
    Engine::get().step(1.0 / 60);
    return Window::get().capture();
  }
  // The quad is white, so the red channel of the read-back pixel serves as the mask's alpha.
  float alphaAt(const platform::gfx::Image& img, double x, double y) { return at(img, x, y).r; }

  platform::ScopedDeviceFacts device{platform::FakeDeviceFacts::asIPhone({W, H})};
  platform::gfx::CameraPtr camera;
  std::shared_ptr<spine::MaskShader> mask;
  platform::gfx::PropPtr masked, maskProp;
  platform::gfx::TransformPtr bone;
};

TEST_F(SlotMask, InsideShowsTheRimFadesOverOnePixel) {
  // Half the width is 5, so the alpha falls from 1 at x = 5 to 0 at x = 6. Pixels are sampled at
  // their centres: 5.5 gives 0.5 and 6.5 gives 0.
  mask->getSizeColor() = {10, 10, 1, 1};
  platform::gfx::Image img = run();
  EXPECT_NEAR(alphaAt(img, 0, 0), 1, 0.01);
  EXPECT_NEAR(alphaAt(img, 4, 0), 1, 0.01);    // pixel centre 4.5: inside
  EXPECT_NEAR(alphaAt(img, 5, 0), 0.5, 0.01);  // half a pixel outside the edge
  EXPECT_NEAR(alphaAt(img, 6, 0), 0, 0.01);
  EXPECT_NEAR(alphaAt(img, 0, 6), 0, 0.01);
  EXPECT_TRUE(mask->isLinked());
}

TEST_F(SlotMask, CameraZoomHalvesAndBoneRotationSwaps) {
  mask->getSizeColor() = {20, 4, 1, 1};
  // A camera scale of 2 shows the 20 × 4 mask at half size, so its right edge is at 5: centre 4.5
  // is inside, 6.5 is past the fade.
  camera->setScl(2);
  platform::gfx::Image img = run();
  EXPECT_NEAR(alphaAt(img, 4, 0), 1, 0.01);  // 10 × 2 on screen
  EXPECT_NEAR(alphaAt(img, 6, 0), 0, 0.01);
  camera->setScl(1);
  bone->setRot(90);
  // The mask is still linked, so a plain step is enough to refresh the uniforms; the capture would
  // otherwise show the frame drawn before the rotation.
  Engine::get().step(1.0 / 60);
  img = Window::get().capture();
  EXPECT_NEAR(alphaAt(img, 0, 8), 1, 0.01);  // 4 × 20 on screen
  EXPECT_NEAR(alphaAt(img, 8, 0), 0, 0.01);
}

TEST_F(SlotMask, FollowsTheMaskPropUntilUnlinked) {
  mask->getSizeColor() = {6, 6, 1, 1};
  platform::gfx::Image img = run();
  EXPECT_NEAR(alphaAt(img, 0, 0), 1, 0.01);
  maskProp->setLoc(20, -10);
  Engine::get().step(1.0 / 60);
  img = Window::get().capture();
  EXPECT_NEAR(alphaAt(img, 20, -10), 1, 0.01);
  EXPECT_NEAR(alphaAt(img, 0, 0), 0, 0.01);
  // A null prop unlinks. The next move to (-20, 0) must then leave the lit spot at (20, -10).
  mask->linkProp(nullptr, nullptr);
  EXPECT_FALSE(mask->isLinked());
  maskProp->setLoc(-20, 0);
  // The steps give the linking task room to end, which the empty scheduler confirms below.
  Engine::get().stepFrames(2, 1.0 / 60);
  img = Window::get().capture();
  EXPECT_NEAR(alphaAt(img, 20, -10), 1, 0.01);  // the uniforms stay where they were
  EXPECT_EQ(Engine::get().scheduler().size(), 0u);
}

TEST_F(SlotMask, BeforeTheFirstTransformOnlyTheCentreRimShows) {
  // No size is set here, so the shader draws with the values it was built with.
  platform::gfx::Image img = run();
  EXPECT_LT(alphaAt(img, 0, 0), 0.5);
  EXPECT_NEAR(alphaAt(img, 2, 0), 0, 0.01);
  EXPECT_NEAR(alphaAt(img, -3, 3), 0, 0.01);
}

}  // namespace
}  // namespace kelmora
