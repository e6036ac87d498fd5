/*
 * Fills the residence popup with the mood, efficiency, resident count, food stock and upgrade
 * state of the building it was opened for. _createLayout builds the panel tree with empty text
 * slots and lists, _setupData creates the icons and perhaps an upgrade button, and show() brings
 * the icons in. _updateData then recomputes the figures and writes them into the slots. Confirming
 * an upgrade runs from the button through pressConfirmButton to the residence, whose callback
 * reaches onConfirmedUpgrade and swaps the button for the material icons. Panels are found by
 * their id strings and texts by their tag names, so both must match between the layout and the
 * code that fills it.
 */
#include "game/ui/hud/buildings/PopupResidence.h"

#include <cmath>

#include "game/colony/buildings/Residence.h"
#include "game/core/GameWorld.h"
#include "game/core/player/TipController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/SelectionController.h"
#include "game/ui/hud/UIHelper.h"
#include "game/workers/items/StaffSlots.h"
#include "game/workers/peeps/Peep.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

namespace {

// The frame's places, in frame units from its centre.
constexpr std::array<double, 2> THUMBNAIL{-560, 200};
// Used both for the food grid's cells and for the icons put into them, so the two sizes have to
// change together.
constexpr double FOOD_ITEM_WIDTH = 165;
constexpr double FOOD_ITEM_HEIGHT = 140;

// Missing pieces count as no restriction: without a game world, a HUD or a selection controller
// the result is false, and the upgrade button then depends on the residents' mood alone.
bool restrictionsOn() {
  if (!GameWorld::exists()) return false;
  const auto& hud = GameWorld::instance().getHudController();
  // Mixing the getter's result with nullptr makes the conditional yield a temporary, which this
  // const reference keeps alive until the function returns.
  const auto& selection = hud ? hud->getSelectionController() : nullptr;
  return selection && selection->areRestrictionsEnabled();
}

}  // namespace

// One skeleton serves both states of the button. It has a separate text slot for each colour, and
// both start without text: _setupData picks the skin and fills only the slot that goes with it.
Value PopupResidence::BUTTON_UI() {
  return Value::record(
      {{"id", "button_confirm_upgrade"},
       {"priority", 5},
       {"size", Value::list({600, 300})},
       {"pos", Value::list({600, -300})},
       {"scaler", NUI::Scaler::Popups},
       {"spine", Value::record({{"file", BUTTON_SKELETON},
                                {"scale", 0.8},
                                {"skin", "green"},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", Value::record({{"BUTTON_GREEN", tag()}, {"BUTTON_RED", tag()}})},
                                {"touch", Value::record({{"button", region("button")}})}})}});
}

PanelPtr PopupResidence::_createLayout() {
  Value tags = Value::table();
  // _updateData writes to these slots by the same names, so the spelling, including that of
  // EFFIICIENCY, has to be the same in both places.
  for (const char* name : {"POPUP_BIG_TITLE", "MOOD", "EFFIICIENCY", "HABITORS", "FOOD_AND_ITEMS_CONSUMED",
                           "REQUIREMENTS_FOR_UPGRADING", "UPGRADE_REQUIREMENT_TEXT", "BOTTOM_TIP", "ENERGY_NUMBER",
                           "OXYGEN_NUMBER"})
    tags.set(name, tag());
  // The description may run over two lines.
  tags.set("PRODUCTION_DESCRIPTION", Value::record({{"string", ""}, {"scale", Value::list({1, 2})}}));
  // The frame covers the whole screen, and its cancel region is made up of three named parts of
  // the skeleton.
  Value main = Value::record(
      {{"id", "main_popup"},
       {"size", NUI::ScreenSize()},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{"cancel", region("cancel", {"cancel", "cancel_additive", "cancel_icon"})}})}})}});
  // Both grids have two rows of five, so ten cells each. The size follows from the cell: food
  // cells of 165 by 140 give a grid of 825 by 280, resident cells of 120 by 110 give 600 by 220.
  auto grid = [](const char* id, double x, double y, double cellW, double cellH) {
    return Value::record({{"id", id},
                          {"type", "Grid"},
                          {"rows", 2},
                          {"columns", 5},
                          {"flow", NUI::Flow::DownRight},
                          {"cell", Value::list({cellW, cellH})},
                          {"size", Value::list({5 * cellW, 2 * cellH})},
                          {"pos", Value::list({x, y})},
                          // Above the frame's panels, which would hide the icons' boxes.
                          {"priority", 10}});
  };
  // This list is part of the layout from the start but stays empty until _setupUpgradeItems fills
  // it, which happens only once the upgrade is confirmed.
  Value upgrade = Value::record({{"id", "upgrade_list"},
                                 {"type", "List"},
                                 {"size", Value::list({330, 170})},
                                 {"pos", Value::list({600, 120})},
                                 {"direction", NUI::Direction::Horizontal},
                                 {"flow", NUI::Flow::Right}});
  return NUI::create(Value::record({{"scaler", NUI::Scaler::Popups},
                                    {"size", NUI::ScreenSize()},
                                    {"children", Value::list({main, grid("food_list", -10, 20, FOOD_ITEM_WIDTH, FOOD_ITEM_HEIGHT), upgrade,
                                                              grid("resident_list", -10, -270, 120, 110), UIHelper::underlayer()})}}));
}

