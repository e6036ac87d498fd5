#pragma once
// Number and duration texts of the `_` namespace: digit grouping, short big numbers ("1.5K",
// "2M"), clock texts ("01:05"), and short and long duration phrases. The words come from the
// localisation keys below (English defaults), so loaded texts replace them:
//   ROUNDED_THOUSAND "${amount}K" ... ROUNDED_SEPTILLION "${amount}S",
//   LONGTIME_SECONDS "${time} second(s) ago" ... LONGTIME_MONTHS,
//   SHORTTIME_SECONDS "${seconds}s", SHORTTIME_MINUTES "${minutes}m", SHORTTIME_HOURS "${hours}h",
//   SHORTTIME_DAYS "${days}d".
// Numbers are written as formatNumber writes them (1.5, 2).

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace kelmora::_ {

// "," between every group of three digits of the whole part (1,234,567; -1,234,567.5).
std::string commaValue(double amount);
// plural for 0 and above 1, else singular.
std::string formatPlural(double amount, std::string_view singular, std::string_view plural);

// Thresholds of the units are 10^3k times these; the divisors stay 10^3k.
struct RoundMultipliers {
  double thousand = 1;
  double million = 1;
  double billion = 1;
  double trillion = 1;
  double quadrillion = 1;
  double quintillion = 1;
};
// The amount divided down to the largest unit whose threshold it reaches and rounded half up to
// `decimals` (default 1), as the unit's text ("1.5K"); rounding never moves to the next unit
// (999950 gives "1000K"). Below every threshold (and for negative amounts) a number: rounded to
// `decimals` when given, else rounded down to a whole number.
Value roundToMillion(double amount, const RoundMultipliers& multipliers = {},
                     std::optional<double> decimals = std::nullopt);
// Thousands only from 10,000; decimals default to 2.
Value roundToBigNumber(double amount, std::optional<double> decimals = std::nullopt);

// A clock text of the time rounded to whole seconds (a missing, NaN or non-positive time is 0):
// 3 or more sections "hh:mm:ss" (hours grow past two digits), 2 sections "mm:ss" (minutes not
// wrapped), otherwise "ss" of the total seconds.
std::string simpleTime(double seconds, int sections);
std::string simpleTime(const Value& seconds, int sections);
// Up to two fields, the second whenever the remainder is not exactly zero: "45s", "1m 30s",
// "1h", "1d 1h".
std::string shortTime(double seconds);
// "3 hour(s) ago": months (30 days), days, hours, minutes or seconds, each above its unit.
std::string longTime(double seconds);
// The text form of number with `ch` put in front until it has `digits` characters; longer texts
// are not cut.
std::string pad(const Value& number, int digits, std::string_view ch = "0");

}  // namespace kelmora::_
