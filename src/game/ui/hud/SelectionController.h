#pragma once
// The buttons of the selected map object: a row at the bottom of the screen, rebuilt at every
// `show` from the button kinds that `BUILDING_BUTTONS` lists for the object's exact class (a
// subclass does not inherit its base's list), and pushed on the HUD's bottom-HUD stack while it
// holds any; beside it the selection info panel describes the object. `hide` clears the row,
// takes it off the stack and hides the panel.
//
// Each kind of button has one condition, label, skin and id (`_addKind`); every new button is
// offered to the selected object's `onCreateSelectionButton` hook. The actions behind the buttons
// are the `_on...` methods below; they work on the object selected when they run and leave a
// crash-report breadcrumb. Messages go on the popup stack, the information popups on the window
// stack with a cancel that pops it.
//
//   SelectionController::BUILDING_BUTTONS()["korvane.game.map.buildings.Garage"]
//       == {ToggleEnable, Info, Destroy}

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/colony/manipulators/BuildingSelector.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"
#include "game/ui/hud/BottomLayout.h"

namespace korvane {

class HudController;
class AlienHive;
class BuildingSelectionInfo;

class SelectionController : public kelmora::Object, public BuildingSelector::SelectionController {
  KEL_CLASS(SelectionController, "korvane.ui.hud.SelectionController", kelmora::Object)
 public:
  using ObjectRef = std::shared_ptr<kelmora::MapObject>;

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
  static constexpr const char* EVENT_RECHARGED_EXOSKELETONS = "recharged_exoskeletons";
  static constexpr const char* PERMANENT_TRIGGER_PAID_EXOSKELETON_RECHARGES = "paid_exoskeleton_recharges";
  static constexpr const char* PERMANENT_TRIGGER_CAN_HAVE_SHIP_BUTTON = "can_have_ship_button";

  using ButtonKinds = std::vector<int>;
  // Exact class string -> the kinds its row may hold, in order.
  static std::map<std::string, ButtonKinds, std::less<>>& BUILDING_BUTTONS();

  SelectionController(kelmora::platform::gfx::LayerPtr layer, HudController* hud);

  // The selector whose selection the row shows; the HUD attaches it.
  void setBuildingSelector(std::weak_ptr<BuildingSelector> selector) { _buildingSelector = std::move(selector); }
  // The selector's secondary selection when set, else its selection.
  ObjectRef getSelected() const;

  void show() override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch);

  BuildingSelectionInfo& getBuildingSelectionInfo() { return *_buildingSelectionInfo; }
  const std::shared_ptr<BuildingSelectionInfo>& getBuildingSelectionInfoPtr() const { return _buildingSelectionInfo; }
  BottomLayout& getBottomLayout() { return *_bottomLayout; }
  const std::shared_ptr<BottomLayout>& getBottomLayoutPtr() const { return _bottomLayout; }
  const BottomButtonPtr& getToggleEnableButton() const { return _toggleEnableButton; }
  const BottomButtonPtr& getTogglePriorityButton() const { return _togglePriorityButton; }
  HudController* getHud() const { return _hud; }
  // Whether the row is on the bottom-HUD stack.
  bool isRowPushed() const { return _pushed; }

  // The build menu starts an extension's placement through it.
  void setOnExpandCallback(std::function<void(const ObjectRef&)> callback) { _onExpandCallback = std::move(callback); }

  // The tutorial turns the shop's restrictions on; Destroy, Cleanup, Upgrade and Extend are left
  // out meanwhile and the shipyard's extensions are disabled. The shop holds them; the flag stands
  // in where no shop is built (a HUD without its build menu).
  bool areRestrictionsEnabled() const;
  void setRestrictionsEnabled(bool value) { _restrictionsEnabled = value; }

  // A button in the row: a disabled one does nothing when pressed and wears the skin "off".
  BottomButtonPtr _addButton(const std::string& text, const std::string& skin, BottomButton::Callback callback,
                             bool disabled, const std::string& uniqueId, int buttonType);

  // --- Actions.
  void _onInfoButton() override;
  void _onDestroyButton();
  void _onUpgradeButton();
  void _onToggleEnableButton();
  // True when it refused and showed why.
  bool _showOnDisableMessage(const ObjectRef& building);
  void _onTogglePriorityButton();
  void _onExtendButton(const ObjectRef& owner);
  void _onBuildShipyardExtensionButton(const std::string& id);
  void _onSpaceStationButton();
  void _onSpaceStationBuildButton();
  void _onSpaceStationProgressButton() {}
  void _onRechargeExoskeletonsButton();
  bool _canRechargeExoskeletons() const;
  void _onRepairButton();
  void _onStorageFull();
  // The ship designer opens only while the ship button is allowed.
  bool openShipDesigner();
  void _onCustomizeShip() override { openShipDesigner(); }
  void _onAttack();
  // A whole percentage by the attack strength and the hive's name.
  static int _calculateWinningChance(int maxSoldiers, const std::string& hiveName);
  // The workers free to fight, the weapons in stock and the soldiers cap, the least of the three.
  static int attackStrength();

 private:
  void _populateLayout();
  void _addKind(int kind, const ObjectRef& object, const std::string& extension, bool restrictions);
  bool _isRepairAnimationRunning(const ObjectRef& object) const;
  void deselect() const;
  std::shared_ptr<BuildingSelector> selector() const { return _buildingSelector.lock(); }
  template <typename Action>
  BottomButton::Callback bind(Action action);

  kelmora::platform::gfx::LayerPtr _layer;
  HudController* _hud;
  std::weak_ptr<BuildingSelector> _buildingSelector;
  std::shared_ptr<BuildingSelectionInfo> _buildingSelectionInfo;
  std::shared_ptr<BottomLayout> _bottomLayout;
  // The object whose row is being built.
  ObjectRef _building;
  BottomButtonPtr _toggleEnableButton;
  BottomButtonPtr _togglePriorityButton;
  std::function<void(const ObjectRef&)> _onExpandCallback;
  bool _restrictionsEnabled = false;
  bool _pushed = false;
};

// A button's action on this controller, holding it weakly.
template <typename Action>
BottomButton::Callback SelectionController::bind(Action action) {
  std::weak_ptr<SelectionController> weak = sharedFrom(this);
  return [weak, action] {
    if (auto self = weak.lock()) action(*self);
  };
}

}  // namespace korvane
