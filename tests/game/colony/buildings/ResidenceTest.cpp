// Houses on the real colony map with real workers: residents made against the colony's oxygen and
// the resident timer, residents sent away when the oxygen runs out, meals from the food stock,
// food and upgrade deliveries, the upgrade's refusals and the replacement by the next house, and
// the house's record through the colony's creation table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fakes/Deliveries.h"
#include "game/core/CoreClasses.h"
#include "game/core/UiHooks.h"
#include "game/core/items/ItemBox.h"
#include "game/core/items/SlotDisplay.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/buildings/HouseTestSupport.h"
#include "game/core/player/TechTree.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Engine.h"
#include "platform/gfx/TextBox.h"
#include "support/TableEdits.h"

namespace korvane::test {
namespace {

using colony::Residence;

// The house's record as the save writes it.
Value write(const std::shared_ptr<Residence>& h) {
  // The object is stored under the key "o" as its base class Object, and the serialized form is
  // picked out under the same key; read() wraps its record in "o" again to match.
  kelmora::Serializer writer;
  writer.setSerializationTable(Value::record({{"o", Value(std::static_pointer_cast<kelmora::Object>(h))}}));
  return writer.serialize()["o"];
}

// A house read back through the colony's creation table.
std::shared_ptr<Residence> read(const Value& record) {
  // Both sets of classes go into a registry of their own for each call. The house comes back
  // straight from the reader: it is not on the map yet, and onDeserialized() has not run, so a
  // test that needs either must do both itself.
  kelmora::ClassRegistry classes;
  registerCoreClasses(classes);
  registerColonyClasses(classes);
  kelmora::Deserializer reader;
  reader.setCreationTable(classes);
  return reader.deserialize(Value::record({{"o", record}}))["o"].as<Residence>();
}

// Each resident costs one unit of oxygen, and a check makes residents until the four places, the
// oxygen or the timer stops it. With 10 units and no timer in the way, four are made and 6 units
// stay.
TEST_F(HouseTest, ResidentsAreMadeWhileTheColonyHasOxygenAndTheTimerAllows) {
  struct Case {
    const char* name;
    double oxygen;
    double population;     // workers the colony already has elsewhere
    double timerSeconds;   // since the last resident was made, before the check
    int made;
    double oxygenAfter;
  };
  // The timer counts only once the colony has four people, and exactly 30 s is enough while 29 s
  // is not. In the last case the population goes from 3 to 4 with the first resident, so a second
  // one would need 30 s that have not passed: one made, 9 units left.
  const std::vector<Case> cases = {
      {"three units of oxygen in a new colony", 3, 0, 0, 3, 0},
      {"plenty of oxygen in a new colony: the house fills", 10, 0, 0, 4, 6},
      {"no oxygen", 0, 0, 100, 0, 0},
      {"a negative balance", -2, 0, 100, 0, -2},
      {"a grown colony before the timer ran out", 10, 4, 29, 0, 10},
      {"a grown colony once the timer ran out: one resident", 10, 4, 30, 1, 9},
      {"a colony of three: the fourth comes at once, the fifth waits", 10, 3, 0, 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setOxygen(c.oxygen);
    // The colony's wait starts afresh (a small colony's answer restarts it), then runs the case's
    // seconds.
    ledger().setPopulationDelta(-ledger().getPopulation());
    // This question must come while the population is 0, since asking it is what restarts the
    // wait. The case's population is set only afterwards.
    ASSERT_TRUE(game().canCreateResident());
    ledger().setPopulationDelta(c.population);
    game().update(c.timerSeconds);
    // The case's index is the distance of c from the start of the vector, which works because c is
    // a reference and not a copy. Index 6 gives column 8 + 4 * 6 = 32.
    auto h = house(cell(8 + 4 * static_cast<double>(&c - cases.data()), 20));
    h->update(1);
    EXPECT_EQ(static_cast<int>(residents(*h).size()), c.made);
    EXPECT_DOUBLE_EQ(ledger().getOxygen(), c.oxygenAfter);
    for (const auto& peep : residents(*h)) {
      EXPECT_EQ(peep->getResidence(), std::static_pointer_cast<Building>(h));
      EXPECT_NE(std::find(game().getUnits().begin(), game().getUnits().end(), peep), game().getUnits().end())
          << "a resident is a unit";
      EXPECT_EQ(peep->getType(), "worker");
    }
    // The house leaves the map before it is destroyed, so that its update and its residents play
    // no part in the next case.
    game().removeMapObject(h);
    h->destroy();
    EXPECT_TRUE(residents(*h).empty());
  }
}

// No game time passes here: the colony stays below four people until the last resident is made, so
// oxygen alone decides. The second update shows that a repeated check at 0 oxygen changes nothing.
TEST_F(HouseTest, TheFourthResidentComesWhenOxygenIsFreeAgain) {
  setOxygen(3);
  auto h = house(cell(20, 20));
  h->update(1);
  ASSERT_EQ(residents(*h).size(), 3u);
  h->update(1);
  EXPECT_EQ(residents(*h).size(), 3u) << "no oxygen to spare";
  // The delta is added to the balance: 0 + 1 pays for one resident and leaves 0 again.
  ledger().setOxygenDelta(1);
  h->update(1);
  EXPECT_EQ(residents(*h).size(), 4u);
  EXPECT_DOUBLE_EQ(ledger().getOxygen(), 0);
  EXPECT_TRUE(h->isFullyOccupied());
}

TEST_F(HouseTest, AnUnreachableHouseMakesNobodyAndBlocksItsResidents) {
  setOxygen(10);
  auto h = built<Residence>("house_1", cell(20, 20), 0);
  h->update(1);
  EXPECT_TRUE(residents(*h).empty());
  // This value shares its table with the house, so the marks written through it are the ones
  // checkIsReachable() reads. Only values under existing keys change, which leaves the table's
  // shape alone while forEach walks it.
  Value cells = h->getSurroundingCells();
  cells.tablePtr()->forEach([&](const Value& key, const Value&) { cells.set(key, 1); });
  h->checkIsReachable();
  h->update(1);
  ASSERT_EQ(residents(*h).size(), 4u);
  for (const auto& peep : residents(*h)) EXPECT_FALSE(peep->isBlocked());
  // Nobody is sent away when the cells close again: the residents keep their places and are only
  // blocked.
  cells.tablePtr()->forEach([&](const Value& key, const Value&) { cells.set(key, 0); });
  h->checkIsReachable();
  for (const auto& peep : residents(*h)) EXPECT_TRUE(peep->isBlocked()) << "blocked while the house cannot be reached";
  // A second check with the cells still closed, followed by a single one with them open: blocking
  // twice must not need unblocking twice.
  h->checkIsReachable();
  cells.tablePtr()->forEach([&](const Value& key, const Value&) { cells.set(key, 1); });
  h->checkIsReachable();
  for (const auto& peep : residents(*h)) EXPECT_FALSE(peep->isBlocked());
}

// Eight units pay for two full houses. The first fills in one check because the colony starts
// small; from then on the second gets one resident for each 30 s, so four rounds of waiting fill
// it and the balance ends at 0.
TEST_F(HouseTest, WhenTheOxygenTurnsNegativeTheFirstHouseSendsAwayResidentsUntilTheBalanceIsBack) {
  setOxygen(8);
  auto first = house(cell(20, 20));
  auto second = house(cell(20, 26));
  first->update(1);
  game().update(30);
  second->update(1);
  // Population 4 after the first house: one more per 30 s.
  for (int i = 0; i < 3; ++i) {
    game().update(30);
    second->update(1);
  }
  ASSERT_EQ(residents(*first).size(), 4u);
  ASSERT_EQ(residents(*second).size(), 4u);
  ASSERT_DOUBLE_EQ(ledger().getOxygen(), 0);
  // One resident of the first house carries an item: it stays.
  auto carrier = residents(*first)[1];
  carrier->setItem(ItemFactory().create("fruit"));
  // A copy of the list from before the check, needed below to look for those who left.
  auto kept = residents(*first);
  const double population = ledger().getPopulation();
  // Each resident sent away gives one unit back, so a balance of -3 costs exactly three people: -3
  // + 3 = 0.
  setOxygen(-3);
  // The order of the two updates decides who pays. The house checked first restores the balance,
  // and the second then finds nothing to correct.
  first->update(1);
  second->update(1);
  const auto left = residents(*first);
  ASSERT_EQ(left.size(), 1u) << "three sent away, the carrier stays";
  EXPECT_EQ(left[0], carrier);
  EXPECT_EQ(residents(*second).size(), 4u) << "the balance was back at 0 before the second house's check";
  EXPECT_DOUBLE_EQ(ledger().getOxygen(), 0);
  EXPECT_DOUBLE_EQ(ledger().getPopulation(), population - 3) << "the three left the colony";
  // Leaving the house is not enough: those sent away must also be gone from the game's list of
  // units.
  for (const auto& peep : kept) {
    if (peep == carrier) continue;
    EXPECT_EQ(std::find(game().getUnits().begin(), game().getUnits().end(), peep), game().getUnits().end());
  }
}

// A meal takes at most one of each food type, and its fullness is the share of types found. With
// fruit and water but no veggie it is 2/3, and 5 water become 4.
TEST_F(HouseTest, AMealTakesWhatTheStockHoldsAndItsFullnessFollows) {
  struct Case {
    const char* name;
    int fruit, veggie, water;
    double fullness;
    int fruitAfter, veggieAfter, waterAfter;
  };
  const std::vector<Case> cases = {
      {"one of each", 1, 1, 1, 1, 0, 0, 0},
      {"no veggie", 1, 0, 5, 2.0 / 3, 0, 0, 4},
      {"an empty stock", 0, 0, 0, 0, 0, 0, 0},
      {"a full stock", 12, 12, 12, 1, 11, 11, 11},
  };
  // One unit of oxygen gives the house a single resident, who eats every meal of this test.
  setOxygen(1);
  auto h = house(cell(20, 20));
  h->update(1);
  auto peep = residents(*h).at(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without emptying the slots, the 4 water left by the second case would still be there for the
    // empty stock.
    for (const char* type : {"fruit", "veggie", "water"}) h->getFood()[type]->consumeAllContent();
    stock(*h, "fruit", c.fruit);
    stock(*h, "veggie", c.veggie);
    stock(*h, "water", c.water);
    h->cameToEat(peep);
    // The last supply level is the one added by the meal just taken; the earlier cases' levels
    // stand before it.
    EXPECT_NEAR(peep->getSupplyLevels().back(), c.fullness, 1e-9);
    // This holds for the empty stock too: the resident still sits down to eat, with a duration of
    // 0.
    EXPECT_TRUE(peep->isEating());
    // A full meal lasts 4 s and a smaller one its share of that, so 2/3 gives about 2.67 s.
    EXPECT_NEAR(peep->getEatingDuration(), c.fullness * 4, 1e-9);
    EXPECT_EQ(held(h->getFood(), "fruit"), c.fruitAfter);
    EXPECT_EQ(held(h->getFood(), "veggie"), c.veggieAfter);
    EXPECT_EQ(held(h->getFood(), "water"), c.waterAfter);
    // The delivery tasks ask for the free places again.
    EXPECT_DOUBLE_EQ(h->getFoodTasks().at("fruit")->getCount(), 12 - c.fruitAfter);
  }
}

// The stock of a type is places times the daily portion in the worker's food record times the
// stack multiplier, here 4 * 1 * 3 = 12.
TEST_F(HouseTest, TheSmallHouseStocksThreeMealsPerPlaceAndAsksForThemAtTheFoodPriority) {
  auto h = house(cell(20, 20));
  const SlotUtil::CapacityMap expected = {{"fruit", 12}, {"veggie", 12}, {"water", 12}};
  EXPECT_EQ(h->getFoodTypes(), expected);
  ASSERT_EQ(h->getFoodTasks().size(), 3u);
  for (const auto& [type, task] : h->getFoodTasks()) {
    // The count and the priority are both 12 by coincidence. The count follows the free places and
    // falls to 0 when the stock is full, as checked below, while the priority is a fixed rank for
    // food.
    EXPECT_DOUBLE_EQ(task->getCount(), 12) << type;
    EXPECT_DOUBLE_EQ(task->getPriority(), 12) << type;
  }
  EXPECT_TRUE(h->acceptsItem("water"));
  EXPECT_FALSE(h->acceptsItem("tool")) << "no upgrade confirmed";
  h->fillFood();
  EXPECT_EQ(held(h->getFood(), "water"), 12);
  EXPECT_FALSE(h->acceptsItem("water"));
  // A full stock refuses in both ways a delivery can ask: the item is not accepted, and no slot is
  // handed out for it.
  EXPECT_FALSE(h->reserveInputSlot("water"));
  EXPECT_DOUBLE_EQ(h->getFoodTasks().at("water")->getCount(), 0);
}

// A house reads its record and the configuration as they are when it is made: a house made after
// an edit at any level follows it, and one made after the edit is undone is as before.
TEST_F(HouseTest, AHouseFollowsItsRecordAndTheFoodRecordsAsTheyAreWhenItIsMade) {
  using kelmora::test::setting;
  using kelmora::test::Undo;
  // The configuration value is a handle on the live tables, so an edit made through it or through
  // record is seen by the next house made.
  const Value config = kelmora::config();
  const Value record = config["buildings"]["house_1"];
  using Map = SlotUtil::CapacityMap;
  const Map food{{"fruit", 12}, {"veggie", 12}, {"water", 12}};
  const Map upgrade{{"beer", 10}, {"bread", 10}, {"juice", 10}, {"soup", 10}, {"tool", 20}};
  struct Case {
    const char* what;
    // Makes the edit and returns the function that takes it back.
    std::function<Undo()> edit;
    Map food;
    Map upgrade;
    double upgradeTime;
  };
  // The food numbers follow places * portion * stack. Two worker places give 2 * 1 * 3 = 6, a
  // portion of 2 water gives 4 * 2 * 3 = 24, and one engineer gives 3 of each of seven types. The
  // upgrade's materials and time come from the next house's record, so edits to residents or food
  // leave them as they were.
  const std::vector<Case> cases{
      {"as configured", [] { return Undo([] {}); }, food, upgrade, 5},
      {"fewer worker places", [&] { return setting(record["residents"], "worker", 2); },
       {{"fruit", 6}, {"veggie", 6}, {"water", 6}}, upgrade, 5},
      {"a new residents list", [&] { return setting(record, "residents", Value::record({{"engineer", 1}})); },
       {{"beer", 3}, {"bread", 3}, {"fruit", 3}, {"juice", 3}, {"soup", 3}, {"veggie", 3}, {"water", 3}}, upgrade, 5},
      {"a worker drinks more", [&] { return setting(config["peeps"]["worker"]["food"], "water", 2); },
       {{"fruit", 12}, {"veggie", 12}, {"water", 24}}, upgrade, 5},
      {"a new food record", [&] { return setting(config["peeps"]["worker"], "food", Value::record({{"bread", 1}})); },
       {{"bread", 12}}, upgrade, 5},
      {"a smaller stack", [&] { return setting(config, "food_stack_multiplier", 1); },
       {{"fruit", 4}, {"veggie", 4}, {"water", 4}}, upgrade, 5},
      {"no upgrade", [&] { return setting(record, "upgrade", Value()); }, food, {}, 0},
      {"a dearer next house", [&] { return setting(config["buildings"]["house_2"]["materials"], "tool", 30); }, food,
       {{"beer", 10}, {"bread", 10}, {"juice", 10}, {"soup", 10}, {"tool", 30}}, 5},
      {"a slower upgrade", [&] { return setting(config["buildings"]["house_2"], "upgrade_time", 9); }, food, upgrade, 9},
  };
  // The houses stay on the map, so each needs a cell of its own: seven to a row, 4 cells apart,
  // with rows 6 apart. House 9 stands in column 8 + 2 * 4 = 16, row 20 + 6 = 26.
  int made = 0;
  auto make = [&] {
    const int i = made++;
    return house(cell(8 + (i % 7) * 4, 20 + (i / 7) * 6));
  };
  // Each house after the first is made once the tables were read as configured: the first, and
  // then the last house of the case before.
  make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Undo undo = c.edit();
    auto h = make();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->getFoodTypes(), c.food);
    EXPECT_EQ(h->getUpgradeMaterials(), c.upgrade);
    EXPECT_DOUBLE_EQ(h->getUpgradeDuration(), c.upgradeTime);
    // The edit is taken back while the house made under it still stands, and the next house must
    // show none of it.
    undo();
    auto again = make();
    EXPECT_EQ(again->getFoodTypes(), food);
    EXPECT_EQ(again->getUpgradeMaterials(), upgrade);
  }
}

// --- Upgrade.

class HouseUpgradeTest : public HouseTest {
 protected:
  // A skip in the base SetUp only ends that function, so it has to be asked for here before the
  // hook is set. The hook keeps the titles' keys in place of opening a window; a missing title is
  // kept as an empty string.
  void SetUp() override {
    HouseTest::SetUp();
    if (IsSkipped()) return;
    UiHooks::get().showWindowMessage = [this](kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr) {
      shown.push_back(title ? title->getKey() : "");
    };
  }
  // The hook holds a pointer to this fixture, which ends with the test, while the hooks object
  // lives on; it must be cleared here.
  void TearDown() override {
    UiHooks::get().showWindowMessage = nullptr;
    HouseTest::TearDown();
  }
  // Both conditions for upgrading the first house. A house of a later level asks for another
  // quest, which its tests register themselves.
  void allowUpgrades() {
    player()->setPermanentTrigger(Residence::PERMANENT_TRIGGER_CAN_UPGRADE);
    kelmora::AchievementService::instance()._registerCompletedQuest("mission_engineeringneeds");
  }
  // A full, happy house_1.
  std::shared_ptr<Residence> fullHouse(MapPair at) {
    setOxygen(4);
    auto h = house(at);
    h->update(1);
    EXPECT_EQ(residents(*h).size(), 4u);
    return h;
  }
  std::vector<std::string> shown;
};

// The order is upgrade running, empty places, missing technology, unhappy residents. The first
// case fails all four conditions and must name the first; the third fails the last two and must
// name the technology.
TEST_F(HouseUpgradeTest, ARefusedUpgradeTellsTheFirstReasonThatHolds) {
  struct Case {
    const char* name;
    bool upgrading;
    bool full;
    bool tech;
    bool happy;
    const char* titleKey;
  };
  const std::vector<Case> cases = {
      {"upgrading with empty places", true, false, false, false, "BUILDING_UPGRADE_UPGRADING_POPUP_TITLE"},
      {"empty places", false, false, true, true, "BUILDING_UPGRADE_EMPTY_SLOTS_TITLE"},
      {"no technology", false, true, false, false, "BUILDING_UPGRADE_NO_TECH_POPUP_TITLE"},
      {"unhappy residents", false, true, true, false, "BUILDING_UPGRADE_NOT_HAPPY_POPUP_TITLE"},
  };
  allowUpgrades();
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The next house needs no technology of its own: a missing one is a requirement added here.
    kelmora::config()["buildings"]["house_2"].set("required_tech", c.tech ? Value() : Value::list({"house_2_tech"}));
    // Two units fill only two of the four places, which is the case of empty places.
    setOxygen(c.full ? 4 : 2);
    // Residents of the earlier cases' houses are still there, so the count is set back to 0;
    // otherwise the timer would hold back this house's residents.
    ledger().setPopulationDelta(-ledger().getPopulation());
    auto h = house(cell(8 + 5 * row++, 20));
    h->update(1);
    // One resident with half a meal is enough to make the whole house refuse.
    if (!c.happy) residents(*h).at(0)->simulateEating(0.5);
    // Calling upgrade() directly starts the upgrade without a confirmation, so
    // isUpgradeConfirmed() below stays false in this case too.
    if (c.upgrading) h->upgrade();
    // Cleared last, so that only the message shown by confirmUpgrade() is counted.
    shown.clear();
    bool called = false;
    h->confirmUpgrade([&] { called = true; });
    EXPECT_FALSE(called);
    EXPECT_FALSE(h->isUpgradeConfirmed());
    EXPECT_EQ(shown, std::vector<std::string>{c.titleKey});
    EXPECT_EQ(h->_getUpgradeErrorPopup().title->getKey(), c.titleKey);
  }
}

