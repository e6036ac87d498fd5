// The blur on headless frames: nested pushes, the refused pop, the buffers it adds, and a world
// that blurs while the interface stays sharp.
#include "kelmora/render/shaders/BlurShader.h"

#include <gtest/gtest.h>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/startup/Globals.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

constexpr int W = 64, H = 64;

platform::gfx::PropPtr rect(double xMin, double yMin, double xMax, double yMax, platform::gfx::Color c) {
  auto deck = std::make_shared<platform::gfx::QuadDeck>();
  deck->setRect(xMin, yMin, xMax, yMax);
  auto p = std::make_shared<platform::gfx::Prop>();
  p->setDeck(deck);
  p->setColor(c);
  return p;
}

class BlurShaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Globals::set("_SCREEN_WIDTH", W);
    Globals::set("_SCREEN_HEIGHT", H);
    auto& rs = RenderService::instance();
    rs.setLoadingLock([](bool) {});
    rs.createWindow({W, H});
    rs.initializeMainFrameBuffer();
    // The world: left half white, right half black (both opaque).
    world = rs.createLayer();
    world->insertProp(rect(-32, -32, 0, 32, {1, 1, 1, 1}));
    world->insertProp(rect(0, -32, 32, 32, {0, 0, 0, 1}));
    // A HUD bar across the middle with a sharp edge at x = 0: red on the left, nothing right.
    hud = rs.createLayer("HUD");
    hud->insertProp(rect(-32, -4, 0, 4, {1, 0, 0, 1}));
    rs.setLayers({world, hud});
    rs.hideLoadingScreen();
  }
  platform::gfx::Image frame() {
    platform::gfx::Stage::instance().render();
    return platform::gfx::Window::get().capture();
  }
  static platform::gfx::Color at(const platform::gfx::Image& img, int x, int y) { return img.at(x + W / 2, H / 2 - 1 - y); }
  platform::gfx::LayerPtr world, hud;
};

TEST_F(BlurShaderTest, TheDivisorComesFromTheConfigurationWhenBuilt) {
  EXPECT_EQ(BlurShader::instance().getDivisor(), 4);
  Services::get().resetAll();
  config().set("blur", Value::record({{"ui_scale", 8}}));
  EXPECT_EQ(BlurShader::instance().getDivisor(), 8);
}

TEST_F(BlurShaderTest, PushesNestAndAPopTooManyIsRefused) {
  auto& blur = BlurShader::instance();
  auto& rs = RenderService::instance();
  blur.init("HUD");
  auto main = rs.getMainFrameBuffer();
  ASSERT_TRUE(blur.getLayer());
  EXPECT_EQ(RenderService::layerName(blur.getLayer()), "HUD");
  EXPECT_EQ(rs.getLayer("HUD"), hud);  // the blur layer is not put into the order
  EXPECT_EQ(blur.getFirstPass()->getBuffer()->width(), W / 4);
  EXPECT_TRUE(blur.getFirstPass()->isOffscreen());
  EXPECT_EQ(blur.getFirstPass()->getTextures()[0], main->getBuffer());  // the source
  EXPECT_EQ(blur.getHorizontalBlur()->uniform("texelWidthOffset"), std::vector<float>{4.0f / W});
  EXPECT_EQ(blur.getVerticalBlur()->uniform("texelHeightOffset"), std::vector<float>{4.0f / H});
  // The main quad: own texture, the mask, the blurred copy; still unblurred.
  const auto& slots = main->getProp()->getDeck()->textures();
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[1], main->getBuffer());
  EXPECT_EQ(slots[2], blur.getSecondPass()->getBuffer());
  EXPECT_FALSE(main->getProp()->getShader());
  EXPECT_EQ(rs.getFrameBuffers().size(), 1u);

  blur.push();
  blur.getLayer()->fields()["pushBlur"].call();
  EXPECT_EQ(blur.getBlurCount(), 2);
  EXPECT_EQ(rs.getFrameBuffers(), (std::vector<FrameBufferPtr>{main, blur.getFirstPass(), blur.getSecondPass()}));
  EXPECT_EQ(main->getProp()->getShader(), blur.getShader());
  // Off-screen: the screen order is unchanged.
  EXPECT_EQ(rs.getScreenOrder(), (std::vector<platform::gfx::LayerPtr>{main->getLayer(), hud, rs.getSystemLayer()}));

  blur.pop();
  EXPECT_EQ(blur.getBlurCount(), 1);
  EXPECT_EQ(rs.getFrameBuffers().size(), 3u);
  blur.getLayer()->fields()["popBlur"].call();
  EXPECT_EQ(blur.getBlurCount(), 0);
  EXPECT_EQ(rs.getFrameBuffers(), (std::vector<FrameBufferPtr>{main}));
  EXPECT_FALSE(main->getProp()->getShader());

  test::LogCapture logs;
  blur.pop();
  EXPECT_TRUE(logs.contains("Tried to pop blur layer too far", LogLevel::Warn));
  EXPECT_EQ(blur.getBlurCount(), 0);
}

TEST_F(BlurShaderTest, BeforeInitPushAndPopDoNothingQuietly) {
  auto& blur = BlurShader::instance();
  test::LogCapture logs;
  blur.push();
  blur.pop();
  EXPECT_FALSE(logs.contains("Tried to pop blur layer too far", LogLevel::Warn));
  EXPECT_EQ(blur.getBlurCount(), 0);
  EXPECT_EQ(RenderService::instance().getFrameBuffers().size(), 1u);
}

TEST_F(BlurShaderTest, TheWorldBlursAndTheInterfaceStaysSharp) {
  auto& blur = BlurShader::instance();
  blur.init("HUD", RenderService::instance().getMainFrameBuffer()->getBuffer());
  platform::gfx::Image sharp = frame();
  EXPECT_NEAR(at(sharp, -2, 20).r, 1, 0.02);
  EXPECT_NEAR(at(sharp, 1, 20).r, 0, 0.02);

  blur.push();
  platform::gfx::Image blurred = frame();
  // Next to the white / black edge the world is now grey on both sides.
  double left = at(blurred, -2, 20).r, right = at(blurred, 1, 20).r;
  EXPECT_LT(left, 0.95);
  EXPECT_GT(right, 0.05);
  EXPECT_GT(left, right);
  // Far from the edge it keeps its colour.
  EXPECT_NEAR(at(blurred, -28, 20).r, 1, 0.05);
  EXPECT_NEAR(at(blurred, 28, 20).r, 0, 0.05);
  // The HUD's own edge at x = 0 is untouched.
  EXPECT_NEAR(at(blurred, -1, 0).r, 1, 0.02);
  EXPECT_NEAR(at(blurred, -1, 0).g, 0, 0.02);
  EXPECT_NEAR(at(blurred, 1, 0).r, at(blurred, 1, 20).r, 0.05);

  blur.pop();
  platform::gfx::Image again = frame();
  EXPECT_NEAR(at(again, -2, 20).r, 1, 0.02);
  EXPECT_NEAR(at(again, 1, 20).r, 0, 0.02);
}

}  // namespace
}  // namespace kelmora
