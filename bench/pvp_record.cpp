// The battle record of a 200 s PvP battle with its replay (the defender's ship and station and the
// attacker's ship, every slot full; about 6 000 events: every turret firing once a second, the
// pilots' moves, turns and targets), stored and read back as the attack's end and the defence
// report do:
//  - BM_EncodeRecord: PvpBattles::encodeConfig (slot marks, JSON, deflate, Base64). Goal: at most
//    20 ms.
//  - BM_DecodeRecord: PvpBattles::decodeConfig (Base64, inflate, JSON, the checks of other
//    players' data). Goal: at most 20 ms.
// Run with --benchmark_repetitions to see the spread; stored_kb is the stored text's size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "game/space/PvpBattles.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"

namespace {

using kelmora::Value;
using korvane::PvpBattles;

void useCatalogues() {
  kelmora::config().set("ships", kelmora::json::decode(R"({
    "scout": {"name": "Scout", "health": 1000, "slots": [[0,0],[1,1],[2,2],[3,3],[4,4],[5,5],[6,6],[7,7]]},
    "outpost": {"space_station": true, "health": 5000, "slots": [[0,0],[1,1],[2,2],[3,3],[4,4],[5,5]]}})"));
  kelmora::config().set("space_items", kelmora::json::decode(R"({
    "cannon": {"type": "weapon", "damage": 10}, "beam": {"type": "weapon", "damage": 4},
    "shield": {"type": "shield", "shield": 300}, "engine": {"type": "engine", "thrust": 200},
    "plate": {"type": "hull", "health": 300}})"));
  kelmora::config().set("space_qualities", kelmora::json::decode(R"({"common": {}, "rare": {}})"));
}

Value fullShip(const char* id, int slots) {
  static const char* parts[] = {"cannon", "cannon", "cannon", "beam", "beam", "shield", "engine", "plate"};
  Value items = Value::table();
  for (int i = 1; i <= slots; ++i) {
    items.append(Value::record({{"id", parts[(i - 1) % 8]}, {"level", 1 + i % 10}, {"quality", i % 2 ? "rare" : "common"}}));
  }
  return Value::record({{"shipId", id}, {"level", 12}, {"name", "Bench ship"}, {"health", 0.9}, {"items", items}});
}

Value battleRecord() {
  useCatalogues();
  Value opponent = Value::record({{"ship", fullShip("scout", 8)}, {"station", fullShip("outpost", 6)}, {"userId", "them"},
                                  {"elo", 540}, {"elo_win", 12}, {"elo_lose", -9}, {"leaderboard", 30}, {"wins", 4}});
  Value record = PvpBattles::buildRecord(opponent, "bench-battle", fullShip("scout", 8), "me",
                                         Value::record({{"elo", 500}, {"leaderboard", 12}}));
  kelmora::RandomStream random(7);
  auto state = [&] {
    return Value::list({std::floor(random.nextReal(-5000, 5000) * 1000) / 1000, std::floor(random.nextReal(-5000, 5000) * 1000) / 1000,
                        std::floor(random.nextReal(-180, 180) * 1000) / 1000, std::floor(random.nextReal(0, 1000) * 1000) / 1000,
                        std::floor(random.nextReal(0, 300) * 1000) / 1000, std::floor(random.nextReal(0, 90) * 1000) / 1000});
  };
  Value replay = Value::table();
  for (int ship = 0; ship < 3; ++ship) replay.append(Value::list({1, 0, ship}));
  for (int tenth = 0; tenth < 2000; ++tenth) {
    const double t = tenth / 10.0;
    const int ship = tenth % 3;
    // Five turrets a ship, each once a second: 15 shots a second.
    for (int k = 0; k < 5; ++k) {
      if ((tenth + k) % 10 < 5) continue;
      replay.append(Value::list({4, t, ship, 1 + k, random.nextReal(-5000, 5000), random.nextReal(-5000, 5000),
                                 random.nextReal(-180, 180), random.nextReal(0, 5), state()}));
    }
    if (tenth % 4 == 0) replay.append(Value::list({2, t, ship, random.nextReal(-5000, 5000), random.nextReal(-5000, 5000), state()}));
    if (tenth % 7 == 0) replay.append(Value::list({3, t, ship, random.nextReal(-180, 180), state()}));
    if (tenth % 25 == 0) replay.append(Value::list({7, t, ship, (ship + 1) % 3, state()}));
  }
  record.set("replay", replay);
  record.set("outcome", kelmora::json::decode(R"({"attacker_victory": true, "attacker_reward": {"scraps": 60},
    "defender_reward": {"scraps": 0}})"));
  return record;
}

void BM_EncodeRecord(benchmark::State& st) {
  kelmora::Logging::instance().setConfig(
      Value::record({{"loggers", Value::record({{"", Value::record({{"level", 100}})}})}}));
  const Value record = battleRecord();
  std::size_t bytes = 0;
  for (auto _ : st) {
    std::string text = PvpBattles::encodeConfig(record);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  st.counters["events"] = static_cast<double>(record["replay"].len());
  st.counters["stored_kb"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_EncodeRecord)->Unit(benchmark::kMillisecond);

void BM_DecodeRecord(benchmark::State& st) {
  kelmora::Logging::instance().setConfig(
      Value::record({{"loggers", Value::record({{"", Value::record({{"level", 100}})}})}}));
  const std::string text = PvpBattles::encodeConfig(battleRecord());
  for (auto _ : st) {
    Value record = PvpBattles::decodeConfig(text);
    if (record.isNil()) st.SkipWithError("the record did not decode");
    benchmark::DoNotOptimize(record);
  }
  st.counters["stored_kb"] = static_cast<double>(text.size()) / 1024;
}
BENCHMARK(BM_DecodeRecord)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
