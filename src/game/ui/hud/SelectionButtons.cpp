// The selection row's table: each map object class's button kinds, and what each kind needs to
// be offered, with its label, skin and id.
#include <memory>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/items/Exoskeleton.h"
#include "game/colony/buildings/Building.h"
#include "game/colony/buildings/MainWarehouse.h"
#include "game/colony/buildings/Residence.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/tools/FormatHelpers.h"
#include "game/ui/hud/SelectionController.h"

namespace korvane {

using kelmora::Value;
using BT = SelectionController::BUTTON_TYPES;

namespace {

// Looks the key up at the moment of the call, so a label is a plain string fixed until the row is
// built again or a handler sets a new one.
std::string text(const char* key, const char* def) { return kelmora::_T(key, def)->get(); }

// Reads as false while there is no player, so buttons that depend on a trigger stay away.
bool trigger(const char* name) {
  const auto& player = GameWorld::instance().getPlayer();
  return player && player->getPermanentTrigger(name).truthy();
}

}  // namespace

// Maps an object's class name to the button kinds it may get, in the order they are added to the
// row. A kind listed here is only a candidate, since _addKind can still leave it out. The table is
// built on the first call and handed out by non-const reference, so a change made by a caller
// lasts and affects every row built later.
std::map<std::string, SelectionController::ButtonKinds, std::less<>>& SelectionController::BUILDING_BUTTONS() {
  static std::map<std::string, ButtonKinds, std::less<>> table = {
      {"korvane.game.map.buildings.Foundation", {BT::ToggleEnable, BT::Info, BT::Destroy, BT::RechargeExoskeletons, BT::Priority}},
      {"korvane.game.map.buildings.Oxygenplant", {BT::Info, BT::Extend, BT::Destroy}},
      {"korvane.game.map.buildings.Powerplant", {BT::ToggleEnable, BT::Info, BT::Extend, BT::Destroy}},
      {"korvane.game.map.buildings.ProductionBuilding", {BT::ToggleEnable, BT::Info, BT::Extend, BT::Destroy}},
      {"korvane.game.map.buildings.CarFactory", {BT::ToggleEnable, BT::Info, BT::Extend, BT::Destroy}},
      {"korvane.game.map.buildings.Residence", {BT::Info, BT::Upgrade, BT::Destroy}},
      {"korvane.game.map.buildings.Warehouse", {BT::Info, BT::Destroy}},
      {"korvane.game.map.buildings.LogisticsCenter", {BT::Info, BT::FullWarehouse}},
      {"korvane.game.map.buildings.MainWarehouse", {BT::Info, BT::RechargeExoskeletons, BT::FullWarehouse}},
      {"korvane.game.map.buildings.ExpeditionCenter", {BT::ToggleEnable, BT::Info}},
      {"korvane.game.map.buildings.Wreckage", {BT::Info, BT::Cleanup}},
      {"korvane.game.map.buildings.UnbuiltMine", {BT::Info}},
      {"korvane.game.map.objects.AlienHive", {BT::Attack}},
      {"korvane.game.map.buildings.Garage", {BT::ToggleEnable, BT::Info, BT::Destroy}},
      {"game.map.buildings.ExtensionBuilding", {BT::Info, BT::Destroy}},
      {"korvane.game.map.buildings.Building", {BT::Info}},
      {"korvane.game.map.buildings.JumpDrive", {BT::Info}},
      {"korvane.game.map.buildings.FusionCellFactory", {BT::ToggleEnable, BT::Info}},
      {"korvane.game.map.buildings.Shipyard", {BT::CustomizeShip, BT::SpaceFoodFactory, BT::FusionCellFactory}},
      {"korvane.game.map.buildings.SpaceFoodFactory", {BT::ToggleEnable, BT::Info}},
      {"korvane.game.map.objects.CrashedShip", {BT::Repair}},
      {"korvane.game.map.buildings.Wonder", {BT::Info, BT::ToggleEnable}},
  };
  return table;
}

// Rebuilds the row from nothing for the selected object. Kinds come from the class table, are then
// adjusted by object id, and pass one by one through _addKind. With nothing selected the row is
// left empty, which show() takes as a reason not to push it.
void SelectionController::_populateLayout() {
  _bottomLayout->clear();
  // The toggle handlers relabel these two buttons in place, so the pointers must be dropped with
  // the old row. Otherwise a handler could restyle a button that is no longer shown.
  _toggleEnableButton.reset();
  _togglePriorityButton.reset();
  ObjectRef object = getSelected();
  if (!object) return;
  auto& game = GameWorld::instance();
  std::string id = object->getId().asString("");
  const Value record = kelmora::config()["buildings"][id];
  // Stays empty when the building has no config record or names no extension, and then _addKind
  // offers no Extend button.
  std::string extension = record.isTable() ? record["extension"].asString("") : "";

  ButtonKinds kinds;
  // The lookup is by the object's exact class name, with no fallback to a base class. A class
  // missing from the table ends up with no buttons unless its id is handled below. The entry is
  // copied, so the additions for the shipyard do not leak into the shared table.
  auto found = BUILDING_BUTTONS().find(object->className());
  if (found != BUILDING_BUTTONS().end()) kinds = found->second;
  if (id == "shipyard") {
    if (trigger("can_build_spacestation")) {
      // The finished station is tested first, so it wins even if the trigger for having started is
      // still set. With neither set, the button offers to start building.
      kinds.push_back(trigger("spacestation_built")              ? BT::SpaceStation
                      : trigger("spacestation_started_building") ? BT::SpaceStationProgress
                                                                 : BT::BuildSpaceStation);
    }
  } else if (id == "hangar") {
    // The hangar stands for the shipyard it houses, once that exists.
    if (auto shipyard = game.getMapObjectById(Value("shipyard"))) {
      // The selector itself is moved to the shipyard, because the button handlers and show() ask
      // it again for the selection.
      if (auto s = selector()) s->changeBuilding(shipyard);
      object = shipyard;
    }
    kinds = {BT::Info};
  } else if (id == "space_food_factory" || id == "fusion_cells_factory") {
    // Replaces whatever the class table gave, so these two ids get the same buttons whichever
    // class the object has.
    kinds = {BT::ToggleEnable, BT::Info};
  }

  const bool restrictions = areRestrictionsEnabled();
  // Held only while the row is filled, so that _addButton can tell the object about each new
  // button without taking it as a parameter.
  _building = object;
  for (int kind : kinds) _addKind(kind, object, extension, restrictions);
  _building.reset();
}

// Adds the button for one kind, or returns without adding when its conditions fail. The three
// casts may each give null, as not every map object has these interfaces, so each case must test
// the pointer it uses or choose a default.
void SelectionController::_addKind(int kind, const ObjectRef& object, const std::string& extension, bool restrictions) {
  const std::string id = object->getId().asString("");
  auto* controls = dynamic_cast<colony::PlayerControls*>(object.get());
  auto* status = dynamic_cast<colony::BuildingStatus*>(object.get());
  auto* building = dynamic_cast<korvane::Building*>(object.get());
  switch (kind) {
    case BT::SpaceStation:
      _addButton(text("BOTTOM_BUTTON_SPACESTATION", "Spacestation"), "station",
                 bind([](SelectionController& s) { s._onSpaceStationButton(); }), false, "button_spacestation", kind);
      return;
    case BT::BuildSpaceStation:
      _addButton(text("BOTTOM_BUTTON_BUILD_SPACESTATION", "Spacestation"), "build",
                 bind([](SelectionController& s) { s._onSpaceStationBuildButton(); }), false, "button_spacestation_build",
                 kind);
      return;
    case BT::SpaceStationProgress: {
      auto button = _addButton(text("BOTTOM_BUTTON_SPACESTATION_PROGRESS", "Spacestation"), "station_timer",
                               bind([](SelectionController& s) { s._onSpaceStationProgressButton(); }), false,
                               "spacestation_timer", kind);
      const auto& player = GameWorld::instance().getPlayer();
      button->setText(kelmora::_::simpleTime(player ? player->getShipyardProgress() : 0, 2));
      return;
    }
    case BT::RechargeExoskeletons: {
      if (!_canRechargeExoskeletons()) return;
      // Recharging is free until the trigger is set, which _onRechargeExoskeletonsButton does
      // after the first successful recharge. From then on the button shows the configured price,
      // or 3 if none is configured, and is no longer tied to the main warehouse.
      const bool free = !trigger(PERMANENT_TRIGGER_PAID_EXOSKELETON_RECHARGES);
      // The free recharge is offered on the main warehouse only.
      if (free && id != "main_warehouse") return;
      auto button = _addButton(text("BOTTOM_BUTTON_RECHARGE_EXOSKELETONS", "Instant Recharge"),
                               free ? "recharge_free" : "recharge_bots",
                               bind([](SelectionController& s) { s._onRechargeExoskeletonsButton(); }), false,
                               "recharge_bots", kind);
      button->setText(free ? text("FREE", "Free")
                           : kelmora::formatNumber(kelmora::config()["exoskeleton_instant_recharge_credit_cost"].asNumber(3)));
      return;
    }
    case BT::Repair:
      _addButton(text("BOTTOM_BUTTON_REPAIR", "Repair"), "upgrade", bind([](SelectionController& s) { s._onRepairButton(); }),
                 false, "button_repair", kind);
      return;
    case BT::Priority: {
      const bool high = building && building->isPrioritized();
      _togglePriorityButton = _addButton(
          high ? text("BOTTOM_BUTTON_PRIORITY_HIGH", "! Priority !") : text("BOTTOM_BUTTON_PRIORITY", "Priority"),
          high ? "priority_high" : "priority_normal", bind([](SelectionController& s) { s._onTogglePriorityButton(); }),
          false, "", kind);
      return;
    }
    case BT::FullWarehouse:
      if (!status || !status->isStorageFilled()) return;
      _addButton(text("BOTTOM_BUTTON_FULLWAREHOUSE", "FULL"), "storage_full",
                 bind([](SelectionController& s) { s._onStorageFull(); }), false, "button_storage", kind);
      return;
    case BT::Info:
      _addButton(text("BOTTOM_BUTTON_INFO", "Info"), "info", bind([](SelectionController& s) { s._onInfoButton(); }),
                 false, "", kind);
      return;
    case BT::Destroy:
    case BT::Cleanup: {
      if (id == "shipyard" || restrictions) return;
      const Value& record = object->getConfig();
      // Mines and objects without a config record never get this button, and neither does the
      // shipyard or anything selected while restrictions are on.
      if (!record.isTable() || record["mine"].truthy()) return;
      const bool cleanup = kind == BT::Cleanup;
      _addButton(cleanup ? text("BOTTOM_BUTTON_CLEANUP", "Cleanup") : text("BOTTOM_BUTTON_DESTROY", "Destroy"),
                 cleanup ? "clean_up" : "destroy", bind([](SelectionController& s) { s._onDestroyButton(); }), false, "",
                 kind);
      return;
    }
    case BT::Upgrade: {
      auto residence = std::dynamic_pointer_cast<colony::Residence>(object);
      // All of these must hold at once: no restrictions, a residence, no upgrade confirmed yet, an
      // upgrade allowed now, and a next level to move to.
      if (restrictions || !residence || residence->isUpgradeConfirmed() || !residence->canUpgrade() ||
          !residence->getNextId())
        return;
      _addButton(text("BOTTOM_BUTTON_UPGRADE", "Upgrade"), "upgrade", bind([](SelectionController& s) { s._onUpgradeButton(); }),
                 false, "", kind);
      return;
    }
    case BT::ToggleEnable: {
      // An object that is not a Building counts as enabled. The label names what a click will do,
      // not the present state, so an enabled building shows "Disable".
      const bool on = building ? building->isEnabled() : true;
      _toggleEnableButton =
          _addButton(on ? text("BOTTOM_BUTTON_DISABLE", "Disable") : text("BOTTOM_BUTTON_ENABLE", "Enable"),
                     on ? "disable" : "enable", bind([](SelectionController& s) { s._onToggleEnableButton(); }), false, "",
                     kind);
      return;
    }
    case BT::Extend: {
      if (extension.empty() || restrictions || !controls || !controls->canExtend()) return;
      // This handler is tied to the object the button was made for, not to whatever is selected at
      // the click. Both pointers are weak, so the button keeps neither alive and a click does
      // nothing once either is gone.
      std::weak_ptr<kelmora::MapObject> owner = object;
      std::weak_ptr<SelectionController> weak = sharedFrom(this);
      _addButton(text("BOTTOM_BUTTON_EXTEND", "Extend"), "extend",
                 [weak, owner] {
                   auto self = weak.lock();
                   if (auto o = owner.lock(); self && o) self->_onExtendButton(o);
                 },
                 false, "button_extend", kind);
      return;
    }
    case BT::SpaceFoodFactory:
    case BT::FusionCellFactory: {
      const bool food = kind == BT::SpaceFoodFactory;
      if (!trigger(food ? "built_space_food_factory" : "built_fusion_cells_factory")) return;
      const std::string target = food ? "space_food_factory" : "fusion_cells_factory";
      std::weak_ptr<SelectionController> weak = sharedFrom(this);
      // Restrictions are passed on as the disabled flag, so this button stays visible but
      // inactive, whereas Destroy, Upgrade and Extend disappear. The target string serves both as
      // the button's unique id and as the building id given to the handler.
      _addButton(
          text("BOTTOM_BUTTON_EXTEND", "Extend"), "upgrade",
          [weak, target] {
            if (auto self = weak.lock()) self->_onBuildShipyardExtensionButton(target);
          },
          restrictions, target, kind);
      return;
    }
    case BT::Attack:
      _addButton(text("BOTTOM_BUTTON_ATTACK", "Attack"), "destroy", bind([](SelectionController& s) { s._onAttack(); }),
                 false, "", kind);
      return;
    case BT::CustomizeShip:
      if (!trigger(PERMANENT_TRIGGER_CAN_HAVE_SHIP_BUTTON)) return;
      _addButton(text("BOTTOM_BUTTON_SHIP", "Ship"), "ship", bind([](SelectionController& s) { s.openShipDesigner(); }),
                 false, "bottom_ship_button", kind);
      return;
    default:
      return;
  }
}

// Common path for all the buttons of the row. A disabled button gets an empty action instead of
// its callback, so it is inert whatever its skin, and the returned pointer lets the caller set
// text or keep the button for later.
BottomButtonPtr SelectionController::_addButton(const std::string& label, const std::string& skin,
                                                BottomButton::Callback callback, bool disabled,
                                                const std::string& uniqueId, int buttonType) {
  BottomButton::Callback action = disabled ? BottomButton::Callback([] {}) : std::move(callback);
  auto button = _bottomLayout->addButton(BUTTON_DEPTH, label, skin, std::move(action), uniqueId);
  // Remains report their clean-up as a demolition.
  const int reported = buttonType == BT::Cleanup ? BT::Destroy : buttonType;
  // Gives the selected object a chance to adjust or remember the button. Objects that are not
  // Selectable are passed over, and so is any button added while _building is null.
  if (auto* hook = dynamic_cast<Selectable*>(_building.get())) hook->onCreateSelectionButton(Value(button), reported);
  // Comes after the hook, so that "off" replaces any skin the object may have set there.
  if (disabled) button->setSkin("off");
  return button;
}

// One exoskeleton that is not usable is enough. Empty slots are skipped, and without a main
// warehouse the answer is false, so no recharge button appears.
bool SelectionController::_canRechargeExoskeletons() const {
  auto warehouse = std::dynamic_pointer_cast<colony::MainWarehouse>(GameWorld::instance().getMainWarehouse());
  if (!warehouse) return false;
  for (const auto& [number, exoskeleton] : warehouse->getExoskeletons()) {
    if (exoskeleton && !exoskeleton->isUsable()) return true;
  }
  return false;
}

}  // namespace korvane
