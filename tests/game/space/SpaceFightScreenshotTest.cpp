// Two ships and a station of the bundle's catalogue exchanging bullets and beams, drawn headless
// with their status bars on the HUD layer: the player's adventurer and its station in blue
// against a raider in red. build/screenshots/space/ships_fighting.png shows it as a player
// would see it.
#include <gtest/gtest.h>

#include "game/core/config/ShipCatalogue.h"
#include "game/space/CombatController.h"
#include "game/space/LaserProjectile.h"
#include "game/space/SpaceTestSupport.h"
#include "game/space/CombatHud.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Stages a small battle from the bundle's real records, runs it until beams and bullets are in the
// air together, and draws that moment to a picture. Config, HUD and layers are set up first, then
// the ships are placed by hand and ordered toward each other, and engine and battle are stepped in
// turn. The checks on damage come before the drawing, which uses a camera set for the picture. The
// config and the HUD are shared with other tests, so parts of them are reset at the end.
TEST(SpaceBattleScreenshot, TwoShipsAndAStationExchangeBulletsAndBeams) {
  constexpr int W = 1024, H = 640;
  // Both skips come before the config is touched, so a run without the bundle or a window leaves
  // it as it was.
  if (!kelmora::test::bundleHas("spacecrafts/weapons.json")) GTEST_SKIP() << "the bundle is not assembled";
  if (!kelmora::platform::gfx::Window::get().open("space", W, H)) GTEST_SKIP() << "no headless window";
  Value game = Value::table();
  game.set("bundle_path", kelmora::test::assembledBundle().string());
  kelmora::config().set("game", game);
  kelmora::DeckService::instance().initService();
  // The ship, item, graphics and quality records have to be in the config before createShip looks
  // up the ids named in the JSON below.
  kelmora::config().set("ships", shipcatalogue::build(kelmora::test::bundleConfig("ships")));
  kelmora::config().set("space_items", kelmora::test::bundleConfig("space_items"));
  kelmora::config().set("gfx", kelmora::test::bundleConfig("gfx"));
  kelmora::config().set("space_qualities", kelmora::test::bundleConfig("settings/collectables")["space_qualities"]);

  auto world = std::make_shared<BattleWorld>();
  auto hud = std::make_shared<CombatHud>();
  world->setCombatHud(hud);
  world->getPlayer()->setPermanentTrigger(CombatController::PERMANENT_TRIGGER_FIRST_FIGHT, true);
  const auto hudLayer = hud->getLayers().front();
  // The HUD and world layers get the same pixel viewport, so that a bar placed on the HUD lines up
  // with its ship in the world.
  hudLayer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  auto layer = kelmora::RenderService::instance().createLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  auto combat = std::make_shared<CombatController>();
  combat->setLayer(layer);
  // The battle starts with no player record and no enemies, because the three ships are added by
  // hand with chosen parts, teams and headings.
  combat->loadConfig(Value(), kelmora::json::decode(R"({"time": 120, "enemies": []})"));
  combat->startCombat();

  // The final true places a ship without its warp-in, so it can take orders at once.
  auto make = [&](const char* json, int team, double x, double y, double heading) {
    return combat->createShip(kelmora::json::decode(json), team, Ship::Point{x, y}, heading, true);
  };
  auto player = make(R"({"shipId": "adventurer_10", "items": {
    "4": {"id": "plasma_cannon", "level": 10, "quality": "rare"}, "5": {"id": "plasma_beam", "level": 10, "quality": "epic"},
    "6": {"id": "protector", "level": 5}, "1": {"id": "transam", "level": 5}}})", 1, -620, -170, 15);
  player->setIsPlayerShip();
  auto station = make(R"({"shipId": "space_station_1", "items": {
    "1": {"id": "plasma_cannon", "level": 5, "quality": "elite"}, "2": {"id": "plasma_beam", "level": 5}}})", 1, -560, 330, 0);
  auto raider = make(R"({"shipId": "enemy_marauder", "items": {
    "5": {"id": "plasma_cannon", "level": 8}, "8": {"id": "plasma_beam", "level": 8, "quality": "rare"},
    "6": {"id": "protector", "level": 8}, "3": {"id": "plasma_cannon", "level": 8}}})", 2, 380, 60, 185);
  ASSERT_TRUE(player && station && raider);
  raider->setIsEnemyTargetShip();
  // The ships start 1000 units apart on x, and these orders close that gap.
  player->moveTo(200, -60);
  raider->moveTo(-200, 120);

  const double dt = 1.0 / 30;
  bool beamsMet = false;
  // At most 180 steps of 1/30 s, six seconds of battle. If the wanted moment never comes, the loop
  // ends and the check on beamsMet fails.
  for (int i = 0; i < 6 * 30 && !beamsMet; ++i) {
    kelmora::Engine::get().step(dt);
    combat->update(dt);
    // Stop while both sides' beams are out and a bullet is on its way.
    int beams = 0, bullets = 0;
    for (const auto& shot : combat->getProjectiles()) {
      // Beams are tried first. A removed beam drops to the second branch, where the isRemoved test
      // there keeps it from being counted as a bullet.
      if (auto beam = std::dynamic_pointer_cast<LaserProjectile>(shot); beam && !beam->isRemoved()) {
        // Adds 1 only for a beam that has fully appeared and is not yet fading, so the picture
        // shows beams at full strength.
        beams += beam->getAppearValue() >= 1 && !beam->isFading();
      } else if (auto bullet = std::dynamic_pointer_cast<Projectile>(shot); bullet && !bullet->isRemoved()) {
        ++bullets;
      }
    }
    beamsMet = beams >= 2 && bullets >= 2;
  }
  EXPECT_TRUE(beamsMet) << "beams and bullets in flight";
  // Health and shield are summed, so a hit counts whichever of the two it reduced.
  EXPECT_LT(raider->getHealth() + raider->getShield(), raider->getMaxHealth() + raider->getMaxShield())
      << "the raider was hit";
  // A single sign on either blue ship is enough, be it damage taken or a shield below its maximum.
  EXPECT_TRUE(player->getTotalTakenDamage() > 0 || station->getTotalTakenDamage() > 0 ||
              player->getShield() < player->getMaxShield() || station->getShield() < station->getMaxShield())
      << "the raider hit back";

  // The player's view: the world layer under the battle's camera, the bars on the HUD above it.
  const auto& camera = kelmora::Nikon::instance().getCamera();
  // Set after the last step, since the battle moves this camera as it runs. The bars hold screen
  // positions worked out from the earlier view, so updatePos must run again before drawing or they
  // would sit away from their ships.
  camera->setLoc(-120, 60);
  camera->setScl(1.8, 1.8);
  layer->setCamera(camera);
  for (const auto& ship : combat->getObjects()) {
    if (const auto& bars = ship->getStatusDisplay()) bars->updatePos();
  }
  kelmora::test::drawOnce({layer, hudLayer}, {0.02f, 0.03f, 0.08f, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("space", "ships_fighting.png"));
  combat->close();
  world->setCombatHud(nullptr);
  // An empty value takes these two records out of the shared config, so later tests do not run
  // with them.
  kelmora::config().set("gfx", Value());
  kelmora::config().set("space_qualities", Value());
}

}  // namespace
}  // namespace korvane::test
