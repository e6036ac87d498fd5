/*
 * Turns decks into textured quads: each emit settles the UVs, then the shared emitQuad carries the
 * rectangle's corners through the matrix, packs the colour and pushes one quad to the sink.
 * Textures take no part in emitting; they are only stored and looked up by slot.
 */
#include "platform/gfx/Deck.h"

#include <algorithm>
#include <cmath>

namespace kelmora::platform::gfx {

std::uint32_t packPremultiplied(const Color& c) {
  auto q = [](double v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  };
  // Alpha is clamped before it scales the channels. Red 1, green 0.5, blue 0 at alpha 0.5 gives
  // the bytes 128, 64, 0, 128, packed as 0x80004080.
  double a = std::clamp<double>(c.a, 0, 1);
  return q(c.r * a) | (q(c.g * a) << 8) | (q(c.b * a) << 16) | (q(a) << 24);
}

void Deck::setTexture(TexturePtr texture) {
  // A null texture leaves the deck with none, so texture(1) then returns null.
  textures_.clear();
  if (texture) textures_.push_back(std::move(texture));
}

TexturePtr Deck::texture(std::size_t slot) const {
  return slot >= 1 && slot <= textures_.size() ? textures_[slot - 1] : nullptr;
}

static void emitQuad(QuadSink& sink, const Affine& m, const Rect& r, const std::array<float, 8>& uv, const Color& color) {
  std::array<Vec2, 4> c{m.apply(r.xMin, r.yMax), m.apply(r.xMax, r.yMax), m.apply(r.xMax, r.yMin),
                        m.apply(r.xMin, r.yMin)};
  sink.pushQuad(c, uv, packPremultiplied(color));
}

QuadDeck::QuadDeck() { QuadDeck::setUVRect(0, 1, 1, 0); }

void QuadDeck::setRect(double xMin, double yMin, double xMax, double yMax) { rect_ = {xMin, yMin, xMax, yMax}; }

void QuadDeck::setUVRect(double xMin, double yMin, double xMax, double yMax) {
  // The default {0, 1, 1, 0} becomes (0,0), (1,0), (1,1), (0,1), which puts the image's top row on
  // the upper corners.
  uv_ = {float(xMin), float(yMax), float(xMax), float(yMax), float(xMax), float(yMin), float(xMin), float(yMin)};
}

Rect QuadDeck::bounds(int) const { return rect_.normalized(); }

void QuadDeck::emit(QuadSink& sink, const Affine& m, const Color& color, int) const {
  emitQuad(sink, m, rect_, uv_, color);
}

void TileDeck::setGrid(int columns, int rows) {
  columns_ = std::max(1, columns);
  rows_ = std::max(1, rows);
}

Rect TileDeck::tileUV(int index) const {
  // In a 4 by 2 grid without inset, index 6 gives k = 5, column 1, row 1, so the cell runs from
  // (0.25, 0.5) to (0.5, 1). An index out of range is clamped to the nearest tile here, while emit
  // draws nothing for it.
  int k = std::clamp(index, 1, count()) - 1;
  int col = k % columns_, row = k / columns_;
  double cw = 1.0 / columns_, ch = 1.0 / rows_;
  return {(col + inset_) * cw, (row + inset_) * ch, (col + 1 - inset_) * cw, (row + 1 - inset_) * ch};
}

Rect TileDeck::bounds(int) const { return rect_.normalized(); }

void TileDeck::emit(QuadSink& sink, const Affine& m, const Color& color, int index) const {
  if (index < 1 || index > count()) return;
  Rect t = tileUV(index);
  // Upper corners take the tile's top row (vMin).
  std::array<float, 8> uv{float(t.xMin), float(t.yMin), float(t.xMax), float(t.yMin),
                          float(t.xMax), float(t.yMax), float(t.xMin), float(t.yMax)};
  emitQuad(sink, m, rect_, uv, color);
}

}  // namespace kelmora::platform::gfx
