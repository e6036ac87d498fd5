/*
 * Pins the exact text that the number and time formatters produce, mostly through tables of input
 * and expected output run in a loop. Each failing row prints its input, so a broken case can be
 * found without counting rows. One test swaps in localized unit texts through the shared
 * Localization instance, while the others expect the built-in ones.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/tools/FormatHelpers.h"

using namespace kelmora;

// The sign takes no part in the grouping, so -999 gains no comma, and text in exponent form such
// as 1e+20 is left ungrouped.
TEST(FormatHelpers, CommaValueGroupsTheWholePart) {
  struct Case {
    double amount;
    const char* text;
  } cases[] = {
      {0, "0"},           {999, "999"},        {1000, "1,000"},       {1234567, "1,234,567"},
      {-1234567.5, "-1,234,567.5"},            {-999, "-999"},        {123456, "123,456"},
      {0.125, "0.125"},   {1e20, "1e+20"},
  };
  for (const auto& c : cases) EXPECT_EQ(_::commaValue(c.amount), c.text) << c.amount;
}

// Zero takes the plural, but other amounts up to 1 take the singular, including 0.5 and -3.
TEST(FormatHelpers, FormatPlural) {
  EXPECT_EQ(_::formatPlural(0, "item", "items"), "items");
  EXPECT_EQ(_::formatPlural(1, "item", "items"), "item");
  EXPECT_EQ(_::formatPlural(0.5, "item", "items"), "item");
  EXPECT_EQ(_::formatPlural(-3, "item", "items"), "item");
  EXPECT_EQ(_::formatPlural(2, "item", "items"), "items");
}

TEST(FormatHelpers, RoundToMillionPicksTheLargestUnit) {
  struct Case {
    double amount;
    std::optional<double> decimals;
    Value result;
  } cases[] = {
      {1500, {}, "1.5K"},
      {2000000, {}, "2M"},
      {999, {}, 999},
      {999.9, {}, 999},
      {999.9, 0, 1000},
      {-5000, {}, -5000},
      {1234567, {}, "1.2M"},
      {1234567, 2, "1.23M"},
      {999950, {}, "1000K"},
      {3e9, {}, "3B"},
      {4.5e12, {}, "4.5T"},
      {5e15, {}, "5q"},
      {6e18, {}, "6Q"},
      {7e21, {}, "7s"},
      {8e24, {}, "8S"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_::roundToMillion(c.amount, {}, c.decimals), c.result) << c.amount;
  }
  _::RoundMultipliers m;
  m.million = 10;
  // With the threshold at ten million, 5e6 falls back to thousands, yet 5e7 is still divided by
  // one million.
  EXPECT_EQ(_::roundToMillion(5e6, m), Value("5000K")) << "the multiplier moves only the threshold";
  EXPECT_EQ(_::roundToMillion(5e7, m), Value("50M"));
  EXPECT_EQ(_::roundToBigNumber(9999), Value(9999));
  EXPECT_EQ(_::roundToBigNumber(12340), Value("12.34K"));
}

TEST(FormatHelpers, UnitTextsFollowLoadedTexts) {
  // Only two texts are replaced, so the seconds in "1 min 30s" keep their default form.
  // ShortAndLongTime expects "1m 30s", so these texts must not outlive this test.
  Localization::instance().loadLocalization(Value::record(
      {{"en", Value::record({{"ROUNDED_THOUSAND", Value::record({{"value", "${amount} k"}})},
                             {"SHORTTIME_MINUTES", Value::record({{"value", "${minutes} min"}})}})}}));
  EXPECT_EQ(_::roundToMillion(1500), Value("1.5 k"));
  EXPECT_EQ(_::shortTime(90), "1 min 30s");
  EXPECT_EQ(Localization::instance().liveStringCount(), 0u) << "the helpers hand out plain text";
}

// Seconds are rounded before they are split, so 59.5 carries into "01:00". The leading section
// takes the overflow: 7200 in two sections is "120:00". Negative, empty and NaN input all give
// zeros.
TEST(FormatHelpers, SimpleTime) {
  struct Case {
    Value seconds;
    int sections;
    const char* text;
  } cases[] = {
      {3661, 3, "01:01:01"},   {59.5, 2, "01:00"},        {360000, 3, "100:00:00"},
      {-5, 3, "00:00:00"},     {Value(), 3, "00:00:00"},  {7200, 2, "120:00"},
      {65, 1, "65"},           {0.4, 2, "00:00"},         {59.4, 3, "00:00:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(_::simpleTime(c.seconds, c.sections), c.text) << c.seconds.toString();
  EXPECT_EQ(_::simpleTime(90.0, 2), "01:30");
  EXPECT_EQ(_::simpleTime(std::nan(""), 2), "00:00");
}

// At most two units are shown, so 90001 drops its last second. A remainder of 0.5 still adds a
// part, which is then cut to "0s".
TEST(FormatHelpers, ShortAndLongTime) {
  struct Case {
    double seconds;
    const char* text;
  } shortCases[] = {
      {0, "0s"},      {-4, "0s"},        {45.9, "45s"},   {90, "1m 30s"},   {60, "1m"},
      {60.5, "1m 0s"}, {3600, "1h"},     {3660, "1h 1m"}, {86400, "1d"},    {90001, "1d 1h"},
  };
  for (const auto& c : shortCases) EXPECT_EQ(_::shortTime(c.seconds), c.text) << c.seconds;
  // A larger unit starts only past its boundary: 60 stays in seconds, 61 becomes one minute.
  Case longCases[] = {
      {5, "5 second(s) ago"},         {60, "60 second(s) ago"},   {61, "1 minute(s) ago"},
      {3600, "60 minute(s) ago"},     {7300, "2 hour(s) ago"},    {86401, "1 day(s) ago"},
      {2592000, "30 day(s) ago"},     {2592001, "1 month(s) ago"},
  };
  for (const auto& c : longCases) EXPECT_EQ(_::longTime(c.seconds), c.text) << c.seconds;
}

// The width is a minimum, so longer numbers are never cut.
TEST(FormatHelpers, Pad) {
  EXPECT_EQ(_::pad(7, 2), "07");
  EXPECT_EQ(_::pad(123, 2), "123");
  EXPECT_EQ(_::pad(5, 4, " "), "   5");
  EXPECT_EQ("stage_" + _::pad(3, 2), "stage_03");
}
