// The colony's offline catch-up at load, for a played colony of the game's own classes on the
// shipped map (bench/RealColony.h: 150 buildings, 300 workers, 2,000 map objects): the same save
// document loaded as saved a moment ago and as saved 43,200 s (12 hours, the catch-up's limit)
// ago; the difference is the catch-up: exoskeletons recharged, expeditions advanced, the
// economy's production and meals for the time away, crates and the ship. Goal: at most 50 ms.
#include <benchmark/benchmark.h>

#include <chrono>

#include "RealColony.h"

using korvane::GameController;
using korvane::bench::RealColony;

namespace {

constexpr double kSecondsAway = 43200;
constexpr double kGoalMs = 50;

double timedLoad(RealColony& colony, double away) {
  colony.keepDocument();
  const auto start = std::chrono::steady_clock::now();
  colony.load(away);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_OfflineCatchUp12h(benchmark::State& state) {
  RealColony& colony = RealColony::get();
  if (!colony.ready()) {
    state.SkipWithError(colony.why().c_str());
    return;
  }
  double atOnce = 0, afterAway = 0;
  for (auto _ : state) {
    atOnce += timedLoad(colony, 0);
    afterAway += timedLoad(colony, kSecondsAway);
  }
  if (GameController::instance().getLastCatchUpTime() != kSecondsAway) state.SkipWithError("the time away was not caught up");
  const double n = static_cast<double>(state.iterations());
  const double ms = (afterAway - atOnce) / n;
  state.counters["load_ms"] = atOnce / n;
  state.counters["load_after_12h_ms"] = afterAway / n;
  state.counters["catch_up_ms"] = ms;
  state.counters["goal_ms"] = kGoalMs;
  state.SetLabel(std::string(ms <= kGoalMs ? "within" : "OVER") + " the goal: catch-up of 43,200 s at most 50 ms");
}
BENCHMARK(BM_OfflineCatchUp12h)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
