// Hunger, meals, happiness and the work rate of workers on the real map, with a residence serving
// from its food stock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/FakeWorkplaces.h"
#include "game/core/items/Exoskeleton.h"
#include "game/workers/peeps/HomeFixture.h"
#include "kelmora/foundation/events/Events.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

// Steps workers through simulated frames and checks the circle from hunger to meal and back. A
// timer on the worker counts up to 260 s, or more with a bonus, and then an eat task aimed at its
// residence joins its stack. On arrival the residence serves from its stock, and the end of the
// meal sets the timer back to 0. The share of foods served joins a short list of recent meals,
// whose mean gives happiness, mood and work rate. A worker has to be added to a house before its
// frames run, and some tests call simulateEating or cameToEat directly to skip the wait and the
// walk.
class PeepHungerTest : public test::HomeWorldTest {};

TEST_F(PeepHungerTest, HappinessIsTheMeanOfTheLastMealsAndGivesTheWorkRate) {
  struct Case {
    std::string type;
    std::vector<double> meals;
    double happiness, efficiency;
    std::string mood;
  };
  // The expected rate is the type's own rate times a mood factor: 1.2 when happy, 1 when well fed,
  // 0.5 when hungry. An engineer's own rate is 1.7, hence 2.04 happy and 0.85 hungry. A worker
  // without meals counts as fully happy.
  const std::vector<Case> cases = {
      {"worker", {}, 1, 1.2, "Happy"},
      {"engineer", {}, 1, 2.04, "Happy"},
      {"scientist", {}, 1, 2.4, "Happy"},
      {"worker", {1, 0, 0.5}, 0.5, 1, "Well fed"},
      {"worker", {0.49}, 0.49, 0.5, "Hungry"},
      {"engineer", {0.3}, 0.3, 0.85, "Hungry"},
      {"scientist", {0.75}, 0.75, 2, "Well fed"},
      {"worker", {1, 1}, 1, 1.2, "Happy"},
      // A fourth meal drops the oldest of the three kept.
      {"worker", {0, 1, 1, 1}, 1, 1.2, "Happy"},
      {"worker", {1, 0, 0, 0}, 0, 0.5, "Hungry"},
  };
  for (const Case& c : cases) {
    auto peep = worker(c.type);
    for (double meal : c.meals) peep->simulateEating(meal);
    SCOPED_TRACE(c.type + " after " + std::to_string(c.meals.size()) + " meals");
    // The cap matters for the mean: with all four of {0, 1, 1, 1} kept, happiness would be 0.75
    // and the mood "Well fed" instead of "Happy".
    EXPECT_LE(peep->getSupplyLevels().size(), 3u);
    EXPECT_DOUBLE_EQ(peep->getHappiness(), c.happiness);
    EXPECT_DOUBLE_EQ(peep->getEfficiency(), c.efficiency);
    EXPECT_EQ(peep->getMood(), c.mood);
  }
  // The limits belong to the upper band: exactly 0.5 is already "Well fed", and the 0.49 rows
  // above sit just below it.
  EXPECT_EQ(Peep::getMoodStringFromHappiness(0.4999), "Hungry");
  EXPECT_EQ(Peep::getMoodStringFromHappiness(0.5), "Well fed");
  EXPECT_EQ(Peep::getMoodStringFromHappiness(1), "Happy");
}

TEST_F(PeepHungerTest, OnlyAPoweredExoskeletonCountsItsOwnRate) {
  auto peep = worker("engineer");
  // A meal of 0 makes the engineer hungry, so its own rate of 1.7 * 0.5 = 0.85 can't be mistaken
  // for the exoskeleton's 500.
  peep->simulateEating(0);
  auto exoskeleton = std::make_shared<Exoskeleton>();
  exoskeleton->initialize();
  peep->setItem(exoskeleton);
  EXPECT_EQ(peep->getEfficiency(), 500);
  // The item stays in the worker's hands and just loses its power. The rate must follow without
  // another setItem, so it has to be worked out from the item's present state.
  exoskeleton->deserialize(Value::record({{"power", 0}}), {});
  EXPECT_DOUBLE_EQ(peep->getEfficiency(), 0.85);
}

