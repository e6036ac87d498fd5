// The daily goals on the bundle's configuration and the real quest service: sets made at local
// midnights on manual clocks, counting only once the list was seen, the target rules, and the
// record that a load restores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "game/quests/GameFactories.h"
#include "game/core/config/GameConfig.h"
#include "game/core/EconomyData.h"
#include "game/quests/QuestServiceTestSupport.h"
#include "game/core/Player.h"
#include "game/core/UiHooks.h"
#include "game/core/dailygoals/DailygoalTasks.h"
#include "game/core/dailygoals/DailygoalsController.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"
#include "platform/core/Singleton.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// 2023-11-14 00:00:00 UTC.
constexpr double kMidnightUtc = 1'699'920'000;

// Runs the controller against the real service on a clock that the tests set by hand. The
// controller decides when a set ends and makes the next one, the service holds the goals, and game
// events reach them over the global event bus through fire(). The two UI hooks are replaced by
// counters, which show when the controller asks for new badges or a rebuilt popup. Tests either
// let checkDailygoals() draw a whole set or build single goals with createGoal() and ruled(). A
// goal ignores events until setSeenDailygoals() was called.
struct DailygoalsTest : QuestServiceTest {
  std::shared_ptr<DailygoalsController> goals;
  int indicatorUpdates = 0;
  int popupRefreshes = 0;

  void SetUp() override {
    loadBundleConfiguration();
    // Templates, packs and targets are drawn at random, so the seed decides which set each test
    // sees.
    kelmora::Random::seed(11);
    kelmora::Clocks::setTimeZoneOffset(0);
    player()->setup();
    startQuests(Value::table());
    goals = std::make_shared<DailygoalsController>();
    game().setDailygoalsController(goals);
    UiHooks::get().updateBuildMenuIndicators = [this] { ++indicatorUpdates; };
    UiHooks::get().refreshDailygoalsPopup = [this] { ++popupRefreshes; };
  }
  void TearDown() override {
    QuestServiceTest::TearDown();
    // The hooks captured this fixture's address; left in place they would count into a destroyed
    // object in a later test.
    UiHooks::get().updateBuildMenuIndicators = {};
    UiHooks::get().refreshDailygoalsPopup = {};
    // The offset is global and the midnight test moves it to one hour, so it is put back for
    // whichever test runs next.
    kelmora::Clocks::setTimeZoneOffset(0);
  }
  void at(double utc) { wall->set(utc); }
  // A reference to the service's live list: a new set changes what it holds, so a test that
  // compares sets must copy the pointer it wants to keep.
  const std::vector<kelmora::AchievementPtr>& list() const { return service->getDailygoals(); }
  static void fire(const std::string& event, kelmora::Args args = {}) { kelmora::Events::instance().fire(event, args); }
  kelmora::AchievementPtr goalOf(const std::string& templateId) const {
    for (const auto& g : list()) {
      if (g->ID == templateId) return g;
    }
    return nullptr;
  }
  // One goal of the template, made and ruled as a set makes it.
  kelmora::AchievementPtr ruled(const std::string& templateId) {
    const Value cfg = kelmora::config()["dailygoals"];
    auto goal = goals->createGoal(templateId, cfg["goals"][templateId]);
    const Value rule = cfg["rules"][templateId];
    // The configuration names the rule, and the rule changes the goal in place: it sets the target
    // and the matching description.
    DailygoalsController::RULES().at(rule["rule"].asString())(*goal, rule);
    return goal;
  }
};

