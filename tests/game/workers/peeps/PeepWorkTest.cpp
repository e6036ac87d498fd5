// Workers in their workplaces, on construction sites, at home and blocked, and the first-time
// workers of the main warehouse, on the real map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/core/items/Exoskeleton.h"
#include "game/core/items/ItemFactory.h"
#include "game/workers/peeps/HomeFixture.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

// Puts workers into factories, construction sites and residences and steps them frame by frame,
// then checks visibility, position, status text and task stack after each change. The fake
// buildings record the calls made on them, so a test sees the building's side as well as the
// worker's. Going home, the builder's pause and the departure of first-time workers are all
// decided while the worker updates, so those tests pass time in counted frames instead of calling
// the decision directly. The last two tests set the number of houses through the economy ledger,
// without any house standing on the map.
class PeepWorkTest : public test::HomeWorldTest {};

TEST_F(PeepWorkTest, AFactoryHidesItsWorkerAndAConstructionSiteKeepsItInView) {
  struct Case {
    const char* name;
    bool site;
  };
  for (const Case& c : std::vector<Case>{{"factory", false}, {"site", true}}) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Building> workplace;
    if (c.site) {
      workplace = building<fakes::FakeBuildingSite>("site", MapPair{8, 30});
    } else {
      workplace = building<fakes::FakeProductionBuilding>("factory", MapPair{8, 30});
    }
    auto peep = worker();
    // Taken before the worker goes in, because leaving a factory must put it back on exactly this
    // spot.
    const auto where = peep->prop->getLoc();
    peep->startWorking(workplace);
    EXPECT_TRUE(peep->isWorking());
    EXPECT_EQ(peep->getWorkplace(), workplace);
    ASSERT_TRUE(peep->getLastWorkplacePos());
    EXPECT_EQ(peep->getLastWorkplacePos()->x, 8);
    EXPECT_EQ(peep->getLastWorkplacePos()->y, 30);
    // The worker's own flag, its body and its shadow are checked one by one, as all three have to
    // change together.
    EXPECT_EQ(peep->isVisible(), c.site);
    EXPECT_EQ(bodyShown(*peep), c.site);
    EXPECT_EQ(peep->getShadowProp()->getVisible(), c.site);

    peep->stopWorking(workplace);
    EXPECT_TRUE(peep->isVisible());
    EXPECT_TRUE(bodyShown(*peep));
    EXPECT_FALSE(peep->isWorking());
    EXPECT_FALSE(peep->getWorkplace());
    EXPECT_FALSE(peep->getLastWorkplacePos());
    EXPECT_EQ(peep->getStatusText(), "Idling");
    // No position is expected for the site: a builder stays in view and may move around there, so
    // there is no entry point to return to.
    if (!c.site) {
      EXPECT_EQ(peep->prop->getLoc().x, where.x) << "reappears where it went in";
      EXPECT_EQ(peep->prop->getLoc().y, where.y);
    }
    peep->destroy();
  }
}

TEST_F(PeepWorkTest, AWorkerWithAnExoskeletonShowsTheSuitInsteadOfItsBody) {
  auto peep = worker();
  auto exoskeleton = std::make_shared<Exoskeleton>();
  exoskeleton->initialize();
  peep->setItem(exoskeleton);
  // Hiding and showing again makes the worker choose its visible parts anew with the suit on. It
  // then counts as visible although its body stays hidden.
  peep->setVisible(false);
  peep->setVisible(true);
  EXPECT_FALSE(bodyShown(*peep));
  EXPECT_TRUE(peep->getShadowProp()->getVisible());
  peep->setShadowVisible(false);
  EXPECT_FALSE(peep->getShadowProp()->getVisible());
  EXPECT_TRUE(peep->isVisible());
}

