/*
 * Turns a string with markup into positioned glyph quads and draws them. Setters that affect the
 * layout invalidate it, and layout() rebuilds laid_ when the glyph count, the bounds or a draw
 * next needs it. Revealing only limits how much of laid_ is drawn, so it needs no new layout. An
 * optional shadow is a second text box, to which several setters pass their values on.
 */
#include "platform/gfx/TextBox.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Renderer.h"

namespace kelmora::platform::gfx {

namespace {

// One character with the style and colour in force at its place. `style` points into the box's own
// style or its style map, so items must not outlive a change to either.
struct Item {
  char32_t cp;
  const TextStyle* style;
  Color color;
};

// Splits markup into styled characters. Unknown tags stay as text.
std::vector<Item> parseMarkup(const std::u32string& s, const TextStyle& base, bool plain,
                              const std::map<std::string, TextStyle>& styles) {
  struct Frame {
    const TextStyle* style;
    Color color;
  };
  // The bottom frame is the base style and is never popped, so back() is valid and a surplus
  // closing tag is swallowed without effect.
  std::vector<Frame> stack{{&base, base.color}};
  std::vector<Item> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c == U'<' && !plain) {
      std::size_t close = s.find(U'>', i + 1);
      if (close != std::u32string::npos) {
        std::string tag;
        bool ascii = true;
        for (std::size_t k = i + 1; k < close; ++k) {
          if (s[k] > 0x7f) ascii = false;
          tag.push_back(char(s[k]));
        }
        if (ascii) {
          // Both closing forms pop the newest frame, whether a colour or a style opened it.
          if (tag == "/" || tag == "/c") {
            if (stack.size() > 1) stack.pop_back();
            i = close;
            continue;
          }
          if (tag.size() > 2 && tag[0] == 'c' && tag[1] == ':') {
            if (auto col = Color::fromHex(tag.substr(2))) {
              // A colour tag keeps the current style and changes the colour alone, while a named
              // style replaces both.
              stack.push_back({stack.back().style, *col});
              i = close;
              continue;
            }
          }
          auto st = styles.find(tag);
          if (st != styles.end()) {
            stack.push_back({&st->second, st->second.color});
            i = close;
            continue;
          }
        }
      }
    }
    // A `<` that opens no known tag lands here as a plain character, and the scan goes on with the
    // character after it.
    out.push_back({c, stack.back().style, stack.back().color});
  }
  return out;
}

}  // namespace

void TextBox::setString(const Value& text) {
  // Nil is kept apart from an empty string, though both lay out as no text.
  string_ = text.isNil() ? Value() : Value(text.toString());
  text_ = string_.isNil() ? std::string() : string_.asString();
  invalidate();
  if (shadow_) shadow_->setString(text);
}

void TextBox::setFont(FontPtr font) {
  style_.font = std::move(font);
  invalidate();
}

void TextBox::setTextSize(double size) {
  textSize_ = size;
  invalidate();
  if (shadow_) shadow_->setTextSize(size);
}

void TextBox::setStyle(const TextStyle& style) {
  style_ = style;
  if (style.size > 0) textSize_ = style.size;
  invalidate();
}

void TextBox::addStyle(const std::string& name, TextStyle style) {
  styles_[name] = std::move(style);
  invalidate();
}

void TextBox::setRect(double xMin, double yMin, double xMax, double yMax) {
  rect_ = Rect{xMin, yMin, xMax, yMax}.normalized();
  invalidate();
}

void TextBox::setAlignment(HAlign h, VAlign v) {
  hAlign_ = h;
  vAlign_ = v;
  invalidate();
  if (shadow_) shadow_->setAlignment(h, v);
}

void TextBox::setWordBreak(WordBreak mode) {
  wordBreak_ = mode;
  invalidate();
  if (shadow_) shadow_->setWordBreak(mode);
}

void TextBox::setLineSpacing(double factor) {
  lineSpacing_ = factor > 0 ? factor : 1;
  invalidate();
}

// -1 stands for all glyphs; any other value is the number of leading entries of laid_ to draw.
void TextBox::setReveal(int glyphs) { reveal_ = glyphs < 0 ? -1 : glyphs; }

int TextBox::glyphCount() {
  layout();
  return int(laid_.size());
}

void TextBox::revealAll() {
  if (spool_) spool_->stop();
  setReveal(-1);
  if (shadow_) shadow_->revealAll();
}

