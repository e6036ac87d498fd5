/*
 * Drives the expedition popup as a view of the centre's state machine. _currentState records the
 * state the widgets were built for, and _updateData compares it with the centre's own state to
 * decide when to rebuild. _setupStateData builds the texts, lists and button of a state, while the
 * show helpers bring up widgets added to a view that is already on screen. Because big_list is
 * shared by supplies, expeditioners and loot, the old widgets and the records pointing at them
 * must go before the next state is built. Presses on the button change the centre first and then
 * rebuild from whatever state it reached.
 */
#include "game/ui/hud/buildings/PopupExpedition.h"

#include <cmath>

#include "game/ui/hud/UIHelper.h"
#include "game/workers/items/StaffSlots.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/tools/FormatHelpers.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/List.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

namespace {

constexpr std::array<double, 2> THUMBNAIL{-580, 230};

// Gives null for a missing panel, and callers test the result before they use it.
std::shared_ptr<kelmora::spine::SpineObject> skeleton(const PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// The ids come in config order, read from index 1. An empty list falls back to three ids, so the
// result has at least one entry and callers may take front() or divide by its size.
std::vector<std::string> difficulties() {
  std::vector<std::string> ids;
  const Value list = kelmora::config()["expeditions_list"];
  for (std::size_t i = 1; i <= list.len(); ++i) ids.push_back(list[i].asString(""));
  if (ids.empty()) ids = {"easy", "medium", "hard"};
  return ids;
}

// The result may be something other than a table when the config lacks the id;
// _setupDifficultyData checks for that before it writes texts.
Value record(const std::string& difficulty) { return kelmora::config()["expeditions"][difficulty]; }

// The quantity's ends as a {min, max} record or a two-number list.
std::pair<double, double> lootRange(const Value& quantity) {
  // One named end is enough to choose the record form, and the other then reads as 0: {max = 8}
  // gives 0 and 8.
  if (!quantity["min"].isNil() || !quantity["max"].isNil())
    return {quantity["min"].asNumber(0), quantity["max"].asNumber(0)};
  // The list form counts from 1, so {5, 10} gives 5 and 10.
  return {quantity[1].asNumber(0), quantity[2].asNumber(0)};
}

// Resolves the text at the moment of the call; a string already written to a slot stays as it is
// until it is set again.
std::string localized(const char* key, const char* text) { return kelmora::_T(key, text)->get(); }

}  // namespace

// Null once the building is gone or when it is of another class, so callers test it first. Holding
// the result keeps the building alive for the length of the calling method.
std::shared_ptr<colony::ExpeditionCenter> PopupExpedition::centre() const {
  return buildingAs<colony::ExpeditionCenter>();
}

// Null before the view is built or when the id is not in it. Only the first match counts, so the
// ids within the view need to stay distinct.
PanelPtr PopupExpedition::find(const char* id) const { return _view ? _view->find(Value(id)).first : nullptr; }

// Builds the frame, the three grids and the backdrop as one tree. Nothing here depends on the
// centre's state; _setupData fills the slots and grids afterwards.
PanelPtr PopupExpedition::_createLayout() {
  Value tags = Value::record({{"TITLE_EXPEDITION_CENTER", tag(localized("EXPEDITION_POPUP_TITLE", "Expedition Center"))},
                              {"DURATION_TEXT", tag(localized("EXPEDITION_POPUP_DURATION_TEXT", "Duration:"))},
                              {"REWARD_TEXT", tag(localized("EXPEDITION_POPUP_REWARD_TEXT", "Possible salvaged items:"))},
                              {"STATUS_TITLE", tag(localized("EXPEDITION_POPUP_STATUS_TITLE", "Expedition status:"))}});
  // These slots start empty because their texts depend on the state or the chosen difficulty.
  for (const char* name : {"STATUS", "REQUIREMENTS_HEADER", "SUBHEADER_SPECIALISTS", "SUBHEADER_SUPPLIES", "DIFFICULTY_TITLE",
                           "DURATION_NUMBER", "REWARD_AMOUNT", "SPECIALIST_NUMBER_TOP_LEFT", "SPECIALIST_NUMBER_TOP_RIGHT",
                           "SPECIALIST_NUMBER_BOTTOM_LEFT", "PROGRESS_PERCENTAGE", "EXPEDITION_PROGRESS"})
    tags.set(name, tag());
  // The frame starts in the "empty" skin; _onSwitchedDifficulty puts on the skin of the chosen
  // difficulty. The two difficulty regions are only described here and get their actions from
  // _setArrowsEnabled.
  Value main = Value::record(
      {{"id", "main_popup"},
       {"size", NUI::ScreenSize()},
       {"spine", Value::record({{"file", SKELETON},
                                {"skin", "empty"},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{"cancel", region("cancel")},
                                                         {"difficulty_up_click", region("difficulty_up_click")},
                                                         {"difficulty_down_click", region("difficulty_down_click")}})}})}});
  // Each grid fills a box of the frame from its top left corner.
  auto grid = [](const char* id, int rows, int columns, std::array<double, 2> pos, std::array<double, 2> size,
                 double gap = 10) {
    // The grid carries the plain id and its box the same id with "_container", so find("big_list")
    // reaches the grid that takes the widgets, not the box.
    Value list = Value::record({{"id", id},
                                {"type", "Grid"},
                                {"rows", rows},
                                {"columns", columns},
                                {"gaps", Value::list({gap, 20})},
                                {"flow", NUI::Flow::DownRight},
                                {"priority", 10},
                                {"align", NUI::Align::TopLeft}});
    return Value::record({{"id", std::string(id) + "_container"},
                          {"size", Value::list({size[0], size[1]})},
                          {"pos", Value::list({pos[0], pos[1]})},
                          {"priority", 10},
                          // The boxes pass touches on to the frame's arrows; the widgets in them
                          // still take theirs.
                          {"touchable", false},
                          {"children", Value::list({list})}});
  };
  // The backdrop comes last among the children, and _toggleButton relies on that order when it
  // inserts the button.
  return NUI::create(Value::record(
      {{"scaler", NUI::Scaler::Popups},
       {"size", NUI::ScreenSize()},
       {"children", Value::list({main, grid("big_list", 2, 8, {150, -60}, {1100, 340}),
                                 grid("required_staff", 6, 2, {-200, -110}, {320, 300}, 80),
                                 grid("supplies_list", 2, 6, {330, -80}, {560, 260}), UIHelper::underlayer()})}}));
}