// Needs the view from _createLayout, as it looks up the lists by id and adds to them. Without a
// residence it returns before anything is created, leaving the item lists empty and the button
// null.
void PopupResidence::_setupData() {
  auto residence = buildingAs<colony::Residence>();
  if (!residence) return;
  _recalculateData();
  _foodline = format("POPUP_INFO_RESIDENCE_FOOD", "Food and consumable items");
  _upgradeLine = format("POPUP_INFO_RESIDENCE_UPGRADES", "Required materials for upgrade");
  auto food = _view->find(Value("food_list")).first;
  for (const auto& [type, slot] : residence->getFood()) {
    // The stock and the maximum come from two maps keyed by type. A type that is stocked but has
    // no entry among the food types gets a maximum of 0.
    auto found = residence->getFoodTypes().find(type);
    const double max = found == residence->getFoodTypes().end() ? 0 : found->second;
    // No amount is passed here; the counts come later from the residence's slots, through
    // _updateProgressItems.
    auto item = _createProgressResourceItem(type, std::nullopt, 1, max, IconUtil::STANDARD_SKIN, FOOD_ITEM_WIDTH,
                                            FOOD_ITEM_HEIGHT);
    if (food) food->add(item);
    _foodItems.push_back({item, max, type});
  }
  // At most one of the two is set up: the materials if the upgrade is already confirmed, or the
  // button if there is a next house and the residence can upgrade. If neither holds, the upgrade
  // area stays empty.
  if (residence->isUpgradeConfirmed()) {
    _setupUpgradeItems();
  } else if (residence->getNextId() && residence->canUpgrade()) {
    _confirmButton = NUI::create(BUTTON_UI());
    // Settled once, when the popup is set up. Unhappy residents or active restrictions each
    // suffice to turn the button red, and pressConfirmButton relies on this same flag.
    _buttonActive = residence->areResidentsHappy() && !restrictionsOn();
    if (auto s = UIHelper::skeletonOf(_confirmButton)) {
      if (_buttonActive) {
        s->setSkin("green");
        s->setString("BUTTON_GREEN", Value(format("POPUP_INFO_RESIDENCE_UPGRADE_BUTTON", "Upgrade")));
      } else {
        s->setSkin("red");
        s->setString("BUTTON_RED", Value(format("POPUP_INFO_RESIDENCE_UPGRADE_BUTTON_RESTRICTED", "Unavailable")));
      }
    }
    if (auto spine = _confirmButton->getSpine()) {
      // The handler is stored in the spine of a button that this popup owns. Capturing a shared
      // pointer would make the popup keep itself alive, so the handler holds a weak one and does
      // nothing once the popup is gone.
      std::weak_ptr<PopupResidence> weak = std::static_pointer_cast<PopupResidence>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
      spine->onTouch("button", Value(), Value(), [weak](const kelmora::TouchPtr&) {
        if (auto self = weak.lock()) self->pressConfirmButton();
        return Value(true);
      });
    }
    _view->add(_confirmButton);
    _requirement = format("POPUP_RESIDENCE_UPGRADE_REQUIREMENT_TEXT", "All residents must be happy to upgrade");
  }
  if (GameWorld::exists()) {
    if (const auto& tips = GameWorld::instance().getTipController()) {
      if (auto tip = tips->getResidenceTip()) _tip = tip->get();
    }
  }
  _setupResidents();
}

