// The recolouring shaders drawn headless: one opaque quad per case, its pixel read back.
#include "kelmora/render/shaders/Shaders.h"

#include <gtest/gtest.h>

#include "kelmora/render/shaders/SlotMaskShader.h"
#include "platform/gfx/GfxTestSupport.h"

namespace kelmora {
namespace {
using platform::gfx::Color;
using platform::gfx::Texture;
using platform::gfx::test::quad;

// The hue becomes 0.5 + h / 360, wrapped into 0..1: 90 gives 0.75, while 180 reaches 1 and wraps
// to 0, the same as -180. Saturation and value become 0.5 + x / 200 and are clamped instead, so
// 300 gives 1 and -300 gives 0. A result of 0.5 therefore means no change.
TEST(HSVShader, ConvertColorMapsDegreesAndPercentages) {
  struct Case {
    double h, s, v;
    std::array<double, 4> want;
  } cases[] = {
      {0, 0, 0, {0.5, 0.5, 0.5, 1}},
      {90, 0, 0, {0.75, 0.5, 0.5, 1}},
      {180, 0, 0, {0, 0.5, 0.5, 1}},
      {-180, 0, 0, {0, 0.5, 0.5, 1}},
      {0, 100, -100, {0.5, 1, 0, 1}},
      {0, 300, -300, {0.5, 1, 0, 1}},
  };
  for (const auto& c : cases) {
    // The fourth argument passes through as the fourth component.
    auto got = HSVShader::convertColor(c.h, c.s, c.v, 1);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[std::size_t(i)], c.want[std::size_t(i)], 1e-12) << c.h << " " << i;
  }
}

// The comparisons are between pointers: the class and its singleton must hand out the same object,
// so that a uniform or program set through one is seen through the other.
TEST(HSVShader, TheClassAndTheSingletonShareOneShader) {
  EXPECT_EQ(HSVShader::instance().getShader(), HSVShader::classShader());
  EXPECT_EQ(LightnessShader::instance().getShader(), LightnessShader::classShader());
  EXPECT_EQ(SaturationShader::instance().getShader(), SaturationShader::classShader());
  EXPECT_TRUE(GrayscaleShader::instance().getShader()->text);
  EXPECT_STREQ(MaskShader::instance().className(), "kelmora.shaders.MaskShader");
}

TEST(WrapShader, DeckCornersAndParamsBecomeUniforms) {
  auto a = WrapShader::instance().create();
  auto b = WrapShader::instance().create();
  EXPECT_NE(a, b);
  // Objects differ but the program is shared, so a new wrap shader needs no program of its own;
  // the last check of this test relies on the uniforms being kept per object.
  EXPECT_EQ(a->program(), b->program());
  // A frame at u 0.25..0.5, v 0.5..0.75, upright: UL, UR, LR, LL.
  a->applyDeck({0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.75f, 0.25f, 0.75f}, false);
  EXPECT_EQ(a->uniform("xOffset"), std::vector<float>{0.25f});
  EXPECT_EQ(a->uniform("yOffset"), std::vector<float>{0.5f});
  // Sizes are differences between corners: 0.5 - 0.25 across and 0.75 - 0.5 down.
  EXPECT_EQ(a->uniform("xSize"), std::vector<float>{0.25f});
  EXPECT_EQ(a->uniform("ySize"), std::vector<float>{0.25f});
  a->applyParams(Value::list({2, 1}));
  EXPECT_EQ(a->uniform("xMul"), std::vector<float>{2});
  // The same frame stored turned: corners in the rotated order.
  b->applyDeck({0.5f, 0.75f, 0.5f, 0.5f, 0.25f, 0.5f, 0.25f, 0.75f}, true);
  EXPECT_EQ(b->uniform("xOffset"), std::vector<float>{0.25f});
  EXPECT_EQ(b->uniform("yOffset"), std::vector<float>{0.75f});
  EXPECT_EQ(b->uniform("xSize"), std::vector<float>{0.25f});
  // For the turned frame v starts at 0.75 and runs back to 0.5, so the offset is the larger value
  // and the size is negative: 0.75 - 0.25 = 0.5.
  EXPECT_EQ(b->uniform("ySize"), std::vector<float>{-0.25f});
  b->applyParams(Value::list({2, 1}));  // acts as {1, 2}
  // With the axes turned, the multiplier for one screen axis belongs to the other texture axis.
  // This needs applyDeck to have run first, since that call is what tells the shader the frame is
  // turned.
  EXPECT_EQ(b->uniform("xMul"), std::vector<float>{1});
  EXPECT_EQ(b->uniform("yMul"), std::vector<float>{2});
  EXPECT_EQ(a->uniform("yMul"), std::vector<float>{1});  // each object keeps its own values
}

// Extends the headless render fixture, which supplies the layer, the window size, and the frame
// and pixel readers.
class ShaderPixels : public platform::gfx::test::RenderFixture {
 protected:
  // Draws a full-window quad of `textures` through `shader` with `color`; gives the centre pixel.
  Color draw(std::vector<platform::gfx::TexturePtr> textures, platform::gfx::ShaderPtr shader, Color color = {1, 1, 1, 1}) {
    auto p = quad(W, H, color);
    // The position in the list is the texture slot: slot 0 holds the image, slot 1 the map or mask
    // in the two-texture tests below.
    std::static_pointer_cast<platform::gfx::QuadDeck>(p->getDeck())->setTextures(std::move(textures));
    p->setShader(std::move(shader));
    // Several tests draw more than once; without clearing, the earlier quad would still lie under
    // a half-transparent one and alter its pixel.
    layer->clear();
    layer->insertProp(p);
    return at(frame(), 0, 0);
  }
};

TEST_F(ShaderPixels, EveryProgramCompiles) {
  initShaders();
  // The wrap shader is cast to the base type because the elements of a braced list must share one
  // type for the loop to deduce it.
  for (auto& s : {GrayscaleShader::instance().getShader(), GrayscaleShader::instance().getShader()->text,
                  HSVShader::classShader(), LightnessShader::classShader(), SaturationShader::classShader(),
                  MaskShader::instance().getShader(), std::static_pointer_cast<platform::gfx::Shader>(WrapShader::instance().create())}) {
    EXPECT_TRUE(s->program()->compile()) << s->program()->name() << ": " << s->program()->error();
  }
  // A separate class from the MaskShader in the loop above, created directly here instead of
  // through an instance.
  spine::MaskShader slot;
  EXPECT_TRUE(slot.getShader()->program()->compile()) << slot.getShader()->program()->error();
}

TEST_F(ShaderPixels, GrayscaleImageAndText) {
  auto red = Texture::solid(1, 1, {1, 0, 0, 1});
  // 0.299 is the usual luma weight of red; the green box colour below gives 0.587 in the same way.
  EXPECT_COLOR_NEAR(draw({red}, GrayscaleShader::instance().getShader()), 0.299, 0.299, 0.299, 1, 0.01);
  // The text variant greys the box colour and keeps the glyph coverage.
  auto white = Texture::solid(1, 1, {1, 1, 1, 1});
  // The colour to be greyed comes in as the quad's vertex colour here, while the texture is plain
  // white with full alpha.
  EXPECT_COLOR_NEAR(draw({white}, GrayscaleShader::instance().getShader()->text, {0, 1, 0, 1}), 0.587, 0.587, 0.587, 1, 0.01);
}

TEST_F(ShaderPixels, HsvShiftTurnsTheHue) {
  auto red = Texture::solid(1, 1, {1, 0, 0, 1});
  auto none = HSVShader::convertColor(0, 0, 0, 1);
  // Vertex colours have 8 bits: "no shift" (0.5) arrives as 128 / 255.
  EXPECT_COLOR_NEAR(draw({red}, HSVShader::classShader(), {float(none[0]), float(none[1]), float(none[2]), 1}), 1, 0, 0, 1, 0.02);
  auto third = HSVShader::convertColor(120, 0, 0, 1);
  // The shift travels in the vertex colour, so the red to be turned has to come from the texture.
  // 120 degrees is encoded as 0.5 + 1 / 3 and carries red to green.
  EXPECT_COLOR_NEAR(draw({red}, HSVShader::classShader(), {float(third[0]), float(third[1]), float(third[2]), 1}), 0, 1, 0, 1, 0.02);
  auto dark = HSVShader::convertColor(0, 0, -100, 1);
  // A value of -100 is encoded as 0, which is 0.5 below neutral, and takes full red from 1 down to
  // 0.5.
  EXPECT_COLOR_NEAR(draw({red}, HSVShader::classShader(), {float(dark[0]), float(dark[1]), float(dark[2]), 1}), 0.5, 0, 0, 1, 0.02);
}

TEST_F(ShaderPixels, MapRecolouringKeepsLightnessOrSaturation) {
  auto blue = Texture::solid(1, 1, {0, 0, 1, 1});
  auto red = Texture::solid(1, 1, {1, 0, 0, 1});
  // Pure red and pure blue are equally light, so the result is the map's blue itself.
  EXPECT_COLOR_NEAR(draw({red, blue}, LightnessShader::classShader()), 0, 0, 1, 1, 0.02);
  auto pink = Texture::solid(1, 1, {1, 0.5, 0.5, 1});
  // The pink's hue gives way to blue but its paleness stays: the two lower channels remain at 0.5.
  EXPECT_COLOR_NEAR(draw({pink, blue}, SaturationShader::classShader()), 0.5, 0.5, 1, 1, 0.02);
  // Soft edges (source alpha 0.7 or less) keep their colour.
  auto halfRed = Texture::solid(1, 1, {1, 0, 0, 0.5});
  // The red isn't recoloured; its alpha of 0.5 over the black background leaves 0.5.
  EXPECT_COLOR_NEAR(draw({halfRed, blue}, LightnessShader::classShader()), 0.5, 0, 0, 1, 0.02);
}

TEST_F(ShaderPixels, MaskUsesTheMaskAlpha) {
  auto red = Texture::solid(1, 1, {1, 0, 0, 1});
  auto half = Texture::solid(1, 1, {1, 1, 1, 0.5});
  EXPECT_COLOR_NEAR(draw({red, half}, MaskShader::instance().getShader()), 0.5, 0, 0, 1, 0.02);
  // The quad's own alpha multiplies the mask's: 0.5 × 0.5 = 0.25. The mask's white has no part in
  // the result.
  EXPECT_COLOR_NEAR(draw({red, half}, MaskShader::instance().getShader(), {1, 1, 1, 0.5}), 0.25, 0, 0, 1, 0.02);
}

TEST_F(ShaderPixels, WrapRepeatsTheFrameTwicePerUnit) {
  // 2 × 2: red, green / blue, white.
  std::uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  auto tex = Texture::fromPixels(2, 2, px);
  // Nearest filtering keeps the four texels pure; blending between neighbours would spoil the
  // tight tolerance of 0.01.
  tex->setFilter(Texture::Filter::Nearest);
  auto wrap = WrapShader::instance().create();
  auto p = quad(W, H);
  auto deck = std::static_pointer_cast<platform::gfx::QuadDeck>(p->getDeck());
  deck->setTexture(tex);
  // The deck overload takes the frame from the deck's own corners, so the texture and deck are set
  // up first.
  wrap->applyDeck(*deck);
  wrap->applyParams(Value::list({1, 1}));
  p->setShader(wrap);
  layer->insertProp(p);
  platform::gfx::Image img = frame();
  // The quad's upper left quarter shows the whole texture; the upper right quarter again.
  EXPECT_COLOR_NEAR(at(img, -28, 28), 1, 0, 0, 1, 0.01);
  // Still inside the first copy, in its right-hand texel; at x = 4 the next copy begins and red
  // returns.
  EXPECT_COLOR_NEAR(at(img, -12, 28), 0, 1, 0, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, 4, 28), 1, 0, 0, 1, 0.01);
  EXPECT_COLOR_NEAR(at(img, -28, 12), 0, 0, 1, 1, 0.01);
  // Just below the middle the top row of the texture comes round again, so the wrap also works
  // vertically.
  EXPECT_COLOR_NEAR(at(img, -28, -4), 1, 0, 0, 1, 0.01);
}

}  // namespace
}  // namespace kelmora
