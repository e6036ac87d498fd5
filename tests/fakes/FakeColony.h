#pragma once
// A colony on the real colony map for end-to-end runs and the colony benchmark: the live world's
// map controller with a square BuildingMap whose every cell is reached, fake buildings registered
// with the world and given their reachable surrounding cells, production buildings that keep
// their standing delivery tasks in step with their slots, the delivery settings of the
// configuration, and workers on the colony ground with the generated bundle's figures.
// Header-only: its users link the workers and the colony map themselves.
//
// The colony stands in the live world when that world runs a main task queue (the game root, or
// a test's world); otherwise it brings a ColonyWorld of its own, live for as long as it or a
// later colony on the same world lives.
//
//   fakes::FakeColony colony(128);
//   auto store = colony.place<fakes::FakeWarehouse>("logistics_center", {20, 40});
//   auto& mine = colony.producer("titanium_mine", {24, 40}, {}, {{"titanium_ore", 1}}, 10);
//   auto peep = colony.addPeep({22, 44});

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeBattleScreen.h"
#include "fakes/FakeBuildings.h"
#include "fakes/FakeColonyRequests.h"
#include "fakes/FakeHomes.h"
#include "fakes/FakeSpaceScreens.h"
#include "fakes/FakeWorkplaces.h"
#include "game/buildings/MapObjectHooks.h"
#include "game/core/AdsController.h"
#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Merchant.h"
#include "game/core/Player.h"
#include "game/core/Tapjoy.h"
#include "game/core/UiHooks.h"
#include "game/core/WonderBonusHelper.h"
#include "game/core/config/ConfigFiles.h"
#include "game/core/dailygoals/GameVersioningWrapper.h"
#include "game/core/player/KorvaneSocialController.h"
#include "game/core/player/TipController.h"
#include "game/core/space/PvpController.h"
#include "game/core/special/BuildingAnimationController.h"
#include "game/workers/items/SlotUtil.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/ColonyGround.h"
#include "game/colony/MapController.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "game/colony/special/CollectablesPackController.h"
#include "game/colony/view/ExplorationFog.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/peeps/PeepController.h"
#include "game/colony/special/ReachController.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/core/Cast.h"
#include "platform/core/Engine.h"
#include "support/TestFolders.h"

namespace korvane::fakes {

// The world of a colony test, without the game root: a GameWorld of the test's own that is the
// live one (GameWorld::instance()) from its construction to its end. It builds the controllers of
// the core, the workers and the colony in the order the root builds them, installs recording
// dialogues, tips and ground battles (FakeColonyRequests.h), and answers the UI hooks that the
// colony itself can answer (the selection's deselect, the opened ship-part crates); every other
// hook stays empty. A map controller handed in gets a battle screen of its own
// (FakeBattleScreen.h), as the root hands it the battle HUD.
//
// Make it with std::make_shared (or as a member) and keep it for the whole test; its end destroys
// the player, empties the registries and clears the hooks again (the hooks outlive every world).
class ColonyWorld : public GameWorld {
 public:
  ColonyWorld() {
    UiHooks::get() = UiHooks{};
    _gameVersioningWrapper = std::make_shared<GameVersioningWrapper>();
    _tapjoy = std::make_shared<Tapjoy>();
    _adsController = std::make_shared<AdsController>();
    _mainTaskQueue = std::make_shared<TaskQueue>();
    _peepController = std::make_shared<PeepController>();
    _pvpController = std::make_shared<PvpController>();
    _tipController = std::make_shared<TipController>();
    _collectablesPackController = std::make_shared<CollectablesPackController>();
    _socialController = std::make_shared<KorvaneSocialController>();
    // The space game posed, with its space map's fade and inventory (a test may install another);
    // the UI root gets no combat HUD from it.
    _fakeSpace->withCombatHud = false;
    _spaceScreens = _fakeSpace;
    _buildingAnimationController = std::make_shared<BuildingAnimationController>(*this);
    _bonusHelper = std::make_shared<WonderBonusHelper>();
    _bonusHelper->initialize();
    _merchant = Merchant::create();
    kelmora::Events::instance().addEventHandler(_socialController,
                                                {kelmora::AchievementService::EVENTS::CompletedAchievement, "startup_event"});
    _dialogRequests = dialogs;
    _tipRequests = tips;
    _groundBattle = battles;
    auto& hooks = UiHooks::get();
    hooks.deselectBuilding = [] {
      if (const auto& map = GameWorld::instance().getMapController()) map->getBuildingSelector()->deselect();
    };
    hooks.openedShipPartPacks = [] {
      const auto& crates = GameWorld::instance().getCollectablesPackController();
      return crates ? crates->getOpenedShipPartPacks() : 0;
    };
  }
  ~ColonyWorld() override {
    if (_player) _player->destroy();
    _player.reset();
    _units.clear();
    _mapObjects.clear();
    _mapObjectsByType.clear();
    _lastAddedTypeList = nullptr;
    UiHooks::get() = UiHooks{};
  }

