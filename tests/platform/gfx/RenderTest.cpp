// Headless frames read back pixel by pixel: transforms, colour links, priorities, scissors,
// blend modes, textures, off-screen buffers and screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/gfx/GfxTestSupport.h"

namespace kelmora::platform::gfx {
namespace {
using test::quad;

class GfxRender : public test::RenderFixture {};

TEST_F(GfxRender, TransformedQuadCoversExactlyItsPixels) {
  auto parent = std::make_shared<Transform>();
  parent->setLoc(10, 10);
  parent->setRot(90);
  auto p = quad(20, 4, {1, 0, 0, 1});
  p->setParent(parent);
  layer->insertProp(p);
  Image img = frame();
  // Turned a quarter: 4 wide and 20 high around (10, 10).
  EXPECT_COLOR_NEAR(at(img, 10, 19), 1, 0, 0, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, 11, 1), 1, 0, 0, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, 13, 10), 0, 0, 0, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, 10, 21), 0, 0, 0, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, -10, -10), 0, 0, 0, 1, 0.01);
}

TEST_F(GfxRender, ColourInheritanceAndPriorities) {
  auto parent = quad(40, 40, {0, 1, 1, 1});
  parent->setPriority(1);
  auto child = quad(10, 10, {1, 1, 0, 1});
  child->setParent(parent);
  child->setPriority(2);
  auto under = quad(10, 10, {1, 1, 1, 1});
  under->setLoc(15, 15);
  under->setPriority(0);  // inserted last but drawn first: hidden under the parent
  layer->insertProp(child);
  layer->insertProp(parent);
  layer->insertProp(under);
  Image img = frame();
  EXPECT_COLOR_NEAR(at(img, 0, 0), 0, 1, 0, 1, 0.01);  // yellow × cyan
  EXPECT_COLOR_NEAR(at(img, 15, 15), 0, 1, 1, 1, 0.01);
  parent->setVisible(false);
  img = frame();
  EXPECT_COLOR_NEAR(at(img, 0, 0), 0, 0, 0, 1, 0.01);  // the child hides with it
  EXPECT_COLOR_NEAR(at(img, 15, 15), 1, 1, 1, 1, 0.01);
}

TEST_F(GfxRender, HalfAlphaBlendsAndLayerColourTints) {
  auto back = quad(64, 64, {0, 0, 1, 1});
  auto front = quad(20, 20, {1, 0, 0, 0.5});
  front->setPriority(1);
  auto adder = quad(10, 10, {0, 1, 0, 1});
  adder->setLoc(-20, -20);
  adder->setBlendMode(BlendMode::Add);
  adder->setPriority(2);
  for (auto& p : {back, front, adder}) layer->insertProp(p);
  Image img = frame();
  EXPECT_COLOR_NEAR(at(img, 0, 0), 0.5, 0, 0.5, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, -20, -20), 0, 1, 1, 1, 0.01);
  layer->setColor(0.5, 0.5, 0.5, 1);
  img = frame();
  EXPECT_COLOR_NEAR(at(img, 25, 25), 0, 0, 0.5, 1, 0.01);
}