// Reveals the text glyph by glyph: 48 glyphs at 24 per second take 2 seconds, and halfway through,
// floor(0.5 × 48) = 24 are shown. At the end the limit becomes -1 rather than the total, so text
// set later is not cut off. A rate of zero or less falls back to 24. The box must be owned by a
// shared_ptr.
ActionPtr TextBox::spool(double glyphsPerSecond) {
  if (spool_) spool_->stop();
  setReveal(0);
  double total = glyphCount();
  double rate = glyphsPerSecond > 0 ? glyphsPerSecond : 24;
  double seconds = total / rate;
  auto self = std::static_pointer_cast<TextBox>(shared_from_this());
  // The box holds the tween in spool_, so a strong pointer captured by the tween would keep both
  // alive for good.
  std::weak_ptr<TextBox> weak = self;
  spool_ = std::make_shared<Tween>(seconds, Ease::Linear, weak, nullptr, [weak, total](double, double p) {
    if (auto box = weak.lock()) box->setReveal(p >= 1 ? -1 : int(std::floor(p * total)));
  });
  spool_->start();
  if (shadow_) shadow_->spool(glyphsPerSecond);
  return spool_;
}

void TextBox::setColor(double r, double g, double b, double a) {
  if (shadowOverridesColor_) {
    // Such a shadow ignores the hue passed in and follows only its opacity: with alpha_ 1 and a =
    // 0.5, all four components become 0.5.
    double v = alpha_ * a;
    Prop::setColor(v, v, v, v);
  } else {
    Prop::setColor(r, g, b, a);
  }
  if (shadow_) shadow_->setColor(r, g, b, a);
}

void TextBox::setPriority(double priority) {
  Prop::setPriority(priority);
  if (shadow_) shadow_->setPriority(priority - 1);
}

void TextBox::setVisible(bool visible) {
  Prop::setVisible(visible);
  if (shadow_) shadow_->setVisible(visible);
}

void TextBox::setScissorRect(ScissorRectPtr scissor) {
  Prop::setScissorRect(scissor);
  if (shadow_) shadow_->setScissorRect(scissor);
}

void TextBox::setShader(ShaderPtr shader) {
  if (shadow_) {
    // A shadowed box takes the shader's text variant when it has one, on both boxes.
    ShaderPtr use = shader && shader->text ? shader->text : shader;
    Prop::setShader(use);
    shadow_->setShader(use);
    return;
  }
  Prop::setShader(std::move(shader));
}

// The shadow becomes a child of this box, so it follows the box's transform. Text, alignment and
// colour already set here are not copied; they reach the shadow when their setters are next
// called.
TextBoxPtr TextBox::setupShadow(FontPtr shadowFont, bool noOverrideColor) {
  auto shadow = std::make_shared<TextBox>();
  shadow->setParent(std::static_pointer_cast<Transform>(shared_from_this()));
  shadow->setFont(std::move(shadowFont));
  shadow->alpha_ = 1;
  shadow->shadowOverridesColor_ = !noOverrideColor;
  shadow->textScale = textScale;
  shadow->otherSetTextSize = otherSetTextSize;
  shadow_ = shadow;
  return shadow;
}

void TextBox::releaseShadow() {
  auto shadow = std::move(shadow_);
  shadow_ = nullptr;
  // Detaches the shadow only if it is still this box's child, leaving a parent given to it since
  // then alone.
  if (shadow && shadow->getParent().get() == this) shadow->setParent(nullptr);
}