// The trigger and the quest are added one at a time, and neither is enough alone. The second house
// has no residents, as no oxygen is left and it gets no update, so canUpgrade() answers without
// looking at the places.
TEST_F(HouseUpgradeTest, AnUpgradeIsOfferedOnlyAfterTheQuestsAndTheTrigger) {
  auto h = fullHouse(cell(20, 20));
  EXPECT_FALSE(h->canUpgrade()) << "no trigger";
  player()->setPermanentTrigger(Residence::PERMANENT_TRIGGER_CAN_UPGRADE);
  EXPECT_FALSE(h->canUpgrade()) << "no quest";
  kelmora::AchievementService::instance()._registerCompletedQuest("mission_engineeringneeds");
  EXPECT_TRUE(h->canUpgrade());
  EXPECT_TRUE(h->canConfirmUpgrade());
  // A house past the first needs the science quest.
  auto bigger = house(cell(20, 26), "house_2");
  EXPECT_FALSE(bigger->canUpgrade());
  kelmora::AchievementService::instance()._registerCompletedQuest("mission_scienceneeds");
  EXPECT_TRUE(bigger->canUpgrade());
}

// The path runs from confirmation through delivery of all materials to the timer, which the last
// delivery starts by itself, and then to the replacement on the same cell.
TEST_F(HouseUpgradeTest, TheUpgradedHouseReplacesTheOldOneAndKeepsItsResidents) {
  allowUpgrades();
  recordEvents();
  auto h = fullHouse(cell(20, 20));
  // The stock is filled so that the empty stock of the next house, checked below, proves that food
  // is not carried over.
  h->fillFood();
  const auto before = residents(*h);
  // Selected beforehand to show that the selection passes to the new house.
  game().getMapController()->getBuildingSelector()->select(h);
  bool called = false;
  h->confirmUpgrade([&] { called = true; });
  ASSERT_TRUE(called);
  EXPECT_TRUE(h->isUpgradeConfirmed());
  EXPECT_FALSE(h->canConfirmUpgrade()) << "confirmed once";
  // The next house's materials: tools also go to the upgrade input (no food needs tools).
  ASSERT_EQ(h->getUpgradeInput().size(), 5u);
  // None of these types is food of the small house, so each delivery goes to the upgrade input,
  // and a type is refused once its amount is there.
  for (const auto& [type, needed] : h->getUpgradeMaterials()) {
    ASSERT_NO_FATAL_FAILURE(fakes::deliverItems(*h, type, needed));
    EXPECT_FALSE(h->acceptsItem(type)) << type;
  }
  EXPECT_TRUE(h->isUpgrading());
  // The upgrade takes 5 s: after 4 s the house still stands, and one more second replaces it.
  h->update(4);
  EXPECT_FALSE(h->isDestroyed()) << "5 s";
  // The cell is read while the house is still in place, as the next update destroys it.
  const MapPair at = h->getCellPos();
  h->update(1);
  EXPECT_TRUE(h->isDestroyed());
  auto next = std::dynamic_pointer_cast<Residence>(map().getObjectOnCell(at));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->getId(), Value("house_2"));
  EXPECT_EQ(residents(*next), before) << "four workers in three worker places";
  for (const auto& peep : before) EXPECT_EQ(peep->getResidence(), std::static_pointer_cast<Building>(next));
  EXPECT_EQ(held(next->getFood(), "fruit"), 0) << "the food stock stays behind";
  EXPECT_FALSE(next->isUpgradeConfirmed());
  EXPECT_EQ(game().getMapController()->getBuildingSelector()->getSelected(), next);
  ASSERT_EQ(events->count("building_built"), 1u);
  EXPECT_EQ(events->argsOf("building_built")[0].as<Residence>(), next);
  // No task in the queue may still point to the old house, or workers would go on serving a
  // building that is gone.
  for (const auto& task : queue().getTasks()) EXPECT_NE(task->getBuilding(), std::static_pointer_cast<kelmora::MapObject>(h));

  // The first check sends the last worker away and gives its oxygen back.
  const double oxygen = ledger().getOxygen();
  // A check makes residents before it sends the surplus away. The balance is 0 when it starts, so
  // no engineer comes yet; the unit given back by the fourth worker is free only for the next
  // check.
  next->update(1);
  const auto now = residents(*next);
  ASSERT_EQ(now.size(), 3u) << "no oxygen for an engineer before the check";
  EXPECT_EQ(std::vector<PeepPtr>(before.begin(), before.begin() + 3), now);
  EXPECT_EQ(std::find(game().getUnits().begin(), game().getUnits().end(), before[3]), game().getUnits().end());
  EXPECT_DOUBLE_EQ(ledger().getOxygen(), oxygen + 1);
  // The freed unit makes the engineer at the next check (the colony is below its initial four).
  next->update(1);
  ASSERT_EQ(residents(*next).size(), 4u);
  // The engineer's place comes before the workers' in the list, although the engineer moved in
  // last.
  EXPECT_EQ(residents(*next)[0]->getType(), "engineer");
  EXPECT_DOUBLE_EQ(ledger().getOxygen(), oxygen);
}

