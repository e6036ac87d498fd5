#pragma once
// Removes a map object from the colony for good. What the object leaves behind (the items salvaged
// from it) is put on the same cells as a wreckage, from which workers carry the items away; an
// object that leaves nothing simply goes, and the colony's reach is flooded again.
//
// The player demolishes the selected building through the selection buttons, which ask first; the
// game itself demolishes removed extensions, emptied wreckages and exterminated hives. One
// instance, owned by the map controller; it keeps no state between calls.

#include <memory>

#include "game/core/CallLog.h"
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

  // Demolishes the object: the selection is cleared, its tasks go, its events fire by its kind,
  // it leaves the map and is destroyed, and its remains (when it has any) become a wreckage.
  void destroyBuilding(const std::shared_ptr<kelmora::MapObject>& object);
  // Demolishes the selected object; nothing without a selection. (This is the demolition the
  // selection's destroy button confirms, not the end of the destroyer.)
  void destroy();

 private:
  std::weak_ptr<BuildingMap> _map;
  std::weak_ptr<BuildingSelector> _selector;
};

}  // namespace korvane
