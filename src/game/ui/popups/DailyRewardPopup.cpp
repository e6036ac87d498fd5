/*
 * Shows the reward calendar as a grid of cells and pays the current day's entry once per popup.
 * The constructor turns the running day number into a calendar day and a multiplier, which
 * fillCell() uses for display and claim() for payment. Touching the ready cell claims and leaves
 * the popup open, while close() claims first if that has not happened yet. show() and hide() are
 * paired through _showing, which also switches the tutorial dialogs off and on again.
 */
#include "game/ui/popups/DailyRewardPopup.h"

#include <cmath>
#include <cstdio>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/items/Item.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/story/TutorialWrapper.h"
#include "kelmora/foundation/config/Config.h"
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

kelmora::LoggerHandle dlog("korvane.ui.popups.DailyRewardPopup");

constexpr double CELL_W = 240, CELL_H = 220;

// Without values the text is returned unformatted.
std::string text(kelmora::LocalizedStringPtr s, const Value& values = {}) {
  if (!values.isNil()) s->format(values);
  return s->get();
}

Value tag(const std::string& s) { return Value::record({{"string", s}}); }

// Whole amounts appear without decimals, others with two: 50 gives "50" and 2.5 gives "2.50". The
// bound of 1e15 keeps the cast within the range of long long.
std::string amountText(double amount) {
  if (std::floor(amount) == amount && std::fabs(amount) < 1e15) return std::to_string(static_cast<long long>(amount));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", amount);
  return buffer;
}

struct Reward {
  double amount;
  std::string currency;
};

// The well-formed rewards of one calendar entry; a broken one is logged and left out.
std::vector<Reward> rewardsOf(const Value& entry) {
  std::vector<Reward> out;
  if (!entry.isTable()) return out;
  // Entries are indexed from 1. Display and payment both go through this function, so an entry
  // that is left out is neither shown nor paid.
  for (std::size_t i = 1; i <= entry.len(); ++i) {
    const Value r = entry[static_cast<int>(i)];
    if (!r["amount"].isNumber() || !std::isfinite(r["amount"].asNumber()) || !r["currency"].isString() ||
        r["currency"].asString().empty()) {
      dlog->warn("A daily reward entry without an amount and a currency:", r);
      continue;
    }
    out.push_back({r["amount"].asNumber(), r["currency"].asString()});
  }
  return out;
}

// Null without a game world or without a player; a non-null result therefore also means that
// GameWorld::instance() may be used.
Player* player() { return GameWorld::exists() ? GameWorld::instance().getPlayer().get() : nullptr; }

}  // namespace

// Gives an empty table when nothing usable is configured, so callers can take the length or index
// it without a check of their own.
Value DailyRewardPopup::calendar() {
  const Value list = kelmora::config()["daily_rewards"];
  return list.isTable() ? list : Value::table();
}

// Wraps the running day into 1..days. The shift by one before and after the remainder keeps the
// last day in place: with 7 days, day 7 stays 7, day 8 becomes 1 and day 9 becomes 2. An empty
// calendar gives 1.
int DailyRewardPopup::cycleDayOf(double day, int days) {
  if (days <= 0) return 1;
  const auto n = static_cast<long long>(day) - 1;
  return static_cast<int>(n % days) + 1;
}

// Grows by one with each completed round: with 7 days, days 1 to 7 give 1 and days 8 to 14 give 2.
double DailyRewardPopup::multiplierOf(double day, int days) {
  if (days <= 0) return 1;
  return std::floor((day - 1) / days) + 1;
}

DailyRewardPopup::DailyRewardPopup(const Value& args) {
  // The day is the first argument, counted from 1. A missing one or one that is not a number
  // counts as day 1.
  const Value given = args.isTable() ? args[1] : Value();
  const double day = given.isNumber() ? given.asNumber() : 1;
  // A day number is whole and counts from 1; anything else would pick no calendar day.
  _day = std::isfinite(day) && day >= 1 && day < 1e12 ? std::floor(day) : 1;
  if (!(std::isfinite(day) && day >= 1)) dlog->warn("A daily reward offered for no day number:", given);
  // The length is taken once; the cycle day, the multiplier and the number of cells all rest on
  // this value, so they agree with each other. It must be set before buildLayout().
  _days = static_cast<int>(calendar().len());
  _cycleDay = cycleDayOf(_day, _days);
  _multiplier = multiplierOf(_day, _days);
  buildLayout();
}

DailyRewardPopup::~DailyRewardPopup() {
  if (_view) _view->destroy();
}

