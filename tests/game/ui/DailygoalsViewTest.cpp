// The daily goals view: its screen-sized panel on the resource bar's skeleton, and the events it
// hands to the day's goals.
#include <gtest/gtest.h>

#include "game/ui/dailygoals/Dailygoals.h"
#include "kelmora/achievements/AchievementService.h"
#include "platform/core/Json.h"
#include "game/ui/ShellTestSupport.h"

namespace korvane::test {
namespace {

using kelmora::Value;

using DailygoalsViewTest = ShellTest;

TEST_F(DailygoalsViewTest, TheDailygoalsViewHoldsTheResourceBarSkeletonAndPassesEventsToTheGoals) {
  auto& service = kelmora::AchievementService::instance();
  service.initialize();
  auto goal = std::make_shared<kelmora::Achievement>();
  goal->initConfig("dailygoal", kelmora::json::decode(
                                    R"({"levels":[{"task":{"id":"wait_for_event","event":"market_sold"}}]})"));
  service.addDailygoal(goal);
  Dailygoals view;
  ASSERT_TRUE(view.getView());
  auto bar = view.getView()->find(Value("dailygoals")).first;
  ASSERT_TRUE(bar);
  EXPECT_TRUE(skeletonOf(bar)) << "the panel carries the resource bar's skeleton";
  view.handleEvent("pvp_win_battle", {});
  EXPECT_FALSE(goal->getLevels()[0]->isDone());
  view.handleEvent("market_sold", {});
  EXPECT_TRUE(goal->getLevels()[0]->isDone());
  service.clearDailygoals();
}

}  // namespace
}  // namespace korvane::test