// Coffee is both food and upgrade material for this house, so two slots could take it, and the
// food slot must be used up first.
TEST_F(HouseUpgradeTest, AnItemThatIsFoodAndMaterialFillsTheFoodStockFirst) {
  allowUpgrades();
  kelmora::AchievementService::instance()._registerCompletedQuest("mission_scienceneeds");
  setOxygen(20);
  auto h = house(cell(20, 20), "house_3");
  h->update(1);
  // The first check brings the colony to four people, and each round of 30 s allows one more. Six
  // rounds are enough for this house, as the assertion below confirms.
  for (int i = 0; i < 6; ++i) {
    game().update(30);
    h->update(1);
  }
  ASSERT_TRUE(h->isFullyOccupied());
  h->confirmUpgrade();
  ASSERT_TRUE(h->isUpgradeConfirmed());
  const double food = h->getFoodTypes().at("coffee");
  // Each reservation claims a place without delivering anything, so exactly as many as the food
  // slot holds go there and the next one goes to the upgrade input.
  for (int i = 0; i < food; ++i) {
    SlotPtr slot = h->reserveInputSlot("coffee");
    ASSERT_EQ(slot, h->getFood().at("coffee"));
  }
  EXPECT_EQ(h->reserveInputSlot("coffee"), h->getUpgradeInput().at("coffee"));
}

