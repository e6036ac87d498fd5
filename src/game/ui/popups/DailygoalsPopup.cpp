/*
 * Shows a row for each of the day's goals and a guide panel for the main reward, and turns taps on
 * them into claims. The constructor lays out the view and fills it; touch actions are attached by
 * the first show(), because they hold the popup weakly and need it to be shared already. A row and
 * its goal are tied together by index alone, so _rows must follow the order of goals(). A claim
 * ends by refreshing the buttons and recounting _finished, the number claimMainReward() tests
 * before it pays.
 */
#include "game/ui/popups/DailygoalsPopup.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/Tapjoy.h"
#include "game/core/dailygoals/DailygoalTasks.h"
#include "game/core/dailygoals/DailygoalsController.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/UIHelper.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using kelmora::spine::SpineObject;

namespace {

kelmora::LoggerHandle glog("korvane.ui.popups.DailygoalsPopup");

constexpr double ROW_W = 1300, ROW_H = 150;

// A null localized string becomes an empty string, so the callers can nest _T() calls without
// testing each one.
std::string text(kelmora::LocalizedStringPtr s) { return s ? s->get() : std::string(); }
// Rounds down, so progress of 2.9 out of 3 reads "2/3" and not "3/3". Infinity and NaN are caught
// first because converting them to an integer is undefined.
std::string number(double n) { return std::isfinite(n) ? std::to_string(static_cast<long long>(std::floor(n))) : "0"; }
Value tag(const std::string& s = "") { return Value::record({{"string", s}}); }
Value region(const char* slot) { return Value::record({{"expand", Value::list({slot})}, {"sound", "click"}}); }

// The reward collectable of a goal's current level.
std::string rewardOf(const kelmora::Achievement& goal) {
  // A goal without a current level, or whose task is not a DailygoalTask, gives an empty id
  // instead of failing.
  auto level = goal.getCurrentLevel();
  auto* task = level ? dynamic_cast<DailygoalTask*>(level->getTask().get()) : nullptr;
  return task ? task->getReward() : std::string();
}

Value collectable(const std::string& id) { return kelmora::config()["collectables"][id]; }

}  // namespace

// Null without a world or when the world's controller has another type. A non-null result also
// proves that the world exists, which is why show() and claimMainReward() then call
// GameWorld::instance() without asking again.
DailygoalsController* DailygoalsPopup::controller() {
  return GameWorld::exists() ? dynamic_cast<DailygoalsController*>(GameWorld::instance().getDailygoalsController().get()) : nullptr;
}

// The vector is a copy, so a claim that alters the service's set cannot disturb a loop over it. An
// index taken from one call fits a later one only while the set stays the same, hence the bounds
// checks in refreshButton() and claimGoal().
std::vector<kelmora::AchievementPtr> DailygoalsPopup::goals() { return kelmora::AchievementService::instance().getDailygoals(); }

// Falls back to 3 when the config holds no number. This count, not the number of rows, decides
// when the main reward opens.
int DailygoalsPopup::requiredCount() {
  const Value count = kelmora::config()["dailygoals"]["count"];
  return count.isNumber() ? count.asInt() : 3;
}

Value DailygoalsPopup::chestTypeOf(const Value& collectableId) {
  const bool parts = collectableId.isString() && collectable(collectableId.asString())["typeID"] == Value("parts");
  return Value(parts ? "dailygoal_reward" : "dailygoal_reward_ship_parts");
}

// The layout must come first: the two fill steps look up their panels in _view. No button handler
// is bound yet, as refreshButton() stops before that part while _wired is false.
DailygoalsPopup::DailygoalsPopup(const Value& /*args*/) {
  buildLayout();
  fillRows();
  refreshMainReward();
}

DailygoalsPopup::~DailygoalsPopup() {
  if (_view) _view->destroy();
}

// The id may be that of the panel passed in, which is then used directly; otherwise the search
// goes through its children.
std::shared_ptr<SpineObject> DailygoalsPopup::skeletonIn(const PanelPtr& row, const char* id) {
  if (!row) return nullptr;
  if (row->getId() == Value(id)) return UIHelper::skeletonOf(row);
  return UIHelper::skeletonOf(row->find(Value(id)).first);
}

PanelPtr DailygoalsPopup::getPanel(const std::string& id) const { return _view ? _view->find(Value(id)).first : nullptr; }

