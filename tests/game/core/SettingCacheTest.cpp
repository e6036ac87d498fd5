// Settings kept between per-frame reads follow the configuration tree: a write anywhere on a
// read's path, a new tree, or a table that answers missing keys itself shows at the next read.
#include <gtest/gtest.h>

#include "game/core/FtueSpeed.h"
#include "game/core/CoreTestSupport.h"
#include "game/core/SettingCache.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

using kelmora::config;

struct SettingCacheTest : WorldTest {};

TEST_F(SettingCacheTest, ARootSettingFollowsWritesAndANewTree) {
  RootSetting period("resident_hunger_period", 260);
  config().set("resident_hunger_period", 100);
  EXPECT_EQ(period.get(), 100);
  EXPECT_EQ(period.get(), 100);
  config().set("resident_hunger_period", 50);
  EXPECT_EQ(period.get(), 50);
  // Another key written still reads the setting right.
  config().set("idling_duration", 7);
  EXPECT_EQ(period.get(), 50);
  config().set("resident_hunger_period", Value());
  EXPECT_EQ(period.get(), 260);
  config().set("resident_hunger_period", "soon");
  EXPECT_EQ(period.get(), 260);

  config().set("resident_hunger_period", 20);
  EXPECT_EQ(period.get(), 20);
  kelmora::Config::rebuild();
  EXPECT_EQ(period.get(), 260);
  config().set("resident_hunger_period", 30);
  EXPECT_EQ(period.get(), 30);
}

TEST_F(SettingCacheTest, TheFtueMultipliersFollowEditsInsideTheList) {
  config().set("ftue_speed_multipliers",
               kelmora::json::decode(R"([{"population": 10, "multiplier": 1.5}, {"population": 0, "multiplier": 2}])"));
  EXPECT_EQ(ftueSpeedMultiplier(11), 1.5);
  EXPECT_EQ(ftueSpeedMultiplier(5), 2);
  EXPECT_EQ(ftueSpeedMultiplier(0), 1);

  Value list = config()["ftue_speed_multipliers"];
  list[1].set("multiplier", 1.25);
  EXPECT_EQ(ftueSpeedMultiplier(11), 1.25);
  list[2].set("population", 6);
  EXPECT_EQ(ftueSpeedMultiplier(5), 1);
  list.append(Value::record({{"population", 2}, {"multiplier", 3}}));
  EXPECT_EQ(ftueSpeedMultiplier(5), 3);
  // An entry that is no record counts as population 0 with no speed-up.
  list.set(1, "broken");
  EXPECT_EQ(ftueSpeedMultiplier(11), 1);

  config().set("ftue_speed_multipliers", Value());
  EXPECT_EQ(ftueSpeedMultiplier(11), 1);
}

TEST_F(SettingCacheTest, ATableThatAnswersMissingKeysIsAskedAtEveryRead) {
  int asked = 0;
  Value list = kelmora::json::decode(R"([{"population": 0}])");
  list[1].tablePtr()->setIndexFallback([&asked](const kelmora::Table&, const Value& key) {
    ++asked;
    return key == Value("multiplier") ? Value(1.0 + asked) : Value();
  });
  config().set("ftue_speed_multipliers", list);
  EXPECT_EQ(ftueSpeedMultiplier(1), 2);
  EXPECT_EQ(ftueSpeedMultiplier(1), 3);
  EXPECT_EQ(asked, 2);

  double answer = 3;
  config().tablePtr()->setIndexFallback([&answer](const kelmora::Table&, const Value&) { return Value(answer); });
  RootSetting missing("no_such_setting", -1);
  EXPECT_EQ(missing.get(), 3);
  answer = 4;
  EXPECT_EQ(missing.get(), 4);
  config().tablePtr()->setIndexFallback({});
  EXPECT_EQ(missing.get(), -1);
}

}  // namespace
}  // namespace korvane::test
