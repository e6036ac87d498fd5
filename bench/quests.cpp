// The quest engine's fan-out: 200 active task conditions of mixed kinds (in sequences and groups,
// across achievements, daily goals and current quests) get 10,000 events of 30 names through the
// bus. Goal: at most 5 µs per event on average, and matching an event allocates nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/events/Events.h"

namespace {
std::atomic<long long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace kelmora;

constexpr int kEvents = 10000;
constexpr int kNames = 30;

Value wait(const std::string& event, const char* argument) {
  return Value::record({{"id", "wait_for_event"}, {"event", event}, {"argument", argument}});
}
Value touch(const char* slot) { return Value::record({{"id", "touch_element"}, {"slot", slot}, {"touch_count", 3}}); }

// Five conditions: a sequence of a wait and a group of a wait and a touch, then two waits.
Value conditions(int k) {
  const std::string a = "event_" + std::to_string(k % kNames), b = "event_" + std::to_string((k + 7) % kNames);
  Value group = Value::record({{"id", "group"}, {"tasks", Value::list({wait(b, "never"), touch("never_slot")})}});
  return Value::record({{"id", "sequence"},
                        {"tasks", Value::list({wait(a, "never"), group, wait(b, "never"), wait(a, "never")})}});
}
Value record(int k) {
  return Value::record({{"title", "T"}, {"levels", Value::list({Value::record({{"task", conditions(k)}})})}});
}

struct World {
  std::vector<std::string> names;
  std::vector<Args> args;
  World() {
    auto& service = AchievementService::instance();
    service.stop();
    service.reset();
    // 40 records of five conditions: 16 achievements, 12 daily goals, 12 current quests.
    Value achievements = Value::table(), quests = Value::table();
    for (int k = 0; k < 16; ++k) achievements.set("a" + std::to_string(k), record(k));
    for (int k = 0; k < 12; ++k) quests.set("q" + std::to_string(k), record(100 + k));
    service.initConfig(achievements, Value::record({{"max_quests", 12}, {"achievements", quests}}));
    for (int k = 0; k < 12; ++k) service.addDailygoal(service.createAchievement("dailygoal", record(200 + k)));
    service.fillQuests();
    service.start();
    for (int i = 0; i < kNames; ++i) names.push_back("event_" + std::to_string(i));
    for (int i = 0; i < kNames; ++i) args.push_back(Args{Value("some_argument"), Value(i)});
  }
};

void BM_QuestFanOut(benchmark::State& state) {
  static World world;
  auto& bus = Events::instance();
  auto& service = AchievementService::instance();
  long long matchAllocations = 0;
  for (auto _ : state) {
    for (int i = 0; i < kEvents; ++i) bus.fire(world.names[i % kNames], world.args[i % kNames]);
  }
  // Matching alone: the service's own hand-out, outside the bus.
  const long long before = g_allocations.load();
  for (int i = 0; i < kEvents; ++i) service.handleEvent(world.names[i % kNames], world.args[i % kNames]);
  matchAllocations = g_allocations.load() - before;
  state.SetItemsProcessed(state.iterations() * kEvents);
  state.counters["us_per_event"] = benchmark::Counter(1e-6 * state.iterations() * kEvents,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["goal_us_per_event"] = 5;
  state.counters["allocations_per_match"] = static_cast<double>(matchAllocations) / kEvents;
  state.counters["goal_allocations_per_match"] = 0;
  int open = 0;
  for (const auto& [id, a] : service.getAchievements()) open += a->isDone() ? 0 : 1;
  state.counters["open_records"] = open + static_cast<int>(service.getDailygoals().size()) +
                                   static_cast<int>(service.getCurrentQuestIds().size());
}
BENCHMARK(BM_QuestFanOut)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
