#pragma once
// A played colony of the game's own classes on the shipped map, for the colony benchmarks: the
// source bundle's configuration, the build's assembled bundle, the new colony of the bundle's
// default save (mine spots, hives) and on it a main warehouse with stock, 75 small houses with
// four workers each (300 workers), 20 oxygen and 6 power generators, 48 production buildings
// (farms, water, dust, a mine), 150 buildings in all, and water extensions up to 2,000 map
// objects, loaded through the sync controller from a save document in a scratch documents folder.
// A larger colony holds that many times each: the later copies of the buildings and the further
// extensions on free cells of the object grid. Header-only; its users link korvane_game.
//
//   RealColony& colony = RealColony::get();   // built once per program
//   colony.load(43200);                       // a load as after 12 hours away
//   RealColony& big = RealColony::get(4);     // four times the colony; big.keepDocument() before
//                                             // its first load after another colony's

#include <unistd.h>

#include <cmath>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/core/config/GameConfig.h"
#include "game/core/CoreClasses.h"
#include "game/root/GameController.h"
#include "game/core/Player.h"
#include "game/root/SyncController.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/MapController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"

namespace korvane::bench {

using kelmora::Value;

class RealColony {
 public:
  static constexpr int kBuildings = 150;
  static constexpr int kHouses = 75;
  static constexpr int kWorkersPerHouse = 4;
  static constexpr int kMapObjects = 2000;
  // 16 oxygen each for the 300 workers; 80 energy each for the production buildings' 10 each.
  static constexpr int kOxygenPlants = 20;
  static constexpr int kPowerPlants = 6;
  static constexpr double kSavedAt = 1'700'000'000;

  ~RealColony() {
    std::error_code ec;
    std::filesystem::remove_all(folder(), ec);
  }

  static RealColony& get(int scale = 1) {
    // The folder's name first, so that it outlives the colonies, whose ends remove the folder.
    folder();
    static std::map<int, std::unique_ptr<RealColony>> colonies;
    auto& colony = colonies[scale];
    if (!colony) colony.reset(new RealColony(scale));
    return *colony;
  }
  int scale() const { return _scale; }

  // Whether the colony loaded whole: every object of the document on the map, every worker in.
  bool ready() const { return _ready; }
  const std::string& why() const { return _why; }

  // The document read back by the sync controller `away` seconds after it was saved, as a load
  // after a pause does: the map cleared first, the time away caught up.
  bool load(double away = 0) {
    GameController& game = GameController::instance();
    game.stopUpdates();
    game.clearMap();
    wall()->set(kSavedAt + away);
    return sync().load();
  }
  // The wall clock `seconds` after the save time.
  void setWall(double seconds) { wall()->set(kSavedAt + seconds); }
  // The stored document as the game wrote it, made the one to load again (its save time kept).
  void keepDocument() { kelmora::FileHandler::instance().writeFile("user_data.json", _text, Documents, Base64); }

  static SyncController& sync() { return *GameController::instance().getSyncController(); }
  // Milliseconds of CPU time the program has used, all its threads together: on a machine shared
  // with other work, time spent waiting for a core does not count.
  static double cpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
  // Milliseconds of CPU time the calling thread has used: the frame's share, without the work
  // handed to the background worker.
  static double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1000.0 * static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e6;
  }
  std::size_t objectsInDocument() const { return _objects; }

 private:
  static constexpr int Documents = kelmora::FileHandler::PATH_TYPE::Documents;
  static constexpr int Base64 = kelmora::FileHandler::ARGS::Base64;

