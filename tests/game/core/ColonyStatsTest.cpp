// The colony's goods per calendar week and month: the dates of the server's time answers, the
// counting, the record, and the report to the colony leaderboard.
#include "game/core/ColonyStats.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/core/SyncRequests.h"
#include "game/core/items/ItemFixture.h"
#include "kelmora/achievements/AchievementService.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/Switches.h"

namespace korvane {
namespace {

using kelmora::Value;

struct ColonyStatsTest : ::testing::Test {
  std::shared_ptr<ColonyStats> stats = std::make_shared<ColonyStats>();
  ColonyStatsTest() { stats->initialize({}); }
  ~ColonyStatsTest() override { kelmora::Clocks::useReal(); }
  void answer(double seconds) {
    Value a = Value::table();
    a.set("date_ts", seconds);
    stats->handleEvent(SyncRequests::EVENTS::TIMESTAMP_UPDATED, {a});
  }
};

TEST_F(ColonyStatsTest, WeeksAreIsoWeeksWithSundayCountingToTheWeekBefore) {
  struct Case {
    const char* day;
    double seconds;
    int zone;
    int year, week, month;
  } cases[] = {
      {"Monday opening ISO week 11", 1773057600, 0, 2026, 11, 3},
      {"Sunday closing ISO week 11", 1773576000, 0, 2026, 10, 3},
      {"Sunday closing ISO week 1: week of 31 December before", 1673179200, 0, 2023, 52, 1},
      {"Sunday closing ISO week 53 of the year before", 1609675200, 0, 2021, 52, 1},
      {"Thursday in ISO week 53", 1609416000, 0, 2020, 53, 12},
      {"Sunday 23:30 UTC, Monday in the local zone", 1773012600, 3600, 2026, 11, 3},
      {"Sunday 23:30 UTC in UTC", 1773012600, 0, 2026, 9, 3},
  };
  for (const auto& c : cases) {
    kelmora::Clocks::setTimeZoneOffset(c.zone);
    auto d = ColonyStats::dateOf(c.seconds);
    EXPECT_EQ(d.year, c.year) << c.day;
    EXPECT_EQ(d.week, c.week) << c.day;
    EXPECT_EQ(d.month, c.month) << c.day;
  }
}

TEST_F(ColonyStatsTest, CountsOnlyOnceADateIsKnownAndKeepsCountingAcrossAnswers) {
  stats->addItem("wood", 5);
  EXPECT_TRUE(stats->getWeekData().empty());
  kelmora::Clocks::setTimeZoneOffset(0);
  answer(1773057600);  // Monday, week 11
  EXPECT_EQ(stats->getWeekData().at(11), 0);
  stats->addItem("wood");
  stats->addItem("bread", 2);
  answer(1773576000);  // the Sunday closing week 11 still counts to week 10
  stats->addItem("wood", 4);
  EXPECT_EQ(stats->getWeekData().at(11), 3);
  EXPECT_EQ(stats->getWeekData().at(10), 4);
  EXPECT_EQ(stats->getMonthData().at(3), 7);
}

// The record goes through JSON, whose keys come back as texts; the counts must be found under the
// same numbers again, and a load before any time answer counts nothing per week.
TEST_F(ColonyStatsTest, RecordRoundTripsThroughJsonUnderNumericKeys) {
  kelmora::Clocks::setTimeZoneOffset(0);
  answer(1773057600);
  stats->addItem("wood", 6);
  std::string text = kelmora::json::encode(stats->serialize());
  auto restored = std::make_shared<ColonyStats>();
  restored->initialize({});
  restored->deserialize(kelmora::json::decode(text));
  EXPECT_EQ(restored->getWeekData(), stats->getWeekData());
  EXPECT_EQ(restored->getMonthData(), stats->getMonthData());
  restored->addItem("wood");
  EXPECT_EQ(restored->getWeekData().at(11), 6);
  restored->handleEvent(SyncRequests::EVENTS::TIMESTAMP_UPDATED, {kelmora::json::decode(R"({"date_ts": 1773057600})")});
  restored->addItem("wood");
  EXPECT_EQ(restored->getWeekData().at(11), 7);
  EXPECT_EQ(restored->serialize()["weekData"][11], Value(7));

  // Bad entries are skipped; no record changes nothing; a record without maps empties them.
  restored->deserialize(kelmora::json::decode(R"({"weekData": {"3": 2, "x": 1, "4.5": 1, "5": "a", "1e300": 1}})"));
  EXPECT_EQ(restored->getWeekData(), (std::map<int, double>{{3, 2}}));
  EXPECT_TRUE(restored->getMonthData().empty());
  restored->deserialize(Value());
  EXPECT_EQ(restored->getWeekData().size(), 1u);
}

}  // namespace
}  // namespace korvane

