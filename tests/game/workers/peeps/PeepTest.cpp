// Workers on the real map: the figure and its events, path finding through the shared cache and
// path finder (a worker standing inside a building's footprint), the task stack's insertion
// positions, cancel and abort, going idle, and the first-time speed factor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/EconomyData.h"
#include "fakes/TestWorld.h"
#include "game/core/Player.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/peeps/PeepController.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

using test::HeldTask;

class TestPeep : public Peep {
 public:
  using Peep::Peep;
  int goneIdle = 0;

 protected:
  void _onGoneIdle() override { ++goneIdle; }
};

class Recorder : public kelmora::EventHandler {
 public:
  void handleEvent(const std::string& event, const kelmora::Args& args) override {
    seen.push_back(event + ":" + (args.empty() ? std::string() : args[0].toString()));
  }
  std::vector<std::string> seen;
};

class PeepTest : public test::WalkingTest {
 protected:
  // The world the workers ask, with the controllers of the core and the workers.
  std::shared_ptr<fakes::TestWorld> world = fakes::TestWorld::withControllers();

  void SetUp() override {
    WalkingTest::SetUp();
    if (IsSkipped()) return;
    kelmora::config().set("idling_duration", 3.5);
  }
  std::shared_ptr<TestPeep> makePeep(const std::string& type = "worker", MapPair cell = {2, 22}) {
    auto peep = std::make_shared<TestPeep>(ground, nullptr);
    peep->generateIdentity(type);
    peep->loadConfig(type, Value::record({{"speed", 1.5}, {"level", 1}}));
    const MapPair c = centre(cell.x, cell.y);
    peep->prop->setLoc(c.x, c.y);
    return peep;
  }
  // A stack of started tasks, bottom first.
  std::vector<std::shared_ptr<HeldTask>> giveTasks(const std::shared_ptr<Peep>& peep, int n) {
    std::vector<std::shared_ptr<HeldTask>> tasks;
    for (int i = 0; i < n; ++i) {
      auto t = std::make_shared<HeldTask>(nullptr);
      tasks.push_back(t);
      peep->getTasks().push_back(t);
      t->start(peep);
    }
    return tasks;
  }
  bool inFootprint(kelmora::MapIndex i, const std::shared_ptr<kelmora::MapObject>& o) {
    for (const MapPair& c : map->getCellIndices(o->getCellPos(), o->getCellSize())) {
      if (map->getObjectMapIndexFromCell(c) == i) return true;
    }
    return false;
  }
};

TEST_F(PeepTest, TheFigureShowsTheLookAndBirthAndDeathAreAnnounced) {
  auto recorder = std::make_shared<Recorder>();
  kelmora::Events::instance().addEventHandler(recorder, {Peep::PEEP_BORN_EVENT, Peep::PEEP_DIED_EVENT});
  auto peep = makePeep("scientist");
  auto controller = peep->getAnimationController(Peep::ANIM_CONTROLLER);
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->getParts(), std::vector<std::string>{peep->getLook()["animation"].asString()});
  ASSERT_TRUE(peep->getShadowProp());
  EXPECT_EQ(peep->getPriority(), Peep::DEFAULT_PRIORITY);
  EXPECT_EQ(peep->getType(), "scientist");
  EXPECT_EQ(peep->getLevel(), 1);
  EXPECT_TRUE(peep->isResting());
  peep->destroy();
  peep->destroy();
  EXPECT_FALSE(peep->prop);
  EXPECT_EQ(recorder->seen, (std::vector<std::string>{"peep_born:scientist", "peep_died:scientist"}));
}

TEST_F(PeepTest, AWorkerInsideABuildingWalksOutButNoOtherSearchCrossesTheBuilding) {
  auto building = kelmora::test::mapObject(map->getObjectLayer(), "block", 3, 3);
  ASSERT_TRUE(map->addMapObject(building, {6, 24}));  // covers x 4..6, y 24..26

  auto inside = makePeep("worker", {5, 25});
  auto path = inside->_createPathTo({10, 25});
  ASSERT_TRUE(path);
  EXPECT_EQ(path->front(), index(5, 25));
  EXPECT_EQ(path->back(), index(10, 25));
  EXPECT_FALSE(pathfinder->isWhitelistInUse());
  // The cache has the path under (start, target).
  auto cached = pathCache->getPath(Value(index(5, 25)), Value(index(10, 25)));
  ASSERT_TRUE(cached);
  EXPECT_EQ(*cached, *path);

  // A worker on a free cell searches without the building's cells.
  auto outside = makePeep("worker", {2, 25});
  auto around = outside->_createPathTo({8, 25});
  ASSERT_TRUE(around);
  for (auto i : *around) EXPECT_FALSE(inFootprint(i, building)) << map->getCellFromObjectMapIndex(i).x;

  // Without the whitelist a worker in the middle of the footprint has no way out at all.
  EXPECT_FALSE(pathfinder->getPath({5, 25}, {10, 25}));
}

