// The space battle's own update (the tick: clock, ships, parts, pilots, projectiles and bars;
// drawing and the engine's skeleton and timer step are left out of the figure):
//  - BM_Battle60: 60 ships in two teams of 30, every slot full (three cannons, two beams, a
//    shield, an engine, a hull plate), every ship with a pilot, a PvP battle so it is recorded,
//    a few hundred bullets and beams in flight, every ship with its off-screen pointer placed each
//    step. Goal: at most 1 ms of CPU per 1/60 s frame, mean
//    over a simulated minute.
//  - BM_Playback200s: a recorded 200 s PvP battle (defender's ship and station, attacker's ship,
//    all full) played back at speed 4. Goal: at most 1 ms per frame.
// Figures are process CPU time around CombatController::update only, as counters: frame_ms (the
// mean), max_frame_ms, and projectiles (the mean number in flight).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "Smoke.h"
#include "game/space/CombatController.h"
#include "game/space/ReplayController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/spine/SpineObjectTestSupport.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"

namespace {

using kelmora::Value;
using korvane::CombatController;

constexpr double kFrame = 1.0 / 60;

double cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The battle's world: the test skeletons of the space tests, a frigate hull of eight slots, a
// station of six, and parts of every kind.
struct SpaceBench {
  SpaceBench() {
    kelmora::Logging::instance().setConfig(
        Value::record({{"loggers", Value::record({{"", Value::record({{"level", 100}})}})}}));
    skeletons = kelmora::spinetest::useTestSkeletons();
    const std::string fixtures = std::string(KEL_BENCH_SOURCE_DIR) + "/tests/game/space/fixtures/";
    skeletons->paths["spacecrafts/test_ship.json"] = fixtures + "ship.json";
    skeletons->paths["spacecrafts/test_thrusters.json"] = fixtures + "thrusters.json";
    skeletons->paths["spacecrafts/test_part.json"] = fixtures + "part.json";
    const Value layers = kelmora::json::decode(R"([
      {"name": "spine", "spine": {"file": "spacecrafts/test_ship.json", "runtime": "extended",
        "animations": {"show": ["warp_in"], "show_instant": ["appear"], "warp_out": ["warp_out"], "glow": "glow"}}},
      {"name": "thrusters", "spine": {"file": "spacecrafts/test_thrusters.json", "runtime": "extended"}}])");
    Value frigate = kelmora::json::decode(R"({"type": "frigate", "mass": 100, "thrust": 500, "lateral_thrust": 90,
      "health": 9000, "collision_circles": [[0, 0, 50], [60, 0, 30]],
      "slots": [[50, 20, 90], [50, -20, -90], [60, 0, 0], [0, 0, 0], [-40, 0, 180], [0, 0], [0, 0], [0, 0]]})");
    frigate.set("layers", layers);
    Value station = kelmora::json::decode(R"({"type": "base_station", "space_station": true, "mass": 500,
      "thrust": 0, "lateral_thrust": 60, "health": 30000, "shield": 500, "collision_circles": [[0, 0, 100]],
      "slots": [[0, 80, 90], [0, -80, -90], [80, 0, 0], [-80, 0, 180], [0, 0], [0, 0]]})");
    station.set("layers", layers);
    kelmora::config().set("ships", Value::record({{"frigate", frigate}, {"station", station}}));
    kelmora::config().set("space_items", kelmora::json::decode(R"({
      "plasma_cannon": {"type": "weapon", "mass": 10, "range": 1000, "angle": 180, "turn_rate": 90, "attack_rate": 1.4,
        "accuracy": 0.9, "spread_angle": 6,
        "layers": [{"name": "spine", "spine": {"file": "spacecrafts/test_part.json", "runtime": "extended"}}],
        "projectile": {"type": "bullet", "damage": 10, "speed": 600, "lifetime": 6, "offset": 42, "size": 20,
          "align_to_target": true, "layers": [{"texture": "bullet.png", "size": [20, 10]}]}},
      "plasma_beam": {"type": "weapon", "mass": 40, "range": 900, "angle": 160, "turn_rate": 45, "attack_rate": 0.5,
        "accuracy": 1, "layers": [{"name": "spine", "spine": {"file": "spacecrafts/test_part.json", "runtime": "extended"}}],
        "projectile": {"type": "laser", "damage": 40, "lifetime": 1, "offset": 46, "size": 60,
          "layers": [{"texture": "beam.png", "size": [1, 30]}]}},
      "protector": {"type": "shield", "mass": 15, "shield": 275, "delay": 2, "regen": 10},
      "transam": {"type": "engine", "mass": 20, "thrust": 200, "lateral_thrust": 40},
      "titanium_plates": {"type": "hull", "mass": 25, "health": 375}})"));
    kelmora::config().set("gfx", kelmora::json::decode(R"({"ship_hit": {"layers": []}, "ship_explosion": {"layers": []},
      "small_explosion": {"layers": [], "long_explosions": []}, "laser_attack": {"layers": [], "muzzle_colors": {}},
      "laser_hit": {"layers": [], "secondary_blast_colors": {}}, "big_glow": {"layers": []}})"));
    layer = kelmora::RenderService::instance().createLayer();
    combat = std::make_shared<CombatController>();
    combat->setLayer(layer);
  }
  ~SpaceBench() {
    if (combat->isLoaded()) combat->close();
  }

  static Value part(const char* id) { return Value::record({{"id", id}, {"level", 1}}); }
  static Value frigateItems() {
    return Value::record({{"1", part("plasma_cannon")}, {"2", part("plasma_cannon")}, {"3", part("plasma_cannon")},
                          {"4", part("plasma_beam")}, {"5", part("plasma_beam")}, {"6", part("protector")},
                          {"7", part("transam")}, {"8", part("titanium_plates")}});
  }
  static Value stationItems() {
    return Value::record({{"1", part("plasma_cannon")}, {"2", part("plasma_cannon")}, {"3", part("plasma_beam")},
                          {"4", part("plasma_beam")}, {"5", part("protector")}, {"6", part("titanium_plates")}});
  }
  static Value entry(const char* shipId, int team, double x, double y, double rot, Value items, bool defender) {
    return Value::record({{"shipId", shipId}, {"team", team}, {"pos", Value::list({x, y})}, {"rot", rot},
                          {"items", std::move(items)}, {"defender", defender}});
  }

  // Loads a PvP battle of the entries (with the events to play, when given) and runs its countdown.
  void load(const Value& ships, const Value& replay = {}) {
    if (combat->isLoaded()) combat->close();
    Value cfg = Value::record({{"time", 200}, {"pvp", true}, {"ships", ships}});
    if (!replay.isNil()) cfg.set("replay", replay);
    combat->loadConfig(Value(), cfg);
    for (int i = 0; i < 4 * 60; ++i) frame(false);
  }
  // One frame: the engine's step untimed, the battle's tick timed.
  void frame(bool timed = true) {
    kelmora::Engine::get().step(kFrame);
    if (!timed) {
      combat->update(kFrame);
      return;
    }
    const double t0 = cpuNow();
    combat->update(kFrame);
    const double spent = cpuNow() - t0;
    total += spent;
    worst = std::max(worst, spent);
    ++frames;
    inFlight += static_cast<double>(combat->getProjectiles().size());
  }
  void report(benchmark::State& state) {
    state.SetIterationTime(total);
    state.counters["frame_ms"] = frames ? total / frames * 1000 : 0;
    state.counters["max_frame_ms"] = worst * 1000;
    state.counters["projectiles"] = frames ? inFlight / frames : 0;
  }

  std::shared_ptr<kelmora::spinetest::DataSource> skeletons;
  kelmora::platform::gfx::LayerPtr layer;
  std::shared_ptr<CombatController> combat;
  double total = 0, worst = 0, inFlight = 0;
  long frames = 0;
};