// Touch regions are only declared here; wire() gives "cancel" and "completed_click" their actions.
void DailygoalsPopup::buildLayout() {
  Value background = Value::record(
      {{"id", "background"},
       {"size", Value::list({1600, 900})},
       {"priority", 1},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", Value::record({{"POPUP_BIG_TITLE", tag(text(kelmora::_T("DAILY_GOALS_TITLE", "Daily Goals")))},
                                                        {"BOTTOM_TIP", tag()}})},
                                {"touch", Value::record({{"cancel", region("cancel")}})}})}});
  // The height is 3 * 150 + 20 = 470, room for three full rows; clipping cuts off what reaches
  // beyond it.
  Value list = Value::record({{"id", LIST_ID},
                              {"type", "List"},
                              {"flow", NUI::Flow::Down},
                              {"clipping", true},
                              {"priority", 2},
                              {"pos", Value::list({0, 60})},
                              {"size", Value::list({ROW_W, 3 * ROW_H + 20})}});
  // The guide's texts come from its state, which the constructor sets at once.
  Value bob = Value::record(
      {{"id", BOB_ID},
       {"size", Value::list({1300, 200})},
       {"pos", Value::list({0, -280})},
       {"priority", 3},
       {"spine", Value::record({{"file", BOB_SKELETON},
                                {"tags", Value::record({{"MESSAGE", tag()},
                                                        {"REWARD", tag(text(kelmora::_T("DAILYGOAL_BOB_REWARD", "Reward")))},
                                                        {"COMPLETED", tag()}})},
                                {"touch", Value::record({{"completed_click", region("completed_click")}})}})}});
  _view = NUI::create(Value::record({{"id", ROOT_ID},
                                     {"priority", 4000},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"children", Value::list({background, list, bob, UIHelper::underlayer()})}}));
}

// Throws away the old rows and builds new ones. A row leaves the list before it is destroyed, so
// the list never holds a destroyed panel.
void DailygoalsPopup::fillRows() {
  auto list = getPanel(LIST_ID);
  for (const auto& row : _rows) {
    if (list) list->remove(row);
    row->destroy();
  }
  _rows.clear();
  const auto all = goals();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& goal = all[i];
    Value item = Value::record(
        {{"id", "item"},
         {"size", Value::list({ROW_W, ROW_H})},
         {"priority", 1},
         {"spine", Value::record({{"file", ITEM_SKELETON},
                                  {"tags", Value::record({{"POPUP_MISSION_TITLE", tag()},
                                                          {"POPUP_MISSION_DESCRIPTION", tag()},
                                                          {"REWARD_", tag(text(kelmora::_T("REWARD_DAILYGOALS", "Reward")))}})}})}});
    Value button = Value::record({{"id", "button"},
                                  {"size", Value::list({240, 90})},
                                  {"pos", Value::list({480, -10})},
                                  {"priority", 2},
                                  {"spine", Value::record({{"file", BUTTON_SKELETON},
                                                           {"tags", Value::record({{"BUTTON_CLAIM", tag()}, {"BUTTON_UNCLICKABLE", tag()}})},
                                                           {"touch", Value::record({{"claim", Value::record({{"expand", Value::list({"claim", "green_button"})}, {"sound", "click"}})}})}})}});
    // The ids count from 1 while the index given to the handlers counts from 0: the row "goal_1"
    // belongs to index 0.
    auto row = NUI::create(Value::record({{"id", "goal_" + std::to_string(i + 1)},
                                          {"size", Value::list({ROW_W, ROW_H})},
                                          {"scaler", NUI::Scaler::Popups},
                                          {"children", Value::list({item, button})}}));
    // A null goal still gets a row with blank texts. Skipping it would shift the later rows away
    // from their goals' indexes.
    if (auto s = skeletonIn(row, "item"); s && goal) {
      s->setString("POPUP_MISSION_TITLE", Value(goal->getTitle()));
      s->setString("POPUP_MISSION_DESCRIPTION", Value(kelmora::textOf(goal->getDescription())));
      const Value icon = goal->getIcon();
      if (icon.isString()) s->setAttachment("mission_icon", icon);
      const Value texture = collectable(rewardOf(*goal))["texture"];
      if (texture.isString()) s->setAttachment("reward_icon", texture);
    }
    if (list) list->add(row);
    _rows.push_back(row);
  }
  // Rows added while the popup shows come into view with it.
  if (_showing && list) list->show();
  // The new buttons have no label, lock or handler of their own yet.
  refreshButtons();
}