  using GameWorld::setMapController;
  // The controller with its own map; the controller gets the world's battle screen.
  void setMapController(std::shared_ptr<MapController> controller, std::shared_ptr<kelmora::Map> map) override {
    GameWorld::setMapController(std::move(controller), std::move(map));
    if (_mapController) _mapController->setBattleScreen(installedScreen);
  }
  void setMapController(std::shared_ptr<MapController> controller) {
    auto map = controller ? controller->getMap() : nullptr;
    setMapController(std::move(controller), std::move(map));
  }
  BuildingMap* getBuildingMap() const { return _mapController ? _mapController->getMap().get() : nullptr; }

  // What the colony asks of the layers above, for a test of those layers that installs the real
  // ones instead of the recorders; a screen handed in goes to the map controller too.
  void setDialogRequests(std::shared_ptr<DialogRequests> requests) { _dialogRequests = std::move(requests); }
  void setTipRequests(std::shared_ptr<TipRequests> requests) { _tipRequests = std::move(requests); }
  void setGroundBattle(std::shared_ptr<GroundBattleRequests> battle) { _groundBattle = std::move(battle); }
  void setBattleScreen(std::shared_ptr<BattleScreen> screen) {
    installedScreen = std::move(screen);
    if (_mapController) _mapController->setBattleScreen(installedScreen);
  }

  void setCollectablesPackController(std::shared_ptr<CollectablesPackController> controller) {
    if (controller) _collectablesPackController = std::move(controller);
  }
  void setDailygoals(std::shared_ptr<kelmora::Object> controller) { _dailygoalsController = std::move(controller); }
  // As the root's switch to the space map sets it at once (before its fade).
  void setSpaceMapOpen(bool open) { _openedSpaceMap = open; }
  // The space game's screens (a space-layer test installs the real ones).
  void setSpaceScreens(std::shared_ptr<SpaceScreens> screens) { _spaceScreens = std::move(screens); }
  // The space map scene itself, for the tests of the space game (which can make one).
  void setSpaceMap(std::shared_ptr<SpaceMap> map) { _spaceMap = std::move(map); }
  // The posed space game installed at the start (fakes/FakeSpaceScreens.h).
  const std::shared_ptr<FakeSpaceScreens>& fakeSpaceScreens() const { return _fakeSpace; }
  // The campaign, for the tests above the space game that run a real one.
  void setCampaignMissionController(std::shared_ptr<CampaignMissionController> c) { _campaignMissionController = std::move(c); }

  // The root's tick without the tutorial: the resident timer, the colony age, then the queued
  // events in the order queued (one a handler queues meanwhile waits for the next tick).
  void update(double deltaTime) {
    _timeSinceLastResidentCreation += deltaTime;
    _colonyAge += deltaTime;
    if (_eventQueue.len() == 0) return;
    kelmora::Value queued = _eventQueue;
    _eventQueue = kelmora::Value::table();
    for (std::size_t i = 1; i <= queued.len(); ++i) {
      const kelmora::Value event = queued[static_cast<int>(i)];
      kelmora::Events::instance().fire(event["name"].asString(""), kelmora::Args{event["data"]});
    }
  }

  // As the root clears the map before a full load: deselects, then unregisters and destroys the
  // map objects newest first, then the units.
  void clearMap() {
    if (_mapController) _mapController->getBuildingSelector()->deselect();
    destroyColonyObjects();
  }