// Works in three passes: break the items into lines with pen positions from 0, count the lines
// that fit the height, then align them and store the quads. Y grows upwards, so lines run down
// from `top`.
void TextBox::layout() {
  if (!dirty_) return;
  dirty_ = false;
  laid_.clear();
  if (!style_.font || !style_.font->isLoaded() || text_.empty()) return;

  double baseSize = textSize_ > 0 ? textSize_ : (style_.size > 0 ? style_.size : style_.font->size());
  std::vector<Item> items = parseMarkup(decodeUtf8(text_), style_, plain_, styles_);
  auto fontOf = [&](const Item& it) -> Font* {
    return it.style->font && it.style->font->isLoaded() ? it.style->font.get() : style_.font.get();
  };
  auto scaleOf = [&](const Item& it) {
    Font* f = fontOf(it);
    // The base style is recognised by its address and takes the box's text size; a named style
    // without a size takes it as well. Size 30 with a font made at 20 gives a scale of 1.5.
    double size = it.style == &style_ ? baseSize : (it.style->size > 0 ? it.style->size : baseSize);
    return size / f->size();
  };

  struct Placed {
    const Item* item;
    const Font::Glyph* glyph;
    double x;  // pen position within the line
    double advance;
  };
  struct Line {
    std::vector<Placed> glyphs;
    double width = 0;
    double height = 0;
  };
  const double maxW = rect_.width();
  std::vector<Line> lines(1);
  auto finishWidth = [](Line& l) {
    double w = 0;
    for (auto& p : l.glyphs) {
      // Spaces add no width by themselves, so trailing ones do not shift centred or right-aligned
      // lines.
      if (p.item->cp != U' ') w = std::max(w, p.x + p.advance);
    }
    l.width = w;
  };
  char32_t prev = 0;
  for (const Item& it : items) {
    if (it.cp == U'\n') {
      finishWidth(lines.back());
      lines.emplace_back();
      prev = 0;
      continue;
    }
    Font* f = fontOf(it);
    double s = scaleOf(it);
    const Font::Glyph* g = f->glyph(it.cp);
    // A character the font lacks is shown as a question mark, or dropped if that is missing too.
    if (!g) g = f->glyph(U'?');
    if (!g) continue;
    Line* line = &lines.back();
    double pen = line->glyphs.empty() ? 0 : line->glyphs.back().x + line->glyphs.back().advance;
    double kern = line->glyphs.empty() ? 0 : f->kerning(prev, it.cp) * s;
    double adv = g->advance * s;
    // A space never starts a wrap, and the first glyph of a line is placed even if it is too wide,
    // so wrapping cannot yield endless empty lines. A rect of zero width turns wrapping off; the
    // small margin absorbs rounding.
    if (maxW > 0 && !line->glyphs.empty() && it.cp != U' ' && pen + kern + adv > maxW + 1e-6) {
      Line next;
      if (wordBreak_ == WordBreak::Word) {
        // Looks for the last space on the line. If there is none, `next` stays empty and the line
        // breaks right before the current glyph.
        int space = -1;
        for (int k = int(line->glyphs.size()) - 1; k >= 0; --k) {
          if (line->glyphs[std::size_t(k)].item->cp == U' ') {
            space = k;
            break;
          }
        }
        if (space >= 0) {
          // Moves the unfinished word to the new line, starting at 0. With advances of 10 and a
          // width of 50, adding "e" to "ab cd" overflows: "c" moves from 30 to 0, "d" from 40 to
          // 10, and "e" follows at 20.
          double shift = space + 1 < int(line->glyphs.size()) ? line->glyphs[std::size_t(space) + 1].x : 0;
          for (std::size_t k = std::size_t(space) + 1; k < line->glyphs.size(); ++k) {
            Placed p = line->glyphs[k];
            p.x -= shift;
            next.glyphs.push_back(p);
          }
          line->glyphs.resize(std::size_t(space) + 1);  // the space stays, without ink
        }
      }
      finishWidth(*line);
      lines.push_back(std::move(next));
      line = &lines.back();
      pen = line->glyphs.empty() ? 0 : line->glyphs.back().x + line->glyphs.back().advance;
      kern = 0;
    }
    if (it.cp == U' ' && line->glyphs.empty() && lines.size() > 1 && maxW > 0) {
      // A wrapped line does not start with the space it broke at.
      Line& before = lines[lines.size() - 2];
      if (!before.glyphs.empty() && before.glyphs.back().item->cp != U'\n') {
        before.glyphs.push_back({&it, g, before.glyphs.back().x + before.glyphs.back().advance, adv});
        prev = it.cp;
        continue;
      }
    }
    line->glyphs.push_back({&it, g, pen + kern, adv});
    prev = it.cp;
  }
  finishWidth(lines.back());

  // Line heights, then how many lines fit.
  const double baseLine = style_.font->lineHeight() * (baseSize / style_.font->size()) * lineSpacing_;
  // An empty line keeps the base height, and a larger style can only raise a line, not lower it.
  for (auto& l : lines) {
    l.height = baseLine;
    for (auto& p : l.glyphs) {
      Font* f = fontOf(*p.item);
      l.height = std::max(l.height, f->lineHeight() * scaleOf(*p.item) * lineSpacing_);
    }
  }
  const double maxH = rect_.height();
  std::size_t shown = 0;
  double total = 0;
  for (auto& l : lines) {
    // The first line is shown even when it is too tall. With a height of 100 and lines of 40, two
    // fit, since the third would reach 120. Lines beyond that get no entries in laid_, so they do
    // not count as glyphs.
    if (shown > 0 && maxH > 0 && total + l.height > maxH + 0.5) break;
    total += l.height;
    ++shown;
  }
  double top = rect_.yMax;
  // For a rect from 0 to 100 and 80 of text, centring starts at 90 and bottom alignment at 80.
  // Without a height, the text hangs from yMax whatever the alignment.
  if (maxH > 0) {
    if (vAlign_ == VAlign::Center) top = rect_.yMax - (maxH - total) / 2;
    if (vAlign_ == VAlign::Bottom) top = rect_.yMin + total;
  }
  for (std::size_t li = 0; li < shown; ++li) {
    Line& l = lines[li];
    double x0 = rect_.xMin;
    if (hAlign_ == HAlign::Center) x0 = maxW > 0 ? rect_.xMin + (maxW - l.width) / 2 : rect_.xMin - l.width / 2;
    if (hAlign_ == HAlign::Right) x0 = maxW > 0 ? rect_.xMax - l.width : rect_.xMin - l.width;
    for (auto& p : l.glyphs) {
      Font* f = fontOf(*p.item);
      double s = scaleOf(*p.item);
      Rect q{};
      // A glyph without ink, such as a space, keeps an empty quad but still gets an entry, so it
      // takes its turn in a reveal and in glyph indices.
      if (p.glyph->w > 0) {
        double gx = x0 + p.x + p.glyph->offsetX * s;
        double gt = top - p.glyph->offsetY * s;
        q = {gx, gt - p.glyph->h * s, gx + p.glyph->w * s, gt};
      }
      // Find the shared font pointer for the page texture.
      FontPtr owner = p.item->style->font && p.item->style->font.get() == f ? p.item->style->font : style_.font;
      // Holding the font by shared pointer keeps it alive for the draw, which asks it for the
      // glyph's page.
      laid_.push_back({owner, p.glyph, q, p.item->color});
    }
    top -= l.height;
  }
}

