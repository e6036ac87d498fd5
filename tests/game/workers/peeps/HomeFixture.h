#pragma once
// Workers with homes on the real map: the shipped colony settings and item catalogue, a player
// with its ledger, and homes, sites and factories from the shared fakes whose surrounding cells
// the test lists. Frames are stepped on the engine's manual clock. The fixture sits on either
// world: the workers' test world (HomeWorldTest, below) or the game root (HomeWorldTest,
// HomeTestSupport.h); the subclass says which.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "fakes/FakeHomes.h"
#include "fakes/TestWorld.h"
#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"

namespace korvane::test {

using kelmora::MapPair;
using kelmora::Value;

class HomeFixture : public WalkingTest {
 protected:
  // The world the homes and the main warehouse are registered with.
  virtual GameWorld& world() = 0;
  // Gives the world a 20 x 20 colony map of its own when it has none (the workers' cells stay on
  // the test map).
  virtual void ensureColonyMap() = 0;

  void SetUp() override {
    WalkingTest::SetUp();
    if (IsSkipped()) return;
    const Value colony = bundleConfig("settings/colony");
    colony.tablePtr()->forEach([](const Value& key, const Value& value) { kelmora::config().set(key, value); });
    kelmora::config().set("items", bundleConfig("items"));
    world().setPlayer(std::make_shared<Player>());
  }

  EconomyData& ledger() { return *world().getPlayer()->getEconomy(); }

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

  // The colony's main warehouse, registered with the world (on its colony map).
  std::shared_ptr<fakes::FakeFtueWarehouse> mainWarehouse() {
    ensureColonyMap();
    auto main = building<fakes::FakeFtueWarehouse>("main_warehouse", MapPair{3, 3});
    main->surroundingCells = cellsAround({{{11, 30}, 1}, {{10, 31}, 1}, {{12, 33}, 0}});
    main->makePeep = [this] { return std::make_shared<Peep>(ground, nullptr); };
    world().addMapObject(main);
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

// The workers' tests: a test world with every controller of the core and the workers.
class HomeWorldTest : public HomeFixture {
 protected:
  HomeWorldTest() { testWorld->buildControllers(); }
  GameWorld& world() override { return *testWorld; }
  void ensureColonyMap() override {
    if (!testWorld->getColonyMap()) testWorld->makeColonyMap(20);
  }

  std::shared_ptr<fakes::TestWorld> testWorld = std::make_shared<fakes::TestWorld>();
};

}  // namespace korvane::test