// Runs before the popup is on screen, so widgets are only built here and show() brings up their
// contents. Without a centre the layout stays blank.
void PopupExpedition::_setupData() {
  auto c = centre();
  if (!c) return;
  // The selection is left out because _setupStateData gives it the skin of its first difficulty.
  if (c->getState() != STATES::SelectingExpedition) _setSkin("empty");
  _setupStateData();
  _setArrowsEnabled(c->getState() == STATES::SelectingExpedition);
}

void PopupExpedition::_setSkin(const std::string& skin) {
  if (auto s = getMainSkeleton()) s->setSkin(skin);
}

// Destroys the widgets, so any record that still points at them (_items, _expeditioners,
// _requiredSupplies) has to be cleared by the caller as well.
void PopupExpedition::_emptyList(const char* id) {
  auto list = find(id);
  if (!list) return;
  // A copy of the children, since the loop removes them from the list as it goes.
  auto children = list->getChildren();
  for (const auto& child : children) {
    list->remove(child);
    child->destroy();
  }
}

// Clears the item records along with their widgets. Specialist icons may sit in the same grid, but
// _expeditioners is left for the caller to clear.
void PopupExpedition::_emptyBigList() {
  _emptyList("big_list");
  _items.clear();
}

// Supplies and loot use 2 by 8, which is 16 cells; expeditioners use 2 by 5, which is 10.
void PopupExpedition::_setBigListSize(int rows, int columns) {
  if (auto grid = std::dynamic_pointer_cast<kelmora::nui::Grid>(find("big_list"))) grid->setDimensions(rows, columns);
}

