// The campaign's watch over a mission's battle: every event of the bus reaches the campaign
// while the battle runs, and it asks whether the battle is over (the player's ship, the lose
// state, the enemies alive) and, for the combat HUD, the live star rating.
//  - BM_JudgeEvent15: one event judged in a battle of 15 ships (the player's and 14 enemies)
//    whose tiers ask for a main ship, all enemies, a kill count, no hull damage and a time, and
//    whose lose state keeps the hull under a limit. Goal: at most 2 us per event.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Smoke.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/space/CampaignMissionController.h"
#include "game/space/CombatController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/spine/SpineObjectTestSupport.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"

namespace {

using kelmora::Value;
using korvane::CampaignMissionController;
using korvane::CombatController;

struct JudgeWorld : korvane::GameWorld {
  JudgeWorld() {
    _combatController = std::make_shared<CombatController>();
    _campaignMissionController = std::make_shared<CampaignMissionController>();
    setPlayer(std::make_shared<korvane::Player>());
    _player->getShip()->initialize(Value::record({{"shipId", "scout"}, {"level", 1}}), 1);
    _player->setPermanentTrigger(CombatController::PERMANENT_TRIGGER_FIRST_FIGHT);
  }
  ~JudgeWorld() override {
    if (_combatController->isLoaded()) _combatController->close();
    _player->destroy();
  }
  CombatController& combat() { return *_combatController; }
  CampaignMissionController& campaign() { return *_campaignMissionController; }
};

void BM_JudgeEvent15(benchmark::State& state) {
  kelmora::Logging::instance().setConfig(
      Value::record({{"loggers", Value::record({{"", Value::record({{"level", 100}})}})}}));
  auto skeletons = kelmora::spinetest::useTestSkeletons();
  const std::string fixtures = std::string(KEL_BENCH_SOURCE_DIR) + "/tests/game/space/fixtures/";
  skeletons->paths["spacecrafts/test_ship.json"] = fixtures + "ship.json";
  Value scout = kelmora::json::decode(R"({"type": "adventurer", "mass": 100, "thrust": 500, "lateral_thrust": 90,
    "health": 100000, "collision_circles": [[0, 0, 50]], "slots": [], "crew": 0,
    "layers": [{"name": "spine", "spine": {"file": "spacecrafts/test_ship.json", "runtime": "extended",
      "animations": {"show": ["warp_in"], "show_instant": ["appear"], "warp_out": ["warp_out"]}}}]})");
  kelmora::config().set("ships", Value::record({{"scout", scout}}));
  Value enemies = Value::table();
  for (int i = 0; i < 14; ++i) {
    enemies.append(Value::record({{"shipId", "scout"}, {"pos", Value::list({4000 + 300 * i, 2000 * (i % 3)})},
                                  {"id", i == 0 ? Value("boss") : Value()}}));
  }
  Value mission = kelmora::json::decode(R"({"level": 1, "title": "Bench",
    "missionCfg": {"time": 600, "player_pos": [0, 0], "player_no_anim": true},
    "lose_state": {"ship_damage_taken": 1000000},
    "reward": [{"requirements": {"destroy_ships": ["boss"], "ships_destroyed": 3}, "scraps": 1},
               {"requirements": {"destroy_all_enemies": true, "ship_damage_taken": 100}, "scraps": 1},
               {"requirements": {"time_limit": 100}, "scraps": 1}]})");
  mission["missionCfg"].set("enemies", enemies);
  kelmora::config().set("space_map", Value::record({{"campaign_levels", Value::list({Value::list({mission})})}}));

  JudgeWorld world;
  auto layer = kelmora::RenderService::instance().createLayer();
  world.combat().setLayer(layer);
  world.combat().setHost({[] {}, [] {}});
  world.campaign().startMission(1, 1);
  for (int i = 0; i < 60 * 8 && !world.combat().isInCombat(); ++i) {
    kelmora::Engine::get().step(1.0 / 60);
    if (world.combat().isLoaded()) world.combat().update(1.0 / 60);
  }
  if (!world.combat().isInCombat()) {
    state.SkipWithError("the mission's battle did not start");
    return;
  }
  const kelmora::Args args;
  int stars = 0;
  for (auto _ : state) {
    world.campaign().handleEvent("ship_took_damage", args);
    stars += world.campaign().getMissionRating();
    benchmark::DoNotOptimize(stars);
  }
  state.counters["ships"] = static_cast<double>(world.combat().getObjects().size());
  world.combat().close();
  world.campaign().resetMissionData();
  kelmora::config().set("ships", Value());
  kelmora::config().set("space_map", Value());
}
BENCHMARK(BM_JudgeEvent15)->MinTime(kelbench::minTime(0.2))->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
