#pragma once
// What walkers ask of the map they walk on: the map itself, the one path finder and the one path
// cache that every walker shares, whether the last reach flood reached a cell, and the speed of
// the road on a cell. The colony map answers it (through its reach and road controllers); units
// never reach the colony map's classes themselves.

#include <memory>
#include <optional>

#include "kelmora/map/Map.h"
#include "kelmora/map/Pathfinder.h"

namespace korvane {

class WalkingGround {
 public:
  virtual ~WalkingGround() = default;

  virtual std::shared_ptr<kelmora::Map> getMap() const = 0;
  virtual std::shared_ptr<kelmora::Pathfinder> getPathfinder() const = 0;
  virtual std::shared_ptr<kelmora::PathCache> getPathCache() const = 0;
  virtual bool isFilled(const kelmora::MapPair& cell) const = 0;
  // The road's speed from its catalogue record when a road lies on the cell, else nothing.
  virtual std::optional<double> getRoadSpeed(const kelmora::MapPair& cell) const = 0;
};

using WalkingGroundPtr = std::shared_ptr<WalkingGround>;

}  // namespace korvane
