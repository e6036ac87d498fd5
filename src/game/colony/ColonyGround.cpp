/*
 * Forwards a walker's questions to the map's reach or road controller at the moment of each call,
 * so a ground without a map, or whose map has no such controller yet, answers null, false or
 * nothing.
 */
#include "game/colony/ColonyGround.h"

#include "game/colony/roads/RoadController.h"
#include "game/colony/special/ReachController.h"
#include "kelmora/foundation/config/Config.h"

namespace korvane {

std::shared_ptr<kelmora::Pathfinder> ColonyGround::getPathfinder() const {
  return _map && _map->getReachController() ? _map->getReachController()->getPathfinder() : nullptr;
}

std::shared_ptr<kelmora::PathCache> ColonyGround::getPathCache() const {
  return _map && _map->getReachController() ? _map->getReachController()->getPathCache() : nullptr;
}

bool ColonyGround::isFilled(const kelmora::MapPair& cell) const {
  return _map && _map->getReachController() && _map->getReachController()->isFilled(cell);
}

std::optional<double> ColonyGround::getRoadSpeed(const kelmora::MapPair& cell) const {
  if (!_map || !_map->getRoadController()) return std::nullopt;
  const kelmora::Value road = _map->getRoadController()->getRoadOnCell(cell.x, cell.y);
  if (road.isNil()) return std::nullopt;
  // The value on the cell serves as the key into the building catalogue; an entry without a
  // numeric speed gives the same answer as a bare cell.
  const kelmora::Value speed = kelmora::config()["buildings"][road]["speed"];
  return speed.isNumber() ? std::optional<double>(speed.asNumber()) : std::nullopt;
}

}  // namespace korvane
