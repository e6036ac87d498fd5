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
#include "game/core/CoreTestSupport.h"
#include "game/core/Player.h"
#include "game/colony/MapController.h"
#include "game/workers/peeps/HomeFixture.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/Map.h"

namespace korvane::test {

struct ColonyTest : ClockedTest {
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

class ColonyHomeTest : public HomeFixture {
 protected:
  void SetUp() override {
    colonyWorld = std::make_shared<fakes::ColonyWorld>();
    HomeFixture::SetUp();
  }
  GameWorld& world() override { return *colonyWorld; }
  void ensureColonyMap() override {
    if (game().getMapController()) return;
    auto controller = std::make_shared<MapController>();
    auto& colony = *controller->getMap();
    colony.initMapObjectGrid({}, {20, 20}, {128, 96}, kelmora::MapBox{{0, 20}, {40, 40}}, 5, 1);
    colony.initGrid();
    game().setMapController(controller);
  }
  fakes::ColonyWorld& game() { return *colonyWorld; }

  std::shared_ptr<fakes::ColonyWorld> colonyWorld;
};

}  // namespace korvane::test