// --- Record.

TEST_F(HouseTest, ARestoredHouseGetsItsResidentsBackCountsAsTheSmallHouseAndFeedsOneOnItsWayToEat) {
  setOxygen(4);
  auto h = house(cell(20, 20), "house_2");
  h->update(1);
  ASSERT_EQ(residents(*h).size(), 4u) << "an engineer and three workers";
  stock(*h, "beer", 1);
  stock(*h, "water", 2);
  // The engineer was on its way home to eat when the game was saved.
  PeepPtr engineer;
  for (const auto& peep : residents(*h)) {
    if (peep->getType() == "engineer") engineer = peep;
  }
  ASSERT_TRUE(engineer);
  Value saved = write(h);
  // Mark the engineer as going to eat in the written record.
  Value list = saved["residents"];
  for (std::size_t i = 1; i <= list.len(); ++i) {
    if (list[static_cast<int>(i)]["id"] == Value("engineer")) list[static_cast<int>(i)].set("goingToEat", true);
  }
  game().removeMapObject(h);
  h->destroy();
  // Set to 0 after the old house is gone, so that whatever its end did to the balance does not
  // matter and the four restored residents show as -4.
  ledger().setOxygen(0);

  auto restored = read(saved);
  ASSERT_TRUE(restored);
  // The house is put on the map first and finishes its restore there; the engineer's meal is part
  // of that second step.
  game().addMapObject(restored);
  restored->onDeserialized();
  ASSERT_EQ(residents(*restored).size(), 4u);
  // A restore does not ask whether there is enough oxygen, so the balance may go below 0.
  EXPECT_DOUBLE_EQ(ledger().getOxygen(), -4) << "every restored resident takes its unit again";
  for (const auto& peep : residents(*restored)) {
    EXPECT_EQ(peep->getResidence(), std::static_pointer_cast<Building>(restored));
    EXPECT_TRUE(peep->isBlocked()) << "not reachable until the flood";
  }
  PeepPtr ate;
  for (const auto& peep : residents(*restored)) {
    if (peep->getType() == "engineer") ate = peep;
  }
  ASSERT_TRUE(ate);
  EXPECT_TRUE(ate->isEating()) << "it ate from the restored stock during its own restore";
  EXPECT_NEAR(ate->getSupplyLevels().back(), 2.0 / 7, 1e-9) << "beer and water of seven items";
  EXPECT_EQ(held(restored->getFood(), "beer"), 0);
  EXPECT_EQ(held(restored->getFood(), "water"), 1);
  // The counts are made anew from the buildings on the map before they are read.
  ledger().validateCurrentBuildings();
  EXPECT_DOUBLE_EQ(ledger().getNumTotalOnMapBuildings("house_1"), 1) << "counted as the small house";
  EXPECT_DOUBLE_EQ(ledger().getNumTotalOnMapBuildings("house_2"), 0);
}