// Appends one widget per type and does not empty the grid first, so calling it twice for one state
// would double the widgets. A value that is not a table adds nothing.
void PopupExpedition::_addBigListItems(const Value& targets, bool withTarget) {
  auto list = find("big_list");
  const auto* t = targets.tablePtr();
  if (!t) return;
  t->forEach([&](const Value& type, const Value& count) {
    const std::string itemType = type.asString("");
    if (itemType.empty()) return;
    const double max = count.asNumber(0);
    // Widgets start at amount 0 and get their real figure from _updateBigList. The target is
    // passed to the widget only when withTarget is set, yet the record below keeps it in both
    // cases.
    auto item = _createProgressResourceItem(itemType, 0, 1, withTarget ? std::optional<double>(max) : std::nullopt);
    if (list) list->add(item);
    _items.push_back({item, max, itemType});
  });
}

// Chooses the slots by _currentState, not by the centre's present state, because the widgets in
// _items were built for the former. The two can differ until _updateData catches up.
void PopupExpedition::_updateBigList() {
  auto c = centre();
  if (!c || !_currentState) return;
  switch (*_currentState) {
    case STATES::StockingSupplies: _updateProgressItems(_items, c->getInput()); break;
    case STATES::ClaimingLoot: _updateProgressItems(_items, c->getLoot()); break;
    case STATES::Canceled: _updateProgressItems(_items, c->getOutput()); break;
    default: break;
  }
}

void PopupExpedition::_showBigList() {
  // The callback holds the popup weakly, so keeping the callback does not keep a closed popup
  // alive. sharedFrom needs the popup to be owned by a shared pointer already, which rules out
  // calling this from a constructor.
  std::weak_ptr<PopupExpedition> weak =
      std::static_pointer_cast<PopupExpedition>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  _showProgressItems(_items, [weak] {
    if (auto self = weak.lock()) self->_updateBigList();
  });
  // Fills in the present amounts at once, as the widgets were created with 0.
  _updateBigList();
}

