/*
 * Runs quest steps that show the player something, let time pass or count actions. Where a step
 * has an initConfig, it reads the record and clears earlier progress; onStart then opens the
 * dialogue, popup, cutscene or delay, and a later event or timer callback sets the flag or raises
 * the number that isDone reports. Popups and dialogues report back through named events rather
 * than to the step that opened them, so several steps listening for one name finish together.
 * Saves hold the outcome and not the settings, so a loaded step still needs initConfig for those.
 */
#include "game/quests/tasks/GuidanceTasks.h"

#include <algorithm>
#include <memory>

#include "game/ui/story/CutsceneController.h"
#include "game/root/GameController.h"
#include "game/ui/story/TutorialWrapper.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "platform/core/Switches.h"
#include "game/ui/popups/Popup.h"

namespace korvane {

using kelmora::Value;

namespace {

// Events may carry fewer arguments than a handler reads; a missing one becomes an empty Value
// instead of an access past the end.
Value arg(const kelmora::Args& args, std::size_t i) { return i < args.size() ? args[i] : Value(); }

// Needs the general debug switch as well as the named one, so a skip switch left on has no effect
// outside debug mode.
bool debugSkip(const char* which) { return kelmora::Switches::debug() && kelmora::Switches::isSet(which); }

bool flagOf(const Value& data, const char* key) { return data[key].asBool(false); }

// A value that already holds a LocalizedString is passed on as the same object; anything else is
// wrapped in a new one, with nil giving an empty text.
kelmora::LocalizedStringPtr textOf(const Value& v) {
  if (auto live = v.as<kelmora::LocalizedString>()) return live;
  return std::make_shared<kelmora::LocalizedString>(v.isNil() ? std::string() : v.toString(), "");
}

}  // namespace

// --- speech_popup ----------------------------------------------------------------------------

void SpeechPopupTask::initConfig(const Value& cfg) {
  AchievementTask::initConfig(cfg);
  _data = cfg["data"];
  _instant = cfg["instant_popup"].truthy();
  _topPriority = cfg["top_priority"].truthy();
  // Three states are kept: true, false and nil for no setting, so addDialog receives an explicit
  // false as something other than an absent one.
  _inSpace = cfg["in_space"].isBool() ? cfg["in_space"] : Value();
  _complete = false;
}

bool SpeechPopupTask::isDone() const { return _complete || _skip || debugSkip("_SKIP_FTUE"); }

void SpeechPopupTask::onStart() {
  if (isDone() || !GameController::exists()) return;
  const auto& queue = GameController::instance().getTutorialWrapper();
  if (!queue) return;
  // An instant dialogue drops the queue's timer to 0. Otherwise the wait is raised to the minimum
  // but never shortened: a timer at 1 becomes 3, one at 5 stays 5.
  queue->setTimer(_instant ? 0 : std::max(queue->getTimer(), DEFAULT_WAIT));
  queue->addDialog(_data, _topPriority ? Value(1) : Value(), _inSpace);
}

void SpeechPopupTask::handleEvent(const std::string& event, const kelmora::Args&) {
  // Names no dialogue: the end of any dialogue completes every speech task listening.
  if (event == SPEECH_POPUP_TASK_COMPLETE) _complete = true;
}

Value SpeechPopupTask::serialize() {
  Value record = Value::record({{"complete", _complete}});
  if (_skip) record.set("skip", true);
  return record;
}

void SpeechPopupTask::deserialize(const Value& data, const Value&) {
  _complete = flagOf(data, "complete");
  // A load can switch the skip on but not off, whereas _complete is overwritten by whatever the
  // record says.
  if (flagOf(data, "skip")) _skip = true;
}

// --- confirm_popup ---------------------------------------------------------------------------

void ConfirmPopupTask::initConfig(const Value& cfg) {
  AchievementTask::initConfig(cfg);
  _data = cfg["data"];
  _complete = false;
}

void ConfirmPopupTask::onStart() {
  std::vector<PopupButton> buttons;
  const Value list = _data["buttons"];
  // Value lists count from 1, hence the inclusive bound. Entries that are not tables are dropped
  // and the others keep their order.
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value b = list[static_cast<int>(i)];
    if (!b.isTable()) continue;
    buttons.push_back({b["id"].asString(""), b["skin"].asString(Popup::Style::GREEN), textOf(b["title"]), {}});
  }
  auto popup = std::make_shared<Popup>(textOf(_data["title"]), textOf(_data["content"]), std::move(buttons));
  // The popup stores the callback below, so a shared pointer captured there would make the popup
  // own itself and never be freed.
  std::weak_ptr<Popup> weak = popup;
  popup->setOnCancelCallback([weak] {
    kelmora::Events::instance().fire(CONFIRM_POPUP_TASK_COMPLETE);
    if (auto p = weak.lock()) p->close();
  });
  popup->makePopup().show();
}

