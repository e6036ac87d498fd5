/*
 * Turns amounts and durations into display text: grouped digits, plural forms, abbreviated large
 * numbers, clock times and elapsed times. Localized texts go through liveText or plainText, which
 * put one value into a record shared by the thread and fill a template from it. The unit pickers
 * test from one end of their scale to the other and take the first match, so the order of their
 * tests matters.
 */
#include "kelmora/foundation/tools/FormatHelpers.h"

#include <cmath>
#include <cstdio>

#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/TextTemplates.h"
#include "kelmora/foundation/tools/MathHelpers.h"

namespace kelmora::_ {

namespace {

// The placeholder values of the current call (amount, time, seconds, ...).
Value& scratch() {
  // One table per thread, reused from call to call, so threads do not overwrite each other's
  // values.
  static thread_local Value record = Value::table();
  return record;
}

std::string liveText(std::string_view key, std::string_view def, std::string_view field, double value) {
  Value& values = scratch();
  // Without this, the field of an earlier call, such as "amount", would still be there when a
  // "time" text is filled.
  values.tablePtr()->clear();
  values.set(Value(field), value);
  return _format(_T(key, def), values);
}

std::string plainText(std::string_view key, std::string_view def, std::string_view field, double value) {
  Value& values = scratch();
  values.tablePtr()->clear();
  values.set(Value(field), value);
  Value text = _T(key, def, "", Localization::PARAM::NoCreate);
  return fillTemplate(text.asString(), values);
}

// threshold times multiplier decides when a unit starts to be used; divisor alone scales the
// number shown. Raising a multiplier delays the unit without changing its values.
struct Unit {
  double threshold;
  double RoundMultipliers::*multiplier;  // null: no multiplier
  double divisor;
  const char* key;
  const char* def;
};

}  // namespace

std::string commaValue(double amount) {
  std::string text = formatNumber(amount);
  std::size_t begin = (!text.empty() && text[0] == '-') ? 1 : 0;
  // Only the leading run of digits is grouped. Sign, fraction and any other tail are put back
  // untouched, and a text without leading digits comes out as it was.
  std::size_t end = begin;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  std::string whole = text.substr(begin, end - begin);
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: 1234567 has 7 digits, so at i =
    // 1 (6 left) and i = 4 (3 left), giving 1,234,567. The test i > 0 keeps 123456 from starting
    // with a comma.
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  return text.substr(0, begin) + grouped + text.substr(end);
}

std::string formatPlural(double amount, std::string_view singular, std::string_view plural) {
  // Zero and amounts above 1 take the plural; the rest, such as 1, 0.5 or a negative amount, take
  // the singular.
  return std::string((amount == 0 || amount > 1) ? plural : singular);
}

Value roundToMillion(double amount, const RoundMultipliers& multipliers, std::optional<double> decimals) {
  static const Unit kUnits[] = {
      {1e24, nullptr, 1e24, "ROUNDED_SEPTILLION", "${amount}S"},
      {1e21, nullptr, 1e21, "ROUNDED_SEXTILLION", "${amount}s"},
      {1e18, &RoundMultipliers::quintillion, 1e18, "ROUNDED_QUINTILLION", "${amount}Q"},
      {1e15, &RoundMultipliers::quadrillion, 1e15, "ROUNDED_QUADRILLION", "${amount}q"},
      {1e12, &RoundMultipliers::trillion, 1e12, "ROUNDED_TRILLION", "${amount}T"},
      {1e9, &RoundMultipliers::billion, 1e9, "ROUNDED_BILLION", "${amount}B"},
      {1e6, &RoundMultipliers::million, 1e6, "ROUNDED_MILLION", "${amount}M"},
      {1e3, &RoundMultipliers::thousand, 1e3, "ROUNDED_THOUSAND", "${amount}K"},
  };
  // Largest unit first, as the first threshold reached wins. With a multiplier of 1, 1234567
  // passes 1e6, is divided to 1.234567, and is shown with one decimal as 1.2 in the million text.
  for (const Unit& u : kUnits) {
    double threshold = u.threshold * (u.multiplier ? multipliers.*(u.multiplier) : 1.0);
    if (amount >= threshold) {
      double shown = math::round(amount / u.divisor, decimals.value_or(1));
      return Value(liveText(u.key, u.def, "amount", shown));
    }
  }
  // Below every threshold the result is a number, not text, so callers must expect both. Without
  // decimals it is rounded down: 999.9 gives 999.
  if (decimals) return math::round(amount, *decimals);
  return std::floor(amount);
}

Value roundToBigNumber(double amount, std::optional<double> decimals) {
  RoundMultipliers m;
  // Thousands start at 10000 instead of 1000: 9999 stays a number, while 12340 is shown as 12.34
  // thousand.
  m.thousand = 10;
  return roundToMillion(amount, m, decimals.value_or(2));
}

std::string simpleTime(double seconds, int sections) {
  double t = (seconds > 0) ? std::floor(seconds + 0.5) : 0;  // NaN is not above 0 either
  long long total = static_cast<long long>(t);
  // m counts all minutes, not those within the hour. For 3725 seconds h is 1 and m is 62, so three
  // sections give 01:02:05, two give 62:05 and one gives 3725.
  long long h = total / 3600, m = total / 60;
  char buf[64];
  if (sections >= 3) {
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", h, m - 60 * h, total - 60 * m);
  } else if (sections == 2) {
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", m, total - 60 * m);
  } else {
    std::snprintf(buf, sizeof buf, "%02lld", total);
  }
  return buf;
}

std::string simpleTime(const Value& seconds, int sections) {
  return simpleTime(seconds.isNumber() ? seconds.asNumber() : 0.0, sections);
}

std::string shortTime(double seconds) {
  double t = (seconds > 0) ? seconds : 0;
  struct Field {
    double size;
    const char* key;
    const char* def;
    const char* name;
  };
  static const Field kSeconds{1, "SHORTTIME_SECONDS", "${seconds}s", "seconds"};
  static const Field kMinutes{60, "SHORTTIME_MINUTES", "${minutes}m", "minutes"};
  static const Field kHours{3600, "SHORTTIME_HOURS", "${hours}h", "hours"};
  static const Field kDays{86400, "SHORTTIME_DAYS", "${days}d", "days"};
  auto write = [](const Field& f, double amount) { return plainText(f.key, f.def, f.name, std::floor(amount / f.size)); };
  auto two = [&](const Field& big, const Field& small) {
    double whole = std::floor(t / big.size);
    // For t = 3725 in hours and minutes, whole is 1 and rest is 125, which gives 1 hour and 2
    // minutes; the last 5 seconds are dropped. Exactly 3600 leaves no rest, so only the hour is
    // written.
    std::string text = write(big, t);
    double rest = t - whole * big.size;
    if (rest != 0) text += " " + write(small, rest);
    return text;
  };
  if (t < 60) return write(kSeconds, t);
  if (t < 3600) return two(kMinutes, kSeconds);
  if (t < 86400) return two(kHours, kMinutes);
  return two(kDays, kHours);
}

std::string longTime(double seconds) {
  // The comparisons are strict, so a limit itself still belongs to the smaller unit: 60 reads as
  // 60 seconds and 61 as 1 minute. A month counts as 30 days, 2592000 seconds.
  if (seconds > 2592000) return liveText("LONGTIME_MONTHS", "${time} month(s) ago", "time", std::floor(seconds / 2592000));
  if (seconds > 86400) return liveText("LONGTIME_DAYS", "${time} day(s) ago", "time", std::floor(seconds / 86400));
  if (seconds > 3600) return liveText("LONGTIME_HOURS", "${time} hour(s) ago", "time", std::floor(seconds / 3600));
  if (seconds > 60) return liveText("LONGTIME_MINUTES", "${time} minute(s) ago", "time", std::floor(seconds / 60));
  return liveText("LONGTIME_SECONDS", "${time} second(s) ago", "time", std::floor(seconds));
}

std::string pad(const Value& number, int digits, std::string_view ch) {
  std::string text = number.toString();
  std::string out;
  // Adds ch once per missing place: "7" with 3 digits and "0" becomes "007". A text already long
  // enough is returned whole, never cut.
  for (int i = static_cast<int>(text.size()); i < digits; ++i) out += ch;
  return out + text;
}

}  // namespace kelmora::_
