// The space map's save on a full colony document (bench/RealColony.h: 150 buildings, 300
// workers, 2,000 map objects): the stored document read, checked and decoded, the ten space
// records patched, the document encoded, checksummed and stored. CPU time (RealColony::cpuMs),
// so the wait for the disk's sync does not count. Goal: at most 20 ms.
#include <benchmark/benchmark.h>

#include "RealColony.h"
#include "Smoke.h"
#include "game/space/SpaceMap.h"

using korvane::GameController;
using korvane::bench::RealColony;

namespace {

constexpr double kGoalMs = 20;

void BM_SpaceMapSave(benchmark::State& state) {
  RealColony& colony = RealColony::get();
  if (!colony.ready()) {
    state.SkipWithError(colony.why().c_str());
    return;
  }
  colony.keepDocument();
  colony.load();
  auto& map = *GameController::instance().getSpaceMap();
  // A stay's changes, so the patched records are not empty.
  map.getTemporaryInventory()->addCredits(-10);
  map.getTemporaryInventory()->addItemType("wheat", 12);
  double ms = 0;
  for (auto _ : state) {
    const double start = RealColony::cpuMs();
    map.saveSpaceMap();
    ms += RealColony::cpuMs() - start;
  }
  const double each = ms / static_cast<double>(state.iterations());
  state.counters["map_objects_in_document"] = static_cast<double>(colony.objectsInDocument());
  state.counters["save_ms"] = each;
  state.counters["goal_ms"] = kGoalMs;
  state.SetLabel(std::string(each <= kGoalMs ? "within" : "OVER") + " the goal: at most 20 ms");
}
BENCHMARK(BM_SpaceMapSave)->Unit(benchmark::kMillisecond)->MinTime(kelbench::minTime(2));

}  // namespace

BENCHMARK_MAIN();
