// The worker's side of a ground battle on the colony map, against a small hive without aliens: the
// route that stores what it carries and arms it, the walk in by an entrance and about the hive,
// the shot's visuals during a walk, leaving battle, a used-up weapon, death and the lack of
// oxygen. Headless, frames stepped on the engine's manual clock, in the shell's test world.
#include <gtest/gtest.h>

#include "fakes/FakeHomes.h"
#include "game/battle/BattleController.h"
#include "game/workers/units/BattleObject.h"
#include "game/core/items/Weapon.h"
#include "game/colony/objects/HiveTestSupport.h"
#include "game/battle/BattleWorldTest.h"
#include "kelmora/foundation/events/Events.h"

namespace korvane {
namespace {

using fakes::FakeWarehouse;
using kelmora::MapPair;
using kelmora::Value;

struct Heard : kelmora::EventHandler {
  void handleEvent(const std::string& event, const kelmora::Args& args) override {
    events.push_back(event);
    if (!args.empty()) with.push_back(args[0].as<kelmora::Object>());
  }
  std::vector<std::string> events;
  std::vector<kelmora::ObjectPtr> with;
};

class PeepBattleTest : public test::BattleWorldTest {
 protected:
  // A small hive without aliens anchored at the grid cell, as after a load.
  std::shared_ptr<AlienHive> hive(MapPair at = {30, 30}) {
    return test::restoreHive(*colony->map, test::hiveRecord("small_hive", test::alienCounts(0, 0)), at);
  }
  std::shared_ptr<Weapon> blaster(double bullets = 3) {
    auto w = std::dynamic_pointer_cast<Weapon>(ItemFactory().create("blaster"));
    Value record = w->serialize();
    record.set("bullets", bullets);
    w->deserialize(record, Value());
    return w;
  }
  // The battle's start for one warrior: its tasks stopped with abort, the attack order inserted
  // where stopping said, one entry after the other at the same place so the first ends on top.
  std::vector<TaskPtr> sendIntoBattle(const std::shared_ptr<Peep>& p, const std::shared_ptr<AlienHive>& h) {
    const std::size_t at = p->stopTasks(true);
    auto attack = std::make_shared<AttackTask>(h);
    const std::vector<TaskPtr> order = attack->getTaskQueue(p);
    for (const auto& task : order) p->getTasks().insert(p->getTasks().begin() + static_cast<std::ptrdiff_t>(at - 1), task);
    p->setInBattle(true);
    p->setTargetHive(h);
    return order;
  }
  std::shared_ptr<fakes::FakeHome> home(const std::shared_ptr<Peep>& p) {
    auto h = put<fakes::FakeHome>("house_1", {4, 30});
    h->addResident(p);
    p->setResidence(h);
    return h;
  }
  std::shared_ptr<BattleObject> lastBattleObject() {
    const auto& objects = battles().getBattleObjects();
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<BattleObject>(objects.back());
  }
};

TEST_F(PeepBattleTest, TheBattleRouteStoresWhatTheWorkerCarriesThenArmsItAtTheNearestArmoury) {
  struct Case {
    const char* name;
    bool carries, storeHasRoom, otherTask;
    std::vector<std::string> route;
    bool itemDestroyed;
  };
  const char* in = "korvane.game.tasks.InputTask";
  const char* out = "korvane.game.tasks.OutputTask";
  const char* attack = "korvane.game.tasks.AttackTask";
  const Case cases[] = {
      {"carrying: stored first", true, true, false, {in, out, attack}, false},
      {"no room for it: thrown away", true, false, false, {out, attack}, true},
      {"a task still to finish: no store task", true, true, true, {out, attack}, false},
      {"empty-handed", false, true, false, {out, attack}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    auto store = put<FakeWarehouse>("store", {8, 8});
    if (!c.storeHasRoom) store->maxItemsPerType = 0;
    auto nearArmoury = put<FakeWarehouse>("armoury", {12, 12});
    nearArmoury->slotOf("blaster")->reservePlacing();
    nearArmoury->slotOf("blaster")->placeContent(blaster());
    auto farArmoury = put<FakeWarehouse>("far_armoury", {34, 34});
    farArmoury->slotOf("blaster")->reservePlacing();
    farArmoury->slotOf("blaster")->placeContent(blaster());
    nearArmoury->maxItems = farArmoury->maxItems = 1;  // full: they take nothing else
    auto h = hive();
    auto p = peep({10, 10});
    ItemPtr crate = c.carries ? ItemFactory().create("dust") : nullptr;
    if (crate) p->setItem(crate);
    if (c.otherTask) {
      // A delivery to a warehouse already under way, which even an abort lets finish.
      auto site = put<FakeWarehouse>("depot", {6, 12});
      auto delivery = std::make_shared<InputTask>(site, site->slotOf("dust"), 1);
      delivery->start(p);
      p->setTasks({delivery});
      p->update(0);
    }
    const auto route = sendIntoBattle(p, h);
    std::vector<std::string> kinds;
    for (const auto& t : route) kinds.push_back(t->className());
    EXPECT_EQ(kinds, c.route);
    for (const auto& t : route) EXPECT_EQ(t->getReserved(), 1) << t->className();  // all started
    // The first of the order runs first, after a delivery under way.
    const auto& stack = p->getTasks();
    ASSERT_EQ(stack.size(), route.size() + (c.otherTask ? 1 : 0));
    EXPECT_EQ(stack[route.size() - 1], route.front());
    if (c.otherTask) {
      EXPECT_TRUE(isTaskOf<InputTask>(stack.back()));
    }
    const TaskPtr& weapon = route[route.size() - 2];
    EXPECT_EQ(weapon->getBuilding(), nearArmoury);
    EXPECT_TRUE(weapon->isSinglePeepTask());
    EXPECT_EQ(nearArmoury->slotOf("blaster")->getNumReservedTaking(), 1);
    if (c.route.size() == 3) {
      EXPECT_EQ(route[0]->getBuilding(), store);
      EXPECT_EQ(store->slotOf("dust")->getNumReservedContent(), 1);
    }
    EXPECT_EQ(p->getItem() == nullptr, c.itemDestroyed || !c.carries);
    EXPECT_TRUE(p->isInBattle());
  }
}

TEST_F(PeepBattleTest, AWarriorWalksInByAnEntranceAndThenAboutTheHiveWithoutEverFinishing) {
  auto h = hive({20, 20});
  auto p = peep({14, 20});
  auto attack = std::make_shared<AttackTask>(h);
  attack->start(p);
  p->setTasks({attack});
  p->setInBattle(true);
  p->setTargetHive(h);
  std::vector<MapPair> goals;
  for (int f = 0; f < 30 * 40 && goals.size() < 4; ++f) {
    const bool walking = p->getPath().has_value();
    frame(*p);
    if (!walking && p->getPath()) goals.push_back(colony->map->getCellFromObjectMapIndex(p->getPath()->back()));
  }
  ASSERT_EQ(goals.size(), 4u);
  const auto& entrances = h->getEntrances();
  const auto& area = h->getBlockedCells();
  EXPECT_NE(std::find(entrances.begin(), entrances.end(), goals[0]), entrances.end());
  for (std::size_t i = 1; i < goals.size(); ++i) {
    EXPECT_NE(std::find(area.begin(), area.end(), goals[i]), area.end()) << i;
  }
  EXPECT_EQ(p->getTasks(), std::vector<TaskPtr>{attack});  // never fulfilled in battle
  EXPECT_EQ(p->getStatusText(), "Going to hive to fight");

  // Out of battle, the walk under way ends the task.
  p->setInBattle(false);
  for (int f = 0; f < 30 * 20 && !p->getTasks().empty(); ++f) frame(*p);
  EXPECT_TRUE(p->getTasks().empty());
}

TEST_F(PeepBattleTest, AShotDuringAWalkPlaysTheAttackOnceThenWalksOnInTheKeptHeading) {
  auto h = hive({24, 24});
  auto p = peep({10, 10});
  auto weapon = blaster();
  p->setItem(weapon);
  EXPECT_FALSE(bodyShown(*p));
  auto figure = p->getAnimationController(Weapon::ANIM_CONTROLLER);
  ASSERT_TRUE(figure);
  auto target = std::make_shared<kelmora::platform::gfx::Prop>();
  const auto here = p->prop->getLoc();

  // Standing, a shot only turns the worker.
  target->setLoc(here.x - 500, here.y);
  const std::string standing = figure->getLastAnimation();
  p->doAttackVisual(target);
  EXPECT_NEAR(p->getDirectionAngle(), 90, 1e-9);
  EXPECT_EQ(figure->getLastAnimation(), standing);

  // A walk along a row: a long way to go.
  auto goal = put<fakes::FakeBuilding>("workshop", {30, 30});
  goal->surroundingCells = Value::table();
  const MapPair start = p->getCellPos();
  goal->surroundingCells.set(double(colony->map->getObjectMapIndexFromCell({start.x + 8, start.y})), 1);
  p->setTasks({std::make_shared<GoHomeTask>(goal)});
  for (int f = 0; f < 4; ++f) frame(*p);
  ASSERT_TRUE(p->getWalkAction() && p->getWalkAction()->isActive());
  const double heading = p->getDirectionAngle();

  target->setLoc(p->prop->getLoc().x, p->prop->getLoc().y + 500);  // straight up the screen
  p->doAttackVisual(target);
  EXPECT_NEAR(p->getDirectionAngle(), 0, 1e-9);
  EXPECT_TRUE(p->getWalkAction()->isPaused());
  EXPECT_EQ(figure->getLastAnimation(), "attack");
  ASSERT_TRUE(p->getMuzzleFlashProp());
  EXPECT_DOUBLE_EQ(p->getMuzzleFlashProp()->getRot(), -90);
  const auto stoodAt = p->prop->getLoc();
  frame(*p, 0.01);
  EXPECT_EQ(p->prop->getLoc(), stoodAt);  // the move waits for the shot

  // At the end of the attack the walk goes on in the heading it had.
  const double length = figure->getCurrentAnimation()->length;
  for (double t = 0; t < length; t += 0.01) frame(*p, 0.01);
  ASSERT_TRUE(p->getWalkAction());
  EXPECT_FALSE(p->getWalkAction()->isPaused());
  EXPECT_EQ(figure->getLastAnimation(), "walk");
  EXPECT_NEAR(p->getDirectionAngle(), heading, 1e-9);

  // Later cycles of the walk leave the worker alone: the shot's action ran once, so it neither
  // turns the worker back nor starts a move that something else holds.
  p->getWalkAction()->pause();
  p->_recalculateDirectionAngle(0, 0, -1, -1);
  const double turned = p->getDirectionAngle();
  const auto held = p->prop->getLoc();
  for (int f = 0; f < 40; ++f) frame(*p, 0.05);
  EXPECT_NEAR(p->getDirectionAngle(), turned, 1e-9);
  EXPECT_TRUE(p->getWalkAction()->isPaused());
  EXPECT_EQ(p->prop->getLoc(), held);
  (void)h;
}

TEST_F(PeepBattleTest, EveryWorkerLeavingBattleSitsOutItsFatigueAndWalksInByAnEntranceNextTime) {
  struct Case {
    const char* name;
    bool shot;
  };
  for (const Case& c : {Case{"never shot", false}, Case{"shot", true}}) {
    SCOPED_TRACE(c.name);
    fresh();
    auto h = hive({20, 20});
    auto p = peep({14, 20});
    p->setItem(blaster());
    auto attack = std::make_shared<AttackTask>(h);
    attack->start(p);
    p->setTasks({attack});
    p->setInBattle(true);
    for (int f = 0; f < 3; ++f) frame(*p);
    ASSERT_TRUE(p->isWalkingIntoBattle());
    if (c.shot) {
      auto target = std::make_shared<kelmora::platform::gfx::Prop>();
      p->doAttackVisual(target);
      ASSERT_TRUE(p->getMuzzleFlashProp());
    }
    p->setInBattle(false, 3);
    EXPECT_FALSE(p->isInBattle());
    EXPECT_FALSE(p->isWalkingIntoBattle());
    EXPECT_FALSE(p->getMuzzleFlashProp());
    EXPECT_FALSE(p->getFrameAnimation(Value(Peep::MUZZLE_ANIM_CONTROLLER)));
    // Passed over by three dispatches, served by the fourth.
    EXPECT_FALSE(p->checkFatigue());
    EXPECT_FALSE(p->checkFatigue());
    EXPECT_TRUE(p->checkFatigue());
  }
}

TEST_F(PeepBattleTest, AWeaponWithoutShotsIsDroppedForFifteenToThirtySecondsAndAnyWeaponGoesAtDeath) {
  struct Case {
    const char* name;
    double bullets;
    bool death;
    bool used, dropped;
  };
  const Case cases[] = {
      {"shots left", 1, false, false, false},
      {"none left", 0, false, true, true},
      {"below none", -1, false, true, true},
      {"shots left at death", 2, true, true, false},
      {"none left at death", 0, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    auto heard = std::make_shared<Heard>();
    kelmora::Events::instance().addEventHandler(heard, {BattleController::EVENTS::WeaponUsedUp});
    auto p = peep({10, 10});
    auto weapon = blaster(c.bullets);
    p->setItem(weapon);
    if (c.death) {
      // Dying marks the worker dead before the weapon is checked.
      auto h = home(p);
      p->onDied();
    } else {
      p->checkIfWeaponUsedUp(false);
    }
    EXPECT_EQ(p->getWeapon() == nullptr, c.used);
    EXPECT_EQ(heard->events.size(), c.used ? 1u : 0u);
    if (c.used) {
      EXPECT_EQ(heard->with[0], p);
    }
    std::size_t drops = 0;
    for (const auto& object : battles().getBattleObjects()) {
      auto b = std::dynamic_pointer_cast<BattleObject>(object);
      if (b && b->getPropByName("weapon")) {
        ++drops;
        EXPECT_GE(*b->getLifetime(), 15);
        EXPECT_LE(*b->getLifetime(), 30);
        EXPECT_EQ(*b->getLifetime(), std::floor(*b->getLifetime()));
        EXPECT_EQ(b->prop->getLoc(), p->prop ? p->prop->getLoc() : b->prop->getLoc());
      }
    }
    EXPECT_EQ(drops, c.dropped ? 1u : 0u);
  }
}

TEST_F(PeepBattleTest, ADeadWorkerGivesUpItsTasksLeavesItsRemainsAndIsGoneOnce) {
  auto p = peep({10, 10});
  auto h = home(p);
  auto armoury = put<FakeWarehouse>("armoury", {12, 12});
  armoury->slotOf("blaster")->reservePlacing();
  armoury->slotOf("blaster")->placeContent(blaster());
  const auto route = sendIntoBattle(p, hive());
  ASSERT_EQ(route.size(), 2u);
  const auto loc = p->prop->getLoc();
  const double population = ledger().getPopulation();
  auto& game = this->game();
  ASSERT_NE(std::find(game.getUnits().begin(), game.getUnits().end(), p), game.getUnits().end());

  p->onDied();
  EXPECT_FALSE(p->isAlive());
  EXPECT_TRUE(p->getTasks().empty());
  EXPECT_FALSE(p->isInBattle());
  EXPECT_FALSE(p->getTargetHive());
  EXPECT_EQ(armoury->slotOf("blaster")->getNumReservedTaking(), 0);  // the weapon it was to fetch is free
  for (const auto& t : route) EXPECT_EQ(t->getReserved(), 0);
  EXPECT_EQ(std::find(game.getUnits().begin(), game.getUnits().end(), p), game.getUnits().end());
  EXPECT_TRUE(h->residents.empty());
  EXPECT_EQ(h->oxygenBack, 1);
  EXPECT_EQ(ledger().getPopulation(), population - 1);
  EXPECT_FALSE(p->isLoaded());
  auto remains = lastBattleObject();
  ASSERT_TRUE(remains);
  EXPECT_EQ(*remains->getLifetime(), 20);
  EXPECT_EQ(remains->prop->getLoc(), loc);
  // The remains go after their 20 s.
  std::vector<std::shared_ptr<kelmora::GameObject>> none;
  for (int s = 0; s < 19; ++s) battles().update(none, 1);
  EXPECT_TRUE(remains->isLoaded());
  battles().update(none, 1);
  EXPECT_FALSE(remains->isLoaded());

  p->onDied();
  EXPECT_EQ(h->oxygenBack, 1);
  EXPECT_EQ(ledger().getPopulation(), population - 1);
}

TEST_F(PeepBattleTest, OnlyAnEmptyHandedColonistLeavesWhenTheOxygenRunsOut) {
  struct Case {
    const char* name;
    const char* item;
    bool firstTime;
    bool leaves;
  };
  const Case cases[] = {
      {"empty-handed", nullptr, false, true},
      {"carrying a crate", "dust", false, false},
      {"a first-time worker", nullptr, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    auto p = peep({10, 10});
    auto h = home(p);
    if (c.item) p->setItem(ItemFactory().create(c.item));
    p->_isFtuePeep = c.firstTime;
    EXPECT_EQ(p->onNoOxygen(), c.leaves);
    EXPECT_EQ(p->isLoaded(), !c.leaves);
    EXPECT_EQ(h->residents.empty(), c.leaves);
    EXPECT_EQ(h->oxygenBack, c.leaves ? 1 : 0);
    auto& units = game().getUnits();
    EXPECT_EQ(std::find(units.begin(), units.end(), p) != units.end(), !c.leaves);
  }
}

}  // namespace
}  // namespace korvane
