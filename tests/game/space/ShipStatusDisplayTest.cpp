// The health and shield bars: their fills, the shield's background, the emblems, the HUD layer,
// following the ship under the camera's zoom and their fades.
#include <gtest/gtest.h>

#include "game/space/FightTestSupport.h"
#include "game/space/ShipStatusDisplay.h"
#include "game/space/CombatHud.h"
#include "kelmora/map/camera/Nikon.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Checks a ship's health and shield bars by reading the scale, place and alpha of their parts,
// without drawing anything. Hits change the fills, while the place on screen comes from the ship's
// world position and the shared camera, either through a direct `updatePos()` or as the battle's
// frames run. The camera also moves by itself during frames, so a test that steps the battle reads
// the camera back afterwards.
struct Bars : Fight {
  // Runs after the base fixture is set up and before a test makes its ship, so the bars find the
  // offset of -80 that the zoom test counts on.
  Bars() { kelmora::config()["ships"]["shielded"].set("status_display_offset", -80); }
  std::shared_ptr<BattleWorld> world = std::make_shared<BattleWorld>();
};

TEST_F(Bars, EachFillShrinksFromTheRightToTheShipsShareOfItsMaximum) {
  struct Case {
    const char* name;
    const char* id;
    double damage;
    double healthWidth, healthX, shieldScale;
    double shieldBackgroundAlpha;
  };
  // A fill scales about its centre, so it must also move left by half of what it lost: at half
  // health the width is 75 and x is -(150 - 75) / 2 = -37.5, which keeps the left edge at -75. The
  // scout has no shield, so its shield background is invisible too.
  const Case cases[] = {
      {"full", "shielded", 0, 150, 0, 1, 1},
      {"half the shield", "shielded", 50, 150, 0, 0.5, 1},
      {"half the health", "scout", 500, 75, -37.5, 0, 0},
      {"no health", "scout", 1000, 0, -75, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = ship(c.id, 0, 0, 0, 2);
    if (c.damage > 0) s->onHit(c.damage, nullptr, 0, 0);
    const auto& bars = s->getStatusDisplay();
    ASSERT_TRUE(bars);
    EXPECT_DOUBLE_EQ(bars->getHealthFill()->getScl().x * ShipStatusDisplay::WIDTH, c.healthWidth);
    EXPECT_DOUBLE_EQ(bars->getHealthFill()->getLoc().x, c.healthX);
    EXPECT_DOUBLE_EQ(bars->getShieldFill()->getScl().x, c.shieldScale);
    EXPECT_DOUBLE_EQ(bars->getShieldFill()->getLoc().y, ShipStatusDisplay::SHIELD_OFFSET);
    EXPECT_DOUBLE_EQ(bars->getShieldBackground()->getColor().a, c.shieldBackgroundAlpha);
    EXPECT_DOUBLE_EQ(bars->getShieldBackground()->getLoc().y, ShipStatusDisplay::SHIELD_OFFSET);
  }
}

TEST_F(Bars, TheBarsStayBesideTheirShipOnScreenWhateverTheZoom) {
  auto s = ship("shielded", 400, 300, 0, 2);
  const auto& bars = s->getStatusDisplay();
  const auto& camera = kelmora::Nikon::instance().getCamera();
  ASSERT_TRUE(camera);
  for (double zoom : {1.0, 2.0, 0.5}) {
    SCOPED_TRACE(zoom);
    camera->setLoc(100, -50);
    camera->setScl(zoom, zoom);
    // Called directly, since a frame of the battle would move the camera away from the values just
    // set. At zoom 2 the offset is -24 - 28 = -52, at zoom 0.5 it is -24 - 112 = -136.
    bars->updatePos();
    const double shipX = (400 - 100) / zoom, shipY = (300 + 50) / zoom;
    EXPECT_NEAR(bars->prop->getLoc().x, shipX, 1e-9);
    // 0.3 of the offset on screen at any zoom, the rest scaled with the ship's picture.
    EXPECT_NEAR(bars->prop->getLoc().y - shipY, -80 * 0.3 - 80 * 0.7 / zoom, 1e-9);
  }
  // The battle's camera moves on its own meanwhile; the bars follow it and the ship every frame.
  s->setPosition(-200, 0);
  frames(1);
  const auto at = camera->getLoc();
  const double zoom = camera->getScl().x;
  EXPECT_NEAR(bars->prop->getLoc().x, (-200 - at.x) / zoom, 1e-9);
  // The same offset as above, multiplied out over the zoom, with the ship at y = 0.
  EXPECT_NEAR(bars->prop->getLoc().y, (-80 * 0.7 - 80 * 0.3 * zoom - at.y) / zoom, 1e-9);
}

TEST_F(Bars, TheBarsGoOnTheCombatHudsLayerAndCarryTheirEmblems) {
  auto hud = std::make_shared<CombatHud>();
  // The HUD is in place before the ship is made, so its bars have a layer to join. It is taken off
  // at the end because it belongs to this test alone.
  world->setCombatHud(hud);
  auto s = ship("scout", 0, 0, 0, 1);
  EXPECT_EQ(s->getStatusDisplay()->getLayer(), hud->getLayers().front());
  EXPECT_FALSE(s->getStatusDisplay()->getEmblem());
  s->setIsPlayerShip();
  auto emblem = s->getStatusDisplay()->getEmblem();
  ASSERT_TRUE(emblem);
  EXPECT_EQ(emblem->getLoc().x, -115);
  auto target = ship("scout", 500, 0, 0, 2);
  target->setIsEnemyTargetShip();
  EXPECT_TRUE(target->getStatusDisplay()->getEmblem());
  world->setCombatHud(nullptr);
}

TEST_F(Bars, AWarpingShipShowsItsBarsOnlyOnceItHasArrivedAndTheEndFadesThemAll) {
  auto arriving = combat->createShip(Value::record({{"shipId", "scout"}}), 2, Ship::Point{0, 0});
  auto here = ship("scout", 800, 0, 0, 1);
  const auto& bars = arriving->getStatusDisplay();
  EXPECT_EQ(bars->prop->getColor().a, 0);
  // The bars must still be fully transparent on the very frame of arrival.
  for (int f = 0; f < 60 && !arriving->hasWarpedIn(); ++f) {
    frames(1);
    EXPECT_EQ(bars->prop->getColor().a, 0) << "none during the warp-in";
  }
  ASSERT_TRUE(arriving->hasWarpedIn());
  // 30 frames put the one-second fade near its middle; the 35 after them make 65, just past its
  // end.
  frames(30);
  EXPECT_GT(bars->prop->getColor().a, 0.3);
  EXPECT_LT(bars->prop->getColor().a, 0.7) << "fading in over 1 s";
  frames(35);
  EXPECT_NEAR(bars->prop->getColor().a, 1, 1e-5);

  combat->finishCombat();
  frames(30);
  EXPECT_LT(bars->prop->getColor().a, 0.7);
  EXPECT_GT(here->getStatusDisplay()->prop->getColor().a, 0.3) << "over 1 s";
  frames(35);
  EXPECT_NEAR(bars->prop->getColor().a, 0, 1e-5);
  EXPECT_NEAR(here->getStatusDisplay()->prop->getColor().a, 0, 1e-5);
}

}  // namespace
}  // namespace korvane::test
