#include "kelmora/achievements/tasks/FrameworkTasks.h"

#include <algorithm>

#include "kelmora/achievements/AchievementService.h"

namespace kelmora {

namespace {

// The sub-tasks of a record's `tasks` list through the service's current factory, so the game's
// kinds may appear at any depth; entries that give no task are left out.
std::vector<AchievementTaskPtr> buildTasks(const Value& cfg) {
  std::vector<AchievementTaskPtr> tasks;
  const Value list = cfg["tasks"];
  if (!list.isTable()) return tasks;
  auto& factory = *AchievementService::instance().getTaskFactory();
  for (std::size_t i = 1; i <= list.len(); ++i) {
    if (auto task = factory.createTask(list[static_cast<int>(i)])) tasks.push_back(std::move(task));
  }
  return tasks;
}

Value recordsOf(const std::vector<AchievementTaskPtr>& tasks) {
  Value list = Value::table();
  // Positions matter: a task without a record leaves a hole, so entry k stays task k's.
  for (std::size_t i = 0; i < tasks.size(); ++i) list.set(Value(static_cast<double>(i + 1)), tasks[i]->serialize());
  return list;
}

void restoreInto(const std::vector<AchievementTaskPtr>& tasks, const Value& list, const Value& parent) {
  if (!list.isTable()) return;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const Value entry = list[static_cast<int>(i + 1)];
    if (!entry.isNil()) tasks[i]->deserialize(entry, parent);
  }
}

}  // namespace

// --- group ---------------------------------------------------------------------------------

void GroupAchievementTask::initConfig(const Value& cfg) {
  AchievementTask::initConfig(cfg);
  _tasks = buildTasks(cfg);
}

void GroupAchievementTask::onStart() {
  for (const auto& t : _tasks) t->onStart();
}

AchievementTask::Progress GroupAchievementTask::getProgress() const {
  Progress sum{0, 0};
  for (const auto& t : _tasks) {
    const auto [done, total] = t->getProgress();
    sum.first += done;
    sum.second += total;
  }
  return sum;
}

bool GroupAchievementTask::isDone() const {
  if (_tasks.empty()) return false;
  return std::all_of(_tasks.begin(), _tasks.end(), [](const AchievementTaskPtr& t) { return t->isDone(); });
}

void GroupAchievementTask::handleEvent(const std::string& event, const Args& args) {
  for (std::size_t i = 0; i < _tasks.size(); ++i) _tasks[i]->handleEvent(event, args);
}

Value GroupAchievementTask::serialize() { return recordsOf(_tasks); }

void GroupAchievementTask::deserialize(const Value& data, const Value& parent) { restoreInto(_tasks, data, parent); }

// --- sequence ------------------------------------------------------------------------------

void SequenceAchievementTask::initConfig(const Value& cfg) {
  AchievementTask::initConfig(cfg);
  _tasks = buildTasks(cfg);
}

void SequenceAchievementTask::onStart() {
  const int n = static_cast<int>(_tasks.size());
  int current = 1;
  while (current <= n && _tasks[static_cast<std::size_t>(current - 1)]->isDone()) ++current;
  if (current > n) current = 1;
  _currentTask = std::clamp(current, 1, std::max(n, 1));
  if (!isDone()) {
    if (auto step = getCurrentTask()) step->onStart();
  }
}

AchievementTaskPtr SequenceAchievementTask::getCurrentTask() const {
  if (_currentTask < 1 || _currentTask > static_cast<int>(_tasks.size())) return nullptr;
  return _tasks[static_cast<std::size_t>(_currentTask - 1)];
}

void SequenceAchievementTask::advance() {
  auto finished = getCurrentTask();
  ++_currentTask;
  if (finished) finished->onFinish(std::nullopt);
  if (auto next = getCurrentTask()) next->onStart();
}

void SequenceAchievementTask::handleEvent(const std::string& event, const Args& args) {
  auto step = getCurrentTask();
  if (!step) return;
  if (step->isDone()) {
    // A step done before it became current finishes now; this event is not passed on.
    advance();
    return;
  }
  step->handleEvent(event, args);
  if (step->isDone()) advance();
}

