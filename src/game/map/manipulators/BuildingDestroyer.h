#pragma once
// Demolishes buildings and construction sites of the colony map. Until demolition arrives it only
// holds the map and the building selector.

#include <memory>

#include "game/CallLog.h"
#include "platform/core/Object.h"

namespace korvane {

class BuildingMap;
class BuildingSelector;

class BuildingDestroyer : public kelmora::Object, public CallLog {
  KEL_CLASS(BuildingDestroyer, "korvane.game.map.manipulators.BuildingDestroyer", kelmora::Object)
 public:
  BuildingDestroyer(std::weak_ptr<BuildingMap> map, std::weak_ptr<BuildingSelector> selector)
      : _map(std::move(map)), _selector(std::move(selector)) {}
  std::shared_ptr<BuildingMap> getMap() const { return _map.lock(); }

 private:
  std::weak_ptr<BuildingMap> _map;
  std::weak_ptr<BuildingSelector> _selector;
};

}  // namespace korvane