// Checks the midnight arithmetic as a table first, then the same rule through a running controller
// at one hour east of UTC.
TEST_F(DailygoalsTest, ASetEndsAtTheNextLocalMidnightAndTheFirstCheckAfterItMakesOneNewSet) {
  struct Case {
    double utc;
    int timezone;  // seconds east of UTC
    double end;
  };
  // The end is the given time plus the whole seconds left in the local day. At 02:00 UTC and five
  // hours west it is 21:00, three hours are left, and the end is 05:00 UTC. Exactly at midnight a
  // full day is left, not zero. At 86399.5 the second of the day is 86399, one second is left, and
  // the half is carried along to 86400.5.
  const Case cases[] = {
      {kMidnightUtc + 10 * 3600 + 30, 0, kMidnightUtc + 86400},            // 10:00:30 local
      {kMidnightUtc + 10 * 3600 + 30, 3600, kMidnightUtc + 86400 - 3600},  // 11:00:30 local
      {kMidnightUtc + 2 * 3600, -5 * 3600, kMidnightUtc + 5 * 3600},       // 21:00 of the day before
      {kMidnightUtc, 0, kMidnightUtc + 86400},                             // midnight itself
      {kMidnightUtc + 86399.5, 0, kMidnightUtc + 86400.5},                 // within the last second
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utc - kMidnightUtc);
    // Exact equality is fine here, since whole and half seconds of this size have exact values in
    // a double.
    EXPECT_EQ(DailygoalsController::nextLocalMidnight(c.utc, c.timezone), c.end);
  }

  kelmora::Clocks::setTimeZoneOffset(3600);
  at(kMidnightUtc + 9 * 3600 + 30);  // 10:00:30 local
  goals->checkDailygoals();
  ASSERT_EQ(list().size(), 3u);
  // Local midnight at one hour east falls at 23:00 UTC.
  const double end = kMidnightUtc + 23 * 3600;
  EXPECT_EQ(goals->getEndTime(), end);
  EXPECT_EQ(popupRefreshes, 1);
  // Copying the pointer keeps the old goal alive, so a new goal cannot get the same address and
  // pass for the old one.
  const auto first = list()[0];
  at(end - 1);
  // From here on the check is reached through update() instead of a direct call, so the running
  // game's path must notice the end as well.
  goals->update(5);
  EXPECT_EQ(list()[0], first) << "the set lives until the end time";
  // The end time itself already belongs to the next set; one second earlier the old one still
  // held.
  at(end);
  goals->update(5);
  ASSERT_EQ(list().size(), 3u);
  EXPECT_NE(list()[0], first);
  // The new set starts exactly at a midnight, so it gets the full 86400 seconds.
  EXPECT_EQ(goals->getEndTime(), end + 86400);
  goals->update(5);
  at(end + 3600);
  goals->update(5);
  EXPECT_EQ(popupRefreshes, 2) << "exactly one new set per day";
  // A clock set back keeps the set; set past the end it makes a new one.
  const auto second = list()[0];
  // Two hours before the first set's end is also before the current end, so nothing is due.
  at(end - 7200);
  goals->update(5);
  EXPECT_EQ(list()[0], second);
  // The current set ends one day after the first one, so three days after is past it; the days
  // skipped in between do not matter to the check.
  at(end + 3 * 86400);
  goals->update(5);
  EXPECT_NE(list()[0], second);
}

