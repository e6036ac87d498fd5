#pragma once
// The offer-wall and video-ad bridge; owned by the game root. Placements and events are only
// recorded until the advertising services arrive.

#include <functional>
#include <string>

#include "game/core/CallLog.h"
#include "platform/core/Object.h"

namespace korvane {

class Tapjoy : public kelmora::Object, public CallLog {
  KEL_CLASS(Tapjoy, "korvane.game.Tapjoy", kelmora::Object)
 public:
  void requestAd(const kelmora::Value& placement) { record("requestAd", {placement}); }
  // Shows the placement when the service is ready; without the service it does nothing and
  // never calls back.
  void requestAd(const kelmora::Value& placement, std::function<void(const kelmora::Value&)> /*onClose*/,
                 std::function<void(bool)> /*onResult*/) {
    record("requestAd", {placement});
  }
  // Whether the placement has content ready; nothing without the service.
  kelmora::Value getStatus(const kelmora::Value& /*placement*/) const { return {}; }
  void queryAd(const kelmora::Value& placement) { record("queryAd", {placement}); }
  void trackEvent(const kelmora::Value& event, const kelmora::Value& p1, const kelmora::Value& p2,
                  const kelmora::Value& p3, const kelmora::Value& value) {
    record("trackEvent", {event, p1, p2, p3, value});
  }
  // Asks for the credits the offer wall holds for the player; the answer comes later, and only
  // where the platform has the service, so here it never comes.
  void queryBalance(std::function<void(double balance)> answer) {
    record("queryBalance");
    _pendingBalance = std::move(answer);
  }
  // Test seam until the service exists: answers the pending balance query.
  void answerBalanceForTest(double balance) {
    if (auto answer = std::move(_pendingBalance)) answer(balance);
  }

 private:
  std::function<void(double)> _pendingBalance;
};

}  // namespace korvane
