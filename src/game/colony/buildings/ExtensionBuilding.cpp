/*
 * Keeps an extension tied to an owner building and turns its catalogue bonus into a percentage.
 * Loading the record sets the bonus, finishing construction links the owner through its map cell,
 * and removal undoes that link before the building is taken down.
 */
#include "game/colony/buildings/ExtensionBuilding.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/colony/buildings/ExtendableBuilding.h"
#include "game/colony/MapController.h"
#include "game/colony/manipulators/BuildingDestroyer.h"
#include "kelmora/map/Map.h"

namespace korvane::colony {

using kelmora::Value;

ExtensionBuilding::ExtensionBuilding(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> /*taskQueue*/)
    : BuildingOf(std::move(layer)) {}

void ExtensionBuilding::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  BuildingOf::loadConfig(id, record, variation, rotation);
  _bonus = _catalogueBonusOf(record);
}

void ExtensionBuilding::deserialize(const Value& data, const Value& parent) {
  BuildingOf::deserialize(data, parent);
  if (isDestroyed()) return;
  _working = true;
}

void ExtensionBuilding::initializeAfterConstruction(const Value& constructionData, const Value& accessCells) {
  BuildingOf::initializeAfterConstruction(constructionData, accessCells);
  _working = true;
  linkToOwnerCell(self(), constructionData, colonyMap());
  refresh();
}

// An owner with oxygen output 3 and a bonus of 1 gives floor(33.3) = 33; an output of zero gives 0
// instead of a division by zero.
double ExtensionBuilding::getBonusPercentage() const {
  auto owner = getOwner();
  const std::optional<double> oxygen = owner ? owner->getOxygen() : std::nullopt;
  if (oxygen) return *oxygen > 0 ? std::floor(_bonus / *oxygen * 100) : 0;
  return _bonus * 100;
}

void ExtensionBuilding::remove() {
  // This strong reference keeps the object alive while the owner and the destroyer let go of it.
  auto me = self();
  if (auto owner = getOwner()) owner->removeExtension(me);
  _owner.reset();
  const auto& controller = GameWorld::instance().getMapController();
  if (controller && controller->getBuildingDestroyer()) {
    controller->getBuildingDestroyer()->destroyBuilding(me);
  } else {
    // No colony map to take it off: it goes all the same.
    destroy();
  }
}

}  // namespace korvane::colony