TEST_F(PeepWorkTest, ABuilderStandsMoreThanASecondBeforeItWalksToANearbyCell) {
  // The site covers x 9..10, y 30..31; the worker stands next to it.
  auto site = building<fakes::FakeBuildingSite>("site", MapPair{10, 30}, MapPair{2, 2});
  const MapPair start{11, 32};
  const MapPair near{8, 32};   // 3 cells away: inside the radius
  const MapPair far{14, 36};   // 5 cells away
  // The far cell lies 3 across and 4 down from the start, so 5 in a straight line. The cell marked
  // 0 is about 3.6 away (3 across, 2 up) and fails on distance too. The start cell is listed at
  // distance 0, yet the walk must end at the near one, so standing still is no valid choice.
  site->surroundingCells = cellsAround({{start, 1}, {near, 1}, {far, 1}, {{8, 30}, 0}});
  auto peep = worker("worker", start);
  peep->startWorking(site);

  // Frames of 0.5 s: the time stood still is 0, 0.5 and exactly 1.0 at the start of the first
  // three frames; only the fourth begins with more than a second.
  for (int i = 1; i <= 3; ++i) {
    frame(*peep, 0.5);
    EXPECT_FALSE(peep->isWalking()) << "frame " << i;
  }
  // Three frames of 0.5 s have been added by now. The next frame finds 1.5, which is over a
  // second, sets the delay back to 0 and starts the walk.
  EXPECT_EQ(peep->getConstructAnimDelay(), 1.5);
  frame(*peep, 0.5);
  ASSERT_TRUE(peep->isWalking());
  EXPECT_EQ(peep->getConstructAnimDelay(), 0);
  EXPECT_EQ(peep->getPath()->back(), index(near.x, near.y)) << "the only reachable cell within 3";
  EXPECT_TRUE(peep->isVisible());

  // The limit of 400 frames, 20 s of walking, ends the loop for a worker that never arrives; the
  // assertion after it then fails.
  int walked = 0;
  while (peep->isWalking() && walked < 400) {
    frame(*peep, 0.05);
    ++walked;
  }
  ASSERT_FALSE(peep->isWalking());
  EXPECT_EQ(peep->getCellPos().x, near.x);
  EXPECT_EQ(peep->getCellPos().y, near.y);
  // Facing the site's centre (to the right of the worker on the screen).
  const auto loc = peep->prop->getLoc();
  const MapPair centre = map->getWorldPosFromCell(site->getCenterCellPos());
  // A second worker works out the expected angle from the point actually reached, so no screen
  // angle has to be written down here.
  auto probe = worker("worker", near);
  probe->_recalculateDirectionAngle(loc.x, loc.y, centre.x, centre.y);
  EXPECT_EQ(peep->getDirectionAngle(), probe->getDirectionAngle());
  EXPECT_TRUE(peep->isWorking());
}

TEST_F(PeepWorkTest, ABuilderWithNoCellInReachStaysAndTriesAgainASecondLater) {
  auto site = building<fakes::FakeBuildingSite>("site", MapPair{10, 30});
  // Each cell fails for one reason: the first is marked 1 but about 6.4 away, the second is only 2
  // away but marked 0.
  site->surroundingCells = cellsAround({{{15, 36}, 1}, {{13, 31}, 0}});
  auto peep = worker("worker", {11, 31});
  peep->startWorking(site);
  frames(*peep, 4, 0.5);  // the fourth frame looks and finds nothing
  EXPECT_FALSE(peep->isWalking());
  // A search that finds nothing resets the delay as well, so the worker waits out the full pause
  // again before the next look instead of searching in each frame.
  EXPECT_EQ(peep->getConstructAnimDelay(), 0);
  frames(*peep, 3, 0.5);
  EXPECT_EQ(peep->getConstructAnimDelay(), 1.5);
}

TEST_F(PeepWorkTest, AnUnreachableHomeBlocksItsResidentsUntilItCanBeReachedAgain) {
  auto house = home();
  auto factory = building<fakes::FakeProductionBuilding>("factory", MapPair{6, 30});
  auto peep = worker();
  house->addResident(peep);
  EXPECT_FALSE(peep->isBlocked());
  peep->startWorking(factory);
  // Set by hand so that the later check proves the block replaces the status of a worker that was
  // busy.
  peep->setStatus(Value("Working at factory"));

  house->setReachable(false);
  EXPECT_TRUE(peep->isBlocked());
  EXPECT_EQ(factory->calls.count("staffLeaves"), 1u);
  EXPECT_FALSE(peep->isWorking());
  EXPECT_FALSE(peep->isVisible());
  EXPECT_EQ(peep->getStatusText(), "Blocked: residence unreachable");
  // A blocked worker does not update at all.
  const double fed = peep->getTimeSinceLastConsumption();
  frames(*peep, 10, 1);
  EXPECT_EQ(peep->getTimeSinceLastConsumption(), fed);

  house->setReachable(true);
  EXPECT_FALSE(peep->isBlocked());
  EXPECT_TRUE(peep->isVisible());
  EXPECT_TRUE(bodyShown(*peep));
  EXPECT_EQ(peep->getStatusText(), "Blocked: residence unreachable") << "the status stays as it was";
  frame(*peep, 1);
  // Only the one second after the block is added; the ten blocked seconds are not made up for.
  EXPECT_EQ(peep->getTimeSinceLastConsumption(), fed + 1);

  // Moving into a house that cannot be reached blocks at once.
  auto cutOff = home({20, 40});
  // The field is set before anyone lives here, so the block can only come from moving in.
  cutOff->reachable = false;
  auto other = worker();
  cutOff->addResident(other);
  EXPECT_TRUE(other->isBlocked());
  EXPECT_FALSE(other->isVisible());
}

