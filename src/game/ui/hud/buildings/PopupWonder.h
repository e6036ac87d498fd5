#pragma once
// The information popup of a wonder: its stages. Until it arrives it is a stand-in popup under
// its name whose claim pays the current stage's reward and moves the wonder on.

#include "game/ui/hud/buildings/StandInInfoPopup.h"

namespace korvane {

class PopupWonder : public StandInInfoPopup {
  KEL_CLASS(PopupWonder, "korvane.ui.hud.buildings.PopupWonder", InfoPopup)
 public:
  explicit PopupWonder(const kelmora::ObjectPtr& building) : StandInInfoPopup(building, "PopupWonder") {}
  // Pays the current stage's reward by its id ("scraps", "credits", "ship_box", "resource_box",
  // "permanent"), then the wonder's next stage; nothing while the stage is not ready.
  void claim();
};

}  // namespace korvane