// Builds the view for the state the centre is in now. It adds to big_list without emptying it, so
// callers leaving a state that used the grid empty it beforehand.
void PopupExpedition::_setupStateData() {
  auto c = centre();
  if (!c) return;
  const STATES state = c->getState();
  // Set before anything else is built: _updateBigList and _onSwitchedDifficulty, both called
  // further down, read it.
  _currentState = state;
  auto s = getMainSkeleton();
  const std::string supplies = localized("EXPEDITION_POPUP_SUBHEADER_SUPPLIES", "Supplies:");
  auto headers = [this](const std::string& requirements, const std::string& specialists, const std::string& supplies) {
    _setText("REQUIREMENTS_HEADER", requirements);
    _setText("SUBHEADER_SPECIALISTS", specialists);
    _setText("SUBHEADER_SUPPLIES", supplies);
  };
  const bool selecting = state == STATES::SelectingExpedition;
  // The selection's own texts are for the selection alone.
  if (!selecting)
    for (const char* t : STAFF_COUNT_TAGS) _setText(t, "");
  // Only a running expedition has progress texts; _updateData writes them, and they are blanked
  // for the other states.
  if (state != STATES::OnExpedition) {
    _setText("PROGRESS_PERCENTAGE", "");
    _setText("EXPEDITION_PROGRESS", "");
  }
  // The three states left out either set their own animation on this track in the switch below, so
  // "idle" would only be replaced at once.
  if (s && state != STATES::OnExpedition && state != STATES::ExpeditionFinished && state != STATES::Canceled)
    s->setAnimation("idle", true, PROGRESS_TRACK);
  switch (state) {
    case STATES::SelectingExpedition: {
      _setText("STATUS", localized("EXPEDITION_POPUP_STATUS_SELECTING_EXPEDITION", "Selecting Expedition"));
      headers(localized("EXPEDITION_POPUP_REQUIREMENTS_HEADER", "Requirements"),
              localized("EXPEDITION_POPUP_SUBHEADER_SPECIALISTS", "Specialists:"), supplies);
      const auto ids = difficulties();
      // The selection restarts at the first difficulty, whatever was chosen before. The index
      // counts from 1, in step with ids[index - 1].
      _difficulty = ids.front();
      _difficultyIndex = 1;
      _toggleButton(false, localized("EXPEDITION_POPUP_BUTTON_CONFIRM", "Confirm"));
      // Writes the difficulty texts, the lists and the button's real state, which is why this case
      // returns without reaching _setupDifficultyData at the end.
      _onSwitchedDifficulty();
      _setArrowsEnabled(true);
      return;
    }
    case STATES::StockingSupplies:
      _setText("STATUS", localized("EXPEDITION_POPUP_STATUS_STOCKING_SUPPLIES", "Stocking Supplies"));
      // The caption above big_list goes into the specialists slot in this state and in the others
      // that use the grid; the separate supplies slot stays blank.
      headers("", supplies, "");
      _setBigListSize(2, 8);
      _addBigListItems(c->getStocksList(), true);
      _updateBigList();
      _toggleButton(true, localized("EXPEDITION_POPUP_CANCEL", "Cancel"));
      break;
    case STATES::WaitingForExpeditioners:
      _setText("STATUS", localized("EXPEDITION_POPUP_STATUS_WAITING_FOR_EXPEDITIONERS", "Waiting For Expeditioners"));
      headers("", localized("EXPEDITION_POPUP_EXPEDITIONERS", "Expeditioners:"), "");
      // Fills big_list with icons instead of items, so _items must be empty by now.
      _setupExpeditioners();
      _toggleButton(true, localized("EXPEDITION_POPUP_CANCEL", "Cancel"));
      break;
    case STATES::OnExpedition:
      _setText("STATUS", localized("EXPEDITION_POPUP_STATUS_ON_EXPEDITION", "In Progress"));
      headers("", "", "");
      if (s) s->setAnimation("progress_bar_on", true, PROGRESS_TRACK);
      _toggleButton(false, localized("EXPEDITION_POPUP_BUTTON_INACTIVE", "Please Wait"));
      break;
    case STATES::ExpeditionFinished:
      _setText("STATUS", localized("EXPEDITION_POPUP_STATUS_FINISHED", "Finished"));
      headers("", "", "");
      if (s) s->setAnimation("progress_bar_off", true, PROGRESS_TRACK);
      _toggleButton(true, localized("EXPEDITION_POPUP_BUTTON_WELCOME", "Welcome"));
      break;
    case STATES::ClaimingLoot: {
      _setText("STATUS", localized("EXPEDITION_POPUP_STATUS_CLAIMING_LOOT", "Claiming Loot"));
      headers("", "Loot:", "");
      _setBigListSize(2, 8);
      _addBigListItems(c->getLootList(), false);
      _updateBigList();
      _toggleButton(false, localized("EXPEDITION_POPUP_BUTTON_INACTIVE", "Please Wait"));
      break;
    }
    case STATES::Canceled: {
      _setText("STATUS", localized("EXPEDITION_POPUP_STATUS_CANCELED", "Canceled"));
      headers("", supplies, "");
      _setBigListSize(2, 8);
      // The fill counts down from what there was when the view was set up.
      Value counts = Value::table();
      // Null slots are skipped. The counts taken here become each entry's maximum, so a later
      // rebuild would start from the smaller remainder.
      for (const auto& [type, slot] : c->getOutput())
        if (slot) counts.set(type, slot->getNumExistingContent());
      _addBigListItems(counts, false);
      _updateBigList();
      if (s) s->setAnimation("progress_bar_off", true, PROGRESS_TRACK);
      _toggleButton(false, localized("EXPEDITION_POPUP_BUTTON_PLEASE_WAIT", "Please Wait"));
      break;
    }
    default: break;
  }
  // Reached by all states but the selection, so the difficulty, duration and reward stay on view
  // during the expedition.
  _setupDifficultyData();
}

