#pragma once
// The ad services of a phone, recording: the offer-wall service answers its start at once, and a
// test answers placements, status queries and balances when it wants to; the rewarded-video
// service reports availability and ends videos when told. readyOfferWall makes the world's offer
// wall ready with ads unlocked, as on a phone after the unlocking quest.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/AdsController.h"
#include "game/core/GameWorld.h"
#include "game/core/Tapjoy.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/startup/PlatformBridges.h"

namespace korvane::fakes {

class AdServiceBridge : public kelmora::PlatformBridge {
  KEL_CLASS(AdServiceBridge, "korvane.fakes.AdServiceBridge", kelmora::PlatformBridge)
 public:
  struct Call {
    std::string operation;
    kelmora::Args args;
  };
  kelmora::Value invoke(const std::string& operation, const kelmora::Args& args) override {
    calls.push_back({operation, args});
    if (operation == "start" && answerStart && args.size() > 1) args[1].call({kelmora::Value(startSucceeds)});
    if (operation == "getPlacementStatus") return statusOf(args.empty() ? std::string() : args[0].asString());
    if (operation == "isRewardedVideoAvailable") return videoAvailable;
    if (operation == "getBalance" && !args.empty()) balanceAnswers.push_back(args[0]);
    if (operation == "queryPlacementStatus" && args.size() > 1) statusAnswers.push_back({args[0], args[1]});
    if (operation == "requestPlacement" && args.size() > 2) requests.push_back({args[0], args[1], args[2]});
    if (operation == "showRewardedVideo") videos.push_back(args);
    if (operation.rfind("set", 0) == 0 && operation.size() > 8 && operation.compare(operation.size() - 8, 8, "Callback") == 0) {
      callbacks[operation] = args.empty() ? kelmora::Value() : args[0];
    }
    return {};
  }

  // Operations called, in order; those with a first argument as "operation argument".
  std::vector<std::string> operations(bool withArgument = false) const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
      out.push_back(withArgument && !c.args.empty() && c.args[0].isString() ? c.operation + " " + c.args[0].asString()
                                                                            : c.operation);
    }
    return out;
  }
  std::size_t count(const std::string& operation) const {
    std::size_t n = 0;
    for (const auto& c : calls) n += c.operation == operation;
    return n;
  }
  // The placements requested, in order.
  std::vector<std::string> placements() const {
    std::vector<std::string> out;
    for (const auto& r : requests) out.push_back(r.placement.toString());
    return out;
  }

  // Answers the oldest balance query still open.
  void answerBalance(double balance) {
    if (balanceAnswers.empty()) return;
    kelmora::Value answer = balanceAnswers.front();
    balanceAnswers.erase(balanceAnswers.begin());
    answer.call({kelmora::Value(balance)});
  }
  // Answers the oldest status query still open.
  void answerStatus(bool status = true) {
    if (statusAnswers.empty()) return;
    auto [name, answer] = statusAnswers.front();
    statusAnswers.erase(statusAnswers.begin());
    answer.call({name, kelmora::Value(status)});
  }
  // The latest request: answered, then closed.
  void answerRequest(bool success) {
    if (!requests.empty()) requests.back().answered.call({requests.back().placement, kelmora::Value(success)});
  }
  void closeRequest() {
    if (!requests.empty()) requests.back().closed.call({});
  }
  void callCallback(const std::string& operation, const kelmora::Args& args = {}) {
    auto found = callbacks.find(operation);
    if (found != callbacks.end() && found->second.isFunction()) found->second.call(args);
  }

  kelmora::Value statusOf(const std::string& placement) const {
    for (const auto& s : statuses) {
      if (s == placement) return kelmora::Value(true);
    }
    return kelmora::Value(false);
  }

  struct Request {
    kelmora::Value placement, closed, answered;
  };
  std::vector<Call> calls;
  bool answerStart = true;
  bool startSucceeds = true;
  bool videoAvailable = false;
  std::vector<std::string> statuses;  // placements with content
  std::vector<kelmora::Value> balanceAnswers;
  std::vector<std::pair<kelmora::Value, kelmora::Value>> statusAnswers;
  std::vector<Request> requests;
  std::vector<kelmora::Args> videos;
  std::map<std::string, kelmora::Value> callbacks;
};

// Offers the bridge under a platform name ("TapjoyBridge.ios", "SupersonicBridge.android").
inline std::shared_ptr<AdServiceBridge> offerAdService(const std::string& platformName) {
  auto bridge = std::make_shared<AdServiceBridge>();
  kelmora::PlatformBridges::offer(platformName, bridge);
  kelmora::PlatformBridges::installAliases();
  return bridge;
}

// The world's offer wall started on a recording bridge, the offer wall this run's provider and ads
// unlocked; the calls of the start are forgotten.
inline std::shared_ptr<AdServiceBridge> readyOfferWall() {
  auto bridge = offerAdService("TapjoyBridge.ios");
  kelmora::config().set("supersonic_probability", 0);
  auto& world = GameWorld::instance();
  world.getAdsController()->setup(kelmora::Value::table());
  world.getAdsController()->unlock();
  bridge->calls.clear();
  bridge->requests.clear();
  bridge->statusAnswers.clear();
  bridge->balanceAnswers.clear();
  return bridge;
}

}  // namespace korvane::fakes
