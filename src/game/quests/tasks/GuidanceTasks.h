#pragma once
// The quest task kinds of the story and the guidance (speech dialogues, a confirmation popup,
// cutscenes, touches and waits) and of two social actions (gifts and marketplace sales).

#include <optional>
#include <string>
#include <vector>

#include "game/quests/tasks/ColonyTasks.h"
#include "kelmora/foundation/tools/ToolHelpers.h"

namespace korvane {

// Queues its dialogue when started; done when any dialogue of the queue ends.
class SpeechPopupTask : public kelmora::AchievementTask {
  KEL_CLASS(SpeechPopupTask, "korvane.achievements.tasks.SpeechPopupTask", kelmora::AchievementTask)
 public:
  static constexpr const char* ID = "speech_popup";
  static constexpr const char* SPEECH_POPUP_TASK_COMPLETE = "SPEECH_POPUP_TASK_COMPLETE";
  // The least wait before a dialogue that is not instant.
  static constexpr double DEFAULT_WAIT = 3;
  void initConfig(const kelmora::Value& cfg) override;
  void onStart() override;
  bool isDone() const override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 private:
  kelmora::Value _data;
  bool _instant = false;
  bool _topPriority = false;
  kelmora::Value _inSpace;
  bool _complete = false;
};

class ConfirmPopupTask : public kelmora::AchievementTask {
  KEL_CLASS(ConfirmPopupTask, "korvane.achievements.tasks.ConfirmPopupTask", kelmora::AchievementTask)
 public:
  static constexpr const char* ID = "confirm_popup";
  static constexpr const char* CONFIRM_POPUP_TASK_COMPLETE = "confirm_popup_task_complete";
  void initConfig(const kelmora::Value& cfg) override;
  void onStart() override;
  bool isDone() const override { return _complete; }
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 private:
  kelmora::Value _data;
  bool _complete = false;
};

class TouchAchievementTask : public CountedTask {
  KEL_CLASS(TouchAchievementTask, "korvane.achievements.tasks.TouchAchievementTask", CountedTask)
 public:
  static constexpr const char* ID = "touch";
  static constexpr const char* TOUCH_EVENT = "touch";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 protected:
  const char* savedKey() const override { return "touches"; }
};

// Done once its delay has run out after a start; the running delay is not saved.
class WaitTask : public kelmora::AchievementTask {
  KEL_CLASS(WaitTask, "korvane.achievements.tasks.WaitTask", kelmora::AchievementTask)
 public:
  static constexpr const char* ID = "wait";
  void initConfig(const kelmora::Value& cfg) override;
  void onStart() override;
  bool isDone() const override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 private:
  double _delay = 0;
  bool _complete = false;
  kelmora::TimerPtr _timer;
};

// Plays its cutscene when started; done at the end of any cutscene.
class WatchCutsceneTask : public kelmora::AchievementTask {
  KEL_CLASS(WatchCutsceneTask, "kelmora.achievements.tasks.WatchCutsceneTask", kelmora::AchievementTask)
 public:
  static constexpr const char* ID = "watch_cutscene";
  void initConfig(const kelmora::Value& cfg) override;
  void onStart() override;
  Progress getProgress() const override { return {_fired ? 1 : 0, 1}; }
  bool isDone() const override { return _fired; }
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 private:
  std::string _cutscene;
  bool _fired = false;
};

class SendGiftTask : public CountedTask {
  KEL_CLASS(SendGiftTask, "korvane.achievements.tasks.SendGiftTask", CountedTask)
 public:
  static constexpr const char* ID = "send_gift";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 private:
  IdFilter _items;
};

// Counts the goods of the player's collected marketplace sales.
class SellItemTask : public CountedTask {
  KEL_CLASS(SellItemTask, "korvane.achievements.tasks.SellItemTask", CountedTask)
 public:
  static constexpr const char* ID = "item_sold";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 private:
  IdFilter _type;
};

// Done once more than 1500 s of game time have passed since its start; no record makes it.
class TutorialOnlyTask : public kelmora::AchievementTask {
  KEL_CLASS(TutorialOnlyTask, "korvane.achievements.tasks.TutorialOnlyTask", kelmora::AchievementTask)
 public:
  static constexpr const char* ID = "tutorial_only";
  static constexpr double DURATION = 1500;
  void onStart() override;
  bool isDone() const override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 private:
  std::optional<double> _startTime;
  bool _complete = false;
};

}  // namespace korvane
