/*
 * Shows one popup for several kinds of building and picks the figures by casting the building to
 * its concrete type. _setupLayout builds the panels, staff buttons and switch, then hands the
 * production chain to IconUtil, which works on this object through the ProductionDisplay
 * interface. _updateData first has _recalculateData turn building and economy state into member
 * strings and numbers, then writes those into the skeleton's tags. Switch and staff taps change
 * the building first and then redraw from what it reports. The popup therefore keeps display text
 * of its own but no separate copy of the enabled state or the disabled slots.
 */
#include "game/ui/hud/buildings/PopupProduction.h"

#include <cmath>
#include <cstdio>

#include "game/colony/MapController.h"
#include "game/colony/buildings/Oxygenplant.h"
#include "game/colony/buildings/Powerplant.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/player/TipController.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/hud/buildings/BuildingAccess.h"
#include "game/workers/items/StaffSlots.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

namespace {

// Passes a missing panel through as a null skeleton, so callers need just one check before setting
// a skin or animation.
std::shared_ptr<kelmora::spine::SpineObject> skeleton(const PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// Gives a whole number without the sign, which the text templates supply. 0.856 becomes 85.6 and
// rounds to "86"; an infinite or NaN efficiency becomes "0".
std::string percent(double efficiency) {
  return std::to_string(static_cast<long long>(std::lround(std::isfinite(efficiency) ? efficiency * 100 : 0)));
}

// Formats with one digit after the point, so 12.34 gives "12.3". Infinite and NaN values are
// replaced by 0.0, and snprintf cannot write beyond the buffer.
std::string oneDecimal(double n) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f", std::isfinite(n) ? n : 0.0);
  return buf;
}

// The frame's places, in frame units from its centre.
constexpr std::array<double, 2> THUMBNAIL{-560, 180};
constexpr std::array<double, 2> SWITCH_AT{560, 170};

}  // namespace

// Whether there is a switch is settled once, from the building's type. A null building casts to
// null and so counts as having one.
PopupProduction::PopupProduction(const kelmora::ObjectPtr& building)
    : InfoPopup(building), _noSwitch(dynamic_cast<colony::Oxygenplant*>(building.get()) != nullptr) {}

PanelPtr PopupProduction::_createLayout() {
  // These names are the keys that _updateData passes to _setText, so both places must change
  // together. The texts given here stand only until the first refresh writes over them.
  Value tags = Value::record({{"POPUP_BIG_TITLE", tag()},
                              {"PRODUCTION_DESCRIPTION", tag()},
                              {"EFFICIENCY", tag("Efficiency")},
                              {"ITEMs_0_PRODUCED", tag("Produced")},
                              {"MINING_EFFICIENCY", tag()},
                              {"PRODUCTION_CHAIN", tag()},
                              {"BOTTOM_TIP", tag()},
                              {"ENERGY_NUMBER", tag("0")},
                              {"OXYGEN_NUMBER", tag("0")},
                              {"STATUs_0_TITLE", tag(format("PRODUCTION_POPUP_STATUS_LABEL:", "Status:"))},
                              {"STATUs_0_OPERATIONAL_INOPERATIONAL", tag()},
                              {"SPECIALISTS", tag()}});
  // The frame has its own fixed size instead of filling the screen, which leaves a backdrop around
  // it for the closing tap set up in _setupLayout.
  Value main = Value::record(
      {{"id", "main_popup"},
       {"size", Value::list({WIDTH, HEIGHT})},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", SKELETON},
                                {"skin", "production"},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{"cancel", region("cancel")}})}})}});
  Value production = Value::record({{"id", "production_list"},
                                     {"type", "List"},
                                     {"size", Value::list({960, 200})},
                                     {"pos", Value::list({150, 60})},
                                     {"direction", NUI::Direction::Horizontal},
                                     {"flow", NUI::Flow::Right}});
  Value staff = Value::record({{"id", "staff_list"},
                               {"type", "List"},
                               // Above the frame's staff panel, which would hide the icons' boxes.
                               {"priority", 10},
                               {"size", Value::list({960, 130})},
                               {"pos", Value::list({150, -240})},
                               {"direction", NUI::Direction::Horizontal},
                               {"flow", NUI::Flow::Right}});
  // A separate narrow column for the plus and minus buttons. _addStaffButtons finds it by this id,
  // and it stays empty for buildings without staff slots.
  Value controller = Value::record({{"id", "staff_controller"},
                                    {"type", "List"},
                                    {"priority", 10},
                                    {"size", Value::list({60, 130})},
                                    {"pos", Value::list({-390, -240})},
                                    {"direction", NUI::Direction::Vertical},
                                    {"flow", NUI::Flow::Down}});
  return NUI::create(Value::record({{"scaler", NUI::Scaler::Popups},
                                    {"size", NUI::ScreenSize()},
                                    {"children", Value::list({main, production, staff, controller, UIHelper::underlayer()})}}));
}

