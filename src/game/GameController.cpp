/*
 * Swaps players in and out and starts the social controller once readiness has been reported. A
 * start before that is only logged, so start must be called again later.
 */
#include "game/GameController.h"

#include "game/Player.h"
#include "kelmora/log/Logging.h"

namespace korvane {

namespace {
kelmora::LoggerHandle& log() {
  static kelmora::LoggerHandle l("korvane.game.GameController");
  return l;
}
}  // namespace

GameController::GameController() : _socialController(std::make_shared<kelmora::SocialController>()) {}

void GameController::setPlayer(std::shared_ptr<Player> player) {
  // Setting the same player again skips the destroy but still runs its setup.
  if (_player && _player != player) _player->destroy();
  _player = std::move(player);
  if (_player) _player->setup();
}

void GameController::start(bool gameIsReady) {
  _gameIsReady = _gameIsReady || gameIsReady;
  log()->info("starting game");
  if (!_gameIsReady) return;
  _started = true;
  _socialController->start();
}

void GameController::setDefaultCameraBoundariesPosition() {}

}  // namespace korvane
