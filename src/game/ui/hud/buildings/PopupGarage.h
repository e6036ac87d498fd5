#pragma once
// The information popup of a garage, where the colony's cars park and are charged with
// batteries: name, description and a fixed tip, the battery stock with its bar, two rows on the
// colony's cars (all garages together) and an on/off switch. The shipyard's popup shows the same
// frame, empty.

#include <string>
#include <vector>

#include "game/ui/hud/buildings/InfoPopup.h"

namespace korvane {

class PopupGarage : public InfoPopup {
  KEL_CLASS(PopupGarage, "korvane.ui.hud.buildings.PopupGarage", InfoPopup)
 public:
  static constexpr const char* SKELETON = "ui/popups/popup_garage.json";
  static constexpr double ICON_DEPTH = 250;
  // The keys of the statistics rows.
  struct STATS {
    static constexpr int Total = 1;
    static constexpr int Used = 2;
  };

  explicit PopupGarage(const kelmora::ObjectPtr& building) : InfoPopup(building) {}

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void _onSwitchPressed();
  void _onSwitchFinished(bool enabled);

  const std::vector<ItemEntry>& getInputItems() const { return _inputItems; }
  // The value a statistics row shows now.
  std::string getStat(int stat) const;

  // The garage frame, shared with the shipyard's popup.
  static kelmora::nui::PanelPtr createGarageLayout(const kelmora::Value& tags);

 protected:
  void _setupLayout() override;
  void _updateData() override;
  kelmora::nui::PanelPtr _createLayout() override;

 private:
  void _setupInput();
  // Puts the switch's knob and state at the garage's state.
  void _settleSwitch(bool enabled);

  std::string _status;
  std::vector<ItemEntry> _inputItems;
  kelmora::Value _stats;
};

}  // namespace korvane
