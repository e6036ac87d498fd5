#pragma once
// The colony tests' worlds, without the game root: a ColonyWorld (fakes/FakeColony.h) that is the
// live GameWorld for the whole test, with the controllers of the core, the workers and the
// colony, and recording dialogues, tips, ground battles and battle screen.
//
// ColonyTest has the game tests' fake clocks, event recorder and bridges, and its game(),
// player(), colony() and place() answer in the colony world. ColonyHomeTest has the workers' test
// map and homes, with the player and the colony's main warehouse in the colony world.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fakes/FakeColony.h"
#include "game/core/GameTestSupport.h"
#include "game/core/Player.h"
#include "game/colony/MapController.h"
#include "game/workers/peeps/HomeTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/Map.h"

namespace korvane::test {

struct ColonyTest : GameTest {
  std::shared_ptr<fakes::ColonyWorld> colonyWorld = std::make_shared<fakes::ColonyWorld>();

  fakes::ColonyWorld& game() { return *colonyWorld; }
  // A player taken by the world.
  std::shared_ptr<Player> player() {
    if (!game().getPlayer()) game().setPlayer(std::make_shared<Player>());
    return game().getPlayer();
  }
  // A map controller with a 20 x 20 colony map (it takes objects on free cells).
  std::shared_ptr<MapController> colony() {
    if (!game().getMapController()) {
      auto controller = std::make_shared<MapController>();
      auto& map = *controller->getMap();
      map.initMapObjectGrid({}, {20, 20}, {128, 96}, kelmora::MapBox{{0, 20}, {40, 40}}, 5, 1);
      map.initGrid();
      game().setMapController(controller);
    }
    return game().getMapController();
  }
  template <typename T = Thing>
  std::shared_ptr<T> place(const std::string& id, MapPair cell, MapPair root = {}) {
    colony();
    auto object = std::make_shared<T>(id, cell);
    game().addMapObject(object);
    // Placing puts the root prop on the cell; the distance tests want it elsewhere.
    if (root.x != 0 || root.y != 0) object->setRootLocation(root.x, root.y);
    return object;
  }
};

class ColonyHomeTest : public HomeTest {
 protected:
  void SetUp() override {
    WalkingTest::SetUp();
    if (IsSkipped()) return;
    colonyWorld = std::make_shared<fakes::ColonyWorld>();
    const Value colonySettings = bundleConfig("settings/colony");
    colonySettings.tablePtr()->forEach([](const Value& key, const Value& value) { kelmora::config().set(key, value); });
    kelmora::config().set("items", bundleConfig("items"));
    colonyWorld->setPlayer(std::make_shared<Player>());
  }
  fakes::ColonyWorld& game() { return *colonyWorld; }
  EconomyData& ledger() { return *game().getPlayer()->getEconomy(); }

  // The colony's main warehouse, registered with the world (on a colony map of its own: the
  // workers' cells stay on the test map).
  std::shared_ptr<fakes::FakeFtueWarehouse> mainWarehouse() {
    if (!game().getMapController()) {
      auto controller = std::make_shared<MapController>();
      auto& colony = *controller->getMap();
      colony.initMapObjectGrid({}, {20, 20}, {128, 96}, kelmora::MapBox{{0, 20}, {40, 40}}, 5, 1);
      colony.initGrid();
      game().setMapController(controller);
    }
    auto main = building<fakes::FakeFtueWarehouse>("main_warehouse", MapPair{3, 3});
    main->surroundingCells = cellsAround({{{11, 30}, 1}, {{10, 31}, 1}, {{12, 33}, 0}});
    main->makePeep = [this] { return std::make_shared<Peep>(ground, nullptr); };
    game().addMapObject(main);
    return main;
  }

  std::shared_ptr<fakes::ColonyWorld> colonyWorld;
};

}  // namespace korvane::test