void PopupExpedition::_setupDifficultyData() {
  auto c = centre();
  // The popup's own choice wins. The centre is asked only when none was made here, as when the
  // popup is opened on an expedition already under way.
  if (_difficulty.empty() && c && c->getDifficulty()) _difficulty = *c->getDifficulty();
  if (_difficulty.empty()) return;
  const Value r = record(_difficulty);
  if (!r.isTable()) return;
  _setText("DIFFICULTY_TITLE", r["name"].toString());
  _setText("DURATION_NUMBER", kelmora::_::simpleTime(r["duration"].asNumber(0), 3));
  // Ends of 5 and 10 are joined with a hyphen into one reward text.
  const auto [min, max] = lootRange(r["loot"]["quantity"]);
  _setText("REWARD_AMOUNT", IconUtil::countText(min) + "-" + IconUtil::countText(max));
}

// Rebuilds all that depends on the chosen difficulty: texts, skin, supplies, staff and button.
// Both the arrows and _setupStateData come through here.
void PopupExpedition::_onSwitchedDifficulty() {
  auto c = centre();
  if (!c) return;
  _setupDifficultyData();
  // The difficulty id doubles as the skin name, so a new id in the config needs a skin of the same
  // name in the skeleton.
  _setSkin(_difficulty);
  _emptyList("supplies_list");
  // The records point at the widgets just destroyed and must go with them.
  _requiredSupplies.clear();
  auto list = find("supplies_list");
  const Value stocks = c->_getStocksFromStockId(_difficulty);
  if (const auto* t = stocks.tablePtr()) {
    t->forEach([&](const Value& type, const Value& count) {
      const std::string itemType = type.asString("");
      if (itemType.empty()) return;
      auto item = _createResourceItem(itemType, count.asNumber(0));
      if (list) list->add(item);
      _requiredSupplies.push_back({item, count.asNumber(0), itemType});
    });
  }
  _setupRequiredStaff();
  // Before the popup is on screen this is skipped, and show() does it from _requiredSupplies.
  if (_viewShowing()) _showProgressItems(_requiredSupplies, {});
  if (_currentState == STATES::SelectingExpedition)
    _toggleButton(c->canStartExpedition(_difficulty), localized("EXPEDITION_POPUP_BUTTON_CONFIRM", "Confirm"));
}

void PopupExpedition::_clearRequiredStaff() {
  _emptyList("required_staff");
  for (const char* t : STAFF_COUNT_TAGS) _setText(t, "");
}

// Walks SPECIALIST_ORDER, not the config table, so the icons keep a fixed order. Types the
// difficulty does not name are passed over.
void PopupExpedition::_setupRequiredStaff() {
  _clearRequiredStaff();
  _expeditioners.clear();
  const Value wanted = record(_difficulty)["expeditioners"];
  auto list = find("required_staff");
  std::size_t shown = 0;
  for (const char* type : IconUtil::SPECIALIST_ORDER) {
    const Value count = wanted[type];
    if (count.isNil()) continue;
    // Registers the type with no icons; the widgets in required_staff are kept by the grid alone.
    _expeditioners[type] = {};
    auto icon = IconUtil::createSpecialistIcon(type);
    if (list) list->add(icon);
    // Counts follow the icons shown, not the place in SPECIALIST_ORDER. If only the first and
    // third types are wanted, their counts go to the first two tags. An icon beyond the last tag
    // appears without a count.
    if (shown < STAFF_COUNT_TAGS.size())
      _setText(STAFF_COUNT_TAGS[shown], "x " + IconUtil::countText(count.asNumber(0)));
    ++shown;
  }
  // Icons added to a view already on screen are shown one by one. The lookup of the grid needs no
  // null test, since without the grid there are no icons to loop over.
  if (_viewShowing())
    for (const auto& icon : getRequiredStaffIcons())
      if (!icon->isShowing()) icon->show(find("required_staff")->getLayer());
}

