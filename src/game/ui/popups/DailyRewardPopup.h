#pragma once
// The daily login reward: the day of the series the player is offered (its first argument).
// Until its calendar arrives it is a stand-in popup under its name that keeps the day.

#include "game/ui/popups/StandInPopup.h"

namespace korvane {

class DailyRewardPopup : public kelmora::Object, public StandInPopup {
  KEL_CLASS(DailyRewardPopup, "korvane.ui.popups.DailyRewardPopup", kelmora::Object)
 public:
  explicit DailyRewardPopup(const kelmora::Value& args = kelmora::Value::table())
      : StandInPopup("DailyRewardPopup", args), _day(args[1].asNumber(1)) {}
  double getDay() const { return _day; }

 protected:
  kelmora::ObjectPtr asObject() override { return sharedFrom(this); }

 private:
  double _day;
};

}  // namespace korvane
