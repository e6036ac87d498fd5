// Hits, the shield pool and its regeneration, the first fight's health floor, death and its
// count, and the station's spin and delayed death, on a running battle with frames stepped.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "game/space/FightTestSupport.h"
#include "game/space/ShipParts.h"
#include "game/space/Station.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Ships and stations are spawned into a running battle, hit through onHit, and checked for what
// the hit left behind. Tests read results from three places: the ship itself, the events counted
// by EventCount, and the effect props on the layer, which shown() counts by name. Time advances
// through frames(), where 60 frames make one second, or through direct update() calls when a test
// needs exact steps. The world is held by the fixture because the first-fight trigger lives on its
// player rather than on a ship.
struct ShipDamage : Fight {
  std::shared_ptr<BattleWorld> world = std::make_shared<BattleWorld>();
};

TEST_F(ShipDamage, AHitGoesThroughTheShieldPoolToHealth) {
  struct Case {
    const char* name;
    const char* id;
    std::optional<double> shield;  // the pool before the hit (the catalogue's when none)
    std::optional<double> health;
    bool immune;
    double damage;
    bool wounded;  // onHit's answer
    double health_after, shield_after, total;
    bool alive;
    int events, flashes, hitEffects;
  };
  // The total counts what reached health, not what the pool absorbed. With a pool of 20 and 30
  // damage, 20 goes to the shield and 10 to health: 1000 becomes 990 and the total is 10. With a
  // pool of 50 nothing gets through, so the pool ends at 20, the total stays 0 and onHit answers
  // false, although the damage event still fires.
  const Case cases[] = {
      // The flash restarts the shared timer, so the wound shows no hit effect of its own.
      {"a small shield breaks and the rest wounds", "shielded", 20, {}, false, 30, true, 990, 0, 10, true, 1, 1, 0},
      {"a big shield takes the hit whole", "shielded", 50, {}, false, 30, false, 1000, 20, 0, true, 1, 1, 0},
      {"no shield: all to health", "scout", {}, {}, false, 30, true, 970, 0, 30, true, 1, 0, 1},
      {"an immune ship ignores the hit", "shielded", 50, {}, true, 30, false, 1000, 50, 0, true, 0, 0, 0},
      {"a hit equal to the health kills", "scout", {}, 30, false, 30, true, 0, 0, 30, false, 1, 0, 1},
      {"a hit the shield takes never kills, even at 0 health", "shielded", 50, 0, false, 30, false, 0, 20, 0, true, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EventCount tookDamage(Ship::EVENTS::TookDamage);
    // Effects of earlier rows can still be on the layer, so both counts are taken before the hit
    // and compared as differences afterwards.
    const std::size_t flashesBefore = shown("shield_hit"), hitsBefore = shown("hit_gfx");
    auto s = ship(c.id, 0, 0, 0, 2);
    if (c.shield) s->setShield(*c.shield);
    // The fourth value is the health. Setting it leaves the pool given just above alone, as the
    // last row shows: health 0, pool 50, and 20 left after the hit.
    if (c.health) s->setReplayState({0, 0, 0, *c.health, 0, 0});
    s->setImmune(c.immune);
    EXPECT_EQ(s->onHit(c.damage, nullptr, 30, 0), c.wounded);
    EXPECT_DOUBLE_EQ(s->getHealth(), c.health_after);
    EXPECT_DOUBLE_EQ(s->getShield(), c.shield_after);
    EXPECT_DOUBLE_EQ(s->getTotalTakenDamage(), c.total);
    EXPECT_EQ(s->isAlive(), c.alive);
    EXPECT_EQ(s->isCollidable(), c.alive);
    EXPECT_EQ(tookDamage.count, c.events);
    EXPECT_EQ(shown("shield_hit") - flashesBefore, static_cast<std::size_t>(c.flashes));
    EXPECT_EQ(shown("hit_gfx") - hitsBefore, static_cast<std::size_t>(c.hitEffects));
    if (c.events > 0) EXPECT_EQ(tookDamage.last[0].as<Ship>(), s) << "the event names the ship";
  }
}

TEST_F(ShipDamage, ABrokenShieldShrinksTheCollisionShapeAndARefillGrowsItAgain) {
  auto s = ship("shielded", 0, 0, 0, 2);
  const double shielded = s->getCollisionRange();
  EXPECT_DOUBLE_EQ(s->getCollisionCircles()[0].radius, 100);
  // 150 damage against a pool of 100 empties the shield, and only then does the radius drop from
  // 100 to 50. The first refill below already brings the full radius back, so the shape depends on
  // whether any shield is left, not on how much.
  s->onHit(150, nullptr, 10, 0);
  EXPECT_DOUBLE_EQ(s->getCollisionRange(), shielded / 2);
  EXPECT_DOUBLE_EQ(s->getCollisionCircles()[0].radius, 50);
  s->regenShield(0.5);
  EXPECT_DOUBLE_EQ(s->getCollisionCircles()[0].radius, 100);
  s->regenShield(1000);
  EXPECT_DOUBLE_EQ(s->getShield(), 100) << "capped at the maximum";
}

TEST_F(ShipDamage, EffectsShareOneThrottleWhileEveryWoundPlaysItsAnimation) {
  auto s = ship("scout", 0, 0, 0, 2);
  s->onHit(10, nullptr, 20, 0);
  frames(6);  // 0.1 s
  s->onHit(10, nullptr, 20, 0);
  EXPECT_EQ(shown("hit_gfx"), 1u) << "two hits 0.1 s apart show one effect";
  EXPECT_EQ(s->getSpine()->getCurrentAnimation(Ship::TRACKS::HIT), "hit");
  // Seven frames more put the third hit 13 frames after the first, about 0.217 s, which is past
  // the throttle; six would land right on 0.2 s. The throttle holds back effects, never damage:
  // three hits of 10 leave 970.
  frames(7);
  s->onHit(10, nullptr, 20, 0);
  EXPECT_EQ(shown("hit_gfx"), 2u) << "0.2 s later the next one shows";
  EXPECT_DOUBLE_EQ(s->getHealth(), 970);
}

TEST_F(ShipDamage, TheShieldFlashSitsAtTheHitPointInTheShipsFrameAndFadesAway) {
  auto s = ship("shielded", 100, 50, 90, 2);
  // The hit is given in world coordinates. Relative to the ship at (100, 50) it lies at (0, 100),
  // and taking off the ship's 90 degrees turns that into (100, 0), the place expected below. The
  // flash hangs under the ship's prop, so its location is read in that frame.
  s->onHit(10, nullptr, 100, 150);  // 100 ahead of the nose
  std::shared_ptr<kelmora::platform::gfx::Prop> flash;
  for (const auto& p : layer->props()) {
    if (p->fields()["effect"] == Value("shield_hit")) flash = p;
  }
  ASSERT_TRUE(flash);
  EXPECT_NEAR(flash->getLoc().x, 100, 1e-9);
  EXPECT_NEAR(flash->getLoc().y, 0, 1e-9);
  EXPECT_NEAR(flash->getRot(), 0, 1e-9);
  EXPECT_EQ(flash->getParent(), s->prop);
  // 65 frames are about 1.08 s, a little over the fade, so the prop has had time to be removed as
  // well.
  frames(65);
  EXPECT_EQ(shown("shield_hit"), 0u) << "gone once its 1 s fade ends";
}

TEST_F(ShipDamage, ThePlayersShipKeepsHalfItsHealthUntilTheFirstFightIsOver) {
  struct Case {
    const char* name;
    double start;  // health before the hit
    bool triggerSet;
    double after;
  };
  // Half of the scout's 1000 health is 500. In the first row 1000 - 800 would be 200, so the floor
  // lifts it to 500. In the second 300 - 10 gives 290, which is also set to 500, so a wound can
  // leave the ship with more health than before. With the trigger set the plain 200 stands.
  const Case cases[] = {
      {"full health, 800 damage", 1000, false, 500},
      {"entered at 30 %: raised to half by the first wound", 300, false, 500},
      {"after the first fight the floor is gone", 1000, true, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world->getPlayer()->setPermanentTrigger(CombatController::PERMANENT_TRIGGER_FIRST_FIGHT, c.triggerSet);
    auto s = ship("scout", 0, 0, 0, 1);
    s->setIsPlayerShip();
    s->setReplayState({0, 0, 0, c.start, 0, 0});
    s->onHit(c.start == 300 ? 10 : 800, nullptr, 0, 0);
    EXPECT_DOUBLE_EQ(s->getHealth(), c.after);
    EXPECT_TRUE(s->isAlive());
  }
  // The last row left the trigger set on the shared player, so it is cleared before checking that
  // 5000 damage, five times the full health, still cannot kill.
  world->getPlayer()->setPermanentTrigger(CombatController::PERMANENT_TRIGGER_FIRST_FIGHT, false);
  auto s = ship("scout", 0, 0, 0, 1);
  s->setIsPlayerShip();
  s->onHit(5000, nullptr, 0, 0);
  EXPECT_TRUE(s->isAlive()) << "it cannot die then";
}

TEST_F(ShipDamage, ADeadShipIsCountedOnlyWhenItsHideAnimationEnds) {
  EventCount destroyed(CombatController::EVENTS::ShipDestroyed);
  auto victim = ship("scout", 0, 0, 0, 2);
  victim->moveTo(2000, 0);
  ship("scout", 3000, 0, 0, 1);
  kelmora::test::LogCapture logs;
  // Twice the scout's health kills at once, but death has two stages: isAlive turns false with the
  // hit, while isDestroyed, the event and the team counts wait for the hide animation. Until then
  // getNumAliveShips still includes the victim.
  victim->onHit(2000, nullptr, 0, 0);
  EXPECT_FALSE(victim->isAlive());
  EXPECT_FALSE(victim->isDestroyed());
  EXPECT_TRUE(logs.contains("SHIP DESTROYED, TEAM:"));
  EXPECT_EQ(victim->getSpine()->getCurrentAnimation(Ship::TRACKS::APPEAR), "hide");
  EXPECT_EQ(shown("ship_explosion"), 1u);
  frames(6);
  EXPECT_EQ(destroyed.count, 0) << "still dying";
  EXPECT_GT(victim->getPosition().x, 0) << "a dying ship still moves";
  EXPECT_EQ(combat->getNumAliveShips(2), 1);
  frames(30);
  EXPECT_TRUE(victim->isDestroyed());
  EXPECT_EQ(destroyed.count, 1);
  EXPECT_EQ(combat->getAmountOfShipsDestroyed(2), 1);
  EXPECT_EQ(combat->getNumAliveShips(2), 0);
  // The count comes before the removal from the battle's list, so one more frame is stepped. The
  // single object left is the ship of team 1.
  frames(1);
  EXPECT_EQ(combat->getObjects().size(), 1u) << "it left the battle's list";
}

TEST_F(ShipDamage, AShieldRefillsAfterItsDelayWithoutHitsAndEveryHitRestartsIt) {
  auto s = armed("scout", {{1, "aegis"}}, 0, 0, 0, 2);
  auto shield = std::dynamic_pointer_cast<Shield>(s->getItems().at(1));
  ASSERT_TRUE(shield);
  EXPECT_DOUBLE_EQ(s->getMaxShield(), 275);
  // 275 - 100 leaves 175. The steps that follow call update directly with 0.5 s, so the delay of 2
  // s ends exactly on the fourth. The fifth restores 5, a rate of 10 per second, giving 180.
  s->onHit(100, nullptr, 0, 0);
  EXPECT_DOUBLE_EQ(shield->getDelayTimer(), 2) << "a hit the pool took whole restarts the delay too";
  // Steps of 0.5 s: four run the delay down (the one reaching 0 included) and restore nothing.
  for (int i = 0; i < 4; ++i) s->update(0.5);
  EXPECT_DOUBLE_EQ(s->getShield(), 175);
  s->update(0.5);
  EXPECT_DOUBLE_EQ(s->getShield(), 180);
  s->onHit(1, nullptr, 0, 0);
  s->update(0.5);
  EXPECT_DOUBLE_EQ(s->getShield(), 179) << "the hit restarted the 2 s";
  // One step since the last hit has already gone, so these three finish the 2 s delay. The 20
  // steps after them would add 100 to 179, and the cap stops the pool at 275 instead of 279.
  for (int i = 0; i < 3; ++i) s->update(0.5);
  for (int i = 0; i < 20; ++i) s->update(0.5);
  EXPECT_DOUBLE_EQ(s->getShield(), 275) << "up to the pool's maximum";

  s->onHit(100, nullptr, 0, 0);
  s->disableItems();
  for (int i = 0; i < 10; ++i) s->update(0.5);
  EXPECT_DOUBLE_EQ(s->getShield(), 175) << "a shield of disabled parts neither counts down nor refills";
  EXPECT_DOUBLE_EQ(shield->getDelayTimer(), 2);
}

TEST_F(ShipDamage, AStationSpinsAtItsBareTurnRateCappedByWhatItsPartsAllow) {
  // The new part and the outpost's slot must be in the configuration before any station is built.
  // The booster has no mass and adds lateral thrust only, so it could raise the cap without
  // lowering anything.
  kelmora::config()["space_items"].set("booster", kelmora::json::decode(R"({"type": "engine", "mass": 0,
    "thrust": 0, "lateral_thrust": 500})"));
  kelmora::config()["ships"]["outpost"].set("slots", kelmora::json::decode("[[0, 0]]"));
  struct Case {
    const char* name;
    const char* part;  // none: bare
    double rate;
  };
  const Case cases[] = {
      {"bare: 60 / 500 x 100", nullptr, 12},
      {"a hull plate of mass 25 lowers the cap", "titanium_plates", 60.0 / 525 * 100},
      {"an engine raising the cap leaves the bare rate", "booster", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto station = ship("outpost", 0, 0, 0, 2);
    if (c.part) station->loadItems(Value::record({{1, Value::record({{"id", c.part}})}}));
    station->moveTo(3000, 0);
    frames(60);
    EXPECT_NEAR(station->getCurrentTurnRate(), c.rate, 1e-9);
    // 60 frames are one second, so the angle equals the rate: 12 degrees for the bare station,
    // about 11.43 with the plate. A station that had to speed up first would fall short of it.
    EXPECT_NEAR(station->getRotation(), c.rate, 1e-6) << "from the first tick on";
    EXPECT_EQ(station->getPosition().x, 0) << "a move order changes nothing";
    station->destroy();
  }
}

TEST_F(ShipDamage, AStationDiesInARingOfFiveBlastsAndIsCountedAfterItsHide) {
  EventCount destroyed(CombatController::EVENTS::SpaceStationDestroyed);
  auto station = ship("outpost", 500, -200, 0, 2);
  station->onHit(5000, nullptr, 500, -200);
  EXPECT_FALSE(station->isAlive());
  std::vector<kelmora::platform::gfx::Vec2> blasts;
  auto ring = [&] {
    blasts.clear();
    for (const auto& p : layer->props()) {
      if (p->fields()["effect"] == Value("ship_explosion")) blasts.push_back(p->getLoc());
    }
  };
  ring();
  EXPECT_EQ(blasts.size(), 1u) << "the first blast at once";
  // 50 frames are about 0.83 s, enough for blasts at 0, 0.2, 0.4, 0.6 and 0.8 s but still short of
  // the 1 s at which the hide begins.
  frames(50);
  ring();
  ASSERT_EQ(blasts.size(), 5u) << "five, 0.2 s apart";
  for (const auto& b : blasts) {
    const double d = std::hypot(b.x - 500, b.y + 200);
    // Blasts lie about 240 from the station's centre, with up to 30 of scatter on each axis. The
    // scatter shifts a blast by at most 30 times the square root of 2, about 42.4, so distances
    // run from roughly 197.6 to 282.4.
    EXPECT_GE(d, 240 - 30 * std::sqrt(2.0) - 1e-9);
    EXPECT_LE(d, 240 + 30 * std::sqrt(2.0) + 1e-9);
  }
  EXPECT_EQ(destroyed.count, 0);
  EXPECT_NE(station->getSpine()->getCurrentAnimation(Ship::TRACKS::APPEAR), "hide") << "no hide before 1 s";
  frames(12);
  EXPECT_EQ(station->getSpine()->getCurrentAnimation(Ship::TRACKS::APPEAR), "hide");
  frames(40);
  EXPECT_EQ(destroyed.count, 1);
  EXPECT_EQ(combat->getAmountOfSpaceStationsDestroyed(2), 1);
}

TEST_F(ShipDamage, TheCloseRemovesTheEffectsAndAStationDyingMeanwhileSkipsItsFinalStep) {
  EventCount destroyed(CombatController::EVENTS::SpaceStationDestroyed);
  auto station = ship("outpost", 0, 0, 0, 2);
  // The local variable takes the name of the fixture's helper, so the helper has to be called
  // through this.
  auto ship = this->ship("shielded", 800, 0, 0, 2);
  station->onHit(5000, nullptr, 0, 0);
  ship->onHit(150, nullptr, 800, 0);
  frames(10);
  ASSERT_GT(shown("ship_explosion") + shown("shield_hit") + shown("hit_gfx"), 0u);
  combat->close();
  EXPECT_EQ(shown("ship_explosion") + shown("shield_hit") + shown("hit_gfx"), 0u) << "the close takes every effect away";
  // Two seconds are longer than the whole death takes in the test above, 102 frames at most, so a
  // final step that survived the close would have fired by now.
  frames(120);
  EXPECT_EQ(destroyed.count, 0);
  EXPECT_FALSE(station->isDestroyed());
}


TEST_F(ShipDamage, PartsHangAtTheirSlotsInTheSkinOfTheirQuality) {
  struct Case {
    const char* name;
    const char* ship;
    const char* part;
    Value quality;
    double x, y, rotation;
    const char* skin;
  };
  // Slot places are in the ship's own frame, so the ship standing at x 300 does not show in them.
  // The small ship halves (50, 20) to (25, 10) and keeps the 90 degrees. A null skin skips the
  // skeleton checks for the engine.
  const Case cases[] = {
      {"a shield turned to the slot's 90 degrees", "scout", "aegis", Value("rare"), 50, 20, 90, "rare"},
      {"a turret without a quality is common", "scout", "cannon", Value(), 50, 20, 90, "common"},
      {"an engine keeps pointing along its ship", "scout", "transam", Value("epic"), 50, 20, 0, nullptr},
      {"a scaled ship's slots are scaled, not their angles", "small", "cannon", Value("elite"), 25, 10, 90, "elite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = ship(c.ship, 300, 0, 0, 2);
    Value part = Value::record({{"id", c.part}});
    // The key is left out altogether when the row has no quality, which is the case that must fall
    // back to the common skin.
    if (!c.quality.isNil()) part.set("quality", c.quality);
    s->loadItems(Value::record({{1, part}}));
    ASSERT_EQ(s->getItems().count(1), 1u);
    const auto& item = s->getItems().at(1);
    EXPECT_EQ(item->getLevel(), 1) << "no level counts as 1";
    EXPECT_EQ(item->prop->getParent(), s->prop);
    EXPECT_DOUBLE_EQ(item->prop->getLoc().x, c.x);
    EXPECT_DOUBLE_EQ(item->prop->getLoc().y, c.y);
    EXPECT_DOUBLE_EQ(item->prop->getRot(), c.rotation);
    if (c.skin) {
      ASSERT_TRUE(item->getSpine());
      EXPECT_EQ(item->getSpine()->getSkin(), c.skin);
      EXPECT_EQ(item->getSpine()->getCurrentAnimation(1), "show");
    }
    s->destroy();
    EXPECT_FALSE(item->isLoaded()) << "destroyed with its ship";
  }
}

}  // namespace
}  // namespace korvane::test
