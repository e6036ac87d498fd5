// The colony's goods per calendar week and month: the dates of the server's time answers, the
// counting and the record.
#include "game/ColonyStats.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/SyncController.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"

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
    stats->handleEvent(SyncController::EVENTS::TIMESTAMP_UPDATED, {a});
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
  restored->handleEvent(SyncController::EVENTS::TIMESTAMP_UPDATED, {kelmora::json::decode(R"({"date_ts": 1773057600})")});
  restored->addItem("wood");
  EXPECT_EQ(restored->getWeekData().at(11), 7);
  EXPECT_EQ(restored->serialize()["weekData"][11], Value(7));

  // Bad entries are skipped; no record changes nothing; a record without maps empties them.
  restored->deserialize(kelmora::json::decode(R"({"weekData": {"3": 2, "x": 1, "4.5": 1, "5": "a"}})"));
  EXPECT_EQ(restored->getWeekData(), (std::map<int, double>{{3, 2}}));
  EXPECT_TRUE(restored->getMonthData().empty());
  restored->deserialize(Value());
  EXPECT_EQ(restored->getWeekData().size(), 1u);
}

}  // namespace
}  // namespace korvane
