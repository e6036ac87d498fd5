// The colony's save document written and read by the sync controller, for a played colony of the
// game's own classes on the shipped map (bench/RealColony.h: 150 buildings, 300 workers, 2,000
// map objects): the colony record built and serialised, JSON, Base64, the salted checksum and the
// durable store; and back: the checked read, the decode, the rebuilt objects placed on the map and
// the load's second phase. Both are CPU times (RealColony::cpuMs). Goal: write + read at most 20 ms.
#include <benchmark/benchmark.h>

#include "RealColony.h"
#include "Smoke.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/system/ScriptedSocketClient.h"

using korvane::GameController;
using korvane::bench::RealColony;

namespace {

constexpr double kGoalMs = 20;
constexpr double kTeardownGoalMs = 15;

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

// One tick of the save loop as a player's device runs it: the colony record serialised, encoded,
// checksummed and written, and the stored text pushed on a connection (a scripted one, so the
// network costs nothing). CPU time, so the durable store's wait for the disk is left out.
// Goal: at most 20 ms.
void BM_ColonySaveTick(benchmark::State& state) {
  RealColony& colony = RealColony::get();
  if (!colony.ready()) {
    state.SkipWithError(colony.why().c_str());
    return;
  }
  colony.keepDocument();
  colony.load();
  auto server = std::make_shared<kelmora::ScriptedSocketClient>();
  auto& client = *RealColony::sync().getClient();
  // Drops the connection made by the earlier saves' checks, so the next one is the scripted one.
  client.disconnect();
  client.setSocketFactory([server] { return server; });
  client.connect();
  server->acceptConnection();
  kelmora::Engine::get().step(1.0 / 60);
  double tickMs = 0;
  double seconds = 0;
  for (auto _ : state) {
    // A second later every save differs (its times), so each one pushes.
    state.PauseTiming();
    seconds += 1;
    colony.setWall(seconds);
    server->sent.clear();
    state.ResumeTiming();
    const double start = RealColony::cpuMs();
    RealColony::sync().save();
    tickMs += msSince(start);
    if (server->sentOf("pushState").size() != 1) {
      state.SkipWithError("the save was not pushed");
      break;
    }
  }
  client.disconnect();
  const double n = static_cast<double>(state.iterations());
  state.counters["tick_ms"] = tickMs / n;
  state.counters["goal_ms"] = kGoalMs;
  state.SetLabel(std::string(tickMs / n <= kGoalMs ? "within" : "OVER") + " the goal: a save tick at most 20 ms");
}
BENCHMARK(BM_ColonySaveTick)->Unit(benchmark::kMillisecond)->MinTime(kelbench::minTime(2));

// A load as the game makes it when a colony is on the map: the old colony torn down (every
// building, worker and task gone), then the checked read, the decode, the rebuilt objects placed and
// the load's second phase. At 1x, 2x and 4x the benchmark colony (RealColony::get(scale)); the
// figure per map object shows how the cost grows with the colony. CPU time. Goal: at most 15 ms
// at 1x, and the cost per map object no higher at 2x and 4x than at 1x.
void BM_ColonyTeardownAndLoad(benchmark::State& state) {
  RealColony& colony = RealColony::get(static_cast<int>(state.range(0)));
  if (!colony.ready()) {
    state.SkipWithError(colony.why().c_str());
    return;
  }
  colony.keepDocument();
  colony.load();
  GameController& game = GameController::instance();
  const double objects = static_cast<double>(game.getMapObjects().size());
  double teardownMs = 0, loadMs = 0;
  for (auto _ : state) {
    double start = RealColony::cpuMs();
    game.stopUpdates();
    game.clearMap();
    teardownMs += msSince(start);
    start = RealColony::cpuMs();
    if (!RealColony::sync().load()) state.SkipWithError("the document did not load");
    loadMs += msSince(start);
  }
  const double n = static_cast<double>(state.iterations());
  const double total = (teardownMs + loadMs) / n;
  state.counters["map_objects"] = objects;
  state.counters["workers"] = static_cast<double>(game.getUnits().size());
  state.counters["teardown_ms"] = teardownMs / n;
  state.counters["load_ms"] = loadMs / n;
  state.counters["total_ms"] = total;
  state.counters["us_per_object"] = 1000 * total / objects;
  if (colony.scale() == 1) {
    state.counters["goal_ms"] = kTeardownGoalMs;
    state.SetLabel(std::string(total <= kTeardownGoalMs ? "within" : "OVER") +
                   " the goal: teardown + read + restore at most 15 ms");
  }
}
BENCHMARK(BM_ColonyTeardownAndLoad)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(kelbench::minTime(2));

}  // namespace

BENCHMARK_MAIN();