  // The colony's part of a load as the root runs it on a list of restored map objects: each that
  // loaded and fits goes on the map (one that does not is destroyed, with a log line), then the
  // grid and a fresh fog, the draw order and the reach, every object's second phase, the ledger's
  // building counts and the loaded event. The starting areas, the roads and the catch-up are the
  // root's.
  void loadMapObjects(const kelmora::Value& saved) {
    for (std::size_t i = 1; i <= saved.len(); ++i) {
      const kelmora::Value entry = saved[static_cast<int>(i)];
      auto object = entry.as<kelmora::MapObject>();
      if (!object) {
        if (!entry.isNil()) log()->error("the colony record's map object", i, "is no map object:", entry);
        continue;
      }
      if (object->isDestroyed()) continue;
      if (!_colonyMap || !_colonyMap->canPlaceObject(*object, object->getCellPos())) {
        log()->error("the colony record's map object", i, object->getId(), "does not fit on the map at",
                     object->getCellPos().x, object->getCellPos().y, "; it is left out");
        object->destroy();
        continue;
      }
      addAcceptedMapObject(object);
    }
    if (BuildingMap* map = getBuildingMap()) {
      map->initGrid();
      if (const auto& fog = map->getFog()) fog->reset();
      map->recalculateZOrder();
      map->reevaluateReach(false);
    }
    const MapObjectList objects = _mapObjects;
    for (const auto& object : objects) {
      if (auto* saved = kelmora::castOnce<kelmora::Serializable>(object.get())) saved->onDeserialized();
    }
    if (EconomyData* economy = getEconomy()) economy->validateCurrentBuildings();
    kelmora::Events::instance().fire(EVENT_ALL_OBJECTS_DESERIALIZED);
  }

  std::shared_ptr<ColonyDialogs> dialogs = std::make_shared<ColonyDialogs>();
  std::shared_ptr<ColonyTips> tips = std::make_shared<ColonyTips>();
  std::shared_ptr<ColonyBattles> battles = std::make_shared<ColonyBattles>();
  std::shared_ptr<FakeBattleScreen> battleScreen = std::make_shared<FakeBattleScreen>();
  // The screen map controllers get: the fake one unless a test installs another.
  std::shared_ptr<BattleScreen> installedScreen = battleScreen;

 private:
  std::shared_ptr<FakeSpaceScreens> _fakeSpace = std::make_shared<FakeSpaceScreens>();
  static kelmora::LoggerHandle& log() {
    static kelmora::LoggerHandle handle("tests.fakes.ColonyWorld");
    return handle;
  }
};

// A production building and its standing delivery tasks: each step is one second of work, then
// its tasks follow its slots, as a production building does once a second.
struct Producer {
  std::shared_ptr<FakeProductionBuilding> building;
  SlotUtil::CapacityMap inputs;
  SlotUtil::TaskMap inputTasks, outputTasks;

  void refreshTasks(TaskQueue& queue) {
    SlotUtil::fillOutputTasks(building, building->outputCapacity, building->output, outputTasks, queue);
    SlotUtil::fillInputTasks(building, inputs, building->slots, inputTasks, queue);
  }
  void step(TaskQueue& queue) {
    building->work();
    refreshTasks(queue);
  }
};

// The map objects that came as the first argument of the events it is registered for.
struct EventObjects : kelmora::EventHandler {
  void handleEvent(const std::string&, const kelmora::Args& args) override {
    if (!args.empty()) at.push_back(args[0].as<kelmora::MapObject>());
  }
  std::vector<std::shared_ptr<kelmora::MapObject>> at;
};

// One frame of the game's loops as the colony tests step them, at 30 frames a second: the engine and
// every unit, the dispatcher each 0.25 s (every 8th frame) and `everySecond` each second (every
// 30th). `frames` counts the frames run.
inline void stepGameLoops(PeepController& dispatcher, int& frames, const std::function<void()>& everySecond) {
  constexpr double dt = 1.0 / 30;
  kelmora::Engine::get().step(dt);
  auto& game = GameWorld::instance();
  for (const auto& unit : std::vector<GameWorld::UnitPtr>(game.getUnits())) unit->update(dt);
  ++frames;
  if (frames % 8 == 0) dispatcher.update(game.getUnits(), game.getMapObjects());
  if (frames % 30 == 0) everySecond();
}

class FakeColony {
 public:
  // Whether the build's assembled bundle, with the workers' figures, is there.
  static bool bundleAssembled() { return kelmora::test::bundleHas("peeps/peeps.atlas"); }

