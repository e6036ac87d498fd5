/*
 * Checks the multipliers that the game's bonus helper reports for four bonus types, against a
 * table of two stages which the fixture writes into the config before a test body runs. Stages
 * reach the helper in three ways: through a fired event, through a player whose tech tree already
 * holds them, and through a pair of debug switches. The tests mostly read the four types together,
 * so that a stage changing a type it does not list shows up.
 */
#include "game/core/WonderBonusHelper.h"

#include <gtest/gtest.h>

#include "game/core/CoreTestSupport.h"
#include "game/core/player/TechTree.h"
#include "platform/core/Switches.h"

namespace korvane::test {
namespace {

using kelmora::config;

constexpr const char* kTransmitter = "intergalactic_transmitter_stage_10";
constexpr const char* kInstitute = "institute_of_extraterrestrial_sciences_stage_10";

struct WonderBonusTest : WorldTest {
  WonderBonusTest() {
    config().set("wonder_bonuses",
                 Value::record({{kTransmitter, Value::record({{"construction_time", -0.1}, {"peep_speed", 0.1}})},
                                {kInstitute, Value::record({{"hunger_time", 0.2}, {"production_duration", -0.1}})}}));
  }
  std::vector<double> bonuses() {
    auto& helper = *game().getBonusHelper();
    return {helper.getBonus("construction_time"), helper.getBonus("peep_speed"), helper.getBonus("hunger_time"),
            helper.getBonus("production_duration")};
  }
};

TEST_F(WonderBonusTest, EveryTypeIsOneBeforeAnyPlayer) { EXPECT_EQ(bonuses(), (std::vector<double>{1, 1, 1, 1})); }

TEST_F(WonderBonusTest, ACompletedStageChangesItsOwnTypesWhicheverHandlerRunsFirst) {
  player();
  kelmora::Events::instance().fire("stage_completed", Value(kTransmitter));
  auto b = bonuses();
  // The table holds offsets that are added to one: 1 - 0.1 gives 0.9 and 1 + 0.1 gives 1.1. The
  // last two types belong to the other stage and stay at exactly 1.
  EXPECT_DOUBLE_EQ(b[0], 0.9);
  EXPECT_DOUBLE_EQ(b[1], 1.1);
  EXPECT_EQ(b[2], 1);
  EXPECT_EQ(b[3], 1);

  kelmora::Events::instance().fire("stage_completed", Value("unlisted_stage_3"));
  b = bonuses();
  EXPECT_DOUBLE_EQ(b[1], 1.1) << "a stage not in the table changes nothing";
}

TEST_F(WonderBonusTest, ALoadedTechTreeCountsAtOnceAndForgettingItKeepsTheLastValues) {
  auto p = std::make_shared<Player>();
  p->getTechTree()->deserialize(
      Value::record({{"unlocked", Value::record({{kTransmitter, true}, {kInstitute, true}})}}), {});
  game().setPlayer(p);
  auto b = bonuses();
  EXPECT_DOUBLE_EQ(b[0], 0.9);
  EXPECT_DOUBLE_EQ(b[1], 1.1);
  EXPECT_DOUBLE_EQ(b[2], 1.2);
  EXPECT_DOUBLE_EQ(b[3], 0.9);

  game().getBonusHelper()->setTechTree(nullptr);
  // Taking the tree away does not recompute: hunger_time stays at 1 + 0.2 until the next player
  // brings a tree of its own.
  EXPECT_DOUBLE_EQ(bonuses()[2], 1.2) << "without a tech tree the last values stay";
  game().setPlayer(std::make_shared<Player>());
  EXPECT_EQ(bonuses(), (std::vector<double>{1, 1, 1, 1})) << "a new player's empty tree";
}

TEST_F(WonderBonusTest, TheUnlockSwitchCountsEveryListedStage) {
  kelmora::ScopedSwitch debug("_DEBUG");
  kelmora::ScopedSwitch unlocked("_UNLOCKED");
  player();
  // No stage was unlocked here, yet the second stage's 0.2 is counted.
  EXPECT_DOUBLE_EQ(bonuses()[2], 1.2);
}

}  // namespace
}  // namespace korvane::test
