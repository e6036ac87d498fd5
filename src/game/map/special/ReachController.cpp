#include "game/map/special/ReachController.h"

#include "game/map/BuildingMap.h"
#include "game/map/roads/RoadController.h"

namespace korvane {

ReachController::ReachController(kelmora::Map& map, RoadController& roads)
    : _map(&map), _pathfinder(std::make_shared<kelmora::Pathfinder>(map)) {
  _pathfinder->setFilterFunc([this](double x, double y) { return _canWalkOnCell(x, y); });
  _pathfinder->setCostFunc([this](kelmora::MapIndex index) { return getFilledIndex(index); });
  _pathfinder->setHighestCostDivider(roads.getHighestSpeed());
}

bool ReachController::_canWalkOnCell(double x, double y) const {
  auto value = _map->getObjectGridValue(x, y);
  if (!value) return false;
  using T = BuildingMap::TILES;
  switch (*value) {
    case T::Buildable:
    case T::BuildableActive:
    case T::Unbuildable:
    case T::Walkable:
    case T::UnexploredBuildable:
    case T::BuildFilter:
      return true;
    default:
      return false;
  }
}

void ReachController::clear() {
  record("clear");
  _filled.clear();
  _pathCache->invalidatePaths();
}

bool ReachController::isFilled(const kelmora::MapPair& cell) const {
  return _filled.count(_map->getObjectMapIndexFromCell(cell)) > 0;
}

double ReachController::getFilledIndex(kelmora::MapIndex index) const {
  auto it = _filled.find(index);
  return it == _filled.end() ? 1 : it->second;
}

void ReachController::start(const kelmora::MapPair& cell, bool multiframe, bool shouldEvaluate) {
  record("start", {cell.toValue(), multiframe, shouldEvaluate});
  _filled.clear();
  _pathCache->invalidatePaths();
}

void ReachController::markFilled(const kelmora::MapPair& cell, double speed) {
  _filled[_map->getObjectMapIndexFromCell(cell)] = speed;
}

}  // namespace korvane
