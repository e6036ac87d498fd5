#pragma once
// The shipyard's information popup, reached by selecting the hangar: the garage popup's frame
// with its two labels and nothing else; it reads nothing of the shipyard.

#include "game/ui/hud/buildings/InfoPopup.h"

namespace korvane {

class PopupShipyard : public InfoPopup {
  KEL_CLASS(PopupShipyard, "korvane.ui.hud.buildings.PopupShipyard", InfoPopup)
 public:
  explicit PopupShipyard(const kelmora::ObjectPtr& building) : InfoPopup(building) {}

 protected:
  void _setupLayout() override;
  void _updateData() override {}
  kelmora::nui::PanelPtr _createLayout() override;
};

}  // namespace korvane
