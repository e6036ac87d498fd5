// The campaign's battle records as the combat builds them from the bundle's ship and part
// catalogues: each start entry becomes one ship or station of its type, with every part in its
// slot, its health and its target id, and nothing is logged on the way.
#include <gtest/gtest.h>

#include <memory>

#include "game/core/config/GameConfig.h"
#include "game/space/CombatController.h"
#include "game/space/SpaceTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/gfx/Window.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

using kelmora::Value;

TEST(CampaignBattles, EveryMissionBuildsTheShipsItsRecordNames) {
  if (!kelmora::test::bundleHas("spacecrafts/ship.json")) GTEST_SKIP() << "the bundle is not assembled";
  if (!kelmora::platform::gfx::Window::get().open("campaign", 320, 240)) GTEST_SKIP() << "no headless window";
  loadGameConfiguration(kelmora::test::sourceBundle());
  Value game = Value::table();
  game.set("bundle_path", kelmora::test::assembledBundle().string());
  kelmora::config().set("game", game);
  kelmora::DeckService::instance().initService();
  const Value chapter = kelmora::config()["space_map"]["campaign_levels"][1];
  ASSERT_EQ(chapter.len(), 50u);

  auto world = std::make_shared<BattleWorld>();
  world->getPlayer()->getShip()->initialize(Value::record({{"shipId", "adventurer_10"}, {"level", 10}}), 1);
  world->getPlayer()->getSpaceStation()->initialize(Value::record({{"shipId", "space_station_10"}, {"level", 10}}), 1);
  auto layer = kelmora::RenderService::instance().createLayer();
  for (int level = 1; level <= 50; ++level) {
    SCOPED_TRACE("mission " + std::to_string(level));
    const Value cfg = chapter[level]["missionCfg"];
    kelmora::test::LogCapture logs;
    auto combat = std::make_shared<CombatController>();
    combat->setLayer(layer);
    combat->loadConfig(world->getPlayer()->getShip()->getConfig(), cfg);
    // The player's ship first, then the entries in their order, then the player's station.
    std::vector<std::shared_ptr<Ship>> enemies(combat->getObjects().begin() + 1, combat->getObjects().end());
    if (cfg["player_space_station"].isTable()) {
      ASSERT_FALSE(enemies.empty());
      EXPECT_TRUE(enemies.back()->isStation());
      EXPECT_EQ(enemies.back()->getTeam(), CombatController::TEAMS::PLAYER);
      enemies.pop_back();
    }
    const Value entries = cfg["enemies"];
    ASSERT_EQ(enemies.size(), entries.len());
    for (std::size_t i = 0; i < enemies.size(); ++i) {
      const Value entry = entries[static_cast<int>(i + 1)];
      const auto& ship = enemies[i];
      SCOPED_TRACE(entry["shipId"].toString());
      EXPECT_EQ(ship->isStation(), entry["shipId"].asString().rfind("space_station_", 0) == 0);
      std::size_t parts = 0;
      entry["items"].tablePtr()->forEach([&](const Value&, const Value&) { ++parts; });
      EXPECT_EQ(ship->getItems().size(), parts);
      if (entry["max_health"].isNumber()) {
        EXPECT_EQ(ship->getMaxHealth(), entry["max_health"].asNumber());
      }
      EXPECT_EQ(ship->getId(), entry["id"]);
    }
    EXPECT_EQ(logs.count(kelmora::LogLevel::Warn), 0u);
    combat->close();
  }
}

}  // namespace
}  // namespace korvane::test
