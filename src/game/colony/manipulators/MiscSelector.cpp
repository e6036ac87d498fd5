/*
 * Finds the object on the tapped cell and passes the tap to its onSelect when it is TapAnswering.
 */
#include "game/colony/manipulators/MiscSelector.h"

#include "game/buildings/MapObjectHooks.h"
#include "game/colony/BuildingMap.h"
#include "game/buildings/Building.h"
#include "game/colony/manipulators/BuildingSelector.h"

namespace korvane {

bool MiscSelector::handleTouch(const std::shared_ptr<kelmora::Touch>& touch) {
  record("handleTouch");
  if (!touch || touch->isHandled()) return false;
  auto selector = _buildingSelector.lock();
  // A selector that is gone, or was not given, does not hold back taps.
  if (selector && !selector->isEnabled()) return false;
  auto map = _map.lock();
  if (!map || touch->getTouchType() != kelmora::Touch::TYPE::Up) return false;
  const auto point = touch->getWorldPosition(map->getObjectLayer(), true);
  const kelmora::MapPair cell = map->getCellPosFromWorld({point.x, point.y});
  auto object = map->getObjectOnCell(cell);
  // Buildings are turned away first, so one that is TapAnswering still goes to the building
  // selector.
  if (!object || dynamic_cast<Building*>(object.get())) return false;
  auto* answering = dynamic_cast<TapAnswering*>(object.get());
  if (!answering) return false;
  answering->onSelect();
  return true;
}

}  // namespace korvane
