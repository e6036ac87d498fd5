// One pass of the colony HUD's UI objects (what the ledger runs after every recount of the
// warehouses): the stock panel open over 60 item types, a production building selected and a
// not-enough popup recounting its price. Goal: at most 50 µs per pass.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "fakes/FakeColony.h"
#include "game/core/EconomyData.h"
#include "game/root/GameController.h"
#include "game/core/items/ItemFactory.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/Unpacker.h"
#include "platform/core/Engine.h"
#include "game/ui/UIController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/ResourceController.h"
#include "game/ui/hud/ResourcePanel.h"
#include "game/ui/popups/NotEnoughPopup.h"

namespace {

using korvane::GameController;
using kelmora::Value;

constexpr int kItemTypes = 60;

// Brings up the whole scene once, in an order that matters: settings and window first, then the
// colony, its stock, the UI over it, and the popup last. Failures do not stop it; they show in
// ready, which the benchmark checks.
struct Hud {
  Hud() {
    ::setenv("KEL_BINARY_DIR", KEL_BENCH_BINARY_DIR, 0);
    ::setenv("KEL_SOURCE_DIR", KEL_BENCH_SOURCE_DIR, 0);
    kelmora::Logging::instance().setConfig(
        Value::record({{"loggers", Value::record({{"", Value::record({{"level", 100}})}})}}));
    kelmora::RenderService::instance().createWindow({1136, 640});
    // The root is the world the colony stands in.
    GameController::instance();
    colony = std::make_unique<korvane::fakes::FakeColony>(64);
    // The shipped catalogue and raw items enough for 60 listed types in stock.
    Value items = kelmora::config()["items"];
    for (int i = 0; i < kItemTypes; ++i) {
      // The category is none of those the stocking loop below leaves out, and the filter entry is
      // there for its filter test.
      items.set("bench_item_" + std::to_string(i),
                Value::record({{"category", "raw"},
                               {"texture", "ui/resources/resource_titanium.png"},
                               {"credit_per", 10},
                               {"filter", Value::record({{"mining", true}})}}));
    }
    auto store = colony->place<korvane::fakes::FakeWarehouse>("logistics_center", {20, 20});
    // Both limits are far above the 60 * 3 = 180 items placed below, so capacity never decides
    // what gets stocked.
    store->maxItems = 1'000'000;
    store->maxItemsPerType = 1'000'000;
    int stocked = 0;
    items.tablePtr()->forEach([&](const Value& id, const Value& record) {
      const std::string type = id.asString("");
      const std::string category = record["category"].asString("");
      bool filtered = false;
      // True when the record has at least one of the panel's filters set.
      for (const char* word : korvane::ResourcePanel::FILTERS) filtered = filtered || record["filter"][word].truthy();
      // What the open panel lists: stock of the filtered categories other than the global ones.
      if (stocked >= kItemTypes || !filtered || category == "global" || category == "collectable" ||
          category == "special" || category == "transport")
        return;
      // Three items of each type, each put into a slot reserved for it first. If no slot is given
      // the type is left uncounted, and the loop goes on to the next record.
      for (int n = 0; n < 3; ++n) {
        auto slot = store->reserveInputSlot(type);
        if (!slot) return;
        store->placeItem(slot, korvane::ItemFactory().create(type));
      }
      // Counts types, not items; at 60 the remaining records are passed over.
      ++stocked;
    });
    root = std::make_shared<korvane::UIController>(GameController::instance().getMapController());
    auto bar = root->getHudController()->getResourceController();
    bar->show();
    bar->toggleResourcePanel();
    // A producer with titanium ore as input and titanium as output. The pointer may be null, in
    // which case nothing is selected and ready stays false.
    producer = colony->producer("smelter", {30, 30}, Value::record({{"titanium_ore", 2}}),
                                Value::record({{"titanium", 1}}), 10);
    if (producer) {
      if (auto selector = GameController::instance().getMapController()->getBuildingSelector())
        selector->select(producer->building);
    }
    popup = std::make_shared<korvane::NotEnoughPopup>();
    popup->initialize(kelmora::_T("NOT_ENOUGH_MATERIALS", "Not enough materials"), 0, 0, kelmora::_T("BUY", "Buy"),
                      false, [](const std::shared_ptr<korvane::NotEnoughPopup>&) { return false; });
    popup->createHorizontalScroller();
    // The missing amounts below are this price less the three items stocked of a type: 50 - 3 =
    // 47, 80 - 3 = 77 and 40 - 3 = 37.
    const Value required = Value::record({{"bench_item_0", 50}, {"bench_item_1", 80}, {"titanium", 40}});
    popup->createMissingMaterialElement("bench_item_0", 47, required);
    popup->createMissingMaterialElement("bench_item_1", 77);
    popup->createMissingMaterialElement("titanium", 37);
    popup->show();
    // One second of engine time in 60 frames, so that work the panel and the popup leave to later
    // frames can run before their state is read.
    for (int i = 0; i < 60; ++i) kelmora::Engine::get().step(1.0 / 60);
    auto panel = bar->getPanelView();
    listed = panel ? static_cast<int>(panel->getList().size()) : 0;
    // The panel must list at least 60 types, the producer must exist and the popup must still be
    // open; otherwise a pass would be cheaper than the one the goal is set for.
    ready = panel && listed >= kItemTypes && producer && !popup->isDone();
  }

  // Declared first and so destroyed last: the popup and the UI root are released while the colony
  // still exists. The producer below is a plain pointer that this struct does not delete.
  std::unique_ptr<korvane::fakes::FakeColony> colony;
  std::shared_ptr<korvane::UIController> root;
  korvane::fakes::Producer* producer = nullptr;
  std::shared_ptr<korvane::NotEnoughPopup> popup;
  int listed = 0;
  bool ready = false;
};

void BM_HudUpdatePass(benchmark::State& state) {
  // Built on the first call, before the loop, and kept when the library calls the function again
  // with another iteration count.
  static Hud hud;
  if (!hud.ready) state.SkipWithError("the HUD did not come up with its stock panel, selection and popup");
  for (auto _ : state) GameController::instance().updateUI();
  state.counters["item_types"] = hud.listed;
  state.counters["ui_objects"] = static_cast<double>(GameController::instance().getUIObjects().size());
  state.counters["goal_us_per_pass"] = 50;
  state.SetLabel("goal: at most 50 us per pass");
}
BENCHMARK(BM_HudUpdatePass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
