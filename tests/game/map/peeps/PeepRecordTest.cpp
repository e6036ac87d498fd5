// The worker record through the real serializer and deserializer, inside its residence's record
// or the main warehouse's list of first-time workers, and what the restored worker does once the
// container has called its second phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/CoreClasses.h"
#include "game/items/Exoskeleton.h"
#include "game/items/ItemFactory.h"
#include "game/map/peeps/HomeTestSupport.h"
#include "kelmora/serialization/Deserializer.h"
#include "kelmora/serialization/Serializer.h"
#include "platform/core/Json.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

// Holds the way out and back for a record: objects to JSON text with save(), text to new objects
// with load(). roundTrip() joins the two for a house and stops before onDeserialized(), so a test
// can look at the restored state first and then run the second phase itself.
class PeepRecordTest : public test::HomeTest {
 protected:
  // The save document's text of the objects under their keys.
  std::string save(std::initializer_list<std::pair<Value, Value>> objects) {
    // Encoding down to text, not just to a Value, means the restored objects are built from what
    // JSON can carry and share nothing with the originals.
    kelmora::Serializer writer;
    writer.setSerializationTable(Value::record(objects));
    return kelmora::json::encode(writer.serialize());
  }
  // Read back with the game's saved classes and this test's buildings and workers.
  Value load(const std::string& text) {
    kelmora::ClassRegistry classes;
    registerCoreClasses(classes);
    // The factories ignore the saved value and return a blank object for the reader to fill. They
    // capture the fixture, so a restored worker stands on the same ground and a restored house or
    // warehouse is made by the same helpers as the first one.
    classes.add<Peep>([this](const Value&) -> kelmora::ObjectPtr { return std::make_shared<Peep>(ground, nullptr); });
    classes.add<fakes::FakeHome>([this](const Value&) -> kelmora::ObjectPtr { return home(); });
    classes.add<fakes::FakeFtueWarehouse>([this](const Value&) -> kelmora::ObjectPtr { return mainWarehouse(); });
    kelmora::Deserializer reader;
    reader.setCreationTable(std::move(classes));
    return reader.deserialize(kelmora::json::decode(text));
  }
  // A resident's record after a round trip, and the restored house.
  std::shared_ptr<fakes::FakeHome> roundTrip(const std::shared_ptr<fakes::FakeHome>& house) {
    const Value read = load(save({{"home", Value(house)}}));
    auto restored = read["home"].as<fakes::FakeHome>();
    EXPECT_TRUE(restored);
    // EXPECT is used because gtest's ASSERT macros need a function that returns void. The null
    // check then guards the comparison, and callers assert on the returned pointer again.
    if (restored) {
      EXPECT_EQ(restored->residents.size(), house->residents.size());
    }
    return restored;
  }
  std::vector<std::string> keysOf(const Value& record) {
    std::vector<std::string> keys;
    // Keys are collected in the order the table hands them out, which lets a test compare the
    // order of the record as well as its content.
    record.tablePtr()->forEach([&](const Value& k, const Value&) { keys.push_back(k.asString()); });
    return keys;
  }
};

TEST_F(PeepRecordTest, TheRecordKeepsItsKeysInOrderAndTheWorkerComesBackWhole) {
  auto factory = building<fakes::FakeProductionBuilding>("factory", MapPair{6, 30});
  auto house = home();
  auto peep = worker("engineer");
  house->addResident(peep);
  peep->simulateEating(1);
  peep->simulateEating(0.5);
  // Ten frames of one second each; the restored worker must report the same 10 as its time since
  // the last consumption.
  frames(*peep, 10, 1);
  peep->startWorking(factory);
  // A plain item leaves just its type in the record: the key list below has itemType but no item,
  // unlike the exoskeleton's record in a later test.
  peep->setItem(ItemFactory().create("fruit"));

  const Value record = kelmora::json::decode(save({{"peep", Value(peep)}}))["peep"];
  EXPECT_EQ(keysOf(record), (std::vector<std::string>{"__id", "id", "itemType", "identity", "eating", "goingToEat",
                                                      "eatingDuration", "supplyLevels", "timeSinceLastConsumption",
                                                      "lastWorkplacePos"}));
  EXPECT_EQ(record["__id"], Value("class korvane.game.map.peeps.Peep"));
  EXPECT_EQ(record["itemType"], Value("fruit"));
  EXPECT_EQ(record["lastWorkplacePos"]["x"], Value(6));

  auto restored = roundTrip(house);
  ASSERT_TRUE(restored);
  auto back = restored->residents.front();
  EXPECT_EQ(back->getType(), "engineer");
  EXPECT_EQ(back->getName(), peep->getName());
  EXPECT_EQ(back->getFace(), peep->getFace());
  EXPECT_EQ(back->getSupplyLevels(), (std::vector<double>{1, 0.5}));
  // The mean of the two supply levels: (1 + 0.5) / 2 = 0.75.
  EXPECT_DOUBLE_EQ(back->getHappiness(), 0.75);
  EXPECT_DOUBLE_EQ(back->getEfficiency(), 1.7);
  EXPECT_EQ(back->getTimeSinceLastConsumption(), 10);
  ASSERT_TRUE(back->getItem());
  EXPECT_EQ(back->getItem()->getType(), "fruit");
  ASSERT_TRUE(back->getLastWorkplacePos());
  EXPECT_EQ(back->getLastWorkplacePos()->x, 6);
  EXPECT_FALSE(back->isWorking()) << "the working state is rebuilt, not saved";
  EXPECT_EQ(back->getResidence(), restored);
}