std::vector<PanelPtr> PopupExpedition::getRequiredStaffIcons() const {
  auto list = find("required_staff");
  return list ? list->getChildren() : std::vector<PanelPtr>{};
}

void PopupExpedition::_setupExpeditioners() {
  auto c = centre();
  if (!c) return;
  _setBigListSize(2, 5);
  // Drops the typed entries left by the selection before the real icons are recorded.
  _expeditioners.clear();
  _addSpecialists(_expeditioners, c->getExpeditionersTypes(), find("big_list"));
}

void PopupExpedition::_setArrowsEnabled(bool enabled) {
  auto main = getMainPanel();
  auto s = main ? main->getSpine() : nullptr;
  if (!s) return;
  // Cleared first, so that an arrow never carries its action twice.
  s->clearTouch("difficulty_up_click", Value(), Value());
  s->clearTouch("difficulty_down_click", Value(), Value());
  // Recorded only once the skeleton was found; without one the method has returned and the old
  // value stands.
  _arrowsEnabled = enabled;
  if (!enabled) return;
  std::weak_ptr<PopupExpedition> weak =
      std::static_pointer_cast<PopupExpedition>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  // "Up" steps back in the list of difficulties and "down" steps forward.
  s->onTouch("difficulty_up_click", Value(), Value(), [weak](const kelmora::TouchPtr&) {
    if (auto self = weak.lock()) self->_onLeftArrow();
    return Value(true);
  });
  s->onTouch("difficulty_down_click", Value(), Value(), [weak](const kelmora::TouchPtr&) {
    if (auto self = weak.lock()) self->_onRightArrow();
    return Value(true);
  });
}

void PopupExpedition::_onLeftArrow() {
  auto c = centre();
  // Asks the centre itself, since it may have left the selection before the view has caught up.
  if (!c || c->getState() != STATES::SelectingExpedition) return;
  const auto ids = difficulties();
  const int n = static_cast<int>(ids.size());
  // Steps back with wrap-around on an index that counts from 1. With three ids, 1 gives (1 - 1 - 1
  // + 3) % 3 + 1 = 3, and 3 gives 2. Adding n keeps the left side of % from going negative, and
  // max treats an unset 0 as 1.
  _difficultyIndex = ((std::max(_difficultyIndex, 1) - 1 - 1 + n) % n) + 1;
  _difficulty = ids[_difficultyIndex - 1];
  _onSwitchedDifficulty();
}

void PopupExpedition::_onRightArrow() {
  auto c = centre();
  if (!c || c->getState() != STATES::SelectingExpedition) return;
  const auto ids = difficulties();
  const int n = static_cast<int>(ids.size());
  // Steps forward with wrap-around: with three ids, 3 gives (3 - 1 + 1) % 3 + 1 = 1, and 1 gives
  // 2.
  _difficultyIndex = ((std::max(_difficultyIndex, 1) - 1 + 1) % n) + 1;
  _difficulty = ids[_difficultyIndex - 1];
  _onSwitchedDifficulty();
}

// Reads the text from the button's skeleton; "" when there is no button, skeleton or textbox.
std::string PopupExpedition::getButtonText() const {
  auto s = skeleton(_button);
  auto box = s ? s->getTextbox("CONFIRM") : nullptr;
  return box ? box->getString().toString() : "";
}

