#include "kelmora/achievements/tasks/FrameworkTasks.h"

#include <algorithm>
#include <typeinfo>

#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/serialization/Serializer.h"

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

// A step's record that the save writes as a table of text keys alone, entry by entry.
bool isNamedRecord(const Value& record) {
  const Table* t = record.tablePtr();
  if (!t || !t->arrayPart().empty()) return false;
  bool named = true;
  t->forEach([&named](const Value& key, const Value&) { named = named && key.isString(); });
  return named;
}

// The steps' records as the entry `key`, in one body for a table and the save's writer.
void setRecordsEntry(Value& out, const char* key, const std::vector<AchievementTaskPtr>& tasks) {
  out.set(key, recordsOf(tasks));
}
void setRecordsEntry(SaveRecordWriter& out, const SaveKey& key, const std::vector<AchievementTaskPtr>& tasks) {
  // The records of the steps of nested sequences follow those of the outer one's in the list.
  thread_local std::vector<Value> records;
  const std::size_t base = records.size();
  bool named = true;
  for (const auto& task : tasks) {
    records.push_back(task->serialize());
    named = named && isNamedRecord(records.back());
  }
  if (named) {
    // A list without holes of tables the writer writes alike: straight, without the list.
    out.setTables(key, tasks.size(), [base](std::size_t i, SaveRecordWriter& row) {
      const Value record = records[base + i];  // held: a nested sequence's records may move the list
      record.tablePtr()->forEach([&row](const Value& name, const Value& value) { row.set(name.asString(), value); });
    });
  } else {
    // Holes, lists or other values among them: the list itself, as recordsOf makes it.
    Value list = Value::table();
    for (std::size_t i = 0; i < tasks.size(); ++i) list.set(Value(static_cast<double>(i + 1)), records[base + i]);
    out.set(key, list);
  }
  records.resize(base);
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

void GroupAchievementTask::writeSaveEntry(SaveRecordWriter& out, const SaveKey& key) {
  // A kind made from this one may save more: it writes through its own serialize().
  if (typeid(*this) != typeid(GroupAchievementTask)) {
    AchievementTask::writeSaveEntry(out, key);
    return;
  }
  setRecordsEntry(out, key, _tasks);
}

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

template <typename Record>
void SequenceAchievementTask::setRecord(Record& out) {
  setRecordsEntry(out, "tasks", _tasks);
  out.set("currentTask", _currentTask);
}

Value SequenceAchievementTask::serialize() {
  Value record = Value::table();
  setRecord(record);
  return record;
}

void SequenceAchievementTask::writeSaveEntry(SaveRecordWriter& out, const SaveKey& key) {
  if (typeid(*this) != typeid(SequenceAchievementTask)) {
    AchievementTask::writeSaveEntry(out, key);
    return;
  }
  out.setTable(key, [this](SaveRecordWriter& record) { setRecord(record); });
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