void PopupProduction::_setupLayout() {
  _view = _createLayout();
  _bindCancel();
  // A tap on the backdrop outside the frame and its panels closes too.
  std::weak_ptr<InfoPopup> weak = kelmora::sharedFrom(static_cast<InfoPopup*>(this));
  // Goes through pressCancel, the popup's own cancel path, and holds the popup weakly so the
  // handler does not keep it alive.
  _view->onTouch(kelmora::Touch::TYPE::Up, [weak](const kelmora::TouchPtr&) {
    if (auto self = weak.lock()) self->pressCancel();
    return Value(true);
  });
  // Must come before the switch is settled below, because _onSwitchFinished also sets the skins of
  // these buttons.
  _addStaffButtons();
  auto building = buildingAs<korvane::Building>();
  // Without a switch this whole block is skipped, so _status stays empty and no operational skin
  // is set; _updateData blanks both status tags to match.
  if (!_noSwitch) {
    const bool enabled = building && building->isEnabled();
    std::weak_ptr<PopupProduction> self = std::static_pointer_cast<PopupProduction>(weak.lock());
    UIHelper::instance().createSwitch(
        _view, enabled, SWITCH_AT,
        [self](bool) {
          if (auto p = self.lock()) p->_onSwitchPressed();
        },
        [self](bool on) {
          if (auto p = self.lock()) p->_onSwitchFinished(on, true);
        },
        "switch");
    // Brings skin, status and buttons in line with the building at opening. The false keeps this
    // first pass from reselecting the building on the map, which only a finished player switch
    // should do.
    _onSwitchFinished(enabled, false);
  }
  _title = _buildingName();
  _description = _buildingDescription();
  // The world, its tip controller and the tip itself may each be missing; _tip then keeps the
  // value it had.
  if (GameWorld::exists()) {
    if (const auto& tips = GameWorld::instance().getTipController()) {
      if (auto tip = tips->getProductionTip()) _tip = tip->get();
    }
  }
  IconUtil::setupProductionDisplay(*this, InfoPopup::getBuilding(), 1);
  _updateData();
}

void PopupProduction::_updateData() {
  if (!_viewShowing()) return;
  // Has to run before the writes below, which take their lines and numbers from the members it
  // fills.
  _recalculateData();
  _setText("POPUP_BIG_TITLE", _title);
  _setText("PRODUCTION_DESCRIPTION", _description);
  _setText("EFFICIENCY", _dataLine1);
  _setText("ITEMs_0_PRODUCED", _dataLine2);
  _setText("MINING_EFFICIENCY", _miningEfficiencyLine);
  _setText("PRODUCTION_CHAIN", _productionChainLine);
  _setText("BOTTOM_TIP", _tip);
  _setText("ENERGY_NUMBER", IconUtil::countText(_energy));
  _setText("OXYGEN_NUMBER", IconUtil::countText(_oxygen));
  _setText("STATUs_0_TITLE", _noSwitch ? "" : format("PRODUCTION_POPUP_STATUS_LABEL:", "Status:"));
  _setText("STATUs_0_OPERATIONAL_INOPERATIONAL", _noSwitch ? "" : _status);
  // The staff heading appears only if some kind of staff has a count above 0. Counts of 0 and 2
  // show it; counts of 0 and 0, or a result that is not a table, leave it blank.
  Value places;
  colony::visitBuilding(InfoPopup::getBuilding().get(), [&](const auto& b) { places = b.getOperationStaff(); });
  bool anyStaff = false;
  if (places.isTable()) places.tablePtr()->forEach([&](const Value&, const Value& n) { anyStaff = anyStaff || n.asNumber(0) > 0; });
  _setText("SPECIALISTS", anyStaff ? format("PRODUCTION_POPUP_SPECIALISTS_LABEL", "Specialists") : "");
  // Staff controls are reached through an interface that not every building has to implement, so
  // both the cast and the staff pointer are checked before the icons are updated.
  auto* controls = dynamic_cast<colony::PlayerControls*>(InfoPopup::getBuilding().get());
  if (controls && controls->getStaff()) _updateSpecialists(_staff, *controls->getStaff());
  IconUtil::updateProductionData(*this);
}

