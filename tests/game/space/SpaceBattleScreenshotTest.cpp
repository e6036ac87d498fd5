// Three ships of the bundle's catalogue flying to orders, drawn headless: the player's
// adventurer in its team's blue and two raiders in red, turning toward their targets with their
// thrusters lit. build/screenshots/space/ships_flying.png shows it as a player would see it.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/config/ShipCatalogue.h"
#include "game/space/CombatController.h"
#include "game/space/SpaceTestSupport.h"
#include "game/space/CombatHud.h"
#include "kelmora/foundation/config/Config.h"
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

TEST(SpaceBattleScreenshot, ThreeShipsFlyToTheirOrders) {
  constexpr int W = 1024, H = 640;
  if (!kelmora::test::bundleHas("spacecrafts/ship.json")) GTEST_SKIP() << "the bundle is not assembled";
  if (!kelmora::platform::gfx::Window::get().open("space", W, H)) GTEST_SKIP() << "no headless window";
  Value game = Value::table();
  game.set("bundle_path", kelmora::test::assembledBundle().string());
  kelmora::config().set("game", game);
  kelmora::DeckService::instance().initService();
  kelmora::config().set("ships", shipcatalogue::build(kelmora::test::bundleConfig("ships")));
  kelmora::config().set("space_items", kelmora::test::bundleConfig("space_items"));

  auto world = std::make_shared<BattleWorld>();
  // The bars go on the HUD's layer, which this picture leaves out.
  world->setCombatHud(std::make_shared<CombatHud>());
  world->getPlayer()->getShip()->initialize(Value::record({{"shipId", "adventurer_10"}, {"level", 10}}), 1);
  auto layer = kelmora::RenderService::instance().createLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  auto combat = std::make_shared<CombatController>();
  combat->setLayer(layer);
  combat->loadConfig(world->getPlayer()->getShip()->getConfig(), kelmora::json::decode(R"({
    "time": 120, "player_pos": [-700, -150], "player_rot": 20, "player_no_anim": true,
    "enemies": [{"shipId": "enemy_chieftain", "pos": [650, 300], "rot": 200},
                {"shipId": "enemy_marauder", "pos": [500, -330], "rot": 150}]})"));
  const double dt = 1.0 / 30;
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      kelmora::Engine::get().step(dt);
      combat->update(dt);
    }
  };
  run(4 * 30);
  ASSERT_TRUE(combat->isInCombat());
  const auto& ships = combat->getObjects();
  ASSERT_EQ(ships.size(), 3u);
  // The player heads up and right; the raiders cut across to the left, one of them hard about.
  ships[0]->moveTo(900, 700);
  ships[1]->moveTo(-900, 500);
  ships[2]->moveTo(-300, -900);
  run(36);

  for (const auto& ship : ships) {
    EXPECT_GT(ship->getCurrentSpeed(), 0);
    ASSERT_TRUE(ship->getThrusters());
    EXPECT_NE(ship->getThrusters()->getCurrentAnimation(1), "idle") << "thrusters lit";
  }
  EXPECT_GT(ships[0]->getPosition().y, -150) << "flying toward its order";
  EXPECT_LT(ships[1]->getPosition().x, 650);

  auto camera = std::make_shared<kelmora::platform::gfx::Camera>();
  camera->setLoc(0, 60);
  camera->setScl(2.1, 2.1);
  layer->setCamera(camera);
  kelmora::test::drawOnce({layer}, {0.02f, 0.03f, 0.08f, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("space", "ships_flying.png"));
  combat->close();
  world->setCombatHud(nullptr);
}

}  // namespace
}  // namespace korvane::test