void DailygoalsPopup::refreshButtons() {
  for (std::size_t i = 0; i < _rows.size(); ++i) refreshButton(i);
}

// Brings one button in line with its goal: claimable and unlocked, or locked with "Finished" or
// the progress. The index is checked against both lists because the goals may have changed since
// the rows were built.
void DailygoalsPopup::refreshButton(std::size_t index) {
  const auto all = goals();
  if (index >= _rows.size() || index >= all.size() || !all[index]) return;
  const auto& goal = all[index];
  auto buttonPanel = _rows[index]->find(Value("button")).first;
  auto s = UIHelper::skeletonOf(buttonPanel);
  if (!s || !buttonPanel->getSpine()) return;
  // Both labels are written in either branch, so no text remains from the button's previous state.
  if (goal->isClaimable()) {
    s->setString("BUTTON_CLAIM", Value(text(kelmora::_T("BUTTON_CLAIM", "CLAIM"))));
    s->setString("BUTTON_UNCLICKABLE", Value(""));
    s->setAnimation("claim", true, 2);
    buttonPanel->getSpine()->lock(false);
  } else {
    s->setString("BUTTON_CLAIM", Value(""));
    std::string shown;
    if (goal->isDone()) {
      shown = text(kelmora::_T("BUTTON_FINISHED_DAILYGOAL", "Finished"));
    } else {
      // A goal at 3 of 5 shows "3/5" on a locked button.
      const auto [done, total] = goal->getProgress();
      shown = number(done) + "/" + number(total);
    }
    s->setString("BUTTON_UNCLICKABLE", Value(shown));
    s->setAnimation("unclickable", true, 2);
    buttonPanel->getSpine()->lock(true);
  }
  // The handlers hold the popup weakly, which it can give only once it is shared (wire()).
  if (!_wired) return;
  // This runs at every refresh, so the earlier handler goes first; otherwise handlers could pile
  // up and one tap would claim more than once.
  buttonPanel->getSpine()->clearTouch("claim", Value(), Value());
  std::weak_ptr<DailygoalsPopup> weak = std::static_pointer_cast<DailygoalsPopup>(sharedFrom(this));
  // Only the index is captured; claimGoal() looks the goal up again at the tap and checks that it
  // can still be claimed.
  buttonPanel->getSpine()->onTouch("claim", Value(), Value(), [weak, index](const kelmora::TouchPtr&) {
    if (auto self = weak.lock()) self->claimGoal(index);
    return Value(true);
  });
}

void DailygoalsPopup::claimGoal(std::size_t index) {
  const auto all = goals();
  if (index >= all.size() || !all[index] || !all[index]->isClaimable()) return;
  const auto goal = all[index];
  // Read before claim(), while the goal's current level is still the one being claimed.
  const std::string reward = rewardOf(*goal);
  const Value record = collectable(reward);
  if (const auto& player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr) {
    if (record.isTable()) {
      player->openCollectableBox(record["content"], 1, chestTypeOf(Value(reward)), record["skin"]);
    } else {
      glog->warn("A daily goal rewards no configured collectable:", reward);
    }
  }
  // The refreshes come after the claim and the report so that they read the new state: this button
  // locks and the main reward's count takes in the goal.
  goal->claim();
  if (auto* goals = controller()) goals->reportEvent();
  refreshButtons();
  refreshMainReward();
}

