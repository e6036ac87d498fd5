#pragma once
// The framework's factories: configuration records into tasks, rewards and requirements of the
// framework's own kinds. The game's factories derive from these, ask them first and then know the
// game's kinds. A record's `id` matches a kind when both are equal in lower case; a record
// without an id matches nothing. Factories hold no state.

#include <string>
#include <string_view>

#include "kelmora/achievements/AchievementRequirement.h"
#include "kelmora/achievements/AchievementReward.h"
#include "kelmora/achievements/AchievementTask.h"

namespace kelmora {

class Logger;

// Whether two kind ids are equal, case aside.
bool sameKindId(std::string_view a, std::string_view b);
// Whether a record's `id` names the kind `id`, case aside.
bool recordIdIs(const Value& record, std::string_view id);
// A record's `id` as text ("" for a record without a text id, which names no kind). A factory
// reads it once and tries every kind against it: a record asked for each kind in turn was looked
// up dozens of times per task at each load.
std::string recordKindId(const Value& record);

class AchievementTaskFactory : public Object {
  KEL_CLASS(AchievementTaskFactory, "kelmora.achievements.AchievementTaskFactory", Object)
 public:
  // A configured task, or none.
  virtual AchievementTaskPtr createTask(const Value& record);
  static Logger& logger();
};

class AchievementRewardFactory : public Object {
  KEL_CLASS(AchievementRewardFactory, "kelmora.achievements.AchievementRewardFactory", Object)
 public:
  virtual AchievementRewardPtr createReward(const Value& record);
  static Logger& logger();
};

class AchievementRequirementFactory : public Object {
  KEL_CLASS(AchievementRequirementFactory, "kelmora.achievements.AchievementRequirementFactory", Object)
 public:
  virtual AchievementRequirementPtr createRequirement(const Value& record);
  static Logger& logger();
};

}  // namespace kelmora