// The result tells whether a button exists, not whether the upgrade went through: a tap on the red
// button also returns true but asks nothing of the residence.
bool PopupResidence::pressConfirmButton() {
  if (!_confirmButton) return false;
  if (!_buttonActive) return true;
  auto residence = buildingAs<colony::Residence>();
  if (!residence) return true;
  std::weak_ptr<PopupResidence> weak = std::static_pointer_cast<PopupResidence>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  // The button is not touched here. It stays until the residence runs the callback, and the weak
  // pointer lets the popup be destroyed before that.
  residence->confirmUpgrade([weak] {
    if (auto self = weak.lock()) self->onConfirmedUpgrade();
  });
  return true;
}

void PopupResidence::onConfirmedUpgrade() {
  if (_confirmButton) {
    // The button is taken out of its parent before it is destroyed, so the view does not keep a
    // destroyed child. The null pointer then makes _updateData blank the requirement text.
    if (auto parent = _confirmButton->getParent()) parent->remove(_confirmButton);
    _confirmButton->destroy();
    _confirmButton = nullptr;
  }
  // Has to come before the steps below: _showProgressItems needs the entries, and _updateData
  // passes over an empty material list.
  _setupUpgradeItems();
  _requirement.clear();
  // If the view is not showing, the icons are only created here, and the next show() brings them
  // in.
  if (_viewShowing()) {
    std::weak_ptr<PopupResidence> weak = std::static_pointer_cast<PopupResidence>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
    _showProgressItems(_upgradeItems, [weak] {
      auto self = weak.lock();
      auto r = self ? self->buildingAs<colony::Residence>() : nullptr;
      if (r) self->_updateProgressItems(self->_upgradeItems, r->getUpgradeInput());
    });
  }
  _updateData();
}

void PopupResidence::_setupUpgradeItems() {
  auto residence = buildingAs<colony::Residence>();
  // Makes repeated calls harmless: once there are entries, a second call from _setupData or
  // onConfirmedUpgrade adds no duplicate icons.
  if (!residence || !_upgradeItems.empty()) return;
  auto list = _view->find(Value("upgrade_list")).first;
  for (const auto& [type, slot] : residence->getUpgradeInput()) {
    auto found = residence->getUpgradeMaterials().find(type);
    // As with the food, a material without a listed requirement gets a maximum of 0.
    const double max = found == residence->getUpgradeMaterials().end() ? 0 : found->second;
    auto item = _createProgressResourceItem(type, std::nullopt, 1, max);
    if (list) list->add(item);
    _upgradeItems.push_back({item, max, type});
  }
}

void PopupResidence::_setupResidents() {
  auto residence = buildingAs<colony::Residence>();
  if (!residence) return;
  _addSpecialists(_residents, residence->getResidentTypes(), _view->find(Value("resident_list")).first);
}

std::string PopupResidence::_getAverageMood() const {
  auto residence = buildingAs<colony::Residence>();
  const auto& residents = residence ? residence->getResidents() : nullptr;
  // An empty house, or one without resident slots, gets its own text, so no average is taken over
  // nobody.
  if (!residents || residents->getNumOccupiedSlots() == 0)
    return format("POPUP_RESIDENCE_NO_RESIDENTS_MOOD", "No residents");
  return Peep::getMoodStringFromHappiness(residents->calculateAvarageHappiness());
}

