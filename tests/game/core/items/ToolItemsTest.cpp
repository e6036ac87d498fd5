// The exoskeleton, the car and the blaster: power, charge and bullets, their records, and the
// looks they put on the worker that holds them.
#include <gtest/gtest.h>

#include <cmath>

#include "fakes/FakeBuildings.h"
#include "game/core/CoreClasses.h"
#include "game/core/items/Exoskeleton.h"
#include "game/core/items/Slot.h"
#include "game/core/items/Vehicle.h"
#include "game/core/items/Weapon.h"
#include "game/core/items/ItemFixture.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Assert.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

using fakes::FakeMainWarehouse;

// usePower() answers true for the use that empties the exoskeleton, not for a use that succeeds:
// from 5 to 4 it returns false although a unit was spent, from 1 to 0 it returns true, and at 0 it
// returns false again.
TEST_F(ItemWorldTest, ExoskeletonsSpendPowerOnlyOnceTheShipyardStands) {
  recordEvents();
  auto exo = make<Exoskeleton>("exoskeleton");
  // A new exoskeleton holds 17, so 30 uses would have emptied it well before the loop ends if
  // power were already being spent.
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(exo->usePower(1));
  EXPECT_EQ(exo->getPower(), 17) << "no shipyard yet: building costs no power";

  player()->setPermanentTrigger(GameWorld::PERMANENT_TRIGGERS::ShipyardBuilt);
  // The warehouse starts without spare exoskeletons, which makes the first run-out worth
  // reporting. The handle is kept so that spares can be added further down.
  auto warehouse = place<FakeMainWarehouse>("main_warehouse", {2, 2});
  auto& dialogs = *game().fakeDialogs();
  // Loading a record sets an exact level without spending down to it. From 5 a single use lands on
  // 4, the level at which an exoskeleton stops being usable.
  exo->deserialize(Value::record({{"power", 5}}), {});
  EXPECT_FALSE(exo->usePower(1));
  EXPECT_EQ(exo->getPower(), 4) << "at the usable level, not above it";
  EXPECT_EQ(events->count(Exoskeleton::EVENT_RAN_OUT_OF_POWER), 1u);
  EXPECT_EQ(player()->getPermanentTrigger(Exoskeleton::PERMANENT_TRIGGER_RAN_OUT_OF_POWER), Value(true));
  ASSERT_EQ(dialogs.count("addDialog"), 1u);
  EXPECT_EQ(dialogs.calls().back().args[0].len(), 2u) << "the two speech lines";

  // The second run-out fires again but queues the dialog no more.
  exo->deserialize(Value::record({{"power", 5}}), {});
  exo->usePower(1);
  // The recorder is not cleared within this test, so the counts are running totals: 2 here means
  // one new event, and the 2 after the warehouse is stocked means none.
  EXPECT_EQ(events->count(Exoskeleton::EVENT_RAN_OUT_OF_POWER), 2u);
  EXPECT_EQ(dialogs.count("addDialog"), 1u);

  // With two usable exoskeletons left in the warehouse, running low is no news.
  for (int i = 0; i < 2; ++i) warehouse->onDeserializedExoskeleton(make<Exoskeleton>("exoskeleton"));
  // Both spares are new and hold 17, so they count as usable, and the same step from 5 to 4 now
  // passes silently.
  exo->deserialize(Value::record({{"power", 5}}), {});
  exo->usePower(1);
  EXPECT_EQ(events->count(Exoskeleton::EVENT_RAN_OUT_OF_POWER), 2u);

  exo->deserialize(Value::record({{"power", 1}}), {});
  EXPECT_TRUE(exo->usePower(1));
  EXPECT_EQ(exo->getPower(), 0);
  EXPECT_FALSE(exo->usePower(1)) << "empty: nothing more to spend";
}

// recharge() returns true when the level crosses from unusable to usable, not whenever it ends up
// usable. The recharged event marks the other end, the step that reaches the maximum of 17.
TEST_F(ItemWorldTest, RechargingReportsUsableAndFull) {
  recordEvents();
  struct Case {
    double power;
    double amount;
    bool becameUsable;
    double after;
    std::size_t rechargedEvents;
  };
  // From 3.7 the gain of 0.5 passes 4, so the first row returns true; 4.5 was usable before. 16.8
  // + 0.5 would be 17.3, but the level is capped at 17 and the event fires once.
  const Case cases[] = {
      {3.7, 0.5, true, 4.2, 0},
      {4.5, 0.5, false, 5, 0},
      {16.8, 0.5, false, 17, 1},
      {17, 1, false, 17, 0},  // already full: no event
  };
  for (const Case& c : cases) {
    auto exo = make<Exoskeleton>("exoskeleton");
    exo->deserialize(Value::record({{"power", c.power}}), {});
    // Drops whatever making and loading the exoskeleton may have fired, so that the count below
    // belongs to recharge() alone.
    events->fired.clear();
    EXPECT_EQ(exo->recharge(c.amount), c.becameUsable) << c.power;
    EXPECT_NEAR(exo->getPower(), c.after, 1e-9) << c.power;
    EXPECT_EQ(events->count(Exoskeleton::EVENT_RECHARGED), c.rechargedEvents) << c.power;
  }
}

