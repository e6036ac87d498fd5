#pragma once
// Plain geometry of the isometric map and what the map asks of the objects it places.
//
// Cell coordinates, grid coordinates, world positions and cell sizes are all pairs of numbers
// (MapPair). Cells are whole on the map, but centres of footprints with an even side are
// half-whole, so the pair holds doubles. An object-map index is a whole number (MapIndex).

#include <cstdint>
#include <vector>

#include "platform/core/Value.h"

namespace kelmora {

class Map;

struct MapPair {
  double x = 0;
  double y = 0;

  bool operator==(const MapPair& o) const noexcept { return x == o.x && y == o.y; }
  // Component 0 is x, 1 is y (what array-like position readers expect).
  double operator[](int i) const noexcept { return i == 0 ? x : y; }
  // {x, y} as a plain record, and back (missing components read as 0).
  Value toValue() const { return Value::list({x, y}); }
  static MapPair fromValue(const Value& v) { return {v[1].asNumber(), v[2].asNumber()}; }
};

using MapIndex = std::int64_t;
using MapPairs = std::vector<MapPair>;

// What the map requires of an object it places (a mixin of the map objects). The map never owns
// an object's lifetime decisions: it holds it while it is placed and calls these hooks.
class MapPlaceable {
 public:
  virtual ~MapPlaceable() = default;

  // Shown in the placement assertion and in warnings.
  virtual Value getId() const = 0;
  // The anchor cell: the footprint corner with the greatest x and the least y.
  virtual const MapPair& getCellPos() const = 0;
  // Copies the cell into the object's own anchor.
  virtual void setCellPos(const MapPair& cell) = 0;
  // The footprint {w, h}.
  virtual MapPair getCellSize() const = 0;
  // Per-cell tile values in footprint order, or nil: a list written into the object grid.
  virtual Value getCells() const { return {}; }
  virtual void setMap(Map* map) = 0;
  virtual void onMapAdd() {}
  virtual void onMapRemoval() {}

  // The root prop's location in map (world) space.
  virtual MapPair getRootLocation() const = 0;
  virtual void setRootLocation(double x, double y) = 0;
  // Takes the root prop off the map's layer when the object leaves the map.
  virtual void removeRootFromLayer() {}

  // Draw order: the priority the map gives, the height in cells the behind test grows the
  // footprint by, and the footprint's centre cell (half-whole for an even side).
  virtual void setPriority(double /*priority*/, bool /*force*/) {}
  virtual double getVerticalSize() const { return 5; }
  // The priority last given (what a cell in front of the object is ordered above).
  virtual double getDrawPriority() const { return 0; }
  // False once the object has no root prop to order (destroyed).
  virtual bool hasRoot() const { return true; }
  virtual MapPair getCenterCellPos() const {
    const MapPair& c = getCellPos();
    const MapPair s = getCellSize();
    return {c.x - (s.x - 1) * 0.5, c.y + (s.y - 1) * 0.5};
  }
};

}  // namespace kelmora