// Draws twelve sets in a row and checks each against the lists and the groups, then repeats one
// draw from the same seed.
TEST_F(DailygoalsTest, ASetTakesOneTemplateFromEachOfThreeGroupsWithPacksFromTheLists) {
  const auto& normal = DailygoalsController::REWARDS::normal();
  const auto& final = DailygoalsController::REWARDS::final();
  std::set<std::string> seenTemplates;
  for (int day = 0; day < 12; ++day) {
    SCOPED_TRACE(day);
    // Ten minutes past each midnight: the set of the day before ended at that midnight, so each
    // round makes a new one.
    at(kMidnightUtc + day * 86400.0 + 600);
    goals->checkDailygoals();
    ASSERT_EQ(list().size(), 3u);
    EXPECT_FALSE(goals->hasSeenDailygoals());
    EXPECT_FALSE(goals->isMainRewardClaimed());
    EXPECT_NE(std::find(final.begin(), final.end(), goals->getMainReward()), final.end());
    std::set<std::string> groups;
    for (const auto& g : list()) {
      seenTemplates.insert(g->ID);
      // "goal_1" and "goal_2" belong to the same group and are counted under one name. If a set
      // held both, the names would come to two and the check for three below would fail.
      groups.insert(g->ID == "goal_2" ? "goal_1" : g->ID);
      // The field ID holds the template's name, while getId() gives the kind, which is the same
      // for these goals.
      EXPECT_EQ(g->getId(), "dailygoal");
      auto* task = dynamic_cast<DailygoalTask*>(g->getCurrentLevel()->getTask().get());
      ASSERT_TRUE(task) << g->ID;
      EXPECT_NE(std::find(normal.begin(), normal.end(), task->getReward()), normal.end());
      EXPECT_FALSE(task->shouldShowNotification());
      EXPECT_FALSE(g->isAutomaticClaim()) << "its zero-credit reward keeps it from claiming itself";
      EXPECT_NE(kelmora::textOf(g->getDescription()), "");
    }
    EXPECT_EQ(groups.size(), 3u) << "at most one template of a group";
  }
  // This rests on the seed in SetUp: a change to the number or order of random draws can leave a
  // template out of these twelve days although the grouping still holds.
  EXPECT_EQ(seenTemplates.size(), 5u) << "every template turns up over twelve days";

  // The same seed makes the same set.
  auto describe = [&] {
    std::string out = goals->getMainReward();
    for (const auto& g : list()) out += " " + g->ID + ":" + kelmora::textOf(g->getDescription());
    return out;
  };
  kelmora::Random::seed(5);
  // A new controller has no end time yet, so its check makes a set at once, without moving the
  // clock.
  goals = std::make_shared<DailygoalsController>();
  game().setDailygoalsController(goals);
  goals->checkDailygoals();
  const std::string once = describe();
  // Seeded again right before the second draw, because the first one has used up part of the
  // sequence.
  kelmora::Random::seed(5);
  goals = std::make_shared<DailygoalsController>();
  game().setDailygoalsController(goals);
  goals->checkDailygoals();
  EXPECT_EQ(describe(), once);
}