TEST_F(PeepRecordTest, AWorkerSavedWhileEatingIsShownAndFinishesItsMeal) {
  auto house = home();
  auto peep = worker();
  house->addResident(peep);
  // The original is hidden during its meal, so the restored worker being visible further down
  // comes from its placement after loading and not from a saved flag.
  peep->startEating(0.5);  // a two-second meal
  EXPECT_FALSE(peep->isVisible());

  auto restored = roundTrip(house);
  ASSERT_TRUE(restored);
  restored->onDeserialized();
  auto back = restored->residents.front();
  EXPECT_TRUE(back->isEating());
  EXPECT_TRUE(back->isVisible()) << "placed near its home like every restored resident";
  EXPECT_FALSE(back->getShadowProp()->getVisible());
  const MapPair cell = back->getCellPos();
  // Either of two cells near the home will do, so the test does not depend on which one the
  // placement picks.
  EXPECT_TRUE((cell.x == 11 && cell.y == 30) || (cell.x == 10 && cell.y == 31));
  // The idle pause is ended first, so that an empty task list can be put down to the meal. Three
  // frames of 0.5 make 1.5 seconds, short of the two-second meal; the fourth reaches 2 and ends
  // it.
  back->stopIdling();
  frames(*back, 3, 0.5);
  EXPECT_TRUE(back->isEating());
  EXPECT_TRUE(back->getTasks().empty()) << "does nothing but eat";
  frame(*back, 0.5);
  EXPECT_FALSE(back->isEating());
  EXPECT_EQ(back->getTimeSinceLastConsumption(), 0);
}

TEST_F(PeepRecordTest, AWorkerSavedOnItsWayToEatEatsOnlyOnceTheColonyIsBack) {
  auto house = home();
  house->stock("fruit", 1);
  auto peep = worker();
  house->addResident(peep);
  // 260 seconds without food bring the worker to the point where it has an eat task. The ASSERT
  // after it matters, since the saved goingToEat flag is what the rest of the test builds on.
  frames(*peep, 260, 1);
  ASSERT_TRUE(peep->getEatTask());
  const Value record = kelmora::json::decode(save({{"peep", Value(peep)}}))["peep"];
  EXPECT_EQ(record["goingToEat"], Value(true));

  auto restored = roundTrip(house);
  ASSERT_TRUE(restored);
  auto back = restored->residents.front();
  EXPECT_TRUE(back->isGoingToEat());
  EXPECT_FALSE(back->isEating()) << "the deserializer never runs the second phase";
  EXPECT_EQ(restored->calls.count("cameToEat"), 0u);

  // The home's record keeps its food.
  EXPECT_EQ(restored->stockOf("fruit"), 1);
  // The second phase stands in for the walk home: the house gets its cameToEat call, the one fruit
  // is used up, and goingToEat gives way to eating. Before this line none of that may have
  // happened, which the checks above pin down.
  restored->onDeserialized();
  EXPECT_EQ(restored->calls.count("cameToEat"), 1u);
  EXPECT_TRUE(back->isEating());
  EXPECT_FALSE(back->isGoingToEat());
  EXPECT_DOUBLE_EQ(back->getEatingDuration(), 4.0 / 3);
  EXPECT_EQ(restored->stockOf("fruit"), 0);

  // Afterwards it goes home when idle like any other worker.
  frames(*back, 3, 0.5);
  EXPECT_FALSE(back->isEating());
  back->stopIdling();
  frames(*back, 8, 0.5);
  ASSERT_EQ(back->getTasks().size(), 1u);
  EXPECT_TRUE(isTaskOf<GoHomeTask>(back->getTasks().back()));
}