  explicit FakeColony(int size) {
    const char* src = std::getenv("KEL_SOURCE_DIR");
    kelmora::test::useGeneratedBundle();
    kelmora::DeckService::instance().loadAtlasMetadata("peeps/peeps.atlas", false);
    kelmora::DeckService::instance().loadAtlasMetadata("peeps/aliens/aliens.atlas", false);
    const std::string configDir = std::string(src ? src : ".") + "/bundle/config/";
    // Through the game's own reader, so catalogue texts are live texts as in the game.
    kelmora::config().set("peep_data", configfiles::read(configDir, "peep_data.json"));
    kelmora::config().set("items", configfiles::read(configDir, "items.json"));
    kelmora::config().set("aliens", configfiles::read(configDir, "aliens.json"));
    // What the workers, the dispatcher and the delivery tasks read, at the shipped values.
    kelmora::config().set("input_delay", 0.5);
    kelmora::config().set("output_delay", 0.5);
    kelmora::config().set("min_deliveries_percentage", 10);
    kelmora::config().set("idling_duration", 3.5);
    kelmora::config().set("slow_mining_multiplier", 0.2);
    kelmora::config().set("priorities", kelmora::Value::record({{"production_input_max_priority", 25},
                                                                {"production_output_max_priority", 25},
                                                                {"global_items_max_divider_amount", 200},
                                                                {"global_items_input_priority_multiplier", 1.75},
                                                                {"output_task_max_extra_priority", 20}}));

    // A colony world another colony brought stays as long as either needs it (a test may make a
    // new colony before it drops the old one).
    if (auto* live = dynamic_cast<ColonyWorld*>(&GameWorld::instance())) {
      ownWorld = std::static_pointer_cast<ColonyWorld>(live->weak_from_this().lock());
    } else if (!GameWorld::instance().getMainTaskQueue()) {
      ownWorld = std::make_shared<ColonyWorld>();
    }
    GameWorld& game = GameWorld::instance();
    auto controller = std::make_shared<MapController>();
    map = controller->getMap();
    const double n = size;
    map->initMapObjectGrid({}, {n, n}, {128, 64}, kelmora::MapBox{{0, n / 2}, {n * 2, n * 2}}, 5,
                           BuildingMap::TILES::Buildable);
    map->initGrid();
    game.setMapController(controller, map);
    if (!game.getPlayer()) game.setPlayer(std::make_shared<Player>());
    ground = std::make_shared<ColonyGround>(map);
    _size = size;
    reachEverywhere();
  }

  // Every cell of the map reached, as after a flood from everywhere (again after a load, whose
  // reach is the map's own).
  void reachEverywhere() {
    auto& reach = *map->getReachController();
    for (int gx = 0; gx < _size; ++gx) {
      for (int gy = 0; gy < _size; ++gy) {
        const kelmora::MapPair cell = map->getGridToCellCoords(gx, gy);
        if (map->isCellInGridBounds(cell)) reach.markFilled(cell);
      }
    }
  }

  // The saved classes of a colony of these fakes and its workers, made on this colony's map and
  // ground, for a save document that the game's sync controller writes and reads.
  void registerClasses(kelmora::ClassRegistry& classes) {
    auto colonyMap = map;
    auto colonyGround = ground;
    using kelmora::ObjectPtr;
    using kelmora::Value;
    auto peep = [colonyGround] {
      return std::make_shared<Peep>(colonyGround, GameWorld::instance().getMainTaskQueue());
    };
    classes.add<Peep>([peep](const Value&) -> ObjectPtr { return peep(); });
    classes.add<FakeWarehouse>([](const Value&) -> ObjectPtr { return std::make_shared<FakeWarehouse>(""); });
    classes.add<FakeLogisticsCenter>([](const Value&) -> ObjectPtr { return std::make_shared<FakeLogisticsCenter>(""); });
    classes.add<FakeFtueWarehouse>([colonyMap, peep](const Value&) -> ObjectPtr {
      auto main = std::make_shared<FakeFtueWarehouse>("");
      main->map = colonyMap;
      main->makePeep = peep;
      return main;
    });
    classes.add<FakeHome>([colonyMap](const Value&) -> ObjectPtr {
      auto home = std::make_shared<FakeHome>("");
      home->map = colonyMap;
      return home;
    });
    classes.add<FakeProductionBuilding>([](const Value&) -> ObjectPtr { return std::make_shared<FakeProductionBuilding>(""); });
    classes.add<FakeConstructionSite>([colonyMap](const Value&) -> ObjectPtr {
      auto site = std::make_shared<FakeConstructionSite>("", kelmora::MapPair{});
      site->map = colonyMap;
      return site;
    });
    classes.add<FakeBuilding>([](const Value&) -> ObjectPtr { return std::make_shared<FakeBuilding>(""); });
    classes.add<FakeExpeditionCenter>([](const Value&) -> ObjectPtr { return std::make_shared<FakeExpeditionCenter>(""); });
  }

  // The production buildings of a loaded colony at work again: their runs, tasks and seconds.
  void adoptProducers() {
    producers.clear();
    for (const auto& object : GameWorld::instance().getMapObjects()) {
      if (auto building = std::dynamic_pointer_cast<FakeProductionBuilding>(object)) adopt(building);
    }
  }

  TaskQueue& queue() { return *GameWorld::instance().getMainTaskQueue(); }

