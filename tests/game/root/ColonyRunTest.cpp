// A scripted colony on the colony map, headless, run through the game's own loops and saved and
// read through the sync controller: a main warehouse with exoskeletons, food and first-time
// workers, a home with residents and their food, a mine feeding a smelter, a warehouse, a garage
// with its car and a construction site. Half an hour of game time with a save and reload halfway:
// the ore goes to the smelter and its titanium into a warehouse, the residents eat at home and
// rest, a builder takes an exoskeleton and builds, the site hands over to its building, and a
// worker drives the garage's car and unloads goods from it. A second start 20
// hours after a save catches the colony up.
// A person checks build/screenshots/colony/start.png and end.png: the squares are the buildings
// (big: main warehouse, home, mine, smelter, site; small: the warehouse and the garage), the figures the workers
// with their status; at the end the site's square is the finished building's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/system/ScriptedSocketClient.h"
#include "game/core/config/ConfigFiles.h"
#include "game/core/CoreClasses.h"
#include "game/core/Player.h"
#include "game/root/SyncController.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/buildings/Garage.h"
#include "game/core/items/Vehicle.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "game/colony/special/CollectablesPackController.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Json.h"
#include "platform/os/TempFolder.h"
#include "support/Rotations.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/SimulationPopup.h"
#include "fakes/FakeColony.h"
#include "fakes/FakeHomes.h"
#include "fakes/FakeWorkplaces.h"
#include "game/core/EconomyData.h"
#include "game/root/GameController.h"
#include "game/core/items/Exoskeleton.h"
#include "game/core/items/ItemFactory.h"
#include "game/workers/peeps/PeepController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/gfx/Window.h"
#include "game/colony/view/ExplorationFog.h"
#include "support/Screenshot.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

constexpr double kFrame = 1.0 / 30;
constexpr int kW = 960, kH = 540;

class ColonyRunTest : public ::testing::Test {
 protected:
  std::shared_ptr<kelmora::ScriptedSocketClient> server = std::make_shared<kelmora::ScriptedSocketClient>();
  void SetUp() override {
    if (!fakes::FakeColony::bundleAssembled()) GTEST_SKIP() << "the bundle is not assembled";
    const char* bin = std::getenv("KEL_BINARY_DIR");
    const std::filesystem::path bundle = std::filesystem::path(bin ? bin : "build") / "resources/Bundle/";
    kelmora::Engine::resetForTest();
    kelmora::Clocks::setWall(wall);
    kelmora::Random::seed(11);
    kelmora::config()["game"].set("documents_path", root.path() + "/documents");
    kelmora::config()["game"].set("bundle_path", bundle.string());
    kelmora::config()["game"].set("default_path", "default/");
    kelmora::config().set("data", Value::record({{"user_data", "user_data.json"}}));
    camera = std::make_shared<kelmora::test::FixedCamera>();
    kelmora::GameObject::setDefaultCamera(camera);
    // The root is the world the colony stands in.
    GameController::instance();
    // The server side of the game's connection: a first save needs the server.
    auto& client = *sync().getClient();
    client.setSocketFactory([s = server] { return s; });
    client.connect();
    server->acceptConnection();
    kelmora::Engine::get().step(1.0 / 60);
    colony = std::make_unique<fakes::FakeColony>(32);
    // The shipped colony settings: the workers' food, hunger, rest and exoskeleton figures.
    const char* src = std::getenv("KEL_SOURCE_DIR");
    const Value settings = configfiles::read(std::string(src ? src : ".") + "/bundle/config/", "settings/colony.json");
    settings.tablePtr()->forEach([](const Value& key, const Value& value) { kelmora::config().set(key, value); });
    GameController::instance().getPeepController()->initialize();
    GameController::instance().setPopupController(std::make_shared<WindowController>());
    auto& classes = kelmora::ClassRegistry::global();
    for (const auto& name : classes.names()) classesBefore.insert(name);
    registerCoreClasses(classes);
    registerColonyClasses(classes);
    colony->registerClasses(classes);
    // The game's first load in this run: the bundle's default save, a new player.
    sync()._lockReload = true;
    ASSERT_TRUE(sync().load());
    built = std::make_shared<fakes::EventObjects>();
    kelmora::Events::instance().addEventHandler(built, {Building::EVENT_BUILDING_BUILT});
  }
  void TearDown() override {
    auto& game = GameController::instance();
    game.stopUpdates();
    game.getMainTaskQueue()->removeAllTasks();
    game.clearMap();
    kelmora::GameObject::setDefaultCamera(nullptr);
    auto& classes = kelmora::ClassRegistry::global();
    for (const auto& name : classes.names()) {
      if (!classesBefore.count(name)) classes.remove(name);
    }
    kelmora::Clocks::useReal();
  }