// Left to the process's end: the battle's effect list, made after it, is gone by then.
SpaceBench& bench() {
  static SpaceBench& instance = *new SpaceBench;
  return instance;
}

void BM_Battle60(benchmark::State& state) {
  auto& b = bench();
  const int minute = kelbench::smoke() ? 60 : 60 * 60;
  for (auto _ : state) {
    kelmora::Random::seed(60);
    Value ships = Value::table();
    for (int i = 0; i < 60; ++i) {
      const int team = i % 2 + 1;
      const int row = i / 2;
      const double x = team == 1 ? -700 : 700;
      const double y = (row - 15) * 220;
      ships.tablePtr()->append(
          SpaceBench::entry("frigate", team, x, y, team == 1 ? 0 : 180, SpaceBench::frigateItems(), true));
    }
    b.load(ships);
    b.total = b.worst = b.inFlight = 0;
    b.frames = 0;
    for (int f = 0; f < minute; ++f) b.frame();
    if (!b.combat->getReplayController()->isRecording()) state.SkipWithError("the battle is not recorded");
    if (b.combat->getShipPointers().size() < 50) state.SkipWithError("the ships' pointers are missing");
    b.report(state);
  }
}
BENCHMARK(BM_Battle60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Playback200s(benchmark::State& state) {
  auto& b = bench();
  const double length = kelbench::smoke() ? 5 : 200;
  for (auto _ : state) {
    kelmora::Random::seed(200);
    const Value ships = Value::list(
        {SpaceBench::entry("frigate", 2, 0, 600, -90, SpaceBench::frigateItems(), true),
         SpaceBench::entry("station", 2, 0, 0, 0, SpaceBench::stationItems(), true),
         SpaceBench::entry("frigate", 1, 2500, 0, 180, SpaceBench::frigateItems(), false)});
    b.load(ships);
    while (b.combat->isInCombat() && b.combat->getCombatTime() < length) b.frame(false);
    const Value recorded = b.combat->getReplayController()->getRecording();
    b.combat->close();
    b.load(ships, recorded);
    b.combat->setReplaySpeed(4);
    b.total = b.worst = b.inFlight = 0;
    b.frames = 0;
    while (b.combat->isInCombat() && b.combat->getCombatTime() < length - 1e-9) b.frame();
    state.counters["events"] = static_cast<double>(recorded.len());
    b.report(state);
  }
}
BENCHMARK(BM_Playback200s)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