  // A building of the fake kind at the cell, registered with the world, its free
  // neighbouring cells reachable; none when the cell is taken or off the map.
  template <typename B>
  std::shared_ptr<B> place(const std::string& id, kelmora::MapPair cell) {
    auto building = std::make_shared<B>(id, cell);
    if (!map->isCellInGridBounds(cell) || !map->canPlaceObject(*building, cell)) return nullptr;
    GameWorld::instance().addMapObject(building);
    const kelmora::MapPair around[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : around) {
      const kelmora::MapPair next{cell.x + d.x, cell.y + d.y};
      if (map->isCellInGridBounds(next) && map->isCellFree(next)) {
        building->surroundingCells.set(static_cast<double>(map->getObjectMapIndexFromCell(next)), 1);
      }
    }
    return building;
  }

  // A production building running the one recipe (item type -> count per run), with input room
  // for two runs and output room for `outputCapacity` items; none when the cell is taken.
  Producer* producer(const std::string& id, kelmora::MapPair cell, const kelmora::Value& input,
                     const kelmora::Value& output, double duration, int outputCapacity = 10) {
    auto building = place<FakeProductionBuilding>(id, cell);
    if (!building) return nullptr;
    building->setCatalogueEntry(kelmora::Value::record(
        {{"buffers", kelmora::Value::list({kelmora::Value::record(
                         {{"duration", duration}, {"input", input}, {"output", output}})})}}));
    building->outputCapacity = outputCapacity;
    return &adopt(building);
  }

  // A production building of its one recipe at work: its run, its input types with room for two
  // runs, its delivery tasks.
  Producer& adopt(const std::shared_ptr<FakeProductionBuilding>& building) {
    auto buffer = std::make_shared<ProductionBuffer>();
    buffer->initialize();
    buffer->loadConfig(1, building);
    building->buffers = {buffer};
    Producer& p = producers.emplace_back();
    p.building = building;
    const kelmora::Value input = building->getConfig()["buffers"][1]["input"];
    if (const auto* t = input.tablePtr()) {
      t->forEach([&](const kelmora::Value& type, const kelmora::Value& count) {
        p.inputs[type.asString()] = 2 * count.asNumber(0);
        building->inputTypes.set(type, 2 * count.asNumber(0));
      });
    }
    p.refreshTasks(queue());
    // The game's buildings loop steps it once a second while the loops run.
    building->everySecond = [&p] { p.step(*GameWorld::instance().getMainTaskQueue()); };
    return p;
  }

  // A worker of the type standing on the cell, in the world's units.
  std::shared_ptr<Peep> addPeep(kelmora::MapPair cell, double speed = 2, const std::string& type = "worker") {
    auto peep = std::make_shared<Peep>(ground, GameWorld::instance().getMainTaskQueue());
    peep->generateIdentity(type);
    // The configuration's record of the type (its level, food, health) where there is one, at the
    // given speed.
    kelmora::Value record = kelmora::Value::table();
    if (const auto* shipped = kelmora::config()["peeps"][type].tablePtr()) {
      shipped->forEach([&](const kelmora::Value& key, const kelmora::Value& value) { record.set(key, value); });
    }
    record.set("speed", speed);
    peep->loadConfig(type, record);
    const kelmora::MapPair at = map->getWorldPosFromCell(cell);
    peep->prop->setLoc(at.x, at.y);
    GameWorld::instance().addUnit(peep);
    peeps.push_back(peep);
    return peep;
  }

  // A square where the building stands on the object layer, so a picture shows what is where;
  // kept in `marks`.
  void mark(const std::shared_ptr<kelmora::MapObject>& building, double size) {
    auto square = std::make_shared<kelmora::GameObject>(map->getObjectLayer());
    square->loadConfig("mark", kelmora::Value::record({{"layers", kelmora::Value::list({kelmora::Value::record(
                                                                       {{"texture", "debug.png"},
                                                                        {"size", kelmora::Value::list({size, size * 0.6})}})})}}));
    const auto at = building->getRootLocation();
    square->prop->setLoc(at.x, at.y);
    marks.push_back(square);
  }

  // One second of every production building.
  void stepBuildings() {
    for (Producer& p : producers) p.step(queue());
  }

  // The colony's own world, when the live one had no main task queue; declared first, so it goes
  // last.
  std::shared_ptr<ColonyWorld> ownWorld;
  std::shared_ptr<BuildingMap> map;
  std::shared_ptr<ColonyGround> ground;
  // Stable addresses: callers keep pointers to producers.
  std::deque<Producer> producers;
  std::vector<std::shared_ptr<Peep>> peeps;
  std::vector<std::shared_ptr<kelmora::GameObject>> marks;

 private:
  int _size = 0;
};

}  // namespace korvane::fakes
