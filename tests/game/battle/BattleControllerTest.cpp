// Ground battles on the fake colony's map with real workers and hives, headless, seeded, frames
// stepped by hand, in the shell's test world: who goes into battle, the start and both ends, the staggered fatigue, the
// counters and the save record, hits and misses, bullets that arrive too late, the hive's death,
// the battle effects' lifetimes, the battle HUD's numbers and surrender, and the result window's
// figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "game/core/config/ConfigFiles.h"
#include "fakes/FakeBuildings.h"
#include "fakes/FakeHomes.h"
#include "game/core/EconomyData.h"
#include "game/battle/BattleController.h"
#include "game/battle/BattleModule.h"
#include "game/workers/units/BattleObject.h"
#include "game/battle/Bullet.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/Weapon.h"
#include "game/colony/MapController.h"
#include "game/colony/objects/HiveTestSupport.h"
#include "game/battle/BattleWorldTest.h"
#include "game/battle/BattleUI.h"
#include "game/workers/units/Alien.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Engine.h"
#include "game/ui/popups/BattleResultPopup.h"
#include "game/ui/popups/Popup.h"

namespace korvane {
namespace {

using fakes::FakeWarehouse;
using kelmora::MapPair;
using kelmora::Value;

// Keeps the names of the events in the order they arrive, so that tests can count them. At the
// victory it also samples the map, because a look after the battle could not tell whether the hive
// went before or after that event.
struct Heard : kelmora::EventHandler {
  void handleEvent(const std::string& event, const kelmora::Args&) override {
    events.push_back(event);
    if (event == BattleController::EVENTS::Victory) hivesAtVictory = GameWorld::instance().getMapObjectsOfType(AlienHive::TYPE).size();
  }
  std::vector<std::string> events;
  // 99 marks "no victory heard", so an expected count of 0 cannot pass by accident when the event
  // never comes.
  std::size_t hivesAtVictory = 99;
  std::size_t count(const std::string& e) const { return static_cast<std::size_t>(std::count(events.begin(), events.end(), e)); }
};

class BattleTest : public test::BattleWorldTest {
 protected:
  // The base class builds the world and the colony first; the settings are then written into that
  // world.
  void SetUp() override {
    test::BattleWorldTest::SetUp();
    setUpColony();
  }
  // The hives' pictures and the workers' kinds with their battle health, as shipped.
  void setUpColony() {
    // fresh() does not run this, so a test that calls fresh() must call it again before it creates
    // workers or hives.
    test::loadHiveAtlas();
    // Without KEL_SOURCE_DIR the shipped settings are looked up from the working directory, so the
    // test must then be started at the source root.
    const char* src = std::getenv("KEL_SOURCE_DIR");
    const std::string dir = std::string(src ? src : ".") + "/bundle/config/";
    kelmora::config().set("peeps", configfiles::read(dir, "settings/colony.json")["peeps"]);
  }
  // A worker at home (a worker that dies leaves its home).
  std::shared_ptr<Peep> resident(MapPair at) {
    auto p = peep(at);
    // The house is built on the first call and shared by later residents of the same colony.
    if (!_home) _home = put<fakes::FakeHome>("house_1", {4, 34});
    _home->addResident(p);
    p->setResidence(_home);
    return p;
  }
  // Outlives a call to fresh(), so tests that start a new colony in a loop reset it by hand.
  std::shared_ptr<fakes::FakeHome> _home;
  std::shared_ptr<AlienHive> hive(Value aliens = test::alienCounts(0, 0), const char* id = "small_hive") {
    return test::restoreHive(*colony->map, test::hiveRecord(id, aliens), {26, 26});
  }
  // A full warehouse holding the blasters.
  std::shared_ptr<FakeWarehouse> armoury(int blasters, MapPair at = {10, 12}) {
    // The blasters go straight into the slot, with a place reserved before each one is put there.
    // Setting maxItems to the number stored is what makes the warehouse full.
    auto store = put<FakeWarehouse>("armoury", at);
    for (int i = 0; i < blasters; ++i) {
      store->slotOf("blaster")->reservePlacing();
      store->slotOf("blaster")->placeContent(ItemFactory().create("blaster"));
    }
    store->maxItems = blasters;
    // Nothing else here tells the ledger about the new items, and the weapon count that limits a
    // battle's warriors is read from it.
    ledger().recalculateItems();
    return store;
  }
  std::shared_ptr<Weapon> blaster() { return std::dynamic_pointer_cast<Weapon>(ItemFactory().create("blaster")); }
  BattleUI& hud() { return *battles().getBattleUI(); }
  // The battle result windows open now.
  static std::size_t resultWindows() {
    // Popups of other kinds give null in the cast and add nothing, so windows unrelated to battles
    // do not disturb the count.
    std::size_t n = 0;
    for (const auto& popup : Popup::shown()) n += std::dynamic_pointer_cast<BattleResultPopup>(popup) ? 1 : 0;
    return n;
  }
  // Whether the HUD's result window is open and tells the outcome.
  ::testing::AssertionResult resultShows(bool victory) {
    // The window is fetched from the HUD at the time of the call. A missing window and a wrong
    // outcome give different messages, so a failing test tells which of the two happened.
    auto window = std::dynamic_pointer_cast<BattleResultPopup>(hud().getResultPopup());
    if (!window) return ::testing::AssertionFailure() << "no result window";
    if (window->isVictory() != victory) return ::testing::AssertionFailure() << "the window tells the other outcome";
    return ::testing::AssertionSuccess();
  }
  // A worker standing at the grid cell with a blaster in hand, in battle with its module.
  std::shared_ptr<Peep> soldier(MapPair at) {
    // Puts the worker into battle by hand, without startHiveBattle(). The controller therefore has
    // no running battle, and the test itself decides when the module is updated.
    auto p = resident(at);
    p->setItem(blaster());
    p->setInBattle(true);
    BattleModule::attachNew(p);
    return p;
  }
  // A frame advances the engine first and then hands the same dt to the controller. Tests that
  // want only the clock or flying bullets to move call Engine::step() alone, which leaves the
  // fighters without an update.
  void frames(int n, double dt = 1.0 / 30) {
    for (int i = 0; i < n; ++i) {
      kelmora::Engine::get().step(dt);
      battles().update({}, dt);
    }
  }
};

TEST_F(BattleTest, AStartTakesNoMoreWarriorsThanWeaponsOrAskedAndNeverFirstTimeOrBoundWorkers) {
  struct Case {
    const char* name;
    int workers, firstTime, bound, weapons, asked, expected;
  };
  // The expected number is the smallest of the weapons, the number asked for and the workers who
  // qualify. With 20 workers, 12 weapons and 30 asked that is 12; with 6 workers of whom 3 are
  // first-time ones it is 3.
  const Case cases[] = {
      {"asked 30 with 12 weapons", 20, 0, 0, 12, 30, 12},
      {"asked fewer than the weapons", 10, 0, 0, 12, 4, 4},
      {"first-time workers stay", 6, 3, 0, 12, 12, 3},
      {"workers that may not leave stay", 6, 0, 2, 12, 12, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new colony per case, so that the weapons and workers of the case before are not counted
    // again.
    fresh();
    setUpColony();
    _home.reset();
    armoury(c.weapons);
    ASSERT_EQ(ledger().getWeaponCount(), c.weapons);
    auto centre = put<fakes::FakeExpeditionCenter>("expedition_center", {4, 30});
    std::vector<std::shared_ptr<Peep>> all;
    for (int i = 0; i < c.workers; ++i) {
      // Six workers to a row from (6, 6) on, so no two share a cell: i = 13 stands at (7, 8).
      auto p = peep({double(6 + i % 6), double(6 + i / 6)});
      // The first firstTime workers get the flag and the next bound ones are put to work at the
      // centre, so the two groups never overlap. Both stand at the front of the list, where a
      // start that ignored the restriction would pick them first.
      if (i < c.firstTime) p->_isFtuePeep = true;
      if (i >= c.firstTime && i < c.firstTime + c.bound) p->startWorking(centre);
      all.push_back(p);
    }
    auto h = hive();
    battles().startHiveBattle(h, c.asked);
    ASSERT_TRUE(battles().isInBattle());
    EXPECT_EQ(battles().peepsInBattle(), c.expected);
    for (const auto& w : battles().getWarriors()) {
      EXPECT_FALSE(w->_isFtuePeep);
      EXPECT_TRUE(w->isAllowedToLeave());
      EXPECT_TRUE(w->isInBattle());
      EXPECT_EQ(w->getTargetHive(), h);
      ASSERT_FALSE(w->getTasks().empty());
      EXPECT_STREQ(w->getTasks().front()->className(), "korvane.game.tasks.AttackTask");
    }
    // The first qualifying workers in the order they were registered.
    std::size_t k = 0;
    for (const auto& p : all) {
      // k moves on only when a worker of the full list is in battle, so the warriors must be that
      // list with the others left out, in unchanged order.
      if (k < battles().getWarriors().size() && p->isInBattle()) {
        EXPECT_EQ(battles().getWarriors()[k++], p);
      }
    }
    EXPECT_TRUE(h->isInBattle());
    EXPECT_TRUE(h->battleModule);
    EXPECT_TRUE(hud().isInBattle());
    // Ends the battle before the next case takes the colony and the controller down.
    battles().retreat();
  }
}

TEST_F(BattleTest, ABattleThatFindsNoWarriorEndsAtOnceAsLost) {
  // Five weapons are in store, so the lack of a warrior comes from the worker's first-time flag
  // alone.
  armoury(5);
  auto p = peep({6, 6});
  p->_isFtuePeep = true;
  auto h = hive(test::alienCounts(3, 0));
  // An update of zero length, which moves no time on. The tests here that reach into getAliens()
  // run it first.
  h->update(0);
  auto heard = std::make_shared<Heard>();
  kelmora::Events::instance().addEventHandler(heard);
  // Taken before the start, so the later comparison shows that exactly one window was added.
  const std::size_t windows = resultWindows();
  battles().startHiveBattle(h, 5);
  EXPECT_FALSE(battles().isInBattle());
  EXPECT_FALSE(battles().getHive());
  EXPECT_FALSE(hud().isInBattle());
  EXPECT_FALSE(h->isInBattle());
  EXPECT_FALSE(h->battleModule);
  for (const auto& alien : h->getAliens().at("grunt")) EXPECT_FALSE(alien->battleModule);
  EXPECT_EQ(resultWindows(), windows + 1) << "one result window";
  EXPECT_TRUE(resultShows(false));
  // Neither event is sent: the loss is told by the result window, while listeners never hear of a
  // battle that did not begin.
  EXPECT_EQ(heard->count(BattleController::EVENTS::StartBattle), 0u);
  EXPECT_EQ(heard->count(BattleController::EVENTS::Victory), 0u);
}

// The fatigue after the battle is the warrior's place in the list, counted from 1, modulo 50.
// Place 49 gives 49, place 50 starts again at 0 and place 60 gives 10, so a large troop does not
// tire all at once.
TEST_F(BattleTest, WarriorsLeaveStaggeredByTheirPlaceInTheList) {
  const int n = 60;
  armoury(n);
  for (int i = 0; i < n; ++i) peep({double(4 + i % 10), double(4 + i / 10)});
  auto h = hive();
  battles().startHiveBattle(h, n);
  ASSERT_EQ(battles().peepsInBattle(), n);
  // A copy, because the retreat empties the controller's own list and the places are checked
  // afterwards.
  const auto warriors = battles().getWarriors();
  battles().retreat();
  struct Case {
    int place, fatigue;
  };
  for (const Case& c : {Case{1, 1}, Case{49, 49}, Case{50, 0}, Case{51, 1}, Case{60, 10}}) {
    const auto& w = warriors[static_cast<std::size_t>(c.place - 1)];
    EXPECT_EQ(w->_fatigue, c.fatigue) << c.place;
    EXPECT_FALSE(w->isInBattle());
    EXPECT_FALSE(w->battleModule);
  }
  EXPECT_FALSE(h->isInBattle());
  EXPECT_EQ(battles().peepsInBattle(), 0);
}

TEST_F(BattleTest, AWorkerJoinsTheFightOnlyOnceItHoldsItsWeapon) {
  armoury(1);
  auto p = peep({8, 8});
  auto h = hive(test::alienCounts(2, 0));
  h->update(0);
  battles().startHiveBattle(h, 1);
  ASSERT_EQ(battles().peepsInBattle(), 1);
  // The worker already counts as a warrior here but holds nothing. The frame gives the grunts
  // their modules and leaves the worker without one.
  frames(1);
  EXPECT_FALSE(p->battleModule);  // not armed yet: it cannot shoot or be shot
  for (const auto& alien : h->getAliens().at("grunt")) EXPECT_TRUE(alien->battleModule);
  // The weapon is handed over directly instead of being fetched from the armoury. The module
  // appears with the next frame, not with setItem() itself.
  p->setItem(blaster());
  frames(1);
  ASSERT_TRUE(p->battleModule);
  // The health comes from the shipped worker settings read in setUpColony(), so a change to that
  // file can fail this line.
  EXPECT_EQ(p->battleModule->getHealth(), 5);
  EXPECT_EQ(p->battleModule->getRange(), 7);
  EXPECT_EQ(battles().getTotalParticipants(), 3);  // two grunts and the worker, not the hive
  battles().retreat();
}

TEST_F(BattleTest, TheLastWarriorsDeathEndsTheBattleAsLost) {
  armoury(1);
  // A resident rather than a bare worker, since this one dies and has to leave a home.
  auto p = resident({8, 8});
  auto h = hive(test::alienCounts(1, 0));
  h->update(0);
  battles().startHiveBattle(h, 1);
  p->setItem(blaster());
  frames(1);
  ASSERT_TRUE(p->battleModule);
  auto alien = h->getAliens().at("grunt").front();
  // Hit by aliens until its health is gone.
  for (int i = 0; i < 5 && p->isAlive(); ++i) p->battleModule->onHit(*alien->battleModule);
  EXPECT_FALSE(p->isAlive());
  EXPECT_FALSE(battles().isInBattle());
  EXPECT_FALSE(h->isInBattle());
  EXPECT_FALSE(h->battleModule);
  // The grunt survived, yet it loses its module too: the end of the battle clears both sides, not
  // only the fallen.
  EXPECT_FALSE(alien->battleModule);
  EXPECT_EQ(battles().getPeepsKilled(), 1);
  EXPECT_EQ(battles().getTotalPeepsLost(), 1);
  EXPECT_FALSE(hud().isInBattle());
  EXPECT_TRUE(resultShows(false));
}

TEST_F(BattleTest, ExterminatingTheHiveCountsItOnceDemolishesItAndThenWins) {
  armoury(1);
  auto p = peep({8, 8});
  auto h = hive(test::alienCounts(1, 0));
  h->update(0);
  auto heard = std::make_shared<Heard>();
  kelmora::Events::instance().addEventHandler(heard);
  battles().startHiveBattle(h, 1);
  p->setItem(blaster());
  frames(1);
  auto alien = h->getAliens().at("grunt").front();
  // One hit of the worker's blaster takes 1.5, so this leaves the hive exactly one hit from death
  // and tests that a health of 0 already counts as dead.
  h->setHealth(1.5);
  h->battleModule->onHit(*p->battleModule);  // exactly 0: the body dies
  EXPECT_FALSE(h->isAlive());
  EXPECT_FALSE(h->battleModule);
  // The hive's death alone does not end the battle while one of its aliens still fights.
  EXPECT_TRUE(battles().isInBattle());
  // The grunt falls at the second hit. With the hive already dead, that is what completes the
  // victory.
  for (int i = 0; i < 2; ++i) alien->battleModule->onHit(*p->battleModule);
  EXPECT_FALSE(battles().isInBattle());
  EXPECT_EQ(battles().getDestroyedHives(), 1);
  EXPECT_EQ(battles().getTotalKilledAliens(), 1);
  // The hive dies first and is demolished only when the battle ends, but these two steps must
  // count as one extermination.
  EXPECT_EQ(heard->count(BattleController::EVENTS::HiveExterminated), 1u);
  EXPECT_EQ(heard->count(BattleController::EVENTS::Victory), 1u);
  EXPECT_EQ(heard->hivesAtVictory, 0u);  // demolished before the victory
  EXPECT_TRUE(h->isDestroyed());
  EXPECT_FALSE(p->isInBattle());
  // Winners tire by the same rule as those who retreat: first place in the list, fatigue 1.
  EXPECT_EQ(p->_fatigue, 1);
  EXPECT_TRUE(resultShows(true));
}

TEST_F(BattleTest, HitsFollowTheAccuracyAndOnlyAWorkersShotCounts) {
  struct Case {
    const char* name;
    bool worker;
    double accuracy;
  };
  for (const Case& c : {Case{"a worker's blaster", true, 0.5}, Case{"a grunt", false, 0.5}}) {
    SCOPED_TRACE(c.name);
    fresh();
    setUpColony();
    // The old house stood on the colony that fresh() dropped. Without the reset, soldier() would
    // give the new worker a home in the discarded one.
    _home.reset();
    auto h = hive(test::alienCounts(1, 0));
    h->update(0);
    h->setInBattle(true);
    auto alien = h->getAliens().at("grunt").front();
    BattleModule::attachNew(alien);
    auto p = soldier({0, 0});
    // Side by side, well in range of each other.
    const MapPair at = colony->map->getWorldPosFromCell(h->getBlockedCells().front());
    p->prop->setLoc(at.x, at.y);
    alien->prop->setLoc(at.x + 10, at.y);
    // The shooter keeps this one module for all rounds, while the target gets a new one in each.
    auto shooter = c.worker ? p->battleModule : alien->battleModule;
    // Both branches are cast to GameObject because the conditional operator needs one common type
    // for an alien and a worker.
    auto target = c.worker ? std::static_pointer_cast<kelmora::GameObject>(alien) : std::static_pointer_cast<kelmora::GameObject>(p);
    const int shotsBefore = battles().getShotsFired();
    const int n = 400;
    int hits = 0;
    // Counted before the first shot. Each round's bullet must have left the layer again, or later
    // rounds would pass on leftovers.
    const std::size_t objects = colony->map->getObjectLayer()->propCount();
    for (int i = 0; i < n; ++i) {
      // Keep the target alive and full of health.
      BattleModule::attachNew(target);
      auto victim = BattleModule::of(*target);
      const double health = victim->getHealth();
      // Passing the whole attack interval at once makes one shot due. The worker's counter
      // confirms this below: 400 updates, 400 shots.
      shooter->update(shooter->getAttackInterval());
      // The bullet flies: the layer holds one more prop until it lands.
      EXPECT_GT(colony->map->getObjectLayer()->propCount(), objects);
      // Two seconds of flight for a distance of 10 units, so the shot has landed before the health
      // is read. Only the engine steps, so nobody fires meanwhile.
      for (int f = 0; f < 60; ++f) kelmora::Engine::get().step(1.0 / 30);
      if (auto after = BattleModule::of(*target); after && after->getHealth() < health) ++hits;
    }
    // Over 400 shots, 0.5 with a tolerance of 0.07 allows 172 to 228 hits. The standard deviation
    // is about 0.025, so the margin is nearly three of them. fresh() seeds the random numbers,
    // which keeps the result repeatable.
    EXPECT_NEAR(static_cast<double>(hits) / n, c.accuracy, 0.07);
    // A grunt's shots must leave the counter as it was, since it records only what the colony's
    // workers fire.
    EXPECT_EQ(battles().getShotsFired() - shotsBefore, c.worker ? n : 0);
  }
}

TEST_F(BattleTest, ABulletLandingAfterItsTargetLeftTheBattleDoesNothing) {
  auto h = hive(test::alienCounts(1, 0));
  h->update(0);
  h->setInBattle(true);
  auto alien = h->getAliens().at("grunt").front();
  auto p = soldier({0, 0});
  const MapPair at = colony->map->getWorldPosFromCell(h->getBlockedCells().front());
  p->prop->setLoc(at.x, at.y);
  alien->prop->setLoc(at.x + 300, at.y);
  BattleModule::attachNew(alien);
  // The same module is taken off and put back in every round, so health lost in any of them would
  // still show in the final comparison.
  auto module = alien->battleModule;
  const double health = module->getHealth();
  // Certain hits, each flying 300 / 2000 s.
  for (int shot = 0; shot < 20; ++shot) {
    p->battleModule->update(1);
    // The target leaves the battle while the bullet is in the air. At 2000 units a second, 300
    // units take 0.15 s or 4.5 frames, so the 15 frames that follow cover the landing.
    BattleModule::drop(*alien);
    for (int f = 0; f < 15; ++f) kelmora::Engine::get().step(1.0 / 30);
    BattleModule::attach(*alien, module);
  }
  EXPECT_EQ(module->getHealth(), health);
}

TEST_F(BattleTest, ABulletFliesStraightToWhereItsTargetStoodAtItsSpeed) {
  // The configured speed of 20 means 2000 units a second, and extra_pos is added to the starting
  // point.
  Value gfx = Value::record({{"speed", 20}, {"align_to_target", true}, {"extra_pos", Value::list({0, 50})},
                             {"layers", Value::list({Value::record({{"texture", "peeps/soldier/soldier_bullet.png"},
                                                                    {"size", Value::list({91, 31})}})})}});
  auto bullet = std::make_shared<Bullet>(colony->map->getObjectLayer(), gfx);
  int arrived = 0;
  bullet->setOnFinishCallback([&] { ++arrived; });
  bullet->shoot(0, -50, 4000, 0);  // starts at (0, 0) after its offset: 4000 units at 2000 a second
  // A flight along positive x is expected at 180 degrees, not 0.
  EXPECT_DOUBLE_EQ(bullet->prop->getRot(), 180);
  // 4000 units take 2 s, which is 60 frames. After 59 the bullet is at about 3933; two more frames
  // pass the end with one to spare for rounding.
  for (int f = 0; f < 59; ++f) kelmora::Engine::get().step(1.0 / 30);
  EXPECT_EQ(arrived, 0);
  EXPECT_LT(bullet->prop->getLoc().x, 4000);
  for (int f = 0; f < 2; ++f) kelmora::Engine::get().step(1.0 / 30);
  // The callback must come once, even though the engine steps on after the arrival.
  EXPECT_EQ(arrived, 1);
  EXPECT_FALSE(bullet->isLoaded());
}

TEST_F(BattleTest, ABattleEffectFadesOverItsLastSecondAndGoesAtTheEndOfItsLife) {
  // One effect lives 20 seconds; the other has no lifetime and stays until it is destroyed.
  auto remains = BattleObject::create(colony->map->getObjectLayer(), kelmora::config()["peep_data"]["death_anim"], 20);
  auto lasting = BattleObject::create(colony->map->getObjectLayer(), Value(), std::nullopt);
  // The controller's update alone ages the effects. After 18 s two seconds remain and nothing
  // fades, at 19 s the last second begins, and at 20 s the effect is gone.
  for (int s = 0; s < 18; ++s) battles().update({}, 1);
  EXPECT_FALSE(remains->isFading());
  battles().update({}, 1);
  EXPECT_TRUE(remains->isFading());
  EXPECT_TRUE(remains->isLoaded());
  battles().update({}, 1);
  EXPECT_FALSE(remains->isLoaded());
  for (int s = 0; s < 100; ++s) battles().update({}, 1);
  EXPECT_TRUE(lasting->isLoaded());
  ASSERT_EQ(battles().getBattleObjects().size(), 1u);
  lasting->destroy();
  // The second call must do nothing, so an effect can be destroyed again without harm to the
  // controller's list.
  lasting->destroy();
  EXPECT_TRUE(battles().getBattleObjects().empty());
}

TEST_F(BattleTest, TheRecordKeepsTheFourTotalsAndAMissingOneReadsAsZero) {
  // shots_fired is left out on purpose and must read as 0.
  battles().deserialize(Value::record({{"peeps_lost", 3}, {"hives_destroyed", 1}, {"aliens_killed", 40}}), Value());
  EXPECT_EQ(battles().getTotalPeepsLost(), 3);
  EXPECT_EQ(battles().getDestroyedHives(), 1);
  EXPECT_EQ(battles().getTotalKilledAliens(), 40);
  EXPECT_EQ(battles().getShotsFired(), 0);
  const Value record = battles().serialize();
  EXPECT_EQ(record["shots_fired"], Value(0));
  EXPECT_EQ(record["aliens_killed"], Value(40));
  // An empty record sets the totals back to zero instead of leaving the 40 from the load before.
  battles().deserialize(Value::table(), Value());
  EXPECT_EQ(battles().getTotalKilledAliens(), 0);
}

TEST_F(BattleTest, TheHudShowsTheHivesHealthWithOneDecimalAndItsSurrenderAsksFirst) {
  armoury(1);
  peep({8, 8});
  auto h = hive(test::alienCounts(4, 1));
  battles().startHiveBattle(h, 1);
  struct Case {
    double health;
    const char* shown;
  };
  // The share is taken of a full health of 50: 18.75 / 50 gives 37.5%. A health below zero is
  // shown as 0.0%, not as a negative share.
  for (const Case& c : {Case{18.75, "37.5%"}, Case{-3, "0.0%"}, Case{50, "100.0%"}}) {
    h->setHealth(c.health);
    // The text changes with the HUD's update, not with setHealth().
    hud().update();
    EXPECT_EQ(hud().getText("HIVE_PERCENTAGE"), c.shown);
  }
  EXPECT_EQ(hud().getText("PEEP_NUMBER"), "1");
  EXPECT_EQ(hud().getText("ALIEN_NUMBER"), "5");
  // Surrendering only opens the question; the battle runs on until the second button is pressed.
  hud().surrender();
  auto popup = std::dynamic_pointer_cast<Popup>(hud().getRetreatPopup());
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->getTitle()->get(), "Retreat");
  ASSERT_EQ(popup->getButtons().size(), 2u);
  EXPECT_EQ(popup->getButtons()[0].title->get(), "No");
  popup->getButtons()[0].callback();
  EXPECT_TRUE(battles().isInBattle());
  // The popup is still held by the local pointer, so its other answer can be tried after "No".
  popup->getButtons()[1].callback();
  EXPECT_FALSE(battles().isInBattle());
}

TEST_F(BattleTest, TheResultWindowShowsTheBattlesOwnFiguresAndClosesFromItsCancel) {
  struct Case {
    const char* name;
    bool win;
    double seconds;
    std::vector<std::string> values;  // in row order
  };
  // Times are minutes and whole seconds without a leading zero: 65 s reads 1:5, and 125.9 s reads
  // 2:5 with the fraction dropped. The frame before the long step adds only 1/30 s, which changes
  // neither.
  const Case cases[] = {
      {"a retreat after a worker fell", false, 65, {"1", "0", "1:5", "1", "3", "Yes", "Hell No"}},
      {"the hive exterminated", true, 125.9, {"0", "1", "2:5", "0", "2", "Yes", "Hell Yeah"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    setUpColony();
    _home.reset();
    armoury(2);
    auto first = resident({8, 8});
    auto second = resident({9, 8});
    auto h = hive(test::alienCounts(1, 0));
    h->update(0);
    // For the win one warrior is enough, and it is the first worker registered. For the loss a
    // second must go along, or the first one's death would already end the battle before the
    // retreat.
    battles().startHiveBattle(h, c.win ? 1 : 2);
    first->setItem(blaster());
    second->setItem(blaster());
    frames(1);
    // One long frame: the device clock moves on, the fighters are not updated meanwhile.
    kelmora::Engine::get().step(c.seconds);
    auto alien = h->getAliens().at("grunt").front();
    if (c.win) {
      h->setHealth(1.5);
      h->battleModule->onHit(*first->battleModule);
      for (int i = 0; i < 2; ++i) alien->battleModule->onHit(*first->battleModule);
    } else {
      for (int i = 0; i < 5 && first->isAlive(); ++i) first->battleModule->onHit(*alien->battleModule);
      ASSERT_TRUE(battles().isInBattle()) << "the second warrior fights on";
      battles().retreat();
    }
    ASSERT_FALSE(battles().isInBattle());
    auto window = std::dynamic_pointer_cast<BattleResultPopup>(hud().getResultPopup());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->isVictory(), c.win);
    EXPECT_TRUE(window->isOpen());
    EXPECT_EQ(window->getTitle()->get(), "Battle result");
    ASSERT_EQ(window->getRows().size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(window->getRows()[i].second, c.values[i]) << window->getRows()[i].first;
    EXPECT_NE(window->getContent()->get().find("Battle time: " + c.values[2]), std::string::npos);
    // The figures are the ended battle's: the window does not follow the clock.
    kelmora::Engine::get().step(30);
    // BattleTime counts rows from 1, hence the subtraction for the index.
    EXPECT_EQ(window->getRows()[BattleResultPopup::BattleTime - 1].second, c.values[2]);
    EXPECT_TRUE(window->pressCancel());
    EXPECT_FALSE(window->isOpen());
  }
}

}  // namespace
}  // namespace korvane
