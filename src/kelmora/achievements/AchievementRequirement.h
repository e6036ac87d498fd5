#pragma once
// Decides when a waiting quest may take a slot; tested against the current state each time,
// holding nothing but its configuration.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class AchievementRequirement : public Object {
  KEL_CLASS(AchievementRequirement, "kelmora.achievements.AchievementRequirement", Object)
 public:
  virtual void initConfig(const Value& /*record*/) {}
  virtual bool meetsRequirements() const { return true; }
};
using AchievementRequirementPtr = std::shared_ptr<AchievementRequirement>;

// Every listed quest is completed.
class CompletedQuestsAchievementRequirement : public AchievementRequirement {
  KEL_CLASS(CompletedQuestsAchievementRequirement,
            "kelmora.achievements.requirements.CompletedQuestsAchievementRequirement", AchievementRequirement)
 public:
  static constexpr const char* ID = "completed_quests";
  void initConfig(const Value& record) override;
  bool meetsRequirements() const override;

 private:
  std::vector<std::string> _quests;
};

// Every member is met, tested in list order; an empty group is met.
class GroupAchievementRequirement : public AchievementRequirement {
  KEL_CLASS(GroupAchievementRequirement, "kelmora.achievements.requirements.GroupAchievementRequirement",
            AchievementRequirement)
 public:
  static constexpr const char* ID = "group";
  void initConfig(const Value& record) override;
  bool meetsRequirements() const override;
  const std::vector<AchievementRequirementPtr>& getMembers() const { return _requirements; }

 private:
  std::vector<AchievementRequirementPtr> _requirements;
};

}  // namespace kelmora
