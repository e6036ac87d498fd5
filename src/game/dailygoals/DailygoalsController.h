#pragma once
// The daily goals: a new set of goals each day, the main reward and the badge count. Every colony
// load builds a new one from the colony record's "dailygoals". Until the goals arrive it keeps
// the record as loaded and gives it back, counts its ticks, makes no goal and has none unseen.

#include "game/CallLog.h"
#include "game/Updatable.h"
#include "kelmora/achievements/Achievement.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class DailygoalsController : public kelmora::Object, public Updatable, public CallLog {
  KEL_CLASS(DailygoalsController, "korvane.dailygoals.DailygoalsController", kelmora::Object)
 public:
  // Makes a new day's goals once the game time reaches the current goals' end.
  void update(double /*dt*/) override { ++_updates; }
  int getUpdateCount() const { return _updates; }
  // The goal of that id built from its entry of the daily-goal configuration; none until the
  // goals arrive.
  kelmora::AchievementPtr createGoal(const std::string& id, const kelmora::Value& cfg) {
    record("createGoal", {id, cfg});
    return nullptr;
  }
  int getUnseenDailygoalsCount() const { return 0; }

  kelmora::Value serialize() const {
    return kelmora::Value::record({{"claimedMainReward", _record["claimedMainReward"]},
                                   {"mainReward", _record["mainReward"]},
                                   {"seenDailygoalsCount", _record["seenDailygoalsCount"]},
                                   {"seenDailygoals", _record["seenDailygoals"]},
                                   {"dailygoalsEndtime", _record["dailygoalsEndtime"]}});
  }
  // Nothing without a record.
  void deserialize(const kelmora::Value& record) {
    if (record.isTable()) _record = record;
  }

 private:
  kelmora::Value _record = kelmora::Value::table();
  int _updates = 0;
};

}  // namespace korvane
