#pragma once
// An achievement, quest or daily goal: levels claimed one after another, each with a task that
// measures progress and an optional reward. Later levels count progress before they become
// current; claiming the last level finishes the achievement for good.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelmora/achievements/AchievementRequirement.h"
#include "kelmora/achievements/AchievementReward.h"
#include "kelmora/achievements/AchievementTask.h"
#include "kelmora/foundation/serialization/Serializable.h"

namespace kelmora {

class Achievement;

// Built by its achievement alone: nothing is made from it that could save more.
class AchievementLevel final : public Object, public Serializable {
  KEL_CLASS(AchievementLevel, "kelmora.achievements.AchievementLevel", Object)
 public:
  static constexpr const char* LEVELUP_EVENT = "AchievementLevel";

  // The achievement owns its levels.
  void initialize(Achievement* achievement) { _achievement = achievement; }
  // False when the task record gives no task (logged as a configuration error).
  bool initConfig(const Value& cfg);
  void abort();
  void onStart();
  void onGameLoaded();
  bool shouldDisplayNotification() const { return !_noNotification; }
  // The achievement's title; with several levels "<title> <index>/<count>".
  std::string getTitle() const;
  Value getIcon() const;
  void setDescription(Value text) { _description = std::move(text); }
  const Value& getDescription() const { return _description; }
  AchievementTask::Progress getProgress() const;
  const AchievementRewardPtr& getReward() const { return _reward; }
  const AchievementTaskPtr& getTask() const { return _task; }
  bool isDone() const { return _task && _task->isDone(); }
  bool isClaimable() const { return isDone() && !_claimed; }
  bool isFinished() const { return isDone() && _claimed; }
  bool isClaimed() const { return _claimed; }
  void claim();
  void handleEvent(const std::string& event, const Args& args);
  void setIndex(int index, int count) {
    _levelIndex = index;
    _levelCount = count;
  }
  Achievement* getAchievement() const { return _achievement; }

  Value serialize() override;
  void deserialize(const Value& data, const Value& parent) override;
  // serialize()'s entries set into `out`, a table (Value) or a table of a record written straight
  // into the save (SaveRecordWriter): one body for both.
  template <typename Record>
  void setRecord(Record& out);

 private:
  Achievement* _achievement = nullptr;
  Value _description = Value("");
  bool _noNotification = false;
  AchievementTaskPtr _task;
  AchievementRewardPtr _reward;
  bool _claimed = false;
  int _levelIndex = 1, _levelCount = 1;
};
using AchievementLevelPtr = std::shared_ptr<AchievementLevel>;

class Achievement : public Object, public Serializable {
  KEL_CLASS(Achievement, "kelmora.achievements.Achievement", Object)
 public:
  static constexpr double _basePriority = 0;

  virtual void initialize() {}
  // Builds from a quest record; false when a level could not be built.
  virtual bool initConfig(const std::string& id, const Value& cfg);
  void abort();
  const std::string& getId() const { return _id; }
  double getPriority() const { return _priority; }
  // Plain text of the title (a localised text object or a string in the record).
  std::string getTitle() const;
  const Value& getIcon() const { return _icon; }
  void setDescription(Value text);
  Value getDescription() const;
  // {current level number, number of levels}.
  std::pair<int, int> getLevelProgress() const { return {_currentLevel, static_cast<int>(_levels.size())}; }
  AchievementTask::Progress getProgress() const;
  int getProgressPercentage() const;
  AchievementRewardPtr getReward() const;
  const std::vector<AchievementLevelPtr>& getLevels() const { return _levels; }
  bool isClaimable() const;
  bool isAutomaticClaim() const;
  bool isDone() const;
  bool meetsRequirements() const { return !_requirement || _requirement->meetsRequirements(); }
  int getCurrentLevelNumber() const { return _currentLevel; }
  // The current level (none for an achievement without levels).
  AchievementLevelPtr getCurrentLevel() const { return getLevel(); }
  AchievementLevelPtr getLevel(std::optional<int> n = std::nullopt) const;
  void setSkipAchievementClaimReport() { _skipAchievementClaimReport = true; }
  const Value& getExternalIds() const { return _externalIds; }
  void claim();
  void handleEvent(const std::string& event, const Args& args);

  Value serialize() override;
  void deserialize(const Value& data, const Value& parent) override;
  // Writes serialize()'s record as the table `key` of a record written straight into the save.
  // A class made from these that saves more is written through its own serialize().
  virtual void writeSaveEntry(SaveRecordWriter& out, std::string_view key);

  // A daily goal's id in the daily-goals configuration.
  std::string ID;

 protected:
  void buildLevels(const Value& cfg);
  void clearLevels();
  // serialize()'s entries set into a table or a writer's table, as AchievementLevel::setRecord.
  template <typename Record>
  void setRecord(Record& out);

  std::string _id;
  Value _title = Value("");
  Value _icon;
  std::vector<AchievementLevelPtr> _levels;
  int _currentLevel = 1;
  Value _externalIds = Value::table();
  bool _automaticClaim = false;
  AchievementRequirementPtr _requirement;
  double _priority = _basePriority;
  bool _skipAchievementClaimReport = false;
};
using AchievementPtr = std::shared_ptr<Achievement>;

// A quest configured in several versions: a new quest runs on its newest configuration, a saved
// one goes on with the version it was saved under (1 when its record predates versions).
class AchievementVersioningWrapper : public Achievement {
  KEL_CLASS(AchievementVersioningWrapper, "kelmora.achievements.AchievementVersioningWrapper", Achievement)
 public:
  bool initConfig(const std::string& id, const Value& list) override;
  void reinitialize();
  int getVersion() const { return _version; }
  Value serialize() override;
  void deserialize(const Value& data, const Value& parent) override;
  void writeSaveEntry(SaveRecordWriter& out, std::string_view key) override;

 private:
  template <typename Record>
  void setRecord(Record& out);
  Value configurationFor(int version) const;
  int _version = 1;
  Value _configurations = Value::table();
};

// Plain text of a configured or localised text.
std::string textOf(const Value& text);

}  // namespace kelmora
