#include "kelmora/achievements/AchievementService.h"

namespace kelmora {

AchievementService::AchievementService()
    : _taskFactory(std::make_shared<AchievementTaskFactory>()),
      _rewardFactory(std::make_shared<AchievementRewardFactory>()),
      _requirementFactory(std::make_shared<AchievementRequirementFactory>()) {}

}  // namespace kelmora
