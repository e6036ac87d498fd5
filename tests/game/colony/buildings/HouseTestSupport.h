#pragma once
// Houses and other colony buildings on the real colony map with real workers: the shipped
// catalogue, colony settings, item catalogue and peep data, a player with its ledger, a 40 x 40
// map controller whose map takes buildings on free cells, and buildings made by the colony's
// factory and registered with the colony world, every access cell marked reached. Frames are
// stepped on the engine's manual clock; the random source is the per-test seeded one.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/core/Player.h"
#include "game/core/items/ItemFactory.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/ColonyGround.h"
#include "game/colony/MapController.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/buildings/Residence.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/system/DeckService.h"
#include "support/TestFolders.h"

namespace korvane::test {

class HouseTest : public ColonyTest {
 protected:
  void SetUp() override {
    if (!kelmora::test::bundleHas("peeps/peeps.atlas")) GTEST_SKIP() << "the bundle is not assembled";
    kelmora::test::useGeneratedBundle();
    kelmora::DeckService::instance().loadAtlasMetadata("peeps/peeps.atlas", false);
    camera = std::make_shared<kelmora::test::FixedCamera>();
    kelmora::GameObject::setDefaultCamera(camera);
    const Value colonySettings = bundleConfig("settings/colony");
    colonySettings.tablePtr()->forEach([](const Value& key, const Value& value) { kelmora::config().set(key, value); });
    kelmora::config().set("items", bundleConfig("items"));
    kelmora::config().set("peep_data", bundleConfig("peep_data"));
    kelmora::config().set("buildings", bundleConfig("buildings"));
    kelmora::config().set("misc", bundleConfig("settings/misc"));
    auto controller = std::make_shared<MapController>();
    controller->getMap()->initMapObjectGrid({}, {40, 40}, {128, 96}, kelmora::MapBox{{0, 20}, {80, 80}}, 5,
                                            BuildingMap::TILES::Buildable);
    controller->getMap()->initGrid();
    game().setMapController(controller);
    player();
    factory.initialize(map().getObjectLayer());
  }
  void TearDown() override { kelmora::GameObject::setDefaultCamera(nullptr); }

  BuildingMap& map() { return *game().getMapController()->getMap(); }
  EconomyData& ledger() { return *game().getEconomy(); }
  TaskQueue& queue() { return *game().getMainTaskQueue(); }
  // A cell of the map by its grid coordinates (the grid's middle lies well inside the map).
  MapPair cell(double gx, double gy) { return map().getGridToCellCoords(gx, gy); }

  // Made by the factory, registered at the cell, its access ring generated and every access cell
  // marked `mark`, set up as a finished building.
  template <typename B = colony::Residence>
  std::shared_ptr<B> built(const std::string& id, MapPair at, int mark = 1) {
    auto b = std::dynamic_pointer_cast<B>(factory.create(id));
    EXPECT_TRUE(b) << id;
    if (!b) return nullptr;
    b->setCellPos(at);
    game().addMapObject(b, at);
    if (!b->getMap()) b->setMap(&map());
    // A record round trip generates the access ring a construction site would hand over.
    b->deserialize(b->serialize(), {});
    Value cells = Value::table();
    b->getSurroundingCells().tablePtr()->forEach([&](const Value& key, const Value&) { cells.set(key, mark); });
    b->initializeAfterConstruction({}, cells);
    return b;
  }
  std::shared_ptr<colony::Residence> house(MapPair at, const std::string& id = "house_1") {
    return built<colony::Residence>(id, at);
  }
  // The house's residents, slot after slot.
  static std::vector<PeepPtr> residents(const colony::Residence& h) { return h.getResidentList(); }
  // A new worker of the type moved into the house as its resident (oxygen unit taken).
  PeepPtr moveIn(colony::Residence& h, const std::string& type = "worker") {
    auto peep = std::make_shared<Peep>(
        std::make_shared<ColonyGround>(game().getMapController()->getMap()), game().getMainTaskQueue());
    peep->generateIdentity(type);
    peep->loadConfig(Value(type), kelmora::config()["peeps"][type]);
    auto slot = h.getResidents()->getSlotOfType(type);
    slot->reservePlacing();
    slot->placeContent(peep);
    peep->setResidence(std::static_pointer_cast<Building>(kelmora::sharedFrom(static_cast<kelmora::Object*>(&h))));
    game().addUnit(peep);
    ledger().setOxygenDelta(-1);
    return peep;
  }
  void stock(colony::Residence& h, const std::string& type, int n) {
    ItemFactory items;
    for (int i = 0; i < n; ++i) {
      SlotPtr slot = h.reserveInputSlot(type, true);
      ASSERT_TRUE(slot) << type;
      h.placeItem(slot, items.create(type));
    }
  }
  static int held(const SlotMap& slots, const std::string& type) {
    auto it = slots.find(type);
    return it == slots.end() || !it->second ? 0 : it->second->getNumExistingContent();
  }
  // Oxygen to the value, whatever it is now.
  void setOxygen(double value) { ledger().setOxygen(value); }
  // Lets the colony's resident timer run (the world's one-second tick does it).
  void passResidentTime(double seconds) { game().update(seconds); }

  std::shared_ptr<kelmora::test::FixedCamera> camera;
  colony::BuildingFactory factory;
};

}  // namespace korvane::test
