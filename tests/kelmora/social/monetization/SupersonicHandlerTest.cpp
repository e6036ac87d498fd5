// The rewarded-video handler's iOS offer wall and its music, on a recording service bridge.
#include "kelmora/social/monetization/SupersonicHandler.h"

#include <gtest/gtest.h>

#include <map>

#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/AudioService.h"

namespace kelmora {
namespace {

// Keeps the callbacks the handler installs, to call them as the service would.
class ServiceBridge : public PlatformBridge {
  KEL_CLASS(ServiceBridge, "kelmora.test.SupersonicServiceBridge", PlatformBridge)
 public:
  Value invoke(const std::string& operation, const Args& args) override {
    // Operations that only install a callback are recorded too, so the exact lists and counts
    // checked below include them.
    operations.push_back(operation);
    // Callbacks are kept by operation name, so installing again under the same name replaces the
    // earlier one and fire reaches only the latest.
    if (!args.empty() && args[0].isFunction()) callbacks[operation] = args[0];
    return {};
  }
  // A name with no callback installed is passed over silently. A test must therefore check an
  // effect of the call, not just make it.
  void fire(const std::string& operation, const Args& args = {}) {
    if (callbacks.count(operation)) callbacks[operation].call(args);
  }
  std::vector<std::string> operations;
  std::map<std::string, Value> callbacks;
};

// Call this before SupersonicHandler::create(): the tests expect the offered name to decide the
// variant, ".ios" giving SupersonicHandlerIOS and ".android" giving SupersonicHandlerAndroid. The
// returned bridge is the same object the platform registry was given, so the tests can read its
// records.
std::shared_ptr<ServiceBridge> offer(const std::string& platformName) {
  auto bridge = std::make_shared<ServiceBridge>();
  PlatformBridges::offer(platformName, bridge);
  PlatformBridges::installAliases();
  return bridge;
}

TEST(SupersonicHandler, TheIOSOfferWallCallsTheCallersBackAndGivesTheMusicBackOnce) {
  auto service = offer("SupersonicBridge.ios");
  auto handler = SupersonicHandler::create();
  ASSERT_TRUE(std::dynamic_pointer_cast<SupersonicHandlerIOS>(handler->getRealHandler()));
  std::vector<std::string> heard;
  auto& variant = *handler->getRealHandler();
  // These two callbacks stay on the variant, apart from the pair passed to openOfferwall; each
  // event has to reach both.
  variant.setOfferwallClosedCallback([&heard] { heard.push_back("installed closed"); });
  variant.setOfferwallCreditsReceivedCallback([&heard](const Value& c) { heard.push_back("installed " + c.toString()); });
  auto& audio = AudioService::instance();
  // The pause checks below prove something only if the music is switched on to begin with.
  ASSERT_TRUE(audio.isMusicOn());
  handler->openOfferwall([&heard] { heard.push_back("closed"); },
                         [&heard](const Value& c) { heard.push_back("credits " + c.toString()); });
  EXPECT_EQ(service->operations.back(), "showOfferwall");
  EXPECT_TRUE(audio.isPaused());
  service->fire("setOfferwallCreditsReceivedCallback", {Value(5)});
  service->fire("setOfferwallClosedCallback");
  // For each event the caller's callback runs before the installed one. The credits come first
  // only because they were fired first.
  EXPECT_EQ(heard, (std::vector<std::string>{"credits 5", "installed 5", "closed", "installed closed"}));
  EXPECT_FALSE(audio.isPaused());

  // A second close pauses nothing and resumes nothing it did not pause.
  audio.pauseMusic();
  service->fire("setOfferwallClosedCallback");
  EXPECT_TRUE(audio.isPaused()) << "music paused by someone else stays paused";
}

TEST(SupersonicHandler, AndroidHasNoOfferWall) {
  auto service = offer("SupersonicBridge.android");
  auto handler = SupersonicHandler::create();
  ASSERT_TRUE(std::dynamic_pointer_cast<SupersonicHandlerAndroid>(handler->getRealHandler()));
  handler->init("4e5f6a7b");
  // The exact list also fixes the order: the availability callback is in place before init, so a
  // change reported during init has a receiver.
  EXPECT_EQ(service->operations, (std::vector<std::string>{"setRewardedVideoAvailabilityChangedCallback", "init"}));
  handler->openOfferwall({}, {});
  EXPECT_EQ(service->operations.size(), 2u) << "nothing shown";
  EXPECT_FALSE(AudioService::instance().isPaused()) << "the music went on";
}

}  // namespace
}  // namespace kelmora
