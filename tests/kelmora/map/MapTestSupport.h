#pragma once
// A minimal placeable object and map set-ups for the map tests.

#include <memory>
#include <ostream>
#include <string>

#include "kelmora/map/Map.h"
#include "platform/core/Object.h"

namespace kelmora {
inline void PrintTo(const MapPair& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
}  // namespace kelmora

namespace kelmora::test {

class Block : public Object, public MapPlaceable {
  KEL_CLASS(Block, "tests.map.Block", Object)
 public:
  Block(std::string id, MapPair size, Value cells = {}) : id_(std::move(id)), size_(size), cells_(std::move(cells)) {}

  Value getId() const override { return id_; }
  const MapPair& getCellPos() const override { return pos_; }
  void setCellPos(const MapPair& cell) override { pos_ = cell; }
  MapPair getCellSize() const override { return size_; }
  Value getCells() const override { return cells_; }
  void setMap(Map* map) override { map_ = map; }
  void onMapAdd() override { ++adds; }
  void onMapRemoval() override { ++removals; }
  MapPair getRootLocation() const override { return root_; }
  void setRootLocation(double x, double y) override { root_ = {x, y}; }
  void removeRootFromLayer() override { ++layerRemovals; }

  Map* map() const { return map_; }
  int adds = 0;
  int removals = 0;
  int layerRemovals = 0;

 private:
  std::string id_;
  MapPair size_;
  Value cells_;
  MapPair pos_;
  MapPair root_;
  Map* map_ = nullptr;
};

class Crate : public Block {
  KEL_CLASS(Crate, "tests.map.Crate", Block)
 public:
  using Block::Block;
};

inline std::shared_ptr<Block> block(const std::string& id, double w, double h, Value cells = {}) {
  return std::make_shared<Block>(id, MapPair{w, h}, std::move(cells));
}

// A map that accepts whatever lies on free cells, as a game map's own test would.
class OpenMap : public Map {
 public:
  OpenMap() { clearPlacementFilter(); }
};

// W x H grid of 128 x 96 cells; the object index covers every cell of the grid.
inline void initGrid(Map& map, int w, int h, int fill = 1) {
  map.initMapObjectGrid({}, {double(w), double(h)}, {128, 96}, MapBox{{0, (w + h) / 2.0}, {double(w + h), double(w + h)}},
                        5, fill);
  map.initGrid();
}

}  // namespace kelmora::test
