// The colony's save document written and read by the sync controller, for a played colony of the
// game's own classes on the shipped map (bench/RealColony.h: 150 buildings, 300 workers, 2,000
// map objects): the colony record built and serialised, JSON, Base64, the salted checksum and the
// durable store; and back: the checked read, the decode, the rebuilt objects placed on the map and
// the load's second phase. Both are CPU times (RealColony::cpuMs). Goal: write + read at most 20 ms.
#include <benchmark/benchmark.h>

#include "RealColony.h"
#include "Smoke.h"

using korvane::GameController;
using korvane::bench::RealColony;

namespace {

constexpr double kGoalMs = 20;

double msSince(double start) { return RealColony::cpuMs() - start; }

void BM_ColonySaveWriteAndRead(benchmark::State& state) {
  RealColony& colony = RealColony::get();
  if (!colony.ready()) {
    state.SkipWithError(colony.why().c_str());
    return;
  }
  colony.keepDocument();
  colony.load();
  double writeMs = 0, readMs = 0;
  for (auto _ : state) {
    double start = RealColony::cpuMs();
    RealColony::sync().save();
    writeMs += msSince(start);
    // A load clears the map first; that is the old colony's teardown, not the read.
    state.PauseTiming();
    GameController::instance().stopUpdates();
    GameController::instance().clearMap();
    state.ResumeTiming();
    start = RealColony::cpuMs();
    if (!RealColony::sync().load()) state.SkipWithError("the document did not load");
    readMs += msSince(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["map_objects"] = static_cast<double>(GameController::instance().getMapObjects().size());
  state.counters["workers"] = static_cast<double>(GameController::instance().getUnits().size());
  state.counters["write_ms"] = writeMs / n;
  state.counters["read_ms"] = readMs / n;
  state.counters["goal_ms"] = kGoalMs;
  const double total = (writeMs + readMs) / n;
  state.SetLabel(std::string(total <= kGoalMs ? "within" : "OVER") + " the goal: write + read at most 20 ms");
}
BENCHMARK(BM_ColonySaveWriteAndRead)->Unit(benchmark::kMillisecond)->MinTime(kelbench::minTime(2));

}  // namespace

BENCHMARK_MAIN();
