#pragma once
// A game on the bundle's configuration with the real quest service on the game's factories,
// started after the player's ledger so the ledger counts each event first, as in the game.

#include <string>

#include "game/quests/GameFactories.h"
#include "game/core/config/ConfigTestSupport.h"
#include "game/core/config/GameConfig.h"
#include "game/root/GameTestSupport.h"
#include "game/core/Player.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Singleton.h"

namespace korvane::test {

struct QuestServiceTest : GameTest {
  kelmora::AchievementService* service = nullptr;

  // The bundle's configuration; then the player, then the service built on `achievements`.
  void startQuests(const kelmora::Value& achievements) {
    service = &kelmora::AchievementService::instance();
    service->stop();
    service->reset();
    service->initialize();
    service->setTaskFactory(std::make_shared<AchievementTaskFactory>());
    service->setRewardFactory(std::make_shared<AchievementRewardFactory>());
    service->setRequirementFactory(std::make_shared<AchievementRequirementFactory>());
    service->initConfig(achievements, kelmora::Value::table());
    service->start();
  }
  static void loadBundleConfiguration() { loadFresh(); }
  void TearDown() override {
    if (service) service->stop();
  }
};

}  // namespace korvane::test
