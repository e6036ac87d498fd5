#pragma once
// The game's root object: a singleton built while the main entry loads the game's modules, before
// the environment is picked, so neither it nor its controllers read config.game while being
// built. It owns the game's controllers and hands them out; the start task gives it the player and
// the map controller and starts it.

#include <memory>

#include "kelmora/social/SocialController.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace korvane {

class Player;
class MapController;

class GameController : public kelmora::Object, public kelmora::Singleton<GameController> {
  KEL_CLASS(GameController, "korvane.game.GameController", kelmora::Object)
 public:
  GameController();

  // Destroys the previous player, keeps the new one and sets it up.
  void setPlayer(std::shared_ptr<Player> player);
  const std::shared_ptr<Player>& getPlayer() const { return _player; }
  void setMapController(std::shared_ptr<MapController> mapController) { _mapController = std::move(mapController); }
  const std::shared_ptr<MapController>& getMapController() const { return _mapController; }
  // Remembers readiness (once true it stays true); when ready, starts the services.
  void start(bool gameIsReady);
  bool isGameReady() const { return _gameIsReady; }
  bool isStarted() const { return _started; }
  // With _NO_FOG the camera's bounds are off; then config.camera is applied to the camera.
  void setDefaultCameraBoundariesPosition();
  const std::shared_ptr<kelmora::SocialController>& getSocialController() const { return _socialController; }

 private:
  std::shared_ptr<Player> _player;
  std::shared_ptr<MapController> _mapController;
  std::shared_ptr<kelmora::SocialController> _socialController;
  bool _gameIsReady = false;
  bool _started = false;
};

}  // namespace korvane