void DailyRewardPopup::buildLayout() {
  // Rounds up so that a partly filled last row gets its place, and keeps one row for an empty
  // calendar.
  const int rows = std::max(1, (_days + COLUMNS - 1) / COLUMNS);
  Value grid = Value::record({{"id", GRID_ID},
                              {"type", "Grid"},
                              {"columns", COLUMNS},
                              {"rows", rows},
                              {"flow", NUI::Flow::DownRight},
                              {"pos", Value::list({0, -50})},
                              {"cell", Value::list({CELL_W, CELL_H})}});
  Value window = Value::record(
      {{"id", WINDOW_ID},
       {"size", Value::list({1400, 900})},
       {"flags", NUI::Flags::TouchBlock},
       {"priority", 1},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", Value::record({{"TITLE", tag(text(kelmora::_T("DAILY_REWARDS_TITLE", "Daily Rewards")))},
                                                        {"DESCRIPTION", tag(text(kelmora::_T("DAILY_REWARDS_DESCRIPTION",
                                                                                             "Come back to the game each day to grab rewards")))}})},
                                {"touch", Value::record({{"close", Value::record({{"expand", Value::list({"close"})}, {"sound", "close"}})}})}})},
       {"children", Value::list({grid})}});
  _view = NUI::create(Value::record({{"id", ROOT_ID},
                                     {"priority", 4000},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"children", Value::list({window, UIHelper::underlayer()})}}));
  auto holder = getPanel(GRID_ID);
  for (int k = 1; k <= _days; ++k) {
    auto cell = NUI::create(Value::record(
        {{"id", "reward_" + std::to_string(k)},
         {"size", Value::list({CELL_W, CELL_H})},
         {"scaler", NUI::Scaler::Popups},
         {"spine", Value::record({{"file", CELL_SKELETON},
                                  {"tags", Value::record({{"DAY", tag("")}, {"QUANTITY1", tag("")}, {"QUANTITY2", tag("")}})},
                                  {"touch", Value::record({{"resource_click", Value::record({{"expand", Value::list({"resource_click"})},
                                                                                             {"sound", "click"}})}})}})}}));
    // The cell must be in the tree before fillCell() runs, because that finds it by its id through
    // _view.
    if (holder) holder->add(cell);
    fillCell(k);
  }
}

void DailyRewardPopup::fillCell(int k) {
  auto s = cellSkeleton(k);
  auto cell = getCell(k);
  if (!s || !cell) return;
  s->setString("DAY", Value(text(kelmora::_T("DAY_REWARD", "Day ${day}"), Value::record({{"day", k}}))));
  const auto rewards = rewardsOf(calendar()[k]);
  // A cell has room for two rewards and blanks the unused texts; claim() goes through the whole
  // list.
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i + 1);
    if (i >= rewards.size()) {
      s->setString("QUANTITY" + n, Value(""));
      continue;
    }
    // Shown with the multiplier applied, as claim() pays it: 50 on day 9 of a 7-day calendar reads
    // 100.
    s->setString("QUANTITY" + n, Value(amountText(rewards[i].amount * _multiplier)));
    const Value texture = Item::record(rewards[i].currency)["texture"];
    if (texture.isString()) s->setAttachment("resource" + n + "_icon", texture);
  }
  // On day 9 of a 7-day calendar, cell 1 is claimed, cell 2 is ready and the rest are regular.
  // Only the ready cell is left unlocked.
  const char* state = k < _cycleDay ? "state_claimed" : k == _cycleDay ? "state_ready" : "state_regular";
  s->setAnimation(state, true, 2);
  if (cell->getSpine()) cell->getSpine()->lock(k != _cycleDay);
}

void DailyRewardPopup::wire() {
  // Handlers are registered at the first show() only; a repeat would add them a second time.
  if (_wired) return;
  _wired = true;
  std::weak_ptr<DailyRewardPopup> weak = sharedFrom(this);
  if (auto window = getPanel(WINDOW_ID); window && window->getSpine()) {
    window->getSpine()->onTouch("close", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->close();
      return Value(true);
    });
  }
  // Just the current day's cell gets a handler. With an empty calendar there is no such cell, and
  // the reward is claimed through close().
  if (auto cell = getCell(_cycleDay); cell && cell->getSpine()) {
    cell->getSpine()->onTouch("resource_click", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->onReadyCell();
      return Value(true);
    });
  }
}

