#include "game/core/player/KorvaneSocialController.h"

#include "game/core/GameWorld.h"
#include "kelmora/achievements/Achievement.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"

namespace korvane {

namespace {
kelmora::LoggerHandle slog("korvane.game.player.KorvaneSocialController");
}

void KorvaneSocialController::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != kelmora::AchievementService::EVENTS::CompletedAchievement) return;
  auto achievement = args.empty() ? nullptr : args[0].as<kelmora::Achievement>();
  if (!achievement) return;
  const std::string& id = achievement->getId();
  slog->info("completed_achievement", id);
  record("completed_achievement", {kelmora::Value(id)});
  const kelmora::Value external = kelmora::config()["achievements"][id];
  for (const char* network : {NETWORKS::GameCenter, NETWORKS::GooglePlay}) {
    if (!isLoggedIn(network)) continue;
    const kelmora::Value externalId = external[network];
    if (!externalId.isString()) {
      slog->warn("No " + std::string(network) + " id for the achievement " + id);
      continue;
    }
    record("reportAchievement", {kelmora::Value(network), externalId});
  }
  const double age = GameWorld::exists() ? GameWorld::instance().getColonyAge() : 0;
  kelmora::Analytics::instance().sendTimings("Achievements", age, "completed_achievement", "v2_" + id);
}

}  // namespace korvane
