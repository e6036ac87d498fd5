/*
 * Stands between the quest engine and one wrapped task, adding the tutorial step's record to it.
 * Most lifecycle calls, events, progress queries and saved data go straight to the wrapped task,
 * and without one they do nothing or give a neutral answer. initialize must therefore come first,
 * since it supplies both the task and the record. A debug switch can make the step count as done
 * whatever the task says. Apart from the instances, a table shared by the whole program maps names
 * to config adjusters.
 */
#include "achievements/tasks/TutorialTaskWrapper.h"

#include "platform/core/Switches.h"

namespace korvane {

using kelmora::Value;

namespace {
// The table is built on the first call, so code that registers an adjuster during static
// initialisation finds it ready whatever the order of the source files.
std::map<std::string, TutorialTaskWrapper::ConfigAdjuster>& adjusters() {
  static std::map<std::string, TutorialTaskWrapper::ConfigAdjuster> table;
  return table;
}
}  // namespace

// The switch is looked up on each call, so no answer is kept here.
bool TutorialTaskWrapper::DISABLE_FTUE() { return kelmora::Switches::isSet("_UNLOCKED"); }

const std::vector<std::string>& TutorialTaskWrapper::MANDATORY_WHITELIST() {
  static const std::vector<std::string> labels = {
      "daily", "daily_rewards_popup", "quest_background", "yes_button", "no_button", "buy_click",
      "confirm_click", "input_click", "close_click", "refresh_click", "claim_click", "ftue_parent",
      "cancel_area", "reconnect_popup", "reconnect", "simulation_popup", "shopScroll", "no_internet_ok",
      "status", "location_ok", "checkbox", "facebook", "force_reload", "settings_cancel",
      "google_clickable", "leaderboards_clickable", "facebook_clickable", "music", "sound", "stockInfo",
      "settings_music", "settings_sound", "pause", "settings", "claim", "levelup_popup",
      "claim_clickable", "claim_icon", "ftue_main_window", "3p_center", "3p_left", "3p_right",
      "magazine_button", "chest_claim_resource_item", "claim_chest_button", "local_click",
      "server_click", "button_1", "button_2", "button_3", "button_4", "button_5",
  };
  return labels;
}

const Value& TutorialTaskWrapper::SPINES() {
  static const Value spines = Value::table();
  return spines;
}

// Registering a name again replaces the earlier adjuster.
void TutorialTaskWrapper::registerConfigAdjuster(const std::string& name, ConfigAdjuster adjuster) {
  adjusters()[name] = std::move(adjuster);
}

// Erasing a name that was not registered does nothing.
void TutorialTaskWrapper::unregisterConfigAdjuster(const std::string& name) { adjusters().erase(name); }

// Gives null for an unknown name. The pointer leads into the map itself: adding or removing other
// names leaves it valid, but unregistering this name makes it dangle, and registering the name
// again changes the adjuster it points to.
const TutorialTaskWrapper::ConfigAdjuster* TutorialTaskWrapper::findConfigAdjuster(const std::string& name) {
  auto it = adjusters().find(name);
  return it == adjusters().end() ? nullptr : &it->second;
}

TutorialTaskWrapper::~TutorialTaskWrapper() = default;

// A null task is accepted, as the forwarding methods test for it. The extra UI elements are
// cleared so that a wrapper initialised again does not carry over those of its previous step.
void TutorialTaskWrapper::initialize(kelmora::AchievementTaskPtr task, const Value& record) {
  _task = std::move(task);
  _record = record;
  _extraUIElements.clear();
}

void TutorialTaskWrapper::initConfig(const Value& cfg) {
  if (_task) _task->initConfig(cfg);
}

// A record that is not a table gives an empty Value, so callers must check the result before
// indexing it, as isSkippable does.
Value TutorialTaskWrapper::getStep() const { return _record.isTable() ? _record["tutorial"] : Value(); }

// A step that is missing, or has no truthy "skippable" entry, cannot be skipped.
bool TutorialTaskWrapper::isSkippable() const {
  auto step = getStep();
  return step.isTable() && step["skippable"].truthy();
}

void TutorialTaskWrapper::skip() {
  if (_task) _task->skip();
}

bool TutorialTaskWrapper::isSkipped() const { return _task && _task->isSkipped(); }

void TutorialTaskWrapper::onStart() {}

void TutorialTaskWrapper::onGameLoaded() {
  if (_task) _task->onGameLoaded();
}

void TutorialTaskWrapper::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (_task) _task->handleEvent(event, args);
}

