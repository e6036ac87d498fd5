#pragma once
// The frame-rate guard of building animations; owned by GameController. Until the buildings
// arrive it counts its ticks and records switching the animations back on.

#include "game/CallLog.h"
#include "platform/core/Object.h"

namespace korvane {

class BuildingAnimationController : public kelmora::Object, public CallLog {
  KEL_CLASS(BuildingAnimationController, "korvane.game.special.BuildingAnimationController", kelmora::Object)
 public:
  void update(double /*dt*/) { ++_updates; }
  int getUpdateCount() const { return _updates; }
  // Switches the animations on and restarts them on every map object.
  void _enableAnimations() { record("_enableAnimations"); }

 private:
  int _updates = 0;
};

}  // namespace korvane
