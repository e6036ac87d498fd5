#pragma once
// The tutorial's pressing finger that shows where to drop a building: a map pointer
// (MapPointer.h) with the configuration's `finger` looks, whatever kind it is given. Each show
// puts it in the bubble loop again and each hide plays "hide" again.

#include "game/colony/bubbles/MapPointer.h"

namespace korvane {

class FingerPointer : public MapPointerOf<FingerPointer> {
  KEL_CLASS(FingerPointer, "korvane.game.map.FingerPointer", MapPointerOf<FingerPointer>)
 public:
  static constexpr const char* ID = "finger_pointer";
  static constexpr const char* CONFIG = "finger";
  static constexpr Looks LOOKS{.id = ID, .config = CONFIG, .scaleCoefficient = 0.4};
  using MapPointerOf::MapPointerOf;
};

}  // namespace korvane
