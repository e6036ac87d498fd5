// A colony frame of the game's own update, for a played colony of the game's own classes on the
// shipped map (bench/RealColony.h: 150 buildings, 300 workers, 2,000 map objects): the game
// controller's loops (map objects, units, the dispatcher, battles, bubbles, crates), the object
// culling of a phone screen's view over the colony, and a reach flood started every ten seconds,
// as a building placed or removed starts one. The colony plays a minute of game time before the
// measurement, so workers are at work and items on their way; the figure is the CPU time per
// frame over a minute of frames. Goal: at most 0.8 ms.
#include <benchmark/benchmark.h>

#include "RealColony.h"
#include "Smoke.h"
#include "game/colony/BuildingMap.h"
#include "game/workers/peeps/Peep.h"
#include "platform/core/Engine.h"

using korvane::GameController;
using korvane::bench::RealColony;

namespace {

constexpr double kFrame = 1.0 / 30;
constexpr int kMinute = 60 * 30;
constexpr int kFloodEvery = 10 * 30;

struct PlayingColony {
  PlayingColony() {
    RealColony& colony = RealColony::get();
    if (!colony.ready()) return;
    colony.keepDocument();
    colony.load();
    GameController& game = GameController::instance();
    map = dynamic_cast<korvane::BuildingMap*>(game.getColonyMap());
    if (!map) return;
    // A phone screen's view (1136 x 640 world units) over the main warehouse.
    const auto centre = game.getMainWarehouse() ? game.getMainWarehouse()->getRootLocation() : kelmora::MapPair{};
    map->setCullingView([centre] {
      return kelmora::RenderBounds{centre.x - 568, centre.y - 320, centre.x + 568, centre.y + 320};
    });
    map->enableObjectCulling();
    game.startUpdates();
    for (int i = 0; i < kMinute; ++i) frame();
    ready = true;
  }
  void frame() {
    if (++frames % kFloodEvery == 0) map->reevaluateReach(true);
    kelmora::Engine::get().step(kFrame);
  }
  korvane::BuildingMap* map = nullptr;
  long frames = 0;
  bool ready = false;
};

void BM_ColonyFrame(benchmark::State& state) {
  static PlayingColony colony;
  if (!colony.ready) {
    state.SkipWithError(RealColony::get().ready() ? "the colony map is missing" : RealColony::get().why().c_str());
    return;
  }
  for (auto _ : state) colony.frame();
  GameController& game = GameController::instance();
  int busy = 0, atWork = 0;
  for (const auto& unit : game.getUnits()) {
    if (auto* peep = dynamic_cast<korvane::Peep*>(unit.get())) {
      busy += peep->getTasks().empty() ? 0 : 1;
      atWork += peep->isWorking();
    }
  }
  state.counters["busy_workers"] = busy;
  state.counters["workers_at_work"] = atWork;
  state.counters["map_objects"] = static_cast<double>(game.getMapObjects().size());
  state.counters["units"] = static_cast<double>(game.getUnits().size());
  state.counters["goal_cpu_ms_per_frame"] = 0.8;
  state.SetLabel("CPU per frame; goal: at most 0.8 ms");
}
BENCHMARK(BM_ColonyFrame)->Unit(benchmark::kMillisecond)->Iterations(kelbench::iterations(kMinute));

}  // namespace

BENCHMARK_MAIN();
