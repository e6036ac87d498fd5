#pragma once
// The game's quest task, reward and requirement factories, installed in the quest engine by the
// start task. They know the game's kinds; the kinds themselves arrive with the quest engine.

#include "kelmora/achievements/AchievementService.h"

namespace korvane {

class AchievementTaskFactory : public kelmora::AchievementTaskFactory {
  KEL_CLASS(AchievementTaskFactory, "korvane.achievements.AchievementTaskFactory", kelmora::AchievementTaskFactory)
};
class AchievementRewardFactory : public kelmora::AchievementRewardFactory {
  KEL_CLASS(AchievementRewardFactory, "korvane.achievements.AchievementRewardFactory",
            kelmora::AchievementRewardFactory)
};
class AchievementRequirementFactory : public kelmora::AchievementRequirementFactory {
  KEL_CLASS(AchievementRequirementFactory, "korvane.achievements.AchievementRequirementFactory",
            kelmora::AchievementRequirementFactory)
};

}  // namespace korvane
