#pragma once
// Demolishes buildings and construction sites of the colony map. Until demolition arrives it holds
// the map and the building selector, and takes an object off the colony (recorded) without
// leaving anything behind.

#include <memory>

#include "game/CallLog.h"
#include "game/GameController.h"
#include "kelmora/map/MapObject.h"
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
  void destroyBuilding(const std::shared_ptr<kelmora::MapObject>& object) {
    record("destroyBuilding", {kelmora::Value(object)});
    if (!object) return;
    GameController::instance().removeMapObject(object);
    object->destroy();
  }

 private:
  std::weak_ptr<BuildingMap> _map;
  std::weak_ptr<BuildingSelector> _selector;
};

}  // namespace korvane
