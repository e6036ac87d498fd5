/*
 * Draws the visible part of a tile grid straight from the owner's value list. The tile deck is
 * built around the origin, so draw only has to move each tile to its centre, and a flip mirrors it
 * in place. The values and flips are borrowed pointers, so their storage must outlive the prop or
 * at least its last draw.
 */
#include "kelmora/map/MapGridProp.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Renderer.h"

namespace kelmora {

void MapGridProp::setTileTexture(platform::gfx::TexturePtr texture, int columns, int rows) {
  auto deck = std::make_shared<platform::gfx::TileDeck>();
  if (texture) deck->setTexture(std::move(texture));
  deck->setGrid(columns, rows);
  deck->setRect(-cw_ / 2, -ch_ / 2, cw_ / 2, ch_ / 2);
  setDeck(std::move(deck));
}

// With cells of 100 x 50, tile (1,1) is centred at (50, 12.5) and tile (1,2) at (100, 37.5).
platform::gfx::Vec2 MapGridProp::tileCentre(int gx, int gy) const {
  return {(gx - 1) * cw_ + cw_ / 2 + (gy % 2 == 0 ? cw_ / 2 : 0), (gy - 1) * ch_ / 2 + ch_ / 4};
}

std::optional<platform::gfx::Rect> MapGridProp::localBounds() const {
  if (columns_ <= 0 || rows_ <= 0) return std::nullopt;
  // Tiles reach half a cell beyond their centres, hence the negative start; the extra half width
  // covers the shifted even rows. A 4 x 3 grid of 100 x 50 cells spans x 0 to 450 and y -12.5 to
  // 87.5.
  return platform::gfx::Rect{0, -ch_ / 4, columns_ * cw_ + cw_ / 2, (rows_ - 1) * ch_ / 2 + 3 * ch_ / 4};
}

void MapGridProp::draw(platform::gfx::DrawContext& ctx) {
  const auto& deck = getDeck();
  if (!deck || !values_) return;
  const platform::gfx::Color c = worldColor() * ctx.layerColor;
  if (c.a <= 0) return;  // the faded-out overlay costs nothing
  platform::gfx::Shader* shader = getShader() ? getShader().get() : ctx.layerShader;
  std::optional<platform::gfx::Rect> clip;
  if (getScissorRect()) clip = getScissorRect()->worldRect();
  ctx.setState(deck->textures(), shader, getBlendMode(), clip);
  const platform::gfx::Affine base = ctx.toClip * worldMatrix();
  // Only the tiles that can reach the target: the target's corners taken back into the grid's
  // space bound the rows and columns, with a tile to spare on every side.
  const platform::gfx::Affine back = base.inverse();
  double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
  for (const platform::gfx::Vec2 corner : {platform::gfx::Vec2{-1, -1}, platform::gfx::Vec2{1, -1}, platform::gfx::Vec2{1, 1}, platform::gfx::Vec2{-1, 1}}) {
    const platform::gfx::Vec2 p = back.apply(corner);
    xMin = std::min(xMin, p.x);
    xMax = std::max(xMax, p.x);
    yMin = std::min(yMin, p.y);
    yMax = std::max(yMax, p.y);
  }
  // Limits the value before the cast, as converting a double outside the range of int is
  // undefined.
  const auto bound = [](double v, int lo, int hi) {
    if (!(v > lo)) return lo;  // NaN too
    return v < hi ? static_cast<int>(v) : hi;
  };
  const int gxFrom = bound(std::floor(xMin / cw_) - 1, 1, columns_), gxTo = bound(std::ceil(xMax / cw_) + 2, 1, columns_);
  const int gyFrom = bound(std::floor(yMin / (ch_ / 2)) - 2, 1, rows_), gyTo = bound(std::ceil(yMax / (ch_ / 2)) + 3, 1, rows_);
  for (int gy = gyFrom; gy <= gyTo; ++gy) {
    for (int gx = gxFrom; gx <= gxTo; ++gx) {
      const std::size_t slot = static_cast<std::size_t>((gy - 1) * columns_ + (gx - 1));
      // Slots rise throughout the loops, so the first one past the end of the values ends the
      // drawing.
      if (slot >= values_->size()) return;
      const int v = (*values_)[slot];
      if (v <= 0) continue;
      const platform::gfx::Vec2 at = tileCentre(gx, gy);
      platform::gfx::Affine m = base * platform::gfx::Affine::translation(at.x, at.y);
      // A flip list shorter than the grid leaves the remaining tiles unflipped.
      if (flips_ && slot < flips_->size() && (*flips_)[slot] != 0) {
        const std::uint8_t f = (*flips_)[slot];
        m = m * platform::gfx::Affine::scaling(f & FLIP_X ? -1 : 1, f & FLIP_Y ? -1 : 1);
      }
      deck->emit(ctx, m, c, v);
    }
  }
}

}  // namespace kelmora
