// The pilots on a running battle: the study of the turrets (preferred angle and range, the side
//-facing ship's minimum speed), the state changes counted in orders, the attack and retreat
// orders with their detours around stations and the pushes of enemies and edges, and the target.
// Each ai->update(1.2) gives one order: the interval is at most 1.1 s.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "game/space/FightTestSupport.h"
#include "game/space/ShipAI.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::Value;
using State = ShipAI::State;

// Drives pilots by hand. order() updates the pilot alone and runs no frames, so the ship stays
// where it was put and the expected points can be worked out from its starting place.
struct Pilots : Fight {
  // One order of the ship's pilot.
  void order(const std::shared_ptr<Ship>& s) { s->getAI()->update(1.2); }
  // Twenty orders, each after a hit of 1: the ship retreats for lost health at the last.
  void untilRetreat(const std::shared_ptr<Ship>& s) {
    // Matches the table of state changes below, where a ship that takes a hit of 1 before each
    // order switches at the 20th.
    for (int i = 0; i < 20; ++i) {
      s->onHit(1, nullptr, 0, 0);
      order(s);
    }
    ASSERT_EQ(s->getAI()->getState(), State::Retreating);
  }
  // An empty PvP battle started without its countdown, for tests that read the recording, which
  // campaign battles do not make.
  void pvp() {
    combat->close();
    combat->loadConfig(Value(), kelmora::json::decode(R"({"time": 600, "pvp": true, "ships": []})"));
    combat->startCombat();
  }
};

// An arc is a centre, a width, a strength and a range. Bearings lie ten degrees apart and the ends
// of an arc count: centre 85 and width 10 cover 80 and 90, whose middle is 85. In the case on
// range, the run is -20 to 20; the arc reaching 500 lies within it and counts despite its strength
// of 0, while the one reaching 2000 points the other way.
TEST(ShipAIStudy, ThePreferredAngleIsTheMiddleOfTheLongestRunOfStrongestBearings) {
  using Arc = ShipAI::Arc;
  struct Case {
    const char* name;
    std::vector<Arc> arcs;
    std::optional<double> angle;
    double range;
  };
  const Case cases[] = {
      {"two forward arcs of equal width", {{0, 90, 10, 800}, {0, 90, 10, 600}}, 0, 800},
      {"the strongest arc centred at 90", {{90, 60, 30, 700}, {-90, 180, 10, 900}}, 90, 700},
      {"a run of two bearings, 80 and 90", {{85, 10, 10, 500}}, 85, 500},
      {"a run through 180 is found whole", {{180, 20, 10, 400}}, -180, 400},
      {"of two equal runs the first wins", {{-90, 20, 10, 300}, {90, 20, 10, 600}}, -90, 300},
      {"the range is the longest over the run only", {{0, 40, 10, 300}, {180, 40, 5, 2000}, {0, 20, 0, 500}}, 0, 500},
      {"no turrets: the whole circle", {}, std::nullopt, 0},
      {"one all-round turret: the whole circle", {{0, 360, 10, 650}}, std::nullopt, 650},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto study = ShipAI::studyArcs(c.arcs);
    // No angle means every bearing is equally strong, which holds with no turrets as well as with
    // one that covers the whole circle.
    EXPECT_EQ(study.angle.has_value(), c.angle.has_value());
    if (study.angle && c.angle) EXPECT_NEAR(*study.angle, *c.angle, 1e-9);
    EXPECT_EQ(study.range, c.range);
  }
}

