/*
 * Brings the game into play through the GameController it was given. The full pass sets the reload
 * lock at its end, and starts after that only restart the update loops until the lock is cleared.
 * The stored configuration is merged first, so the crash logging switch read near the end already
 * reflects it.
 */
#include "game/SyncController.h"

#include "config/ConfigHelper.h"
#include "game/GameController.h"
#include "kelmora/config/Config.h"
#include "kelmora/log/Logging.h"
#include "kelmora/system/Analytics.h"
#include "kelmora/system/AudioService.h"
#include "kelmora/tools/FileHandler.h"
#include "platform/core/Json.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.SyncController");
}  // namespace

void SyncController::_loadGame() {
  record("_loadGame");
  GameController& game = *_gameController;
  if (_lockReload) {
    game.startUpdates();
    return;
  }
  _mergeConfig();
  // Leaving here keeps the lock unset, so the next start runs the whole pass again.
  if (game.tryToUpdate()) return;
  // The login stops the loops before it pulls the server's state; the map is cleared only then.
  game.stopUpdates();
  game.clearMap();
  load();
  kelmora::AudioService::instance().playBGM();
  game.startUpdates();
  game.updateUI();
  kelmora::Analytics::instance().enableCrashlyticsLogging(
      kelmora::config()["misc"]["crashlytics_logging"].truthy());
  _lockReload = true;
}

void SyncController::_mergeConfig() {
  // The file name comes from the configuration itself and is read before the merge can change it.
  Value name = kelmora::config()["data"]["config"];
  if (!name.isString()) return;
  auto stored = kelmora::FileHandler::instance().readFile(name.asString(), kelmora::FileHandler::PATH_TYPE::Documents,
                                                          kelmora::FileHandler::ARGS::Base64);
  if (!stored) return;
  Value document = kelmora::json::decode(*stored);
  if (!ConfigHelper::isRecord(document)) return;
  log->info("Merging config with online config");
  ConfigHelper::mergeIntoConfig(document);
}

}  // namespace korvane