// Fills the display members without touching the view, which lets the chain display call it
// through its interface as well. With no building the old values are left as they are.
void PopupProduction::_recalculateData() {
  auto building = InfoPopup::getBuilding();
  if (!building) return;
  // Stands as 100% if the visitor does not run for this building.
  double efficiency = 1;
  colony::visitBuilding(building.get(), [&](const auto& b) { efficiency = b.getEfficiency(); });
  auto* economy = GameWorld::exists() ? GameWorld::instance().getEconomy() : nullptr;
  const Value line1 = Value::record({{"efficiency", percent(efficiency)}});
  if (auto* power = dynamic_cast<colony::Powerplant*>(building.get())) {
    _dataLine1 = format("POPUP_INFO_POWERPLANT_EFFICIENCY", "Efficiency: ${efficiency}%", line1);
    // Consumption counts as a negative number in the economy, so the sign is turned for display:
    // -12.34 is shown as "12.3", while zero or a positive value is shown as "0.0".
    const double consumed = economy ? economy->getConsumedEnergy() : 0;
    const double produced = economy ? economy->getProducedEnergy() : 0;
    _dataLine2 = format("POPUP_INFO_POWERPLANT_CONSUMED_POWER", "Consumed: ${consumed_energy}/${total_energy}",
                        Value::record({{"consumed_energy", consumed < 0 ? oneDecimal(-consumed) : "0.0"},
                                       {"total_energy", oneDecimal(produced)}}));
    _productionChainLine = format("POPUP_INFO_POWERPLANT_PRODUCTION_CHAIN", "Energy Production");
    _energy = power->getEnergy();
  } else if (auto* oxygen = dynamic_cast<colony::Oxygenplant*>(building.get())) {
    _dataLine1 = format("POPUP_INFO_OXYGENPLANT_EFFICIENCY", "Efficiency: ${efficiency}%", line1);
    _dataLine2 = format("POPUP_INFO_OXYGENPLANT_CONSUMED_POWER", "Free Oxygen: ${oxygen}",
                        Value::record({{"oxygen", IconUtil::countText(economy ? economy->getOxygen() : 0)}}));
    _productionChainLine = format("POPUP_INFO_OXYGENPLANT_PRODUCTION_CHAIN", "Oxygen Production");
    _energy = oxygen->getEnergy();
    // Only this branch sets _oxygen; for the other kinds it keeps its initial 0. A plant that
    // reports no oxygen value also counts as 0.
    _oxygen = oxygen->getOxygen().value_or(0);
  } else if (auto* production = dynamic_cast<colony::ProductionBuilding*>(building.get())) {
    _dataLine1 = format("POPUP_INFO_PRODUCTION_BUILDING_EFFICIENCY", "Efficiency: ${efficiency}%", line1);
    _dataLine2 = format("POPUP_INFO_PRODUCTION_BUILDING_PRODUCED_ITEMS", "Items produced: ${produced}",
                        Value::record({{"produced", IconUtil::countText(production->getNumProducedItems())}}));
    _productionChainLine = format("POPUP_INFO_PRODUCTION_BUILDING_PRODUCTION_CHAIN", "Production");
    _energy = production->getEnergy();
    // Cleared first so that a building that is not a mine shows no mining line.
    _miningEfficiencyLine.clear();
    if (production->isMine()) {
      // An absent count is treated like 0. With 3 left the line reads "Turbo mining: 3 left" in
      // the default text; with 0 it reads as depleted.
      const int left = production->getFastMiningCount().value_or(0);
      _miningEfficiencyLine =
          left > 0 ? format("POPUP_INFO_PRODUCTION_BUILDING_FAST_MINING_ACTIVE", "Turbo mining: ${fast_mining_left} left",
                            Value::record({{"fast_mining_left", IconUtil::countText(left)}}))
                   : format("POPUP_INFO_PRODUCTION_BUILDING_MINE_DEPLETED", "Turbo mining: depleted");
    }
  }
}

