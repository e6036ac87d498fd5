// The dynamic value type, JSON and task resumption: the costs every subsystem pays.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Value.h"

using namespace kelmora;

static void BM_TableSetGetText(benchmark::State& state) {
  Value t = Value::table();
  std::vector<Value> keys;
  for (int i = 0; i < 64; ++i) keys.emplace_back("key_" + std::to_string(i));
  for (auto _ : state) {
    for (const auto& k : keys) t.tablePtr()->set(k, 1.0);
    double sum = 0;
    for (const auto& k : keys) sum += t.tablePtr()->get(k).asNumber();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_TableSetGetText);

static void BM_ArrayAppend(benchmark::State& state) {
  for (auto _ : state) {
    Value t = Value::table();
    for (int i = 0; i < 1000; ++i) t.tablePtr()->append(static_cast<double>(i));
    benchmark::DoNotOptimize(t.len());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ArrayAppend);

// A save-like document of about 1 MB: records of buildings with slots and nested lists.
static std::string makeDocument() {
  Value root = Value::table();
  Value buildings = Value::table();
  for (int i = 0; i < 2500; ++i) {
    Value b = Value::record({{"__id", "class korvane.game.map.buildings.ProductionBuilding"},
                             {"id", "building_" + std::to_string(i)},
                             {"x", i % 128},
                             {"y", i / 128},
                             {"progress", i * 0.37},
                             {"active", i % 3 == 0}});
    Value slots = Value::table();
    for (int s = 0; s < 4; ++s) {
      slots.append(Value::record({{"item", "iron_ore"}, {"count", s}, {"reserved", Value::list({1, 2})}}));
    }
    b.set("slots", slots);
    buildings.append(b);
  }
  root.set("gameController", Value::record({{"buildings", buildings}}));
  root.set("timestamp", 1.7e9);
  return json::encode(root);
}

static void BM_JsonDecodeEncode1MB(benchmark::State& state) {
  const std::string doc = makeDocument();
  for (auto _ : state) {
    Value v = json::decode(doc);
    std::string out = json::encode(v);
    benchmark::DoNotOptimize(out.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.size()) * 2);
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_JsonDecodeEncode1MB)->Unit(benchmark::kMillisecond);

static void BM_Resume1000Tasks(benchmark::State& state) {
  Engine::resetForTest();
  std::uint64_t work = 0;
  for (int i = 0; i < 1000; ++i) {
    Engine::startTask([&work] {
      for (;;) {
        ++work;
        Scheduler::yield();
      }
    });
  }
  for (auto _ : state) Engine::get().step(1.0 / 60.0);
  benchmark::DoNotOptimize(work);
  state.SetItemsProcessed(state.iterations() * 1000);
  Engine::resetForTest();
}
BENCHMARK(BM_Resume1000Tasks)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