TEST_F(PeepTest, ALaterSearchOfTheSamePairComesFromTheCache) {
  auto peep = makePeep("worker", {1, 21});
  auto first = peep->_createPathTo({6, 23});
  ASSERT_TRUE(first);
  // Whatever the path finder would answer now, the cached path is served.
  pathfinder->setFilterFunc([](double, double) { return false; });
  auto second = peep->_createPathTo({6, 23});
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);
  // The reverse route is served reversed.
  const MapPair end = centre(6, 23);
  peep->prop->setLoc(end.x, end.y);
  auto back = peep->_createPathTo({1, 21});
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, kelmora::MapPath(first->rbegin(), first->rend()));
}

TEST_F(PeepTest, StopTasksReturnsWhereTheInterruptingTasksGo) {
  struct Case {
    const char* what;
    int tasks;
    bool abort;
    std::vector<int> mustFinish;  // positions from 1, bottom first
    std::size_t position;
    std::size_t left;
  };
  const std::vector<Case> cases{
      {"nothing to do", 0, false, {}, 1, 0},
      {"three tasks kept", 3, false, {}, 4, 3},
      {"three tasks aborted", 3, true, {}, 1, 0},
      {"aborted but one must be finished", 3, true, {2}, 2, 1},
      {"aborted, two must be finished", 4, true, {1, 4}, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto peep = makePeep();
    auto tasks = giveTasks(peep, c.tasks);
    for (int m : c.mustFinish) tasks[m - 1]->mustFinishHard = true;
    EXPECT_EQ(peep->stopTasks(c.abort), c.position);
    EXPECT_EQ(peep->getTasks().size(), c.left);
    EXPECT_FALSE(peep->isResting());
    EXPECT_FALSE(peep->isWalking());
    for (const auto& t : tasks) {
      const bool kept = std::find(peep->getTasks().begin(), peep->getTasks().end(), t) != peep->getTasks().end();
      if (!c.abort || t->mustFinishHard) {
        EXPECT_TRUE(kept);
        EXPECT_EQ(t->getReserved(), 1);
        EXPECT_EQ(t->givenBack, 0);
      } else {
        EXPECT_FALSE(kept);
        EXPECT_EQ(t->getReserved(), 0);
        EXPECT_EQ(t->givenBack, 1);
        // The unit is open work again.
        EXPECT_EQ(t->getCount(), 1);
      }
    }
    // Tasks that stay keep the stack's order, and the current task is cleared.
    EXPECT_FALSE(peep->getCurrentTask());
  }
}

TEST_F(PeepTest, AbortingATaskHeldTwiceGivesBackBothUnits) {
  auto peep = makePeep();
  auto task = std::make_shared<HeldTask>(nullptr, nullptr, 2.0);
  peep->getTasks() = {task, task};
  task->start(peep);
  task->start(peep);
  EXPECT_EQ(peep->stopTasks(true), 1u);
  EXPECT_TRUE(peep->getTasks().empty());
  EXPECT_EQ(task->getReserved(), 0);
  EXPECT_TRUE(task->getPeeps().empty());
  EXPECT_EQ(task->givenBack, 2);
  EXPECT_EQ(task->getCount(), 2);
  EXPECT_EQ(peep->getStatusText(), "Idling");
}

TEST_F(PeepTest, ACancelledTaskTakesTheRestOfTheRouteWithItExceptWhatMustBeFinished) {
  auto peep = makePeep();
  auto tasks = giveTasks(peep, 3);
  tasks[0]->mustFinishHard = true;
  auto other = makePeep();
  tasks[1]->start(other);
  tasks[1]->addCount(1);

  EXPECT_TRUE(tasks[1]->cancel(false));
  // Only the unit the other worker kept is gone too; both workers were told.
  EXPECT_EQ(tasks[1]->getReserved(), 0);
  EXPECT_EQ(tasks[1]->getCount(), 0);
  EXPECT_EQ(tasks[1]->givenBack, 2);
  EXPECT_EQ(peep->getTasks(), (std::vector<TaskPtr>{tasks[0]}));
  EXPECT_EQ(tasks[2]->getReserved(), 0);
  EXPECT_EQ(tasks[2]->getCount(), 0);
  EXPECT_EQ(tasks[0]->getReserved(), 1);
  EXPECT_EQ(peep->getStatusText(), "Idling");
  EXPECT_TRUE(other->getTasks().empty());
}

TEST_F(PeepTest, StoppingIdlingDropsACurrentGoHomeTask) {
  auto peep = makePeep();
  auto home = std::make_shared<GoHomeTask>(nullptr);
  peep->getTasks().push_back(home);
  peep->update(0.1);  // starts it; with no reachable building it goes nowhere
  EXPECT_EQ(peep->getCurrentTask(), home);
  EXPECT_TRUE(peep->isIdle());
  EXPECT_EQ(peep->getStatusText(), "Going home to rest");
  peep->stopIdling();
  EXPECT_TRUE(peep->getTasks().empty());
  EXPECT_FALSE(peep->getCurrentTask());
  EXPECT_FALSE(peep->isIdle());
}

TEST_F(PeepTest, APausedDispatcherHoldsNewWalksBack) {
  auto peep = makePeep();
  auto home = std::make_shared<GoHomeTask>(nullptr);
  peep->getTasks().push_back(home);
  auto& dispatcher = *GameWorld::instance().getPeepController();
  dispatcher.pause();
  frame(*peep, 0.1);
  EXPECT_FALSE(peep->getCurrentTask());
  dispatcher.resume();
  frame(*peep, 0.1);
  EXPECT_EQ(peep->getCurrentTask(), home);
}

TEST_F(PeepTest, AWorkerWithNothingToDoGoesHomeOnceIdlingDurationHasPassed) {
  auto peep = makePeep();
  // Resting counts as idle: no timer.
  for (int i = 0; i < 10; ++i) frame(*peep, 0.5);
  EXPECT_EQ(peep->goneIdle, 0);
  peep->stopIdling();
  int frames = 0;
  while (peep->goneIdle == 0 && frames < 20) {
    frame(*peep, 0.5);
    ++frames;
  }
  EXPECT_EQ(frames, 8);  // seven frames add up 3.5 s; the eighth sees it
  EXPECT_EQ(peep->getIdlingTimer(), 0);
  EXPECT_EQ(peep->getStatusText(), "Idling");
}

TEST_F(PeepTest, EveryWorkerCountsInThePopulationUntilItIsDestroyed) {
  GameWorld::instance().setPlayer(std::make_shared<Player>());
  auto& ledger = *GameWorld::instance().getPlayer()->getEconomy();
  const double before = ledger.getPopulation();
  kelmora::config().set("ftue_speed_multipliers",
                        kelmora::json::decode(R"([{"population": 1, "multiplier": 1.5}, {"population": 0, "multiplier": 2}])"));
  auto first = makePeep();
  EXPECT_EQ(ledger.getPopulation(), before + 1);
  EXPECT_DOUBLE_EQ(first->getSpeed(), 1.5 * 2);
  auto second = makePeep();
  EXPECT_EQ(ledger.getPopulation(), before + 2);
  EXPECT_DOUBLE_EQ(first->getSpeed(), 1.5 * 1.5);
  second->destroy();
  second->destroy();
  EXPECT_EQ(ledger.getPopulation(), before + 1);
}

// A colony torn down for a load loses its workers from the count, but no one hears of deaths:
// a quest or a dialogue reacting to "peep_died" or to the population's fall would run on every load.
TEST_F(PeepTest, AColonyTeardownCountsItsWorkersOutWithoutAnnouncingDeaths) {
  GameWorld::instance().setPlayer(std::make_shared<Player>());
  auto& ledger = *GameWorld::instance().getPlayer()->getEconomy();
  const double before = ledger.getPopulation();
  auto kept = makePeep();
  auto recorder = std::make_shared<Recorder>();
  kelmora::Events::instance().addEventHandler(recorder, {Peep::PEEP_DIED_EVENT, EconomyData::EVENTS::POPULATION_DELTA});
  world->addUnit(makePeep());
  world->addUnit(makePeep("scientist"));
  recorder->seen.clear();
  world->destroyColonyObjects();
  EXPECT_TRUE(world->getUnits().empty());
  EXPECT_EQ(ledger.getPopulation(), before + 1);
  EXPECT_TRUE(recorder->seen.empty());
  // Outside a teardown a worker's end is announced as before.
  kept->destroy();
  EXPECT_EQ(ledger.getPopulation(), before);
  EXPECT_EQ(recorder->seen, (std::vector<std::string>{"population_delta:-1", "peep_died:worker"}));
}

TEST_F(PeepTest, SmallColoniesWalkFaster) {
  kelmora::config().set("ftue_speed_multipliers", kelmora::json::decode(R"([
    {"population": 40, "multiplier": 1}, {"population": 35, "multiplier": 1.15},
    {"population": 30, "multiplier": 1.33}, {"population": 25, "multiplier": 1.5},
    {"population": 20, "multiplier": 1.66}, {"population": 15, "multiplier": 1.75},
    {"population": 10, "multiplier": 1.9}, {"population": 0, "multiplier": 2}])"));
  struct Case {
    double population, factor;
  };
  for (const Case& c : std::vector<Case>{{41, 1}, {40, 1.15}, {36, 1.15}, {35, 1.33}, {11, 1.9}, {10, 2}, {1, 2}, {0, 1}}) {
    EXPECT_EQ(Peep::getFtueSpeedMultiplier(c.population), c.factor) << c.population;
  }
  kelmora::config().set("ftue_speed_multipliers", Value());
  EXPECT_EQ(Peep::getFtueSpeedMultiplier(5), 1);
}

}  // namespace
}  // namespace korvane