// A food badge as the player sees it, in the house's terms.
struct BadgeLook {
  std::string type, text, skin;
  double x = 0, y = 0, priorityAbove = 0;
  bool animating = false, ownedByHouse = false;
  kelmora::platform::gfx::Color glow;
  // Compares all fields, the numbers exactly and the glow included. The printed form below leaves
  // the glow out, so two badges that differ only there look the same in a failure message.
  bool operator==(const BadgeLook&) const = default;
};
std::ostream& operator<<(std::ostream& out, const BadgeLook& b) {
  return out << b.type << " '" << b.text << "' " << b.skin << " (" << b.x << ", " << b.y << ") +" << b.priorityAbove
             << (b.animating ? " animating" : " still") << (b.ownedByHouse ? "" : " not the house's");
}
// Boxes without a skeleton are left out, so the number of entries also tells how many badges have
// been built. Priority is taken relative to the house's, which makes the result independent of the
// house's own.
std::vector<BadgeLook> foodBadges(const Residence& h) {
  std::vector<BadgeLook> out;
  for (const auto& [type, box] : h.getFoodDisplay()->getItemBoxes()) {
    const auto& skeleton = box->getSkeleton();
    if (!skeleton) continue;
    auto text = skeleton->getTextbox(ItemBox::COUNT_TAG);
    const auto& children = h.getChildren();
    const auto at = skeleton->getMainProp()->getLoc();
    out.push_back({type, text ? text->getString().toString() : "<none>", skeleton->getSkin(), at.x, at.y,
                   skeleton->getMainProp()->getPriority() - h.getPriority(), skeleton->isAnimating(),
                   std::any_of(children.begin(), children.end(), [&](const auto& c) { return c.prop == skeleton->getMainProp(); }),
                   skeleton->getSlotActionTransform("resource_glow_layer").color});
  }
  return out;
}

