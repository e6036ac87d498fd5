#pragma once
// Text boxes: laid-out text in a rectangle, drawn from a font's glyph pages.
//
// - The string may carry colour markup: "<c:RRGGBB>text</>" (also "</c>", three-, four- and
//   eight-digit hex); a colour run multiplies the box colour. Named styles ("<name>text</>")
//   switch font, size and colour. Markup that is not understood is shown as it is.
// - Layout: lines break at '\n' and, by word (default) or by character, where the next glyph
//   would pass the rectangle's width; a word longer than a line breaks by character. The first
//   line always shows; later lines show while they fit the rectangle's height. Alignment is
//   horizontal (left, centre, right) and vertical (top, centre, bottom). Text reads upright in
//   the y-up world; the y-flip switch is kept for callers that set it.
// - The text size is drawn by scaling the font's glyphs (size / font size).
// - Reveal: only the first n glyphs show (all by default); spool() reveals them over time.
// - getStringBounds gives the ink bounds of laid-out glyphs in local space.
//
// Also: the string and size remembered as set (getString, getTextSize, getStringSize), a drop
// shadow that mirrors later setter calls (setupShadow), and a slot for a text-entry controller.
// Text boxes link colour to a parent only when asked (setColorInheritance).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Prop.h"

namespace kelmora::platform::gfx {

class TextBox;
using TextBoxPtr = std::shared_ptr<TextBox>;

struct TextStyle {
  FontPtr font;
  double size = 0;  // 0: the font's size
  Color color{1, 1, 1, 1};
};

class TextBox : public Prop {
  KEL_CLASS(TextBox, "kelmora.platform.gfx.TextBox", Prop)
 public:
  enum class HAlign { Left, Center, Right };
  enum class VAlign { Top, Center, Bottom };
  enum class WordBreak { Word, Char };

  TextBox() = default;

  // The text: a value converted to text (numbers as "%.14g"); nil shows nothing and reads back
  // as nil.
  virtual void setString(const Value& text);
  Value getString() const { return string_; }
  // The text shown (markup included).
  const std::string& text() const { return text_; }

  void setFont(FontPtr font);
  const FontPtr& getFont() const { return style_.font; }
  virtual void setTextSize(double size);
  double getTextSize() const { return textSize_; }
  // The default style of the box (font, size, colour of unmarked text).
  void setStyle(const TextStyle& style);
  const TextStyle& getStyle() const { return style_; }
  void addStyle(const std::string& name, TextStyle style);

  void setRect(double xMin, double yMin, double xMax, double yMax);
  Rect getRect() const { return rect_; }
  virtual void setAlignment(HAlign h, VAlign v = VAlign::Top);
  HAlign getHAlign() const { return hAlign_; }
  VAlign getVAlign() const { return vAlign_; }
  virtual void setWordBreak(WordBreak mode);
  WordBreak getWordBreak() const { return wordBreak_; }
  void setLineSpacing(double factor);
  // A plain box shows its string exactly as given: markup in it is text (names that other
  // players typed).
  void setPlain(bool on) {
    plain_ = on;
    invalidate();
  }
  bool isPlain() const { return plain_; }
  void setYFlip(bool on) { yFlip_ = on; }
  bool getYFlip() const { return yFlip_; }

  // Reveal: -1 shows every glyph.
  void setReveal(int glyphs);
  int getReveal() const { return reveal_; }
  // Shows the whole text now: a running spool ends, and the shadow (which spools along) follows.
  void revealAll();
  // Number of glyphs laid out (visible characters, markup excluded).
  int glyphCount();
  // Reveals the glyphs one by one at `glyphsPerSecond`, from none; the action ends when all show.
  virtual ActionPtr spool(double glyphsPerSecond = 24);
  bool isBusy() const { return spool_ && spool_->isActive(); }

  // Ink bounds (local space) of laid-out glyphs [first, first + count) counted from 1; none
  // when no glyph of the range is laid out. count < 0: to the end.
  std::optional<Rect> getStringBounds(int first = 1, int count = -1);
  // Width and height of the laid-out text; 0, 0 without any.
  Vec2 getStringSize();

  // Overridden setters that a shadow mirrors.
  void setColor(double r, double g, double b, double a = 1) override;
  using Prop::setColor;
  void setPriority(double priority) override;
  void setVisible(bool visible) override;
  void setScissorRect(ScissorRectPtr scissor) override;
  void setShader(ShaderPtr shader) override;

  // Gives the box a shadow box that follows it (transform, visibility) and mirrors its later
  // priority (one below), alignment, spool, colour, visibility, scissor, string, size, word break
  // and shader calls. Unless `noOverrideColor`, the shadow's colour ignores r, g, b and sets all
  // four components to its alpha × the given alpha. The caller places and inserts the shadow.
  TextBoxPtr setupShadow(FontPtr shadowFont, bool noOverrideColor = false);
  const TextBoxPtr& getShadow() const { return shadow_; }
  // The box holds its shadow and the shadow hangs from the box, so each keeps the other alive:
  // an owner that is done with the box lets the shadow go here (the shadow stops following).
  void releaseShadow();
  // On a shadow box: the factor of its overriding colour setter (1 at creation).
  void setAlpha(double a) { alpha_ = a; }
  double getAlpha() const { return alpha_; }
  // Text scale and size hook of the skeleton-text builder; copied onto a shadow.
  std::optional<double> textScale;
  std::function<void(TextBox&, double)> otherSetTextSize;

  // The text-entry controller kept on the box.
  void setTextEntryController(ObjectPtr controller) { textEntry_ = std::move(controller); }
  const ObjectPtr& getTextEntryController() const { return textEntry_; }

  bool linksColorByDefault() const override { return false; }
  std::optional<Rect> localBounds() const override { return rect_.normalized(); }
  void draw(DrawContext& ctx) override;

 private:
  struct Laid {
    FontPtr font;
    const Font::Glyph* glyph;
    Rect quad;  // local space
    Color color;
  };
  void layout();
  void invalidate() { dirty_ = true; }

  Value string_;
  std::string text_;
  TextStyle style_;
  std::map<std::string, TextStyle> styles_;
  double textSize_ = 0;
  Rect rect_{0, 0, 0, 0};
  HAlign hAlign_ = HAlign::Left;
  VAlign vAlign_ = VAlign::Top;
  WordBreak wordBreak_ = WordBreak::Word;
  double lineSpacing_ = 1;
  bool yFlip_ = false;
  bool plain_ = false;
  int reveal_ = -1;
  ActionPtr spool_;
  bool dirty_ = true;
  std::vector<Laid> laid_;

  TextBoxPtr shadow_;
  bool shadowOverridesColor_ = false;
  double alpha_ = 1;
  ObjectPtr textEntry_;
};

}  // namespace kelmora::platform::gfx