TEST_F(ItemWorldTest, LoadedExoskeletonsJoinTheMainWarehouseList) {
  auto warehouse = place<FakeMainWarehouse>("main_warehouse", {2, 2});
  auto slot = std::make_shared<Slot>();
  slot->deserialize(Value::record({{"contentType", "exoskeleton"},
                                   {"numContent", 2},
                                   {"content", Value::list({Value(make<Exoskeleton>("exoskeleton")),
                                                            Value(make<Exoskeleton>("exoskeleton"))})}}),
                    {});
  // getContent() counts from 0, so this lowers the second exoskeleton to 2, below the usable
  // level, while the first keeps its 17. Both join the list, but one counts as usable.
  std::dynamic_pointer_cast<Exoskeleton>(slot->getContent()[1])->deserialize(Value::record({{"power", 2}}), {});
  slot->onDeserialized();
  EXPECT_EQ(warehouse->exoskeletons.size(), 2u);
  EXPECT_EQ(warehouse->getUsableExoskeletonCount(), 1);
}

TEST_F(ItemWorldTest, CarsNeedChargeAtTheThresholdAndCarryTheirLoad) {
  auto car = make<Vehicle>("car");
  // Picks the last charge that still passes: at 51 the car need not charge, and one use tips it
  // over.
  car->deserialize(Value::record({{"charge", 51}}), {});
  EXPECT_FALSE(car->needToCharge());
  car->useCharge();
  EXPECT_TRUE(car->needToCharge());
  car->deserialize(Value::record({{"charge", 0}}), {});
  car->useCharge();
  EXPECT_EQ(car->getCharge(), 0);

  auto first = make("dust");
  car->addItem(first);
  car->addItem(make("titanium"));
  EXPECT_EQ(car->getItem(), first);
  // getItem() counts from 1, and without an argument it gives the first item. Two items fill a
  // car, so the next addItem() throws.
  EXPECT_EQ(car->getItem(2)->getType(), "titanium");
  EXPECT_THROW(car->addItem(make("dust")), kelmora::ScriptError) << "a full car";
  // Removal goes by identity, not by type: this new dust is refused although another dust is on
  // board.
  EXPECT_FALSE(car->removeItem(make("dust")));
  EXPECT_TRUE(car->removeItem(first));
  // The titanium is all that is left by now, and destroying the load books it as consumed for the
  // day.
  car->destroyItems();
  EXPECT_EQ(car->getItemCount(), 0);
  EXPECT_EQ(economy().getConsumedToday("titanium"), 1);
}

// A save of the object, read back through the save reader.
template <typename T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& object, std::string* json = nullptr) {
  kelmora::Serializer writer;
  writer.setSerializationTable(Value::record({{"o", Value(object)}}));
  // Going through JSON text instead of handing the value straight to the reader keeps the loaded
  // object from sharing tables with the saved one, and gives the tests the exact text to compare.
  std::string text = kelmora::json::encode(writer.serialize());
  if (json) *json = text;
  // The reader builds objects from the class names under "__id", so the core classes have to be
  // registered before it can recreate the saved type.
  kelmora::ClassRegistry table;
  registerCoreClasses(table);
  kelmora::Deserializer reader;
  reader.setCreationTable(std::move(table));
  return reader.deserialize(kelmora::json::decode(text))["o"].template as<T>();
}