// --- The switch.

void PopupProduction::_onSwitchPressed() {
  // Asks the building to toggle and refreshes the figures at once. The outcome is not assumed:
  // skin, status and knob wait for _onSwitchFinished, which reads the state again.
  if (auto* controls = dynamic_cast<colony::PlayerControls*>(InfoPopup::getBuilding().get())) controls->toggleEnable();
  _updateData();
}

void PopupProduction::_onSwitchFinished(bool enabled, bool reselect) {
  auto building = buildingAs<korvane::Building>();
  // The building may have refused the switch: its state is the truth.
  if (building) enabled = building->isEnabled();
  // Uses the corrected value, not the one the switch passed in, so that knob, skin and status text
  // cannot disagree with each other.
  _settleSwitch(enabled);
  if (auto s = getMainSkeleton()) s->setSkin(enabled ? "operational" : "inoperational");
  _status = enabled ? format("POPUP_INFO_STATUS_OPERATIONAL", "Operational")
                    : format("POPUP_INFO_STATUS_INOPERATIONAL", "Inoperational");
  _setText("STATUs_0_OPERATIONAL_INOPERATIONAL", _status);
  // The selector is told to select again so that the map's selection can follow the changed
  // building; a missing map controller or selector is skipped.
  if (reselect && GameWorld::exists()) {
    const auto& map = GameWorld::instance().getMapController();
    if (const auto& selector = map ? map->getBuildingSelector() : nullptr) selector->reselect();
  }
  // The buttons' skins depend on the enabled state, so they are redrawn after each switch.
  _refreshStaffButtons();
}

// Acts only when the switch's record differs from the building. If it says on while the building
// stayed off, the record is set to off, the knob returns to leftPlaceholder and "switched_off" is
// played, provided the skeleton has that animation.
void PopupProduction::_settleSwitch(bool enabled) {
  auto toggle = _view ? _view->find(Value("switch")).first : nullptr;
  if (!toggle) return;
  Value state = toggle->fields();
  if (state["enabled"].truthy() == enabled) return;
  state.set("enabled", enabled);
  auto knob = toggle->find(Value("switchButton")).first;
  auto target = toggle->find(Value(enabled ? "rightPlaceholder" : "leftPlaceholder")).first;
  if (knob && target && knob->getParent() != target) {
    if (auto parent = knob->getParent()) parent->remove(knob, true);
    target->add(knob);
  }
  if (auto s = skeleton(toggle); s && s->hasAnimation(enabled ? "switched_on" : "switched_off"))
    s->setAnimation(enabled ? "switched_on" : "switched_off", false, 1);
}

// --- Staff.

void PopupProduction::_setupStaff() {
  // Called by way of the ProductionDisplay interface. The staff counts come from the concrete
  // building type through the visitor, and the resulting icons are kept in _staff for later
  // updates.
  Value places;
  colony::visitBuilding(InfoPopup::getBuilding().get(), [&](const auto& b) { places = b.getOperationStaff(); });
  auto list = _view ? _view->find(Value("staff_list")).first : nullptr;
  _addSpecialists(_staff, places, list);
}

// Both buttons share one skeleton and differ only in skin and in the flag captured by the handler.
// They start with an enabled skin, which _refreshStaffButtons corrects once both exist.
PanelPtr PopupProduction::_createStaffButton(bool plus) {
  auto button = NUI::create(Value::record(
      {{"id", "staff_btn"},
       {"size", Value::list({STAFF_BUTTON_SIZE, STAFF_BUTTON_SIZE})},
       {"scaler", NUI::Scaler::Popups},
       {"spine", Value::record({{"file", BUTTON_SKELETON},
                                {"scale", 0.5},
                                {"skin", plus ? "plus_enabled" : "minus_enabled"},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"touch", Value::record({{"button", region("button", {"button_icon", "button_additive"})}})}})}}));
  std::weak_ptr<PopupProduction> weak = std::static_pointer_cast<PopupProduction>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  if (auto spine = button->getSpine()) {
    spine->onTouch("button", Value(), Value(), [weak, plus](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->_onStaffButton(plus);
      return Value(true);
    });
  }
  return button;
}

