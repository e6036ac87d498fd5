// A building's staff places: which place a worker of each level gets, switched-off places charged
// from the highest level down, the group's efficiency and happiness, drained exoskeletons, and the
// standing staff tasks that follow the free places.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/items/ItemFixture.h"
#include "fakes/FakeWorkers.h"
#include "fakes/FakeWorkplaces.h"
#include "game/core/items/Exoskeleton.h"
#include "game/workers/items/SlotUtil.h"
#include "game/workers/items/StaffSlots.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/TaskQueue.h"

namespace korvane {
namespace {

using kelmora::Value;

using fakes::StaffPeep;

// Builds small staff groups from records of worker type to number of places, then checks how they
// hand out, switch off and free those places. A test makes a group with group() and workers with
// peep(); hire() joins the two by reserving a place first and then placing the worker in it. The
// fixture's config gives the three types levels 1, 2 and 3, and the expected places follow from
// that order. The last two tests carry the same groups further, into a construction site that
// spends exoskeleton power and into a task queue filled from the free places.
struct StaffSlotsTest : test::ItemWorldTest {
  StaffSlotsTest() {
    kelmora::config().set("peeps", Value::record({{"worker", Value::record({{"level", 1}})},
                                                  {"engineer", Value::record({{"level", 2}})},
                                                  {"scientist", Value::record({{"level", 3}})}}));
    kelmora::config().set("exoskeleton_efficiency_multiplier", 500);
  }
  static int levelOf(const std::string& type) { return StaffSlot::levelOf(type); }
  std::shared_ptr<StaffPeep> peep(const std::string& type) {
    auto p = std::make_shared<StaffPeep>(type, levelOf(type));
    made.push_back(p);
    return p;
  }
  // A worker of the type reserved into the group and placed.
  std::shared_ptr<StaffPeep> hire(StaffSlots& group, const std::string& type) {
    auto p = peep(type);
    StaffSlotPtr slot = group.reservePlacing(type);
    EXPECT_TRUE(slot) << type;
    // A failed EXPECT does not stop the helper, and ASSERT cannot be used in a function that
    // returns a value, so this check keeps a null slot from being used. The worker is returned
    // either way.
    if (slot) group.placeStaff(slot, p);
    return p;
  }
  static StaffSlotsPtr group(Value record) {
    auto g = std::make_shared<StaffSlots>();
    g->initialize(record);
    return g;
  }
  // Shares ownership of the workers peep() makes, so they live as long as the fixture even when a
  // test drops the returned pointer, as hire(*three, "worker")->mood(1, 1) does.
  std::vector<std::shared_ptr<StaffPeep>> made;
};

TEST_F(StaffSlotsTest, AWorkerTakesItsOwnTypeElseTheNextLowerLevelNeverAHigherOne) {
  // Each case: the group, the workers reserved in turn, and the place type each one gets ("" for
  // none: the group does not accept it).
  struct Case {
    Value staff;
    std::vector<std::pair<std::string, std::string>> asks;
  };
  // The asks of a case build on one another. In the first, two scientists find no place of level
  // 3: one takes the engineer place, the next drops to a worker place. The worker then takes the
  // second worker place, and nothing is left for the last two asks.
  const Case cases[] = {
      {Value::record({{"worker", 2}, {"engineer", 1}}),
       {{"scientist", "engineer"}, {"scientist", "worker"}, {"worker", "worker"}, {"worker", ""}, {"engineer", ""}}},
      {Value::record({{"worker", 2}, {"engineer", 1}}), {{"worker", "worker"}, {"worker", "worker"}, {"worker", ""}}},
      {Value::record({{"engineer", 1}, {"scientist", 1}}),
       {{"worker", ""}, {"scientist", "scientist"}, {"scientist", "engineer"}, {"engineer", ""}}},
      {Value::record({{"worker", 1}, {"scientist", 1}}),
       {{"engineer", "worker"}, {"engineer", ""}, {"scientist", "scientist"}}},
  };
  for (const Case& c : cases) {
    StaffSlotsPtr g = group(c.staff);
    for (const auto& [asked, expected] : c.asks) {
      SCOPED_TRACE(asked + " -> " + expected);
      // Checked before reserving, so an ask that should be refused never reaches reservePlacing.
      ASSERT_EQ(g->acceptsStaff(asked), !expected.empty());
      if (expected.empty()) continue;
      StaffSlotPtr slot = g->reservePlacing(asked);
      ASSERT_TRUE(slot);
      EXPECT_EQ(slot->getType(), expected);
      EXPECT_EQ(slot->getLevel(), levelOf(expected));
    }
  }
}

TEST_F(StaffSlotsTest, SwitchedOffPlacesAreChargedFromTheHighestLevelDown) {
  StaffSlotsPtr g = group(Value::record({{"worker", 2}, {"engineer", 1}}));
  EXPECT_EQ(g->getTotalSlotSize(), 3);
  g->setNumDisabledSlots(1);
  EXPECT_EQ(g->getFreeSlotsOfType("engineer"), 0);
  EXPECT_EQ(g->getFreeSlotsOfType("worker"), 2);
  // Zero because the group has no scientist places at all; a scientist is still accepted below, on
  // a lower level's place.
  EXPECT_EQ(g->getFreeSlotsOfType("scientist"), 0);
  // Two workers of any fitting type are accepted in all, then none.
  ASSERT_TRUE(g->acceptsStaff("scientist"));
  // The charge is not tied to a particular place: the engineer place counted as off above, yet the
  // scientist gets it. The charge then moves to the worker places, leaving 2 - 1 = 1, which the
  // next worker takes.
  EXPECT_EQ(g->reservePlacing("scientist")->getType(), "engineer");
  ASSERT_TRUE(g->acceptsStaff("worker"));
  g->reservePlacing("worker");
  EXPECT_FALSE(g->acceptsStaff("worker"));
  EXPECT_FALSE(g->acceptsStaff("scientist"));
  // Places taken are never charged: the switched-off one now falls on the last free worker place.
  EXPECT_EQ(g->getFreeSlotsOfType("engineer"), 0);
  EXPECT_EQ(g->getFreeSlotsOfType("worker"), 0);

  // The number is capped at the group's total of 3, even with two places already reserved.
  g->setNumDisabledSlots(5);
  EXPECT_EQ(g->getNumDisabledSlots(), 3);
}

TEST_F(StaffSlotsTest, EachSwitchedOffPlaceFallsInTheHighestLevelsSlotFirst) {
  StaffSlotsPtr g = group(Value::record({{"scientist", 2}, {"worker", 1}}));
  const char* expected[] = {"scientist", "scientist", "worker"};
  for (const char* type : expected) {
    StaffSlotPtr slot = g->disableOneSlot();
    ASSERT_TRUE(slot) << type;
    EXPECT_EQ(slot->getType(), type);
  }
  // With all three places off there is no slot to return, and the failed call leaves the count at
  // 3.
  EXPECT_FALSE(g->disableOneSlot());
  EXPECT_EQ(g->getNumDisabledSlots(), 3);
}

TEST_F(StaffSlotsTest, AWorkerIsFoundInALowerLevelsPlaceAndAStrangerIsNot) {
  StaffSlotsPtr g = group(Value::record({{"worker", 1}, {"scientist", 1}}));
  auto scientist = peep("scientist");
  StaffSlotPtr workerSlot = g->getSlotOfType("worker");
  // Reserved on the slot itself, because the group would give a scientist its own free scientist
  // place and the lower-level case would not arise.
  workerSlot->reservePlacing();
  g->placeStaff(workerSlot, scientist);
  EXPECT_EQ(workerSlot->findContent(scientist), std::optional<std::size_t>(0));
  EXPECT_TRUE(g->removeStaff(scientist));
  EXPECT_TRUE(workerSlot->isEmpty());
  // A second removal finds nobody and reports false, as it does for a worker who was never placed.
  EXPECT_FALSE(g->removeStaff(scientist));
  EXPECT_FALSE(g->removeStaff(peep("engineer")));
  EXPECT_EQ(g->getNumOccupiedSlots(), 0);
}

TEST_F(StaffSlotsTest, EfficiencyCountsEmptyPlacesAndHappinessCountsPlacesOnTheWay) {
  StaffSlotsPtr pair = group(Value::record({{"worker", 2}}));
  auto worker = hire(*pair, "worker");
  worker->mood(1, 1);
  // One worker of efficiency 1 over two places gives 1 / 2; the empty place lowers the result.
  EXPECT_DOUBLE_EQ(pair->calculateEfficiency(), 0.5);
  auto exoskeleton = make<Exoskeleton>(Exoskeleton::TYPE);
  worker->setItem(exoskeleton);
  // The multiplier of 500 applies to the wearer's share: 500 * 1 / 2 = 250.
  EXPECT_DOUBLE_EQ(pair->calculateEfficiency(), 250);

  StaffSlotsPtr three = group(Value::record({{"worker", 2}, {"engineer", 1}}));
  // With nobody placed or on the way the average is 0, not a division by zero.
  EXPECT_DOUBLE_EQ(three->calculateAvarageHappiness(), 0);
  hire(*three, "worker")->mood(1, 1);
  hire(*three, "engineer")->mood(1.5, 1.7);
  three->reservePlacing("worker");  // on its way
  // The reserved place adds no happiness but counts in the divisor: (1 + 1.5) / 3. Over the two
  // workers present it would be 1.25.
  EXPECT_DOUBLE_EQ(three->calculateAvarageHappiness(), 2.5 / 3);
  // Efficiency uses the second mood values, over all three places: (1 + 1.7) / 3.
  EXPECT_DOUBLE_EQ(three->calculateEfficiency(), 2.7 / 3);
}

TEST_F(StaffSlotsTest, ADrainedExoskeletonSendsItsWearerOutOfTheSite) {
  player()->setPermanentTrigger(GameWorld::PERMANENT_TRIGGERS::ShipyardBuilt);
  auto site = place<fakes::FakeConstructionSite>("site", {4, 4});
  site->setStaff(Value::record({{"worker", 2}}), nullptr);
  auto wearer = peep("worker");
  auto plain = peep("worker");
  for (const auto& p : {wearer, plain}) {
    StaffSlotPtr slot = site->staff.reservePlacing("worker");
    site->placeStaff(slot, p);
  }
  auto exoskeleton = make<Exoskeleton>(Exoskeleton::TYPE);  // 17 of power
  wearer->setItem(exoskeleton);
  // Spending 16 of the 17 leaves 1, so the wearer stays and build returns false. The next unit
  // drains the exoskeleton, and that call returns true.
  EXPECT_FALSE(site->build(16));
  EXPECT_TRUE(wearer->_working);
  EXPECT_TRUE(site->build(1));
  EXPECT_FALSE(wearer->_working);
  EXPECT_EQ(site->calls.count("staffLeaves"), 1u);
  EXPECT_EQ(site->staff.getSlotOfType("worker")->getContent(),
            (std::vector<Slot::Content>{plain}));
  EXPECT_FALSE(site->build(1));  // empty exoskeletons spend nothing more
}

TEST_F(StaffSlotsTest, StaffTasksFollowTheFreePlaces) {
  TaskQueue queue;
  auto site = std::make_shared<fakes::FakeConstructionSite>("site", kelmora::MapPair{1, 1});
  StaffSlotsPtr g = group(Value::record({{"worker", 3}, {"engineer", 1}}));
  SlotUtil::CapacityMap types{{"worker", 3}, {"engineer", 1}};
  SlotUtil::TaskMap tasks;
  SlotUtil::fillWorkTasks(site, types, *g, tasks, queue, 7, true);
  ASSERT_EQ(queue.getSize(), 2u);
  for (const auto& [type, task] : tasks) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(isTaskOf<ConstructionTask>(task));
    EXPECT_EQ(task->getSlot(), g->getSlotOfType(type));
    EXPECT_EQ(task->getPriority(), 7);
  }
  EXPECT_EQ(tasks["worker"]->getCount(), 3);
  EXPECT_EQ(tasks["engineer"]->getCount(), 1);

