// A load's quest part for each of the three shipped quest sets: the save's set chosen, every quest
// of it built through the game's factories, a late-game "achievements" record restored (most
// quests completed, the rest current with saved state) and the quest slots refilled. Goal: at most
// 3 ms per load for every set.
#include <benchmark/benchmark.h>

#include <string>

#include "Smoke.h"
#include "game/core/config/GameConfig.h"
#include "game/core/dailygoals/GameVersioningWrapper.h"
#include "game/quests/GameFactories.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Json.h"

namespace {

using kelmora::Value;

// The save document of a set: its versions record and the colony's campaign, so it is no new
// player's.
Value saveOf(int set) {
  return Value::record({{"gameController", Value::record({{"campaign", Value::table()},
                                                          {"gameVersioningWrapper", Value::record({{"questsVersion", set}})}})}});
}

struct Sets {
  korvane::GameVersioningWrapper versions;
  Value records[4];  // a late-game "achievements" record per set
  bool ready = false;

  Sets() {
    const std::string source = KEL_BENCH_SOURCE_DIR;
    korvane::loadGameConfiguration(source + "/bundle");
    kelmora::config()["game"].set("bundle_path", source + "/bundle/");
    auto& engine = kelmora::AchievementService::instance();
    engine.setTaskFactory(std::make_shared<korvane::AchievementTaskFactory>());
    engine.setRewardFactory(std::make_shared<korvane::AchievementRewardFactory>());
    engine.setRequirementFactory(std::make_shared<korvane::AchievementRequirementFactory>());
    for (int set = 1; set <= 3; ++set) {
      build(set);
      // All quests but the last few of the set completed; those current, their saved state as
      // the engine writes it.
      Value record = kelmora::json::decode(kelmora::json::encode(engine.serialize()));
      Value completed = Value::table(), current = Value::table();
      const std::size_t count = engine.getQuests().size();
      std::size_t n = 0;
      for (const auto& [id, quest] : engine.getQuests()) {
        if (++n + 5 <= count) completed.set(id, true); else current.append(id);
      }
      record.set("completedQuests", completed);
      record.set("currentQuests", current);
      records[set] = record;
      ready = ready || count > 0;
    }
  }
  void build(int set) {
    auto& engine = kelmora::AchievementService::instance();
    engine.stop();
    engine.abortQuests();
    versions.setData(saveOf(set));
    engine.initConfig(Value(), kelmora::config()["quests"]);
  }
  void load(int set) {
    build(set);
    auto& engine = kelmora::AchievementService::instance();
    engine.deserialize(records[set], Value());
    engine.fillQuests();
  }
};

void BM_QuestSetLoad(benchmark::State& state) {
  static Sets sets;
  if (!sets.ready) {
    state.SkipWithError("the quest sets did not build");
    return;
  }
  const int set = static_cast<int>(state.range(0));
  for (auto _ : state) sets.load(set);
  auto& engine = kelmora::AchievementService::instance();
  state.counters["ms_per_load"] = benchmark::Counter(1e-3 * state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["goal_ms_per_load"] = 3;
  state.counters["quests"] = static_cast<double>(engine.getQuests().size());
  state.counters["current"] = static_cast<double>(engine.getCurrentQuestIds().size());
}
BENCHMARK(BM_QuestSetLoad)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(kelbench::minTime(0.5));

}  // namespace

BENCHMARK_MAIN();