void PopupProduction::_addStaffButtons() {
  auto* controls = dynamic_cast<colony::PlayerControls*>(InfoPopup::getBuilding().get());
  // Buildings with no staff slots get no buttons. Both pointers then stay null, which is what
  // makes _refreshStaffButtons return early for them.
  if (!controls || !controls->getStaff() || controls->getStaff()->getTotalSlotSize() <= 0) return;
  auto list = _view->find(Value("staff_controller")).first;
  _staffPlusButton = _createStaffButton(true);
  _staffMinusButton = _createStaffButton(false);
  if (list) {
    list->add(_staffPlusButton);
    list->add(_staffMinusButton);
  }
  _refreshStaffButtons();
}

void PopupProduction::_onStaffButton(bool plus) {
  auto building = InfoPopup::getBuilding();
  // The change is counted in disabled slots, so the signs look reversed: plus passes -1 to bring a
  // place back and minus passes 1 to take another out. With 2 disabled, plus asks for 1 and minus
  // for 3.
  colony::visitBuilding(building.get(), [plus](auto& b) { b.changeDisabledStaffSlots(plus ? -1 : 1); });
  _refreshStaffButtons();
  auto* controls = dynamic_cast<colony::PlayerControls*>(building.get());
  if (controls && controls->getStaff()) _updateSpecialists(_staff, *controls->getStaff());
}

void PopupProduction::_refreshStaffButtons() {
  if (!_staffPlusButton || !_staffMinusButton) return;
  auto building = InfoPopup::getBuilding();
  auto* controls = dynamic_cast<colony::PlayerControls*>(building.get());
  auto* b = dynamic_cast<korvane::Building*>(building.get());
  const auto& slots = controls ? controls->getStaff() : nullptr;
  const bool enabled = b && b->isEnabled();
  const int off = slots ? slots->getNumDisabledSlots() : 0;
  const int total = slots ? slots->getTotalSlotSize() : 0;
  // Plus needs a disabled slot to give back and minus needs an active one to take. Of 4 slots, 0
  // disabled leaves only minus lit, 4 disabled only plus, and 1 to 3 both. When the building is
  // off, or has no slots, both are dimmed.
  if (auto s = skeleton(_staffPlusButton)) s->setSkin(enabled && off > 0 ? "plus_enabled" : "plus_disabled");
  if (auto s = skeleton(_staffMinusButton)) s->setSkin(enabled && off < total ? "minus_enabled" : "minus_disabled");
}

// --- Showing.

void PopupProduction::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& args) {
  InfoPopup::show(layer, args);
  auto building = buildingAs<korvane::Building>();
  if (!building) return;
  // The icon's size can be set per building id in the configuration; an entry that is absent or
  // not a number falls back to DEFAULT_MENU_SCALE.
  const Value menuScale = kelmora::config()["buildings"][building->getId()]["menu_scale"];
  _attachBuildingIcon(ICON_DEPTH, {0, 0}, menuScale.isNumber() ? menuScale.asNumber() : DEFAULT_MENU_SCALE, THUMBNAIL);
  // Progress items with a refresh callback are for production buildings only, so power and oxygen
  // plants skip this step. The callback holds the popup weakly and updates the entire popup, not
  // just the item concerned.
  if (dynamic_cast<colony::ProductionBuilding*>(building.get())) {
    std::weak_ptr<PopupProduction> weak =
        std::static_pointer_cast<PopupProduction>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
    auto refresh = [weak] {
      if (auto self = weak.lock()) self->_updateData();
    };
    _showProgressItems(_inputItems, refresh);
    _showProgressItems(_outputItems, refresh);
  }
  // Separate from the block above, since a building can have staff without being a production
  // building.
  auto* controls = dynamic_cast<colony::PlayerControls*>(building.get());
  if (controls && controls->getStaff()) _showSpecialists(_staff, *controls->getStaff());
}

}  // namespace korvane
