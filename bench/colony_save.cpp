// The colony's save document written and read by the sync controller, for a played colony of the
// game's own classes on the shipped map (bench/RealColony.h: 150 buildings, 300 workers, 2,000
// map objects): the colony record built and serialised, JSON, Base64, the salted checksum and the
// durable store; and back: the checked read, the decode, the rebuilt objects placed on the map and
// the load's second phase. Both are CPU times (RealColony::cpuMs). Goal: write + read at most 20 ms.
// Below, a load with the teardown of the colony before it, at one, two and four times the colony
// (goal: at most 15 ms at 1x, growing no faster than the colony), the periodic save, whose
// frame share has a goal of its own (at most 1 ms), and that frame share at 1x, 2x and 4x.
#include <benchmark/benchmark.h>

#include "RealColony.h"
#include "Smoke.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/system/ScriptedSocketClient.h"
#include "platform/os/BackgroundWorker.h"

using korvane::GameController;
using korvane::bench::RealColony;

namespace {

constexpr double kGoalMs = 20;
constexpr double kTeardownGoalMs = 15;
constexpr double kFrameGoalMs = 1;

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

// One tick of the save loop as a player's device runs it: on the frame the colony record made
// (serialised to its JSON text); on the background worker its Base64 form, the salted checksum
// and the durable store; then, in the next frame, the stored text pushed on a connection (a
// scripted one, so the network costs nothing). The frame's figure is the game thread's CPU time
// of the tick and of that next frame; the worker's is the rest of the process's CPU time.
// Goal: at most 1 ms of frame CPU per periodic save.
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
  double tickMs = 0, followUpMs = 0, workerMs = 0;
  double seconds = 0;
  for (auto _ : state) {
    // A second later every save differs (its times), so each one pushes.
    state.PauseTiming();
    seconds += 1;
    colony.setWall(seconds);
    server->sent.clear();
    state.ResumeTiming();
    const double process = RealColony::cpuMs(), start = RealColony::threadCpuMs();
    RealColony::sync().saveTick();
    const double ticked = RealColony::threadCpuMs();
    kelmora::platform::BackgroundWorker::shared().waitIdle();
    const double waited = RealColony::threadCpuMs();
    kelmora::Engine::get().step(1.0 / 60);
    const double end = RealColony::threadCpuMs();
    tickMs += ticked - start;
    followUpMs += end - waited;
    workerMs += (RealColony::cpuMs() - process) - (end - start);
    if (server->sentOf("pushState").size() != 1) {
      state.SkipWithError("the save was not pushed");
      break;
    }
  }
  client.disconnect();
  const double n = static_cast<double>(state.iterations());
  const double frameMs = (tickMs + followUpMs) / n;
  state.counters["tick_ms"] = tickMs / n;
  state.counters["follow_up_frame_ms"] = followUpMs / n;
  state.counters["frame_ms"] = frameMs;
  state.counters["worker_ms"] = workerMs / n;
  state.counters["goal_ms"] = kFrameGoalMs;
  state.SetLabel(std::string(frameMs <= kFrameGoalMs ? "within" : "OVER") +
                 " the goal: at most 1 ms of frame CPU per periodic save");
}
BENCHMARK(BM_ColonySaveTick)->Unit(benchmark::kMillisecond)->MinTime(kelbench::minTime(2));

// The same save made at once on the frame, as a save the game asks for outright (a space map
// opened, a building bought): record, encoding, checksum, store and push. CPU time of the game
// thread. For comparison with the periodic save; it has no goal of its own.
void BM_ColonySaveAtOnce(benchmark::State& state) {
  RealColony& colony = RealColony::get();
  if (!colony.ready()) {
    state.SkipWithError(colony.why().c_str());
    return;
  }
  colony.keepDocument();
  colony.load();
  double ms = 0, seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    seconds += 1;
    colony.setWall(seconds);
    state.ResumeTiming();
    const double start = RealColony::threadCpuMs();
    RealColony::sync().save();
    ms += RealColony::threadCpuMs() - start;
  }
  state.counters["save_ms"] = ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ColonySaveAtOnce)->Unit(benchmark::kMillisecond)->MinTime(kelbench::minTime(2));

// The periodic save's share on the frame (the colony record made and serialised; the rest goes
// to the background worker, waited for outside the figure) at 1x, 2x and 4x the benchmark colony:
// the figure per map object shows how the record's cost grows with the colony. CPU time of the
// game thread. No goal of its own; the cost per map object should be no higher at 2x and 4x.
void BM_ColonySaveRecordAtScale(benchmark::State& state) {
  RealColony& colony = RealColony::get(static_cast<int>(state.range(0)));
  if (!colony.ready()) {
    state.SkipWithError(colony.why().c_str());
    return;
  }
  colony.keepDocument();
  colony.load();
  const double objects = static_cast<double>(GameController::instance().getMapObjects().size());
  double ms = 0, seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    seconds += 1;
    colony.setWall(seconds);
    state.ResumeTiming();
    const double start = RealColony::threadCpuMs();
    RealColony::sync().saveTick();
    ms += RealColony::threadCpuMs() - start;
    state.PauseTiming();
    kelmora::platform::BackgroundWorker::shared().waitIdle();
    kelmora::Engine::get().step(1.0 / 60);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["map_objects"] = objects;
  state.counters["tick_ms"] = ms / n;
  state.counters["us_per_object"] = 1000 * ms / n / objects;
}
BENCHMARK(BM_ColonySaveRecordAtScale)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(kelbench::minTime(2));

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
    // The game runs frames between loads: the tweens and tasks a load starts end in the next one,
    // rather than piling up over the hundreds of loads of this loop, which no frame would follow.
    kelmora::Engine::get().step(1.0 / 60);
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