TEST_F(ItemWorldTest, ToolRecordsRoundTrip) {
  auto car = make<Vehicle>("car");
  car->deserialize(Value::record({{"charge", 120}}), {});
  car->addItem(make("dust"));
  car->addItem(make("dust"));
  std::string json;
  auto loaded = roundTrip(car, &json);
  // Plain goods are saved as type names in "itemTypes" and made anew on loading, so "items" stays
  // empty here. The blaster below has bullets of its own and must come back as a Weapon, which a
  // bare type name would not restore.
  EXPECT_EQ(json, R"({"o":{"__id":"class korvane.game.items.Vehicle","type":"car","charge":120,)"
                  R"("itemTypes":["dust","dust"],"items":{}}})");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->getCharge(), 120);
  ASSERT_EQ(loaded->getItemCount(), 2);
  EXPECT_EQ(loaded->getItem(2)->getType(), "dust");

  auto loadedCarrier = std::make_shared<Vehicle>();
  loadedCarrier->initialize("car");
  loadedCarrier->addItem(make("blaster"));
  auto carrierBack = roundTrip(loadedCarrier, &json);
  ASSERT_EQ(carrierBack->getItemCount(), 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<Weapon>(carrierBack->getItem())) << "a tool keeps its own record";

  auto blaster = make<Weapon>("blaster");
  for (int i = 0; i < 3; ++i) blaster->consumeBullet();
  EXPECT_EQ(blaster->getBullets(), 0) << "three shots empty it";
  auto back = roundTrip(blaster, &json);
  EXPECT_EQ(json, R"({"o":{"__id":"class korvane.game.items.Weapon","bullets":0,"type":"blaster"}})");
  EXPECT_EQ(back->getBullets(), 0);
  // Neither damage nor the attack graphics are in the record above, so a loaded blaster has to get
  // them back from its type.
  EXPECT_EQ(back->getDamage(), 1.5);
  EXPECT_EQ(back->getAttackGfxConfig()["speed"], Value(20));

  // A record of a type the catalogue lacks leaves a bare item that a slot leaves out.
  auto slot = std::make_shared<Slot>();
  kelmora::ClassRegistry table;
  registerCoreClasses(table);
  kelmora::Deserializer reader;
  reader.setCreationTable(std::move(table));
  Value data = reader.deserialize(kelmora::json::decode(
      R"({"s":{"__id":"class korvane.game.items.Slot","contentType":"laser","numContent":1,)"
      R"("content":[{"__id":"class korvane.game.items.Weapon","bullets":2,"type":"laser"}]}})"));
  // The record claims one item in "numContent", yet the slot ends up empty: the count in a save
  // does not outweigh content that cannot be used.
  EXPECT_TRUE(data["s"].as<Slot>()->isEmpty());
}

TEST_F(ItemWorldTest, SmokeOffsetsFollowTheDirectionAndAreSharedByCars) {
  // The offsets are static and outlive a test, so entries left by an earlier car would hide
  // whether this one computes its own.
  Vehicle::ParticleDirectionData().clear();
  kelmora::test::FakeChildren children;
  auto peep = std::make_shared<kelmora::GameObject>(kelmora::test::layer());
  peep->loadConfig("peep_1", Value::record({{"layers", Value::table()}}));
  auto car = make<Vehicle>("car");
  car->insertProp(*peep);
  car->updateDirection(90);
  auto entry = Vehicle::ParticleDirectionData()[90];
  ASSERT_TRUE(entry[0] && entry[1]);
  // Both offsets lie 20 units from the origin on the diagonals: 20 * sin 45° = 14.142. They share
  // x and mirror each other in y.
  EXPECT_NEAR(entry[0]->first, 14.142, 1e-3);
  EXPECT_NEAR(entry[0]->second, -14.142, 1e-3);
  EXPECT_NEAR(entry[1]->first, 14.142, 1e-3);
  EXPECT_NEAR(entry[1]->second, 14.142, 1e-3);
  // Plants a value the calculation would not give for 90. If the second car computed its offsets
  // again, {1, 2} would be overwritten.
  Vehicle::ParticleDirectionData()[90][0] = Vehicle::Offset{1, 2};
  auto second = make<Vehicle>("car");
  second->insertProp(*peep);
  second->updateDirection(90);
  EXPECT_EQ(Vehicle::ParticleDirectionData()[90][0], (Vehicle::Offset{1, 2})) << "the cached offsets are reused";
}

TEST_F(ItemWorldTest, LooksComeOnTheHolderAndLeaveWithoutATrace) {
  // Has to stay in scope for the whole test: the controller is cast to FakeChild further down to
  // read how often it was destroyed.
  kelmora::test::FakeChildren children;
  auto layer = kelmora::test::layer();
  auto peep = std::make_shared<kelmora::GameObject>(layer);
  peep->loadConfig("peep_1", Value::record({{"layers", Value::table()}}));
  struct Case {
    ItemPtr item;
    const char* controller;
    std::size_t props;
  };
  const Case cases[] = {{make("exoskeleton"), "builder_bot", 3}, {make("car"), "car", 3}, {make("blaster"), "weapon", 1}};
  // The three items take turns on the same worker, so anything one of them leaves behind would
  // also upset the child count of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controller);
    const std::size_t before = layer->props().size();
    auto prop = c.item->insertProp(*peep);
    ASSERT_TRUE(prop);
    EXPECT_EQ(peep->getChildren().size(), c.props);
    ASSERT_TRUE(peep->getFrameAnimation(c.controller));
    // Holding the controller here keeps it alive after removeProp() has detached it. The count of
    // exactly 1 then rules out both a forgotten and a repeated destroy.
    auto controller = peep->getFrameAnimation(c.controller);
    c.item->removeProp(*peep);
    EXPECT_TRUE(peep->getChildren().empty());
    EXPECT_FALSE(peep->getFrameAnimation(c.controller));
    EXPECT_EQ(std::static_pointer_cast<kelmora::test::FakeChild>(controller)->destroys, 1);
    EXPECT_LE(layer->props().size(), before);
  }
}

}  // namespace
}  // namespace korvane::test
