#pragma once
// The storage buildings on the real colony map: the shipped catalogue, item catalogue and colony
// settings, the building factory on the map's object layer, and helpers that finish a building
// where it stands (its access ring reachable or not) and fill its slots.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/core/config/ConfigFiles.h"
#include "fakes/FakeColony.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/Slot.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/buildings/ColonyRecords.h"
#include "game/colony/buildings/MainWarehouse.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"
#include "support/Rotations.h"

namespace korvane::test {

using kelmora::MapPair;
using kelmora::Value;

// Every storage event: its name, the warehouse and the slot's type.
struct StorageEvents : kelmora::EventHandler {
  struct Fired {
    std::string event;
    std::shared_ptr<kelmora::Object> warehouse;
    std::string type;
  };
  void handleEvent(const std::string& event, const kelmora::Args& args) override {
    if (event != korvane::Warehouse::EVENT_ITEM_PLACED && event != korvane::Warehouse::EVENT_ITEM_RESERVED_TAKING) return;
    auto slot = args.size() > 1 ? args[1].as<Slot>() : nullptr;
    fired.push_back({event, args.empty() ? nullptr : args[0].asObject(), slot ? slot->getType() : ""});
  }
  int count(const std::string& event) const {
    int n = 0;
    for (const auto& f : fired) n += f.event == event ? 1 : 0;
    return n;
  }
  std::vector<Fired> fired;
};

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fakes::FakeColony::bundleAssembled()) GTEST_SKIP() << "the bundle is not assembled";
    kelmora::Random::seed(7);
    camera = std::make_shared<kelmora::test::FixedCamera>();
    kelmora::GameObject::setDefaultCamera(camera);
    colony = std::make_unique<fakes::FakeColony>(64);
    const char* src = std::getenv("KEL_SOURCE_DIR");
    const std::string dir = std::string(src ? src : ".") + "/bundle/config/";
    for (const char* file : {"settings/colony.json", "settings/currencies.json"}) {
      const Value settings = configfiles::read(dir, file);
      settings.tablePtr()->forEach([](const Value& key, const Value& value) { kelmora::config().set(key, value); });
    }
    catalogue = configfiles::read(dir, "buildings.json");
    // A plain warehouse, a kind the shipped catalogue does not have.
    catalogue.set("test_store", Value::record({{"type", "warehouse"},
                                               {"max_items", 700},
                                               {"max_items_per_type", 700},
                                               {"rotations", kelmora::test::rotation(2, 2)}}));
    kelmora::config().set("buildings", catalogue);
    factory.initialize(colony->map->getObjectLayer());
    events = std::make_shared<StorageEvents>();
    kelmora::Events::instance().addEventHandler(events);
  }
  void TearDown() override { kelmora::GameObject::setDefaultCamera(nullptr); }

  // The building of the id, made by the factory, registered and standing at the cell, finished
  // with every access cell at `reach` (1: reachable).
  template <typename T>
  std::shared_ptr<T> finished(const std::string& id, MapPair cell, int reach = 1) {
    auto building = std::dynamic_pointer_cast<T>(factory.create(id));
    if (!building) return nullptr;
    building->setCellPos(cell);
    GameWorld::instance().addMapObject(building, cell);
    // A load of its own record generates the access ring of where it stands.
    building->deserialize(building->serialize(), {});
    Value cells = Value::table();
    building->getSurroundingCells().tablePtr()->forEach([&](const Value& key, const Value&) { cells.set(key, reach); });
    building->initializeAfterConstruction({}, cells);
    return building;
  }

  // The colony load of a building: its record written and read through the game's creation
  // table, the old object gone, the new one on the map with every access cell at `reach`, then
  // its second phase. The record written is kept in `lastRecord`.
  template <typename T>
  std::shared_ptr<T> reload(const std::shared_ptr<T>& building, int reach = 1) {
    kelmora::Serializer writer;
    writer.setSerializationTable(Value::record({{"object", Value(building)}}));
    const Value written = kelmora::json::decode(kelmora::json::encode(writer.serialize()));
    GameWorld& game = GameWorld::instance();
    game.removeMapObject(building);
    building->destroy();
    kelmora::Deserializer reader;
    reader.setCreationTable(colonyClasses());
    auto loaded = std::dynamic_pointer_cast<T>(reader.deserialize(written)["object"].asObject());
    if (!loaded) return nullptr;
    game.addMapObject(loaded);
    loaded->getSurroundingCells().tablePtr()->forEach(
        [&](const Value& key, const Value&) { loaded->getSurroundingCells().set(key, reach); });
    loaded->checkIsReachable();
    loaded->onDeserialized();
    lastRecord = written["object"];
    return loaded;
  }

  // n items of the type placed through the holder's own reserve-and-place.
  template <typename T>
  void store(T& holder, const std::string& type, int n) {
    ItemFactory items;
    for (int i = 0; i < n; ++i) holder.placeItem(holder.reserveInputSlot(type, true), items.create(type));
  }

  std::shared_ptr<kelmora::test::FixedCamera> camera;
  std::unique_ptr<fakes::FakeColony> colony;
  Value catalogue;
  colony::BuildingFactory factory;
  std::shared_ptr<StorageEvents> events;
  Value lastRecord;
};

}  // namespace korvane::test