TEST_F(PeepRecordTest, AnExoskeletonCarriedAtSavingGoesBackToTheMainWarehouse) {
  // The main warehouse has to stand before the second phase runs, because that is where the
  // carried exoskeleton is handed over.
  auto main = mainWarehouse();
  auto house = home();
  auto peep = worker();
  house->addResident(peep);
  auto exoskeleton = std::make_shared<Exoskeleton>();
  exoskeleton->initialize();
  // A power of 9 is put in through the item's own deserialize(), which gives the round trip a
  // recognisable value to bring back.
  exoskeleton->deserialize(Value::record({{"power", 9}}), {});
  peep->setItem(exoskeleton);

  const Value record = kelmora::json::decode(save({{"peep", Value(peep)}}))["peep"];
  EXPECT_EQ(record["itemType"], Value("exoskeleton"));
  EXPECT_EQ(record["item"]["__id"], Value("class korvane.game.items.Exoskeleton"));

  const double population = ledger().getPopulation();
  auto restored = roundTrip(house);
  ASSERT_TRUE(restored);
  auto back = restored->residents.front();
  // The pointer is kept across the second phase so that the slot's content can be compared with it
  // by identity: the same object must move to the warehouse, not a second exoskeleton.
  auto carried = back->getExoskeleton();
  ASSERT_TRUE(carried);
  EXPECT_EQ(carried->getPower(), 9);
  EXPECT_EQ(back->getEfficiency(), 500);

  restored->onDeserialized();
  EXPECT_FALSE(back->getItem());
  auto slot = main->find(Exoskeleton::TYPE);
  ASSERT_TRUE(slot);
  // Must be an ASSERT, since the next line takes front() of the content, which needs at least one
  // element.
  ASSERT_EQ(slot->getNumUnreservedContent(), 1);
  EXPECT_EQ(std::dynamic_pointer_cast<Exoskeleton>(slot->getContent().front()), carried);
  EXPECT_EQ(main->exoskeletons.size(), 1u) << "registered in the main warehouse's list";
  // The restored worker counts once more in the population, in its second phase.
  EXPECT_EQ(ledger().getPopulation(), population + 2);
}

TEST_F(PeepRecordTest, AnIdentityPastTheEndOfAListIsDrawnAgainAndTheRestIsKept) {
  auto house = home();
  auto peep = worker();
  house->addResident(peep);
  peep->simulateEating(0.25);
  Value text = kelmora::json::decode(save({{"home", Value(house)}}));
  // Lists in a Value count from 1, so [1] is the first resident. The identity has to share its
  // table with the document for the edit to show up when text is encoded again.
  Value identity = text["home"]["residents"][1]["identity"];
  identity.set("firstNameId", 100000);
  auto restored = load(kelmora::json::encode(text))["home"].as<fakes::FakeHome>();
  ASSERT_TRUE(restored);
  ASSERT_EQ(restored->residents.size(), 1u);
  auto back = restored->residents.front();
  const Value drawn = back->getIdentity();
  EXPECT_NE(drawn["firstNameId"], Value(100000));
  // The list is picked by the sex that came back, so the range check uses the list the id points
  // into. Ids run from 1 to the list's length, both included.
  const Value names = kelmora::config()["peep_data"]["firstNames"][drawn["sex"]];
  EXPECT_GE(drawn["firstNameId"].asNumber(), 1);
  EXPECT_LE(drawn["firstNameId"].asNumber(), static_cast<double>(names.len()));
  EXPECT_FALSE(back->getName().empty());
  // The supply level of 0.25 shows that replacing the identity leaves the rest of the worker's
  // record alone.
  EXPECT_EQ(back->getSupplyLevels(), std::vector<double>{0.25});
}

TEST_F(PeepRecordTest, FirstTimeWorkersComeBackFromTheMainWarehousesList) {
  auto main = mainWarehouse();
  // With no saved list behind it, the warehouse makes its ten first-time workers here. The same
  // call on the restored warehouse below must leave the ten it loaded.
  main->onDeserialized();
  ASSERT_EQ(main->ftuePeeps.size(), 10u);
  const std::string text = save({{"main", Value(main)}});
  // Loading makes another main warehouse through the fixture's helper, so the first one is taken
  // out of the game beforehand and the two do not stand side by side.
  GameController::instance().removeMapObject(main);
  const Value read = load(text);
  auto restored = read["main"].as<fakes::FakeFtueWarehouse>();
  ASSERT_TRUE(restored);
  EXPECT_TRUE(restored->savedList);
  ASSERT_EQ(restored->ftuePeeps.size(), 10u);
  for (const auto& peep : restored->ftuePeeps) EXPECT_TRUE(peep->_isFtuePeep);
  restored->onDeserialized();
  EXPECT_EQ(restored->ftuePeeps.size(), 10u) << "a saved list is restored, not made anew";
}

TEST_F(PeepRecordTest, OnlyAWorkplaceThatTakesItsStaffBackGetsTheRestoredWorkerAgain) {
  auto center = building<fakes::FakeExpeditionCenter>("expedition_center", MapPair{6, 30});
  // The worker's record holds its last workplace as a position, so both buildings are placed on
  // the map for a restored worker to find there.
  ASSERT_TRUE(map->addMapObject(center, {6, 30}));
  auto factory = building<fakes::FakeProductionBuilding>("factory", MapPair{6, 34});
  ASSERT_TRUE(map->addMapObject(factory, {6, 34}));
  auto house = home();
  auto explorer = worker();
  auto miller = worker();
  house->addResident(explorer);
  house->addResident(miller);
  explorer->startWorking(center);
  miller->startWorking(factory);

  auto restored = roundTrip(house);
  ASSERT_TRUE(restored);
  // Up to here the buildings have not heard of the restored workers. The second phase calls
  // returningToWork on the expedition center once, for the explorer, while the miller's factory
  // gets no placeStaff call.
  restored->onDeserialized();
  EXPECT_EQ(center->calls.count("returningToWork"), 1u);
  EXPECT_EQ(factory->calls.count("placeStaff"), 0u) << "refilled through new work tasks instead";
}

}  // namespace
}  // namespace korvane
