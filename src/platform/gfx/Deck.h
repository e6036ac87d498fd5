#pragma once
// Decks: what a prop draws. A deck holds its textures (one, or several for a multi-texture: the
// k-th texture is read from texture unit k by the shader) and emits textured quads.
//
// Corner order of a quad, everywhere: upper left, upper right, lower right, lower left (in the
// y-up local space). UVs: u to the right, v downwards from the image's top row, so the UV
// rectangle {0, 1, 1, 0} (xMin, yMin, xMax, yMax) shows the whole image upright.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/gfx/Math.h"
#include "platform/gfx/Texture.h"

namespace kelmora::platform::gfx {

// Where decks emit their quads: the renderer's batch, or a test's recorder.
class QuadSink {
 public:
  virtual ~QuadSink() = default;
  // Positions already transformed; `uv` holds u, v per corner; `rgba` premultiplied, packed
  // little-endian (r in the low byte).
  virtual void pushQuad(const std::array<Vec2, 4>& corners, const std::array<float, 8>& uv, std::uint32_t rgba) = 0;
};

// Packs a straight colour into the premultiplied vertex colour.
std::uint32_t packPremultiplied(const Color& c);

class Deck;
using DeckPtr = std::shared_ptr<Deck>;

class Deck : public Object {
  KEL_CLASS(Deck, "kelmora.platform.gfx.Deck", Object)
 public:
  void setTexture(TexturePtr texture);
  // A multi-texture: slot k (from 1) is read from texture unit k.
  void setTextures(std::vector<TexturePtr> textures) { textures_ = std::move(textures); }
  const std::vector<TexturePtr>& textures() const { return textures_; }
  TexturePtr texture(std::size_t slot = 1) const;

  // Local bounds of the item `index` (1-based; single-item decks ignore it).
  virtual Rect bounds(int index) const = 0;
  // Emits the item `index` through the matrix `toTarget` with colour `color`.
  virtual void emit(QuadSink& sink, const Affine& toTarget, const Color& color, int index) const = 0;

 protected:
  std::vector<TexturePtr> textures_;
};

// One textured quad.
class QuadDeck : public Deck {
  KEL_CLASS(QuadDeck, "kelmora.platform.gfx.QuadDeck", Deck)
 public:
  QuadDeck();
  // Both setters are virtual so a deck over an atlas frame can map them into its frame; the
  // plain forms stay reachable as QuadDeck::setRect / QuadDeck::setUVRect.
  virtual void setRect(double xMin, double yMin, double xMax, double yMax);
  Rect rect() const { return rect_; }
  // UL = (xMin, yMax), UR = (xMax, yMax), LR = (xMax, yMin), LL = (xMin, yMin).
  virtual void setUVRect(double xMin, double yMin, double xMax, double yMax);
  // The four UV corners, u and v each, in corner order.
  void setUVQuad(const std::array<float, 8>& uv) { uv_ = uv; }
  const std::array<float, 8>& uvQuad() const { return uv_; }

  Rect bounds(int index) const override;
  void emit(QuadSink& sink, const Affine& toTarget, const Color& color, int index) const override;

 private:
  Rect rect_{-0.5, -0.5, 0.5, 0.5};
  std::array<float, 8> uv_{};
};

// A grid of equal tiles cut from one texture; item k (from 1) is the k-th tile counted row by
// row from the top left. Every tile is drawn with the same rectangle.
class TileDeck : public Deck {
  KEL_CLASS(TileDeck, "kelmora.platform.gfx.TileDeck", Deck)
 public:
  void setGrid(int columns, int rows);
  // Optional UV margin inside each cell, in fractions of a cell (bleeding guard).
  void setCellInset(double inset) { inset_ = inset; }
  void setRect(double xMin, double yMin, double xMax, double yMax) { rect_ = {xMin, yMin, xMax, yMax}; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int count() const { return columns_ * rows_; }
  // UV rectangle (uMin, vMin, uMax, vMax) of tile `index`, v from the top.
  Rect tileUV(int index) const;

  Rect bounds(int index) const override;
  void emit(QuadSink& sink, const Affine& toTarget, const Color& color, int index) const override;

 private:
  int columns_ = 1;
  int rows_ = 1;
  double inset_ = 0;
  Rect rect_{-0.5, -0.5, 0.5, 0.5};
};

}  // namespace kelmora::platform::gfx
