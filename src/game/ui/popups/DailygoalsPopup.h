#pragma once
// The daily goals popup: each goal with its progress and claim, and the main reward. Until it
// arrives it is a stand-in popup under its name; showing it opens the day's goals to counting.

#include "game/core/dailygoals/DailygoalsController.h"
#include "kelmora/foundation/events/Events.h"
#include "game/ui/popups/StandInPopup.h"

namespace korvane {

class DailygoalsPopup : public kelmora::Object, public StandInPopup {
  KEL_CLASS(DailygoalsPopup, "korvane.ui.popups.DailygoalsPopup", kelmora::Object)
 public:
  static constexpr const char* OPENED_EVENT = "opened_dailygoals";
  explicit DailygoalsPopup(const kelmora::Value& args = kelmora::Value::table()) : StandInPopup("DailygoalsPopup", args) {}

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override {
    auto* goals = dynamic_cast<DailygoalsController*>(GameWorld::instance().getDailygoalsController().get());
    if (goals && !goals->hasSeenDailygoals()) goals->setSeenDailygoals();
    StandInPopup::show(layer, args);
    kelmora::Events::instance().fire(OPENED_EVENT);
  }

 protected:
  kelmora::ObjectPtr asObject() override { return sharedFrom(this); }
};

}  // namespace korvane
