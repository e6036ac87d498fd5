// A ship's statistics, orders, steering, motion, pushing and collision shape, by numbers. The
// scout of SpaceTestSupport.h: top speed 500, turn rate 90, so its turning circle takes
// 360 / 90 + 2 = 6 s and has the radius R = 500 x 6 / 2pi.
#include <gtest/gtest.h>

#include <cmath>

#include "game/space/SpaceTestSupport.h"
#include "game/space/ShipItem.h"
#include "game/space/Station.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Engine.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Numeric tests that put ships of a small test catalogue into a battle, give them orders, advance
// time and compare the outcome with figures worked out by hand. A test makes its ships with
// `ship()`, or with `combat->createShip()` where the team or the warp-in matters. It then calls
// `update(dt)` on one ship to isolate a single step, or `fly(frames)` to let the battle run at 60
// frames a second. Expected speeds and angles derive from the scout's top speed and turn rate, so
// changing that record shifts the numbers built on them.
constexpr double kPi = 3.14159265358979323846;
// About 477.5 units. At a fixed turn rate the radius of an arc grows in proportion to speed, so a
// target that needs an arc of radius r limits the speed to r / R x 500.
const double R = 500 * 6 / (2 * kPi);

struct ShipMotion : SpaceTest {};

TEST_F(ShipMotion, PartsAddToTheHullsStatisticsAndUnknownOnesAreSkipped) {
  // Capturing starts before the parts are loaded, because the warnings checked below are logged
  // during loadItems.
  kelmora::test::LogCapture logs;
  auto s = ship("scout");
  s->loadItems(kelmora::json::decode(R"({"1": {"id": "transam", "level": 1}, "2": {"id": "titanium_plates", "level": 1},
    "3": {"id": "protector", "level": 1}, "4": {"id": "transam", "level": 1}, "5": {"id": "nothing"}})"));
  EXPECT_EQ(s->getItems().size(), 3u) << "slot 4 is beyond the hull's three slots";
  EXPECT_DOUBLE_EQ(s->getMass(), 100 + 20 + 25 + 15);
  EXPECT_DOUBLE_EQ(s->getThrust(), 700);
  EXPECT_DOUBLE_EQ(s->getLateralThrust(), 130);
  EXPECT_DOUBLE_EQ(s->getMaxHealth(), 1375);
  EXPECT_DOUBLE_EQ(s->getHealth(), 1375);
  EXPECT_DOUBLE_EQ(s->getMaxShield(), 275);
  EXPECT_DOUBLE_EQ(s->getMaxSpeed(), 700.0 / 160 * 100);
  EXPECT_DOUBLE_EQ(s->getTurnRate(), 130.0 / 160 * 100);
  EXPECT_TRUE(logs.contains("more items than slots"));

  // Slot 1 exists on this hull, so here only the unknown kind can be the reason for the refusal.
  // In the list above, slot 5 lies past the third slot as well.
  auto other = ship("scout");
  other->loadItems(kelmora::json::decode(R"({"1": {"id": "odd", "level": 1}})"));
  EXPECT_TRUE(other->getItems().empty()) << "a part of no known kind";
  EXPECT_TRUE(logs.contains("No item class found for item type:"));
}

// Both rates divide by mass, so a mass of 0 would give 500 / 0, an infinity, which can turn into
// NaN in later arithmetic; isfinite rejects both. A record without any thrust must come out as 0
// too.
TEST_F(ShipMotion, AMassOfZeroOrAMissingThrustGivesNoSpeedRatherThanAnInfiniteOne) {
  kelmora::config()["ships"].set("weightless", kelmora::json::decode(R"({"mass": 0, "thrust": 500, "lateral_thrust": 90})"));
  kelmora::config()["ships"].set("inert", kelmora::json::decode(R"({"mass": 100})"));
  kelmora::test::LogCapture logs;
  for (const char* id : {"weightless", "inert"}) {
    auto s = ship(id);
    ASSERT_TRUE(s) << id;
    EXPECT_EQ(s->getMaxSpeed(), 0) << id;
    EXPECT_EQ(s->getTurnRate(), 0) << id;
    // A ship that cannot move still accepts the order. The update after it is the step in which a
    // bad rate would reach position and rotation.
    EXPECT_TRUE(s->moveTo(300, 200));
    s->update(0.5);
    EXPECT_TRUE(std::isfinite(s->getPosition().x) && std::isfinite(s->getRotation())) << id;
  }
  EXPECT_TRUE(logs.contains("No speed for ship"));
}

