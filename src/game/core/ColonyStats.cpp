/*
 * Tallies produced goods under the current week and month and reports them when a time answer
 * arrives. The event sets the date first, then makes sure both entries exist, then sends; addItem
 * and sendData do nothing until that date is there. The all-time total is not kept here but read
 * from the ledger, which owns this object and is held weakly in return.
 */
#include "game/core/ColonyStats.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Clock.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.game.ColonyStats");

constexpr const char* MERCHANT_WAS_PRESENTED = "merchant_was_presented";
constexpr const char* SHIPYARD_QUEST = "mission_shipyard";

using namespace std::chrono;

// ISO-8601: weeks run Monday to Sunday; week 1 holds the year's first Thursday.
int isoWeek(sys_days day) {
  // The library counts Sunday as 0, so this shift makes Monday 0 and Sunday 6.
  unsigned mondayBased = (weekday(day).c_encoding() + 6) % 7;
  // Thursday decides which year a week belongs to: from a Monday this goes 3 days forward, from a
  // Sunday 3 days back.
  sys_days thursday = day + days(3 - static_cast<int>(mondayBased));
  year_month_day ymd(thursday);
  sys_days firstOfYear = sys_days(ymd.year() / January / 1);
  // The year is the Thursday's, not the day's own. A Thursday on 4 January is 3 days in, and 3 / 7
  // + 1 gives week 1; one on 8 January gives week 2.
  return static_cast<int>((thursday - firstOfYear).count() / 7) + 1;
}

// A record's numeric keys come back from JSON as texts; both forms give the number.
std::map<int, double> countsOf(const Value& map) {
  std::map<int, double> out;
  auto t = map.tablePtr();
  if (!t) return out;
  t->forEach([&](const Value& key, const Value& count) {
    std::optional<double> number;
    if (key.isNumber()) number = key.asNumber();
    else if (key.isString()) {
      try {
        std::size_t used = 0;
        double n = std::stod(key.asString(), &used);
        // Text with anything after the number, such as "12a", is refused, as stod alone would read
        // it as 12.
        if (used == key.asString().size()) number = n;
      } catch (...) {
      }
    }
    // The floor test refuses fractions and also NaN, which is unequal to itself; the range test
    // must come before the cast to int below, which is undefined for values that do not fit.
    if (!number || *number != std::floor(*number) || std::fabs(*number) > std::numeric_limits<int>::max() || !count.isNumber()) {
      log->warn("an entry that is no week or month count is skipped");
      return;
    }
    out[static_cast<int>(*number)] = count.asNumber();
  });
  return out;
}

Value mapOf(const std::map<int, double>& counts) {
  Value out = Value::table();
  for (const auto& [key, count] : counts) out.set(key, count);
  return out;
}

}  // namespace

ColonyStats::Date ColonyStats::dateOf(double seconds) {
  // The zone offset is added before rounding down to days, so the day changes at local midnight.
  auto local = static_cast<std::int64_t>(std::floor(seconds)) + kelmora::Clocks::timeZoneOffset();
  sys_days day = floor<days>(sys_seconds(std::chrono::seconds(local)));
  year_month_day ymd(day);
  int week = isoWeek(day);
  // ISO puts a Sunday at the end of its week, and here it counts one week lower: a Sunday in ISO
  // week 10 gives 9.
  if (weekday(day) == Sunday) --week;
  // Sunday 8 January 2023 lies in ISO week 1 and drops to 0, so it takes the week of 31 December
  // 2022, which is 52.
  if (week < 1) week = isoWeek(sys_days(ymd.year() / January / 1) - days(1));
  return {static_cast<int>(ymd.year()), week, static_cast<int>(static_cast<unsigned>(ymd.month()))};
}

void ColonyStats::initialize(std::weak_ptr<EconomyData> economy) {
  _economy = std::move(economy);
  _weekData.clear();
  _monthData.clear();
}

void ColonyStats::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != SyncRequests::EVENTS::TIMESTAMP_UPDATED) return;
  Value answer = args.empty() ? Value() : args[0];
  Value ts = answer["date_ts"];
  // An answer without a numeric date_ts falls back on the device clock.
  double seconds = ts.isNumber() ? ts.asNumber() : kelmora::Clocks::device().now();
  _date = dateOf(seconds);
  // try_emplace adds a zero for a new week or month and leaves a restored count as it is.
  _weekData.try_emplace(_date->week, 0);
  _monthData.try_emplace(_date->month, 0);
  sendData();
}

void ColonyStats::sendData() {
  if (!_date || !GameWorld::exists()) return;
  GameWorld& game = GameWorld::instance();
  const auto& player = game.getPlayer();
  auto* sync = game.getSyncRequests();
  if (!player || !sync) return;
  if (!kelmora::AchievementService::instance().isQuestCompleted(SHIPYARD_QUEST) &&
      !player->getPermanentTrigger(MERCHANT_WAS_PRESENTED).truthy()) {
    return;
  }
  Value name = player->getShipConfig()["name"];
  const bool debug = kelmora::Switches::debug();
  if (!name.isString()) {
    if (!debug) return;
    name = "dev_test";
  }
  const Value& location = player->getLocation();
  auto place = [&](int index, const char* stand) {
    Value v = location[index];
    return v.isNil() && debug ? Value(stand) : v;
  };
  // Binding the locked pointer to a reference keeps the ledger alive until the function ends; an
  // expired one reports a total of 0.
  const auto& economy = _economy.lock();
  const double total = economy ? economy->getNumProducedItems() : 0;
  // Year and number are packed into one figure: March 2024 is 202403, and week 9 of that year is
  // 202409.
  sync->logColonyGoods(name, _date->year * 100 + _date->month, _date->year * 100 + _date->week, total,
                       _monthData[_date->month], _weekData[_date->week], place(3, "dev_city"), place(4, "dev_country"));
}

void ColonyStats::addItem(const std::string&, double count) {
  if (!_date) return;
  _weekData[_date->week] += count;
  _monthData[_date->month] += count;
}

Value ColonyStats::serialize() const {
  Value out = Value::table();
  out.set("weekData", mapOf(_weekData));
  out.set("monthData", mapOf(_monthData));
  return out;
}

void ColonyStats::deserialize(const Value& data) {
  // Data that is no table leaves the counts alone, while a table lacking one of the maps empties
  // that count.
  if (!data.isTable()) return;
  _weekData = countsOf(data["weekData"]);
  _monthData = countsOf(data["monthData"]);
}

}  // namespace korvane