TEST_F(Pilots, ASideFacingShipKeepsAFifthOfItsTopSpeedAndAForwardOneNone) {
  pvp();
  auto forward = armed("scout", {{2, "cannon"}});
  forward->enableAI();
  EXPECT_EQ(forward->getAI()->getPreferredAngle(), 0);
  EXPECT_NEAR(forward->getAI()->getPreferredRange(), 900, 1e-9);
  EXPECT_EQ(forward->getMinSpeed(), 0);

  auto side = armed("scout", {{1, "cannon"}});
  side->enableAI();
  EXPECT_EQ(side->getAI()->getPreferredAngle(), 90);
  // The minimum speed is cut down to thousandths, as in the recorded event: a top speed of 100.004
  // would give 20.0008 and so 20.
  const double fifth = std::floor(side->getMaxSpeed() / 5 * 1000) / 1000;
  EXPECT_EQ(side->getMinSpeed(), fifth);
  const Value recording = combat->getReplayController()->getRecording();
  // Lists count from 1, so the length is the index of the last event. It is read before another
  // pilot is enabled, which could add its own.
  const Value last = recording[static_cast<int>(recording.len())];
  // Type, time, ship index and minimum speed. The time is 0 because no frame has run since the
  // battle started.
  EXPECT_EQ(kelmora::json::encode(last), kelmora::json::encode(Value::list({ReplayController::EVENTS::AISetup,
                                                                             0, side->shipIndex, fifth})));

  auto station = ship("outpost", 0, 0, 0, 1);
  station->enableAI();
  EXPECT_EQ(station->getAI()->getState(), State::Idle);
  EXPECT_EQ(side->getAI()->getState(), State::Attacking);
}

TEST_F(Pilots, StatesChangeOnTheirOrderCounts) {
  struct Case {
    const char* name;
    const char* id;
    bool noRetreat;
    // Before each order, numbered from 1.
    std::function<void(Ship&, int)> before;
    // Numbers of the orders at which the state first changes; empty when it does not change within
    // the forty.
    std::optional<int> retreatAt, attackAgainAt;
    std::optional<double> limit;
  };
  auto hit = [](Ship& s, int) { s.onHit(1, nullptr, 0, 0); };
  const Case cases[] = {
      {"health lost without a shield: back at the 8th order after the switch", "scout", false, hit, 20, 28, 7.5},
      {"a low shield: back after 15 orders", "shielded", false,
       [](Ship& s, int) { s.setShield(9); }, 20, 35, std::nullopt},
      {"a low shield that comes back to 0.9: back at the next order", "shielded", false,
       [](Ship& s, int n) { s.setShield(n < 24 ? 9 : 90); }, 20, 24, std::nullopt},
      {"health lost with a full shield: the retreat limit, but the shield calls it back at once", "shielded", false,
       [](Ship& s, int) {
         // With the shield at 0 the hit reaches the health, and the shield is full again before
         // the order. The pilot thus sees lost health and a full shield together, so it retreats
         // at 20 and is called back at 21.
         s.setShield(0);
         s.onHit(1, nullptr, 0, 0);
         s.setShield(100);
       },
       20, 21, 7.5},
      {"no retreat", "scout", true, hit, std::nullopt, std::nullopt, std::nullopt},
  };
  // One enemy serves all the cases, so that each pilot has a target to attack.
  ship("scout", 3000, 0, 0, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = ship(c.id, 0, 0, 0, 1);
    // Set before the pilot is enabled, so that it is there when the pilot starts.
    if (c.noRetreat) s->setAICfg(Value::record({{"no_retreat", true}}));
    s->enableAI();
    EXPECT_EQ(s->getAI()->hasNoRetreat(), c.noRetreat);
    std::optional<int> retreatAt, attackAgainAt;
    std::optional<double> limit;
    // Forty orders go past the latest change expected, the return at 35.
    for (int n = 1; n <= 40; ++n) {
      c.before(*s, n);
      const State was = s->getAI()->getState();
      order(s);
      const State now = s->getAI()->getState();
      // Only the first change each way is kept, as a ship that goes on being hit may retreat
      // again. The limit is read at the switch: with 7.5, a retreat begun at 20 ends at 28, the
      // eighth order after it.
      if (was == State::Attacking && now == State::Retreating && !retreatAt) {
        retreatAt = n;
        limit = s->getAI()->getRetreatLimit();
      }
      if (was == State::Retreating && now == State::Attacking && !attackAgainAt) attackAgainAt = n;
    }
    EXPECT_EQ(retreatAt, c.retreatAt);
    EXPECT_EQ(attackAgainAt, c.attackAgainAt);
    EXPECT_EQ(limit, c.limit);
    // Removed so that the next case starts with the enemy alone.
    s->destroy();
  }
}

