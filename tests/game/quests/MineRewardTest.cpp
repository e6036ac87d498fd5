// Boost rewards walk the map objects in order and stop after the number they name.
#include <gtest/gtest.h>

#include "game/quests/GameFactories.h"
#include "game/root/ColonyOnRoot.h"
#include "game/colony/buildings/ColonyRecords.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Checks that claiming a turbo boost raises the count of the first two mines of the named id in
// the order they were built, passes over a building of that id that is no mine, and leaves the
// third mine as it was.
struct MineRewardTest : ColonyBuildingFixture {};

TEST_F(MineRewardTest, ATurboBoostReachesTheFirstMinesOfTheIdOnly) {
  if (IsSkipped()) return;
  useCatalogue(Value::record(
      {{"titanium_mine", Value::record({{"type", "production"},
                                        {"rotations", rotation(2, 2)},
                                        {"output_size", 4},
                                        {"buffers", Value::list({Value::record({{"input", Value::table()},
                                                                                {"output", Value::record({{"titanium_ore", 1}})},
                                                                                {"duration", 10}})})}})}}));
  const Value mine = Value::record({{"fastMiningCount", 2}});
  auto first = finishedOn<colony::ProductionBuilding>("titanium_mine", {8, 8}, mine);
  // Shares the id and stands between the first two mines. If it used up one of the two boosts,
  // second would stay at 2.
  auto plain = finishedOn<colony::ProductionBuilding>("titanium_mine", {12, 12});  // built without mine data
  auto second = finishedOn<colony::ProductionBuilding>("titanium_mine", {14, 14}, mine);
  auto third = finishedOn<colony::ProductionBuilding>("titanium_mine", {16, 16}, mine);
  ASSERT_FALSE(plain->isMine());
  AchievementRewardFactory rewards;
  auto reward =
      rewards.createReward(kelmora::json::decode(R"({"id":"turbo_mine","rewards":{"mine":"titanium_mine","num_mines":2,"boost":5}})"));
  ASSERT_TRUE(reward);
  reward->claim();
  // The 2 each mine was built with plus the boost of 5; third keeps its 2 because num_mines is
  // already reached.
  EXPECT_EQ(first->getFastMiningCount(), 7);
  EXPECT_EQ(second->getFastMiningCount(), 7);
  EXPECT_EQ(third->getFastMiningCount(), 2) << "two mines were named";
}

}  // namespace
}  // namespace korvane::test
