#include "game/core/player/KorvaneSocialController.h"

#include <gtest/gtest.h>

#include "game/core/CoreTestSupport.h"
#include "kelmora/achievements/Achievement.h"
#include "kelmora/achievements/AchievementService.h"

namespace korvane::test {
namespace {

// Without a network bridge nothing is logged in: the completion is only logged and timed.
TEST_F(WorldTest, ACompletedAchievementIsTimedAtTheColonysAgeUnderItsVersionedLabel) {
  auto ga = analytics();
  game();
  kelmora::AchievementService::instance().initialize();
  auto quest = std::make_shared<kelmora::Achievement>();
  ASSERT_TRUE(quest->initConfig("builder", Value::record({{"title", "Builder"},
                                                          {"levels", Value::list({Value::record({{"task", Value::record({{"id", "dummy_task"}})}})})}})));
  kelmora::Events::instance().fire(kelmora::AchievementService::EVENTS::CompletedAchievement, {Value(quest)});
  const auto& social = *game().getSocialController();
  EXPECT_EQ(social.operations(), (std::vector<std::string>{"completed_achievement"})) << "reported to no network";
  ASSERT_EQ(ga->calls.size(), 1u);
  EXPECT_EQ(ga->calls[0].operation, "sendTiming");
  EXPECT_EQ(ga->calls[0].args[1], Value(game().getColonyAge()));
  EXPECT_EQ(ga->calls[0].args[3], Value("v2_builder"));
}

}  // namespace
}  // namespace korvane::test
