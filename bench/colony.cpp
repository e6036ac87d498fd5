// The colony's offline catch-up at load: the economy ledger lets a colony of 150 working
// production buildings (raw producers, refiners and factories of two inputs) run for the time
// away and feeds its 300 workers their missed meals, on the test fakes of the buildings and
// workers on a real colony map.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeBuildings.h"
#include "fakes/FakeWorkers.h"
#include "game/EconomyData.h"
#include "game/GameController.h"
#include "game/Player.h"
#include "game/map/MapController.h"
#include "kelmora/config/Config.h"
#include "kelmora/map/Map.h"
#include "platform/core/Value.h"
#include "ui/WindowController.h"

using namespace korvane;
using kelmora::Value;

namespace {

constexpr double kSecondsAway = 20 * 3600;
constexpr int kBuildings = 150;
constexpr int kWorkers = 300;
constexpr double kGoalMs = 50;

Value item(const char* category) { return Value::record({{"category", category}}); }

struct Producer {
  const char* id;
  Value input;
  const char* output;
  double duration;
};

// The colony: a main warehouse and four depots, the production buildings (two workers each) and
// the workers, registered with the game controller.
struct Colony {
  std::shared_ptr<fakes::FakeMainWarehouse> main;
  std::vector<std::shared_ptr<fakes::FakeWarehouse>> depots;

  Colony() {
    Value items = Value::table();
    for (const char* raw : {"dust", "titanium_ore", "wheat", "titanium", "battery", "circuit"}) items.set(raw, item("raw"));
    for (const char* food : {"fruit", "water", "veggie", "bread", "juice"}) items.set(food, item("food"));
    kelmora::config().set("items", items);
    kelmora::config().set("misc", Value::record({{"background_time_limitation", 43200}, {"background_time_scale", 40}}));
    kelmora::config().set("resident_hunger_period", 260);
    kelmora::config().set("resident_num_supply_levels", 3);
    kelmora::config().set(
        "peeps", Value::record({{"worker", Value::record({{"food", Value::record({{"fruit", 1}, {"veggie", 1}, {"water", 1}})}})},
                                {"engineer", Value::record({{"food", Value::record({{"bread", 1}, {"juice", 1}, {"water", 1}})}})}}));

    GameController& game = GameController::instance();
    auto controller = std::make_shared<MapController>();
    controller->getMap()->initMapObjectGrid({}, {64, 64}, {128, 96}, kelmora::MapBox{{0, 64}, {128, 128}}, 5, 1);
    controller->getMap()->initGrid();
    game.setMapController(controller);
    game.setPlayer(std::make_shared<Player>());
    game.getPlayer()->setup();
    game.setPopupController(std::make_shared<WindowController>());

    main = place<fakes::FakeMainWarehouse>("main_warehouse");
    for (int i = 0; i < 4; ++i) depots.push_back(place<fakes::FakeWarehouse>("logistics_center"));

    const std::vector<Producer> kinds = {
        {"dust_mine", Value::table(), "dust", 12},
        {"ore_mine", Value::table(), "titanium_ore", 15},
        {"wheat_farm", Value::table(), "wheat", 10},
        {"fruit_farm", Value::table(), "fruit", 10},
        {"veggie_farm", Value::table(), "veggie", 10},
        {"water_pump", Value::table(), "water", 8},
        {"smelter", Value::record({{"titanium_ore", 2}}), "titanium", 20},
        {"bakery", Value::record({{"wheat", 2}}), "bread", 15},
        {"juice_factory", Value::record({{"fruit", 2}}), "juice", 15},
        {"battery_works", Value::record({{"titanium", 1}, {"dust", 2}}), "battery", 25},
        {"circuit_works", Value::record({{"battery", 1}, {"titanium", 1}}), "circuit", 40},
    };
    for (int i = 0; i < kBuildings; ++i) {
      const Producer& kind = kinds[static_cast<std::size_t>(i) % kinds.size()];
      auto building = place<fakes::FakeProductionBuilding>(kind.id);
      building->setCatalogueEntry(Value::record(
          {{"buffers", Value::list({Value::record({{"duration", kind.duration},
                                                   {"input", kind.input},
                                                   {"output", Value::record({{kind.output, 1}})}})})},
           {"operation_staff", Value::record({{"worker", 2}})}}));
      building->working = true;
      kind.input.tablePtr()->forEach([&](const Value& type, const Value&) { building->inputTypes.set(type, 10); });
    }
    for (int i = 0; i < kWorkers; ++i) {
      game.addUnit(std::make_shared<fakes::FakeWorker>(i % 3 == 0 ? "engineer" : "worker"));
    }
    game.getEconomy()->setPopulationDelta(kWorkers);
  }

  // Each object on the next free cell of the map.
  template <typename T>
  std::shared_ptr<T> place(const std::string& id) {
    GameController& game = GameController::instance();
    kelmora::Map& map = *game.getMapController()->getMap();
    auto object = std::make_shared<T>(id, kelmora::MapPair{0, 0});
    for (; _next < 64 * 64; ++_next) {
      kelmora::MapPair cell{static_cast<double>(_next % 64), static_cast<double>(_next / 64)};
      if (map.canPlaceObject(*object, cell)) {
        object->setCellPos(cell);
        game.addMapObject(object);
        ++_next;
        return object;
      }
    }
    return object;
  }

  // The warehouses emptied, the popup stack cleared: the colony as it was saved.
  void reset() {
    auto empty = [](auto& holder) {
      for (auto& [type, slot] : holder.slots) slot = nullptr;
      holder.slots.clear();
    };
    empty(*main);
    for (auto& depot : depots) empty(*depot);
    GameController::instance().getEconomy()->recalculateItems();
    GameController::instance().setPopupController(std::make_shared<WindowController>());
  }

 private:
  int _next = 0;
};

void BM_OfflineCatchUp150Buildings300Workers20h(benchmark::State& state) {
  Colony colony;
  EconomyData& economy = *GameController::instance().getEconomy();
  double totalMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    colony.reset();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    economy.simulateEconomy(kSecondsAway);
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const double ms = totalMs / static_cast<double>(state.iterations());
  state.counters["ms"] = ms;
  state.counters["goal_ms"] = kGoalMs;
  state.SetLabel((ms <= kGoalMs ? "within the goal: at most " : "OVER the goal: at most ") + std::to_string(kGoalMs).substr(0, 4) +
                 " ms");
}
BENCHMARK(BM_OfflineCatchUp150Buildings300Workers20h)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
