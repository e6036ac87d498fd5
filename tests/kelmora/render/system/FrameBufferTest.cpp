// Frame buffers on headless frames: sizes and divisors, the quad that shows the buffer, shaders
// and multi-textures, and inert buffers made without a size.
#include "kelmora/render/system/FrameBuffer.h"

#include <gtest/gtest.h>

#include "platform/gfx/GfxTestSupport.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"

namespace kelmora {
namespace {

using platform::gfx::test::square;

// The divisor applies to pixels only: 1136 / 4 = 284 and 640 / 4 = 160, while the quad still spans
// the full size around its centre, from -568 to 568 and from -320 to 320.
TEST(FrameBuffer, ADivisorShrinksTheBufferButNotItsQuad) {
  auto fb = FrameBuffer::create(platform::gfx::Vec2{1136, 640}, {}, 4);
  ASSERT_TRUE(fb->getBuffer());
  EXPECT_EQ(fb->getBuffer()->width(), 284);
  EXPECT_EQ(fb->getBuffer()->height(), 160);
  auto deck = std::dynamic_pointer_cast<platform::gfx::QuadDeck>(fb->getProp()->getDeck());
  ASSERT_TRUE(deck);
  EXPECT_EQ(deck->rect().xMin, -568);
  EXPECT_EQ(deck->rect().yMax, 320);
  // The viewport joins both sizes: width in the buffer's pixels, scale in full units. Layers drawn
  // into the buffer can thus keep the coordinates of the full size.
  EXPECT_EQ(fb->getViewport().width, 284);
  EXPECT_EQ(fb->getViewport().scaleX, 1136);
  EXPECT_EQ(fb->getViewport().scaleY, 640);
  // The buffer redraws its own layer until told otherwise.
  ASSERT_EQ(fb->getRenderTable().size(), 1u);
  EXPECT_EQ(fb->getRenderTable()[0], fb->getLayer());
  EXPECT_TRUE(fb->getLayer()->hasProp(fb->getProp()));
  // With no textures given, the list holds the buffer's own texture.
  ASSERT_EQ(fb->getTextures().size(), 1u);
  EXPECT_EQ(fb->getTextures()[0], fb->getBuffer());
  // Alpha 0 keeps the parts of the buffer where nothing is drawn transparent.
  EXPECT_EQ(fb->getBuffer()->clearColor().a, 0);
  EXPECT_FALSE(fb->isOffscreen());
}

TEST(FrameBuffer, TexturesFillTheFurtherSlotsOfTheQuad) {
  auto a = platform::gfx::Texture::solid(2, 2, {1, 0, 0, 1});
  auto b = platform::gfx::Texture::solid(2, 2, {0, 1, 0, 1});
  auto shown = platform::gfx::Texture::solid(2, 2, {0, 0, 1, 1});
  // The last argument takes the first slot in place of the buffer's texture, and the list follows
  // it in order.
  auto fb = FrameBuffer::create(platform::gfx::Vec2{64, 64}, {a, b}, 1, shown);
  const auto& slots = fb->getProp()->getDeck()->textures();
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[0], shown);
  EXPECT_EQ(slots[1], a);
  EXPECT_EQ(slots[2], b);
  // The list is returned as it was given, without the texture shown in the first slot.
  EXPECT_EQ(fb->getTextures(), (std::vector<platform::gfx::TexturePtr>{a, b}));

