#pragma once
// The information popup of a residence: name, description, the residents' mood, efficiency and
// count, the food stock with its bars, one icon per resident place, and the way to the next
// house: the upgrade button while the upgrade can be asked for, then the upgrade materials.

#include <string>
#include <vector>

#include "game/ui/hud/buildings/InfoPopup.h"

namespace korvane {

class PopupResidence : public InfoPopup {
  KEL_CLASS(PopupResidence, "korvane.ui.hud.buildings.PopupResidence", InfoPopup)
 public:
  static constexpr const char* SKELETON = "ui/popups/popup_residence.json";
  static constexpr const char* BUTTON_SKELETON = "ui/popups/popup_general_button.json";
  static constexpr double ICON_DEPTH = 2500;
  // The upgrade button's description.
  static kelmora::Value BUTTON_UI();

  explicit PopupResidence(const kelmora::ObjectPtr& building) : InfoPopup(building) {}

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  // The residence accepted the upgrade: the button goes, the materials come.
  void onConfirmedUpgrade();

  const kelmora::nui::PanelPtr& getConfirmButton() const { return _confirmButton; }
  // Taps the upgrade button as a player would; false when there is none.
  bool pressConfirmButton();
  const std::vector<ItemEntry>& getFoodItems() const { return _foodItems; }
  const std::vector<ItemEntry>& getUpgradeItems() const { return _upgradeItems; }
  const SpecialistList& getResidentIcons() const { return _residents; }
  const std::string& getDataLine1() const { return _dataLine1; }
  const std::string& getDataLine2() const { return _dataLine2; }
  const std::string& getDataLine3() const { return _dataLine3; }
  double getOxygen() const { return _oxygen; }

 protected:
  void _setupData() override;
  void _updateData() override;
  void _recalculateData() override;
  kelmora::nui::PanelPtr _createLayout() override;

 private:
  void _setupUpgradeItems();
  void _setupResidents();
  std::string _getAverageMood() const;

  std::string _dataLine1, _dataLine2, _dataLine3, _foodline, _upgradeLine, _requirement;
  double _energy = 0;
  double _oxygen = 0;
  bool _buttonActive = false;
  std::vector<ItemEntry> _foodItems;
  std::vector<ItemEntry> _upgradeItems;
  SpecialistList _residents;
  kelmora::nui::PanelPtr _confirmButton;
};

}  // namespace korvane