// Here moveTo returns true and sets no limit, or returns false and sets one. For (200, 200) the
// distance is 282.8, the arc's radius 282.8 / (2 sin 45) = 200 and the limit 200 / 477.5 x 500 =
// 209.4. For (0, 300) the radius is 150 and the limit 157.1.
TEST_F(ShipMotion, TheSpeedLimitOfAnOrderFollowsTheCircleThroughShipAndTarget) {
  struct Case {
    const char* name;
    double x, y;
    bool free;
    double limit;  // of the top speed 500; 0: none
  };
  const Case cases[] = {
      {"straight ahead, near", 100, 0, true, 0},
      {"straight ahead, far", 5000, 0, true, 0},
      {"well outside both circles", 1200, 1200, true, 0},
      // Inside the left circle, 45 degrees off the nose: the circle of radius d / (2 sin 45).
      {"inside the left circle", 200, 200, false, 200 / R * 500},
      {"inside the right circle", 200, -200, false, 200 / R * 500},
      // On the line through the ship and the left circle's centre: the construction's limit d / 2.
      {"on the line through the centre", 0, 300, false, 150 / R * 500},
      {"on that line behind the ship", 0, -300, false, 150 / R * 500},
  };
  for (const auto& c : cases) {
    // A new ship per case starts at rest with no earlier order. Destroying it afterwards keeps it
    // from overlapping the next one, which appears at the same spot.
    auto s = ship("scout");
    EXPECT_EQ(s->moveTo(c.x, c.y), c.free) << c.name;
    // In the table 0 stands for no limit; the optional itself must then be empty, not hold 0 or
    // 500.
    if (c.limit == 0) {
      EXPECT_FALSE(s->getSpeedLimit()) << c.name;
    } else {
      ASSERT_TRUE(s->getSpeedLimit()) << c.name;
      EXPECT_NEAR(*s->getSpeedLimit(), c.limit, 1e-6) << c.name;
      EXPECT_LT(*s->getSpeedLimit(), 500) << c.name;
    }
    EXPECT_FALSE(s->getRotationTarget()) << c.name;
    s->destroy();
  }
}

TEST_F(ShipMotion, ATargetBehindAndNearIsTurnedToInPlaceFirst) {
  auto s = ship("scout");
  // A minimum above 0 lets the check on the target speed tell turning at the minimum from a full
  // stop.
  s->setMinSpeed(40);
  // 1000 units away at 170 degrees, roughly (-985, 174): behind the ship and slightly to its left.
  const double x = 1000 * std::cos(170 * kPi / 180), y = 1000 * std::sin(170 * kPi / 180);
  EXPECT_FALSE(s->moveTo(x, y));
  ASSERT_TRUE(s->getRotationTarget());
  EXPECT_NEAR(*s->getRotationTarget(), 170, 1e-3);
  ASSERT_TRUE(s->getMoveTarget()) << "the move target is kept";
  fly(1);
  EXPECT_EQ(s->getTargetSpeed(), 40) << "turning in place at the minimum speed";
  // At most 600 more frames, ten seconds, so a ship that never finishes its turn fails the check
  // instead of hanging the run. The 1.5 degrees allowed there is one frame of turning at 90
  // degrees a second.
  int frames = 0;
  while (s->getRotationTarget() && frames++ < 600) fly(1);
  // Done once the turn can coast to a stop on the target: half the turn rate's stop time left.
  EXPECT_LE(std::abs(170 - s->getRotation()), 45 + 1.5) << "turned";
  // No second moveTo is given: the end of the turn releases the kept move target, and the target
  // speed goes from 40 to the full 500.
  EXPECT_NEAR(s->getTargetSpeed(), 500, 1e-9) << "then it flies";

  auto far = ship("scout");
  far->moveTo(2 * x, 2 * y);
  EXPECT_FALSE(far->getRotationTarget()) << "2000 away it turns while flying";
}

