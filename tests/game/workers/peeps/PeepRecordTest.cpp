// The worker record through the real serializer and deserializer, inside its residence's record
// or the main warehouse's list of first-time workers, and what the restored worker does once the
// container has called its second phase.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/core/CoreClasses.h"
#include "game/core/items/Exoskeleton.h"
#include "game/core/items/ItemFactory.h"
#include "game/workers/peeps/HomeFixture.h"
#include "game/workers/peeps/PeepItemIndicator.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Json.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

// Every test goes through real save text, and the restored objects are built in the same world as
// the saved ones. Both sets live side by side during a test, so counts kept by the world cover the
// originals too.
class PeepRecordTest : public test::HomeWorldTest {
 protected:
  // The save document's text of the objects under their keys.
  std::string save(std::initializer_list<std::pair<Value, Value>> objects) {
    // Each key of the table becomes a top-level key of the text, so a worker saved under "peep" is
    // found again with decode(text)["peep"].
    kelmora::Serializer writer;
    writer.setSerializationTable(Value::record(objects));
    return kelmora::json::encode(writer.serialize());
  }
  // Read back with the game's saved classes and this test's buildings and workers.
  Value load(const std::string& text) {
    // The three factories ignore the record they are handed and return a bare object, which the
    // deserializer then fills. A Peep starts with no type and no identity here, so what a test
    // later finds of either came from the record.
    kelmora::ClassRegistry classes;
    registerCoreClasses(classes);
    classes.add<Peep>([this](const Value&) -> kelmora::ObjectPtr { return std::make_shared<Peep>(ground, nullptr); });
    classes.add<fakes::FakeHome>([this](const Value&) -> kelmora::ObjectPtr { return home(); });
    classes.add<fakes::FakeFtueWarehouse>([this](const Value&) -> kelmora::ObjectPtr { return mainWarehouse(); });
    kelmora::Deserializer reader;
    reader.setCreationTable(std::move(classes));
    return reader.deserialize(kelmora::json::decode(text));
  }
  // A resident's record after a round trip, and the restored house.
  std::shared_ptr<fakes::FakeHome> roundTrip(const std::shared_ptr<fakes::FakeHome>& house) {
    // Stops after the first phase: onDeserialized is left to the test, so the state between the
    // two phases can be checked first.
    const Value read = load(save({{"home", Value(house)}}));
    auto restored = read["home"].as<fakes::FakeHome>();
    EXPECT_TRUE(restored);
    // A function that returns a value cannot use ASSERT macros, so a failed read yields null and
    // callers must assert the result before they touch its residents.
    if (restored) {
      EXPECT_EQ(restored->residents.size(), house->residents.size());
    }
    return restored;
  }
  // Keys come in the table's own order, which lets the tests compare key order and not just the
  // set of keys.
  std::vector<std::string> keysOf(const Value& record) {
    std::vector<std::string> keys;
    record.tablePtr()->forEach([&](const Value& k, const Value&) { keys.push_back(k.asString()); });
    return keys;
  }
};

