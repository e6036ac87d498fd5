/*
 * Setup, run after a load, fixes the provider once and refreshes the quest flag each time. The
 * availability checks read those two plus the provider's handler, and requestAd passes through the
 * same checks before it touches a handler, so a call made too early ends quietly. The quest flag
 * is raised either by setup from the loaded data or by handleEvent through unlock when the
 * achievement arrives during play.
 */
#include "game/core/AdsController.h"

#include "game/core/GameWorld.h"
#include "game/core/Tapjoy.h"
#include "kelmora/achievements/Achievement.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/social/monetization/SupersonicHandler.h"
#include "platform/core/Random.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.game.AdsController");

// The maker is a static inside the function, so it is constructed at the first call, whichever
// source file makes that call during start-up.
AdsController::ButtonMaker& buttonMaker() {
  static AdsController::ButtonMaker maker;
  return maker;
}

std::string unlockingQuest() { return kelmora::config()["tapjoy"]["start_after_quest"].asString(""); }

}  // namespace

void AdsController::setButtonMaker(ButtonMaker maker) { buttonMaker() = std::move(maker); }

void AdsController::setup(const Value& data) {
  // Returning before anything is set leaves _initialised false, so isAvailable keeps answering
  // false.
  if (kelmora::Switches::debug() && kelmora::Switches::isSet("_DISABLE_ADS")) return;
  // This stands before the early return because each loaded save brings its own quest state, while
  // the provider stays as first drawn.
  _questCompleted = Tapjoy::hasCompletedQuest(data, unlockingQuest());
  if (_initialised) return;
  _initialised = true;
  const double draw = kelmora::Random::next();
  // With a probability of 0.3 a draw of 0.2 gives Supersonic and a draw of 0.3 gives Tapjoy; a
  // missing setting counts as 0.
  _provider = draw < kelmora::config()["supersonic_probability"].asNumber(0) ? PROVIDERS::Supersonic : PROVIDERS::Tapjoy;
  log->info("AdsController setup. Ad provider: " + std::to_string(_provider));
  if (GameWorld::exists()) _tapjoy = GameWorld::instance().getTapjoy();
  if (_provider == PROVIDERS::Supersonic) {
    _supersonic = kelmora::SupersonicHandler::create();
    const bool ios = kelmora::System::instance().getPlatform() == kelmora::System::PLATFORM::IOS;
    const Value keys = kelmora::config()["supersonic"];
    _supersonic->init(keys[ios ? "ios_key" : "android_key"].asString(""));
    if (ios) {
      // The callbacks installed here are empty, so these notices change no state of the
      // controller.
      if (const auto& variant = _supersonic->getRealHandler()) {
        variant->setRewardedVideoAvailabilityChangedCallback([](const Value&) {});
        variant->setRewardedVideoClosedCallback([] {});
        variant->setOfferwallClosedCallback([] {});
        variant->setOfferwallCreditsReceivedCallback([](const Value&) {});
      }
    }
  }
  if (_tapjoy) _tapjoy->setup(data);
}

void AdsController::unlock() {
  _questCompleted = true;
  if (isProviderTapjoy() && _tapjoy) _tapjoy->unlock();
}

bool AdsController::isAvailable() const {
  if (!_initialised || _provider == PROVIDERS::None) return false;
  // Either switch stands in for the finished quest without setting _questCompleted, so
  // isQuestCompleted still tells the real state.
  if (!_questCompleted && !kelmora::Switches::isSet("_UNLOCKED") && !kelmora::Switches::isSet("_SKIP_FTUE")) return false;
  if (isProviderTapjoy()) return _tapjoy && _tapjoy->isReady();
  return _supersonic != nullptr;
}

bool AdsController::isAdAvailable(const Value& placement) const {
  if (!isAvailable()) return false;
  // Neither handler is tested for null here, because isAvailable has just confirmed the one that
  // the provider needs.
  if (isProviderTapjoy()) return _tapjoy->getStatus(placement).truthy();
  return _supersonic->isVideoAvailable(placement);
}

Value AdsController::supersonicPlacement(const Value& placement) {
  const auto* names = kelmora::config()["tapjoy"]["placements"].tablePtr();
  if (!names || !placement.isString()) return {};
  Value key;
  // The first key in the configuration's order.
  names->forEach([&](const Value& k, const Value& name) {
    // The walk goes on to the end of the table, so the nil test is what keeps a later key with the
    // same name from replacing the first.
    if (key.isNil() && name == placement) key = k;
  });
  if (key.isNil()) return {};
  return kelmora::config()["supersonic"]["placements"][key];
}

void AdsController::requestAd(const Value& placement, std::function<void()> callback,
                              std::function<void(bool)> requestCallback) {
  if (!isAvailable()) return;
  kelmora::Analytics::instance().crashlyticsLog("requesting ads:" + placement.toString());
  if (isProviderTapjoy()) {
    _tapjoy->requestAd(
        placement,
        [callback](const Value&) {
          if (callback) callback();
        },
        std::move(requestCallback));
    return;
  }
  // The placement may be nil here, when the offer-wall name has no key or the key has no
  // rewarded-video name.
  _supersonic->beginWatchingVideo(
      [callback](const Value&) {
        if (callback) callback();
      },
      supersonicPlacement(placement));
}

std::shared_ptr<kelmora::nui::Panel> AdsController::createButton(const kelmora::LocalizedStringPtr& text,
                                                                 std::function<void()> callback,
                                                                 const std::string& animation) {
  if (!buttonMaker()) return nullptr;
  return buttonMaker()(text, std::move(callback), animation);
}

void AdsController::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != kelmora::AchievementService::EVENTS::CompletedAchievement || args.empty()) return;
  auto achievement = args[0].as<kelmora::Achievement>();
  // The cast gives null when the argument is no achievement, and such an event is ignored.
  if (achievement && achievement->getId() == unlockingQuest()) unlock();
}

}  // namespace korvane
