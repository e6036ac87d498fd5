#pragma once
// The framework's task kinds: a task that is always done, groups and sequences of tasks, touches
// on a skeleton slot or UI element, and waiting for an event.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelmora/achievements/AchievementTask.h"

namespace kelmora {

class DummyAchievementTask : public AchievementTask {
  KEL_CLASS(DummyAchievementTask, "kelmora.achievements.tasks.DummyAchievementTask", AchievementTask)
 public:
  static constexpr const char* ID = "dummy_task";
  // Reads no key at all.
  void initConfig(const Value& cfg) override { _config = cfg; }
  Progress getProgress() const override { return {0, 1}; }
  bool isDone() const override { return true; }
  Value serialize() override { return Value::table(); }
};

// Every sub-task gets every event; done when all are (an empty group never is).
class GroupAchievementTask : public AchievementTask {
  KEL_CLASS(GroupAchievementTask, "kelmora.achievements.tasks.GroupAchievementTask", AchievementTask)
 public:
  static constexpr const char* ID = "group";
  void initConfig(const Value& cfg) override;
  void onStart() override;
  Progress getProgress() const override;
  bool isDone() const override;
  void handleEvent(const std::string& event, const Args& args) override;
  const std::vector<AchievementTaskPtr>& getSubTasks() const { return _tasks; }
  Value serialize() override;
  void writeSaveEntry(SaveRecordWriter& out, const SaveKey& key) override;
  void deserialize(const Value& data, const Value& parent) override;

 private:
  std::vector<AchievementTaskPtr> _tasks;
};

// Steps one after another: only the current step gets events, at most one step finishes per
// event, and a step already done when it becomes current finishes at the next event of any kind.
class SequenceAchievementTask : public AchievementTask {
  KEL_CLASS(SequenceAchievementTask, "kelmora.achievements.tasks.SequenceAchievementTask", AchievementTask)
 public:
  static constexpr const char* ID = "sequence";
  void initConfig(const Value& cfg) override;
  void onStart() override;
  void handleEvent(const std::string& event, const Args& args) override;
  Progress getProgress() const override;
  bool isDone() const override;
  void abort() override;
  void onFinish(std::optional<bool> claimed) override;
  const std::vector<AchievementTaskPtr>* getTasks() const override { return &_tasks; }
  AchievementTaskPtr getCurrentTask() const;
  // 1-based; past the last step (or 0 before a restored sequence starts) means no current step.
  int getCurrentIndex() const { return _currentTask; }
  Value serialize() override;
  void writeSaveEntry(SaveRecordWriter& out, const SaveKey& key) override;
  void deserialize(const Value& data, const Value& parent) override;

 private:
  void advance();
  template <typename Record>
  void setRecord(Record& out);
  std::vector<AchievementTaskPtr> _tasks;
  int _currentTask = 1;
};

// Counts touches once the target slot (or element) was touched: from then on every touch of
// that kind counts. With both a slot and an element, a tap counts when its slot touch named the
// target slot and the element touch that follows it names the target element.
class TouchElementAchievementTask : public AchievementTask {
  KEL_CLASS(TouchElementAchievementTask, "kelmora.achievements.tasks.TouchElementAchievementTask", AchievementTask)
 public:
  static constexpr const char* ID = "touch_element";
  static constexpr const char* TOUCH_SLOT_EVENT = "touch_slot";
  static constexpr const char* TOUCH_ELEMENT_EVENT = "touch_element";
  void initConfig(const Value& cfg) override;
  void handleEvent(const std::string& event, const Args& args) override;
  Progress getProgress() const override;
  bool isDone() const override { return _touches >= _required; }
  Value serialize() override { return Value::record({{"touched", _touches}}); }
  void deserialize(const Value& data, const Value& parent) override;

 private:
  std::optional<std::string> _slot, _element;
  int _required = 1;
  int _touches = 0;
  bool _slotTouched = false, _elementTouched = false;
  // Both targets: the last slot touch named the target slot.
  bool _pendingSlot = false;
};

// Fires on the named event (or the first matching name of a list), with the awaited first
// argument when one is given; a skip counts as fired.
class WaitForEventAchievementTask : public AchievementTask {
  KEL_CLASS(WaitForEventAchievementTask, "kelmora.achievements.tasks.WaitForEventAchievementTask", AchievementTask)
 public:
  static constexpr const char* ID = "wait_for_event";
  void initConfig(const Value& cfg) override;
  void handleEvent(const std::string& event, const Args& args) override;
  Progress getProgress() const override { return {_fired ? 1 : 0, 1}; }
  bool isDone() const override { return _fired || _skip; }
  bool isFired() const { return _fired; }
  Value serialize() override { return Value::record({{"event_fired", _fired}, {"skip", _skip}}); }
  void deserialize(const Value& data, const Value& parent) override;

 private:
  std::vector<std::string> _events;
  Value _argument;
  bool _fired = false;
};

}  // namespace kelmora
