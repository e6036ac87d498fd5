#pragma once
// The colony map as walkers see it: its reach controller's shared path finder, path cache and
// reach flood, and the speed of the roads its road controller lays (from the building catalogue).
// A unit made on the colony map is given one of these.

#include <memory>

#include "game/colony/BuildingMap.h"
#include "game/workers/units/WalkingGround.h"

namespace korvane {

class ColonyGround : public WalkingGround {
 public:
  explicit ColonyGround(std::shared_ptr<BuildingMap> map) : _map(std::move(map)) {}

  std::shared_ptr<kelmora::Map> getMap() const override { return _map; }
  std::shared_ptr<kelmora::Pathfinder> getPathfinder() const override;
  std::shared_ptr<kelmora::PathCache> getPathCache() const override;
  bool isFilled(const kelmora::MapPair& cell) const override;
  std::optional<double> getRoadSpeed(const kelmora::MapPair& cell) const override;

 private:
  std::shared_ptr<BuildingMap> _map;
};

}  // namespace korvane