TEST_F(HouseTest, ARestoredHouseShowsTheSameBadgesWhetherItsLookIsBuiltAtOnceOrWhenFirstShown) {
  auto h = house(cell(20, 20));
  stock(*h, "water", 2);
  const Value saved = write(h);
  game().removeMapObject(h);
  h->destroy();
  // Restores the same record, builds the look either before the house goes on the map or after two
  // frames there, and clears the cell again for the next call.
  auto restore = [&](bool lookAtOnce) {
    auto restored = read(saved);
    if (lookAtOnce) restored->buildWaitingLayers();
    game().addMapObject(restored);
    restored->onDeserialized();
    kelmora::Engine::get().stepFrames(2, 1.0 / 30);
    EXPECT_EQ(restored->hasWaitingLayers(), !lookAtOnce);
    // For the house built at once nothing is waiting any more; the call is made for both so that
    // they go through the same steps.
    restored->buildWaitingLayers();
    kelmora::Engine::get().stepFrames(2, 1.0 / 30);
    auto look = foodBadges(*restored);
    game().removeMapObject(restored);
    restored->destroy();
    return look;
  };
  const auto atOnce = restore(true);
  const auto later = restore(false);
  // The size is checked first because two empty lists would also be equal.
  ASSERT_EQ(atOnce.size(), 3u);
  EXPECT_EQ(atOnce, later);
  for (const auto& badge : later) {
    SCOPED_TRACE(badge.type);
    EXPECT_EQ(badge.text, badge.type == "water" ? "2" : "0");
    EXPECT_EQ(badge.y, Residence::FOOD_DISPLAY_OFFSET.second);
    EXPECT_EQ(badge.priorityAbove, 10000);
    EXPECT_TRUE(badge.animating);
    EXPECT_TRUE(badge.ownedByHouse);
  }
}