// Five goals with small known targets, one for each template, get the same round of events twice:
// once before the list is seen and once after.
TEST_F(DailygoalsTest, GoalsCountOnlyAfterTheListIsSeenAndTheBadgeCountsTheClaimable) {
  at(kMidnightUtc + 3600);
  auto market = goals->createGoal("goal_5", kelmora::config()["dailygoals"]["goals"]["goal_5"]);
  auto pvp = goals->createGoal("goal_3", kelmora::config()["dailygoals"]["goals"]["goal_3"]);
  auto people = goals->createGoal("goal_4", kelmora::config()["dailygoals"]["goals"]["goal_4"]);
  auto made = goals->createGoal("goal_2", kelmora::config()["dailygoals"]["goals"]["goal_2"]);
  auto any = goals->createGoal("goal_1", kelmora::config()["dailygoals"]["goals"]["goal_1"]);
  dynamic_cast<CountingDailygoal*>(market->getCurrentLevel()->getTask().get())->setCount(2);
  dynamic_cast<CountingDailygoal*>(pvp->getCurrentLevel()->getTask().get())->setCount(2);
  dynamic_cast<CountingDailygoal*>(people->getCurrentLevel()->getTask().get())->setCount(5);
  dynamic_cast<ResourceProductionDailygoal*>(made->getCurrentLevel()->getTask().get())->setItem("water", 2);
  dynamic_cast<ResourceProductionDailygoal*>(any->getCurrentLevel()->getTask().get())->setItem("any", 3);

  // The first argument names the building and the second the item made; the resource goals match
  // on the second.
  const auto produced = [](const char* type) { fire("item_produced", {Value("pump"), Value(type)}); };
  const auto everything = [&] {
    // Three beers in one sale move the market goal by one: it counts sales, not items.
    fire("market_sold", {Value::record({{"item", "beer"}, {"count", 3}})});
    fire("pvp_win_battle");
    fire("population_delta", {Value(4)});
    produced("water");
    produced("fruit");
  };
  everything();
  for (const auto& g : {market, pvp, people, made, any}) {
    EXPECT_EQ(g->getProgress().first, 0) << g->ID << ": events before the list is seen are lost";
  }
  EXPECT_EQ(indicatorUpdates, 0);

  // Opens the counting. The round before is not made up for, so the table below shows the second
  // round alone.
  goals->setSeenDailygoals();
  everything();
  fire("population_delta", {Value(-3)});
  struct Case {
    kelmora::AchievementPtr goal;
    double done, total;
    bool claimable;
  };
  const Case after[] = {
      {market, 1, 2, false},
      {pvp, 1, 2, false},
      {people, 4, 5, false},  // a gain of four counts in full; the fall is ignored
      {made, 1, 2, false},    // only water
      {any, 2, 3, false},     // water and fruit
  };
  for (const auto& c : after) {
    EXPECT_EQ(c.goal->getProgress(), (kelmora::AchievementTask::Progress{c.done, c.total})) << c.goal->ID;
    EXPECT_EQ(c.goal->isClaimable(), c.claimable) << c.goal->ID;
  }
  EXPECT_EQ(goals->getUnseenDailygoalsCount(), 0);
  // The goal stood at 4 of 5, and a gain of 7 takes it to 11, but the progress it reports is cut
  // to 5.
  fire("population_delta", {Value(7)});
  EXPECT_EQ(people->getProgress(), (kelmora::AchievementTask::Progress{5, 5})) << "the shown progress stops at the target";
  EXPECT_EQ(goals->getUnseenDailygoalsCount(), 1) << "the recount already sees the goal this event finished";
  // The market goal's second counted sale brings it to 2 of 2, so two goals are now claimable.
  fire("market_sold", {Value::record({{"item", "beer"}, {"count", 1}})});
  EXPECT_EQ(goals->getUnseenDailygoalsCount(), 2);
  const double credits = player()->getCredits();
  people->claim();
  // Has the controller count again after the claim; the claimed goal drops out and one of the two
  // is left.
  goals->reportEvent();
  EXPECT_EQ(goals->getUnseenDailygoalsCount(), 1);
  EXPECT_EQ(player()->getCredits(), credits) << "the level's own reward pays nothing";
  EXPECT_GT(indicatorUpdates, 0);
}

