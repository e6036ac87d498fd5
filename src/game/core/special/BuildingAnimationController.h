#pragma once
// The frame-rate guard of building animations; owned by the game root, stepped once a second by
// its building-animation loop with the interval as the delta. Frames that stay slow stop the
// skeletal animations of every map object; frames that stay fast start them again. Buildings and
// their status indicators ask canPlayAnimation before they start or switch animations.
//
// Each update takes one sample, the last frame's duration. The window counts the seconds of
// samples that point towards a change (slow while running, fast while stopped) up and every other
// second down, never below 0; at 5 s the state flips and the window starts again from 0. A frame
// between 1/35 s and 1/27 s counts down in both states. Nothing happens while the space map shows.
// Map objects added while the animations are stopped are left to their own canPlayAnimation
// checks. Nothing of it is saved.

#include "platform/core/Object.h"

namespace korvane {

class GameWorld;

class BuildingAnimationController : public kelmora::Object {
  KEL_CLASS(BuildingAnimationController, "korvane.game.special.BuildingAnimationController", kelmora::Object)
 public:
  // A frame at least this long counts as slow, one at most this long as fast.
  static constexpr double DISABLE_FRAMERATE = 1.0 / 27;
  static constexpr double ENABLE_FRAMERATE = 1.0 / 35;
  // The windows that stop and start the animations.
  static constexpr double DISABLE_TIME_PERIOD = 5;
  static constexpr double ENABLE_TIME_PERIOD = 5;
  // The building that keeps animating while everything else is stopped.
  static constexpr const char* KEEPS_ANIMATING = "hangar";

  // The game controller owns the throttle and outlives it.
  explicit BuildingAnimationController(GameWorld& game) : _game(game) {}

  // One measurement.
  void update(double dt);
  bool canPlayAnimation() const { return !_disabled; }
  // Clears the stopped state and the window and starts the animations of every map object; the
  // game controller calls it too when the space map closes.
  void _enableAnimations();
  double getTimeWindow() const { return _window; }

 private:
  void disableAnimations();

  GameWorld& _game;
  bool _disabled = false;
  double _window = 0;
};

}  // namespace korvane
