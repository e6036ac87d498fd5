#pragma once
// The home fixture (HomeFixture.h) on the game root, for the tests of the layers that may reach it.

#include <memory>

#include "game/colony/MapController.h"
#include "game/root/GameController.h"
#include "game/workers/peeps/HomeFixture.h"

namespace korvane::test {

class HomeTest : public HomeFixture {
 protected:
  GameWorld& world() override { return GameController::instance(); }
  void ensureColonyMap() override {
    auto& game = GameController::instance();
    if (game.getMapController()) return;
    auto controller = std::make_shared<MapController>();
    auto& colony = *controller->getMap();
    colony.initMapObjectGrid({}, {20, 20}, {128, 96}, kelmora::MapBox{{0, 20}, {40, 40}}, 5, 1);
    colony.initGrid();
    game.setMapController(controller);
  }
};

}  // namespace korvane::test