// Speed grows linearly, so half a second gives 250 and a full one 500. Braking at the same rate
// means an average of 250 for one second, hence 250 units, with one frame's travel of 500 / 60 =
// 8.3 allowed as error.
TEST_F(ShipMotion, FromRestTopSpeedAndTurnRateTakeOneSecondAndStoppingTakesHalfTheTopSpeedInDistance) {
  auto s = ship("scout");
  s->moveTo(100000, 0);
  fly(30);
  EXPECT_NEAR(s->getCurrentSpeed(), 250, 1e-6);
  fly(30);
  EXPECT_NEAR(s->getCurrentSpeed(), 500, 1e-6);

  // Placed 3000 away so that the two ships cannot touch. A turn of 90 degrees is just wide enough
  // to reach the full rate: about 45 degrees pass while it builds up and about 45 are needed to
  // stop again.
  auto turner = ship("scout", 0, 3000);
  turner->moveTo(0, 3000 + 100000);  // 90 degrees to the left, far
  fly(60);
  EXPECT_NEAR(turner->getCurrentTurnRate(), 90, 1e-6);

  // At full speed the ship reaches an order just ahead at once and stops from top speed.
  const double start = s->getPosition().x;
  // 10 ahead is already within the arrival range of 20, so the order ends on the next update and
  // only the braking is measured.
  s->moveTo(start + 10, 0);
  int frames = 0;
  while (s->getCurrentSpeed() > 0 && frames < 600) {
    fly(1);
    ++frames;
  }
  EXPECT_NEAR(s->getPosition().x - start, 250, 500.0 / 60);
  EXPECT_NEAR(frames, 60, 1);
}

TEST_F(ShipMotion, ATargetWithinTwentyOnBothAxesIsReachedAtOnceAndADisabledShipStillFinishesItsOrder) {
  auto s = ship("scout");
  s->setMinSpeed(30);
  // In a straight line (19, -19) is 26.9 units away, so arrival is judged axis by axis and not by
  // distance.
  s->moveTo(19, -19);
  fly(1);
  EXPECT_FALSE(s->getMoveTarget());
  EXPECT_EQ(s->getTargetSpeed(), 30);
  EXPECT_EQ(s->getTargetTurnRate(), 0);

  auto d = ship("scout", 0, 2000);
  d->moveTo(600, 2000);
  // Disabling the ship after the order leaves the order in force. At the normal rates 600 units
  // take under two seconds, so four are ample. The band of 20 is far tighter than the 250-unit
  // coast from top speed, so the ship may not drift on past its target.
  d->disable();
  fly(4 * 60);
  EXPECT_FALSE(d->getMoveTarget()) << "flown to";
  EXPECT_NEAR(d->getPosition().x, 600, 20);
  EXPECT_EQ(d->getTargetSpeed(), 0) << "the minimum speed";
}

TEST_F(ShipMotion, OverlappingShipsArePushedApartAndAStationHoldsItsGround) {
  // One circle each (radius 50 and 30 at 60 ahead): the first pair that overlaps pushes.
  auto a = ship("scout", 0, 0);
  auto b = ship("scout", 70, 0, 180);
  const double dt = 0.1;
  // Updating a alone moves both ships, each by sqrt(100² - 70²) x 0.1 x 2 = 14.28. Updating b as
  // well would push them again, as they are then 98.6 apart and still overlap.
  a->update(dt);
  // a's first circle (0, 0, r 50) against b's circles: b's second circle, at 70 - 60 = 10, is
  // listed after its first (70, 0, r 50), which overlaps first: d = 70, r1 + r2 = 100.
  const double push = std::sqrt(100.0 * 100 - 70 * 70) * dt * 2;
  EXPECT_NEAR(a->getPosition().x, -push, 1e-9);
  EXPECT_NEAR(b->getPosition().x, 70 + push, 1e-9);

  auto s = ship("scout", 5000, 0);
  auto station = combat->createShip(Value::record({{"shipId", "outpost"}}), 1, Ship::Point{5120, 0}, 0.0, true);
  ASSERT_TRUE(std::dynamic_pointer_cast<Station>(station));
  // Without its shield the station's circle has a radius of 100 instead of 130, which gives the 50
  // + 100 = 150 used below.
  station->setShield(0);
  s->update(dt);
  // sqrt(150² - 120²) = 90, and 90 x 0.1 x 2 = 18. The station stays put, so the ship takes both
  // halves and ends at 5000 - 36 = 4964.
  const double stationPush = std::sqrt(150.0 * 150 - 120 * 120) * dt * 2;
  EXPECT_NEAR(s->getPosition().x, 5000 - 2 * stationPush, 1e-9);
  EXPECT_EQ(station->getPosition().x, 5120);
  // The two still overlap: the ship's second circle, now at 4964 + 60 = 5024 with radius 30, is 96
  // from the station, less than 30 + 100. So the station's update does have a ship within reach
  // and must leave it alone.
  const auto before = s->getPosition();
  station->update(dt);
  EXPECT_EQ(s->getPosition(), before) << "a station pushes nobody";
}