// Sets each saved part to a value that can be told apart later: two meals give the supply levels 1
// and 0.5, ten frames of one second give a time of 10 since the last one, and the factory's cell
// gives the workplace position.
TEST_F(PeepRecordTest, TheRecordKeepsItsKeysInOrderAndTheWorkerComesBackWhole) {
  auto factory = building<fakes::FakeProductionBuilding>("factory", MapPair{6, 30});
  auto house = home();
  auto peep = worker("engineer");
  house->addResident(peep);
  peep->simulateEating(1);
  peep->simulateEating(0.5);
  frames(*peep, 10, 1);
  peep->startWorking(factory);
  peep->setItem(ItemFactory().create("fruit"));

  // Looks at the record after its trip through text, so the checks below see what a save file
  // holds and not the live objects.
  const Value record = kelmora::json::decode(save({{"peep", Value(peep)}}))["peep"];
  // An exact comparison: adding, dropping or moving a key fails here. Plain goods are saved by
  // type alone, so there is no "item" key for the fruit, and the task stack has no key at all.
  EXPECT_EQ(keysOf(record), (std::vector<std::string>{"__id", "id", "itemType", "identity", "eating", "goingToEat",
                                                      "eatingDuration", "supplyLevels", "timeSinceLastConsumption",
                                                      "lastWorkplacePos"}));
  EXPECT_EQ(record["__id"], Value("class korvane.game.map.peeps.Peep"));
  EXPECT_EQ(record["itemType"], Value("fruit"));
  EXPECT_EQ(record["lastWorkplacePos"]["x"], Value(6));

  // Only the house is saved, with the worker inside it. The factory is not in this text, so the
  // workplace comes back as a position and not as a building.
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

// A worker's record and its identity are read whatever order their keys come in, also when
// records of one order and of another alternate and one holds a key no reader knows.
TEST_F(PeepRecordTest, AWorkersRecordReadsTheSameWhateverTheOrderOfItsKeys) {
  auto factory = building<fakes::FakeProductionBuilding>("factory", MapPair{6, 30});
  auto peep = worker("engineer");
  peep->simulateEating(1);
  peep->simulateEating(0.5);
  frames(*peep, 10, 1);
  peep->startWorking(factory);
  peep->setItem(ItemFactory().create("fruit"));
  // This test skips the text and hands the table straight to deserialize, so the key order under
  // test is exactly the one built here.
  const Value record = peep->serialize();
  // Copies one level only, last key first; nested tables keep their order, which is why the
  // identity is turned separately below. The unknown key is set before the others, so a reader
  // meets it first.
  auto reversed = [&](const Value& of, bool extra) {
    std::vector<std::pair<Value, Value>> entries;
    of.tablePtr()->forEach([&](const Value& k, const Value& v) { entries.emplace_back(k, v); });
    Value out = Value::table();
    if (extra) out.set("unknownKey", 1);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) out.set(it->first, it->second);
    return out;
  };
  Value turned = reversed(record, true);
  turned.set("identity", reversed(record["identity"], false));
  ASSERT_NE(keysOf(turned), keysOf(record));
  // Over the two rounds the orders run written, turned, written, written, turned, written. A
  // reader that remembers the order of the last record is thus tested on a change both ways and on
  // a repeat.
  for (int round = 0; round < 2; ++round) {
    // The cast gives all three entries the type const Value*; a braced list of mixed pointer types
    // would not compile in a range-for.
    for (const Value* saved : {&record, static_cast<const Value*>(&turned), &record}) {
      SCOPED_TRACE(testing::Message() << "round " << round << (saved == &record ? ", as written" : ", turned"));
      auto back = std::make_shared<Peep>(ground, nullptr);
      back->deserialize(*saved, Value());
      EXPECT_EQ(back->getType(), "engineer");
      EXPECT_EQ(back->getName(), peep->getName());
      EXPECT_EQ(back->getFace(), peep->getFace());
      EXPECT_EQ(back->getSupplyLevels(), (std::vector<double>{1, 0.5}));
      EXPECT_EQ(back->getTimeSinceLastConsumption(), 10);
      ASSERT_TRUE(back->getItem());
      EXPECT_EQ(back->getItem()->getType(), "fruit");
      ASSERT_TRUE(back->getLastWorkplacePos());
      EXPECT_EQ(back->getLastWorkplacePos()->x, 6);
      back->destroy();
    }
  }
}

// What a worker shows: its children, shadow, crates and the body's pick.
struct Shown {
  std::vector<double> priorities;
  std::vector<bool> visible;
  bool shadow = false;
  double anchorPriority = 0, iconPriority = 0;
  bool anchorVisible = false, iconVisible = false;
  int boxes = 0;
  // Empty when the crates have no direction, which the comparison keeps apart from direction 0.
  std::optional<int> direction;
  // Compared by address and never dereferenced, so two workers match only when they play the very
  // same animation object.
  const void* animation = nullptr;
  // Defaulted, so a field added to the struct joins the comparison without further work.
  bool operator==(const Shown&) const = default;
};

// Reading a figure is not neutral: getChildren builds the layers of a waiting worker, despite the
// const reference. Ask hasWaitingLayers before calling this, since afterwards the answer is false.
Shown shown(const Peep& peep) {
  Shown s;
  for (const auto& child : peep.getChildren()) {
    s.priorities.push_back(child.prop->getPriority());
    s.visible.push_back(child.prop->getVisible());
  }
  s.shadow = peep.getShadowProp()->getVisible();
  const auto& crates = *peep.getItemIndicator();
  s.anchorPriority = crates.getAnchor()->getPriority();
  s.anchorVisible = crates.getAnchor()->getVisible();
  s.iconPriority = crates.getIcon()->getPriority();
  s.iconVisible = crates.getIcon()->getVisible();
  s.boxes = crates.getNumBoxes();
  s.direction = crates.getDirection();
  if (auto body = peep.getAnimationController(Peep::ANIM_CONTROLLER)) s.animation = body->getCurrentAnimation().get();
  return s;
}

