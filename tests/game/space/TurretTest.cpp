// Turrets on a running battle: the range and arc test, which target a turret engages, the lead
// point, the turning limits, the cooldown and a projectile type nothing can fire. The shooter is
// a scout at the origin heading along +x; its slot 2 sits at (-40, 0) facing ahead, slot 1 at
// (50, 20) facing left (90 degrees).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/space/FightTestSupport.h"
#include "game/space/Projectile.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Adds to the inherited battle a catalogue entry with two aim points and a count of projectiles.
// The tests place ships at chosen points, then either call a turret's own methods directly, with
// no frame run, or step frames and read its target, rotation and cooldown.
struct Turrets : Fight {
  Turrets() {
    // A target whose centre is its first aim point and 100 behind it its second.
    Value pointed = testShipCatalogue()["scout"];
    pointed.set("target_points", kelmora::json::decode("[[0, 0], [-100, 0]]"));
    // The entry has to be in the configuration before a test asks for a ship by that id.
    kelmora::config()["ships"].set("pointed", pointed);
  }
  // Counts what the battle's list holds at this moment, not the shots fired since its start.
  std::size_t shots() const { return combat->getProjectiles().size(); }
};

TEST_F(Turrets, AnObjectIsInReachOnlyStrictlyWithinRangeAndArc) {
  auto shooter = armed("scout", {{2, "cannon"}});
  auto turret = turretOf(shooter, 2);
  ASSERT_TRUE(turret);
  struct Case {
    const char* name;
    const char* id;
    double x, y, heading;
    bool inRange;
    // Empty when the centre itself is in reach and also when nothing is; set only when a later aim
    // point was the one that qualified.
    std::optional<Ship::Point> offset;
  };
  // Distances run from the slot at x = -40, not from the ship: 959 is 999 away and passes, 960 is
  // exactly 1000 and fails. At (-39, 500) the bearing is just under 90 degrees, at (-40, 500)
  // exactly 90. The pointed ship's centre at 1050 is 1090 away, but its second point at 950 is 990
  // away. With heading 90 that point moves to (1050, -100), about 1095 away.
  const Case cases[] = {
      {"just inside the range", "scout", 959, 0, 0, true, {}},
      {"exactly at the range", "scout", 960, 0, 0, false, {}},
      {"just inside half the arc", "scout", -39, 500, 0, true, {}},
      {"exactly at half the arc", "scout", -40, 500, 0, false, {}},
      {"behind", "scout", -500, 0, 0, false, {}},
      {"centre out of range, second point in range", "pointed", 1050, 0, 0, true, Ship::Point{-100, 0}},
      {"the second point turns with the target", "pointed", 1050, 0, 90, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = ship(c.id, c.x, c.y, c.heading, 2);
    EXPECT_EQ(turret->_inRange(*target), c.inRange);
    // Read after the reach test, which sets the offset and clears it again when the next target
    // fails.
    EXPECT_EQ(turret->getTargetOffset(), c.offset);
    target->destroy();
  }
}

TEST_F(Turrets, TheArcIsMeasuredFromTheShipsHeadingPlusTheMountingAngle) {
  auto shooter = armed("scout", {{1, "cannon"}});
  auto turret = turretOf(shooter, 1);
  auto left = ship("scout", 50, 600, 0, 2);
  // Level with the slot at (50, 20), so its bearing is 0, a full 90 degrees from the mounting
  // angle.
  auto ahead = ship("scout", 600, 20, 0, 2);
  EXPECT_TRUE(turret->_inRange(*left));
  EXPECT_FALSE(turret->_inRange(*ahead)) << "exactly at the arc's edge";
  // Now the turret points straight at this target, yet the arc stays fixed to the mounting.
  turret->prop->setRot(0);
  EXPECT_FALSE(turret->_inRange(*ahead)) << "not from where the turret points now";
}

TEST_F(Turrets, TheTurretEngagesTheLastSuitableObjectUnlessTheShipsAttackTargetIsInReach) {
  auto shooter = armed("scout", {{2, "cannon"}});
  auto turret = turretOf(shooter, 2);
  auto near = ship("scout", 300, 0, 0, 2);
  auto friendly = ship("scout", 500, 200, 0, 1);
  auto far = ship("scout", 800, 100, 0, 2);
  // Created last, so the scan has to pass over it for its distance before it can settle on the one
  // at 800.
  auto outOfRange = ship("scout", 3000, 0, 0, 2);
  frames(1);
  EXPECT_EQ(turret->getTarget(), far) << "the last in the list wins, not the nearest";
  EXPECT_EQ(shots(), 0u) << "a scan neither turns nor fires";

  shooter->setAttackTarget(outOfRange);
  frames(1);
  EXPECT_EQ(turret->getTarget(), far) << "an attack target out of reach changes nothing";
  shooter->setAttackTarget(near);
  frames(1);
  EXPECT_EQ(turret->getTarget(), near) << "in reach, it takes over at once";

  shooter->setAttackTarget(nullptr);
  near->setTeam(1);
  frames(1);
  EXPECT_NE(turret->getTarget(), near) << "a target that joins the own side is dropped";
  near->setTeam(2);
  frames(2);
  far->onHit(5000, nullptr, 0, 0);
  frames(1);
  EXPECT_NE(turret->getTarget(), far) << "a dying target is dropped";
  (void)friendly;
}

TEST_F(Turrets, TheLeadPointIsWhereAShotMeetsTheTargetFlyingOn) {
  auto shooter = armed("scout", {{2, "cannon"}, {1, "beam"}});
  auto cannon = turretOf(shooter, 2);
  auto beam = turretOf(shooter, 1);
  auto target = ship("scout", 600, 0, 90, 2);
  target->setReplayState({600, 0, 90, 1000, 300, 0});
  const auto lead = cannon->_getTargetAdvancePos(*target);
  const auto [sx, sy] = cannon->getWorldLocation();
  EXPECT_NEAR(lead.x, 600, 1e-9) << "along the target's heading";
  // The target starts at y = 0 and climbs at 300, so this is its flight time to the lead point.
  // With the turret 640 away in x and a bullet speed of 600, 640² + (300t)² = (600t)² gives t of
  // about 1.23 s and a lead y of about 370.
  const double t = lead.y / 300;
  EXPECT_GT(t, 0);
  EXPECT_NEAR(std::hypot(lead.x - sx, lead.y - sy), 600 * t, 1e-6) << "the bullet gets there at the same time";
  EXPECT_EQ(beam->_getTargetAdvancePos(*target), target->getPosition()) << "beams aim at the target itself";

  // Flying directly away at 900 against the bullet's 600, the gap only grows, so no meeting point
  // exists and the current position is the fallback.
  target->setReplayState({600, 0, 0, 1000, 900, 0});
  EXPECT_EQ(cannon->_getTargetAdvancePos(*target), target->getPosition()) << "it outruns the bullet: no lead";
}

TEST_F(Turrets, TurningStepsByTheTurnRateAndStopsAtTheArcsLimits) {
  auto shooter = armed("scout", {{1, "cannon"}});  // facing 90, limits 0 to 180
  auto turret = turretOf(shooter, 1);
  struct Case {
    const char* name;
    double from, angle, dt;
    double to;
    bool onTarget;
  };
  // The result follows whether the step covers the remaining angle, not where the limit leaves the
  // turret. From 170 to -170 the short way is 20 degrees, within a step of 90, so it reports true
  // though held at 180. From 0 to -90 the step is only 45, so it reports false.
  const Case cases[] = {
      {"within 0.1: on target, no turn", 90, 90.05, 1, 90, true},
      {"one step of 90 x 0.1", 90, 120, 0.1, 99, false},
      {"the rest within one step", 90, 95, 0.1, 95, true},
      {"beyond the limit it stops there", 170, -170, 1, 180, true},
      {"and stays at the other limit", 0, -90, 0.5, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    turret->prop->setRot(c.from);
    EXPECT_EQ(turret->_rotateTowardsAngle(c.angle, c.dt), c.onTarget);
    EXPECT_NEAR(turret->prop->getRot(), c.to, 1e-9);
  }
}

TEST_F(Turrets, ATurretFiresWhenOnTargetAndItsCooldownHasRunOutWithoutCarryingOver) {
  struct Case {
    const char* weapon;
    double dt;
    int frames;        // between two shots
    double timeScale;  // of the fire animation
  };
  // 1 / 1.4 s is 42.86 frames: a shot every 43 frames, never 42 after a 43. 0.25 s steps make
  // the beam's 2 s exact.
  const Case cases[] = {{"cannon", 1.0 / 60, 43, 1}, {"beam", 0.25, 8, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weapon);
    auto shooter = armed("scout", {{2, c.weapon}});
    auto turret = turretOf(shooter, 2);
    auto target = ship("scout", 600, 0, 0, 2);
    // Keeps the target alive through all 400 frames; its death would break the even spacing of the
    // shots.
    target->setImmune(true);
    std::vector<int> firedAt;
    double last = turret->getAttackCooldown();
    for (int f = 0; f < 400; ++f) {
      frames(1, c.dt);
      // The cooldown falls between shots and jumps up when one is fired, so a rise marks the
      // firing frame.
      if (turret->getAttackCooldown() > last) {
        firedAt.push_back(f);
        EXPECT_DOUBLE_EQ(turret->getSpine()->track(1)->timeScale, c.timeScale);
        EXPECT_EQ(turret->getSpine()->getCurrentAnimation(1), "fire");
      }
      last = turret->getAttackCooldown();
    }
    ASSERT_GE(firedAt.size(), 3u);
    EXPECT_EQ(firedAt[0], 1) << "the scan's frame, then the first shot";
    for (std::size_t i = 1; i < firedAt.size(); ++i) EXPECT_EQ(firedAt[i] - firedAt[i - 1], c.frames);
    // The next weapon needs a fresh battle with no ships left over from this one, loaded before it
    // is started.
    combat->close();
    combat->loadConfig(Value(), kelmora::json::decode(R"({"time": 600, "enemies": []})"));
    combat->startCombat();
  }
}

TEST_F(Turrets, ATurretStillTurningHoldsFireUntilItIsOnTarget) {
  auto shooter = armed("scout", {{2, "cannon"}});
  auto turret = turretOf(shooter, 2);
  // Placed 500 from the slot at a bearing of 1 radian, well inside range and arc, so only the
  // turning delays the shot.
  auto target = ship("scout", -40 + 500 * std::cos(1.0), 500 * std::sin(1.0), 0, 2);  // 57.3 degrees off
  frames(1);
  ASSERT_EQ(turret->getTarget(), target);
  int firstShot = -1;
  for (int f = 0; f < 120 && firstShot < 0; ++f) {
    frames(1);
    if (shots() > 0) firstShot = f;
    // As long as nothing has been fired, the turret must still be outside the 0.1 degree
    // tolerance, less a margin for rounding.
    if (firstShot < 0) EXPECT_GT(std::abs(turret->getWorldRotation() - 57.2958), 0.1 - 1e-9);
  }
  // After 38 turning frames it stands at 57.0; the 39th, index 38, covers the remaining 0.3 and
  // fires.
  EXPECT_NEAR(firstShot, 38, 1) << "57.3 degrees at 1.5 a frame";
  EXPECT_NEAR(turret->getWorldRotation(), 57.2958, 0.11);
}

TEST_F(Turrets, AProjectileOfNoKnownTypeFiresNothingButTheTurretStillAims) {
  // Capturing starts before the turret exists, so the message is caught whether it comes at
  // creation or at the first attempt to fire.
  kelmora::test::LogCapture logs;
  auto shooter = armed("scout", {{2, "dud"}});
  auto turret = turretOf(shooter, 2);
  ship("scout", 300, 300, 0, 2);
  // Turning to about 41.4 degrees takes some 28 frames; the rest leave ample time for repeated
  // attempts, which must not log again.
  frames(200);
  EXPECT_EQ(shots(), 0u);
  EXPECT_EQ(turret->getAttackCooldown(), 0) << "nothing was fired";
  EXPECT_NEAR(turret->getWorldRotation(), std::atan2(300.0, 340.0) * 180 / 3.14159265358979323846, 0.2);
  std::size_t told = 0;
  for (const auto& line : logs.lines()) told += line.message.find("fires nothing") != std::string::npos;
  EXPECT_EQ(told, 1u) << "logged once";
}


TEST_F(Turrets, DuringPlaybackOnlyRecordedShotsLeaveATurret) {
  // The fixture's running battle is closed first, then replaced by one whose configuration makes
  // it a playback.
  combat->close();
  combat->loadConfig(Value(), kelmora::json::decode(R"({"time": 600, "pvp": true, "replay": [], "ships": []})"));
  combat->startCombat();
  ASSERT_TRUE(combat->isReplay());
  auto shooter = armed("scout", {{2, "cannon"}});
  auto turret = turretOf(shooter, 2);
  auto target = ship("scout", 400, 300, 0, 2);
  // Two seconds, well past the cannon's cooldown of about 0.71 s, so a live turret would have
  // fired by now.
  frames(120);
  EXPECT_EQ(turret->getTarget(), target);
  EXPECT_NEAR(turret->getWorldRotation(), std::atan2(300.0, 440.0) * 180 / 3.14159265358979323846, 0.11)
      << "it still aims";
  EXPECT_EQ(shots(), 0u);
  // The shot leaves at 10 + 2.5 = 12.5 degrees although the turret is aimed at about 34.3: the
  // recorded values decide, not the current aim.
  turret->_shootReplay(-40, 0, 10, 2.5);
  ASSERT_EQ(shots(), 1u);
  EXPECT_EQ(turret->getAttackCooldown(), 0) << "a recorded shot leaves the cooldown alone";
  auto shot = std::dynamic_pointer_cast<Projectile>(combat->getProjectiles().front());
  ASSERT_TRUE(shot);
  EXPECT_NEAR(shot->prop->getRot(), 12.5, 1e-9) << "along the recorded direction plus its accuracy angle";
}

}  // namespace
}  // namespace korvane::test
