/*
 * Extends a warehouse with exploration: the territory radius is read at load, and both finishing
 * construction and restoring a save run the same exploration after the warehouse's own steps.
 * Exploring changes the map grid and the fog, then passes the cells to a scan that informs the
 * player's tech tree. Storage differs only in refusing one item type and in how fullness is
 * measured.
 */
#include "game/colony/buildings/LogisticsCenter.h"

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/items/Exoskeleton.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/view/ExplorationFog.h"
#include "game/core/player/TechTree.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/Map.h"

namespace korvane::colony {

using kelmora::MapPair;
using kelmora::Value;

template <typename Base>
void LogisticsCenterOf<Base>::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  WarehouseOf<Base>::loadConfig(id, record, variation, rotation);
  _territoryRadius = record["territory_radius"].asNumber(0);
}

template <typename Base>
void LogisticsCenterOf<Base>::initializeAfterConstruction(const Value& constructionData, const Value& accessCells) {
  WarehouseOf<Base>::initializeAfterConstruction(constructionData, accessCells);
  explore();
  poseSkeletons();
}

template <typename Base>
void LogisticsCenterOf<Base>::onDeserialized() {
  // A building destroyed during loading must not open territory or report discoveries.
  if (this->isDestroyed()) return;
  WarehouseOf<Base>::onDeserialized();
  explore();
  poseSkeletons();
}

template <typename Base>
bool LogisticsCenterOf<Base>::acceptsItem(const std::string& itemType) {
  if (itemType == Exoskeleton::TYPE) return false;
  return WarehouseOf<Base>::acceptsItem(itemType);
}

template <typename Base>
bool LogisticsCenterOf<Base>::isStorageFilled() const {
  // The comparison also covers an overfull store: with a capacity of 100, 100 or 103 items count
  // as filled and 99 do not.
  return this->_maxItems - this->getNumExistingContent() <= 0;
}

template <typename Base>
std::pair<int, int> LogisticsCenterOf<Base>::getCurrentAndTotalStorage() const {
  return {this->_maxItems, this->getNumExistingContent()};
}

// Works with two radii. With a territory radius of 5 and an extra radius of 3, cells within 5
// become buildable, lose their fog and are reported as buildable, while cells within 8 are
// reported as visible. On a map that is not a BuildingMap nothing happens; without fog only the
// cutting is skipped.
template <typename Base>
void LogisticsCenterOf<Base>::explore() {
  auto* map = dynamic_cast<BuildingMap*>(this->colonyMap());
  if (!map) return;
  const MapPair centre = this->getCenterCellPos();
  const kelmora::MapPairs territory = map->getCellsInRadius(centre, _territoryRadius);
  map->convertObjectGridAtCells(territory, {{BuildingMap::TILES::UnexploredBuildable, BuildingMap::TILES::Buildable}},
                                true);
  discover(territory, true);
  const double extra = kelmora::config()["exploration_fog"]["extra_radius"].asNumber(3);
  const kelmora::MapPairs ring = map->getCellsInRadius(centre, _territoryRadius + extra);
  if (const auto& fog = map->getFog()) fog->cutCell(centre, _territoryRadius);
  discover(ring, false);
}

// Needs a player with a tech tree and otherwise returns without reporting. Each cell is checked
// for an object and, separately, for a point of interest, so one cell can give two reports.
template <typename Base>
void LogisticsCenterOf<Base>::discover(const kelmora::MapPairs& cells, bool buildable) {
  kelmora::Map* map = this->colonyMap();
  const auto& player = GameWorld::instance().getPlayer();
  const auto techTree = player ? player->getTechTree() : nullptr;
  if (!map || !techTree) return;
  auto report = [&](const std::string& id) {
    if (buildable) {
      techTree->discoveredBuildable(id);
    } else {
      techTree->discoveredVisible(id);
    }
  };
  for (const MapPair& cell : cells) {
    if (const auto object = map->getObjectOnCell(cell)) {
      const Value id = object->getId();
      if (id.isString()) {
        report(id.asString());
        // The unlock does not depend on the buildable flag: a "copper_mine" object seen only in
        // the outer cells still unlocks "copper_mine_visible". Points of interest are reported but
        // not compared with this table.
        for (const auto& [mine, tech] : MINE_TECHS) {
          if (id.asString() == mine) techTree->unlock(tech);
        }
      }
    }
    const Value poi = techTree->getPOIOnCell(cell);
    if (poi.isString()) report(poi.asString());
  }
}

template <typename Base>
void LogisticsCenterOf<Base>::poseSkeletons() {
  for (const auto& child : this->getChildren()) {
    if (child.is(kelmora::GameObjectChild::Kind::Skeleton)) child.animated->forceUpdate();
  }
}

// The member definitions live in this source file, so each base in use needs its own instantiation
// here; another base without one would fail to link.
template class LogisticsCenterOf<korvane::LogisticsCenter>;
template class LogisticsCenterOf<korvane::MainWarehouse>;

}  // namespace korvane::colony
