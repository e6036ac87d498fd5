#pragma once
// The quest engine's service. For now it holds the three factories that make quest tasks,
// rewards and requirements: the framework's defaults at construction, replaced by the game's
// own kinds by the start task before the player exists; the set of completed quests; and it
// counts the colony loads it is told of.

#include <memory>
#include <set>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace kelmora {

class AchievementTaskFactory : public Object {
  KEL_CLASS(AchievementTaskFactory, "kelmora.achievements.AchievementTaskFactory", Object)
};
class AchievementRewardFactory : public Object {
  KEL_CLASS(AchievementRewardFactory, "kelmora.achievements.AchievementRewardFactory", Object)
};
class AchievementRequirementFactory : public Object {
  KEL_CLASS(AchievementRequirementFactory, "kelmora.achievements.AchievementRequirementFactory", Object)
};

class AchievementService : public Object, public Singleton<AchievementService> {
  KEL_CLASS(AchievementService, "kelmora.events.AchievementService", Object)
 public:
  AchievementService();

  void setTaskFactory(std::shared_ptr<AchievementTaskFactory> factory) { _taskFactory = std::move(factory); }
  void setRewardFactory(std::shared_ptr<AchievementRewardFactory> factory) { _rewardFactory = std::move(factory); }
  void setRequirementFactory(std::shared_ptr<AchievementRequirementFactory> factory) {
    _requirementFactory = std::move(factory);
  }
  const std::shared_ptr<AchievementTaskFactory>& getTaskFactory() const { return _taskFactory; }
  const std::shared_ptr<AchievementRewardFactory>& getRewardFactory() const { return _rewardFactory; }
  const std::shared_ptr<AchievementRequirementFactory>& getRequirementFactory() const { return _requirementFactory; }

  // Whether the quest is in the completed set.
  bool isQuestCompleted(const std::string& questId) const { return _completedQuests.count(questId) > 0; }
  void addCompletedQuest(const std::string& questId) { _completedQuests.insert(questId); }
  // The colony was restored: the quests and their tasks recount.
  void onGameLoaded() { ++_gameLoads; }
  int getGameLoadCount() const { return _gameLoads; }

 private:
  std::shared_ptr<AchievementTaskFactory> _taskFactory;
  std::shared_ptr<AchievementRewardFactory> _rewardFactory;
  std::shared_ptr<AchievementRequirementFactory> _requirementFactory;
  std::set<std::string> _completedQuests;
  int _gameLoads = 0;
};

}  // namespace kelmora
