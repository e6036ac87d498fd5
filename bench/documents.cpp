// Saving and loading a save document of about 1 MB: serialise the object tree, JSON, Base64,
// the salted MD5, the crash-safe store (three durable writes) and the way back.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Json.h"

using namespace kelmora;

namespace {

// A building that is nothing but its record, handed over and taken back whole. The class adds
// almost no work of its own, so the figures show the cost of the serialiser and the reader.
class Building : public Object, public Serializable {
  KEL_CLASS(Building, "bench.Building", Object)
 public:
  Value serialize() override { return record; }
  void deserialize(const Value& data, const Value&) override { record = data; }
  Value record;
};

class Colony : public Object, public Serializable {
  // The name given here and the one of the building class identify the types to the serialisation
  // code; the reader below registers the building class so that it can create such objects.
  KEL_CLASS(Colony, "bench.Colony", Object)
 public:
  Value serialize() override { return Value::record({{"buildings", buildings}, {"time", 12345.5}}); }
  // Only the buildings are taken back. The time written by serialize() is a constant and is
  // ignored on reading.
  void deserialize(const Value& data, const Value&) override { buildings = data["buildings"]; }
  Value buildings = Value::table();
};

// A colony whose save is about 1 MB of JSON.
std::shared_ptr<Colony> makeColony() {
  auto colony = std::make_shared<Colony>();
  // Building 200, for example, gets x = 72, y = 1, progress = 74 and active = false, as 200 % 3 is
  // 2.
  for (int i = 0; i < 3450; ++i) {
    auto b = std::make_shared<Building>();
    Value slots = Value::table();
    for (int s = 0; s < 4; ++s) {
      slots.append(Value::record({{"item", "iron_ore"}, {"count", s}, {"reserved", Value::list({1, 2})}}));
    }
    b->record = Value::record({{"id", "building_" + std::to_string(i)}, {"x", i % 128}, {"y", i / 128},
                               {"progress", i * 0.37}, {"active", i % 3 == 0}, {"slots", slots}});
    // The object itself is appended, not its record, so the serialiser has to visit 3,450 separate
    // objects.
    colony->buildings.append(b);
  }
  return colony;
}

// What all the benchmarks here share: a private documents folder, the colony, a writer bound to it
// and the JSON text it yields. The colony is not changed after this, so the text stays valid as
// input for the reads and as the byte count for the rates.
struct Setup {
  Setup() {
    folder = (std::filesystem::temp_directory_path() / ("kel-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    // Set before any benchmark writes or reads "save", so the files land in the temporary folder
    // that the destructor removes.
    config()["game"].set("documents_path", folder);
    Logging::instance().setConfig(Value::record({{"loggers", Value::record({{"", Value::record({{"level", 100}})}})}}));
    colony = makeColony();
    writer.setSerializationTable(Value::record({{"gameController", colony}}));
    text = json::encode(writer.serialize());
    // The direct writer must give the very bytes of the tree's encoding.
    if (writer.serializeToJson() != text) std::abort();
  }
  ~Setup() {
    // With an error code the removal does not throw; an exception leaving a destructor would end
    // the program.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::string folder;
  std::shared_ptr<Colony> colony;
  Serializer writer;
  std::string text;
};

Setup& setup() {
  // Built on the first call, which each benchmark makes before its loop, so the set-up is outside
  // the timed part. It is destroyed at program exit, which removes the folder.
  static Setup s;
  return s;
}

Value load(const std::string& text) {
  // The reader and the colony it fills are new on each call, so no load finds objects left by the
  // one before. Parsing the JSON is part of this function and thus of the timings that use it.
  Deserializer reader;
  reader.setFillTable(Value::list({std::make_shared<Colony>()}));
  reader.setCreationTable(ClassRegistry().add<Building>());
  return reader.deserialize(json::decode(text));
}

}  // namespace

static void BM_SerializeToJson(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) benchmark::DoNotOptimize(s.writer.serializeToJson());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.text.size()));
}
BENCHMARK(BM_SerializeToJson)->Unit(benchmark::kMillisecond);

static void BM_DeserializeFromJson(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) benchmark::DoNotOptimize(load(s.text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.text.size()));
}
BENCHMARK(BM_DeserializeFromJson)->Unit(benchmark::kMillisecond);

// Base64, checksum and the durable store of the document and its sidecar.
static void BM_WriteDocument(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    // The same name every time, so each iteration after the first replaces an existing document
    // instead of adding files.
    benchmark::DoNotOptimize(FileHandler::instance().writeFile("save", s.text, FileHandler::PATH_TYPE::Documents,
                                                               FileHandler::ARGS::Base64));
  }
  // The rate is per byte of JSON text, not of the longer Base64 form that is stored.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.text.size()));
}
BENCHMARK(BM_WriteDocument)->Unit(benchmark::kMillisecond);

static void BM_ReadDocument(benchmark::State& state) {
  auto& s = setup();
  // Written here so that the benchmark has its document even when a filter runs it alone. This
  // write is before the loop and not timed.
  FileHandler::instance().writeFile("save", s.text, FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
  for (auto _ : state) {
    auto text = FileHandler::instance().readFile("save", FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
    if (!text) state.SkipWithError("the document did not read back");
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.text.size()));
}
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond);

// The whole save and load of the game's document. Goal: at most 20 ms of CPU (the CPU column;
// the wait on fsync shows in the wall time only).
static void BM_SaveAndLoadRoundTrip(benchmark::State& state) {
  auto& s = setup();
  // The length of the JSON text before Base64, which adds a third.
  state.counters["document_bytes"] = static_cast<double>(s.text.size());
  state.counters["goal_cpu_ms"] = 20;
  for (auto _ : state) {
    std::string text = s.writer.serializeToJson();
    FileHandler::instance().writeFile("save", text, FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
    auto back = FileHandler::instance().readFile("save", FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
    // Rebuilds the colony from what came back from the store, not from the text in memory, so the
    // whole chain is exercised.
    benchmark::DoNotOptimize(load(*back));
  }
}
BENCHMARK(BM_SaveAndLoadRoundTrip)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