AchievementTask::Progress SequenceAchievementTask::getProgress() const {
  Progress sum{0, 0};
  for (const auto& t : _tasks) {
    if (!t->shouldIndicateProgress()) continue;
    const auto [done, total] = t->getProgress();
    sum.first += done;
    sum.second += total;
  }
  return sum;
}

bool SequenceAchievementTask::isDone() const {
  for (const auto& t : _tasks) {
    if (!t->isDone()) return false;
  }
  return true;
}

void SequenceAchievementTask::abort() {
  if (auto step = getCurrentTask()) step->abort();
}

void SequenceAchievementTask::onFinish(std::optional<bool> claimed) {
  if (!_tasks.empty()) _tasks.back()->onFinish(claimed);
}

Value SequenceAchievementTask::serialize() {
  return Value::record({{"tasks", recordsOf(_tasks)}, {"currentTask", _currentTask}});
}

void SequenceAchievementTask::deserialize(const Value& data, const Value& parent) {
  if (!data.isTable()) return;
  // Without a saved index there is no current step until the next start recounts it.
  const Value index = data["currentTask"];
  _currentTask = index.isNumber() ? index.asInt() : 0;
  restoreInto(_tasks, data["tasks"], parent);
}

// --- touch_element -------------------------------------------------------------------------

void TouchElementAchievementTask::initConfig(const Value& cfg) {
  AchievementTask::initConfig(cfg);
  if (cfg["slot"].isString()) _slot = cfg["slot"].asString();
  if (cfg["element"].isString()) _element = cfg["element"].asString();
  _required = cfg["touch_count"].isNumber() ? cfg["touch_count"].asInt() : 1;
}

void TouchElementAchievementTask::handleEvent(const std::string& event, const Args& args) {
  const bool slotEvent = event == TOUCH_SLOT_EVENT;
  const bool elementEvent = event == TOUCH_ELEMENT_EVENT;
  if (!slotEvent && !elementEvent) return;
  const Value& first = args.empty() ? Value() : args[0];
  auto names = [&first](const std::optional<std::string>& target) {
    return target && first.isString() && first.asString() == *target;
  };
  if (_slot && _element) {
    // One tap sends its slot touch, then its element touch.
    if (slotEvent) {
      _pendingSlot = names(_slot);
    } else {
      if (_pendingSlot && names(_element)) ++_touches;
      _pendingSlot = false;
    }
    return;
  }
  if (_slot && slotEvent) {
    if (names(_slot)) _slotTouched = true;
    if (_slotTouched) ++_touches;
  } else if (_element && elementEvent) {
    if (names(_element)) _elementTouched = true;
    if (_elementTouched) ++_touches;
  }
}

AchievementTask::Progress TouchElementAchievementTask::getProgress() const {
  return {std::min(_touches, _required), _required};
}

void TouchElementAchievementTask::deserialize(const Value& data, const Value&) {
  _touches = data["touched"].isNumber() ? data["touched"].asInt() : 0;
}

// --- wait_for_event ------------------------------------------------------------------------

void WaitForEventAchievementTask::initConfig(const Value& cfg) {
  AchievementTask::initConfig(cfg);
  const Value event = cfg["event"];
  if (event.isString()) {
    _events.push_back(event.asString());
  } else if (event.isTable()) {
    for (std::size_t i = 1; i <= event.len(); ++i) {
      const Value name = event[static_cast<int>(i)];
      if (name.isString()) _events.push_back(name.asString());
    }
  }
  _argument = cfg["argument"];
}

void WaitForEventAchievementTask::handleEvent(const std::string& event, const Args& args) {
  // The first listed name equal to the event decides.
  for (const auto& name : _events) {
    if (name != event) continue;
    if (_argument.isNil() || (!args.empty() && args[0] == _argument)) _fired = true;
    return;
  }
}

void WaitForEventAchievementTask::deserialize(const Value& data, const Value&) {
  if (!data.isTable()) return;
  if (data["skip"].isBool() && data["skip"].asBool()) _skip = true;
  if (data["event_fired"].isBool()) _fired = data["event_fired"].asBool();
}

}  // namespace kelmora