// Keeps one button in the view. While its active state is unchanged only the text is replaced; a
// change of state needs a new panel, because the two kinds use different skeleton files.
void PopupExpedition::_toggleButton(bool active, const std::string& text) {
  if (_button && _buttonActive == active) {
    if (auto s = skeleton(_button)) s->setString("CONFIRM", Value(text));
    return;
  }
  if (_button) {
    // Taken out of the view before it is destroyed, so that the view does not keep a dead child.
    if (_view) _view->remove(_button);
    _button->destroy();
    _button = nullptr;
  }
  Value spine = Value::record({{"file", active ? BUTTON_ACTIVE : BUTTON_INACTIVE},
                               {"tags", Value::record({{"CONFIRM", tag(text)}})}});
  // The inactive button has no touch region, so it cannot start an action.
  if (active) spine.set("touch", Value::record({{"green_button", region("green_button")}}));
  _button = NUI::create(Value::record({{"id", active ? "button_active" : "button_inactive"},
                                       {"size", Value::list({320, 110})},
                                       {"pos", Value::list({580, -340})},
                                       {"scaler", NUI::Scaler::Popups},
                                       {"priority", 20},
                                       {"spine", spine}}));
  _buttonActive = active;
  if (!_button || !_view) return;
  // Above the frame, below the backdrop, which stays the last child.
  _view->insert(_button, static_cast<int>(_view->getChildren().size()));
  // The view is already on screen, so the new button has to be shown by itself.
  if (_viewShowing()) _button->show(_view->getLayer());
  if (!active) return;
  std::weak_ptr<PopupExpedition> weak =
      std::static_pointer_cast<PopupExpedition>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  if (auto s = _button->getSpine()) {
    s->onTouch("green_button", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      // This call may replace the very button being pressed, so the handler uses nothing of the
      // button afterwards. The locked pointer keeps the popup alive until the call is over.
      if (auto self = weak.lock()) self->_onConfirmPressed();
      return Value(true);
    });
  }
}

// Acts on the centre's state, not on the label the button shows. Each branch that changes the
// state calls _setupStateData, which brings _currentState up to date, so the next _updateData
// finds no change and does not build the widgets again.
void PopupExpedition::_onConfirmPressed() {
  auto c = centre();
  if (!c) return;
  switch (c->getState()) {
    case STATES::SelectingExpedition:
      c->selectExpedition(_difficulty);
      // The centre did not accept the choice, so the selection view stays untouched.
      if (c->getState() == STATES::SelectingExpedition) return;
      _emptyList("supplies_list");
      _clearRequiredStaff();
      _requiredSupplies.clear();
      _setupStateData();
      // Comes after the rebuild and takes off the skin of the chosen difficulty.
      _setSkin("empty");
      _setArrowsEnabled(false);
      if (_viewShowing()) _showBigList();
      break;
    case STATES::ExpeditionFinished:
      c->confirmCompletion();
      _setupStateData();
      if (_viewShowing()) _showBigList();
      break;
    case STATES::WaitingForExpeditioners:
    case STATES::StockingSupplies:
      // The old widgets and their records go first, because the rebuild below may add to the same
      // grid.
      _clearRequiredStaff();
      _emptyBigList();
      _expeditioners.clear();
      c->cancelExpedition();
      _setupStateData();
      // The rebuild has already shown the selection's lists through _onSwitchedDifficulty; only
      // another state, such as Canceled, still needs its big list shown.
      if (c->getState() == STATES::SelectingExpedition) {
        // A new selection view starts at the first difficulty.
      } else if (_viewShowing()) {
        _showBigList();
      }
      break;
    default: break;
  }
}