void DailyRewardPopup::onReadyCell() {
  // Keeps a second touch from restarting the sound and the animation; claim() has its own check
  // against paying twice.
  if (_claimed) return;
  claim();
  auto cell = getCell(_cycleDay);
  if (cell && cell->getSpine()) cell->getSpine()->lock(true);
  kelmora::AudioService::instance().playSound("building_placed");
  if (auto s = cellSkeleton(_cycleDay)) {
    const std::string loop = "state_claimed";
    // The callback puts the lasting state on the same track 2 that fillCell() uses, so it replaces
    // the claiming animation. It captures only the name and does not need the popup to be alive.
    s->setAnimation(
        "state_claiming",
        [loop](SpineObject& self, int, int) {
          self.setAnimation(loop, true, 2);
          return false;
        },
        2);
  }
}

void DailyRewardPopup::claim() {
  if (_claimed) return;
  // Marked before anything is paid, so a call that comes in during payment returns at once.
  _claimed = _day;
  auto* p = player();
  if (!p) {
    dlog->warn("A daily reward claimed without a player");
    return;
  }
  std::string paid;
  for (const auto& reward : rewardsOf(calendar()[_cycleDay])) {
    const double amount = reward.amount * _multiplier;
    char number[32];
    // This form of the number is for the log line only; the payment uses the unrounded amount.
    std::snprintf(number, sizeof number, "%g", amount);
    paid += " " + reward.currency + " " + number;
    if (reward.currency == "credits") {
      p->addCredits(amount);
    } else if (reward.currency == "scraps") {
      p->addScraps(amount);
    } else if (reward.currency == "spacecash") {
      p->addSpacecash(amount);
    } else {
      // Any other currency name is taken as a material and stored without regard to warehouse
      // limits.
      p->storeMatsWithoutLimits(Value::record({{reward.currency, amount}}));
    }
  }
  // Without a server time the game's own clock dates the claim: an unrecorded claim would pay the
  // same day again at every load.
  const auto server = GameWorld::instance().getServerTimestamp();
  // Records the running day, not the calendar day: day 9 of a 7-day calendar is stored as 9. It
  // comes after the payments and happens even if the entry held no valid reward.
  p->setDailyReward(_day, server ? *server : GameWorld::instance().getTime());
  dlog->info("Daily reward claimed: day", _day, "paid" + paid);
}

void DailyRewardPopup::close() {
  claim();
  // Held to the end of the function: the popup stack may own the last other reference, and
  // _showing is still read after the removal.
  auto self = sharedFrom(this);
  if (GameWorld::exists()) {
    if (const auto& popups = GameWorld::instance().getPopupController()) popups->remove(self);
  }
  // Needed only if the removal has not hidden the popup already.
  if (_showing) hide();
}

void DailyRewardPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& /*args*/) {
  wire();
  kelmora::AudioService::instance().playSound("popup_open");
  if (_view) _view->show(layer);
  _showing = true;
  TutorialWrapper::allowDialogs(false);
}

void DailyRewardPopup::hide() {
  // Makes repeated calls harmless: the closing sound and the return of the dialogs happen once for
  // each show().
  if (!_showing) return;
  _showing = false;
  kelmora::AudioService::instance().playSound("popup_close");
  if (_view) _view->hide();
  TutorialWrapper::allowDialogs(true);
}

bool DailyRewardPopup::handleTouch(const kelmora::TouchPtr& touch) {
  if (!_view || !touch) return false;
  // The panels get the touch first, so their own regions respond before the check for a touch
  // outside.
  _view->handleTouch(touch);
  auto window = getPanel(WINDOW_ID);
  const bool outside = [&] {
    // Without a window no point counts as outside, so a touch can't close the popup by this route.
    if (!window) return false;
    const auto [x, y] = window->touchPosition(touch);
    return !window->_isPointInside(x, y);
  }();
  // A finger that went down and was lifted outside the window closes it.
  if (touch->getType() == kelmora::Touch::TYPE::Down) _downOutside = outside;
  // Both ends of the touch must lie outside: a drag that starts in the window and ends beyond it
  // leaves the popup open. The flag is cleared before close() so that one touch closes it once.
  if (touch->getType() == kelmora::Touch::TYPE::Up && _downOutside && outside) {
    _downOutside = false;
    close();
  }
  return true;
}

PanelPtr DailyRewardPopup::getPanel(const std::string& id) const {
  return _view ? _view->find(Value(id)).first : nullptr;
}

PanelPtr DailyRewardPopup::getCell(int k) const { return getPanel("reward_" + std::to_string(k)); }

std::shared_ptr<SpineObject> DailyRewardPopup::cellSkeleton(int k) const { return UIHelper::skeletonOf(getCell(k)); }

}  // namespace korvane