TEST_F(ShipMotion, TheShieldWidensTheCollisionShapeUntilItFalls) {
  // Facing 90 degrees, the second circle's offset of 60 points along +y, which puts it at (100,
  // 260). The shield doubles the first radius from 50 to 100 but does not stretch the offset.
  auto s = ship("shielded", 100, 200, 90);
  const auto& shielded = s->getCollisionCircles();
  ASSERT_EQ(shielded.size(), 2u);
  EXPECT_NEAR(shielded[1].x, 100, 1e-9) << "turned with the ship";
  EXPECT_NEAR(shielded[1].y, 260, 1e-9);
  EXPECT_EQ(shielded[0].radius, 100);
  EXPECT_EQ(shielded[1].radius, 60);
  // The range is the radius of 50 plus the offset of 60, and the shield doubles the whole sum,
  // offset included: 220 with it, 110 without.
  EXPECT_EQ(s->getCollisionRange(), (50 + 60) * 2);
  s->setShield(0);
  EXPECT_EQ(s->getCollisionCircles()[0].radius, 50) << "shrunk at once";
  EXPECT_EQ(s->getCollisionRange(), 110);

  auto station = combat->createShip(Value::record({{"shipId", "outpost"}}), 1, Ship::Point{0, 0}, 0.0, true);
  EXPECT_NEAR(station->getCollisionCircles()[0].radius, 130, 1e-9) << "a station's shield widens it by 1.3";
  EXPECT_NEAR(station->getCollisionRange(), 130, 1e-9);
}

TEST_F(ShipMotion, AScaledShipScalesItsSlotsAndRadiiButNotItsCircleOffsets) {
  auto s = ship("small");
  ASSERT_EQ(s->getSlots().size(), 3u);
  EXPECT_EQ(s->getSlots()[0].x, 25);
  EXPECT_EQ(s->getSlots()[0].y, 10);
  EXPECT_EQ(s->getSlots()[0].angle, 90) << "angles unscaled";
  EXPECT_EQ(s->getSlots()[1].angle, 0) << "a slot without an angle faces 0";
  const auto& circles = s->getCollisionCircles();
  EXPECT_EQ(circles[1].x, 60) << "the offset as recorded";
  EXPECT_EQ(circles[1].radius, 15);
  // Ships of one kind share this record. Writing a scaled value back into it would carry over to
  // the next ship made from it.
  EXPECT_EQ(kelmora::config()["ships"]["small"]["layers"][1]["spine"]["scale"], Value())
      << "the shared record keeps its layers as they were";
}

TEST_F(ShipMotion, WarpingInAndOutPlaysTheSkeletonAndFinishesTheBattle) {
  std::vector<std::string> fired;
  auto handler = kelmora::SingleEventHandler::create(
      Value::list({Ship::EVENTS::PlayerWarpedIn, Ship::EVENTS::EnemyWarpedIn}),
      [&](const std::string& e, const kelmora::Args&) {
        fired.push_back(e);
        return true;
      });
  // Without the last argument the ship warps in; passing true, as for the station above, places it
  // without that.
  auto s = combat->createShip(Value::record({{"shipId", "scout"}}), 1, Ship::Point{0, 0});
  ASSERT_TRUE(s->getSpine());
  // The ship is marked as the player's before the warp-in ends, because the event fired then
  // depends on it. The list compared below must hold exactly one PlayerWarpedIn, so an
  // EnemyWarpedIn or a repeat fails.
  s->setIsPlayerShip();
  EXPECT_FALSE(s->hasWarpedIn());
  EXPECT_FALSE(s->getStatusDisplay()->isShowing());
  s->moveTo(1000, 0);
  s->update(0.2);
  EXPECT_EQ(s->getPosition().x, 0) << "nothing moves before the warp-in ends";
  // Stepping only the engine is enough to end the warp-in, because it hangs on the skeleton's
  // animation. The bare ship below has no skeleton and so nothing that could finish.
  kelmora::Engine::get().stepSeconds(0.6, 1.0 / 60);
  EXPECT_TRUE(s->hasWarpedIn());
  EXPECT_TRUE(s->getStatusDisplay()->isShowing());
  EXPECT_EQ(s->getSpine()->getCurrentAnimation(1), "idle");
  EXPECT_EQ(fired, (std::vector<std::string>{Ship::EVENTS::PlayerWarpedIn}));

  auto bare = combat->createShip(Value::record({{"shipId", "bare"}}), 2, Ship::Point{0, 0}, 0.0, true);
  EXPECT_FALSE(bare->hasWarpedIn()) << "without a skeleton a ship never warps in";

  s->warpOut();
  EXPECT_FALSE(s->isCollidable());
  EXPECT_FALSE(s->moveTo(0, 500)) << "ignored while warping out";
  EXPECT_EQ(s->getTargetSpeed(), 0);
}

