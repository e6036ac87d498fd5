// The achievements table as the bundle gives it, run through the real quest service: what each
// record says (titles, keys, icons, priorities, rewards), then event sequences with the progress,
// claims and payments they end with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/quests/GameFactories.h"
#include "game/core/config/GameConfig.h"
#include "game/core/EconomyData.h"
#include "game/quests/QuestServiceTestSupport.h"
#include "game/core/Player.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "platform/core/Json.h"
#include "platform/core/Singleton.h"

namespace korvane::test {
namespace {

using kelmora::AchievementPtr;
using kelmora::Value;

// The English text registered for a key.
std::string translation(const std::string& key) {
  // A result that is not a string becomes "(none)", so a missing key shows up as a readable
  // mismatch.
  return kelmora::Localization::instance().getTranslation(key).asString("(none)");
}

std::string upper(std::string s) {
  // The parameter is an unsigned char because std::toupper is undefined for negative values, which
  // a plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Runs the configured table through the service: events go in through fire() and times(), and the
// tests read the outcome from the achievements, the player's credits and the recorded events.
struct AchievementsTableTest : QuestServiceTest {
  Value table;

  // The order matters: the table is read from the configuration just loaded, and the player is set
  // up before the quests start. The event sequence test calls this again for each case to get a
  // fresh start.
  void SetUp() override {
    loadBundleConfiguration();
    table = kelmora::config()["achievements"];
    player()->setup();
    startQuests(table);
    recordEvents();
  }
  AchievementPtr get(const char* id) {
    auto a = service->getAchievement(id);
    // A missing id is recorded as a failure and null is returned, so a caller that goes on to use
    // the result asserts on it first.
    EXPECT_TRUE(a) << id;
    return a;
  }
  static void fire(const std::string& event, kelmora::Args args = {}) { kelmora::Events::instance().fire(event, args); }
  static void times(int n, const std::string& event, const kelmora::Args& args) {
    for (int i = 0; i < n; ++i) fire(event, args);
  }
};

TEST_F(AchievementsTableTest, EveryRecordHasItsKeysIconsAndThreeLevels) {
  ASSERT_TRUE(table.isTable());
  EXPECT_EQ(table.asTable()->count(), 21u);
  const std::vector<std::pair<const char*, const char*>> titled = {
      {"settlement", "Settlement"}, {"great_day_for_science", "A great day for science!"},
      {"stomp_a_bug", "Stomp-A-Bug"}, {"unstoppable", "Unstoppable"}, {"space_adventurer", "Space adventurer"}};
  for (const auto& [id, title] : titled) {
    auto a = get(id);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getTitle(), title);
  }
  // The two misspelt file names are the files' real names.
  EXPECT_EQ(table["unstoppable"]["icon"], Value("ui/icons/achievements/unstopabble.png"));
  EXPECT_EQ(table["space_adventurer"]["icon"], Value("ui/icons/achievements/avdent.png"));
  table.asTable()->forEach([&](const Value& key, const Value& record) {
    const std::string id = key.asString();
    SCOPED_TRACE(id);
    // The localization keys are built from the id: settlement gives ACHIEVEMENT_SETTLEMENT for the
    // title and ACHIEVEMENT_SETTLEMENT_LEVEL_1_DESC for the first level's description.
    const std::string prefix = "ACHIEVEMENT_" + upper(id);
    EXPECT_EQ(kelmora::textOf(record["title"]), get(id.c_str())->getTitle());
    EXPECT_EQ(translation(prefix), get(id.c_str())->getTitle());
    // rfind with start position 0 can match at the very beginning alone, so a result of 0 means
    // that the path starts with this folder.
    EXPECT_EQ(record["icon"].asString("").rfind("ui/icons/achievements/", 0), 0u);
    EXPECT_TRUE(record["external_ids"]["gc"].isString());
    EXPECT_TRUE(record["external_ids"]["gp"].isString());
    // Inside the lambda a failed ASSERT returns from this call, so one record with a wrong level
    // count is skipped and the remaining records are still checked.
    ASSERT_EQ(record["levels"].len(), 3u);
    // Levels count from 1, in the table as well as in the keys.
    for (int l = 1; l <= 3; ++l) {
      const Value level = record["levels"][l];
      EXPECT_EQ(translation(prefix + "_LEVEL_" + std::to_string(l) + "_DESC"), kelmora::textOf(level["description"]));
      EXPECT_TRUE(level["reward"]["id"].isString());
      EXPECT_TRUE(level["task"]["id"].isString());
    }
    // Every level has a reward and the table sets no automatic claim: the player claims each.
    EXPECT_FALSE(get(id.c_str())->isAutomaticClaim());
  });
  EXPECT_EQ(kelmora::textOf(table["copper_rush"]["levels"][2]["description"]), "Dig 4000 copper ore");
  // Comparing encoded text checks the order of the keys along with names and values, so reordering
  // a reward's fields in the table fails here too.
  EXPECT_EQ(kelmora::json::encode(table["curiosity"]["levels"][3]["reward"]), R"({"id":"item_box","rewards":"ship_parts_pack_epic"})");
  EXPECT_EQ(kelmora::json::encode(table["titan"]["levels"][2]["reward"]), R"({"id":"resource","rewards":{"blaster":20}})");
  EXPECT_EQ(kelmora::json::encode(table["space_fortress"]["levels"][3]["task"]),
            R"({"id":"upgrade_ship","type":"station","level":50,"upgrade_to":"space_station_50"})");
}

TEST_F(AchievementsTableTest, TheMissionsOrderPutsTheSevenWithAPriorityFirst) {
  std::vector<AchievementPtr> all;
  for (const auto& [id, a] : service->getAchievements()) all.push_back(a);
  // Guards the fixed indices below, which reach into the first seven entries.
  ASSERT_EQ(all.size(), 21u);
  // Highest priority first. The sort is stable, so achievements of equal priority stay in the
  // order the service lists them.
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->getPriority() > b->getPriority(); });
  const std::vector<std::string> first = {"settlement", "water_lover", "gardens_of_eden", "copper_rush",
                                          "titan",      "new_bavaria", "yellow_brick_road"};
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(all[i]->getId(), first[i]) << i;
  for (std::size_t i = first.size(); i < all.size(); ++i) EXPECT_EQ(all[i]->getPriority(), 0) << all[i]->getId();
}

