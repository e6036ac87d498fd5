#pragma once
// The hub of the quest engine: builds every achievement and quest from configuration, holds the
// daily goals, hands every event of the bus to all of them while started, keeps the quest slots
// filled, books completions, and saves the engine's state as the top-level record
// "achievements".

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kelmora/achievements/Achievement.h"
#include "kelmora/achievements/AchievementFactories.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace kelmora {

class GameLoop;

class AchievementService : public Object, public Singleton<AchievementService>, public EventHandler, public Serializable {
  KEL_CLASS(AchievementService, "kelmora.events.AchievementService", Object)
 public:
  struct EVENTS {
    static constexpr const char* Claimed = "achievement_claimed";
    static constexpr const char* CompletedAchievement = "completed_achievement";
    static constexpr const char* CompletedQuest = "completed_quest";
    static constexpr const char* DeserializedAchievements = "deserialized_achievements";
    static constexpr const char* NewQuest = "new_quest";
    static constexpr const char* Started = "achievement_service_started";
  };
  static constexpr int DEFAULT_MAX_QUESTS = 3;

  AchievementService();
  ~AchievementService() override;

  // Empty registries and the framework's three factories.
  void initialize();
  // The achievements table and the quest data set in use (`max_quests`, `check_quests_timer`,
  // `achievements`: quest id -> record or list of versioned records).
  void initConfig(const Value& achievements, const Value& quests);
  void reset();
  // Marks the skippable tutorial steps of the current quests' sequences skipped.
  void skipStep();
  void start();
  void stop();
  bool isStarted() const { return _started; }

  void setTaskFactory(std::shared_ptr<AchievementTaskFactory> factory) { _taskFactory = std::move(factory); }
  void setRewardFactory(std::shared_ptr<AchievementRewardFactory> factory) { _rewardFactory = std::move(factory); }
  void setRequirementFactory(std::shared_ptr<AchievementRequirementFactory> factory) {
    _requirementFactory = std::move(factory);
  }
  const std::shared_ptr<AchievementTaskFactory>& getTaskFactory() const { return _taskFactory; }
  const std::shared_ptr<AchievementRewardFactory>& getRewardFactory() const { return _rewardFactory; }
  const std::shared_ptr<AchievementRequirementFactory>& getRequirementFactory() const { return _requirementFactory; }

  void addAchievement(const AchievementPtr& achievement, bool shouldStart);
  // A versioning wrapper for a list of records, else a plain achievement; built from `cfg`.
  AchievementPtr createAchievement(const std::string& id, const Value& cfg);
  virtual bool canCreateQuests() { return true; }
  void fillQuests();
  void clearDailygoals();
  void addDailygoal(const AchievementPtr& goal) { _dailygoals.push_back(goal); }
  const std::vector<AchievementPtr>& getDailygoals() const { return _dailygoals; }
  const std::vector<std::string>& getCurrentQuestIds() const { return _currentQuests; }
  AchievementPtr getQuest(const std::string& id) const;
  AchievementPtr getAchievement(const std::string& id) const;
  const std::map<std::string, AchievementPtr>& getAchievements() const { return _achievements; }
  const std::map<std::string, AchievementPtr>& getQuests() const { return _quests; }
  void removeAchievement(const std::string& id) { _achievements.erase(id); }
  void abortQuests();

  void handleEvent(const std::string& event, const Args& args) override;
  Value serialize() override;
  // The record written straight into the save, every save: no tree of it is built.
  bool writeSaveRecord(SaveRecordWriter& out) override;
  void deserialize(const Value& data, const Value& parent) override;

  const std::set<std::string>& getCompletedQuests() const { return _completedQuests; }
  const std::set<std::string>& getCompletedAchievements() const { return _completedAchievements; }
  bool isQuestCompleted(const std::string& id) const { return _completedQuests.count(id) > 0; }
  bool isAchievementCompleted(const std::string& id) const { return _completedAchievements.count(id) > 0; }
  int getUnclaimedQuestsCount() const;
  int getUnclaimedAchievementsCount() const;
  // Every level of every achievement, then the current level of each current quest.
  void onGameLoaded();
  void ignoreDeserialization(bool flag) { _ignoreDeserialization = flag; }

  // Called by an achievement after each claim.
  void _setClaimedAchievement(const AchievementPtr& achievement);
  void _registerCompletedQuest(const AchievementPtr& quest) { _registerCompletedQuest(quest->getId()); }
  void _registerCompletedQuest(const std::string& id) { _completedQuests.insert(id); }
  void _registerCompletedAchievement(const AchievementPtr& a) { _completedAchievements.insert(a->getId()); }

  int getMaxQuests() const { return _maxQuests; }
  std::optional<double> getCheckQuestsTimer() const { return _checkQuestsTimer; }

 private:
  // serialize()'s entries set into a table or straight into the save: one body for both.
  template <typename Record>
  void setRecord(Record& out);

  std::map<std::string, AchievementPtr> _achievements;
  std::map<std::string, AchievementPtr> _quests;
  std::vector<std::string> _currentQuests;
  std::set<std::string> _completedQuests;
  std::set<std::string> _completedAchievements;
  std::vector<AchievementPtr> _dailygoals;
  std::shared_ptr<AchievementTaskFactory> _taskFactory;
  std::shared_ptr<AchievementRewardFactory> _rewardFactory;
  std::shared_ptr<AchievementRequirementFactory> _requirementFactory;
  int _maxQuests = DEFAULT_MAX_QUESTS;
  std::optional<double> _checkQuestsTimer;
  std::shared_ptr<GameLoop> _checkQuestsLoop;
  void startRefillLoop();
  std::optional<std::size_t> _lastRemoval;
  bool _ignoreDeserialization = false;
  bool _started = false;
  // The quest data in use, for the restore's test of which saved quests it still has.
  Value _questData;
};

}  // namespace kelmora