  SyncController& sync() { return *GameController::instance().getSyncController(); }
  // The stored save document, decoded; nil when it does not read back.
  static Value stored() {
    auto text = kelmora::FileHandler::instance().readFile("user_data.json", kelmora::FileHandler::PATH_TYPE::Documents,
                                                          kelmora::FileHandler::ARGS::Base64);
    return text ? kelmora::json::decode(*text) : Value();
  }
  // The document as JSON text without its save times.
  static std::string withoutTimes(Value document) {
    document = kelmora::json::decode(kelmora::json::encode(document));
    document.set("timestamp", Value());
    document["gameController"].set("deviceTimeAtThisSave", Value());
    return kelmora::json::encode(document);
  }
  // The stock of every type the ledger counts.
  std::map<std::string, double> stock() {
    std::map<std::string, double> out;
    for (const char* type : {"titanium_ore", "titanium", "fruit", "veggie", "water", "exoskeleton"}) out[type] = ledger().getNumItems(type);
    return out;
  }
  // The loops stopped, the colony saved, the map cleared and the document read back, as a full
  // load does; the colony's objects found again by their ids and its producers at work again.
  void saveAndReload(double secondsLater = 0) {
    auto& game = GameController::instance();
    game.stopUpdates();
    sync().save();
    wall->advance(secondsLater);
    game.getMainTaskQueue()->removeAllTasks();
    game.clearMap();
    ASSERT_TRUE(sync().load());
    colony->reachEverywhere();
    colony->adoptProducers();
    main = find<fakes::FakeFtueWarehouse>("main_warehouse");
    home = find<fakes::FakeHome>("house_1");
    store = find<fakes::FakeLogisticsCenter>("logistics_center");
    garage = find<colony::Garage>("garage");
    if (garage) openAccess(*garage);
    centre = find<fakes::FakeExpeditionCenter>("expedition_center");
    // The site, or the building it handed over to before the save.
    if (auto restoredSite = find<fakes::FakeConstructionSite>("house_2")) {
      restoredSite->finished = std::make_shared<fakes::FakeBuilding>("house_2");
      site = restoredSite;
    }
    mine = smelter = nullptr;
    for (auto& p : colony->producers) (p.building->getId() == Value("smelter") ? smelter : mine) = &p;
    ASSERT_TRUE(main && home && store && mine && smelter && garage);
    residents = home->residents;
  }
  template <typename T>
  std::shared_ptr<T> find(const std::string& id) {
    for (const auto& object : GameController::instance().getMapObjects()) {
      auto typed = std::dynamic_pointer_cast<T>(object);
      if (typed && typed->getId() == Value(id)) return typed;
    }
    return nullptr;
  }

  MapPair cell(double gx, double gy) const { return colony->map->getGridToCellCoords(gx, gy); }
  EconomyData& ledger() { return *GameController::instance().getEconomy(); }

