// Text boxes: layout bounds, alignment, word break, markup, reveal, shadows, and drawn pixels.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/Engine.h"
#include "platform/gfx/GfxTestSupport.h"
#include "platform/gfx/TextBox.h"

namespace kelmora::platform::gfx {
namespace {

// Lays out text with real font files and checks the measured bounds, glyph counts and shadow
// state, then reads drawn pixels in the one test that renders. Fonts are looked up under
// KEL_SOURCE_DIR, or under the current directory when it is unset. Most sizes are compared with
// those of another box instead of fixed numbers, so the checks do not depend on the font's exact
// metrics.
std::string fontPath(const char* file = "DejaVuSans.ttf") {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  return std::string(src ? src : ".") + "/bundle/fonts/" + file;
}

// The y axis points up: the rectangle's top edge is at 0 and its bottom at -h, so lines run down
// into negative y.
TextBoxPtr box(const std::string& text, double w, double h, int size = 20) {
  auto t = std::make_shared<TextBox>();
  t->setFont(Font::open(fontPath(), size));
  t->setRect(0, -h, w, 0);
  t->setString(text);
  return t;
}

TEST(GfxText, BoundsGrowWithTextAndSizeScalesGlyphs) {
  auto a = box("Hi", 500, 100);
  auto b = box("Hi there", 500, 100);
  Vec2 sa = a->getStringSize(), sb = b->getStringSize();
  EXPECT_GT(sa.x, 10);
  EXPECT_GT(sb.x, sa.x);
  // Both texts fit on one line of the 500 wide box, so only the width may differ.
  EXPECT_NEAR(sa.y, sb.y, 1e-9);
  a->setTextSize(40);
  Vec2 big = a->getStringSize();
  EXPECT_NEAR(big.x, sa.x * 2, 1.0);
  EXPECT_NEAR(big.y, sa.y * 2, 1.0);
  EXPECT_EQ(a->getTextSize(), 40);
}

TEST(GfxText, EmptyMissingFontAndNilGiveNoBounds) {
  auto t = box("", 100, 100);
  EXPECT_EQ(t->getStringSize(), (Vec2{0, 0}));
  // Having no bounds is not the same as having empty ones: the size falls back to zero, but the
  // optional must be checked before it is dereferenced.
  EXPECT_FALSE(t->getStringBounds().has_value());
  t->setString(Value());
  EXPECT_TRUE(t->getString().isNil());
  auto missing = std::make_shared<TextBox>();
  missing->setFont(Font::open("/nonexistent.ttf", 12));
  missing->setString("abc");
  EXPECT_EQ(missing->getStringSize(), (Vec2{0, 0}));
  // A number is turned into text when it is set, so getString gives back a string value and not
  // the number.
  t->setString(12);
  EXPECT_EQ(t->getString(), Value("12"));
  EXPECT_EQ(t->text(), "12");
}

TEST(GfxText, WordBreakWrapsAtSpacesOrCharacters) {
  auto t = box("aaaa bbbb cccc", 100, 200);
  double oneLine = box("aaaa", 500, 200)->getStringSize().y;
  Vec2 s = t->getStringSize();
  EXPECT_LE(s.x, 100);
  // Two lines would stay below 2.5 line heights, so this passes only if each word has its own
  // line.
  EXPECT_GT(s.y, oneLine * 2.5);  // three lines
  t->setWordBreak(TextBox::WordBreak::Char);
  Vec2 c = t->getStringSize();
  EXPECT_LE(c.x, 100);
  EXPECT_LT(c.y, s.y);  // character breaks fill lines, so fewer of them
  // Only the lines that fit the height show, but always the first.
  auto low = box("aaaa bbbb cccc", 70, 5);
  // A height of 5 is less than one line at size 20, yet the first line is still measured.
  EXPECT_NEAR(low->getStringSize().y, oneLine, 1e-9);
  auto nl = box("a\nb", 500, 200);
  EXPECT_GT(nl->getStringSize().y, oneLine * 1.5);
}

TEST(GfxText, AlignmentPlacesLinesInTheRectangle) {
  struct Case {
    TextBox::HAlign h;
    TextBox::VAlign v;
  };
  auto left = box("abc", 200, 100);
  Rect lb = *left->getStringBounds();
  // Sideways, 2 units of slack allow for the space beside a glyph. The top edge must match
  // exactly, as must the bottom edge further down.
  EXPECT_NEAR(lb.xMin, 0, 2);
  EXPECT_NEAR(lb.yMax, 0, 1e-9);
  auto t = box("abc", 200, 100);
  t->setAlignment(TextBox::HAlign::Center, TextBox::VAlign::Center);
  Rect cb = *t->getStringBounds();
  // The rectangle spans 0 to 200 and -100 to 0, so its middle is (100, -50).
  EXPECT_NEAR((cb.xMin + cb.xMax) / 2, 100, 2);
  EXPECT_NEAR((cb.yMin + cb.yMax) / 2, -50, 2);
  t->setAlignment(TextBox::HAlign::Right, TextBox::VAlign::Bottom);
  Rect rb = *t->getStringBounds();
  EXPECT_NEAR(rb.xMax, 200, 2);
  EXPECT_NEAR(rb.yMin, -100, 1e-9);
}

TEST(GfxText, MarkupIsNotShownAndUnknownTagsAre) {
  auto plain = box("red text", 500, 100);
  // Covers six-digit and three-digit colours and both closing forms, "</>" and "</c>". Equal width
  // shows that tags take no room in the line.
  auto marked = box("<c:ff0000>red</> <c:0f0>text</c>", 500, 100);
  EXPECT_EQ(marked->glyphCount(), plain->glyphCount());
  EXPECT_NEAR(marked->getStringSize().x, plain->getStringSize().x, 1e-9);
  auto odd = box("<b>x</>", 500, 100);
  EXPECT_EQ(odd->glyphCount(), 4);  // "<b>" is no style, so it shows; "</>" is markup

  // A plain box shows markup as typed (other players' names), and can be switched back.
  const std::string typed = "<c:ff0000>red</>";
  auto asTyped = box(typed, 500, 100);
  asTyped->setPlain(true);
  // The byte count equals the glyph count only because the text is ASCII: 16 glyphs as typed, 3
  // once the markup is read.
  EXPECT_EQ(asTyped->glyphCount(), int(typed.size()));
  asTyped->setPlain(false);
  EXPECT_EQ(asTyped->glyphCount(), 3);
}

TEST(GfxText, RevealAndSpoolShowGlyphsOneByOne) {
  auto t = box("abcdef", 500, 100);
  t->setReveal(2);
  EXPECT_EQ(t->getReveal(), 2);
  // Starting the spool drops the reveal of 2 set above back to 0 at once. After 0.5 s, 0.5 × 6 = 3
  // glyphs show; after 1.1 s the count would be 6.6, past the six glyphs, so the action ends and
  // the reveal becomes -1, not 6.
  auto action = t->spool(6);  // one glyph per 1/6 s
  EXPECT_EQ(t->getReveal(), 0);
  EXPECT_TRUE(t->isBusy() || !action->isDone());
  Engine::get().step(0.5);
  EXPECT_EQ(t->getReveal(), 3);
  Engine::get().step(0.6);
  EXPECT_EQ(t->getReveal(), -1);
  EXPECT_FALSE(t->isBusy());
}

TEST(GfxText, ShadowMirrorsLaterCallsAndOverridesColour) {
  auto t = box("shadow", 500, 100);
  t->setPriority(3);  // before the shadow: not repeated
  t->textScale = 0.5;
  auto s = t->setupShadow(Font::open(fontPath(), 20), false);
  EXPECT_EQ(s->getParent(), t);
  EXPECT_EQ(s->getPriority(), 0);
  EXPECT_EQ(s->textScale, 0.5);
  t->setPriority(10);
  // The shadow stays one priority below its box, so it is drawn first and lies behind the text.
  EXPECT_EQ(s->getPriority(), 9);
  s->setAlpha(0.8);
  t->setColor(1, 0, 0, 0.5);
  EXPECT_COLOR_NEAR(t->getColor(), 1, 0, 0, 0.5, 1e-6);
  // The box's red does not reach this shadow, but its alpha does: 0.5 × the shadow's own 0.8 =
  // 0.4.
  EXPECT_COLOR_NEAR(s->getColor(), 0.4, 0.4, 0.4, 0.4, 1e-6);
  t->setString("new");
  EXPECT_EQ(s->text(), "new");
  t->setVisible(false);
  EXPECT_FALSE(s->getVisible());
  t->setTextSize(30);
  EXPECT_EQ(s->getTextSize(), 30);
  t->setWordBreak(TextBox::WordBreak::Char);
  EXPECT_EQ(s->getWordBreak(), TextBox::WordBreak::Char);
  auto shader = std::make_shared<Shader>();
  // A shader can carry a separate one for text. Box and shadow both take that one in place of the
  // shader passed in.
  shader->text = std::make_shared<Shader>();
  t->setShader(shader);
  EXPECT_EQ(t->getShader(), shader->text);
  EXPECT_EQ(s->getShader(), shader->text);
  // The shadow keeps the box's colour untouched: text boxes do not link colour by default.
  EXPECT_FALSE(s->colorInherited());

  auto keep = box("x", 100, 100);
  // With true as the second argument the shadow takes the box's colour unchanged, in contrast to
  // the shadow above.
  auto ks = keep->setupShadow(nullptr, true);
  keep->setColor(1, 0, 0, 0.5);
  EXPECT_COLOR_NEAR(ks->getColor(), 1, 0, 0, 0.5, 1e-6);
}

TEST(GfxText, ReleasingTheShadowLetsBoxAndShadowGo) {
  std::weak_ptr<TextBox> weakBox, weakShadow;
  {
    auto t = box("x", 10, 10);
    auto s = t->setupShadow(nullptr);
    weakBox = t;
    weakShadow = s;
    t->releaseShadow();
    EXPECT_FALSE(t->getShadow());
    EXPECT_FALSE(s->getParent());
  }
  // The local pointers are gone by now, so a link left between box and shadow that owned either
  // one would keep it alive and show up here.
  EXPECT_TRUE(weakBox.expired());
  EXPECT_TRUE(weakShadow.expired());
}

TEST(GfxText, ColourInheritanceChoiceHoldsAcrossSetParent) {
  auto parent = std::make_shared<Prop>();
  parent->setColor(0.5, 0.5, 0.5, 1);
  auto t = box("x", 10, 10);
  t->setColor(1, 0, 0, 1);
  t->setParent(parent);
  // Unlike a plain prop, a text box ignores its parent's colour until told otherwise.
  EXPECT_COLOR_NEAR(t->worldColor(), 1, 0, 0, 1, 1e-6);
  t->setColorInheritance(true);
  EXPECT_COLOR_NEAR(t->worldColor(), 0.5, 0, 0, 1, 1e-6);
  t->setColorInheritance(false);
  EXPECT_COLOR_NEAR(t->worldColor(), 1, 0, 0, 1, 1e-6);
  auto u = box("x", 10, 10);
  // The choice has to be remembered by the box, since there is no link yet to apply it to.
  u->setColorInheritance(true);  // before any parent
  u->setParent(parent);
  EXPECT_COLOR_NEAR(u->worldColor(), 0.5, 0.5, 0.5, 1, 1e-6);
}

class GfxTextRender : public test::RenderFixture {};

TEST_F(GfxTextRender, GlyphsDrawInTheirRunColourInsideTheirBounds) {
  auto t = std::make_shared<TextBox>();
  t->setFont(Font::open(fontPath("DejaVuSans-Bold.ttf"), 24));
  // The rectangle is centred on the origin and the box has no parent or location, so its string
  // bounds serve directly as positions for at().
  t->setRect(-30, -20, 30, 20);
  t->setString("<c:ff0000>I</><c:00ff00>I</>");
  t->setAlignment(TextBox::HAlign::Center, TextBox::VAlign::Center);
  layer->insertProp(t);
  Image img = frame();
  Rect first = *t->getStringBounds(1, 1);
  // Glyphs are counted from 1 without the markup, so 2 is the second "I" and not a character of
  // the first tag.
  Rect second = *t->getStringBounds(2, 1);
  // Takes the strongest value in the area, because the bounds also hold background and softened
  // glyph edges that an average would mix in. Channel 0 is red, any other value green.
  auto brightest = [&](const Rect& r, int channel) {
    float best = 0;
    for (int y = int(r.yMin); y < int(r.yMax); ++y) {
      for (int x = int(r.xMin); x < int(r.xMax); ++x) {
        Color c = at(img, x, y);
        float v = channel == 0 ? c.r : c.g;
        best = std::max(best, v);
      }
    }
    return best;
  };
  EXPECT_GT(brightest(first, 0), 0.9f);
  EXPECT_LT(brightest(first, 1), 0.1f);
  EXPECT_GT(brightest(second, 1), 0.9f);
  EXPECT_COLOR_NEAR(at(img, -31, 25), 0, 0, 0, 1, 0.01);
  t->setReveal(1);
  img = frame();
  // Uses the bounds measured before the reveal changed, so the same pixels that were green must
  // now be dark.
  EXPECT_LT(brightest(second, 1), 0.1f);
}

}  // namespace
}  // namespace kelmora::platform::gfx