TEST_F(HouseTest, ARestoreWithMoreResidentsThanPlacesLeavesTheSurplusOut) {
  setOxygen(4);
  auto big = house(cell(20, 20), "house_2");
  big->update(1);
  ASSERT_EQ(residents(*big).size(), 4u);
  Value saved = write(big);
  // The record now names the small house but still lists an engineer and three workers. The small
  // house has only worker places, so three of the four fit.
  saved["building"].set("id", "house_1");
  game().removeMapObject(big);
  big->destroy();
  auto restored = read(saved);
  ASSERT_TRUE(restored);
  // Checked right after reading: the places are filled while the record is read, before
  // onDeserialized().
  EXPECT_EQ(residents(*restored).size(), 3u) << "the engineer has no place in the small house";
}

TEST_F(HouseUpgradeTest, ARestoredConfirmedHouseWithItsMaterialsStartsTheTimerAtOnce) {
  allowUpgrades();
  auto h = fullHouse(cell(20, 20));
  h->confirmUpgrade();
  ASSERT_TRUE(h->isUpgradeConfirmed());
  Value saved = write(h);
  Value input = saved["upgradeInput"];
  // Writes the full amounts into the saved slots, as if the deliveries had arrived before the
  // save.
  for (const auto& [type, needed] : h->getUpgradeMaterials()) input[type].set("numContent", needed);
  game().removeMapObject(h);
  h->destroy();
  auto restored = read(saved);
  ASSERT_TRUE(restored);
  EXPECT_TRUE(restored->isUpgradeConfirmed());
  // Reading the record is enough to start the upgrade; no update has run, so its progress is 0.
  EXPECT_TRUE(restored->isUpgrading());
  EXPECT_DOUBLE_EQ(restored->getUpgradeProgress(), 0);
}

}  // namespace
}  // namespace korvane::test
