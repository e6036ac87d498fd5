// The colony's save document written and read by the sync controller, for a colony of 150
// buildings and 300 workers: the colony record built and serialised, JSON, Base64, the salted
// checksum and the durable store; and back: the checked read, the decode, the rebuilt objects
// placed on the map and the load's catch-up. Goal: at most 20 ms each.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "game/CoreClasses.h"
#include "game/GameController.h"
#include "game/MapObjectType.h"
#include "game/Player.h"
#include "game/SyncController.h"
#include "game/items/Slot.h"
#include "game/map/ColonyClasses.h"
#include "game/map/MapController.h"
#include "kelmora/config/Config.h"
#include "kelmora/log/Logging.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/serialization/Serializable.h"
#include "kelmora/serialization/Serializer.h"
#include "kelmora/system/RenderService.h"

using namespace kelmora;
using korvane::GameController;

namespace {

constexpr int kBuildings = 150;
constexpr int kWorkersPerBuilding = 2;
const char* const kItems[] = {"iron_ore", "copper_ore", "water", "bread"};

// A worker's record, about the size of a real one.
class Worker : public Object, public Serializable {
  KEL_CLASS(Worker, "bench.colony.Worker", Object)
 public:
  Value serialize() override { return record; }
  void deserialize(const Value& data, const Value&) override { record = data; }
  Value record;
};

// A building with its slots and, like a residence, its workers inside.
class Building : public MapObject, public korvane::TypedMapObject, public Serializable {
  KEL_CLASS(Building, "bench.colony.Building", MapObject)
  KOR_MAP_OBJECT_TYPE("building")
 public:
  explicit Building(Value id = {}) : MapObject(RenderService::instance().createLayer()) {
    _id = std::move(id);
    setCellSize({1, 1});
  }
  Value serialize() override {
    return Value::record({{"id", getId()},
                          {"cell", Value::list({getCellPos().x, getCellPos().y})},
                          {"constructionNumber", 3},
                          {"enabled", true},
                          {"slots", slots},
                          {"peeps", workers}});
  }
  void deserialize(const Value& data, const Value&) override {
    _id = data["id"];
    setCellPos({data["cell"][1].asNumber(), data["cell"][2].asNumber()});
    slots = data["slots"];
    workers = data["peeps"];
  }
  Value slots = Value::table();
  Value workers = Value::table();
};

std::shared_ptr<Building> makeBuilding(int i) {
  auto building = std::make_shared<Building>("building_" + std::to_string(i % 20));
  for (const char* type : kItems) {
    auto slot = std::make_shared<korvane::Slot>();
    slot->initialize(type);
    building->slots.append(Value(slot));
  }
  for (int w = 0; w < kWorkersPerBuilding; ++w) {
    auto worker = std::make_shared<Worker>();
    int n = i * kWorkersPerBuilding + w;
    worker->record = Value::record(
        {{"id", n},
         {"name", "Name" + std::to_string(n % 84)},
         {"surname", "Surname" + std::to_string(n % 102)},
         {"sex", n % 3 == 0 ? "f" : "m"},
         {"type", n % 5 == 0 ? "engineer" : "worker"},
         {"level", 1 + n % 3},
         {"happiness", 0.75},
         {"hunger", 120.5 + n},
         {"timeSinceLastMeal", 33.25},
         {"motto", "Work hard, rest harder"},
         {"face", Value::record({{"head", "head_2"}, {"hair", "hair_4"}, {"eyes", "eyes_1"}})},
         {"position", Value::list({12.5 + n % 40, 8.25 + n % 30})},
         {"home", building->getId()},
         {"workplace", "building_" + std::to_string((n + 7) % 20)},
         {"stats", Value::record({{"worked", 4521.5}, {"walked", 881.25}, {"ate", 12}})},
         {"firstTime", false}});
    building->workers.append(Value(worker));
  }
  return building;
}

struct Setup {
  Setup() {
    folder = (std::filesystem::temp_directory_path() / ("kel-bench-colony-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    config()["game"].set("documents_path", folder);
    Value items = Value::table();
    for (const char* type : kItems) items.set(type, Value::record({{"type", type}}));
    config().set("items", items);
    Logging::instance().setConfig(Value::record({{"loggers", Value::record({{"", Value::record({{"level", 100}})}})}}));
    auto& classes = ClassRegistry::global();
    korvane::registerCoreClasses(classes);
    korvane::registerColonyClasses(classes);
    classes.add<Building>();
    classes.add<Worker>();

    GameController& game = GameController::instance();
    auto controller = std::make_shared<korvane::MapController>();
    controller->getMap()->initMapObjectGrid({}, {64, 64}, {128, 96}, MapBox{{0, 64}, {128, 128}}, 5, 1);
    controller->getMap()->initGrid();
    game.setMapController(controller);
    game.setPlayer(std::make_shared<korvane::Player>());
    // Each building on the next free cell.
    int next = 0;
    for (int i = 0; i < kBuildings; ++i) {
      auto building = makeBuilding(i);
      for (; next < 64 * 64; ++next) {
        MapPair cell{static_cast<double>(next % 64), static_cast<double>(next / 64)};
        if (controller->getMap()->canPlaceObject(*building, cell)) {
          building->setCellPos(cell);
          game.addMapObject(building);
          break;
        }
      }
    }

    // The colony as a document, then loaded as the game loads it, which the sync controller needs
    // before it saves.
    Serializer writer;
    writer.setSerializationTable(Value::record({{"gameController", Value(GameController::shared())}}));
    sync().saveToUserData(writer.serialize());
    game.clearMap();
    sync()._lockReload = true;
    loaded = sync().load() && game.getMapObjects().size() == kBuildings;
  }
  ~Setup() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  static korvane::SyncController& sync() { return *GameController::instance().getSyncController(); }
  std::string folder;
  bool loaded = false;
};

Setup& setup() {
  static Setup s;
  return s;
}

}  // namespace

static void BM_ColonySaveWrite(benchmark::State& state) {
  auto& s = setup();
  if (!s.loaded) state.SkipWithError("the colony did not load");
  for (auto _ : state) s.sync().save();
  state.SetLabel("goal: at most 20 ms");
}
BENCHMARK(BM_ColonySaveWrite)->Unit(benchmark::kMillisecond);

static void BM_ColonySaveRead(benchmark::State& state) {
  auto& s = setup();
  if (!s.loaded) state.SkipWithError("the colony did not load");
  s.sync().save();
  for (auto _ : state) {
    state.PauseTiming();
    GameController::instance().clearMap();
    state.ResumeTiming();
    if (!s.sync().load()) state.SkipWithError("the document did not load");
  }
  if (GameController::instance().getMapObjects().size() != kBuildings) state.SkipWithError("buildings lost");
  state.SetLabel("goal: at most 20 ms");
}
BENCHMARK(BM_ColonySaveRead)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