TEST_F(PeepRecordTest, ARestoredFigureWaitsUntilNeededAndThenLooksAsIfBuiltAtOnce) {
  auto house = home();
  auto peep = worker();
  house->addResident(peep);
  peep->setItem(ItemFactory().create("fruit"));
  // Saved once and loaded for each restore, so the workers compared have the same identity and
  // load, and can differ only in when their layers were built.
  const std::string text = save({{"home", Value(house)}});
  // The container's second phase and what the colony does to it before it is seen.
  auto restore = [&](bool buildAtOnce) {
    auto restored = load(text)["home"].as<fakes::FakeHome>();
    EXPECT_TRUE(restored && restored->residents.size() == 1u);
    auto back = restored->residents.front();
    // Asking for the children before the second phase forces the layers into being, so everything
    // that follows acts on a complete figure. This is the reference the waiting one must match.
    if (buildAtOnce) back->getChildren();
    restored->onDeserialized();
    back->setVisible(false);
    back->setPriority(321);
    back->setVisible(true);
    // The house is returned along with its resident so that the caller keeps both for as long as
    // it examines the worker.
    return std::pair{restored, back};
  };
  auto [eagerHouse, eager] = restore(true);
  auto [waitingHouse, waiting] = restore(false);
  // These two checks must come before the comparison, which itself builds the waiting figure.
  EXPECT_FALSE(eager->hasWaitingLayers());
  EXPECT_TRUE(waiting->hasWaitingLayers()) << "neither the restore, the reach's hiding and showing nor a priority builds it";
  EXPECT_EQ(shown(*waiting), shown(*eager));
  // The one fruit shows as one box, so the equality above is not merely that of two figures
  // without crates.
  EXPECT_EQ(shown(*waiting).boxes, 1);

  // What builds a waiting figure, and what leaves it waiting.
  struct Case {
    const char* what;
    std::function<void(Peep&)> act;
    // Whether the figure is still unbuilt after the action; the finished look has to match the
    // reference in either case.
    bool waits;
  };
  const Case cases[] = {
      {"the restored pick again", [](Peep& p) { p._refreshAnimation(Peep::ANIM_CONTROLLER); }, true},
      {"a frame hidden", [](Peep& p) { p.setVisible(false); p.update(0.1); }, true},
      {"a second change of the crates", [](Peep& p) { p.setItem(nullptr); }, false},
      {"a new heading", [](Peep& p) { p._recalculateDirectionAngle(0, 0, 10, 0); p._refreshAnimation(Peep::ANIM_CONTROLLER); }, false},
      {"a frame shown in view", [](Peep& p) { p.update(0.1); }, false},
      {"being asked for its children", [](Peep& p) { p.getChildren(); }, false},
  };
  // Each case gets a fresh pair, because the comparison at the end of the previous one left both
  // of its figures built.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto [h, a] = restore(true);
    auto [k, b] = restore(false);
    ASSERT_TRUE(b->hasWaitingLayers());
    // The same action runs on both workers, so a difference in looks can only come from building
    // late.
    c.act(*a);
    c.act(*b);
    EXPECT_EQ(b->hasWaitingLayers(), c.waits);
    EXPECT_EQ(shown(*b), shown(*a));
  }

  // Destroyed while waiting: nothing of it stays in the layer.
  const auto layer = waiting->getLayer();
  const auto root = waiting->prop;
  waiting->destroy();
  EXPECT_FALSE(waiting->hasWaitingLayers());
  EXPECT_FALSE(layer->hasProp(root));
}

TEST_F(PeepRecordTest, AWorkerSavedWhileEatingIsShownAndFinishesItsMeal) {
  auto house = home();
  auto peep = worker();
  house->addResident(peep);
  peep->startEating(0.5);  // a two-second meal
  EXPECT_FALSE(peep->isVisible());

  auto restored = roundTrip(house);
  ASSERT_TRUE(restored);
  // The second phase puts the worker on a cell beside its house, which is why it becomes visible
  // although its meal goes on.
  restored->onDeserialized();
  auto back = restored->residents.front();
  EXPECT_TRUE(back->isEating());
  EXPECT_TRUE(back->isVisible()) << "placed near its home like every restored resident";
  EXPECT_FALSE(back->getShadowProp()->getVisible());
  const MapPair cell = back->getCellPos();
  // Either of two cells next to the house is accepted.
  EXPECT_TRUE((cell.x == 11 && cell.y == 30) || (cell.x == 10 && cell.y == 31));
  back->stopIdling();
  // Three half-second frames make 1.5 of the meal's 2 seconds, so it is still eating; the single
  // frame further down completes the 2 seconds and ends the meal.
  frames(*back, 3, 0.5);
  EXPECT_TRUE(back->isEating());
  EXPECT_TRUE(back->getTasks().empty()) << "does nothing but eat";
  frame(*back, 0.5);
  EXPECT_FALSE(back->isEating());
  EXPECT_EQ(back->getTimeSinceLastConsumption(), 0);
}