TEST_F(GfxRender, NestedLayersDrawInTheOuterOrderSpaceCameraAndColour) {
  auto cam = std::make_shared<Camera>();
  cam->setLoc(10, 0);  // the outer view moves everything 10 units left
  layer->setCamera(cam);
  layer->setColor(1, 0.5, 1, 1);
  auto back = quad(20, 20, {1, 0, 0, 1});
  back->setPriority(1);
  // The inner layer's own viewport and camera would move and shrink its content: both unused.
  auto inner = std::make_shared<Layer>(Viewport::pixels(8, 8));
  auto innerCam = std::make_shared<Camera>();
  innerCam->setScl(4);
  inner->setCamera(innerCam);
  inner->setPriority(2);
  inner->setLoc(10, 10);
  auto held = quad(8, 8, {0, 1, 0, 1});
  held->setParent(inner);  // follows the inner layer's transform through the link
  inner->insertProp(held);
  auto after = quad(4, 4, {1, 1, 1, 1});
  after->setLoc(20, 0);
  after->setPriority(3);
  for (auto& p : {back, std::static_pointer_cast<Prop>(inner), after}) layer->insertProp(p);
  Image img = frame();
  EXPECT_COLOR_NEAR(at(img, -5, -5), 1, 0, 0, 1, 0.01);
  // Inner content over the back, tinted by the outer layer.
  EXPECT_COLOR_NEAR(at(img, -2, 8), 0, 0.5, 0, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, 3, 13), 0, 0.5, 0, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, 5, 10), 0, 0, 0, 1, 0.01);
  // A later outer prop still has the outer state.
  EXPECT_COLOR_NEAR(at(img, 10, 0), 1, 0.5, 1, 1, 0.01);
  // Inner content is drawn at the inner layer's place in the outer order.
  inner->setPriority(0);
  img = frame();
  EXPECT_COLOR_NEAR(at(img, -2, 8), 1, 0, 0, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, -2, 12), 0, 0.5, 0, 1, 0.01);
  // A hidden inner layer hides what it holds; the inner layer's colour reaches linked props.
  inner->setVisible(false);
  img = frame();
  EXPECT_COLOR_NEAR(at(img, -2, 12), 0, 0, 0, 1, 0.01);
  inner->setVisible(true);
  inner->setColor(1, 1, 1, 0.5);
  img = frame();
  EXPECT_COLOR_NEAR(at(img, -2, 12), 0, 0.25, 0, 1, 0.01);
  // Two layers inside each other: drawing stops instead of going round for ever.
  auto a = std::make_shared<Layer>(Viewport::pixels(W, H));
  auto b = std::make_shared<Layer>();
  a->insertProp(b);
  b->insertProp(a);
  Stage::instance().setRenderTable({a});
  frame();
  b->clear();
}

TEST_F(GfxRender, NestedScissorsClipToTheirIntersection) {
  auto outer = std::make_shared<ScissorRect>(-20, -20, 20, 20);
  auto inner = std::make_shared<ScissorRect>(0, -30, 30, 30);
  inner->setScissorRect(outer);
  auto p = quad(64, 64, {1, 1, 1, 1});
  p->setScissorRect(inner);
  auto free = quad(4, 4, {1, 0, 0, 1});
  free->setLoc(-28, 28);
  layer->insertProp(p);
  layer->insertProp(free);
  Image img = frame();
  EXPECT_COLOR_NEAR(at(img, 10, 10), 1, 1, 1, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, 19, -19), 1, 1, 1, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, -1, 0), 0, 0, 0, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, 21, 0), 0, 0, 0, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, 10, 25), 0, 0, 0, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, -28, 28), 1, 0, 0, 1, 0.01);  // unclipped props are untouched
}

TEST_F(GfxRender, TexturesTileDecksAndMultiTextureSlots) {
  // 2 × 2 texture: red, green / blue, white (top row first).
  std::uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  auto tex = Texture::fromPixels(2, 2, px);
  tex->setFilter(Texture::Filter::Nearest);
  auto p = quad(20, 20, {1, 1, 1, 1}, tex);
  p->setLoc(-15, 0);
  auto tiles = std::make_shared<TileDeck>();
  tiles->setGrid(2, 2);
  tiles->setRect(-5, -5, 5, 5);
  tiles->setTexture(tex);
  auto t = std::make_shared<Prop>();
  t->setDeck(tiles);
  t->setIndex(3);
  t->setLoc(15, 0);
  layer->insertProp(p);
  layer->insertProp(t);
  Image img = frame();
  EXPECT_COLOR_NEAR(at(img, -20, 5), 1, 0, 0, 1, 0.01);   // upper left
  EXPECT_COLOR_NEAR(at(img, -10, 5), 0, 1, 0, 1, 0.01);   // upper right
  EXPECT_COLOR_NEAR(at(img, -20, -5), 0, 0, 1, 1, 0.01);  // lower left
  EXPECT_COLOR_NEAR(at(img, 15, 0), 0, 0, 1, 1, 0.01);    // tile 3: blue
  // A shader that reads the second slot shows the second texture.
  auto prog = std::make_shared<ShaderProgram>(ShaderProgram::standardVertexSource(), R"(precision mediump float;
uniform sampler2D first;
uniform sampler2D second;
varying mediump vec2 uvVarying;
void main() { gl_FragColor = texture2D(second, uvVarying) + 0.0 * texture2D(first, uvVarying); }
)");
  prog->declareSampler("first", 1).declareSampler("second", 2);
  auto deck = std::static_pointer_cast<QuadDeck>(p->getDeck());
  deck->setTextures({tex, Texture::solid(1, 1, {1, 1, 0, 1})});
  p->setShader(std::make_shared<Shader>(prog));
  img = frame();
  EXPECT_COLOR_NEAR(at(img, -20, 5), 1, 1, 0, 1, 0.01);
}