void ConfirmPopupTask::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event == CONFIRM_POPUP_TASK_COMPLETE) _complete = true;
}

Value ConfirmPopupTask::serialize() { return Value::record({{"complete", _complete}}); }

void ConfirmPopupTask::deserialize(const Value& data, const Value&) { _complete = flagOf(data, "complete"); }

// --- touch -----------------------------------------------------------------------------------

void TouchAchievementTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  // The same key has two meanings: in the quest record "touches" is the target, in the save it is
  // the number reached.
  readTarget(cfg, "touches");
}

void TouchAchievementTask::handleEvent(const std::string& event, const kelmora::Args&) {
  // Counting goes on past the target, and getProgress clips the result: 7 touches of 5 show as 5
  // of 5.
  if (event == TOUCH_EVENT) _n += 1;
}

// --- wait ------------------------------------------------------------------------------------

void WaitTask::initConfig(const Value& cfg) {
  AchievementTask::initConfig(cfg);
  _delay = cfg["delay"].asNumber(0);
  _complete = false;
}

void WaitTask::onStart() {
  if (debugSkip("_SKIP_FTUE")) return;
  // A repeated start replaces the running delay, so two timers never compete and the wait is
  // measured from the latest start.
  if (_timer) _timer->cancel();
  // The callback must not keep the task alive: if the task is gone when the delay ends, lock()
  // fails and nothing happens.
  std::weak_ptr<WaitTask> weak = sharedFrom(this);
  _timer = kelmora::_::performAfterDelay(_delay, [weak] {
    if (auto self = weak.lock()) self->_complete = true;
  });
}

bool WaitTask::isDone() const { return _complete || debugSkip("_SKIP_FTUE"); }

// A load during the wait loses the time already passed: with 10 left of a delay of 30, the next
// start waits the full 30.
Value WaitTask::serialize() { return Value::record({{"complete", _complete}}); }

void WaitTask::deserialize(const Value& data, const Value&) { _complete = flagOf(data, "complete"); }

// --- watch_cutscene --------------------------------------------------------------------------

void WatchCutsceneTask::initConfig(const Value& cfg) {
  AchievementTask::initConfig(cfg);
  _cutscene = cfg["cutscene"].asString("");
  _fired = false;
}

void WatchCutsceneTask::onStart() {
  if (!GameController::exists()) return;
  const auto& cutscenes = GameController::instance().getCutsceneController();
  const Value stages = CutsceneController::stagesOf(_cutscene);
  // A name that yields no stages plays nothing, and the step stays open until some cutscene ends.
  if (cutscenes && stages.isTable()) cutscenes->setCutsceneData(stages);
}

void WatchCutsceneTask::handleEvent(const std::string& event, const kelmora::Args&) {
  // The end of any cutscene, not only its own.
  if (event == CutsceneController::EVENTS::CUTSCENE_ENDED) _fired = true;
}

Value WatchCutsceneTask::serialize() { return Value::record({{"event_fired", _fired}}); }

void WatchCutsceneTask::deserialize(const Value& data, const Value&) { _fired = flagOf(data, "event_fired"); }

// --- send_gift -------------------------------------------------------------------------------

void SendGiftTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, "count");
  _items.readList(cfg["items"]);
}

void SendGiftTask::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event == "sent_gift" && _items.admits(arg(args, 0).toString())) _n += 1;
}

// --- item_sold -------------------------------------------------------------------------------

void SellItemTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, "count");
  _type.readOne(cfg["type"]);
}

void SellItemTask::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != "market_sold") return;
  const Value offer = arg(args, 0);
  if (!_type.admits(offer["item"].toString())) return;
  // Adds the quantity sold, not one per sale: an offer of 25 takes the number from 10 to 35. A
  // count that cannot be read as a number adds 0.
  _n += kelmora::toNumber(offer["count"]).asNumber(0);
}

// --- tutorial_only ---------------------------------------------------------------------------

void TutorialOnlyTask::onStart() {
  if (GameController::exists()) _startTime = GameController::instance().getTime();
}

bool TutorialOnlyTask::isDone() const {
  if (_complete) return true;
  // The clock is compared on each call, and strictly: a start at 200 is done after 1700, not at
  // 1700. Testing _startTime first keeps a step that has not started from reading an empty
  // optional.
  return _startTime && GameController::exists() && GameController::instance().getTime() - *_startTime > DURATION;
}

// Saves isDone() and not _complete, because running out of time never sets the member; the start
// time is not saved either, so this is the only trace of a finished wait.
Value TutorialOnlyTask::serialize() { return Value::record({{"complete", isDone()}}); }

void TutorialOnlyTask::deserialize(const Value& data, const Value&) { _complete = flagOf(data, "complete"); }

}  // namespace korvane