void PopupResidence::_recalculateData() {
  auto residence = buildingAs<colony::Residence>();
  if (!residence) return;
  _dataLine1 = format("POPUP_INFO_RESIDENCE_MOOD", "Mood: ${mood}", Value::record({{"mood", _getAverageMood()}}));
  const double efficiency = residence->getEfficiency();
  // Efficiency is a fraction shown as a whole percentage: 0.756 becomes 75.6 and is shown as 76. A
  // value that is not finite is replaced by 0 first, because lround has no defined result for it.
  _dataLine2 = format("POPUP_INFO_PRODUCTION_BUILDING_EFFICIENCY", "Efficiency: ${efficiency}%",
                      Value::record({{"efficiency", IconUtil::countText(std::lround(std::isfinite(efficiency) ? efficiency * 100 : 0))}}));
  const auto& residents = residence->getResidents();
  const int current = residents ? residents->getNumOccupiedSlots() : 0;
  double total = 0;
  const Value types = residence->getResidentTypes();
  // The table maps a resident type to its number of places, and only the numbers matter here: two
  // types with 2 and 3 places give a total of 5.
  if (types.isTable()) types.tablePtr()->forEach([&](const Value&, const Value& n) { total += n.asNumber(0); });
  _dataLine3 = format("POPUP_INFO_RESIDENCE_RESIDENTS", "Residents: ${currentResidents}/${totalResidents}",
                      Value::record({{"currentResidents", IconUtil::countText(current)},
                                     {"totalResidents", IconUtil::countText(total)}}));
  _energy = residence->getEnergy();
  // The oxygen figure is the number of residents now living here, so one unit each; empty places
  // add nothing.
  _oxygen = current;
}

// Does nothing while the popup is not showing, so show() and onConfirmedUpgrade cannot rely on it
// for anything that must happen in a hidden view.
void PopupResidence::_updateData() {
  if (!_viewShowing()) return;
  auto residence = buildingAs<colony::Residence>();
  if (!residence) return;
  _recalculateData();
  _setText("POPUP_BIG_TITLE", _title);
  _setText("PRODUCTION_DESCRIPTION", _description);
  _setText("MOOD", _dataLine1);
  _setText("EFFIICIENCY", _dataLine2);
  _setText("HABITORS", _dataLine3);
  _setText("FOOD_AND_ITEMS_CONSUMED", _foodline);
  // The heading goes with the materials and the requirement text below goes with the button, so
  // confirming the upgrade exchanges one for the other.
  _setText("REQUIREMENTS_FOR_UPGRADING", residence->isUpgradeConfirmed() ? _upgradeLine : "");
  _setText("UPGRADE_REQUIREMENT_TEXT", _confirmButton ? _requirement : "");
  _setText("BOTTOM_TIP", _tip);
  _setText("ENERGY_NUMBER", IconUtil::countText(_energy));
  _setText("OXYGEN_NUMBER", IconUtil::countText(_oxygen));
  if (residence->getResidents()) _updateSpecialists(_residents, *residence->getResidents());
  _updateProgressItems(_foodItems, residence->getFood());
  if (!_upgradeItems.empty()) _updateProgressItems(_upgradeItems, residence->getUpgradeInput());
}

// The base class goes first. If the building is not a residence, the popup stops there, without a
// thumbnail or icons.
void PopupResidence::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& args) {
  InfoPopup::show(layer, args);
  auto residence = buildingAs<colony::Residence>();
  if (!residence) return;
  _attachBuildingIcon(ICON_DEPTH, {300, 450}, 1.5, THUMBNAIL);
  if (auto s = getMainSkeleton()) s->setAnimation("show", false, 1);
  std::weak_ptr<PopupResidence> weak = std::static_pointer_cast<PopupResidence>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  // The callback looks the residence up again instead of capturing it, so it updates nothing if
  // the popup or its building has gone in the meantime.
  _showProgressItems(_foodItems, [weak] {
    auto self = weak.lock();
    auto r = self ? self->buildingAs<colony::Residence>() : nullptr;
    if (r) self->_updateProgressItems(self->_foodItems, r->getFood());
  });
  // Filled only when the upgrade was confirmed before this call; a later confirmation shows its
  // icons from onConfirmedUpgrade.
  if (!_upgradeItems.empty()) {
    _showProgressItems(_upgradeItems, [weak] {
      auto self = weak.lock();
      auto r = self ? self->buildingAs<colony::Residence>() : nullptr;
      if (r) self->_updateProgressItems(self->_upgradeItems, r->getUpgradeInput());
    });
  }
  if (residence->getResidents()) _showSpecialists(_residents, *residence->getResidents());
}

void PopupResidence::hide() { InfoPopup::hide(); }

}  // namespace korvane
