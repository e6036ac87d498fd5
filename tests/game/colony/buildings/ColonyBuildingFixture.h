#pragma once
// Colony buildings of a test catalogue on the real colony map, with workers on the test map:
// buildings finished on a cell, and extensions linked to the owner on a cell. Built on a workers'
// home fixture whose world the buildings stand in: the colony tests' own world
// (ColonyBuildingWorldFixture) or, for the layers above, the game tests' (ColonyBuildingFixture).

#include <memory>
#include <optional>
#include <string>

#include "game/core/GameWorld.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/colony/buildings/ExtensionBuilding.h"
#include "kelmora/map/Map.h"

namespace korvane::test {

template <typename Base>
class ColonyBuildingFixtureOn : public Base {
 protected:
  // The catalogue's building records, and the colony map they stand on.
  void useCatalogue(const kelmora::Value& buildings) {
    kelmora::config().set("buildings", buildings);
    this->mainWarehouse();
  }
  kelmora::platform::gfx::LayerPtr layer() { return GameWorld::instance().getColonyMap()->getObjectLayer(); }

  // Loaded from its record, on the map at the cell, finished with the construction data.
  template <typename Kind>
  std::shared_ptr<Kind> finishedOn(const std::string& id, MapPair cell, const kelmora::Value& data = {}) {
    auto b = std::make_shared<Kind>(layer());
    b->loadConfig(kelmora::Value(id), kelmora::config()["buildings"][id]);
    GameWorld::instance().addMapObject(b, cell);
    b->initializeAfterConstruction(data, {});
    return b;
  }
  // A finished extension linked to the building on `ownerCell` when given.
  std::shared_ptr<colony::ExtensionBuilding> extension(const std::string& id, MapPair cell,
                                                       std::optional<MapPair> ownerCell = std::nullopt) {
    kelmora::Value data = kelmora::Value::table();
    if (ownerCell) data.set("ownerCell", kelmora::Value::list({ownerCell->x, ownerCell->y}));
    return finishedOn<colony::ExtensionBuilding>(id, cell, data);
  }
};

// On the colony tests' own world.
using ColonyBuildingWorldFixture = ColonyBuildingFixtureOn<ColonyHomeTest>;

}  // namespace korvane::test
