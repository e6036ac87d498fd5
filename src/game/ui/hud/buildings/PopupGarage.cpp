/*
 * Builds the garage popup from a record-described panel tree and then writes live figures into the
 * named text tags of its skeleton. _setupLayout creates the view, the switch, the two statistics
 * rows and the input items, and _updateData refills them from the garage and the economy. Texts
 * are kept in members, so a refresh can write them again once the view is showing. Switch
 * callbacks toggle the garage first and settle the look afterwards from its real state. The
 * shipyard popup at the end reuses the layout and tags but runs none of the data steps.
 */
#include "game/ui/hud/buildings/PopupGarage.h"

#include "game/colony/buildings/Garage.h"
#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/hud/buildings/PopupShipyard.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

namespace {

constexpr std::array<double, 2> THUMBNAIL{-560, 200};
constexpr std::array<double, 2> SWITCH_AT{560, 170};

// Tags created empty are filled by _setText later, so their names must match those used there. The
// status title and the battery label get their text here, because _updateData does not write them.
Value garageTags() {
  auto tag = [](const std::string& text) { return Value::record({{"string", text}}); };
  return Value::record({{"POPUP_BIG_TITLE", tag("")},
                        {"PRODUCTION_DESCRIPTION", tag("")},
                        {"BOTTOM_TIP", tag("")},
                        {"STATUS_TITLE", tag(kelmora::_T("PRODUCTION_POPUP_STATUS_LABEL:", "Status:")->get())},
                        {"STATUS_OPERATIONAL_INOPERATIONAL", tag("")},
                        {"BATTERIES_AVAILABLE", tag(kelmora::_T("POPUP_INFO_GARAGE_BATTARIES", "Battaries available")->get())},
                        {"BOTTOM_TIPRIGHT", tag("")}});
}

}  // namespace

PanelPtr PopupGarage::createGarageLayout(const Value& tags) {
  Value main = Value::record(
      {{"id", "main_popup"},
       {"size", NUI::ScreenSize()},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{"cancel", region("cancel")}})}})}});
  // The list ids are the link to the setup code: _setupInput looks up production_list and
  // _setupLayout looks up stats_list_left. Renaming one here leaves the lookup without its panel.
  Value production = Value::record({{"id", "production_list"},
                                    {"type", "List"},
                                    {"size", Value::list({860, 200})},
                                    {"pos", Value::list({150, 40})},
                                    {"direction", NUI::Direction::Horizontal},
                                    {"flow", NUI::Flow::Right}});
  Value stats = Value::record({{"id", "stats_list_left"},
                               {"type", "List"},
                               {"size", Value::list({700, 200})},
                               {"pos", Value::list({150, -260})},
                               {"direction", NUI::Direction::Vertical},
                               {"flow", NUI::Flow::Down}});
  return NUI::create(Value::record({{"scaler", NUI::Scaler::Popups},
                                    {"size", NUI::ScreenSize()},
                                    {"children", Value::list({main, production, stats, UIHelper::underlayer()})}}));
}

PanelPtr PopupGarage::_createLayout() { return createGarageLayout(garageTags()); }

// The order matters: the view must exist before the switch and rows are put in it, _stats must be
// a table before addStat receives it, and the input items must exist before _updateData refreshes
// them.
void PopupGarage::_setupLayout() {
  _view = _createLayout();
  _bindCancel();
  auto garage = buildingAs<colony::Garage>();
  const bool enabled = garage && garage->isEnabled();
  // The callbacks hold the popup weakly, so one that fires after the popup is gone finds nothing
  // to lock and does nothing.
  std::weak_ptr<PopupGarage> self = std::static_pointer_cast<PopupGarage>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  UIHelper::instance().createSwitch(
      _view, enabled, SWITCH_AT,
      [self](bool) {
        if (auto p = self.lock()) p->_onSwitchPressed();
      },
      [self](bool on) {
        if (auto p = self.lock()) p->_onSwitchFinished(on);
      },
      "switch");
  // Run once by hand so that skin and status text match the garage from the start, without waiting
  // for a first press.
  _onSwitchFinished(enabled);
  _stats = Value::table();
  auto list = _view->find(Value("stats_list_left")).first;
  // Rows are keyed by the number as text, "1" for Total and "2" for Used; getStat and _updateData
  // build the same keys to find them.
  UIHelper::instance().addStat(std::to_string(STATS::Total),
                               Value(kelmora::_T("POPUP_GARAGE_TOTAL_CARS", "Cars / Garages")), list, _stats);
  UIHelper::instance().addStat(std::to_string(STATS::Used),
                               Value(kelmora::_T("POPUP_GARAGE_USED_CARS", "Currently parked / used")), list, _stats);
  _title = _buildingName();
  _description = _buildingDescription();
  _tip = format("POPUP_INFO_TIP", "Tip: Disable buildings to free up some energy");
  _setupInput();
  _updateData();
}

