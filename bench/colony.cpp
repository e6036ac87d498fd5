// The colony's offline catch-up at load, for a played colony of the game's own classes on the
// shipped map (bench/RealColony.h: 150 buildings, 300 workers, 2,000 map objects): the same save
// document loaded as saved a moment ago and as saved 43,200 s (12 hours, the catch-up's limit)
// ago; the difference is the catch-up: exoskeletons recharged, expeditions advanced, the
// economy's production and meals for the time away, crates and the ship. The figure is the median
// over the iterations of the CPU time of the late load minus the prompt one, each pair run back to
// back, so that the noise of a shared machine in one pair does not move it. Goal: at most 50 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "RealColony.h"

using korvane::GameController;
using korvane::bench::RealColony;

namespace {

constexpr double kSecondsAway = 43200;
constexpr double kGoalMs = 50;

// CPU milliseconds of a load `away` seconds after the save; the old colony's teardown excluded.
double timedLoad(RealColony& colony, double away) {
  colony.keepDocument();
  GameController::instance().stopUpdates();
  GameController::instance().clearMap();
  const double start = RealColony::cpuMs();
  colony.load(away);
  return RealColony::cpuMs() - start;
}

void BM_OfflineCatchUp12h(benchmark::State& state) {
  RealColony& colony = RealColony::get();
  if (!colony.ready()) {
    state.SkipWithError(colony.why().c_str());
    return;
  }
  double atOnce = 0, afterAway = 0;
  std::vector<double> differences;
  for (auto _ : state) {
    const double prompt = timedLoad(colony, 0);
    const double late = timedLoad(colony, kSecondsAway);
    atOnce += prompt;
    afterAway += late;
    differences.push_back(late - prompt);
  }
  if (GameController::instance().getLastCatchUpTime() != kSecondsAway) state.SkipWithError("the time away was not caught up");
  const double n = static_cast<double>(state.iterations());
  std::sort(differences.begin(), differences.end());
  const std::size_t mid = differences.size() / 2;
  const double ms = differences.empty() ? 0
                    : differences.size() % 2 ? differences[mid]
                                             : (differences[mid - 1] + differences[mid]) / 2;
  state.counters["catch_up_spread_ms"] = differences.empty() ? 0 : differences.back() - differences.front();
  state.counters["load_ms"] = atOnce / n;
  state.counters["load_after_12h_ms"] = afterAway / n;
  state.counters["catch_up_ms"] = ms;
  state.counters["goal_ms"] = kGoalMs;
  state.SetLabel(std::string(ms <= kGoalMs ? "within" : "OVER") + " the goal: catch-up of 43,200 s at most 50 ms");
}
BENCHMARK(BM_OfflineCatchUp12h)->Unit(benchmark::kMillisecond)->MinTime(4);

}  // namespace

BENCHMARK_MAIN();
