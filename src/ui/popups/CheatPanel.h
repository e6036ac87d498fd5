#pragma once
// The developer's cheat panel, which exists only with the cheat switch. Its cheats arrive with
// the popups; until then the production cheat is off.

#include "platform/core/Object.h"

namespace korvane {

class CheatPanel : public kelmora::Object {
  KEL_CLASS(CheatPanel, "korvane.ui.popups.CheatPanel", kelmora::Object)
 public:
  bool isProductionMultiplierEnabled() const { return false; }
  // Production durations are divided by it while the cheat is on.
  double getProductionMultiplier() const { return 5; }
};

}  // namespace korvane