TEST_F(PeepHungerTest, AWorkerGetsHungryAtThePeriodScaledByTheWonderBonus) {
  struct Case {
    const char* name;
    double bonus;  // added to 1; 0 means no completed stage
    int period;
  };
  for (const Case& c : std::vector<Case>{{"no bonus", 0, 260}, {"hunger_time 1.5", 0.5, 390}}) {
    SCOPED_TRACE(c.name);
    GameWorld::instance().setPlayer(std::make_shared<Player>());
    kelmora::config().set("wonder_bonuses", Value::record({{"slow_digestion_stage", Value::record({{"hunger_time", c.bonus}})}}));
    // The first case fires no event and keeps the factor at 1. The second completes the stage, so
    // the factor is 1 + 0.5 and the period 260 * 1.5 = 390.
    if (c.bonus != 0) kelmora::Events::instance().fire("stage_completed", Value("slow_digestion_stage"));
    auto house = home();
    auto peep = worker();
    house->addResident(peep);
    // Stops one frame short of the period, at 259 or 389, so that the next single frame pins the
    // exact moment hunger begins.
    frames(*peep, c.period - 1, 1);
    EXPECT_FALSE(peep->getEatTask());
    EXPECT_FALSE(peep->isHungry());
    frame(*peep, 1);
    ASSERT_TRUE(peep->getEatTask()) << "hungry on the frame that reaches the period";
    EXPECT_TRUE(peep->isGoingToEat());
    EXPECT_EQ(peep->getEatTask()->getBuilding(), house);
    EXPECT_EQ(peep->getTasks(), (std::vector<TaskPtr>{peep->getEatTask()}));
    EXPECT_FALSE(peep->isResting());
    // Never queued, never started.
    EXPECT_EQ(peep->getEatTask()->getReserved(), 0);
    frame(*peep, 1);
    EXPECT_EQ(peep->getTasks().size(), 1u) << "one eat task at a time";
    peep->destroy();
  }
}