  explicit RealColony(int scale) : _scale(scale) {
    const std::string source = KEL_BENCH_SOURCE_DIR, binary = KEL_BENCH_BINARY_DIR;
    const std::string bundle = binary + "/resources/Bundle/";
    if (!std::filesystem::exists(bundle + "map_markup.json")) {
      _why = "the bundle is not assembled";
      return;
    }
    if (!setUp(source, bundle)) return;
    std::ifstream in(bundle + "default/user_data.json");
    Value document = kelmora::json::decode(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    if (!document.isTable()) {
      _why = "the default save does not read";
      return;
    }
    GameController& game = GameController::instance();
    Value colony = document["gameController"];
    colony.set("deviceTimeAtThisSave", kSavedAt);
    Value objects = colony["mapObjects"];
    addBuildings(objects);
    _objects = objects.len();
    _text = kelmora::json::encode(document);
    keepDocument();
    sync()._lockReload = true;
    if (!load()) {
      _why = "the document does not load";
      return;
    }
    if (game.getMapObjects().size() < _objects) {
      _why = "only " + std::to_string(game.getMapObjects().size()) + " of " + std::to_string(_objects) + " map objects loaded";
      auto [w, h] = game.getMapController()->getMap()->getSize();
      _why += " grid " + std::to_string(w) + "x" + std::to_string(h);
      std::set<std::pair<double, double>> on;
      for (const auto& o : game.getMapObjects()) on.insert({o->getCellPos().x, o->getCellPos().y});
      int shown = 0;
      for (std::size_t i = 1; i <= objects.len() && shown < 6; ++i) {
        Value pos = objects[static_cast<int>(i)]["pos"];
        if (!pos.isTable()) pos = objects[static_cast<int>(i)]["building"]["pos"];
        if (!pos.isTable()) pos = objects[static_cast<int>(i)]["extendableBuilding"]["building"]["pos"];
        if (pos.isTable() && !on.count({pos[1].asNumber(), pos[2].asNumber()})) {
          _why += " " + pos.toString() + kelmora::json::encode(pos);
          ++shown;
        }
      }
      return;
    }
    // What the load made of it (the records filled in, the hovering ship) is the colony from now on.
    sync().save();
    auto text = kelmora::FileHandler::instance().readFile("user_data.json", Documents, Base64);
    if (text) _text = *text;
    _ready = true;
  }

  // The program's configuration, classes, clocks and colony map, once for every colony.
  bool setUp(const std::string& source, const std::string& bundle) {
    static bool done = false;
    if (done) return true;
    done = true;
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    kelmora::Logging::instance().setConfig(
        Value::record({{"loggers", Value::record({{"", Value::record({{"level", 100}})}})}}));
    // Frames are stepped on the engine's manual clocks, as in the tests; the wall clock is the
    // colony's own, set by each load.
    kelmora::Engine::resetForTest(kSavedAt);
    kelmora::Clocks::setWall(wall());
    kelmora::Random::seed(kelmora::Random::kDefaultSeed);
    folder() = (std::filesystem::temp_directory_path() / ("kel-bench-real-colony-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder());
    loadGameConfiguration(source + "/bundle");
    kelmora::config()["game"].set("bundle_path", bundle);
    kelmora::config()["game"].set("default_path", "default/");
    kelmora::config()["game"].set("documents_path", folder());
    kelmora::config().set("data", Value::record({{"user_data", "user_data.json"}}));
    kelmora::DeckService::instance().initService();
    kelmora::DeckService::instance().loadAtlasMetadataFromConfig(kelmora::config()["atlases"]);
    auto& classes = kelmora::ClassRegistry::global();
    registerCoreClasses(classes);
    registerColonyClasses(classes);
    GameController& game = GameController::instance();
    game.setPlayer(std::make_shared<Player>());
    auto controller = std::make_shared<MapController>();
    game.setMapController(controller);
    controller->getMap()->initGrid();
    return true;
  }
  static const std::shared_ptr<kelmora::ManualClock>& wall() {
    static const auto clock = std::make_shared<kelmora::ManualClock>(kSavedAt);
    return clock;
  }
  static std::string& folder() {
    static std::string path;
    return path;
  }

  static Value list(double a, double b) { return Value::list({a, b}); }
  static Value slot(const char* type, int n) {
    return Value::record({{"__id", "class korvane.game.items.Slot"}, {"contentType", type}, {"numContent", n}});
  }
  static Value building(const char* id, double x, double y) {
    return Value::record({{"id", id}, {"variation", 1}, {"rotation", 1}, {"pos", list(x, y)}, {"constructionNumber", 1}});
  }
  static Value worker(int n) {
    return Value::record({{"__id", "class korvane.game.map.peeps.Peep"},
                          {"id", "worker"},
                          {"identity", Value::record({{"sex", n % 2 ? "male" : "female"},
                                                      {"firstNameId", 1 + n % 3},
                                                      {"lastNameId", 1 + n % 4},
                                                      {"lookId", 1},
                                                      {"mottoId", 1 + n % 3}})},
                          {"supplyLevels", Value::list({1.0, 1.0, 1.0})}});
  }

  // The buildings on a lattice west of the landing site, five cells apart, clear of the default
  // save's mine spots and hives; the extensions on every other cell of a field to the east.
  void addBuildings(Value& objects) {
    const std::string B = "class korvane.game.map.buildings.";
    Value main = Value::record({{"__id", B + "MainWarehouse"}});
    Value stock = Value::table();
    for (const char* type : {"building_block", "veggie", "water", "fruit", "wheat", "dust"}) stock.set(type, slot(type, 150));
    main.set("logisticsCenter", Value::record({{"building", building("main_warehouse", -30, 195)}, {"slots", stock}}));
    objects.append(main);
    // The cells the default save's objects stand on.
    std::vector<std::pair<double, double>> taken;
    for (std::size_t i = 1; i <= objects.len(); ++i) {
      const Value pos = objects[static_cast<int>(i)]["pos"];
      if (pos.isTable()) taken.emplace_back(pos[1].asNumber(), pos[2].asNumber());
    }
    auto clear = [&](int x, int y) {
      for (const auto& [tx, ty] : taken) {
        if (std::abs(x - tx) < 8 && std::abs(y - ty) < 8) return false;
      }
      return true;
    };
    // The first colony's buildings' cells.
    std::vector<std::pair<int, int>> lattice;
    for (int x = -85; x <= -5; x += 5) {
      for (int y = 200; y <= 270; y += 5) {
        if (clear(x, y)) lattice.emplace_back(x, y);
      }
    }
    // The copies' cells: on the object grid, clear of the default save's objects, of the first
    // colony's lattice and field and of each other.
    const auto [w, h] = GameController::instance().getMapController()->getMap()->getSize();
    auto onGrid = [&, w = w, h = h](int x, int y, int margin) {
      const int gx = static_cast<int>(std::floor((x + y) / 2.0)) + 1, gy = y - x + 1;
      return gx > margin && gx <= w - margin && gy > margin && gy <= h - margin;
    };
    auto nearLattice = [&](int x, int y, int reach) {
      for (const auto& [lx, ly] : lattice) {
        if (std::abs(x - lx) < reach && std::abs(y - ly) < reach) return true;
      }
      return false;
    };
    const auto hasField = [&](int x, int y) { return x >= 6 && x < 64 && y >= 228 && y < 314; };
    std::vector<std::pair<int, int>> more;
    for (int y = 0; _scale > 1 && y < 2 * h; y += 5) {
      for (int x = -w; x <= w; x += 5) {
        const bool nearMain = std::abs(x + 30) < 8 && std::abs(y - 195) < 8;
        if (onGrid(x, y, 6) && clear(x, y) && !nearMain && !nearLattice(x, y, 5) && !hasField(x, y)) more.emplace_back(x, y);
      }
    }
    std::size_t nextMore = 0;
    for (int copy = 0; copy < _scale; ++copy) {
      std::vector<std::pair<int, int>> cells;
      if (copy == 0) {
        cells = lattice;
      } else {
        for (; nextMore < more.size() && cells.size() + 1 < kBuildings; ++nextMore) cells.push_back(more[nextMore]);
      }
      addLattice(objects, cells, copy);
    }
    auto addExtension = [&](int x, int y) {
      Value extension = building("water_extension", x, y);
      extension.set("__id", "class game.map.buildings.ExtensionBuilding");
      objects.append(extension);
    };
    const auto wanted = static_cast<std::size_t>(kMapObjects * _scale);
    for (int y = 232; objects.len() < wanted && y < 310; ++y) {
      for (int x = 10; x < 60 && objects.len() < wanted; x += 2) addExtension(x, y);
    }
    // The rest of a larger colony's extensions on every other cell of the rows left over, away
    // from the copies' buildings.
    auto nearBuilding = [&](int x, int y) {
      for (std::size_t i = 0; i < nextMore; ++i) {
        if (std::abs(x - more[i].first) < 5 && std::abs(y - more[i].second) < 5) return true;
      }
      return false;
    };
    for (int y = 0; objects.len() < wanted && y < 2 * h; ++y) {
      for (int x = -w; x <= w && objects.len() < wanted; x += 2) {
        if (onGrid(x, y, 2) && clear(x, y) && !nearLattice(x, y, 5) && !hasField(x, y) && !nearBuilding(x, y)) {
          addExtension(x, y);
        }
      }
    }
  }

  // One copy of the buildings on the cells given, in their order: houses on every other one, then
  // the plants and the producers. The main warehouse counts among the first copy's, so each later
  // one has one building less.
  void addLattice(Value& objects, const std::vector<std::pair<int, int>>& cells, int copy) {
    const std::string B = "class korvane.game.map.buildings.";
    const char* producers[] = {"veggie_farm", "water_generator", "fruit_farm", "grain_farm", "dust_collector", "titanium_mine"};
    int placed = 1, houses = 0, workers = copy * kHouses * kWorkersPerHouse, oxygen = 0, power = 0;
    for (const auto& [x, y] : cells) {
      {
        if (placed >= kBuildings) break;
        if (houses < kHouses && placed % 2 == 1) {
          Value residents = Value::table();
          for (int i = 0; i < kWorkersPerHouse; ++i) residents.append(worker(workers++));
          objects.append(Value::record({{"__id", B + "Residence"},
                                        {"building", building("house_1", x, y)},
                                        {"residents", residents},
                                        {"food", Value::record({{"veggie", slot("veggie", 4)}, {"water", slot("water", 4)}})}}));
          ++houses;
        } else if (oxygen < kOxygenPlants) {
          // Every worker breathes: the houses keep their residents only while there is oxygen.
          objects.append(Value::record({{"__id", B + "Oxygenplant"}, {"building", building("oxygen_generator", x, y)}}));
          ++oxygen;
        } else if (power < kPowerPlants) {
          objects.append(Value::record({{"__id", B + "Powerplant"}, {"building", building("power_generator", x, y)}}));
          ++power;
        } else {
          const char* id = producers[placed % 6];
          objects.append(Value::record({{"__id", B + "ProductionBuilding"},
                                        {"extendableBuilding", Value::record({{"building", building(id, x, y)}})}}));
        }
        ++placed;
      }
    }
  }

  int _scale = 1;
  std::string _text, _why;
  std::size_t _objects = 0;
  bool _ready = false;
};

}  // namespace korvane::bench