TEST_F(GfxRender, CameraZoomAndUniforms) {
  auto cam = std::make_shared<Camera>();
  cam->setScl(2);
  layer->setCamera(cam);
  auto prog = std::make_shared<ShaderProgram>(ShaderProgram::standardVertexSource(), R"(precision mediump float;
uniform vec4 tint;
void main() { gl_FragColor = tint; }
)");
  auto shader = std::make_shared<Shader>(prog);
  shader->setUniform("tint", 0, 0, 1, 1);
  auto p = quad(40, 40);
  p->setShader(shader);
  layer->insertProp(p);
  Image img = frame();
  EXPECT_COLOR_NEAR(at(img, 9, 9), 0, 0, 1, 1, 0.01);  // shown at half size: 20 × 20
  EXPECT_COLOR_NEAR(at(img, 12, 0), 0, 0, 0, 1, 0.01);
  EXPECT_TRUE(prog->compile());
  auto broken = std::make_shared<ShaderProgram>(ShaderProgram::standardVertexSource(), "void main() { nonsense }");
  EXPECT_FALSE(broken->compile());
  EXPECT_FALSE(broken->error().empty());
  p->setShader(std::make_shared<Shader>(broken));
  img = frame();  // draws nothing, no crash
  EXPECT_COLOR_NEAR(at(img, 0, 0), 0, 0, 0, 1, 0.01);
}

TEST_F(GfxRender, OffscreenBufferFeedsAQuadAndScreenshotsSave) {
  auto fb = std::make_shared<FrameBufferTexture>(16, 16);
  auto inner = std::make_shared<Layer>(Viewport::pixels(16, 16));
  auto green = quad(8, 16, {0, 1, 0, 1});
  green->setLoc(-4, 0);  // left half green
  inner->insertProp(green);
  fb->setRenderTable({inner});
  fb->setClearColor({1, 0, 0, 1});
  Stage::instance().setBufferTable({fb});
  auto deck = std::make_shared<QuadDeck>();
  deck->setRect(-16, -16, 16, 16);
  deck->setUVRect(0, 0, 1, 1);  // buffers are stored bottom row first
  deck->setTexture(fb);
  auto shown = std::make_shared<Prop>();
  shown->setDeck(deck);
  layer->insertProp(shown);
  Image img = frame();
  EXPECT_COLOR_NEAR(at(img, -8, 8), 0, 1, 0, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, 8, -8), 1, 0, 0, 1, 0.01);
  Image own = fb->capture();
  EXPECT_EQ(own.width, 16);
  EXPECT_COLOR_NEAR(own.at(2, 2), 0, 1, 0, 1, 0.01);

  auto path = std::filesystem::temp_directory_path() / "kel_gfx_shot.png";
  ASSERT_TRUE(Window::get().saveScreenshot(path.string()));
  auto back = Texture::fromFile(path.string());
  EXPECT_EQ(back->width(), W);
  std::filesystem::remove(path);
}

TEST_F(GfxRender, EngineFramesDrawAndBatchByState) {
  auto tex = Texture::solid(2, 2, {1, 1, 1, 1});
  for (int i = 0; i < 50; ++i) {
    auto p = quad(1, 1, {1, 1, 1, 1}, tex);
    p->setLoc(i % 10, i / 10);
    layer->insertProp(p);
  }
  auto moving = quad(4, 4, {1, 0, 0, 1});
  moving->setPriority(1);
  layer->insertProp(moving);
  moving->moveLoc(20, 0, 1.0, Ease::Linear);
  Engine::get().stepFrames(2, 0.5);
  EXPECT_EQ(Stage::instance().lastFrameStats().drawCalls, 2u);  // one per texture run
  EXPECT_EQ(Stage::instance().lastFrameStats().quads, 51u);
  Image img = Window::get().capture();
  EXPECT_COLOR_NEAR(at(img, 20, 0), 1, 0, 0, 1, 0.01);
}

}  // namespace
}  // namespace kelmora::platform::gfx
