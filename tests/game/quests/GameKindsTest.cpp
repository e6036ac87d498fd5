// The game's requirement and reward kinds against the colony's ledger, tech tree and player:
// each counting rule as a table, and what each reward gives when claimed.
#include <gtest/gtest.h>

#include "game/quests/GameFactories.h"
#include "game/quests/rewards/GameRewards.h"
#include "game/quests/tasks/ColonyTasks.h"
#include "kelmora/achievements/tasks/FrameworkTasks.h"
#include "game/core/EconomyData.h"
#include "game/root/GameTestSupport.h"
#include "game/core/Player.h"
#include "game/buildings/Building.h"
#include "game/core/player/TechTree.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Builds requirements, tasks and rewards from JSON records through the game's factories and checks
// them against a colony whose state the tests set directly. The fixture keeps its own requirement
// and reward factories for these calls and gives the achievement service separate ones.
// Requirements are only asked whether they are met, tasks are only checked for their class, and
// rewards are claimed and then looked for in the player's credits and tech tree.
struct GameKindsTest : GameTest {
  AchievementRequirementFactory requirements;
  AchievementRewardFactory rewards;
  void SetUp() override {
    auto& service = kelmora::AchievementService::instance();
    service.setRewardFactory(std::make_shared<AchievementRewardFactory>());
    service.setRequirementFactory(std::make_shared<AchievementRequirementFactory>());
    player()->setup();
  }
  // Uses EXPECT because a fatal assert cannot stand in a function that returns a value. A record
  // that makes nothing is reported with its text and then counts as not met, so the null pointer
  // is never followed.
  bool met(const char* json) {
    auto r = requirements.createRequirement(kelmora::json::decode(json));
    EXPECT_TRUE(r) << json;
    return r && r->meetsRequirements();
  }
};