  // Two workers on their way, one place switched off (the engineer's): the worker task counts the
  // one still free plus its two units in progress.
  auto walker = peep("worker");
  // Ordering and starting the task twice puts two of its three units in progress, even with the
  // same walker.
  for (int i = 0; i < 2; ++i) {
    tasks["worker"]->getTaskOrder(walker, queue);
    tasks["worker"]->start(walker);
  }
  g->setNumDisabledSlots(1);
  // Filling again with the same map updates the tasks in place: the queue still holds two, and the
  // engineer's stays there with a count of 0. The worker's count is 1 free + 2 in progress = 3, of
  // which getNumWork reports the 1 not yet taken.
  SlotUtil::fillWorkTasks(site, types, *g, tasks, queue, 7, true);
  EXPECT_EQ(queue.getSize(), 2u);
  EXPECT_EQ(tasks["worker"]->getCount(), 3);
  EXPECT_EQ(tasks["worker"]->getNumWork(), 1);
  EXPECT_EQ(tasks["engineer"]->getCount(), 0);

  SlotUtil::TaskMap plain;
  // An empty map makes the fill create a new task; with the priority and the last flag left out it
  // is a plain WorkTask.
  SlotUtil::fillWorkTasks(site, {{"worker", 3}}, *g, plain, queue);
  EXPECT_TRUE(isTaskOf<WorkTask>(plain["worker"]));
  EXPECT_FALSE(isTaskOf<ConstructionTask>(plain["worker"]));
}

}  // namespace
}  // namespace korvane
