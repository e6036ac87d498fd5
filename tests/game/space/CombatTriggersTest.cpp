// The campaign's triggers on a running battle: which hits and destructions fire them, that they
// fire once, what they spawn, and that the battle drops them once done and on its close.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/space/CombatTriggers.h"
#include "game/space/FightTestSupport.h"
#include "game/space/ShipAI.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Plays each trigger record in a battle of its own and reads the outcome from the battle's object
// list. load() replaces the battle that Fight started, so no trigger or count carries over, and
// points the ship members at the new battle's objects. The tests then hit ships or report
// destructions by hand, and whatever stands past the four loaded objects was spawned by the
// trigger.
struct Triggers : Fight {
  // A campaign battle with the one trigger record, a player's scout and two enemies: "main_ship"
  // (id) and a plain one, and an enemy station.
  void load(const char* trigger) {
    combat->close();
    Value cfg = kelmora::json::decode(R"({"time": 600, "player_pos": [0, 0], "player_no_anim": true,
      "enemies": [{"shipId": "scout", "id": "main_ship", "pos": [2000, 0]}, {"shipId": "scout", "pos": [2000, 500]},
                  {"shipId": "outpost", "pos": [3000, 0]}]})");
    cfg.set("triggers", Value::list({kelmora::json::decode(trigger)}));
    combat->loadConfig(world->getPlayer()->getShip()->getConfig(), cfg);
    combat->startCombat();
    // The indexes rest on the load order: the player's ship, then the enemies as the config lists
    // them. Another enemy in the config would shift them and the 4 in spawned().
    player = combat->getObjects()[0];
    mainShip = combat->getObjects()[1];
    plain = combat->getObjects()[2];
    station = combat->getObjects()[3];
  }
  // Hits the ship down to that share of its maximum health.
  static void hitTo(Ship& s, double share) { s.onHit(s.getHealth() - s.getMaxHealth() * share, nullptr, 0, 0); }
  // With two ships spawned the list holds six objects, and 6 - 4 gives 2. The result is unsigned,
  // so with fewer than four objects it would wrap to a huge number.
  std::size_t spawned() const { return combat->getObjects().size() - 4; }
  std::shared_ptr<BattleWorld> world = std::make_shared<BattleWorld>();
  std::shared_ptr<Ship> player, mainShip, plain, station;
};

// A fragment without outer braces, spliced into a record after its requirements. The first ship
// leaves out its team to show the default, and the unknown key must not keep the two ships from
// coming.
constexpr const char* kSpawnTwo = R"("consequences": {"spawn_enemies": [{"shipId": "scout", "pos": [-2000, 0], "rot": 90},
  {"shipId": "scout", "team": 1, "pos": [-2000, 400]}], "unknown_consequence": 1})";