  auto plain = FrameBuffer::create(platform::gfx::Vec2{64, 64});
  // Textures added later also go behind the first slot, which keeps the buffer.
  plain->setupMultiTexture({a});
  const auto& s2 = plain->getProp()->getDeck()->textures();
  ASSERT_EQ(s2.size(), 2u);
  EXPECT_EQ(s2[0], plain->getBuffer());
  EXPECT_EQ(s2[1], a);
  EXPECT_EQ(plain->getTextures().size(), 2u);
}

// Buffer, layer and prop are all null here, so the setters called below must cope without them.
TEST(FrameBuffer, WithoutASizeItIsInert) {
  FrameBuffer fb(std::nullopt);
  EXPECT_FALSE(fb.getBuffer());
  EXPECT_FALSE(fb.getLayer());
  EXPECT_FALSE(fb.getProp());
  fb.setShader(nullptr);
  fb.setupMultiTexture({platform::gfx::Texture::solid(1, 1, {1, 1, 1, 1})});
  fb.setRenderTable({});
  EXPECT_TRUE(fb.getRenderTable().empty());
}

TEST(FrameBuffer, ItsQuadShowsWhatWasDrawnIntoItUpright) {
  ASSERT_TRUE(platform::gfx::Window::get().open("test", 64, 64));
  auto fb = FrameBuffer::create(platform::gfx::Vec2{64, 64});
  auto half = FrameBuffer::create(platform::gfx::Vec2{64, 64}, {}, 2);
  // The layer takes the buffer's viewport, so that its units run from -32 to 32 with y upwards, as
  // in the window.
  auto world = std::make_shared<platform::gfx::Layer>(fb->getViewport());
  world->insertProp(square(-16, 16, 16, {1, 0, 0, 1}));  // top left
  world->insertProp(square(16, -16, 16, {0, 1, 0, 1}));  // bottom right
  fb->setRenderTable({world});
  // Layers drawn into a smaller buffer use its viewport: its pixels, the full size in units.
  auto small = std::make_shared<platform::gfx::Layer>(half->getViewport());
  small->insertProp(square(-16, 16, 16, {1, 0, 0, 1}));
  half->setRenderTable({small});
  auto& stage = platform::gfx::Stage::instance();
  // Both buffers are drawn in the same render, but only the first one's layer goes to the window.
  // The half-size buffer is therefore read back directly with capture.
  stage.setBufferTable({fb->getBuffer(), half->getBuffer()});
  stage.setRenderTable({fb->getLayer()});
  stage.setClearColor({0, 0, 0, 1});
  stage.render();
  platform::gfx::Image img = platform::gfx::Window::get().capture();
  // Turns centred units with y upwards into image pixels counted from the top: (-16, 16) becomes
  // (16, 15). The image is captured by reference, so each later assignment to img changes what
  // this reads.
  auto at = [&](int x, int y) { return img.at(x + 32, 31 - y); };
  EXPECT_NEAR(at(-16, 16).r, 1, 0.02);
  EXPECT_NEAR(at(16, -16).g, 1, 0.02);
  // The top right must stay black. If the buffer were shown upside down, the green square would
  // appear here.
  EXPECT_NEAR(at(16, 16).r + at(16, 16).g, 0, 0.02);
  platform::gfx::Image inner = half->getBuffer()->capture();
  EXPECT_EQ(inner.width, 32);
  // The 64 units fall on 32 pixels, so the red square's centre (-16, 16) lies at pixel (8, 8).
  // Pixel (24, 24) belongs to (16, -16), where this layer has nothing.
  EXPECT_NEAR(inner.at(8, 8).r, 1, 0.02);
  EXPECT_NEAR(inner.at(24, 24).r, 0, 0.02);

  // A shader on the quad changes how the whole buffer shows; none restores the default.
  auto program = std::make_shared<platform::gfx::ShaderProgram>(platform::gfx::ShaderProgram::standardVertexSource(), R"(
precision mediump float;
uniform sampler2D sampler;
varying mediump vec2 uvVarying;
varying lowp vec4 colorVarying;
void main() { vec4 c = texture2D(sampler, uvVarying); gl_FragColor = vec4(c.g, c.r, c.b, c.a); }
)");
  program->declareSampler("sampler", 1);
  // The program swaps red and green, so the red square has to show as green in the next capture.
  fb->setShader(std::make_shared<platform::gfx::Shader>(program));
  stage.render();
  img = platform::gfx::Window::get().capture();
  EXPECT_NEAR(at(-16, 16).g, 1, 0.02);
  EXPECT_NEAR(at(-16, 16).r, 0, 0.02);
  fb->setShader(nullptr);
  stage.render();
  img = platform::gfx::Window::get().capture();
  EXPECT_NEAR(at(-16, 16).r, 1, 0.02);
}

}  // namespace
}  // namespace kelmora
