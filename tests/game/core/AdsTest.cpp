// The ad provider of a run, the unlocking quest, placements, and the offer wall's start, status
// queries and shows, on recording service bridges and stepped frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/FakeAdServices.h"
#include "game/core/AdsController.h"
#include "game/core/CoreTestSupport.h"
#include "game/core/Player.h"
#include "game/core/Tapjoy.h"
#include "game/core/player/Settings.h"
#include "kelmora/achievements/Achievement.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/social/monetization/SupersonicHandler.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"
#include "platform/core/Switches.h"
#include "platform/os/DeviceFacts.h"

namespace korvane {
namespace {

using fakes::AdServiceBridge;
using kelmora::Value;
using test::WorldTest;

// The shipped advertising settings (placements, user-initiated list, unlocking quest).
Value advertising() {
  // Both providers file their placements under the same keys, which is what lets one provider's
  // name be turned into the other's. The order of "user_initiated_placements" matters too: the
  // status queries follow that list, and a test below expects exactly this order. With
  // "init_delay" at 0 the offer wall starts inside set-up, before a frame is stepped.
  return kelmora::json::decode(R"({
    "supersonic_probability": 0,
    "supersonic": {"ios_key": "0a1b2c3d", "android_key": "4e5f6a7b",
                   "placements": {"boost_name": "double_boost", "double_pve_rewards": "double_rewards",
                                  "merchant_refresh": "merchant_refresh", "missing_resource_name": "missing_resources",
                                  "not_enough_food": "no_food"}},
    "tapjoy": {"init_delay": 0, "start_after_quest": "mission_merchant", "ios_key": "ios-key", "android_key": "android-key",
               "placements": {"game_start": "Game Start", "boost_name": "Boost video ad", "chest_opened": "Chest open",
                              "double_pve_rewards": "Double PVE reward", "merchant_refresh": "Merchant refresh",
                              "missing_resource_name": "Fill missing resources", "not_enough_food": "Not enough food",
                              "shop_item_id": "Shop item"},
               "user_initiated_placements": ["boost_name", "not_enough_food", "missing_resource_name",
                                             "double_pve_rewards", "merchant_refresh", "shop_item_id"]}
  })");
}

// A save document whose achievements record has (or has not) completed the unlocking quest, in
// its plain form or in the one-element list of a save written on the space map.
Value save(bool completed, bool spaceMapForm = false) {
  // An unfinished quest is an empty "completedQuests" table, not a missing key, so both outcomes
  // have the same shape.
  Value achievements = Value::record({{"completedQuests", completed ? Value::record({{"mission_merchant", true}}) : Value::table()}});
  return Value::record({{"achievements", spaceMapForm ? Value::list({achievements}) : achievements}});
}

// A test that needs a service offers its bridge first and calls setup afterwards, because setup is
// what starts the service. Frames are stepped by hand, so timers move only when a test calls
// seconds().
struct AdsTest : WorldTest {
  AdsTest() {
    Value settings = advertising();
    // Each top-level key goes into the global config on its own, so a test can replace
    // "supersonic_probability" alone and keep the placements.
    settings.tablePtr()->forEach([](const Value& key, const Value& value) { kelmora::config().set(key, value); });
    recordEvents();
  }
  AdsController& ads() { return *game().getAdsController(); }
  Tapjoy& tapjoy() { return *game().getTapjoy(); }
  // Adding 0.5 rounds to the nearest whole frame, since a product such as 0.1 * 60 may land just
  // under 6 and the cast would drop a frame. 4.9 s gives 294 frames, 0.05 s gives 3.
  static void seconds(double s) { kelmora::Engine::get().stepFrames(static_cast<int>(s * 60 + 0.5), 1.0 / 60); }
  static kelmora::AudioService& audio() { return kelmora::AudioService::instance(); }
};

TEST_F(AdsTest, TheProviderIsDrawnOnceARunFromTheSeededRandom) {
  struct Case {
    double probability;
    int provider;
  };
  for (const Case c : {Case{0, AdsController::PROVIDERS::Tapjoy}, Case{1, AdsController::PROVIDERS::Supersonic}}) {
    // A new controller for each case, because one that has been set up keeps its provider and
    // would carry the first result into the second case.
    AdsController fresh;
    kelmora::config().set("supersonic_probability", c.probability);
    fresh.setup(save(false));
    EXPECT_EQ(fresh.getProvider(), c.provider) << c.probability;
  }
  // The draw is the game's: the same seed gives the same provider.
  kelmora::config().set("supersonic_probability", 0.5);
  std::vector<int> runs;
  for (int run = 0; run < 2; ++run) {
    // The seed is set twice: the first time to read the number that comes next, the second so that
    // the controller draws that same number. If setup took another random number before choosing
    // the provider, the comparison below would no longer hold.
    kelmora::Random::seed(42);
    const double draw = kelmora::Random::next();
    kelmora::Random::seed(42);
    AdsController fresh;
    fresh.setup(save(false));
    EXPECT_EQ(fresh.getProvider(), draw < 0.5 ? AdsController::PROVIDERS::Supersonic : AdsController::PROVIDERS::Tapjoy);
    runs.push_back(fresh.getProvider());
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_FALSE(tapjoy().isReady()) << "without the service's bridge the offer wall never starts";

  // A second set-up keeps the provider and starts nothing again.
  auto service = fakes::offerAdService("TapjoyBridge.ios");
  kelmora::config().set("supersonic_probability", 0);
  ads().setup(save(false));
  // At probability 1 a second draw would give Supersonic, so finding Tapjoy afterwards shows that
  // the first choice was kept. The save with the finished quest likewise must not cause a second
  // start.
  kelmora::config().set("supersonic_probability", 1);
  ads().setup(save(true));
  EXPECT_TRUE(ads().isProviderTapjoy());
  EXPECT_EQ(service->count("start"), 1u);
  EXPECT_FALSE(ads().getSupersonicHandler());
}

TEST_F(AdsTest, AdsStayLockedUntilTheQuestIsDone) {
  auto service = fakes::offerAdService("TapjoyBridge.ios");
  ads().setup(save(false));
  // Ready and available are separate states: the service has started, yet ads stay closed until
  // the quest is done.
  EXPECT_TRUE(tapjoy().isReady());
  EXPECT_FALSE(ads().isAvailable()) << "a fresh save";
  EXPECT_FALSE(tapjoy().isAvailable());

  // The quest completes without a new load.
  auto quest = std::make_shared<kelmora::Achievement>();
  quest->initConfig("mission_merchant", Value::table());
  auto other = std::make_shared<kelmora::Achievement>();
  other->initConfig("first_house", Value::table());
  // The event arrives for whichever achievement completes, so the controller has to compare its
  // name with "start_after_quest". "first_house" must leave the ads locked.
  ads().handleEvent("completed_achievement", {Value(other)});
  EXPECT_FALSE(ads().isAvailable());
  ads().handleEvent("completed_achievement", {Value(quest)});
  EXPECT_TRUE(ads().isAvailable());

  // A later load of a save without it locks them again; one with it, in either form, opens them.
  struct Case {
    Value document;
    bool available;
  };
  // The ads are open when the loop begins and each case expects the opposite of the state before
  // it, so a value left over from the previous set-up would fail.
  for (const Case& c : {Case{save(false), false}, Case{save(true), true}, Case{save(false), false}, Case{save(true, true), true}}) {
    ads().setup(c.document);
    EXPECT_EQ(ads().isAvailable(), c.available);
  }
  {
    // The save here lacks the quest, so the switch alone can open the ads. The block ends its life
    // before the last check, which expects a locked controller.
    kelmora::ScopedSwitch unlocked("_UNLOCKED");
    ads().setup(save(false));
    EXPECT_TRUE(ads().isAvailable()) << "the debug switch opens them";
  }
  AdsController before;
  EXPECT_FALSE(before.isAvailable()) << "before the first set-up";
}

TEST_F(AdsTest, RewardedPlacementsMapThroughTheirKeys) {
  // The name is looked up in two steps: "Boost video ad" is the Tapjoy name under "boost_name",
  // and Supersonic's name under that key is "double_boost". "Game Start" and "Shop item" have a
  // Tapjoy key that Supersonic lacks, and "No such placement" has no key at all; all three give
  // nil.
  const std::pair<const char*, Value> cases[] = {
      {"Boost video ad", Value("double_boost")},       {"Not enough food", Value("no_food")},
      {"Fill missing resources", Value("missing_resources")}, {"Double PVE reward", Value("double_rewards")},
      {"Merchant refresh", Value("merchant_refresh")}, {"Game Start", Value()},
      {"Shop item", Value()},                          {"No such placement", Value()},
  };
  for (const auto& [placement, name] : cases) EXPECT_EQ(AdsController::supersonicPlacement(Value(placement)), name) << placement;
}

// The rewarded-video provider on a phone: videos under the service's own names, the music paused
// while one shows and given back when it ends.
void watchVideos(AdsTest& t, bool ios) {
  kelmora::config().set("supersonic_probability", 1);
  // The device facts must be in place before setup, and they last until this helper returns, so
  // the whole run sees one platform.
  kelmora::platform::ScopedDeviceFacts phone(ios ? kelmora::platform::FakeDeviceFacts::asIPhone()
                                                 : kelmora::platform::FakeDeviceFacts::asAndroid());
  auto service = fakes::offerAdService(ios ? "SupersonicBridge.ios" : "SupersonicBridge.android");
  auto& ads = t.ads();
  ads.setup(save(true));
  ASSERT_TRUE(ads.isProviderSupersonic());
  ASSERT_TRUE(ads.getSupersonicHandler()->getRealHandler());
  // The call that carries the key is the first one recorded on iOS but the second on Android,
  // hence the index.
  EXPECT_EQ(service->calls[ios ? 0 : 1].args[0], Value(ios ? "0a1b2c3d" : "4e5f6a7b")) << "started with the platform's key";

  // Availability is the service's general one, whatever the placement.
  EXPECT_FALSE(ads.isAdAvailable(Value("Boost video ad")));
  // The flag is changed after setup, so availability has to be asked of the service again and not
  // remembered from the first answer.
  service->videoAvailable = true;
  EXPECT_TRUE(ads.isAdAvailable(Value("Boost video ad")));

  int finished = 0;
  ads.requestAd(Value("Merchant refresh"), [&finished] { ++finished; });
  ads.requestAd(Value("Game Start"), [&finished] { ++finished; });
  ASSERT_EQ(service->videos.size(), 2u);
  EXPECT_EQ(service->videos[0][0], Value("merchant_refresh"));
  EXPECT_TRUE(service->videos[1][0].isNil()) << "a placement without a video name goes under none";
  EXPECT_TRUE(AdsTest::audio().isPaused()) << "the music pauses for the video";

  // The video ends: the caller hears of it, the game is told, the music comes back.
  if (ios) {
    // The two platforms report the end differently: iOS through a callback registered on the
    // bridge, Android through a function passed as the second argument of the show call, after the
    // video name.
    service->callCallback("setRewardedVideoClosedCallback");
  } else {
    ASSERT_EQ(service->videos[1].size(), 2u);
    service->videos[1][1].call({Value("completed")});
  }
  // Two videos were requested but one has ended, so just one of the two callbacks may have run.
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(t.events->count(kelmora::SupersonicHandler::EVENTS::FINISHED_WATCHING_REWARDED_VIDEO), 1u);
  EXPECT_FALSE(AdsTest::audio().isPaused());

  service->callCallback("setRewardedVideoAvailabilityChangedCallback", {Value(true)});
  EXPECT_EQ(t.events->count(kelmora::SupersonicHandler::EVENTS::REWARDED_VIDEO_AVAILABILITY_CHANGED), 1u);
}

TEST_F(AdsTest, RewardedVideosOnIOS) { watchVideos(*this, true); }
TEST_F(AdsTest, RewardedVideosOnAndroid) { watchVideos(*this, false); }

TEST_F(AdsTest, WithoutTheRewardedVideoBridgeThereIsNoVideo) {
  kelmora::config().set("supersonic_probability", 1);
  ads().setup(save(true));
  ASSERT_TRUE(ads().isProviderSupersonic());
  // The provider is chosen whether or not its bridge exists. The handler is then there with no
  // real handler inside, and a request does nothing: no callback, no paused music.
  EXPECT_FALSE(ads().getSupersonicHandler()->getRealHandler());
  EXPECT_FALSE(ads().isAdAvailable(Value("Boost video ad")));
  bool called = false;
  ads().requestAd(Value("Boost video ad"), [&called] { called = true; });
  EXPECT_FALSE(called);
  EXPECT_FALSE(audio().isPaused());
}

TEST_F(AdsTest, TheFirstStartQueuesTheStatusQueriesWhichTheTimerStartsWhileAdsAreLocked) {
  auto service = fakes::offerAdService("TapjoyBridge.ios");
  ads().setup(save(false));
  EXPECT_EQ(service->operations(true)[0], "start ios-key");
  const std::vector<std::string> six{"Boost video ad", "Not enough food", "Fill missing resources",
                                     "Double PVE reward", "Merchant refresh", "Shop item"};
  // These are the user-initiated keys turned into Tapjoy names, in config order. "Game Start" and
  // "Chest open" are not in that list and are never queued here.
  EXPECT_EQ(tapjoy().getStatusList(), six);
  EXPECT_TRUE(service->placements().empty()) << "Game Start is not shown while ads are locked";

  // The two steps bracket the timer: 294 frames stay below the 300 of 5 s, and 12 more pass it.
  seconds(4.9);
  EXPECT_EQ(service->count("queryPlacementStatus"), 0u);
  seconds(0.2);
  ASSERT_EQ(service->count("queryPlacementStatus"), 1u) << "the 5 s timer starts them";
  EXPECT_EQ(service->calls.back().args[0], Value("Shop item")) << "from the end of the list";

  // One query at a time; the next 0.1 s after an answer.
  service->answerStatus();
  EXPECT_EQ(events->count(Tapjoy::STATUS_CHANGED), 1u);
  // 3 frames are short of the 0.1 s pause, and the 6 that follow bring the total to 9, past it.
  seconds(0.05);
  EXPECT_EQ(service->count("queryPlacementStatus"), 1u);
  seconds(0.1);
  ASSERT_EQ(service->count("queryPlacementStatus"), 2u);
  EXPECT_EQ(service->calls.back().args[0], Value("Merchant refresh"));
  // Four queries are still to be sent, so ten rounds are more than enough. The surplus answers
  // show that nothing follows the sixth query and that no further status event is raised.
  for (int i = 0; i < 10; ++i) {
    service->answerStatus();
    seconds(0.1);
  }
  EXPECT_EQ(service->count("queryPlacementStatus"), 6u);
  EXPECT_EQ(events->count(Tapjoy::STATUS_CHANGED), 6u);

  // Unlocking queues them again.
  ads().unlock();
  // No frame is stepped after the unlocking, so this query goes out at once and does not wait for
  // the 5 s timer.
  EXPECT_EQ(service->count("queryPlacementStatus"), 7u);
}

TEST_F(AdsTest, ASuccessfulGameStartStopsTheTimerAndItsCloseStartsTheQueries) {
  auto service = fakes::offerAdService("TapjoyBridge.ios");
  ads().setup(save(true));
  // With the quest already done, setup itself requests this placement, unlike the locked start in
  // the test before.
  ASSERT_EQ(service->placements(), std::vector<std::string>{"Game Start"});
  service->answerRequest(true);
  seconds(6);
  EXPECT_EQ(service->count("queryPlacementStatus"), 0u) << "the timer was stopped";
  service->closeRequest();
  ASSERT_EQ(service->count("queryPlacementStatus"), 1u) << "the close starts the queries";
  EXPECT_TRUE(tapjoy().getStatusList().empty()) << "and then empties the list: the rest are not sent";
  service->answerStatus();
  // One second is far longer than the 0.1 s pause between queries, so a name still in the list
  // would have been sent by now.
  seconds(1);
  EXPECT_EQ(service->count("queryPlacementStatus"), 1u);
}

TEST_F(AdsTest, AnAdSilencesTheGameWithoutTouchingTheSavedSwitches) {
  auto service = fakes::readyOfferWall();
  struct Case {
    bool sound, music;
  };
  // The mixed case shows that sound and music are restored separately: a close that simply turned
  // both on would fail it.
  for (const Case c : {Case{true, true}, Case{false, false}, Case{true, false}}) {
    SCOPED_TRACE(std::to_string(c.sound) + std::to_string(c.music));
    player()->getSettings()->enableSound(c.sound);
    player()->getSettings()->enableMusic(c.music);
    std::vector<std::string> closed;
    bool answered = false;
    tapjoy().requestAd(
        Value("Shop item"), [&closed](const Value& placement) { closed.push_back(placement.toString()); },
        [&answered](bool success) { answered = success; });
    service->answerRequest(true);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(audio().areSoundsOn());
    EXPECT_FALSE(audio().isMusicOn());
    // The record is taken while the ad is open. The silence lives in the audio service, not in the
    // settings; muting through enableSound would write "off" into any save made at this moment.
    const Value saved = player()->getSettings()->serialize();
    EXPECT_EQ(saved["sound"], Value(c.sound)) << "a save during the ad keeps the player's switches";
    EXPECT_EQ(saved["music"], Value(c.music));
    service->closeRequest();
    EXPECT_EQ(closed, std::vector<std::string>{"Shop item"});
    EXPECT_EQ(audio().areSoundsOn(), c.sound);
    EXPECT_EQ(audio().isMusicOn(), c.music);
  }
  // A request the service refuses leaves the sound alone; its close still pays the reward.
  player()->getSettings()->enableSound(true);
  // The pending action is set before the request and is used up by the close, which clears it and
  // counts one conversion. The count of 1 covers every close in this test, so the three earlier
  // ones, made without an action, added nothing.
  player()->setTapjoyAction("offerwall");
  tapjoy().requestAd(Value("Shop item"));
  service->answerRequest(false);
  EXPECT_TRUE(audio().areSoundsOn());
  service->closeRequest();
  EXPECT_TRUE(player()->getTapjoyAction().isNil());
  EXPECT_EQ(player()->getOfferwallConversionCount(), 1);
}

TEST_F(AdsTest, NothingReachesTheServiceBeforeItIsReadyOrWhileAdsAreLocked) {
  auto service = fakes::offerAdService("TapjoyBridge.ios");
  // This has to precede setup, which starts the service at once. The ads are unlocked by the save,
  // so the unanswered start is what holds the calls back.
  service->answerStart = false;
  ads().setup(save(true));
  // Setup has already recorded its own calls; clearing them lets the empty check below speak for
  // the requests that follow.
  service->calls.clear();
  bool called = false;
  // Both callbacks set the same flag, so the caller must hear nothing at all, not even a failed
  // answer.
  tapjoy().requestAd(Value("Shop item"), [&called](const Value&) { called = true; }, [&called](bool) { called = true; });
  tapjoy().trackEvent("OfferwallOpenCount", "", "", "", 1);
  tapjoy().queryAd(Value("Shop item"));
  ads().requestAd(Value("Boost video ad"), [&called] { called = true; });
  EXPECT_TRUE(service->calls.empty());
  EXPECT_FALSE(called);
  EXPECT_FALSE(tapjoy().getStatus(Value("Shop item")).truthy());
  // Created last because it stays on until the test ends, and the checks above need it off.
  kelmora::ScopedSwitch unlocked("_UNLOCKED");
  EXPECT_TRUE(tapjoy().getStatus(Value("Shop item")).truthy()) << "the debug switch, even before the start";
}

}  // namespace
}  // namespace korvane