TEST_F(PeepHungerTest, WhereAWorkerIsDecidesWhetherHungerSendsItHome) {
  struct Case {
    const char* name;
    bool hungry;  // takes an eat task
    bool leaves;  // its workplace lets it go
  };
  const std::vector<Case> cases = {
      {"idle", true, false},
      {"in a factory", true, true},
      {"on a construction site", false, false},
      {"wearing an exoskeleton", false, false},
      {"a first-time worker", false, false},
      {"in battle", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    auto house = home();
    auto factory = building<fakes::FakeProductionBuilding>("factory", MapPair{6, 30});
    auto site = building<fakes::FakeBuildingSite>("site", MapPair{6, 34});
    auto peep = worker();
    house->addResident(peep);
    if (name == "in a factory") peep->startWorking(factory);
    if (name == "on a construction site") peep->startWorking(site);
    if (name == "wearing an exoskeleton") {
      auto exoskeleton = std::make_shared<Exoskeleton>();
      exoskeleton->initialize();
      peep->setItem(exoskeleton);
    }
    if (name == "a first-time worker") peep->_isFtuePeep = true;
    if (name == "in battle") peep->_inBattle = true;
    // One frame past the default period of 260, so a worker free to go has already taken its eat
    // task.
    frames(*peep, 261, 1);
    EXPECT_EQ(static_cast<bool>(peep->getEatTask()), c.hungry);
    // The factory stands on the map in every case, so a count of 0 also shows that hunger
    // elsewhere doesn't call it.
    EXPECT_EQ(factory->calls.count("staffLeaves"), c.leaves ? 1u : 0u);
    if (c.leaves) {
      EXPECT_FALSE(peep->isWorking());
    }
    // Two kinds of exemption differ here. A first-time worker and one in battle have their timer
    // held at 0, while on a construction site or in an exoskeleton it runs on to 261 and just no
    // eat task is taken.
    const bool timerRuns = name != "a first-time worker" && name != "in battle";
    EXPECT_EQ(peep->getTimeSinceLastConsumption(), timerRuns ? 261 : 0);
    peep->destroy();
  }
}

TEST_F(PeepHungerTest, TheResidenceServesWhatItsStockHasAndTheMealEndsTheHunger) {
  auto house = home();
  house->stock("fruit", 3);
  house->stock("veggie", 1);
  auto peep = worker();
  house->addResident(peep);
  frames(*peep, 260, 1);
  ASSERT_TRUE(peep->getEatTask());

  // It walks home, where the residence serves the meal.
  EXPECT_LT(walkUntil(*peep, [&] { return peep->isEating(); }), 2000);
  EXPECT_EQ(house->calls.count("cameToEat"), 1u);
  EXPECT_TRUE(peep->getTasks().empty());
  // The meal takes one unit of each food in stock, however much there is: fruit goes from 3 to 2,
  // veggie from 1 to 0.
  EXPECT_EQ(house->stockOf("fruit"), 2);
  EXPECT_EQ(house->stockOf("veggie"), 0);
  EXPECT_TRUE(peep->isEating());
  EXPECT_FALSE(peep->isGoingToEat());
  EXPECT_FALSE(peep->isVisible());
  EXPECT_EQ(peep->getStatusText(), "Eating food");
  // Two of the three foods a worker eats: 2/3 of the four-second meal, of which the arrival frame
  // (0.05 s) has already counted off its share.
  EXPECT_DOUBLE_EQ(peep->getEatingDuration() + 0.05, 4.0 * 2 / 3);
  EXPECT_DOUBLE_EQ(peep->getHappiness(), 2.0 / 3);

  // About 2.617 s of the meal are left on arrival (2.667 - 0.05). Five frames of 0.5 s use up 2.5
  // of them, so the worker still eats, and the sixth frame ends the meal.
  frames(*peep, 5, 0.5);
  EXPECT_TRUE(peep->isEating());
  EXPECT_GE(peep->getTimeSinceLastConsumption(), 262.5) << "the timer counts on during the meal";
  frame(*peep, 0.5);
  EXPECT_FALSE(peep->isEating());
  EXPECT_TRUE(peep->isVisible());
  EXPECT_EQ(peep->getTimeSinceLastConsumption(), 0);
  EXPECT_FALSE(peep->isHungry());
}

TEST_F(PeepHungerTest, AnEmptyStockGivesAMealOfNothingThatEndsOnTheNextFrame) {
  auto house = home();
  auto peep = worker();
  house->addResident(peep);
  // With this full meal first, the empty one shows up as a real 0 in the list: (1 + 0) / 2 = 0.5.
  // Were it left out, happiness would stay at 1.
  peep->simulateEating(1);
  house->cameToEat(peep);
  EXPECT_TRUE(peep->isEating());
  EXPECT_EQ(peep->getEatingDuration(), 0);
  EXPECT_DOUBLE_EQ(peep->getHappiness(), 0.5);
  frame(*peep, 0.1);
  EXPECT_FALSE(peep->isEating());
  EXPECT_EQ(peep->getTimeSinceLastConsumption(), 0);
}

TEST_F(PeepHungerTest, AnEatTaskFollowsTheResidenceIntoItsUpgrade) {
  auto house = home();
  auto peep = worker();
  house->addResident(peep);
  frames(*peep, 260, 1);
  ASSERT_TRUE(peep->getEatTask());
  auto upgraded = home({20, 40});
  // The eat task was made for the old house. Both the residence and the target of the task already
  // held have to change, or the worker would head for the old building.
  peep->onResidenceUpgraded(upgraded);
  EXPECT_EQ(peep->getResidence(), upgraded);
  EXPECT_EQ(peep->getEatTask()->getBuilding(), upgraded);
}

TEST_F(PeepHungerTest, AbortingTheRestOfTheStackKeepsTheOneEatTask) {
  auto house = home();
  auto peep = worker();
  house->addResident(peep);
  // An errand at a building with no reachable cell: the worker keeps it and tries every frame.
  auto nowhere = building<fakes::FakeBuilding>("nowhere", MapPair{30, 55});
  auto errand = std::make_shared<test::HeldTask>(nowhere);
  errand->addCount(1);
  peep->getTasks().push_back(errand);
  errand->start(peep);
  frames(*peep, 260, 1);
  ASSERT_TRUE(peep->getEatTask());
  const TaskPtr eat = peep->getEatTask();
  // The eat task goes to the back of the list, above the errand, which stays in place underneath.
  EXPECT_EQ(peep->getTasks(), (std::vector<TaskPtr>{errand, eat}));

  // An abort lets the errand go and passes the never-started eat task by.
  peep->stopTasks(true);
  EXPECT_EQ(errand->givenBack, 1);
  EXPECT_EQ(peep->getTasks(), std::vector<TaskPtr>{eat});
  frame(*peep, 1);
  // Compares the task object itself. The worker is still hungry after the abort, so a forgotten
  // task could be replaced by a new one on this frame.
  EXPECT_EQ(peep->getEatTask(), eat);
  EXPECT_EQ(peep->getTasks(), std::vector<TaskPtr>{eat}) << "no second eat task";
}

TEST_F(PeepHungerTest, AHungryWorkerLeavesItsFactoryAndItsPlaceIsOpenAgain) {
  auto queue = GameWorld::instance().getMainTaskQueue();
  // The main queue belongs to the shared game world. It is emptied here and again at the end, so
  // no work crosses from one test into another.
  queue->removeAllTasks();
  auto house = home();
  house->stock("fruit", 1);
  house->stock("veggie", 1);
  house->stock("water", 1);
  auto factory = building<fakes::FakeStaffedFactory>("factory", MapPair{8, 34});
  factory->surroundingCells = cellsAround({{{9, 34}, 1}});
  factory->setStaff(Value::record({{"worker", 1}}), queue);
  auto peep = worker();
  house->addResident(peep);

  // As the dispatcher hands the work out: the route loaded reversed and started.
  TaskPtr work = factory->workTasks["worker"];
  auto order = work->getTaskOrder(peep, *queue);
  ASSERT_TRUE(order);
  peep->stopIdling();
  // The back of the list is the top of the stack, so the first step of the route has to come last.
  // The loop below still starts the steps in route order.
  peep->setTasks({order->rbegin(), order->rend()});
  for (const TaskPtr& t : *order) t->start(peep);
  EXPECT_LT(walkUntil(*peep, [&] { return peep->isWorking(); }), 2000);
  EXPECT_FALSE(peep->isVisible());
  EXPECT_EQ(work->getNumWork(), 0);

  // 260 s at work are enough to reach the period, whatever the walk has already counted.
  frames(*peep, 260, 1);
  EXPECT_FALSE(peep->isWorking());
  EXPECT_TRUE(peep->isVisible());
  EXPECT_EQ(work->getNumWork(), 1) << "the place is open to other workers again";
  EXPECT_LT(walkUntil(*peep, [&] { return peep->isEating(); }), 2000);
  // One unit of each of the three foods was stocked, so the share is 3/3 and the single meal gives
  // a mean of 1.
  EXPECT_DOUBLE_EQ(peep->getHappiness(), 1);
  queue->removeAllTasks();
}

}  // namespace
}  // namespace korvane
