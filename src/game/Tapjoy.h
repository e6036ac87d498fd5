#pragma once
// The offer-wall and video-ad bridge; owned by GameController. Placements and events are only
// recorded until the advertising services arrive.

#include <string>

#include "game/CallLog.h"
#include "platform/core/Object.h"

namespace korvane {

class Tapjoy : public kelmora::Object, public CallLog {
  KEL_CLASS(Tapjoy, "korvane.game.Tapjoy", kelmora::Object)
 public:
  void requestAd(const kelmora::Value& placement) { record("requestAd", {placement}); }
  void trackEvent(const kelmora::Value& event, const kelmora::Value& p1, const kelmora::Value& p2,
                  const kelmora::Value& p3, const kelmora::Value& value) {
    record("trackEvent", {event, p1, p2, p3, value});
  }
};

}  // namespace korvane