  // The colony of the script, its workers on the ground, the loops started.
  void build() {
    auto& game = GameController::instance();
    main = colony->place<fakes::FakeFtueWarehouse>("main_warehouse", cell(12, 12));
    ASSERT_TRUE(main);
    main->map = colony->map;
    ItemFactory factory;
    for (int i = 0; i < 2; ++i) {
      auto suit = std::dynamic_pointer_cast<Exoskeleton>(factory.create(Exoskeleton::TYPE));
      SlotPtr slot = main->slotOf(Exoskeleton::TYPE);
      slot->reservePlacing();
      slot->placeContent(suit);
      main->onDeserializedExoskeleton(suit);
    }
    for (int i = 0; i < 2; ++i) {
      auto peep = colony->addPeep(cell(13 + i, 14), 2.5);
      peep->_isFtuePeep = true;
      main->ftuePeeps.push_back(peep);
    }
    // Food in stock for the meals of a time away.
    for (const char* food : {"fruit", "veggie", "water"}) {
      for (int i = 0; i < 30; ++i) {
        SlotPtr slot = main->reserveInputSlot(food);
        main->placeItem(slot, factory.create(food));
      }
    }

    home = colony->place<fakes::FakeHome>("house_1", cell(18, 12));
    ASSERT_TRUE(home);
    home->map = colony->map;
    for (const char* food : {"fruit", "veggie", "water"}) home->stock(food, 40);
    for (int i = 0; i < 3; ++i) {
      auto peep = colony->addPeep(cell(17 + i, 14), 2.5);
      home->addResident(peep);
      residents.push_back(peep);
    }

    mine = colony->producer("titanium_mine", cell(12, 18), Value::table(), Value::record({{"titanium_ore", 1}}), 10);
    smelter = colony->producer("smelter", cell(16, 20), Value::record({{"titanium_ore", 2}}),
                               Value::record({{"titanium", 1}}), 20);
    store = colony->place<fakes::FakeLogisticsCenter>("logistics_center", cell(20, 18));
    ASSERT_TRUE(mine && smelter && store);
    mine->building->working = smelter->building->working = true;

    // A garage with its car on the way from the mine to the warehouse: the shipped garage,
    // without its drawing.
    const char* src = std::getenv("KEL_SOURCE_DIR");
    Value garageRecord = kelmora::_::deepcopy(
        configfiles::read(std::string(src ? src : ".") + "/bundle/config/", "buildings.json")["garage"]);
    garageRecord.set("rotations", kelmora::test::rotation(2, 2));
    if (!kelmora::config()["buildings"].isTable()) kelmora::config().set("buildings", Value::table());
    kelmora::config()["buildings"].set("garage", garageRecord);
    garage = std::make_shared<colony::Garage>(colony->map->getObjectLayer(), game.getMainTaskQueue());
    garage->loadConfig(Value("garage"), garageRecord);
    game.addMapObject(garage, cell(16, 16));
    ASSERT_FALSE(garage->isDestroyed());
    garage->initializeAfterConstruction(Value::table(), Value());
    openAccess(*garage);
    auto car = std::make_shared<Vehicle>();
    car->initialize("car");
    garage->addNewCar(car);
    // Finished as a construction site finishes it, for the economy's building counts.
    kelmora::Events::instance().fire(Building::EVENT_BUILDING_BUILT, Value(std::static_pointer_cast<kelmora::Object>(garage)));
    built->at.clear();

    site = colony->place<fakes::FakeConstructionSite>("house_2", cell(22, 14));
    ASSERT_TRUE(site);
    site->map = colony->map;
    // Building comes before carrying, so the site does not wait for the deliveries to run out.
    site->setStaff(Value::record({{"worker", 1}}), game.getMainTaskQueue(), 50);
    site->duration = 20000;
    site->finished = std::make_shared<fakes::FakeBuilding>("house_2", site->getCellPos());

    for (const auto& b : std::vector<std::shared_ptr<kelmora::MapObject>>{main, home, mine->building, smelter->building, site}) {
      colony->mark(b, 110);
    }
    colony->mark(store, 70);
    colony->mark(garage, 70);
    game.startUpdates();
  }

  // The garage's access ring open to the workers, as a reach flood from everywhere would mark it.
  static void openAccess(colony::Garage& g) {
    const Value cells = g.getSurroundingCells();
    if (const auto* t = cells.tablePtr()) {
      std::vector<Value> keys;
      t->forEach([&](const Value& index, const Value&) { keys.push_back(index); });
      for (const auto& index : keys) cells.set(index, 1);
    }
  }

  // Game time through the loops, frame by frame; what the workers did meanwhile is noted.
  void run(double seconds) {
    const auto frames = static_cast<long>(seconds / kFrame + 0.5);
    for (long i = 0; i < frames; ++i) {
      kelmora::Engine::get().step(kFrame);
      // A driver who unloads some of what the car carries has delivered by car.
      for (const auto& unit : GameController::instance().getUnits()) {
        auto peep = std::dynamic_pointer_cast<Peep>(unit);
        if (!peep) continue;
        const int load = peep->isDriving() ? peep->getItemCount() : 0;
        auto& last = carLoads[peep.get()];
        if (load > 0) carried = true;
        if (peep->isDriving() && load < last) deliveredByCar = true;
        last = load;
      }
      for (const auto& peep : residents) {
        if (peep->isResting()) rested = true;
      }
      if (!site->completed && site->staff.getNumOccupiedSlots() > 0) {
        for (const auto& unit : GameController::instance().getUnits()) {
          auto peep = std::dynamic_pointer_cast<Peep>(unit);
          if (peep && peep->getWorkplace() == site && peep->getExoskeleton()) builtInExoskeleton = true;
        }
      }
    }
  }