TEST_F(PeepWorkTest, AnIdleWorkerGoesHomeToRestUnlessItHasNoHomeOrWearsASuit) {
  struct Case {
    const char* name;
    bool goesHome;
  };
  for (const Case& c : std::vector<Case>{{"resident", true}, {"first-time worker", false}, {"exoskeleton", false}}) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    auto house = home();
    auto peep = worker();
    if (name == "first-time worker") {
      peep->_isFtuePeep = true;
    } else {
      house->addResident(peep);
    }
    if (name == "exoskeleton") {
      auto exoskeleton = std::make_shared<Exoskeleton>();
      exoskeleton->initialize();
      peep->setItem(exoskeleton);
    }
    // A new worker is resting, which counts as idle and keeps the idling timer still. Ending that
    // state lets the timer run.
    peep->stopIdling();
    frames(*peep, 8, 0.5);  // seven frames add up 3.5 s; the eighth goes
    if (!c.goesHome) {
      EXPECT_TRUE(peep->getTasks().empty());
      EXPECT_FALSE(peep->isIdle());
      peep->destroy();
      continue;
    }
    ASSERT_EQ(peep->getTasks().size(), 1u);
    auto goHome = peep->getTasks().back();
    EXPECT_TRUE(isTaskOf<GoHomeTask>(goHome));
    EXPECT_EQ(goHome->getBuilding(), house);
    // The eighth frame only puts the task on the stack. The next update makes it the current task
    // and starts the walk.
    EXPECT_EQ(goHome->getReserved(), 0) << "never started";
    frame(*peep, 0.5);
    EXPECT_EQ(peep->getCurrentTask(), goHome);
    EXPECT_TRUE(peep->isIdle());
    EXPECT_TRUE(peep->isWalking());

    // Home: the residence lets it rest, hidden.
    EXPECT_LT(walkUntil(*peep, [&] { return peep->isResting(); }), 2000);
    EXPECT_EQ(house->calls.count("cameToRest"), 1u);
    EXPECT_TRUE(peep->getTasks().empty());
    // The worker stays idle although the task is gone: resting counts as idle just as a current
    // walk home does.
    EXPECT_TRUE(peep->isResting());
    EXPECT_TRUE(peep->isIdle());
    EXPECT_FALSE(peep->isVisible());
    // New work makes it visible again.
    peep->stopIdling();
    EXPECT_TRUE(peep->isVisible());
    peep->destroy();
  }
}

TEST_F(PeepWorkTest, TheMainWarehouseBringsFirstTimeWorkersUntilTheColonyHasHouses) {
  struct Case {
    double houses;
    std::size_t workers;
  };
  // The limit is eight houses: with 7 the full ten workers still come, with 8 none do.
  for (const Case& c : std::vector<Case>{{0, 10}, {7, 10}, {8, 0}}) {
    SCOPED_TRACE(c.houses);
    GameWorld::instance().setPlayer(std::make_shared<Player>());
    ledger().deserialize(Value::record({{"numConstructedBuildings", Value::record({{"house_1", c.houses}})}}), {});
    auto main = mainWarehouse();
    // Counted before loading, so units already in the world do not disturb the comparison.
    const auto units = GameWorld::instance().getUnits().size();
    main->onDeserialized();
    ASSERT_EQ(main->ftuePeeps.size(), c.workers);
    EXPECT_EQ(GameWorld::instance().getUnits().size(), units + c.workers);
    for (const auto& peep : main->ftuePeeps) {
      EXPECT_TRUE(peep->_isFtuePeep);
      EXPECT_EQ(peep->getType(), "worker");
      EXPECT_FALSE(peep->getResidence());
      const MapPair cell = peep->getCellPos();
      EXPECT_TRUE((cell.x == 11 && cell.y == 30) || (cell.x == 10 && cell.y == 31)) << cell.x << "," << cell.y;
    }
    GameWorld::instance().removeMapObject(main);
  }
}

TEST_F(PeepWorkTest, AFirstTimeWorkerLeavesOnceEnoughHousesStandAndItIsFree) {
  auto main = mainWarehouse();
  auto peep = worker();
  // The flag, the warehouse's list and the world's units are filled by hand here, as the
  // warehouse's own loading step is not run. Leaving must clear the worker from both lists.
  peep->_isFtuePeep = true;
  main->ftuePeeps.push_back(peep);
  GameWorld::instance().addUnit(peep);
  auto crate = ItemFactory().create("fruit");
  peep->setItem(crate);
  frame(*peep, 0.1);
  // Eight houses are enough for it to leave, so from here on only the fruit it carries holds it
  // back.
  ledger().deserialize(Value::record({{"numConstructedBuildings", Value::record({{"house_1", 8}})}}), {});
  frames(*peep, 3, 0.1);
  EXPECT_TRUE(peep->isLoaded()) << "not while it carries something";
  peep->setItem(nullptr);
  frame(*peep, 0.1);
  EXPECT_FALSE(peep->isLoaded());
  EXPECT_TRUE(main->ftuePeeps.empty());
  EXPECT_EQ(main->calls.count("removeFtuePeep"), 1u);
  const auto& units = GameWorld::instance().getUnits();
  EXPECT_EQ(std::count(units.begin(), units.end(), peep), 0);
}

}  // namespace
}  // namespace korvane