TEST_F(ShipMotion, ReplayStatesFloorToThousandthsAndSetMaxHealthNeedsAValue) {
  // The values tell flooring from its neighbours: -0.0004 becomes -0.001 where truncation would
  // give 0, and 12.3456 becomes 12.345 where rounding would give 12.346.
  auto s = ship("scout", -0.0004, 12.3456, 33.33339);
  const auto state = s->getReplayState();
  EXPECT_EQ(state[0], -0.001);
  EXPECT_EQ(state[1], 12.345);
  EXPECT_EQ(state[2], 33.333);
  EXPECT_EQ(state[3], 1000);
  // An empty value changes nothing. A value replaces the maximum, and the current health of 1000
  // comes down to 40 with it.
  s->setMaxHealth(std::nullopt);
  EXPECT_EQ(s->getHealth(), 1000);
  s->setMaxHealth(40);
  EXPECT_EQ(s->getHealth(), 40);
  EXPECT_EQ(s->getMaxHealth(), 40);
  // The order is x, y, rotation, health, speed, turn rate. Velocity follows from speed and
  // heading: 300 at 45 degrees is about 212.1 on both axes.
  s->setReplayState({10, 20, 45, 7, 300, -20});
  EXPECT_EQ(s->getPosition(), (Ship::Point{10, 20}));
  EXPECT_EQ(s->getRotation(), 45);
  EXPECT_EQ(s->getHealth(), 7);
  EXPECT_EQ(s->getCurrentSpeed(), 300);
  EXPECT_EQ(s->getCurrentTurnRate(), -20);
  const auto v = s->getVelocities();
  EXPECT_NEAR(v.x, 300 * std::cos(kPi / 4), 1e-9);
  EXPECT_NEAR(v.y, 300 * std::sin(kPi / 4), 1e-9);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// The animation follows the speed aimed at, not the one reached: after a single frame the ship is
// still slow, yet shows fly_100. The limited ship aims at about 42 percent and shows fly_50.
TEST_F(ShipMotion, TheThrustersFollowTheTargetSpeedAndTheSpaceMapsLook) {
  auto s = ship("scout");
  ASSERT_TRUE(s->getThrusters());
  EXPECT_EQ(s->getThrusters()->getCurrentAnimation(1), "idle");
  s->moveTo(5000, 0);
  fly(1);
  EXPECT_EQ(s->getThrusters()->getCurrentAnimation(1), "fly_100") << "full speed ahead";
  auto limited = ship("scout", 0, 3000);
  limited->moveTo(200, 3200);  // inside the left circle: 209 of 500
  fly(1);
  EXPECT_EQ(limited->getThrusters()->getCurrentAnimation(1), "fly_50");
  auto stopping = ship("scout", 0, -3000);
  stopping->moveTo(5000, -3000);
  fly(30);
  ASSERT_EQ(stopping->getThrusters()->getCurrentAnimation(1), "fly_100");
  const auto at = stopping->getPosition();
  stopping->moveTo(at.x + 10, at.y);  // reached at once: down to the minimum speed, 0
  fly(1);
  EXPECT_EQ(stopping->getTargetSpeed(), 0);
  EXPECT_EQ(stopping->getThrusters()->getCurrentAnimation(1), "idle");

  auto preview = ship("scout", 0, 6000);
  // A strength given by hand plays on track 2 over idle_space_map on track 1. An empty value hides
  // the skeleton's root and puts track 1 back to idle.
  preview->enableThrusters(50);
  EXPECT_EQ(preview->getThrusters()->getCurrentAnimation(2), "fly_50");
  EXPECT_EQ(preview->getThrusters()->getCurrentAnimation(1), "idle_space_map");
  EXPECT_TRUE(preview->getThrusters()->root()->getVisible());
  preview->enableThrusters(std::nullopt);
  EXPECT_FALSE(preview->getThrusters()->root()->getVisible());
  EXPECT_EQ(preview->getThrusters()->getCurrentAnimation(1), "idle");
}

}  // namespace
}  // namespace korvane::test