TEST_F(AchievementsTableTest, EventSequencesAdvanceLevelsThatThePlayerClaims) {
  struct Case {
    const char* id;
    // A repeat count, then the event's name and its arguments. The groups are fired in the order
    // given, which matters for a streak.
    std::vector<std::pair<int, std::pair<std::string, kelmora::Args>>> events;
    int claims;                  // levels claimed after the events, as far as claimable
    int levelAfter;              // the current level number then
    // Progress belongs to the level reached after the claims, so claiming moves the total on: 4
    // houses meet level 1 (4 of 4) and then read as 4 of 10.
    double done, total;          // the current level's progress then
    bool complete;
    double creditsPaid;
  };
  const kelmora::Args house = {Value("house_1")};
  const kelmora::Args farm = {Value("farm")};
  // Several rows mix in events that must not count. In the first, 13 buildings go up but the 3
  // farms are ignored, so level 3 stands at 10 of 20. The trader's two sales of 600 add up to
  // 1200, past level 1 and short of 10000. The streak row has 19 wins, yet just the 10 after the
  // defeat count. The last row stays at 99 of 100, since fruit is not water.
  const Case cases[] = {
      // Level 2 counts from the same start: 10 houses make levels 1 and 2 claimable together.
      {"settlement", {{10, {"building_built", house}}, {3, {"building_built", farm}}}, 2, 3, 10, 20, false, 1 + 2},
      {"settlement", {{4, {"building_built", house}}}, 1, 2, 4, 10, false, 1},
      {"settlement", {{3, {"building_built", house}}}, 0, 1, 3, 4, false, 0},
      {"settlement", {{20, {"building_built", house}}}, 3, 3, 20, 20, true, 1 + 2 + 3},
      {"space_trader",
       {{2, {"market_sold", {Value::record({{"item", "beer"}, {"count", 600}})}}}},
       1, 2, 1200, 10000, false, 5},
      {"gladiator", {{100, {"battleStarted", {}}}}, 1, 2, 100, 1000, false, 5},
      // A defeat ends the streak: ten wins after it make level 1.
      {"unstoppable", {{9, {"battleFinished", {Value(1)}}}, {1, {"battleFinished", {Value(0)}}}, {10, {"battleFinished", {Value(1)}}}},
       1, 2, 10, 20, false, 3},
      {"water_lover", {{99, {"item_produced", {Value("pump"), Value("water")}}}, {5, {"item_produced", {Value("farm"), Value("fruit")}}}},
       0, 1, 99, 100, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    SetUp();
    // Read after the fresh start and before any claim, so the difference at the end is what the
    // claims paid.
    const double before = player()->getCredits();
    auto a = get(c.id);
    ASSERT_TRUE(a);
    for (const auto& [n, e] : c.events) times(n, e.first, e.second);
    int claimed = 0;
    // The bound of three matches the number of levels and ends the loop even if the achievement
    // stayed claimable, turning an endless loop into a failed check.
    while (claimed < 3 && a->isClaimable()) {
      a->claim();
      ++claimed;
    }
    EXPECT_EQ(claimed, c.claims);
    EXPECT_EQ(a->getCurrentLevelNumber(), c.levelAfter);
    // Once the last level is claimed, the number stays at 3 and the progress stays full: 20 houses
    // end as 20 of 20.
    EXPECT_EQ(a->getProgress(), (kelmora::AchievementTask::Progress{c.done, c.total}));
    EXPECT_EQ(service->isAchievementCompleted(c.id), c.complete);
    EXPECT_EQ(player()->getCredits() - before, c.creditsPaid);
    if (c.complete) {
      EXPECT_FALSE(a->isClaimable());
      // Three claims finish the settlement case, but the completion event may be fired once, not
      // per level.
      EXPECT_EQ(events->count("completed_achievement"), 1u);
    }
  }
}

TEST_F(AchievementsTableTest, MineCraftNeedsEveryMineTypeAndTheBadgeDropsAComplete) {
  auto a = get("mine_craft");
  ASSERT_TRUE(a);
  auto* economy = game().getEconomy();
  ASSERT_TRUE(economy);
  // The type with the fewest mines decides. With 5 silicon, 5 copper and no titanium the least is
  // 0, and one titanium mine lifts it to 1, enough for level 1.
  times(5, "building_built", {Value("silicon_mine")});
  times(5, "building_built", {Value("copper_mine")});
  EXPECT_FALSE(a->isClaimable()) << "two types far above the count do not make up for the third";
  fire("building_built", {Value("titanium_mine")});
  ASSERT_TRUE(a->isClaimable());
  EXPECT_EQ(service->getUnclaimedAchievementsCount(), 1);
  a->claim();
  EXPECT_FALSE(a->isClaimable());
  EXPECT_EQ(service->getUnclaimedAchievementsCount(), 0);
  // Titanium goes from 1 to 4, so the least of the three types is now 4 and levels 2 and 3 are
  // both met. The badge still shows 1, because it counts achievements with something to claim and
  // not their levels.
  times(3, "building_built", {Value("titanium_mine")});
  EXPECT_EQ(service->getUnclaimedAchievementsCount(), 1) << "level 2 at 3 of each";
  a->claim();
  EXPECT_EQ(service->getUnclaimedAchievementsCount(), 1) << "level 3 at 4 of each, already reached";
  a->claim();
  EXPECT_TRUE(service->isAchievementCompleted("mine_craft"));
  EXPECT_EQ(service->getUnclaimedAchievementsCount(), 0) << "a complete achievement leaves the badge";
  // One level event for each of the three claims.
  EXPECT_EQ(events->count("AchievementLevel"), 3u);
}

}  // namespace
}  // namespace korvane::test
