/*
 * Turns one frame-time sample per update into a decision to stop or restart the map objects'
 * animations. update moves the window and, once it is full, calls the method for the opposite
 * state, which resets the window.
 */
#include "game/core/special/BuildingAnimationController.h"

#include <algorithm>

#include "game/core/GameWorld.h"
#include "game/core/SpaceScreens.h"
#include "kelmora/foundation/system/Steps.h"

namespace korvane {

void BuildingAnimationController::update(double dt) {
  // Returning here freezes the window, so counting resumes from the same value later.
  if (const auto* space = _game.getSpaceScreens(); space && space->isSpaceMapShowing()) return;
  double sample = kelmora::Steps::instance().getDelta();
  bool towardsChange = _disabled ? sample <= ENABLE_FRAMERATE : sample >= DISABLE_FRAMERATE;
  if (!towardsChange) {
    _window = std::max(0.0, _window - dt);
    return;
  }
  _window += dt;
  if (!_disabled && _window >= DISABLE_TIME_PERIOD) {
    disableAnimations();
  } else if (_disabled && _window >= ENABLE_TIME_PERIOD) {
    _enableAnimations();
  }
}

void BuildingAnimationController::disableAnimations() {
  // The state flips before any object is called, so canPlayAnimation already gives the new answer
  // during the loop.
  _disabled = true;
  _window = 0;
  // A copy: a stopping object may change the registry.
  GameWorld::MapObjectList objects = _game.getMapObjects();
  for (const auto& object : objects) {
    if (!object || object->isDestroyed() || object->getId() == kelmora::Value(KEEPS_ANIMATING)) continue;
    object->stopAnimations(0);
  }
}

void BuildingAnimationController::_enableAnimations() {
  _disabled = false;
  _window = 0;
  GameWorld::MapObjectList objects = _game.getMapObjects();
  // The hangar is not left out here, unlike when stopping.
  for (const auto& object : objects) {
    if (object && !object->isDestroyed()) object->startAnimations();
  }
}

}  // namespace korvane
