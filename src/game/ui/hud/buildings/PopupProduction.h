#pragma once
// The information popup of production buildings (the car, fusion-cell and space-food factories
// included), power plants and oxygen plants: name, description, efficiency and output figures,
// turbo mining, a tip, the production chain with its bars, one icon per staff place, the on/off
// switch (not on oxygen plants) and the two buttons that switch staff places off and on.
//
// A refused switch-on (the fusion-cell and space-food factories at their cap) leaves the building
// off: once the switch's animation ends, the switch, the skin and the status follow the
// building's real state rather than the switch's.

#include <string>

#include "game/ui/hud/buildings/IconUtil.h"
#include "game/ui/hud/buildings/InfoPopup.h"

namespace korvane {

class PopupProduction : public InfoPopup, public IconUtil::ProductionDisplay {
  KEL_CLASS(PopupProduction, "korvane.ui.hud.buildings.PopupProduction", InfoPopup)
 public:
  static constexpr const char* SKELETON = "ui/popups/popup_production.json";
  static constexpr const char* BUTTON_SKELETON = "ui/popups/small_button.json";
  static constexpr double WIDTH = 1600;
  static constexpr double HEIGHT = 950;
  static constexpr double STAFF_BUTTON_SIZE = 52;
  static constexpr double ICON_DEPTH = 3500;
  static constexpr double DEFAULT_MENU_SCALE = 1.5;

  explicit PopupProduction(const kelmora::ObjectPtr& building);

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  const kelmora::nui::PanelPtr& getBufferArrow() const { return _bufferArrow; }
  void setBufferArrow(const kelmora::nui::PanelPtr& arrow) override { _bufferArrow = arrow; }

  // The chain display's host side.
  kelmora::nui::PanelPtr getView() override { return InfoPopup::getView(); }
  kelmora::ObjectPtr getBuilding() override { return InfoPopup::getBuilding(); }
  kelmora::nui::PanelPtr _createResourceItem(const std::string& itemType, std::optional<double> amount, bool infinity,
                                             double scale, const std::string& skin) override {
    return InfoPopup::_createResourceItem(itemType, amount, infinity, scale, skin);
  }
  kelmora::nui::PanelPtr _createProgressResourceItem(const std::string& itemType, std::optional<double> amount,
                                                     double scale, std::optional<double> max,
                                                     const std::string& skin) override {
    return InfoPopup::_createProgressResourceItem(itemType, amount, scale, max, skin);
  }
  void _recalculateData() override;
  void _setupStaff() override;

  bool hasSwitch() const { return !_noSwitch; }
  const SpecialistList& getStaffIcons() const { return _staff; }
  const kelmora::nui::PanelPtr& getStaffPlusButton() const { return _staffPlusButton; }
  const kelmora::nui::PanelPtr& getStaffMinusButton() const { return _staffMinusButton; }
  const std::string& getDataLine1() const { return _dataLine1; }
  const std::string& getDataLine2() const { return _dataLine2; }
  const std::string& getMiningEfficiencyLine() const { return _miningEfficiencyLine; }
  const std::string& getProductionChainLine() const { return _productionChainLine; }
  double getEnergy() const { return _energy; }
  double getOxygen() const { return _oxygen; }

  void _onSwitchPressed();
  void _onSwitchFinished(bool enabled, bool reselect);
  // Taps a staff button as a player would: plus switches one place back on, minus one more off.
  void _onStaffButton(bool plus);

 protected:
  void _setupLayout() override;
  void _updateData() override;
  kelmora::nui::PanelPtr _createLayout() override;

 private:
  kelmora::nui::PanelPtr _createStaffButton(bool plus);
  void _addStaffButtons();
  void _refreshStaffButtons();
  // Puts the switch's knob and state at the building's state.
  void _settleSwitch(bool enabled);

  bool _noSwitch = false;
  std::string _dataLine1, _dataLine2, _miningEfficiencyLine, _productionChainLine, _status;
  double _energy = 0;
  double _oxygen = 0;
  SpecialistList _staff;
  kelmora::nui::PanelPtr _staffPlusButton;
  kelmora::nui::PanelPtr _staffMinusButton;
};

}  // namespace korvane
