#pragma once
// The goods the colony produces per calendar week and per calendar month. The date comes only
// from the server's time answers, so a new or restored object counts nothing per week or month
// until the first answer after its creation. The maps are keyed by week and month number without
// the year, and entries are never reset: the same number in a later year continues its count.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kelmora/foundation/events/Events.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class EconomyData;

class ColonyStats : public kelmora::Object, public kelmora::EventHandler {
  KEL_CLASS(ColonyStats, "korvane.game.ColonyStats", kelmora::Object)
 public:
  struct Date {
    int year = 0;
    int week = 0;  // ISO week, a Sunday counting to the week before
    int month = 0;
  };
  // The local calendar date of a time in seconds, on the injectable local time zone.
  static Date dateOf(double seconds);

  void initialize(std::weak_ptr<EconomyData> economy);
  // "timestamp_updated": the server's time answer, whose `date_ts` is the time in seconds. Takes
  // the date and sends the report.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  void addItem(const std::string& itemType, double count = 1);
  // Reports the colony's goods of all time, of the month and of the week to the colony
  // leaderboard, once the date is known and the player has met the merchant or finished the
  // shipyard mission, under the ship's name.
  void sendData();

  // {weekData, monthData}.
  kelmora::Value serialize() const;
  void deserialize(const kelmora::Value& data);

  std::optional<Date> getDate() const { return _date; }
  const std::map<int, double>& getWeekData() const { return _weekData; }
  const std::map<int, double>& getMonthData() const { return _monthData; }

 private:
  std::weak_ptr<EconomyData> _economy;
  std::optional<Date> _date;
  std::map<int, double> _weekData;
  std::map<int, double> _monthData;
};

}  // namespace korvane
