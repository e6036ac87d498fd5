#pragma once
// A prop that draws a diamond grid of tile values: tile (gx, gy) of a W x H grid, cells cw x ch,
// rows ch/2 apart and even rows shifted right by cw/2, drawn at its centre with item v of the
// prop's tile deck (value 0 draws nothing). The values are read at draw time from storage the
// owner keeps (the map's current grid, the pathfinder's debug tiles), slot (gy-1)*W + gx-1.
// Optional flip flags from storage of the same layout mirror a tile left to right (FLIP_X) or
// top to bottom (FLIP_Y) about its centre.

#include <cstdint>
#include <vector>

#include "platform/gfx/Prop.h"

namespace kelmora {

class MapGridProp : public platform::gfx::Prop {
  KEL_CLASS(MapGridProp, "kelmora.map.MapGridProp", platform::gfx::Prop)
 public:
  MapGridProp(const std::vector<int>& values, int columns, int rows, double cellWidth, double cellHeight)
      : values_(&values), columns_(columns), rows_(rows), cw_(cellWidth), ch_(cellHeight) {}

  static constexpr std::uint8_t FLIP_X = 1;
  static constexpr std::uint8_t FLIP_Y = 2;

  // A tile deck of columns x rows tiles of the texture, each drawn cw x ch.
  void setTileTexture(platform::gfx::TexturePtr texture, int columns, int rows);
  // Per-tile flip flags, read at draw time like the values; none draws every tile unflipped.
  void setFlips(const std::vector<std::uint8_t>* flips) { flips_ = flips; }
  int getColumns() const { return columns_; }
  int getRows() const { return rows_; }
  // Centre of tile (gx, gy) in the prop's own space.
  platform::gfx::Vec2 tileCentre(int gx, int gy) const;

  std::optional<platform::gfx::Rect> localBounds() const override;
  void draw(platform::gfx::DrawContext& ctx) override;

 private:
  const std::vector<int>* values_;
  const std::vector<std::uint8_t>* flips_ = nullptr;
  int columns_;
  int rows_;
  double cw_;
  double ch_;
};

}  // namespace kelmora
