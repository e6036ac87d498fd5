// The storage buildings on the real colony map: the two capacities and the reservations they
// count, the events of storing and reserving, the save record, the logistics centre's territory
// and what it discovers, and the colony-wide rules that store, grant and pay through them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/core/EconomyData.h"
#include "game/core/items/Exoskeleton.h"
#include "game/colony/BuildingMap.h"
#include "game/core/player/TechTree.h"
#include "game/colony/buildings/WarehouseTestSupport.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Json.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

// Adds two helpers to the storage fixture: one rewrites the limits in the test catalogue, the
// other sends an object through JSON and back. The tests mostly follow one pattern: set limits if
// needed, let finished() create and register the building, fill it through store(), then compare
// slots, events or the colony ledger with hand-computed numbers. Several expectations depend on
// the order in which the buildings are created.
class WarehouseTest : public test::StorageTest {
 protected:
  // A catalogue record of the plain warehouse with the given limits (absent when negative).
  void limits(int maxItems, int maxPerType) {
    // The edited record is never written back, so the change reaches the factory only because this
    // handle shares its table with the catalogue. Both callers set the limits before finished()
    // creates the warehouse.
    Value record = catalogue["test_store"];
    record.set("max_items", maxItems < 0 ? Value() : Value(maxItems));
    record.set("max_items_per_type", maxPerType < 0 ? Value() : Value(maxPerType));
  }
  // The record written and read back through the game's creation table, as a load does.
  kelmora::ObjectPtr roundTrip(const kelmora::ObjectPtr& object) {
    // Going through JSON text, and not just the in-memory value, proves that the record survives a
    // real save. The class table has to name what the record can contain, hence Slot and
    // Exoskeleton beside the buildings. The object returned has not had its second phase: the
    // caller puts it on the map and then calls onDeserialized().
    kelmora::Serializer writer;
    writer.setSerializationTable(Value::record({{"object", Value(object)}}));
    const Value written = kelmora::json::decode(kelmora::json::encode(writer.serialize()));
    kelmora::ClassRegistry classes;
    colony::registerBuildingClasses(classes);
    classes.add<Slot>();
    classes.add<Exoskeleton>();
    kelmora::Deserializer reader;
    reader.setCreationTable(classes);
    return reader.deserialize(written)["object"].asObject();
  }
};