// The rules draw at random, so each range is sampled over many seeds. Three colonies are tried in
// turn: a growing one without production, one without residents, and one with production on
// record.
TEST_F(DailygoalsTest, TargetRulesFollowTheColonyAndStayInTheirRanges) {
  auto* economy = game().getEconomy();
  ASSERT_TRUE(economy);
  economy->setPopulationDelta(100);
  for (int seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    kelmora::Random::seed(static_cast<std::uint64_t>(seed));
    // The second half of a goal's progress is its target.
    const auto count = [](const kelmora::AchievementPtr& g) { return g->getProgress().second; };
    const double market = count(ruled("goal_5"));
    EXPECT_GE(market, 3);
    EXPECT_LE(market, 20);
    const double pvp = count(ruled("goal_3"));
    EXPECT_GE(pvp, 3);
    EXPECT_LE(pvp, 6);
    const double population = count(ruled("goal_4"));
    EXPECT_GE(population, 2);
    EXPECT_LE(population, 12);
    // No production at all in the last economy day: the single-resource template asks for any.
    auto single = ruled("goal_2");
    auto* task = dynamic_cast<ResourceProductionDailygoal*>(single->getCurrentLevel()->getTask().get());
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->isAny());
    // With nothing produced the base is 0 + 2 + up to 5, so 2 to 7, and it is multiplied by up to
    // 3: at most 21.
    EXPECT_GE(count(single), 2);
    EXPECT_LE(count(single), 7 * 3);
    EXPECT_EQ(kelmora::textOf(single->getDescription()).find("of any resource") != std::string::npos, true);
  }
  // A colony without residents: 2 to 5.
  economy->setPopulationDelta(-100);
  // Comparing the whole set checks two things: no draw leaves 2 to 5, and each of the four values
  // turns up within the sixty seeds.
  std::set<double> seen;
  for (int seed = 1; seed <= 60; ++seed) {
    kelmora::Random::seed(static_cast<std::uint64_t>(seed));
    seen.insert(ruled("goal_4")->getProgress().second);
  }
  EXPECT_EQ(seen, (std::set<double>{2, 3, 4, 5}));
  // A search from the end that may start no later than position 0 finds the word only at the very
  // beginning, so this is a test for a prefix.
  EXPECT_EQ(kelmora::textOf(ruled("goal_3")->getDescription()).rfind("Win ", 0), 0u);

  // Production recorded, but not of the drawn item: its base is 2, so 2 to 2 x 3.
  economy->deserialize(Value::record({{"producedLastDay", Value::record({{"__nothing_makes_this", 40}})}}), {});
  // This is what the single-resource rule turns on: with some production recorded it keeps the
  // item it drew instead of falling back to any resource.
  ASSERT_TRUE(economy->hasAnyItemsProducedPerDay());
  for (int seed = 1; seed <= 20; ++seed) {
    kelmora::Random::seed(static_cast<std::uint64_t>(seed));
    auto single = ruled("goal_2");
    auto* task = dynamic_cast<ResourceProductionDailygoal*>(single->getCurrentLevel()->getTask().get());
    EXPECT_FALSE(task->isAny());
    const double total = single->getProgress().second;
    // The base of 2 is multiplied by 1, 2 or 3, so 3 and 5 must not appear although they lie
    // within the range.
    EXPECT_TRUE(total == 2 || total == 4 || total == 6) << total;
    // The number in the text must be the goal's real target.
    EXPECT_EQ(kelmora::textOf(single->getDescription()).rfind("Produce " + std::to_string(static_cast<int>(total)) + " ", 0), 0u);
    // The any-resource template ignores the drawn item: total + 2 + up to 5, times up to 6.
    const double any = ruled("goal_1")->getProgress().second;
    // With 40 items on record the sum lies between 42 and 47 before it is multiplied, which gives
    // 282 at the most.
    EXPECT_GE(any, 42);
    EXPECT_LE(any, 47 * 6);
  }
}