bool TutorialTaskWrapper::shouldIndicateProgress() const { return _task && _task->shouldIndicateProgress(); }

bool TutorialTaskWrapper::shouldShowNotification() const { return _task && _task->shouldShowNotification(); }

TutorialTaskWrapper::Progress TutorialTaskWrapper::getProgress() const {
  return _task ? _task->getProgress() : DEFAULT_PROGRESS;
}

// The switch is tested before the task, so with it set even a wrapper without a task reports done.
bool TutorialTaskWrapper::isDone() const {
  if (DISABLE_FTUE()) return true;
  return _task && _task->isDone();
}

// The tutorial is reset before the wrapped task hears of the finish. That task receives nullopt
// whatever the caller passed as claimed.
void TutorialTaskWrapper::onFinish(std::optional<bool> /*claimed*/) {
  resetTutorial();
  if (_task) _task->onFinish(std::nullopt);
  if (_reminderTimer) _reminderTimer->cancel();
}

void TutorialTaskWrapper::abort() { resetTutorial(); }

// Null means there is no wrapped task, so callers must test the pointer before walking the list.
const std::vector<kelmora::AchievementTaskPtr>* TutorialTaskWrapper::getTasks() const {
  return _task ? _task->getTasks() : nullptr;
}

void TutorialTaskWrapper::resetTutorial() {}

// The saved data is the wrapped task's own, with no layer for the wrapper, which is why
// deserialize can hand its input on unchanged.
Value TutorialTaskWrapper::serialize() { return _task ? _task->serialize() : Value(); }

void TutorialTaskWrapper::deserialize(const Value& data, const Value& parent) {
  if (_task) _task->deserialize(data, parent);
}

void TutorialTaskWrapper::_attemptAdjustConfig(Value& /*record*/) {}
void TutorialTaskWrapper::_attemptForceBuildPosition(const Value& /*record*/) {}
void TutorialTaskWrapper::_filterTouches(const Value& /*record*/) {}
void TutorialTaskWrapper::_setDesiredSelectBuilding(const Value& /*record*/) {}
void TutorialTaskWrapper::_lockCamera(const Value& /*record*/) {}
void TutorialTaskWrapper::_playSound(const Value& /*record*/) {}
void TutorialTaskWrapper::_startReminder(const Value& /*record*/) {}
void TutorialTaskWrapper::_attachArrow(const Value& /*record*/, const Value& /*reminder*/) {}
void TutorialTaskWrapper::_finishAttachingArrow(const Value& /*arrow*/) {}
void TutorialTaskWrapper::_toggleSaving(const Value& /*record*/) {}
void TutorialTaskWrapper::_attemptBuildingDeselect(const Value& /*record*/) {}
void TutorialTaskWrapper::_attemptSave(const Value& /*record*/) {}
void TutorialTaskWrapper::_createArrowPointer(const Value& /*record*/) {}
void TutorialTaskWrapper::_createArrowPointerObject(const std::shared_ptr<kelmora::MapObject>& /*object*/,
                                                    std::optional<kelmora::MapPair> /*cell*/,
                                                    const Value& /*record*/, const Value& /*specialCase*/) {}
void TutorialTaskWrapper::_restrictShop(const Value& /*record*/) {}
void TutorialTaskWrapper::_setPermanentTrigger(const Value& /*record*/) {}
void TutorialTaskWrapper::_attemptUpdateSpaceport(const Value& /*record*/) {}
void TutorialTaskWrapper::_attemptInteractUI(const Value& /*record*/) {}
void TutorialTaskWrapper::_resetTutorial() {}

}  // namespace korvane
