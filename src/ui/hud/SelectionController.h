#pragma once
// The buttons of the selected map object: a row at the bottom of the screen, rebuilt at every
// `show` from the buttons the object's class offers, and pushed on the HUD's bottom-HUD stack
// while it holds any. `hide` clears the row and takes it off the stack.
//
// Each class of map object offers its buttons through one function registered under its exact
// class string (a subclass does not inherit its base's); the function adds them in order with
// `addButton` or the shared buttons below. The functions are filed in one table,
// SelectionButtons.cpp, read once when the first controller is built:
//
//   void addWarehouseButtons(SelectionController& hud, const SelectionController::ObjectRef& object) {
//     hud.addInfoButton();
//     hud.addDestroyButton();
//   }
//   SelectionController::registerButtons(Warehouse::staticClass().name, addWarehouseButtons);
//
// Every new button is offered to the selected building's `onCreateSelectionButton` hook.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "game/CallLog.h"
#include "game/map/manipulators/BuildingSelector.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"
#include "ui/hud/BottomLayout.h"

namespace korvane {

class HudController;

class SelectionController : public kelmora::Object, public BuildingSelector::SelectionController, public CallLog {
  KEL_CLASS(SelectionController, "korvane.ui.hud.SelectionController", kelmora::Object)
 public:
  using ObjectRef = std::shared_ptr<kelmora::MapObject>;
  // Adds one class's buttons for the selected object, in order.
  using ButtonProvider = std::function<void(SelectionController& hud, const ObjectRef& object)>;

  struct BUTTON_TYPES {
    static constexpr int Destroy = 1;
    static constexpr int Upgrade = 2;
    static constexpr int ToggleEnable = 3;
    static constexpr int Info = 4;
    static constexpr int Extend = 5;
    static constexpr int Attack = 6;
    static constexpr int CustomizeShip = 7;
    static constexpr int Repair = 8;
    static constexpr int SpaceFoodFactory = 9;
    static constexpr int FusionCellFactory = 10;
    static constexpr int BuildSpaceStation = 11;
    static constexpr int SpaceStationProgress = 12;
    static constexpr int SpaceStation = 13;
    static constexpr int RechargeExoskeletons = 14;
    static constexpr int Cleanup = 15;
    static constexpr int FullWarehouse = 16;
    static constexpr int Priority = 17;
  };
  static constexpr double BUTTON_DEPTH = 2000;

  // Replaces what the class string had.
  static void registerButtons(const std::string& classString, ButtonProvider provider);
  static void unregisterButtons(const std::string& classString);
  static bool hasButtons(const std::string& classString);

  SelectionController(kelmora::gfx::LayerPtr layer, HudController* hud);

  // The selector whose selection the row shows; the HUD attaches it.
  void setBuildingSelector(std::weak_ptr<BuildingSelector> selector) { _buildingSelector = std::move(selector); }
  ObjectRef getSelected() const;

  void show() override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch);

  // --- For the button functions, while a row is built.
  // A disabled button does nothing when pressed and wears the skin "off".
  BottomButtonPtr addButton(int buttonType, const std::string& text, const std::string& skin,
                            BottomButton::Callback callback, bool disabled = false, const std::string& uniqueId = {});
  BottomButtonPtr addInfoButton();
  // Destroy, or Cleanup for remains; none for the shipyard, an object without a loaded record,
  // a mine, or while the shop's restrictions are on.
  BottomButtonPtr addDestroyButton(int buttonType = BUTTON_TYPES::Destroy);
  // "Disable" or "Enable" by `isEnabled`, calling `toggleEnable` and relabelling itself.
  template <typename B>
  BottomButtonPtr addToggleEnableButton(const std::shared_ptr<B>& building);
  // The tutorial turns the shop's restrictions on; Destroy, Cleanup, Upgrade and Extend are left
  // out meanwhile.
  bool areRestrictionsEnabled() const { return _restrictionsEnabled; }
  void setRestrictionsEnabled(bool value) { _restrictionsEnabled = value; }

  // --- Actions.
  void _onInfoButton() override { record("_onInfoButton"); }
  void _onCustomizeShip() override { record("_onCustomizeShip"); }
  // Demolition asks its own confirmation; until it arrives the press is recorded.
  void _onDestroyButton() { record("_onDestroyButton"); }
  // The build menu starts an extension's placement through it.
  void setOnExpandCallback(std::function<void(const ObjectRef&)> callback) { _onExpandCallback = std::move(callback); }
  void _onExtendButton(const ObjectRef& building) {
    record("_onExtendButton", {building});
    if (_onExpandCallback) _onExpandCallback(building);
  }

  BottomLayout& getBottomLayout() { return *_bottomLayout; }
  const std::shared_ptr<BottomLayout>& getBottomLayoutPtr() const { return _bottomLayout; }
  const BottomButtonPtr& getToggleEnableButton() const { return _toggleEnableButton; }
  HudController* getHud() const { return _hud; }
  // Whether the row is on the bottom-HUD stack.
  bool isRowPushed() const { return _pushed; }

 private:
  void _populateLayout(const ObjectRef& object);

  kelmora::gfx::LayerPtr _layer;
  HudController* _hud;
  std::weak_ptr<BuildingSelector> _buildingSelector;
  std::shared_ptr<BottomLayout> _bottomLayout;
  // The object whose row is being built.
  ObjectRef _building;
  BottomButtonPtr _toggleEnableButton;
  std::function<void(const ObjectRef&)> _onExpandCallback;
  bool _restrictionsEnabled = false;
  bool _pushed = false;
};

template <typename B>
BottomButtonPtr SelectionController::addToggleEnableButton(const std::shared_ptr<B>& building) {
  if (!building) return nullptr;
  const bool on = building->isEnabled();
  std::weak_ptr<B> weak = building;
  // The callback relabels its own button, which it must not keep alive.
  auto self = std::make_shared<std::weak_ptr<BottomButton>>();
  auto button = addButton(BUTTON_TYPES::ToggleEnable, on ? "Disable" : "Enable", on ? "disable" : "enable", [weak, self] {
    auto b = weak.lock();
    if (!b) return;
    b->toggleEnable();
    if (auto button = self->lock()) {
      const bool now = b->isEnabled();
      button->setSkin(now ? "disable" : "enable");
      button->setString(BottomButton::LABEL, now ? "Disable" : "Enable");
    }
  });
  *self = button;
  _toggleEnableButton = button;
  return button;
}

}  // namespace korvane
