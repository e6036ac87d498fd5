// The colony's offline catch-up at load, for a played colony of the game's own classes on the
// shipped map (bench/RealColony.h: 150 buildings, 300 workers, 2,000 map objects): the same save
// document loaded as saved a moment ago and as saved 43,200 s (12 hours, the catch-up's limit)
// ago. The catch-up runs between the end of the objects' restore ("all_objects_deserialized") and
// the end of the load ("closed_space_map"); the figure is the median CPU time of this thread over
// that stretch in the late loads: exoskeletons recharged, expeditions advanced, the objects' one
// update of 0, crates, the economy's production and meals for the time away with its report,
// the ship, and the load's few closing steps. Timing the stretch alone keeps the rest of the load
// (some 300 ms, whose noise on a shared machine is several times the catch-up) out of the figure.
// Every load starts from the same random seed, so each does the same work; the first late load of
// the program, which makes the report popup's art for the first time, is reported apart.
// Goal: at most 50 ms.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "RealColony.h"
#include "Smoke.h"

using korvane::GameController;
using korvane::bench::RealColony;

namespace {

constexpr double kSecondsAway = 43200;
constexpr double kGoalMs = 50;

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return 1e3 * static_cast<double>(now.tv_sec) + 1e-6 * static_cast<double>(now.tv_nsec);
}

// The CPU time of the stretch from the restored objects to the end of the last load.
class CatchUpTimer : public kelmora::EventHandler {
 public:
  void handleEvent(const std::string& event, const kelmora::Args&) override {
    if (event == GameController::EVENT_ALL_OBJECTS_DESERIALIZED) {
      _start = threadCpuMs();
      _open = true;
    } else if (_open) {
      _ms = threadCpuMs() - _start;
      _open = false;
    }
  }
  void reset() {
    _ms = -1;
    _open = false;
  }
  // Below 0 when the last load did not pass both ends.
  double ms() const { return _ms; }

 private:
  double _start = 0, _ms = -1;
  bool _open = false;
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct TimedLoad {
  double loadMs = 0;     // the whole load, all threads
  double catchUpMs = -1; // the catch-up stretch, this thread
};

// A load `away` seconds after the save, from the same seed every time; the old colony's teardown
// is not timed.
TimedLoad timedLoad(RealColony& colony, CatchUpTimer& timer, double away) {
  colony.keepDocument();
  GameController::instance().stopUpdates();
  GameController::instance().clearMap();
  kelmora::Random::seed(kelmora::Random::kDefaultSeed);
  timer.reset();
  TimedLoad out;
  const double start = RealColony::cpuMs();
  colony.load(away);
  out.loadMs = RealColony::cpuMs() - start;
  out.catchUpMs = timer.ms();
  return out;
}

void BM_OfflineCatchUp12h(benchmark::State& state) {
  RealColony& colony = RealColony::get();
  if (!colony.ready()) {
    state.SkipWithError(colony.why().c_str());
    return;
  }
  static const auto timer = std::make_shared<CatchUpTimer>();
  kelmora::Events::instance().addEventHandler(
      timer, {GameController::EVENT_ALL_OBJECTS_DESERIALIZED, GameController::EVENT_CLOSED_SPACE_MAP});
  static const double coldMs = timedLoad(colony, *timer, kSecondsAway).catchUpMs;

  std::vector<double> late, prompt, extra, loads, lateLoads;
  bool timed = true;
  for (auto _ : state) {
    const TimedLoad atOnce = timedLoad(colony, *timer, 0);
    const TimedLoad away = timedLoad(colony, *timer, kSecondsAway);
    timed = timed && atOnce.catchUpMs >= 0 && away.catchUpMs >= 0;
    prompt.push_back(atOnce.catchUpMs);
    late.push_back(away.catchUpMs);
    extra.push_back(away.catchUpMs - atOnce.catchUpMs);
    loads.push_back(atOnce.loadMs);
    lateLoads.push_back(away.loadMs);
  }
  if (!timed) state.SkipWithError("a load did not pass both ends of the catch-up");
  if (GameController::instance().getLastCatchUpTime() != kSecondsAway) state.SkipWithError("the time away was not caught up");
  const double ms = median(late);
  const auto [low, high] = std::minmax_element(late.begin(), late.end());
  state.counters["catch_up_ms"] = ms;
  state.counters["catch_up_spread_ms"] = late.empty() ? 0 : *high - *low;
  state.counters["catch_up_at_once_ms"] = median(prompt);
  state.counters["catch_up_extra_ms"] = median(extra);
  state.counters["first_catch_up_ms"] = coldMs;
  state.counters["load_ms"] = median(loads);
  state.counters["load_after_12h_ms"] = median(lateLoads);
  state.counters["goal_ms"] = kGoalMs;
  state.SetLabel(std::string(ms <= kGoalMs ? "within" : "OVER") + " the goal: catch-up of 43,200 s at most 50 ms");
}
BENCHMARK(BM_OfflineCatchUp12h)->Unit(benchmark::kMillisecond)->MinTime(kelbench::minTime(4));

}  // namespace

BENCHMARK_MAIN();