// Counts the finished goals anew instead of adding to the old number, so repeated calls cannot
// drift. The count is stored before the early return and is right even when the guide's panel is
// missing.
void DailygoalsPopup::refreshMainReward() {
  _finished = 0;
  for (const auto& goal : goals()) {
    if (goal && goal->isDone()) ++_finished;
  }
  auto panel = getPanel(BOB_ID);
  auto s = UIHelper::skeletonOf(panel);
  if (!s || !panel->getSpine()) return;
  auto* goals = controller();
  const std::string main = goals ? goals->getMainReward() : std::string();
  const Value texture = collectable(main)["texture"];
  if (texture.isString()) s->setAttachment("reward_icon", texture);
  // Locked first; only an unclaimed reward with enough finished goals unlocks it below. With 3
  // required, 2 finished goals show "2/3" and leave it locked.
  panel->getSpine()->lock(true);
  const int required = requiredCount();
  if (!goals || !goals->isMainRewardClaimed()) {
    s->setString("MESSAGE", Value(text(kelmora::_T("DAILYGOAL_BOB_MESSAGE", "Once you finish all daily goals I will reward you!"))));
    if (_finished >= required) {
      s->setAnimation("in_progress", true, 2);
      s->setString("COMPLETED", Value(text(kelmora::_T("DAILYGOAL_BOB_COMPLETED", "Claim"))));
      panel->getSpine()->lock(false);
    } else {
      s->setAnimation("completed", true, 2);
      s->setString("COMPLETED", Value(number(_finished) + "/" + number(required)));
    }
  } else {
    s->setAnimation("completed", true, 2);
    s->setString("COMPLETED", Value(text(kelmora::_T("COMPLETED", "Finished"))));
    s->setString("MESSAGE", Value(text(kelmora::_T("DAILYGOAL_BOB_MESSAGE_COMPLETE", "Come back tomorrow for more daily goals."))));
  }
}

// Trusts the count from the last refreshMainReward() and does not recount.
void DailygoalsPopup::claimMainReward() {
  auto* goals = controller();
  if (!goals || goals->isMainRewardClaimed() || _finished < requiredCount()) return;
  // The claim is recorded before the box opens, so a second tap is turned away by the check above.
  goals->setClaimedMainReward(true);
  refreshMainReward();
  const std::string main = goals->getMainReward();
  const Value record = collectable(main);
  const auto& player = GameWorld::instance().getPlayer();
  if (player && record.isTable()) {
    player->openCollectableBox(record["content"], 1, chestTypeOf(Value(main)), record["skin"]);
  } else {
    glog->warn("The main daily reward names no configured collectable:", main);
  }
}

// Works hidden or showing: fillRows() brings new rows into view only while the popup shows, and
// they get handlers only once wire() has run.
void DailygoalsPopup::refresh() {
  fillRows();
  refreshMainReward();
}

void DailygoalsPopup::wire() {
  if (_wired) return;
  // Set before refreshButtons() below, which binds the claim handlers only when this flag is true.
  _wired = true;
  // The popup owns the view that keeps these handlers. A strong pointer in them would form a cycle
  // and the popup would never be freed.
  std::weak_ptr<DailygoalsPopup> weak = std::static_pointer_cast<DailygoalsPopup>(sharedFrom(this));
  if (auto background = getPanel("background"); background && background->getSpine()) {
    background->getSpine()->onTouch("cancel", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->close();
      return Value(true);
    });
  }
  if (auto bob = getPanel(BOB_ID); bob && bob->getSpine()) {
    bob->getSpine()->onTouch("completed_click", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->claimMainReward();
      return Value(true);
    });
  }
  refreshButtons();
}

void DailygoalsPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& /*args*/) {
  wire();
  kelmora::AudioService::instance().playSound("popup_open");
  if (_view) _view->show(layer);
  _showing = true;
  if (auto* goals = controller(); goals && !goals->hasSeenDailygoals()) {
    // Marked before the ad request, so later showings of the same set do not ask again.
    goals->setSeenDailygoals();
    if (const auto& tapjoy = GameWorld::instance().getTapjoy()) {
      tapjoy->requestAd(kelmora::config()["tapjoy"]["placements"]["new_dailygoals"]);
    }
  }
  // Progress may have moved since the rows were filled or last shown.
  refreshButtons();
  kelmora::Events::instance().fire(OPENED_EVENT);
}

void DailygoalsPopup::hide() {
  // A second call returns here, so the closing sound plays once per showing.
  if (!_showing) return;
  _showing = false;
  kelmora::AudioService::instance().playSound("popup_close");
  if (_view) _view->hide();
}

bool DailygoalsPopup::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->handleTouch(touch); }

void DailygoalsPopup::close() {
  // Keeps the popup alive until the end of this method, even if the popup controller drops the
  // last other reference in remove().
  auto self = sharedFrom(this);
  if (GameWorld::exists()) {
    if (const auto& popups = GameWorld::instance().getPopupController()) popups->remove(self);
  }
  // Covers the case where the removal did not hide the popup, for instance when there is no world
  // or controller.
  if (_showing) hide();
}

}  // namespace korvane
