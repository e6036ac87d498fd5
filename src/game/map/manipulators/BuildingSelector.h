#pragma once
// Selects a building on the colony map and shows its buttons. Until the colony map's tools
// arrive, deselecting is recorded.

#include "game/CallLog.h"
#include "platform/core/Object.h"

namespace korvane {

class BuildingSelector : public kelmora::Object, public CallLog {
  KEL_CLASS(BuildingSelector, "korvane.game.map.manipulators.BuildingSelector", kelmora::Object)
 public:
  // Clears the current building selection.
  void deselect() { record("deselect"); }
};

}  // namespace korvane