TEST_F(PeepRecordTest, AWorkerSavedOnItsWayToEatEatsOnlyOnceTheColonyIsBack) {
  auto house = home();
  // Exactly one fruit, so the stock tells whether the meal was taken: 1 after loading, 0 after the
  // second phase.
  house->stock("fruit", 1);
  auto peep = worker();
  house->addResident(peep);
  // 260 seconds without a meal are enough for the worker to take an eat task; the assertion below
  // stops the test if they are not.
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
  // The saved flag stands in for the lost eat task: the second phase lets the worker eat at once,
  // without walking there again.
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
  // Has to exist before the second phase below, which delivers the carried exoskeleton to it.
  auto main = mainWarehouse();
  auto house = home();
  auto peep = worker();
  house->addResident(peep);
  auto exoskeleton = std::make_shared<Exoskeleton>();
  exoskeleton->initialize();
  exoskeleton->deserialize(Value::record({{"power", 9}}), {});
  peep->setItem(exoskeleton);

  const Value record = kelmora::json::decode(save({{"peep", Value(peep)}}))["peep"];
  EXPECT_EQ(record["itemType"], Value("exoskeleton"));
  // Unlike plain goods, an exoskeleton has state of its own, so a nested record with its class is
  // saved beside the type. That is how the power of 9 survives.
  EXPECT_EQ(record["item"]["__id"], Value("class korvane.game.items.Exoskeleton"));

  // Read before the load, so the difference checked at the end covers the load and the second
  // phase together.
  const double population = ledger().getPopulation();
  auto restored = roundTrip(house);
  ASSERT_TRUE(restored);
  auto back = restored->residents.front();
  auto carried = back->getExoskeleton();
  ASSERT_TRUE(carried);
  EXPECT_EQ(carried->getPower(), 9);
  EXPECT_EQ(back->getEfficiency(), 500);

  restored->onDeserialized();
  EXPECT_FALSE(back->getItem());
  auto slot = main->find(Exoskeleton::TYPE);
  ASSERT_TRUE(slot);
  ASSERT_EQ(slot->getNumUnreservedContent(), 1);
  // The warehouse holds the same object the worker wore, handed over and not made anew.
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
  // Value lists count from 1, so this is the first and only resident. Nothing writes the edited
  // identity back, so the test depends on this handle sharing its table with the document.
  Value identity = text["home"]["residents"][1]["identity"];
  identity.set("firstNameId", 100000);
  auto restored = load(kelmora::json::encode(text))["home"].as<fakes::FakeHome>();
  ASSERT_TRUE(restored);
  ASSERT_EQ(restored->residents.size(), 1u);
  auto back = restored->residents.front();
  const Value drawn = back->getIdentity();
  EXPECT_NE(drawn["firstNameId"], Value(100000));
  // First names are listed by sex, so the valid range, 1 to the list's length, depends on the sex
  // in the restored identity.
  const Value names = kelmora::config()["peep_data"]["firstNames"][drawn["sex"]];
  EXPECT_GE(drawn["firstNameId"].asNumber(), 1);
  EXPECT_LE(drawn["firstNameId"].asNumber(), static_cast<double>(names.len()));
  EXPECT_FALSE(back->getName().empty());
  EXPECT_EQ(back->getSupplyLevels(), std::vector<double>{0.25});
}

TEST_F(PeepRecordTest, FirstTimeWorkersComeBackFromTheMainWarehousesList) {
  auto main = mainWarehouse();
  // With no saved list to restore, the second phase makes the ten first-time workers itself.
  main->onDeserialized();
  ASSERT_EQ(main->ftuePeeps.size(), 10u);
  const std::string text = save({{"main", Value(main)}});
  // Takes the saved warehouse out of the world before its restored counterpart is created there.
  GameWorld::instance().removeMapObject(main);
  const Value read = load(text);
  auto restored = read["main"].as<fakes::FakeFtueWarehouse>();
  ASSERT_TRUE(restored);
  EXPECT_TRUE(restored->savedList);
  ASSERT_EQ(restored->ftuePeeps.size(), 10u);
  // Checked before the second phase, so the mark must already be set by reading the list.
  for (const auto& peep : restored->ftuePeeps) EXPECT_TRUE(peep->_isFtuePeep);
  restored->onDeserialized();
  EXPECT_EQ(restored->ftuePeeps.size(), 10u) << "a saved list is restored, not made anew";
}

TEST_F(PeepRecordTest, OnlyAWorkplaceThatTakesItsStaffBackGetsTheRestoredWorkerAgain) {
  auto center = building<fakes::FakeExpeditionCenter>("expedition_center", MapPair{6, 30});
  // Both workplaces are put on the map because the worker's record names only a cell; the building
  // there has to be found again from that position.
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
  // The buildings were not part of the save, so these calls reach the same live objects the
  // workers started at.
  restored->onDeserialized();
  EXPECT_EQ(center->calls.count("returningToWork"), 1u);
  EXPECT_EQ(factory->calls.count("placeStaff"), 0u) << "refilled through new work tasks instead";
}

}  // namespace
}  // namespace korvane
