#pragma once
// The game's quest task, reward and requirement factories, installed in the quest engine at
// start-up. Each asks the framework's factory first and then knows the game's kinds, which
// register their makers in the tables below under the ids their records carry.

#include <functional>
#include <string>
#include <vector>

#include "kelmora/achievements/AchievementFactories.h"

namespace korvane {

class AchievementTaskFactory : public kelmora::AchievementTaskFactory {
  KEL_CLASS(AchievementTaskFactory, "korvane.achievements.AchievementTaskFactory", kelmora::AchievementTaskFactory)
 public:
  using Maker = std::function<kelmora::AchievementTaskPtr()>;
  struct Kind {
    const char* id;
    Maker make;  // none until the kind is built
  };
  // Every game kind in look-up order.
  static std::vector<Kind>& TASKS();
  // Gives the kind of `id` its maker; false for an id the table does not hold.
  static bool registerTask(const std::string& id, Maker make);
  kelmora::AchievementTaskPtr createTask(const kelmora::Value& record) override;
};

class AchievementRewardFactory : public kelmora::AchievementRewardFactory {
  KEL_CLASS(AchievementRewardFactory, "korvane.achievements.AchievementRewardFactory",
            kelmora::AchievementRewardFactory)
 public:
  using Maker = std::function<kelmora::AchievementRewardPtr()>;
  struct Kind {
    const char* id;
    Maker make;
  };
  static std::vector<Kind>& REWARDS();
  static bool registerReward(const std::string& id, Maker make);
  kelmora::AchievementRewardPtr createReward(const kelmora::Value& record) override;
  // A fresh, unconfigured reward of the kind `id`, or none.
  static kelmora::AchievementRewardPtr make(const std::string& id);
};

class AchievementRequirementFactory : public kelmora::AchievementRequirementFactory {
  KEL_CLASS(AchievementRequirementFactory, "korvane.achievements.AchievementRequirementFactory",
            kelmora::AchievementRequirementFactory)
 public:
  using Maker = std::function<kelmora::AchievementRequirementPtr()>;
  struct Kind {
    const char* id;
    Maker make;
  };
  static std::vector<Kind>& REQUIREMENTS();
  static bool registerRequirement(const std::string& id, Maker make);
  kelmora::AchievementRequirementPtr createRequirement(const kelmora::Value& record) override;
};

}  // namespace korvane
