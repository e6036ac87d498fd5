#pragma once
// Workers with homes on the real map: the shipped colony settings and item catalogue, a player
// with its ledger, and homes, sites and factories from the shared fakes whose surrounding cells
// the test lists. Frames are stepped on the engine's manual clock.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "fakes/FakeHomes.h"
#include "game/core/EconomyData.h"
#include "game/root/GameController.h"
#include "game/core/Player.h"
#include "game/colony/MapController.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"

namespace korvane::test {

using kelmora::MapPair;
using kelmora::Value;

class HomeTest : public WalkingTest {
 protected:
  void SetUp() override {
    WalkingTest::SetUp();
    if (IsSkipped()) return;
    const Value colony = bundleConfig("settings/colony");
    colony.tablePtr()->forEach([](const Value& key, const Value& value) { kelmora::config().set(key, value); });
    kelmora::config().set("items", bundleConfig("items"));
    GameController::instance().setPlayer(std::make_shared<Player>());
  }

  EconomyData& ledger() { return *GameController::instance().getPlayer()->getEconomy(); }

  // A new worker of the type standing on the cell (resting, as residences make them).
  std::shared_ptr<Peep> worker(const std::string& type = "worker", MapPair cell = {14, 34}) {
    auto peep = std::make_shared<Peep>(ground, nullptr);
    peep->generateIdentity(type);
    peep->loadConfig(type, kelmora::config()["peeps"][type]);
    fakes::standOn(peep, *map, cell);
    return peep;
  }

  // Object-map index -> reachable, for the cells listed.
  Value cellsAround(std::initializer_list<std::pair<MapPair, int>> cells) {
    Value t = Value::table();
    for (const auto& [cell, reachable] : cells) t.set(Value(index(cell.x, cell.y)), reachable);
    return t;
  }

  template <typename B, typename... A>
  std::shared_ptr<B> building(A&&... args) {
    auto b = std::make_shared<B>(std::forward<A>(args)...);
    if constexpr (requires { b->map; }) b->map = map;
    return b;
  }

  std::shared_ptr<fakes::FakeHome> home(MapPair cell = {10, 30}) {
    auto h = building<fakes::FakeHome>("house_1", cell);
    h->surroundingCells = cellsAround({{{11, 30}, 1}, {{10, 31}, 1}});
    return h;
  }

  // The colony's main warehouse, registered with the game controller (on a colony map of its own:
  // the workers' cells stay on the test map).
  std::shared_ptr<fakes::FakeFtueWarehouse> mainWarehouse() {
    auto& game = GameController::instance();
    if (!game.getMapController()) {
      auto controller = std::make_shared<MapController>();
      auto& colony = *controller->getMap();
      colony.initMapObjectGrid({}, {20, 20}, {128, 96}, kelmora::MapBox{{0, 20}, {40, 40}}, 5, 1);
      colony.initGrid();
      game.setMapController(controller);
    }
    auto main = building<fakes::FakeFtueWarehouse>("main_warehouse", MapPair{3, 3});
    main->surroundingCells = cellsAround({{{11, 30}, 1}, {{10, 31}, 1}, {{12, 33}, 0}});
    main->makePeep = [this] { return std::make_shared<Peep>(ground, nullptr); };
    game.addMapObject(main);
    return main;
  }

  // The body layer's visibility (the figure of the worker itself).
  bool bodyShown(const Peep& peep) {
    auto body = peep.getFrameAnimation(Value(Peep::ANIM_CONTROLLER));
    return body && body->mainProp() && body->mainProp()->getVisible();
  }

  // Frames of 0.05 s until done (or a limit): the number of frames.
  int walkUntil(Peep& peep, const std::function<bool()>& done, int limit = 2000) {
    int n = 0;
    while (!done() && n < limit) {
      frame(peep, 0.05);
      ++n;
    }
    return n;
  }

  void frames(Peep& peep, int n, double dt) {
    for (int i = 0; i < n; ++i) frame(peep, dt);
  }
};

}  // namespace korvane::test