TEST_F(Triggers, EachTriggerFiresOnceWhenItsConditionIsFirstMet) {
  world->getPlayer()->setPermanentTrigger(CombatController::PERMANENT_TRIGGER_FIRST_FIGHT, true);
  struct Case {
    const char* name;
    std::string record;
    std::function<void(Triggers&)> act;
    std::size_t spawned;
  };
  auto health = [](const char* requirements) {
    return std::string(R"({"type": "ship_health", "requirements": )") + requirements + ", " + kSpawnTwo + "}";
  };
  auto destroyed = [](int count) {
    return std::string(R"({"type": "ships_destroyed", "requirements": {"count": )") + std::to_string(count) + "}, " +
           kSpawnTwo + "}";
  };
  // One firing spawns two ships, so the last column is 0 or 2; a trigger that fired twice would
  // leave 4.
  const Case cases[] = {
      {"the named ship at 40 % does not fire", health(R"({"health": 0.3, "id": "main_ship"})"),
       [](Triggers& t) { hitTo(*t.mainShip, 0.4); }, 0},
      {"the named ship at 30 % fires", health(R"({"health": 0.3, "id": "main_ship"})"),
       [](Triggers& t) { hitTo(*t.mainShip, 0.3); }, 2},
      {"other ships, the player's included, do not fire a named trigger", health(R"({"health": 0.3, "id": "main_ship"})"),
       [](Triggers& t) {
         // Both ships drop to 10 %, well under the 30 % asked for, so only the id holds the
         // trigger back.
         hitTo(*t.plain, 0.1);
         hitTo(*t.player, 0.1);
       },
       0},
      {"without an id any ship counts, the player's too", health(R"({"health": 0.5})"),
       [](Triggers& t) { hitTo(*t.player, 0.5); }, 2},
      {"fraction 0 fires on the hit that destroys a ship of either side", health(R"({"health": 0})"),
       [](Triggers& t) {
         // 1 % of the health left is still above fraction 0; only the next hit, which takes the
         // player's ship to exactly 0, meets it.
         hitTo(*t.plain, 0.01);
         EXPECT_EQ(t.spawned(), 0u) << "a wounded ship is not enough";
         hitTo(*t.player, 0);
       },
       2},
      {"a hit the shield absorbs still asks the health", health(R"({"health": 1})"),
       [](Triggers& t) { t.station->onHit(1, nullptr, 0, 0); }, 2},
      {"a met condition again spawns nothing more", health(R"({"health": 0.3, "id": "main_ship"})"),
       [](Triggers& t) {
         // For a full ship of 100 health these hits do 70, 10 and 1 damage. Each leaves it at or
         // below 30, yet only the first may spawn.
         hitTo(*t.mainShip, 0.3);
         hitTo(*t.mainShip, 0.2);
         t.mainShip->onHit(1, nullptr, 0, 0);
       },
       2},
      {"two destroyed ships fire count 2, a station is not counted", destroyed(2),
       [](Triggers& t) {
         // The destructions are reported straight to the battle without any hit, so the count
         // alone is tested. The station comes between the two ships: if it counted, the trigger
         // would fire one call too early.
         t.combat->onShipDestroyed(t.plain);
         t.combat->onShipDestroyed(t.station);
         EXPECT_EQ(t.spawned(), 0u) << "one ship and a station";
         t.combat->onShipDestroyed(t.mainShip);
       },
       2},
      {"the count must be met exactly, once", destroyed(1),
       [](Triggers& t) {
         t.combat->onShipDestroyed(t.plain);
         t.combat->onShipDestroyed(t.mainShip);
       },
       2},
      {"count 0 never fires", destroyed(0),
       [](Triggers& t) {
         // The first report already makes the count 1, so an exact match with 0 cannot come.
         t.combat->onShipDestroyed(t.plain);
         t.combat->onShipDestroyed(t.mainShip);
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.record.c_str());
    ASSERT_EQ(combat->getTriggers().size(), 1u);
    c.act(*this);
    EXPECT_EQ(spawned(), c.spawned);
    EXPECT_EQ(combat->getTriggers().front()->isDone(), c.spawned > 0);
  }
  world->getPlayer()->setPermanentTrigger(CombatController::PERMANENT_TRIGGER_FIRST_FIGHT, false);
}

TEST_F(Triggers, SpawnedShipsWarpInWithAPilotAndTheDoneTriggerIsDroppedAtTheNextStep) {
  load((std::string(R"({"type": "ship_health", "requirements": {"health": 0.3, "id": "main_ship"}, )") + kSpawnTwo + "}")
           .c_str());
  // This pointer keeps the trigger alive after the battle drops it, so its address can still be
  // looked up on the event bus.
  auto trigger = combat->getTriggers().front();
  ASSERT_TRUE(std::dynamic_pointer_cast<ShipHealthTrigger>(trigger));
  EXPECT_STREQ(trigger->className(), "korvane.game.space.CombatTriggers.ShipHealthTrigger");
  hitTo(*mainShip, 0.2);
  ASSERT_EQ(spawned(), 2u);
  const auto& first = combat->getObjects()[4];
  const auto& second = combat->getObjects()[5];
  EXPECT_EQ(first->getTeam(), CombatController::TEAMS::ENEMY) << "team 2 when absent";
  EXPECT_EQ(second->getTeam(), CombatController::TEAMS::PLAYER);
  EXPECT_EQ(first->getPosition(), (Ship::Point{-2000, 0}));
  EXPECT_EQ(first->getRotation(), 90);
  EXPECT_TRUE(first->getAI() && second->getAI());
  EXPECT_FALSE(first->hasWarpedIn()) << "it warps in";
  EXPECT_FALSE(first->isEnemyTargetShip());
  EXPECT_EQ(combat->getTriggers().size(), 1u) << "dropped only by the next step";
  frames(1);
  EXPECT_TRUE(combat->getTriggers().empty());
  EXPECT_FALSE(kelmora::Events::instance().isRegistered(trigger.get())) << "it left the event bus";
}

TEST_F(Triggers, RecordsThatCannotMakeATriggerAreLoggedAndTheCloseUnregistersTheRest) {
  kelmora::test::LogCapture logs;
  combat->close();
  // The battle is loaded but not started: a valid trigger is on the event bus from loading on. Of
  // the three records only the last has both a known type and its requirement.
  combat->loadConfig(world->getPlayer()->getShip()->getConfig(), kelmora::json::decode(R"({"time": 600,
    "enemies": [], "triggers": [{"type": "timer"}, {"type": "ship_health", "requirements": {}},
      {"type": "ships_destroyed", "requirements": {"count": 3}}]})"));
  ASSERT_EQ(combat->getTriggers().size(), 1u);
  EXPECT_TRUE(logs.contains("is not known"));
  EXPECT_TRUE(logs.contains("without a health fraction"));
  auto left = combat->getTriggers().front();
  EXPECT_TRUE(kelmora::Events::instance().isRegistered(left.get()));
  combat->close();
  EXPECT_FALSE(kelmora::Events::instance().isRegistered(left.get()));
}

}  // namespace
}  // namespace korvane::test