void PopupExpedition::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& args) {
  // The base goes first: it builds the popup if needed and puts it on screen, and the calls below
  // work on a view that exists.
  InfoPopup::show(layer, args);
  auto c = centre();
  if (!c) return;
  _attachBuildingIcon(ICON_DEPTH, {300, 450}, 1.5, THUMBNAIL);
  switch (c->getState()) {
    case STATES::StockingSupplies:
    case STATES::ClaimingLoot:
    case STATES::Canceled: _showBigList(); break;
    case STATES::WaitingForExpeditioners:
      // Without a staff record the icons are not brought up here.
      if (auto staff = c->getStaff()) _showSpecialists(_expeditioners, *staff);
      break;
    default: break;
  }
  // Covers supplies that were built before the view was on screen, when _onSwitchedDifficulty
  // could not show them.
  if (!_requiredSupplies.empty()) _showProgressItems(_requiredSupplies, {});
}

// Only the transitions listed here rebuild the view. With any other, _currentState keeps its value
// and the view goes on as built, so a new path between states needs its own branch.
void PopupExpedition::_updateData() {
  if (!_viewShowing()) return;
  auto c = centre();
  if (!c || !_currentState) return;
  const STATES now = c->getState();
  const STATES was = *_currentState;
  if (was != now) {
    if (was == STATES::StockingSupplies && now == STATES::WaitingForExpeditioners) {
      _emptyBigList();
      _setupStateData();
      if (auto staff = c->getStaff()) _showSpecialists(_expeditioners, *staff);
      return;
    }
    if (was == STATES::WaitingForExpeditioners && (now == STATES::OnExpedition || now == STATES::Canceled)) {
      _emptyBigList();
      // The icons are destroyed with the grid, so no later _updateSpecialists may find them here.
      _expeditioners.clear();
      _setupStateData();
      if (now == STATES::Canceled) _showBigList();
    } else if (was == STATES::OnExpedition && now == STATES::ExpeditionFinished) {
      _setupStateData();
    } else if ((was == STATES::ClaimingLoot || was == STATES::Canceled) && now == STATES::SelectingExpedition) {
      _emptyBigList();
      _setupStateData();
      if (!_requiredSupplies.empty()) _showProgressItems(_requiredSupplies, {});
    }
  }
  // Reads _currentState again instead of `was`, since a rebuild above may have changed it.
  switch (*_currentState) {
    case STATES::StockingSupplies:
    case STATES::ClaimingLoot:
    case STATES::Canceled: _updateBigList(); break;
    case STATES::WaitingForExpeditioners:
      if (auto staff = c->getStaff()) _updateSpecialists(_expeditioners, *staff);
      break;
    case STATES::OnExpedition: {
      // Uses the centre's difficulty, the one under way, not the popup's own choice.
      const Value r = record(c->getDifficulty().value_or(""));
      const double duration = r["duration"].asNumber(0);
      // A duration of 0 gives 0 instead of a division by zero, and the clamp holds a late or
      // negative progress within 0 to 1.
      const double progress = duration > 0 ? std::clamp(c->getProgress() / duration, 0.0, 1.0) : 0;
      // Rounds half up: 1 of 8 is 12.5 and shows "13%". From 99.5 on it shows "100%", although the
      // centre may not have finished yet.
      _setText("PROGRESS_PERCENTAGE", std::to_string(static_cast<int>(std::floor(progress * 100 + 0.5))) + "%");
      _setText("EXPEDITION_PROGRESS", localized("EXPEDITION_PROGRESS", "Progress"));
      _setText("SUBHEADER_SPECIALISTS", "");
      if (auto s = getMainSkeleton()) {
        // Set only when another animation is on the track, so that refreshes do not restart it.
        if (s->getCurrentAnimation(PROGRESS_TRACK) != "progress_bar_on") s->setAnimation("progress_bar_on", true, PROGRESS_TRACK);
        // The bar follows the expedition: its animation is held at the progress fraction and does
        // not run on its own clock.
        s->setForcedTime(PROGRESS_TRACK, progress, true);
      }
      break;
    }
    default: break;
  }
}

}  // namespace korvane