  void picture(const char* file) {
    auto cam = std::make_shared<kelmora::platform::gfx::Camera>();
    const auto a = main->getRootLocation(), b = store->getRootLocation();
    const auto c = smelter->building->getRootLocation();
    cam->setLoc((a.x + b.x) / 2, (a.y + c.y) / 2);
    // The scripted colony never explores: without this the fog, drawn over everything, hides it.
    if (const auto& fog = colony->map->getFog()) fog->disable();
    // The load draws the colony anew: the layer is set up for every picture.
    const auto& layer = colony->map->getObjectLayer();
    layer->setViewport(kelmora::platform::gfx::Viewport::pixels(kW, kH));
    layer->setCamera(cam);
    kelmora::test::drawOnce({layer});
    EXPECT_TRUE(kelmora::test::keepScreenshot("colony", file));
  }

  kelmora::test::TempFolder root;
  std::shared_ptr<kelmora::ManualClock> wall = std::make_shared<kelmora::ManualClock>(1'700'000'000);
  std::set<std::string> classesBefore;
  std::shared_ptr<kelmora::test::FixedCamera> camera;
  std::unique_ptr<fakes::FakeColony> colony;
  std::shared_ptr<fakes::FakeExpeditionCenter> centre;
  std::shared_ptr<fakes::EventObjects> built;
  std::shared_ptr<fakes::FakeFtueWarehouse> main;
  std::shared_ptr<fakes::FakeHome> home;
  std::vector<std::shared_ptr<Peep>> residents;
  fakes::Producer* mine = nullptr;
  fakes::Producer* smelter = nullptr;
  std::shared_ptr<fakes::FakeLogisticsCenter> store;
  std::shared_ptr<fakes::FakeConstructionSite> site;
  std::shared_ptr<colony::Garage> garage;
  std::map<const Peep*, int> carLoads;
  bool carried = false;
  bool deliveredByCar = false;
  bool rested = false;
  bool builtInExoskeleton = false;
};

TEST_F(ColonyRunTest, HalfAnHourOfTheColonyMovesGoodsFeedsTheResidentsAndFinishesTheSite) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("colony", kW, kH));
  camera->answer = true;
  build();
  if (HasFatalFailure()) return;
  picture("start.png");

  run(15 * 60);
  // Halfway: saved, read back and saved again, the colony is the same.
  const auto stockBefore = stock();
  const std::size_t workersBefore = GameController::instance().getUnits().size();
  saveAndReload();
  if (HasFatalFailure()) return;
  const Value first = stored();
  ASSERT_TRUE(first.isTable());
  EXPECT_EQ(first["gameController"]["mapObjects"].len(), GameController::instance().getMapObjects().size());
  EXPECT_EQ(stock(), stockBefore) << "the stock is kept";
  EXPECT_EQ(GameController::instance().getUnits().size(), workersBefore) << "and the workers";
  sync().save();
  // The colony's own record; the quest set's progress moves on at a load (quests whose gates the
  // colony already meets open then) and is no part of what this run checks.
  EXPECT_EQ(withoutTimes(stored()["gameController"]), withoutTimes(first["gameController"]))
      << "the workers' records and the buildings' come back as saved";

  for (const auto& b : colony->marks) b->destroy();
  colony->marks.clear();
  std::shared_ptr<kelmora::MapObject> house = find<fakes::FakeBuilding>("house_2");
  for (const auto& b : std::vector<std::shared_ptr<kelmora::MapObject>>{main, home, mine->building, smelter->building, house ? house : site}) {
    colony->mark(b, 110);
  }
  colony->mark(store, 70);
  colony->mark(garage, 70);
  GameController::instance().startUpdates();
  run(15 * 60);
  picture("end.png");

  // The chain: the mine's ore went to the smelter, whose titanium lies in a warehouse.
  EXPECT_GT(ledger().getNumItems("titanium"), stockBefore.at("titanium")) << "the chain's end product is in stock";
  // The residents ate full meals at home and rested there.
  for (const auto& peep : residents) {
    EXPECT_FALSE(peep->getSupplyLevels().empty()) << "every resident ate";
    for (double level : peep->getSupplyLevels()) EXPECT_EQ(level, 1) << "from a full food stock";
  }
  EXPECT_LT(home->stockOf("water"), 40);
  EXPECT_TRUE(rested) << "the residents rest at home";
  // The builder built in an exoskeleton, and the site handed over to its building.
  EXPECT_TRUE(builtInExoskeleton);
  EXPECT_TRUE(site->completed);
  EXPECT_EQ(site->destroyed, 1);
  ASSERT_EQ(built->at.size(), 1u);
  EXPECT_EQ(built->at[0]->getId(), Value("house_2"));
  EXPECT_TRUE(std::dynamic_pointer_cast<fakes::FakeBuilding>(built->at[0]));
  EXPECT_TRUE(find<fakes::FakeBuilding>("house_2")) << "the building stands where the site was";
  EXPECT_FALSE(find<fakes::FakeConstructionSite>("house_2"));
  // The garage's car carried goods and unloaded them.
  EXPECT_TRUE(carried) << "a worker loaded the garage's car";
  EXPECT_TRUE(deliveredByCar) << "and delivered from it";
  EXPECT_EQ(ledger().getFreeVehicleSpots(), 0) << "one place, its car parked or driven";
}

