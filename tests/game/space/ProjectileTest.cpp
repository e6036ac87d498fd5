// Bullets and beams on a running battle: travel, start offset, lifetime, the first victim in the
// battle's list, a beam's reach and length, its damage over its lifetime and fade, a beam that
// starts inside a circle, its impact effects and its end with its turret.
#include <gtest/gtest.h>

#include <cmath>

#include "game/space/FightTestSupport.h"
#include "game/space/LaserProjectile.h"
#include "game/space/Projectile.h"

namespace korvane::test {
namespace {

using kelmora::Value;

struct Shots : Fight {
  // A scout heading along +x at the origin with the weapon in slot 2, at (-40, 0) facing ahead.
  std::shared_ptr<Turret> gun(const char* weapon, double x = 0, double y = 0) {
    shooter = armed("scout", {{2, weapon}}, x, y);
    shooter->disableItems();  // the tests fire by hand
    return turretOf(shooter, 2);
  }
  std::shared_ptr<Projectile> bullet(const std::shared_ptr<Turret>& turret, double x, double y, double rot) {
    auto shot = Projectile::create(layer, turret->getProjectileConfig(), turret);
    shot->shoot(x, y, rot, nullptr);
    return shot;
  }
  std::shared_ptr<LaserProjectile> beam(const std::shared_ptr<Turret>& turret) {
    auto shot = LaserProjectile::create(layer, turret->getProjectileConfig(), turret);
    shot->shoot(0, 0, 0, nullptr);
    return shot;
  }
  std::shared_ptr<Ship> shooter;
};

TEST_F(Shots, ABulletFliesStraightFromItsOffsetUntilItsTimeExceedsItsLifetime) {
  auto turret = gun("cannon");
  auto shot = bullet(turret, 0, 0, 0);
  EXPECT_EQ(shot->prop->getLoc().x, 42) << "the offset ahead of the muzzle";
  EXPECT_EQ(shot->getTeam(), 1);
  EXPECT_EQ(shot->prop->getRot(), 0);
  frames(4, 0.25);
  EXPECT_DOUBLE_EQ(shot->prop->getLoc().x, 42 + 600);
  frames(20, 0.25);
  EXPECT_FALSE(shot->isRemoved()) << "at exactly 6 s it is still there";
  frames(1, 0.25);
  EXPECT_TRUE(shot->isRemoved());
  frames(1, 0.25);
  EXPECT_TRUE(combat->getProjectiles().empty()) << "it left the list at the next clean-up";

  auto aimed = bullet(turret, 100, 100, 90);
  EXPECT_DOUBLE_EQ(aimed->prop->getLoc().y, 142);
  EXPECT_DOUBLE_EQ(aimed->prop->getRot(), 90) << "turned to its flight";
  shooter->destroy();
  frames(1);
  EXPECT_FALSE(aimed->isRemoved()) << "a bullet flies on without its ship";
  EXPECT_EQ(aimed->getTeam(), 1);
}

TEST_F(Shots, ABulletHitsOnlyTheFirstEnemyOfTheListThatItTouches) {
  auto turret = gun("cannon");
  auto friendly = ship("scout", 300, 0, 0, 1);
  auto first = ship("scout", 300, 45, 0, 2);
  auto second = ship("scout", 300, -45, 0, 2);
  auto shot = bullet(turret, 258, 0, 0);  // starts at (300, 0), touching both
  frames(1, 1.0 / 600);
  EXPECT_TRUE(shot->isRemoved());
  EXPECT_DOUBLE_EQ(first->getHealth(), 990);
  EXPECT_DOUBLE_EQ(second->getHealth(), 1000);
  EXPECT_DOUBLE_EQ(friendly->getHealth(), 1000) << "its own side is never hit";
  EXPECT_EQ(shown("projectile_explosion"), 1u);

  first->setImmune(true);
  auto ignored = bullet(turret, 258, 45, 0);
  frames(1, 1.0 / 600);
  EXPECT_TRUE(ignored->isRemoved()) << "an immune ship still uses the bullet up";
  EXPECT_DOUBLE_EQ(first->getHealth(), 990);
  EXPECT_EQ(shown("projectile_explosion"), 1u) << "no impact without a wound";
}

TEST_F(Shots, ABeamReachesTheFirstCircleOnItsRayAndDealsItsDamageOverItsLifetimeAndFade) {
  auto turret = gun("beam");
  auto target = ship("scout", 500, 0, 0, 2);
  auto shot = beam(turret);
  EXPECT_EQ(shot->prop->getParent(), turret->prop);
  const double dt = 1.0 / 64;  // exact steps: a lifetime of 1 s is 64 of them
  frames(32, dt);
  EXPECT_DOUBLE_EQ(shot->getAppearValue(), 1);
  // From the turret at (-40, 0) to the circle's rim at 450, less the offset.
  EXPECT_NEAR(shot->getLength(), 490 - 46, 1e-6);
  EXPECT_NEAR(shot->prop->getLoc().x, 46 + (490 - 46) / 2.0, 1e-6);
  EXPECT_NEAR(target->getHealth(), 1000 - 40 * 0.5, 1e-9);
  frames(32, dt);
  EXPECT_FALSE(shot->isFading()) << "at exactly its lifetime";
  frames(1, dt);
  EXPECT_TRUE(shot->isFading());
  frames(15, dt);  // the 0.2 s fade, still hitting
  EXPECT_TRUE(shot->isRemoved());
  const double dealt = 1000 - target->getHealth();
  EXPECT_NEAR(dealt, 40 * 1.2, 1.0) << "40 a second for 1 s and the fade";
  frames(20, dt);
  EXPECT_NEAR(1000 - target->getHealth(), dealt, 1e-9) << "nothing once removed";
}

TEST_F(Shots, ABeamsLengthFollowsItsAppearanceWhereverItStarts) {
  struct Case {
    const char* name;
    std::optional<Ship::Point> enemy;  // none: nothing on the ray
    double length;                      // once fully in, or after one tick of 1/60 s (appear 0.1)
    bool oneTick;
  };
  const Case cases[] = {
      {"nothing on the ray: full reach", {}, 10000 - 46, false},
      {"inside a circle: the minimum length, and it hits", Ship::Point{-40, 10}, 25 * 0.1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto turret = gun("beam", 0, 2000);
    std::shared_ptr<Ship> enemy;
    if (c.enemy) enemy = ship("bare", c.enemy->x, 2000 + c.enemy->y, 0, 2);
    auto shot = beam(turret);
    if (c.oneTick) shot->update(1.0 / 60);
    else frames(20);
    EXPECT_NEAR(shot->getLength(), c.length, 1e-6);
    if (enemy) EXPECT_LT(enemy->getHealth(), 300);
    shooter->destroy();
    frames(1);
    EXPECT_TRUE(shot->isRemoved()) << "gone at once with its turret";
    EXPECT_FALSE(shot->isFading());
    if (enemy) enemy->destroy();
  }
}

TEST_F(Shots, ABeamsImpactsWaitForItToComeInAndThenComeAtMostEveryThreeTenths) {
  auto turret = gun("beam");
  ship("scout", 500, 0, 0, 2);
  auto shot = beam(turret);
  EXPECT_EQ(shown("laser_hit"), 1u) << "the muzzle effect";
  // Steps of 1/64 s: appear grows by 6/64 a step and passes 0.5 at the sixth.
  const double dt = 1.0 / 64;
  frames(5, dt);
  EXPECT_EQ(shown("laser_hit"), 1u);
  frames(1, dt);
  EXPECT_EQ(shown("laser_hit"), 2u);
  // The 0.3 s throttle runs out at the twentieth step after.
  frames(19, dt);
  EXPECT_EQ(shown("laser_hit"), 2u);
  frames(1, dt);
  EXPECT_EQ(shown("laser_hit"), 3u);
}

}  // namespace
}  // namespace korvane::test