TEST_F(GameKindsTest, RequirementsCountTheColonyByTheirType) {
  auto* economy = game().getEconomy();
  ASSERT_TRUE(economy);
  // Two farms and a house stand; a third farm was built and demolished.
  for (const char* id : {"farm", "farm", "house_1", "farm"}) economy->handleEvent(Building::EVENT_BUILDING_BUILT, {Value(id)});
  // Demolishing lowers what stands but not what was built: two farms and one house stand, three in
  // all, while three farms and one house were built, four in all. The cases with counts of 3, 4
  // and 5 rest on these numbers.
  economy->handleEvent(Building::EVENT_BUILDING_DEMOLISHED, {Value("farm")});
  auto tree = player()->getTechTree();
  tree->unlockFromReward("t1");
  tree->unlockMissionTech("m1");
  // The rock is recorded as visible only, which is why the "buildable" case below is not met.
  tree->discoveredVisible("rock");
  struct Case {
    const char* record;
    bool met;
  };
  // Without a type each listed building must reach the count, so farm and house_1 with 2 fail on
  // the single house, while "sum" adds 2 + 1 and reaches 3. The "less" types are strict: two farms
  // are not less than 2. An unknown type is never met for standing buildings or the stockpile, not
  // even with a count of 0, but it makes no difference to buildings constructed or objects
  // discovered. An empty tech list is met, and a group needs each of its members.
  const Case cases[] = {
      {R"({"id":"have_building","buildings":["farm"],"numBuildings":2})", true},
      {R"({"id":"have_building","buildings":["farm","house_1"],"count":2})", false},
      {R"({"id":"have_building","buildings":["farm","house_1"],"count":3,"type":"sum"})", true},
      {R"({"id":"have_building","buildings":["silo","dome"],"count":1,"type":"less_sum"})", true},
      {R"({"id":"have_building","buildings":["farm","silo"],"count":1,"type":"less_sum"})", false},
      {R"({"id":"have_building","buildings":["farm"],"count":2,"type":"less_each"})", false},
      {R"({"id":"have_building","buildings":["farm"],"count":2,"type":"odd"})", false},
      {R"({"id":"have_building","count":3})", true},
      {R"({"id":"num_buildings_constructed","buildings":["farm"],"count":3})", true},
      {R"({"id":"num_buildings_constructed","count":4,"type":"odd"})", true},
      {R"({"id":"num_buildings_constructed","count":5})", false},
      {R"({"id":"tech","tech":["t1"]})", true},
      {R"({"id":"tech","tech":["t1","t2"]})", false},
      {R"({"id":"tech","tech":[]})", true},
      {R"({"id":"mission_tech","tech":["m1"]})", true},
      {R"({"id":"map_objects_discovered","objects":["rock"]})", true},
      {R"({"id":"map_objects_discovered","objects":["rock"],"type":"buildable"})", false},
      {R"({"id":"map_objects_discovered","objects":["cave"],"type":"elsewhere"})", true},
      {R"({"id":"num_items_stockpiled","items":["wheat"],"numItems":10,"type":"less_each"})", true},
      {R"({"id":"num_items_stockpiled","items":["wheat"],"numItems":1})", false},
      {R"({"id":"num_items_stockpiled","items":["wheat"],"numItems":0,"type":"odd"})", false},
      {R"({"id":"num_items_produced","numItems":0})", true},
      {R"({"id":"group","requirements":[{"id":"tech","tech":["t1"]},{"id":"completed_quests","quests":["nope"]}]})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(met(c.record), c.met) << c.record;
  // An unknown kind makes nothing at all, which differs from a requirement that is not met.
  EXPECT_FALSE(requirements.createRequirement(kelmora::json::decode(R"({"id":"unknown"})")));
}

// A record's `id` names its kind in any case, the framework's kinds and the game's alike; a
// record without a text id, or with an empty one, makes nothing.
TEST_F(GameKindsTest, RecordsNameTheirKindCaseAsideAndWithoutATextIdMakeNothing) {
  AchievementTaskFactory tasks;
  // A null class stands for a record that must not make a task.
  struct Case {
    const char* record;
    const kelmora::ClassInfo* made;
  };
  // The id must match as a whole apart from its case, so "sequencex" is no sequence. A number as
  // id, a missing id and a bare string in place of a record give nothing and must not fail in any
  // other way.
  const Case cases[] = {
      {R"({"id":"SEQUENCE","tasks":[]})", &kelmora::SequenceAchievementTask::staticClass()},
      {R"({"id":"Dummy_Task"})", &kelmora::DummyAchievementTask::staticClass()},
      {R"({"id":"Resource_Production","resources":["iron"],"amount":3})", &ResourceProductionTask::staticClass()},
      {R"({"id":"resource_production","resources":["iron"],"amount":3})", &ResourceProductionTask::staticClass()},
      {R"({"id":""})", nullptr},
      {R"({"id":5})", nullptr},
      {R"({"tasks":[]})", nullptr},
      {R"("sequence")", nullptr},
      {R"({"id":"sequencex"})", nullptr},
  };
  for (const auto& c : cases) {
    auto task = tasks.createTask(kelmora::json::decode(c.record));
    if (!c.made) {
      EXPECT_FALSE(task) << c.record;
    } else {
      // Fatal, because the next line follows the pointer.
      ASSERT_TRUE(task) << c.record;
      // Compares the address of the class's one description, so a task of a derived or a base
      // class would not pass.
      EXPECT_EQ(&task->getClass(), c.made) << c.record;
    }
  }
  // The same reading of the id holds in the requirement factory.
  EXPECT_TRUE(requirements.createRequirement(kelmora::json::decode(R"({"id":"Completed_Quests","quests":[]})")));
  EXPECT_FALSE(requirements.createRequirement(kelmora::json::decode(R"({"id":7})")));
  EXPECT_FALSE(requirements.createRequirement(kelmora::json::decode(R"({"id":""})")));
}

// Claims rewards one after another on the same player, so the credits expected add up from step to
// step.
TEST_F(GameKindsTest, RewardsGiveWhatTheirRecordsSay) {
  const double credits = player()->getCredits();
  // The map form with one tech: a group of one tech reward, worth 1 credit.
  auto group = std::dynamic_pointer_cast<kelmora::GroupAchievementReward>(
      rewards.createReward(kelmora::json::decode(R"({"tech":["t9","t10"]})")));
  ASSERT_TRUE(group);
  // In the map form each key names a kind. One key gives one member, although it lists two techs.
  ASSERT_EQ(group->getMembers().size(), 1u);
  auto tech = std::dynamic_pointer_cast<TechReward>(group->getMembers()[0]);
  ASSERT_TRUE(tech);
  // The record names no credits, so the tech reward falls back to 1.
  EXPECT_EQ(tech->getCredits(), 1);
  // Claiming the group claims its member, which unlocks both techs and pays the one credit.
  group->claim();
  EXPECT_TRUE(player()->getTechTree()->isUnlocked("t9"));
  EXPECT_TRUE(player()->getTechTree()->isUnlocked("t10"));
  EXPECT_EQ(player()->getCredits(), credits + 1);

  auto five = std::dynamic_pointer_cast<TechReward>(
      rewards.createReward(kelmora::json::decode(R"({"id":"tech","rewards":{"tech":["t11"],"credits":5}})")));
  ASSERT_TRUE(five);
  // With the techs and the credits in an inner record, the given amount replaces the fallback of
  // 1.
  EXPECT_EQ(five->getCredits(), 5);
  auto paid = rewards.createReward(kelmora::json::decode(R"({"id":"credits","rewards":12})"));
  ASSERT_TRUE(paid);
  paid->claim();
  // 1 from the group and 12 from this reward. The reward of five credits was made but not claimed,
  // so it adds nothing.
  EXPECT_EQ(player()->getCredits(), credits + 13);
  auto missions = rewards.createReward(kelmora::json::decode(R"({"id":"mission_tech","rewards":["m7"]})"));
  missions->claim();
  // Mission techs are asked for by a call of their own, apart from the techs that isUnlocked()
  // knows.
  EXPECT_TRUE(player()->getTechTree()->haveMissionTech("m7"));
  EXPECT_FALSE(rewards.createReward(kelmora::json::decode(R"({"id":"nothing_like_it"})")));
  EXPECT_FALSE(rewards.createReward(Value()));
}

}  // namespace
}  // namespace korvane::test