// `first` counts laid-out glyphs from 1, and a negative count runs to the end: first 2 with count
// 3 covers indices 1 to 3. Line breaks have no index. The result is empty when no glyph in the
// range has ink.
std::optional<Rect> TextBox::getStringBounds(int first, int count) {
  layout();
  std::optional<Rect> out;
  int begin = std::max(1, first) - 1;
  int end = count < 0 ? int(laid_.size()) : std::min(int(laid_.size()), begin + count);
  for (int i = begin; i < end; ++i) {
    const Laid& l = laid_[std::size_t(i)];
    if (l.glyph->w <= 0) continue;
    if (!out) {
      out = l.quad;
    } else {
      out->xMin = std::min(out->xMin, l.quad.xMin);
      out->yMin = std::min(out->yMin, l.quad.yMin);
      out->xMax = std::max(out->xMax, l.quad.xMax);
      out->yMax = std::max(out->yMax, l.quad.yMax);
    }
  }
  return out;
}

Vec2 TextBox::getStringSize() {
  auto b = getStringBounds();
  if (!b) return {0, 0};
  return {std::abs(b->xMax - b->xMin), std::abs(b->yMax - b->yMin)};
}

void TextBox::draw(DrawContext& ctx) {
  layout();
  if (laid_.empty()) return;
  Color box = worldColor() * ctx.layerColor;
  Shader* shader = shader_ ? shader_.get() : ctx.layerShader;
  std::optional<Rect> clip;
  if (scissor_) clip = scissor_->worldRect();
  Affine m = ctx.toClip * worldMatrix();
  // The limit is clamped because the text may have become shorter since the reveal was set.
  int limit = reveal_ < 0 ? int(laid_.size()) : std::min(reveal_, int(laid_.size()));
  std::vector<TexturePtr> tex(1);
  for (int i = 0; i < limit; ++i) {
    const Laid& l = laid_[std::size_t(i)];
    if (l.glyph->w <= 0) continue;
    TexturePtr page = l.font->page(l.glyph->page);
    if (!page) continue;
    if (tex[0] != page) tex[0] = page;
    // State is set for each glyph since neighbours may lie on different font pages; those on the
    // same page pass equal state and can share a batch.
    ctx.setState(tex, shader, blend_, clip);
    const double ps = Font::kPageSize;
    float u0 = float(l.glyph->x / ps), v0 = float(l.glyph->y / ps);
    float u1 = float((l.glyph->x + l.glyph->w) / ps), v1 = float((l.glyph->y + l.glyph->h) / ps);
    // Corners run from top left clockwise, in the same order as the uv pairs, with v0 at the
    // glyph's top edge.
    std::array<Vec2, 4> c{m.apply(l.quad.xMin, l.quad.yMax), m.apply(l.quad.xMax, l.quad.yMax),
                          m.apply(l.quad.xMax, l.quad.yMin), m.apply(l.quad.xMin, l.quad.yMin)};
    std::array<float, 8> uv{u0, v0, u1, v0, u1, v1, u0, v1};
    ctx.pushQuad(c, uv, packPremultiplied(box * l.color));
  }
}

}  // namespace kelmora::platform::gfx