// --- the leaderboard report, on the current player's ledger ----------------------------------------

namespace korvane::test {
namespace {

struct ColonyReportTest : ItemWorldTest {
  ColonyReportTest() {
    kelmora::config().set("starting_ship", Value::record({{"shipId", "scout"}, {"level", 1}, {"name", "Aurora"}}));
    game().fakeSync();
    game().setPlayer(std::make_shared<Player>());
    player()->setup();
    player()->setPermanentTrigger("merchant_was_presented");
    player()->setLocation(48.1, 11.6, "Munich", "DE");
    kelmora::Clocks::setTimeZoneOffset(0);
  }
  // The server's time answer, as the sync controller fires it.
  static void answer(double seconds) {
    kelmora::Events::instance().fire(SyncRequests::EVENTS::TIMESTAMP_UPDATED, Value::record({{"date_ts", seconds}}));
  }
  std::vector<kelmora::Args> reports() {
    std::vector<kelmora::Args> out;
    for (const auto& call : game().fakeSync()->calls()) {
      if (call.operation == "logColonyGoods") out.push_back(call.args);
    }
    return out;
  }
  static std::string text(const kelmora::Args& args) { return kelmora::json::encode(Value::list(args)); }
};

TEST_F(ColonyReportTest, EveryTimeAnswerReportsTheGoodsOfAllTimeTheMonthAndTheWeek) {
  economy().producedItem("dust");
  economy().producedItem("dust");
  EXPECT_TRUE(reports().empty()) << "no date yet";
  answer(1773576000);  // Sunday 15 March 2026, closing ISO week 11: week 10
  economy().producedItem("titanium");
  answer(1773576000 + 3600);
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(text(reports()[0]), R"(["Aurora",202603,202610,2,0,0,"Munich","DE"])")
      << "goods made before the first answer count in the total alone";
  EXPECT_EQ(text(reports()[1]), R"(["Aurora",202603,202610,3,1,1,"Munich","DE"])");
  EXPECT_EQ(economy().getColonyStats()->getWeekData().at(10), 1);

  player()->destroy();
  answer(1773576000 + 7200);
  EXPECT_EQ(reports().size(), 2u) << "a player gone no longer counts or reports";
}

TEST_F(ColonyReportTest, NothingIsSentWithoutTheMerchantMetOrTheShipyardDoneOrWithoutAShipName) {
  struct Case {
    const char* name;
    bool merchantMet;  // else the shipyard mission is done, when `shipyardDone`
    bool named;
    bool located;
    bool debug;
    const char* sent;  // nullptr: nothing
    bool shipyardDone = false;
  };
  for (const Case& c : {Case{"merchant never met", false, true, true, false, nullptr},
                        Case{"ship without a name", true, false, true, false, nullptr},
                        Case{"debug: an unnamed ship", true, false, true, true, R"(["dev_test",202603,202611,0,0,0,"Munich","DE"])"},
                        // No city and no country: the list ends with the week.
                        Case{"no location", true, true, false, false, R"(["Aurora",202603,202611,0,0,0])"},
                        Case{"debug: no location", true, true, false, true,
                             R"(["Aurora",202603,202611,0,0,0,"dev_city","dev_country"])"},
                        // Last: the quest stays done for the rest of the test.
                        Case{"shipyard mission done", false, true, true, false, R"(["Aurora",202603,202611,0,0,0,"Munich","DE"])", true}}) {
    SCOPED_TRACE(c.name);
    std::optional<kelmora::ScopedSwitch> debug;
    if (c.debug) debug.emplace("_DEBUG");
    kelmora::Value ship = Value::record({{"shipId", "scout"}, {"level", 1}});
    if (c.named) ship.set("name", "Aurora");
    kelmora::config().set("starting_ship", ship);
    player()->destroy();
    game().setPlayer(std::make_shared<Player>());
    player()->setup();
    if (c.merchantMet) player()->setPermanentTrigger("merchant_was_presented");
    if (c.shipyardDone)
      kelmora::AchievementService::instance().deserialize(
          Value::record({{"completedQuests", Value::record({{"mission_shipyard", true}})}}), Value());
    if (c.located) player()->setLocation(48.1, 11.6, "Munich", "DE");
    game().fakeSync()->clearCalls();
    answer(1773057600);  // Monday 9 March 2026, ISO week 11
    if (c.sent) {
      ASSERT_EQ(reports().size(), 1u);
      EXPECT_EQ(text(reports()[0]), c.sent);
    } else {
      EXPECT_TRUE(reports().empty());
    }
  }
}

}  // namespace
}  // namespace korvane::test
