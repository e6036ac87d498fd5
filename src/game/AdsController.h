#pragma once
// Picks this run's advertising provider; owned by GameController. Until the advertising services
// arrive, setup is only recorded and the offer wall is never the provider.

#include "game/CallLog.h"
#include "platform/core/Object.h"

namespace korvane {

class AdsController : public kelmora::Object, public CallLog {
  KEL_CLASS(AdsController, "korvane.game.AdsController", kelmora::Object)
 public:
  void setup() { record("setup"); }
  bool isProviderTapjoy() const { return false; }
};

}  // namespace korvane