TEST_F(Pilots, AnAttackerTurnsInPlaceWithinRangeAndOtherwiseMovesToTheRangeShortOfItsTarget) {
  pvp();
  auto s = armed("scout", {{2, "cannon"}});
  s->enableAI();
  // 500 away, inside the preferred range of 900, and straight along y, hence a turn to 90 and no
  // move.
  auto target = ship("scout", 0, 500, 0, 2);
  order(s);
  EXPECT_EQ(s->getAI()->getTarget(), target);
  ASSERT_TRUE(s->getRotationTarget());
  EXPECT_EQ(*s->getRotationTarget(), 90);
  EXPECT_FALSE(s->getMoveTarget());
  const Value recording = combat->getReplayController()->getRecording();
  const Value rot = recording[static_cast<int>(recording.len())];
  EXPECT_EQ(rot[1], Value(ReplayController::EVENTS::RotTo));
  // The angle follows type, time and ship index; the state comes last.
  EXPECT_EQ(rot[4], Value(90));
  EXPECT_EQ(rot[5].len(), 6u) << "with the ship's state";

  // Now out of range on the x axis: 3000 - 900 = 2100.
  target->setPosition(3000, 0);
  s->getAI()->resetTarget();
  order(s);
  ASSERT_TRUE(s->getMoveTarget());
  EXPECT_EQ(*s->getMoveTarget(), (Ship::Point{2100, 0})) << "the preferred range of 900 short of it";
}

TEST_F(Pilots, AMoveWhosePathCrossesAStationSwingsTenDegreesOneWayThenTwentyTheOther) {
  auto s = armed("scout", {{2, "cannon"}});
  s->enableAI();
  ship("scout", 3000, 0, 0, 2);
  // A station of the pilot's own side is in the way too; collision range 100 x 1.3 with its shield.
  auto first = ship("outpost", 1000, 0, 0, 1);
  order(s);
  const auto once = s->getMoveTarget();
  ASSERT_TRUE(once);
  const double r = 3.14159265358979323846 / 180;
  // The straight way to (2100, 0) runs through the station at (1000, 0). Swung by ten degrees it
  // passes 1000 x sin 10, about 174, from the centre, outside the 130 of the collision range.
  // Coordinates are floored to thousandths, so the negative y goes from -364.6612 to -364.662.
  EXPECT_NEAR(once->x, std::floor(2100 * std::cos(10 * r) * 1000) / 1000, 1e-9);
  EXPECT_NEAR(once->y, std::floor(-2100 * std::sin(10 * r) * 1000) / 1000, 1e-9);

  // Placed on the first detour. The next bearing tried is twenty degrees to the other side, not
  // ten, and it is clear of both stations.
  ship("outpost", 1000 * std::cos(10 * r), -1000 * std::sin(10 * r), 0, 1);
  s->getAI()->resetTarget();
  order(s);
  const auto twice = s->getMoveTarget();
  ASSERT_TRUE(twice);
  // The looser tolerance covers the flooring, which is left out of the expected values here.
  EXPECT_NEAR(twice->x, 2100 * std::cos(20 * r), 1e-3);
  EXPECT_NEAR(twice->y, 2100 * std::sin(20 * r), 1e-3);
  first->destroy();
}