TEST_F(ColonyRunTest, ASecondStartTwentyHoursLaterCatchesTheColonyUp) {
  build();
  if (HasFatalFailure()) return;
  centre = colony->place<fakes::FakeExpeditionCenter>("expedition_center", cell(8, 20));
  ASSERT_TRUE(centre);
  auto& player = *GameController::instance().getPlayer();
  player.setPermanentTrigger(Player::PERMANENT_TRIGGER_CAN_REPAIR_SHIP, true);
  player.getShip()->getConfig().set("health", 0.25);
  ASSERT_LT(player.getShip()->getShipHealth(), 1);
  run(5 * 60);
  ASSERT_TRUE(builtInExoskeleton) << "an exoskeleton was drained before the save";
  const auto before = stock();
  std::vector<double> mealsBefore;
  for (const auto& unit : GameController::instance().getUnits()) {
    if (auto peep = std::dynamic_pointer_cast<Peep>(unit)) mealsBefore.push_back(static_cast<double>(peep->getSupplyLevels().size()));
  }

  saveAndReload(20 * 3600);
  if (HasFatalFailure()) return;
  auto& game = GameController::instance();
  EXPECT_EQ(game.getLastCatchUpTime(), 72000);

  // Every exoskeleton, in the main warehouse's slot and on the workers, the one a builder
  // drained among them, is full again.
  const double full = Item::record(Exoskeleton::TYPE)["data"]["max_power"].asNumber();
  std::vector<std::shared_ptr<Exoskeleton>> suits;
  if (SlotPtr slot = main->find(Exoskeleton::TYPE)) {
    for (const auto& held : slot->getContent()) suits.push_back(std::dynamic_pointer_cast<Exoskeleton>(held));
  }
  for (const auto& unit : game.getUnits()) {
    auto peep = std::dynamic_pointer_cast<Peep>(unit);
    if (peep && peep->getExoskeleton()) suits.push_back(peep->getExoskeleton());
  }
  ASSERT_EQ(suits.size(), 2u);
  for (const auto& suit : suits) EXPECT_EQ(suit->getPower(), full);
  // The expedition centre and the crates are handed the whole time away.
  ASSERT_TRUE(centre && centre->calls.called("passedTimeOffline"));
  EXPECT_EQ(centre->calls.calls().back().args[0], Value(72000));
  EXPECT_GE(game.getCollectablesPackController()->getTimeSincePackPickup(), 72000);

  // 43200 s of production at 40 times the recipe's duration: the mine's 108 batches of ore feed
  // the smelter's 54 batches, so the ore comes out even and the titanium gains 54.
  const auto after = stock();
  EXPECT_EQ(after.at("titanium_ore"), before.at("titanium_ore"));
  EXPECT_EQ(after.at("titanium"), before.at("titanium") + 54);
  // Three meals for each of the five workers, of each of their three foods.
  for (const char* food : {"fruit", "veggie", "water"}) EXPECT_EQ(after.at(food), before.at(food) - 15) << food;
  std::size_t i = 0;
  for (const auto& unit : game.getUnits()) {
    auto peep = std::dynamic_pointer_cast<Peep>(unit);
    if (!peep) continue;
    ASSERT_GE(peep->getSupplyLevels().size(), 3u);
    for (std::size_t k = peep->getSupplyLevels().size() - 3; k < peep->getSupplyLevels().size(); ++k) {
      EXPECT_EQ(peep->getSupplyLevels()[k], 1);
    }
    ++i;
  }
  EXPECT_EQ(i, mealsBefore.size());
  // The report of the time away.
  const auto& shown = game.getPopupController()->getWindows();
  ASSERT_FALSE(shown.empty());
  auto report = std::dynamic_pointer_cast<SimulationPopup>(shown.back());
  ASSERT_TRUE(report);
  EXPECT_EQ(kelmora::json::encode(report->getProduced()), R"({"titanium":54})");
  EXPECT_EQ(kelmora::json::encode(report->getEaten()), R"({"fruit":-15,"veggie":-15,"water":-15})");
  // The ship repaired over the time away (the loaded player's).
  EXPECT_EQ(game.getPlayer()->getShip()->getShipHealth(), 1);
}

}  // namespace
}  // namespace korvane