// Saves a set with progress, restores it by the steps a load takes, and expects the same goals,
// count and main reward; then restores a record without an end time.
TEST_F(DailygoalsTest, TheRecordAndTheSavedGoalsComeBackAtALoad) {
  at(kMidnightUtc + 3600);
  goals->checkDailygoals();
  goals->setSeenDailygoals();
  for (const auto& g : list()) {
    auto* task = g->getCurrentLevel()->getTask().get();
    // Targets of one let a single event finish each goal, whichever templates the seed has picked.
    if (auto* c = dynamic_cast<CountingDailygoal*>(task)) c->setCount(1);
    // A goal for a single resource is moved to water, so the one water event below counts for it
    // as well as for a goal that takes anything.
    if (auto* r = dynamic_cast<ResourceProductionDailygoal*>(task)) r->setItem(r->isAny() ? "any" : "water", 1);
  }
  // The set holds three of five templates, so one event of each sort is fired to reach whichever
  // goals are there.
  fire("market_sold", {Value::record({{"item", "beer"}, {"count", 1}})});
  fire("pvp_win_battle");
  fire("population_delta", {Value(2)});
  fire("item_produced", {Value("pump"), Value("water")});
  const int unseen = goals->getUnseenDailygoalsCount();
  EXPECT_GE(unseen, 2);
  // The state is saved in two places: the controller's record holds the end time and the main
  // reward, the service's record holds the goals and their progress. A load needs both.
  const Value record = goals->serialize();
  const Value quests = service->serialize();
  EXPECT_EQ(record["dailygoalsEndtime"], Value(kMidnightUtc + 86400));

  // The load: a new controller from the record, the goals rebuilt from the quest record (with an
  // entry of a template the configuration no longer has), then the one check.
  Value saved = kelmora::json::decode(kelmora::json::encode(quests));
  saved["dailygoals"].append(Value::record({{"id", "goal_9"}, {"description", "gone"}, {"dailygoal", Value::table()}}));
  auto reloaded = std::make_shared<DailygoalsController>();
  game().setDailygoalsController(reloaded);
  // Set to zero so that the single update expected below can come only from restoring the record.
  indicatorUpdates = 0;
  reloaded->deserialize(record);
  EXPECT_EQ(indicatorUpdates, 1);
  // The goals of the saved set are still in the service, and createGoal() adds to its list, so
  // without this they would be there twice.
  service->clearDailygoals();
  // The build menu rebuilds each saved goal on its template at the restored record's event.
  const Value templates = kelmora::config()["dailygoals"]["goals"];
  // Lists in a Value are counted from 1, hence the start at 1 and the end at the length itself.
  for (std::size_t i = 1; i <= saved["dailygoals"].len(); ++i) {
    const Value entry = saved["dailygoals"][static_cast<int>(i)];
    auto goal = reloaded->createGoal(entry["id"].asString(), templates[entry["id"]]);
    // createGoal() gives nothing for "goal_9", whose template is not in the configuration, and the
    // entry is passed over.
    if (!goal) continue;
    goal->deserialize(entry["dailygoal"], Value());
    // No target rule runs during a load, so the saved text is put back by hand; otherwise the goal
    // would keep its template's text.
    goal->getCurrentLevel()->setDescription(entry["description"]);
  }
  // The restored end time is still ahead of the clock, so this check must leave the rebuilt goals
  // alone.
  reloaded->checkDailygoals();
  ASSERT_EQ(list().size(), 3u) << "the unknown template is dropped";
  EXPECT_EQ(reloaded->getUnseenDailygoalsCount(), unseen);
  EXPECT_TRUE(reloaded->hasSeenDailygoals());
  EXPECT_EQ(reloaded->getMainReward(), goals->getMainReward());
  // Saving again must give the same text as the first save, which covers targets, progress,
  // rewards and descriptions at once.
  EXPECT_EQ(kelmora::json::encode(service->serialize()["dailygoals"]), kelmora::json::encode(quests["dailygoals"]));
  // Counts anew from the rebuilt goals, so the number has to follow from their restored progress.
  reloaded->reportEvent();
  EXPECT_EQ(reloaded->getUnseenDailygoalsCount(), unseen);

  // A record without an end time has ended, so the load makes a new set at once.
  Value noEnd = kelmora::json::decode(kelmora::json::encode(record));
  noEnd.set("dailygoalsEndtime", Value());
  // Set by hand so that the clearing by the new set further down can be seen.
  noEnd.set("claimedMainReward", true);
  auto fresh = std::make_shared<DailygoalsController>();
  game().setDailygoalsController(fresh);
  fresh->deserialize(noEnd);
  EXPECT_TRUE(fresh->isMainRewardClaimed());
  const auto before = list()[0];
  fresh->checkDailygoals();
  EXPECT_NE(list()[0], before);
  EXPECT_FALSE(fresh->isMainRewardClaimed()) << "a new set clears the claimed flag";
  EXPECT_FALSE(fresh->hasSeenDailygoals());
  EXPECT_EQ(fresh->getUnseenDailygoalsCount(), 0);
}

}  // namespace
}  // namespace korvane::test