// An enemy's push weakens with distance: 1000 off it is worth 1000, and 4000 off it is worth 250,
// the y of the case at the minimum-x edge. The sum is added to the ship's own place, or to the
// origin in PvP, and the last case shows the result held to the area, whose edge is at 5000.
TEST_F(Pilots, ARetreatSumsThePushesOfEnemiesAndEdgesFromItsStart) {
  struct Case {
    const char* name;
    bool pvp;
    Ship::Point at;
    std::vector<Ship::Point> enemies;
    Ship::Point expected;
  };
  const Case cases[] = {
      {"away from an enemy 1000 off, from its own place", false, {2000, 0}, {{3000, 0}}, {1000, 0}},
      {"in PvP from the origin, the defender's station", true, {2000, 0}, {{3000, 0}}, {-1000, 0}},
      {"an enemy on the very spot is left out", false, {2000, 0}, {{2000, 0}, {2000, 1000}}, {2000, -1000}},
      {"500 from the minimum-x edge", false, {-4500, 0}, {{-4500, 4000}}, {-4500 + 4000.0 * 2 / 3, -250}},
      {"into the area at the maximum-y edge", false, {0, 4900}, {{0, 4800}}, {0, 5000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    combat->close();
    combat->loadConfig(Value(), c.pvp ? kelmora::json::decode(R"({"time": 600, "pvp": true, "ships": []})")
                                      : kelmora::json::decode(R"({"time": 600, "enemies": []})"));
    combat->startCombat();
    auto s = ship("scout", c.at.x, c.at.y, 0, 1);
    s->enableAI();
    for (const auto& e : c.enemies) ship("scout", e.x, e.y, 0, 2);
    untilRetreat(s);
    ASSERT_TRUE(s->getMoveTarget());
    // An enemy at distance zero gives no direction to flee in, and dividing by that distance would
    // yield a point that is not finite.
    EXPECT_TRUE(std::isfinite(s->getMoveTarget()->x) && std::isfinite(s->getMoveTarget()->y));
    EXPECT_NEAR(s->getMoveTarget()->x, c.expected.x, 2e-3);
    EXPECT_NEAR(s->getMoveTarget()->y, c.expected.y, 2e-3);
  }
}

TEST_F(Pilots, TheTargetIsTheNearestWarpedInEnemyAndTheFirstOrderComesWhenTheShipHasWarpedIn) {
  auto s = ship("scout", 0, 0, 0, 1);
  s->enableAI();
  ship("scout", 100, 0, 0, 1);  // a friend, nearer
  // This one and the next are both 800 away, so only their order in the list decides; the friend
  // at 100 must not be chosen, nor the enemy at 1500.
  auto tieFirst = ship("scout", 0, 800, 0, 2);
  ship("scout", 0, -800, 0, 2);
  ship("scout", 1500, 0, 0, 2);
  order(s);
  EXPECT_EQ(s->getAI()->getTarget(), tieFirst) << "of equal distances the earlier in the list";

  kelmora::test::LogCapture logs;
  auto lonely = ship("scout", 0, 0, 0, 2);
  // The whole of the other team dies before the pilot is enabled, so its first order finds nobody.
  for (const auto& o : combat->getObjects()) {
    if (o->getTeam() == 1) o->_die();
  }
  lonely->enableAI();
  order(lonely);
  EXPECT_FALSE(lonely->getAI()->getTarget());
  EXPECT_TRUE(logs.contains("can't find any targets!"));

  // Unlike the ships made by the helper, this one still has to warp in. It joins team 1, so living
  // enemies of team 2 are there to be its target.
  auto arriving = combat->createShip(Value::record({{"shipId", "scout"}}), 1, Ship::Point{-3000, 0}, 0, false);
  arriving->enableAI();
  int frames_ = 0;
  // The cap of 600 frames lets a ship that fails to arrive fail the check below instead of looping
  // forever.
  while (!arriving->hasWarpedIn() && frames_ < 600) {
    EXPECT_FALSE(arriving->getMoveTarget()) << "no order before it has warped in";
    frames(1);
    ++frames_;
  }
  ASSERT_TRUE(arriving->hasWarpedIn());
  EXPECT_TRUE(arriving->getMoveTarget()) << "its first order comes in the frame it arrives";
  // A new interval is at least 0.9 s, and at most one frame of 1/60 s can have run off it since
  // the order.
  EXPECT_GE(arriving->getAI()->getOrderTimer(), 0.9 - 1.0 / 60);
}

}  // namespace
}  // namespace korvane::test