void PopupGarage::_setupInput() {
  auto garage = buildingAs<colony::Garage>();
  if (!garage) return;
  auto list = _view->find(Value("production_list")).first;
  // One item per input type. A type without an entry in getInputTypes gets a maximum of 0. The
  // amount is left unset here, since _updateData supplies it from the garage's input, and each
  // item is remembered with its maximum and type for that purpose.
  for (const auto& [type, slot] : garage->getInput()) {
    auto found = garage->getInputTypes().find(type);
    const double max = found == garage->getInputTypes().end() ? 0 : found->second;
    auto item = _createProgressResourceItem(type, std::nullopt, 1, max);
    if (list) list->add(item);
    _inputItems.push_back({item, max, type});
  }
}

void PopupGarage::_onSwitchPressed() {
  // Only the garage's state and the figures change at this point; skin and status text follow in
  // _onSwitchFinished.
  if (auto garage = buildingAs<colony::Garage>()) garage->toggleEnable();
  _updateData();
}

void PopupGarage::_onSwitchFinished(bool enabled) {
  // A garage never refuses, but the building's state is the truth all the same.
  if (auto garage = buildingAs<colony::Garage>()) enabled = garage->isEnabled();
  _settleSwitch(enabled);
  if (auto s = getMainSkeleton()) s->setSkin(enabled ? "operational" : "inoperational");
  _status = enabled ? format("POPUP_INFO_STATUS_OPERATIONAL", "Operational")
                    : format("POPUP_INFO_STATUS_INOPERATIONAL", "Inoperational");
  _setText("STATUS_OPERATIONAL_INOPERATIONAL", _status);
}

// Does nothing when the switch already records the wanted state. Otherwise it corrects the record
// and moves the knob to the right placeholder for on or the left one for off, detaching it from
// its old parent before adding it to the new one.
void PopupGarage::_settleSwitch(bool enabled) {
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
}

// Reads the text back from the row's textbox instead of computing it again, so it reports what was
// last written. A missing row, skeleton or textbox gives an empty string.
std::string PopupGarage::getStat(int stat) const {
  auto row = _stats[std::to_string(stat)];
  auto panel = row.isObject() ? std::dynamic_pointer_cast<kelmora::nui::Panel>(row.asObject()) : nullptr;
  auto s = UIHelper::skeletonOf(panel);
  auto box = s ? s->getTextbox("POPUP_SHIP_STAT_VALUE_NUMBER") : nullptr;
  return box ? box->getString().toString() : "";
}

void PopupGarage::_updateData() {
  if (!_viewShowing()) return;
  auto garage = buildingAs<colony::Garage>();
  if (!garage) return;
  _setText("POPUP_BIG_TITLE", _title);
  _setText("PRODUCTION_DESCRIPTION", _description);
  _setText("BOTTOM_TIP", _tip);
  _setText("STATUS_OPERATIONAL_INOPERATIONAL", _status);
  // Without a game world or economy each figure below falls to 0 and the rows are still written.
  auto* economy = GameWorld::exists() ? GameWorld::instance().getEconomy() : nullptr;
  const double parked = economy ? economy->getNumParkedVehicles() : 0;
  const double garages = economy ? economy->getNumCurrentBuildings(garage->getId().asString("")) : 0;
  // Cars are derived from occupied places across the garages, assuming equal capacity per garage.
  // With 2 garages of 4 places and 3 free spots, cars is 2 * 4 - 3 = 5; if 2 are parked, used is
  // 3. The rows then pair 5 with 2 and 2 with 3.
  const double cars = garages * garage->getVehiclePlaces() - (economy ? economy->getFreeVehicleSpots() : 0);
  const double used = cars - parked;
  auto write = [this](int stat, const std::string& text) {
    auto row = _stats[std::to_string(stat)];
    auto panel = row.isObject() ? std::dynamic_pointer_cast<kelmora::nui::Panel>(row.asObject()) : nullptr;
    if (auto s = UIHelper::skeletonOf(panel)) s->setString("POPUP_SHIP_STAT_VALUE_NUMBER", Value(text));
  };
  write(STATS::Total, IconUtil::countText(cars) + " / " + IconUtil::countText(garages));
  write(STATS::Used, IconUtil::countText(parked) + " / " + IconUtil::countText(used));
  _updateProgressItems(_inputItems, garage->getInput());
}

void PopupGarage::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& args) {
  // The base class shows the popup first; the icon and the item refresh are added only when there
  // is a building to draw them from.
  InfoPopup::show(layer, args);
  if (!getBuilding()) return;
  _attachBuildingIcon(ICON_DEPTH, {300, 450}, 2, THUMBNAIL);
  std::weak_ptr<PopupGarage> weak = std::static_pointer_cast<PopupGarage>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  _showProgressItems(_inputItems, [weak] {
    if (auto self = weak.lock()) self->_updateData();
  });
}

// --- The shipyard.

PanelPtr PopupShipyard::_createLayout() {
  // Takes the garage's tags unchanged. As no later step writes to them, the ones created empty
  // stay empty.
  Value tags = garageTags();
  return PopupGarage::createGarageLayout(tags);
}

void PopupShipyard::_setupLayout() {
  // No switch, statistics or input items are created here, so the members that PopupGarage's setup
  // would fill keep their defaults.
  _view = _createLayout();
  _bindCancel();
}

}  // namespace korvane