// The free count is the smaller of two remainders: the type's limit less its own items and
// reserved places, and the total limit less those of all types. The table makes each remainder the
// deciding one in turn.
TEST_F(WarehouseTest, RoomCountsItemsAndPlacesReservedAgainstBothLimits) {
  struct Case {
    const char* name;
    int maxItems, maxPerType;
    std::map<std::string, int> held, reserved;
    std::string type;
    bool accepts;
    int free;
  };
  // In the first case 690 blocks and 10 places for glass use up 700, so titanium gets 0 although
  // its own 700 are untouched. In the fourth, 900 of 1000 are used, and the 100 left undercut the
  // scanner's own 200. In the fifth, 150 held and 50 reserved reach 200, while the total would
  // still leave 800.
  const std::vector<Case> cases = {
      {"reserved places of another type fill the total", 700, 700, {{"building_block", 690}}, {{"glass", 10}},
       "titanium", false, 0},
      {"the type's own limit reached", 1000, 200, {{"building_block", 200}}, {}, "building_block", false, 0},
      {"another type beside a full one", 1000, 200, {{"building_block", 200}}, {}, "glass", true, 200},
      {"the total room binds before the type's", 1000, 200,
       {{"building_block", 200}, {"dust", 200}, {"glass", 200}, {"titanium", 200}, {"tool", 100}}, {}, "scanner", true, 100},
      {"places reserved for the type count as its own", 1000, 200, {{"building_block", 150}}, {{"building_block", 50}},
       "building_block", false, 0},
      {"a collectable never", 1000, 200, {}, {}, "graphene", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    limits(c.maxItems, c.maxPerType);
    auto warehouse = finished<colony::Warehouse>("test_store", {10, 40});
    ASSERT_TRUE(warehouse);
    for (const auto& [type, n] : c.held) store(*warehouse, type, n);
    for (const auto& [type, n] : c.reserved) {
      // One call reserves one place, so a case with 50 reserved needs 50 calls, each of which must
      // succeed.
      for (int i = 0; i < n; ++i) ASSERT_TRUE(warehouse->reserveInputSlot(type));
    }
    EXPECT_EQ(warehouse->acceptsItem(c.type), c.accepts);
    EXPECT_EQ(warehouse->getFreeSpaceCount(c.type), c.free);
    // Asked last because a successful reservation takes a place and would lower the free count
    // checked above by one.
    EXPECT_EQ(warehouse->reserveInputSlot(c.type) != nullptr, c.accepts);
    // The next case builds on the same cell, so this warehouse has to leave the world before it is
    // destroyed and replaced.
    GameWorld::instance().removeMapObject(warehouse);
    warehouse->destroy();
  }
}

TEST_F(WarehouseTest, ReservingForTakingFiresOncePerItemAndTakingFiresNothing) {
  auto warehouse = finished<colony::Warehouse>("test_store", {10, 40});
  store(*warehouse, "glass", 3);
  // store() places items one at a time, and each placement fires its own event: three glass, three
  // events.
  EXPECT_EQ(events->count(korvane::Warehouse::EVENT_ITEM_PLACED), 3);
  ASSERT_EQ(events->fired.back().warehouse, warehouse);
  EXPECT_EQ(events->fired.back().type, "glass");

  // Dropping the placement events leaves just those of the reservations that follow.
  events->fired.clear();
  SlotPtr first = warehouse->reserveOutputSlot("glass");
  SlotPtr second = warehouse->reserveOutputSlot("glass");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(events->count(korvane::Warehouse::EVENT_ITEM_RESERVED_TAKING), 2);
  // Of the three glass two are promised, which leaves one; hasItem() is still true because of that
  // one.
  EXPECT_EQ(warehouse->getNumUnreservedContent("glass"), 1);
  EXPECT_TRUE(warehouse->hasItem("glass"));

  events->fired.clear();
  EXPECT_TRUE(warehouse->takeItem(first));
  EXPECT_TRUE(warehouse->takeItem(second));
  EXPECT_TRUE(events->fired.empty());
  // The last one reserved: none left to reserve.
  ASSERT_TRUE(warehouse->reserveOutputSlot("glass"));
  // The third glass is still lying in the slot here, but it is promised. hasItem() therefore
  // answers for unreserved items, not for items present.
  EXPECT_FALSE(warehouse->hasItem("glass"));
  EXPECT_FALSE(warehouse->reserveOutputSlot("glass"));
  // The reservation's slot was not kept above, so it is fetched from the slot map, which holds one
  // slot per type.
  EXPECT_TRUE(warehouse->takeItem(warehouse->getSlots().at("glass")));

  // The emptied slot stays, and its badge shows 0.
  ASSERT_EQ(warehouse->getSlots().count("glass"), 1u);
  EXPECT_EQ(warehouse->getSlots().at("glass")->getNumExistingContent(), 0);
  const auto& boxes = warehouse->getSlotDisplay()->getItemBoxes();
  ASSERT_EQ(boxes.count("glass"), 1u);
  EXPECT_EQ(boxes.at("glass")->getCount(), 0);
}

TEST_F(WarehouseTest, AParticularItemIsReservedOnceUnderItsKey) {
  auto warehouse = finished<colony::Warehouse>("test_store", {10, 40});
  store(*warehouse, "tool", 2);
  // Two tools share the slot, so the type alone cannot tell them apart; the test picks the front
  // one as the particular item.
  const auto held = warehouse->getSlots().at("tool")->getContent();
  auto wanted = std::dynamic_pointer_cast<Item>(held.front());
  // The keys work by address: both integers are 0, and only their being separate variables makes
  // them two takers. They must outlive the reservation.
  int keyA = 0, keyB = 0;
  SlotPtr slot = warehouse->reserveOutputSlotUnique(&keyA, wanted);
  ASSERT_TRUE(slot);
  EXPECT_EQ(events->count(korvane::Warehouse::EVENT_ITEM_RESERVED_TAKING), 1);
  // Promised to one taker, it is no other's.
  EXPECT_FALSE(warehouse->reserveOutputSlotUnique(&keyB, wanted));
  // Nor is an item that is not held here.
  EXPECT_FALSE(warehouse->reserveOutputSlotUnique(&keyB, ItemFactory().create("tool")));
  // Taking with the key that reserved gives back the very object asked for, not just some tool.
  EXPECT_EQ(warehouse->takeItem(slot, &keyA), wanted);
}

TEST_F(WarehouseTest, TheSavedRecordHoldsTheItemsAndALoadCountsThem) {
  auto warehouse = finished<colony::Warehouse>("test_store", {10, 40});
  store(*warehouse, "glass", 4);
  store(*warehouse, "tool", 2);
  // One reservation in each direction is left open on purpose. Had they been saved, the loaded
  // warehouse would show 3 unreserved glass instead of 4.
  ASSERT_TRUE(warehouse->reserveOutputSlot("glass"));
  ASSERT_TRUE(warehouse->reserveInputSlot("tool"));

  const Value record = warehouse->serialize();
  EXPECT_TRUE(record["building"]["id"] == Value("test_store"));

  auto loaded = std::dynamic_pointer_cast<colony::Warehouse>(roundTrip(warehouse));
  ASSERT_TRUE(loaded);
  EXPECT_STREQ(loaded->className(), "korvane.game.map.buildings.Warehouse");
  // The old warehouse goes before the loaded one is added. With both registered, the recount below
  // could find the same glass twice.
  GameWorld::instance().removeMapObject(warehouse);
  warehouse->destroy();
  GameWorld::instance().addMapObject(loaded);
  // The second phase runs once the building is on the map, the same order as in the fixture's
  // reload().
  loaded->onDeserialized();
  // Only items come back: the reservations went with the tasks.
  EXPECT_EQ(loaded->getNumUnreservedContent("glass"), 4);
  EXPECT_EQ(loaded->getSlots().at("tool")->getNumOccupiedSlots(), 2);
  // The fallback is 1000, so 700 shows that the loaded building got the limit of its catalogue
  // entry.
  EXPECT_EQ(loaded->getMaxItems(), 700);
  auto& ledger = *GameWorld::instance().getPlayer()->getEconomy();
  // The ledger is told to recount because the items arrived with a loaded building and not through
  // placements.
  ledger.recalculateItems();
  EXPECT_EQ(ledger.getNumItems("glass"), 4);
}

TEST_F(WarehouseTest, ARecordWithoutCapacitiesKeepsTheDefaults) {
  // Negative arguments write empty values over both limits, which stand for an entry that never
  // had them.
  limits(-1, -1);
  auto warehouse = finished<colony::Warehouse>("test_store", {10, 40});
  EXPECT_EQ(warehouse->getMaxItems(), 1000);
  EXPECT_EQ(warehouse->getMaxItemsPerType(), 100);
}

TEST_F(WarehouseTest, EveryStorageKindIsFiledUnderWarehouse) {
  auto centre = finished<colony::LogisticsCenter>("logistics_center", {10, 40});
  auto main = finished<colony::MainWarehouse>("main_warehouse", {20, 40});
  auto plain = finished<colony::Warehouse>("test_store", {30, 50});
  ASSERT_TRUE(centre && main && plain);
  const auto& listed = GameWorld::instance().getMapObjectsOfType(korvane::Warehouse::TYPE);
  // Three different classes appear in one list under the base type. Code that walks this list
  // meets centres and the main warehouse as well as plain ones.
  EXPECT_EQ(listed.size(), 3u);
  EXPECT_EQ(GameWorld::instance().getMainWarehouse(), main);
  EXPECT_TRUE(centre->isInstanceOf(korvane::LogisticsCenter::staticClass()));
  // The main warehouse counts as a logistics centre too, so a check for that class matches both
  // kinds.
  EXPECT_TRUE(main->isInstanceOf(korvane::LogisticsCenter::staticClass()));
}

// --- the logistics centre ----------------------------------------------------------------------------

TEST_F(WarehouseTest, ALogisticsCentreRefusesExoskeletonsAndFillsByItemsPresent) {
  // The centre is empty here, so the refusal depends on the type and not on lack of room.
  auto centre = finished<colony::LogisticsCenter>("logistics_center", {10, 40});
  EXPECT_FALSE(centre->acceptsItem(Exoskeleton::TYPE));
  EXPECT_FALSE(centre->reserveInputSlot(Exoskeleton::TYPE));

  struct Case {
    const char* name;
    int held;
    int reserved;
    bool filled;
  };
  // The shipped centre holds 700 in all.
  const std::vector<Case> cases = {
      {"one below the capacity", 699, 0, false},
      {"at the capacity", 700, 0, true},
      {"reserved places do not fill it", 690, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = finished<colony::LogisticsCenter>("logistics_center", {30, 50});
    // The local variable named store hides the fixture's helper, so the call has to be qualified.
    test::StorageTest::store(*store, "building_block", c.held);
    for (int i = 0; i < c.reserved; ++i) ASSERT_TRUE(store->reserveInputSlot("glass"));
    EXPECT_EQ(store->isStorageFilled(), c.filled);
    // The pair holds the capacity first and the items present second: 700 and 699 in the first
    // case. Reserved places are not in it, so 690 held with 10 reserved still reads 690.
    EXPECT_EQ(store->getCurrentAndTotalStorage(), std::make_pair(700, c.held));
    GameWorld::instance().removeMapObject(store);
    store->destroy();
  }
}

// A map object of a mine spot's id on one cell.
class Spot : public kelmora::MapObject {
 public:
  explicit Spot(const std::string& id) : MapObject(nullptr) {
    _id = id;
    setCellSize({1, 1});
  }
};

TEST_F(WarehouseTest, TheTerritoryBecomesBuildableAndWhatIsInSightIsDiscovered) {
  auto& map = *colony->map;
  // Unexplored ground everywhere.
  std::vector<kelmora::MapPair> all;
  for (int gx = 0; gx < 64; ++gx) {
    for (int gy = 0; gy < 64; ++gy) {
      const MapPair cell = map.getGridToCellCoords(gx, gy);
      if (map.isCellInGridBounds(cell)) all.push_back(cell);
    }
  }
  // This must happen before the centre is finished: only ground that starts out unexplored can
  // show which cells the territory opened.
  map.convertObjectGridAtCells(all, {{BuildingMap::TILES::Buildable, BuildingMap::TILES::UnexploredBuildable}}, true);
  auto logistics = finished<colony::LogisticsCenter>("logistics_center", {32, 64});
  ASSERT_TRUE(logistics);
  EXPECT_EQ(logistics->getTerritoryRadius(), 19);
  // The centre of its 4 x 4 footprint lies between cells.
  const MapPair centre = logistics->getCenterCellPos();
  // The base cell is half a cell off the true centre on both axes, so that its coordinates are
  // those of a real cell. Offsets added to it are therefore 0.5 longer when measured from the
  // centre.
  const MapPair base{centre.x + 0.5, centre.y + 0.5};

  struct Case {
    const char* name;
    double down;  // cells below the centre's row
    int kind;
  };
  // With a radius of 19, a cell 18 rows below the base is 18.5 from the centre's row and gets
  // opened; one 19 rows below is 19.5 away and stays unexplored.
  const std::vector<Case> cells = {
      {"inside the territory's edge", 18, BuildingMap::TILES::Buildable},
      {"just outside the territory", 19, BuildingMap::TILES::UnexploredBuildable},
  };
  for (const Case& c : cells) {
    SCOPED_TRACE(c.name);
    const MapPair cell{base.x, base.y + c.down};
    ASSERT_TRUE(map.isCellInGridBounds(cell));
    EXPECT_EQ(map.getObjectGridValue(cell.x, cell.y).value_or(-1), c.kind);
    // The original grid must change along with the current one, so both are compared with the same
    // kind.
    EXPECT_EQ(map.getOriginalObjectGridValue(cell), c.kind);
  }

  // Spots on the centre's row, 10.5, 21.5 and 24.5 cells from its centre; the load explores again.
  for (const auto& [id, dx] : std::vector<std::pair<std::string, double>>{
           {"copper_mine", 10}, {"silicon_mine", 21}, {"acid_pump", 24}}) {
    const MapPair cell{base.x + dx, base.y};
    ASSERT_TRUE(map.isCellInGridBounds(cell));
    ASSERT_TRUE(map.addMapObject(std::make_shared<Spot>(id), cell));
  }
  // The spots were added after the centre was finished, so they are discovered only by exploring
  // again.
  logistics->explore();

  const auto& tech = *GameWorld::instance().getPlayer()->getTechTree();
  struct Sight {
    const char* id;
    const char* unlocks;
    bool visible, buildable;
  };
  // Sight reaches further than territory. At 10.5 a spot is within the radius of 19 and is both
  // visible and buildable; at 21.5 it is only seen; at 24.5 it is neither.
  const std::vector<Sight> sights = {
      {"copper_mine", "copper_mine_visible", true, true},
      {"silicon_mine", "silicon_mine_visible", true, false},
      {"acid_pump", "acid_pump_visible", false, false},
  };
  for (const Sight& s : sights) {
    SCOPED_TRACE(s.id);
    EXPECT_EQ(tech.isDiscoveredVisible(s.id), s.visible);
    EXPECT_EQ(tech.isDiscoveredBuildable(s.id), s.buildable);
    // The unlock follows sight alone: the silicon mine's id is unlocked although nothing can be
    // built there yet.
    EXPECT_EQ(tech.isUnlocked(s.unlocks), s.visible);
  }
}

// --- the colony-wide rules over real warehouses ----------------------------------------------------

TEST_F(WarehouseTest, GrantsFillTheMainWarehouseFirstAndReturnWhatDoesNotFit) {
  // The centre is created before the main warehouse, so the main warehouse's priority in a grant
  // cannot come from the order of creation.
  auto centre = finished<colony::LogisticsCenter>("logistics_center", {10, 40});
  auto main = finished<colony::MainWarehouse>("main_warehouse", {30, 50});
  // The starting stock holds 200 blocks already: the main warehouse is full for them.
  auto& ledger = *GameWorld::instance().getPlayer()->getEconomy();
  // Of the 800 blocks the full main warehouse takes none, the centre takes its 700, and 100 come
  // back. The colony then holds 200 + 700 = 900.
  const Value left = ledger.addMaterials(Value::record({{"graphene", 3}, {"building_block", 800}}));
  EXPECT_EQ(main->getNumUnreservedContent("building_block"), 200);
  EXPECT_EQ(centre->getNumUnreservedContent("building_block"), 700);
  EXPECT_EQ(left["building_block"].asNumber(-1), 100);
  // Collectables go to the main warehouse's own slots, whatever its capacity.
  EXPECT_EQ(main->getCollectablesSlots().at("graphene")->getNumExistingContent(), 15 + 3);
  // What was stored completely is reported as 0. The fallback of -1 keeps a missing entry from
  // passing as that.
  EXPECT_EQ(left["graphene"].asNumber(-1), 0);
  EXPECT_EQ(ledger.getNumItems("graphene"), 18);
  EXPECT_EQ(ledger.getNumItems("building_block"), 900);
}

TEST_F(WarehouseTest, RewardsGoToTheFirstWithRoomForAllElseTheMostRoomAndOverflowIntoTheMainWarehouse) {
  // The order of creation matters here: the main warehouse has to be the first one examined for
  // the first reward to land in it.
  auto main = finished<colony::MainWarehouse>("main_warehouse", {30, 50});
  auto centre = finished<colony::LogisticsCenter>("logistics_center", {10, 40});
  auto& player = *GameWorld::instance().getPlayer();
  // The main warehouse comes first and has room for all 10 (175 left for glass).
  EXPECT_TRUE(player.storeMaximumToWarehouse("glass", 10));
  EXPECT_EQ(main->getNumUnreservedContent("glass"), 25 + 10);
  // Room for 165 there against 700 in the centre: the centre takes the 300.
  EXPECT_TRUE(player.storeMaximumToWarehouse("glass", 300));
  EXPECT_EQ(centre->getNumUnreservedContent("glass"), 300);
  // 180 of titanium fit the main warehouse, 10 the centre, and the rest goes past the main
  // warehouse's capacity.
  store(*centre, "titanium", 390);
  // The centre holds 300 glass and 390 titanium, 690 of its 700, so it has room for 10. The main
  // warehouse has 200 - 20 = 180. Neither fits 300: 10 go to the centre and 290 to the main
  // warehouse, which ends at 310, above its limit of 200 for the type.
  EXPECT_TRUE(player.storeMaximumToWarehouse("titanium", 300));
  EXPECT_EQ(centre->getNumUnreservedContent("titanium"), 400);
  EXPECT_EQ(main->getNumUnreservedContent("titanium"), 20 + 290);
  EXPECT_EQ(player.getEconomy()->getNumItems("titanium"), 710);
}

TEST_F(WarehouseTest, PaymentsTakeInRegistryOrderAndRemovalsFromTheLastBackwards) {
  auto main = finished<colony::MainWarehouse>("main_warehouse", {30, 50});
  auto centre = finished<colony::LogisticsCenter>("logistics_center", {10, 40});
  store(*centre, "glass", 30);
  auto& player = *GameWorld::instance().getPlayer();
  // The colony has 25 glass in the main warehouse and 30 in the centre. Paying 30 empties the
  // first and takes the other 5 from the second, leaving 25 there.
  player.getEconomy()->removeMaterials(Value::record({{"glass", 30}}));
  EXPECT_EQ(main->getNumUnreservedContent("glass"), 0);
  EXPECT_EQ(centre->getNumUnreservedContent("glass"), 25);
  // The centre is last in the list, so the 20 come out of its 25. The ledger agrees with the
  // slots: 55 - 30 - 20 = 5.
  EXPECT_TRUE(player.removeItemFromWarehouses("glass", 20));
  EXPECT_EQ(centre->getNumUnreservedContent("glass"), 5);
  EXPECT_EQ(player.getEconomy()->getNumItems("glass"), 5);
}

}  // namespace
}  // namespace korvane
