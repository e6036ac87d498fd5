// The dynamic value type, JSON and task resumption: the costs every subsystem pays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Value.h"
#include "platform/os/Crypto.h"

using namespace kelmora;

static void BM_TableSetGetText(benchmark::State& state) {
  // The table lives across iterations: only the first one inserts the 64 keys, later ones
  // overwrite values already there, so the table does not grow while it is timed.
  Value t = Value::table();
  std::vector<Value> keys;
  // The key values are built before the loop, so making their text is not part of the figure.
  for (int i = 0; i < 64; ++i) keys.emplace_back("key_" + std::to_string(i));
  for (auto _ : state) {
    for (const auto& k : keys) t.tablePtr()->set(k, 1.0);
    double sum = 0;
    for (const auto& k : keys) sum += t.tablePtr()->get(k).asNumber();
    benchmark::DoNotOptimize(sum);
  }
  // 64 writes and 64 reads make 128 operations per iteration.
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_TableSetGetText);

static void BM_ArrayAppend(benchmark::State& state) {
  for (auto _ : state) {
    // A new table each time, so the cost of growing from empty to 1,000 entries, and of dropping
    // the table, is part of the figure.
    Value t = Value::table();
    for (int i = 0; i < 1000; ++i) t.tablePtr()->append(static_cast<double>(i));
    benchmark::DoNotOptimize(t.len());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ArrayAppend);

// Reads by literal keys, as configuration and record code does: a small record searched in place
// and a large one through its index. No key text is built per read.
static void BM_RecordReadByLiteral(benchmark::State& state) {
  // Five fields here against 25 in the large table below (24 numbered entries and one name), which
  // gives the two sizes the reads are to compare.
  Value small = Value::record({{"x", 1}, {"y", 2}, {"progress", 0.5}, {"active", true},
                               {"building_class_name", "ProductionBuilding"}});
  Value large = Value::table();
  for (int i = 0; i < 24; ++i) large.set("config_entry_" + std::to_string(i), i);
  large.set("animation_controller_name", "walk");
  for (auto _ : state) {
    double sum = small["x"].asNumber() + small["y"].asNumber() + small["progress"].asNumber();
    sum += small["building_class_name"].isString() ? 1 : 0;
    // A key that is not there: the search has to go through to its end and yield nil.
    sum += small.get("missing").isNil() ? 1 : 0;
    sum += large["config_entry_7"].asNumber() + large["config_entry_23"].asNumber();
    sum += large["animation_controller_name"].isString() ? 1 : 0;
    benchmark::DoNotOptimize(sum);
  }
  // Eight reads per iteration: five on the small record, the missing key among them, and three on
  // the large one.
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_RecordReadByLiteral);

// Records made and dropped, as event arguments and save records are.
static void BM_SmallRecordMakeAndDrop(benchmark::State& state) {
  for (auto _ : state) {
    Value r = Value::record({{"type", "building_placed"}, {"x", 12}, {"y", 40}, {"rotated", false}});
    // A fifth field added after the record was made with four, so the cost of extending a finished
    // record is measured too.
    r.set("owner", "player");
    benchmark::DoNotOptimize(r.tablePtr());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallRecordMakeAndDrop);

// A save-like document of about 1 MB: records of buildings with slots and nested lists.
static std::string makeDocument() {
  Value root = Value::table();
  Value buildings = Value::table();
  // Positions fill rows of 128: building 300 gets x = 300 % 128 = 44 and y = 300 / 128 = 2.
  // Progress is mostly fractional, so the number code has to handle more than whole numbers.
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
  // Twice the document's size, since each iteration reads it once and writes it once.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc.size()) * 2);
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_JsonDecodeEncode1MB)->Unit(benchmark::kMillisecond);

// A server push of about 137 kB: a few fields around the colony document, either Base64 (one long
// run with nothing to escape) or the document's own JSON as text (an escape every few bytes).
static std::string makePushFrame(bool base64) {
  std::string doc = makeDocument();
  // 102,000 bytes divide evenly by 3, so the Base64 form is 102,000 / 3 * 4 = 136,000 characters
  // with no padding; the few other fields make up the rest of the frame.
  if (base64) doc.resize(102000);
  Value frame = Value::record({{"type", "push"}, {"colony", "c-42"}, {"version", 17}});
  if (base64) {
    frame.set("document", platform::base64Encode(doc));
  } else {
    // The cut falls wherever character 118,000 happens to be. That does no harm, as the text is
    // carried as a string value and its inside is never parsed as JSON. Escaping its quotes brings
    // it up to a size near that of the other form.
    frame.set("document", doc.substr(0, 118000));
  }
  return json::encode(frame);
}

// Node's JSON.parse on the same bytes, in microseconds (median of many runs); 0 without node.
static double nodeParseMicros(const std::string& frame) {
  // The process id in the name keeps two benchmark runs at the same time from writing the same
  // file.
  auto path = std::filesystem::temp_directory_path() / ("kel-push-" + std::to_string(::getpid()) + ".json");
  // The stream is a temporary that ends with this statement, so the file is flushed and closed
  // before node opens it.
  std::ofstream(path, std::ios::binary) << frame;
  std::string cmd = "node -e \"const t=require('fs').readFileSync(process.argv[1],'utf8');"
                    "const r=[];for(let i=0;i<3000;i++){const s=process.hrtime.bigint();JSON.parse(t);"
                    "r.push(Number(process.hrtime.bigint()-s));}r.sort((a,b)=>a-b);"
                    "console.log(r[r.length>>1]/1000)\" " + path.string() + " 2>/dev/null";
  // Stays 0 when the command cannot be started or prints no number; its error output is thrown
  // away. The caller takes 0 to mean that there is nothing to compare with.
  double us = 0;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    if (std::fscanf(p, "%lf", &us) != 1) us = 0;
    ::pclose(p);
  }
  std::filesystem::remove(path);
  return us;
}

// Goal: within twice Node's JSON.parse on the same frame.
static void BM_JsonDecodePushFrame(benchmark::State& state) {
  const std::string frame = makePushFrame(state.range(0) == 1);
  // One cached figure per argument, -1 meaning not measured yet. The library may call this
  // function several times while it settles on an iteration count, and node's 3,000 parses should
  // run only once. A result of 0 is not below zero, so a failed attempt is not repeated either.
  static double node[2] = {-1, -1};
  double& nodeUs = node[state.range(0)];
  if (nodeUs < 0) nodeUs = nodeParseMicros(frame);
  std::vector<double> times;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Value v = json::decode(frame);
    benchmark::DoNotOptimize(v);
    // The clock is read before the sample is stored and before the decoded value is destroyed, so
    // the median covers decoding alone. The library's own time column includes both of those.
    times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  state.counters["frame_bytes"] = static_cast<double>(frame.size());
  // The upper middle for an even count (index 2 of 4 samples), the same choice as the node script
  // makes, so the two medians compare like with like.
  state.counters["median_us"] = times[times.size() / 2];
  // Without a figure from node there is no goal to show, and both counters are left out.
  if (nodeUs > 0) {
    state.counters["node_us"] = nodeUs;
    state.counters["goal_us"] = 2 * nodeUs;
  }
  state.SetLabel(state.range(0) == 1 ? "Base64 document" : "JSON document as text");
}
BENCHMARK(BM_JsonDecodePushFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

static void BM_Resume1000Tasks(benchmark::State& state) {
  Engine::resetForTest();
  // The tasks hold a reference to this local and never end by themselves, so the reset at the end
  // of the function has to come before it goes out of scope.
  std::uint64_t work = 0;
  for (int i = 0; i < 1000; ++i) {
    Engine::startTask([&work] {
      for (;;) {
        ++work;
        // Hands control back to the scheduler. Without it the first task would spin forever and
        // the step would not return.
        Scheduler::yield();
      }
    });
  }
  for (auto _ : state) Engine::get().step(1.0 / 60.0);
  benchmark::DoNotOptimize(work);
  // Counts one resume of each of the 1,000 tasks per step.
  state.SetItemsProcessed(state.iterations() * 1000);
  Engine::resetForTest();
}
BENCHMARK(BM_Resume1000Tasks)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
