/*
 * Runs the ad service through bridge calls whose answers come back as callbacks. Setup leads to
 * the start, and the start's answer sets the ready flag that the other requests check, then queues
 * placement names and asks for the first ad. The names are worked off by a chain in which each
 * answer schedules the next query. An ad request hands over two callbacks: the answer silences the
 * audio on success, and the close pays the player and restores the sound. Callbacks that need this
 * object hold it weakly, so a late one finds it gone and leaves it alone.
 */
#include "game/core/Tapjoy.h"

#include "game/core/AdsController.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/core/player/Credentials.h"
#include "game/core/player/Settings.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::PlatformBridges;
using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.game.Tapjoy");

Value bridgeCall(const std::string& operation, const kelmora::Args& args = {}) {
  return PlatformBridges::call(PlatformBridges::TAPJOY, operation, args);
}

// Wraps a body that returns nothing as a function value the bridge can call; the caller gets nil.
Value fn(std::function<void(const kelmora::Args&)> body) {
  return Value::function([body = std::move(body)](const kelmora::Args& args) {
    body(args);
    return Value();
  });
}

// An answer with fewer arguments than expected reads as nil, which counts as false or as no number
// below.
Value arg(const kelmora::Args& args, std::size_t i) { return i < args.size() ? args[i] : Value(); }

Player* player() { return GameWorld::exists() ? GameWorld::instance().getPlayer().get() : nullptr; }

}  // namespace

bool Tapjoy::hasCompletedQuest(const Value& data, const std::string& quest) {
  Value achievements = data["achievements"];
  // A record that has completedQuests itself is used as it is; only without it is element 1 tried.
  if (achievements["completedQuests"].isNil() && achievements[1].isTable()) achievements = achievements[1];
  return achievements["completedQuests"][Value(quest)].truthy();
}

void Tapjoy::setup(const Value& data) {
  const Value settings = kelmora::config()["tapjoy"];
  const std::string quest = settings["start_after_quest"].asString("");
  // Set before the bridge check, so the quest's state is known even where the service is absent.
  _questCompleted = hasCompletedQuest(data, quest);
  log->info("Tapjoy setup; quest", quest, "completed:", _questCompleted);
  if (!PlatformBridges::has(PlatformBridges::TAPJOY)) return;
  // Once the service has answered a start, another setup starts it again with no configured wait.
  const double delay = _ready ? 0 : settings["init_delay"].asNumber(0);
  auto self = weakSelf();
  kelmora::_::performAfterDelay(delay, [self] {
    if (auto s = self.lock()) s->start();
  });
}

void Tapjoy::start() {
  const Value settings = kelmora::config()["tapjoy"];
  const bool android = kelmora::System::instance().getPlatform() == kelmora::System::PLATFORM::ANDROID;
  const Value key = settings[android ? "android_key" : "ios_key"];
  auto self = weakSelf();
  bridgeCall("start", {key, fn([self](const kelmora::Args& args) {
                         if (auto s = self.lock()) {
                           log->info("Tapjoy started; success:", arg(args, 0).truthy());
                           s->onStarted();
                         }
                       })});
}

// Whatever the start's success: later requests go to the service as usual.
void Tapjoy::onStarted() {
  // Has to come before the ad request below, which is dropped while this is false.
  _ready = true;
  if (GameWorld::exists()) {
    if (auto* sync = GameWorld::instance().getSyncRequests()) {
      if (const auto& credentials = sync->getCredentials()) bridgeCall("setUserId", {credentials->getUserCode()});
    }
  }
  kelmora::_::performAfterDelay(BALANCE_DELAY, [] {
    if (auto* p = player()) p->updateRefreshTapjoyBalance();
  });
  queueUserInitiatedPlacements();
  // A repeated start gets this far, renewing the user id, the balance request and the queue, but
  // the first ad and its timer happen once.
  if (_alreadyLoaded) return;
  _alreadyLoaded = true;
  auto self = weakSelf();
  // The fallback for an ad that does not show: an unavailable request calls nothing back, so after
  // 5 s the queries begin from here. A successful answer cancels the timer, and the ad's close
  // begins them instead.
  _firstQueriesTimer = kelmora::Engine::get().after(FIRST_QUERIES_AFTER, [self] {
    auto s = self.lock();
    if (s && !s->_eventCausedProcessing) s->processStatusList();
  });
  const Value gameStart = kelmora::config()["tapjoy"]["placements"]["game_start"];
  requestAd(
      gameStart,
      [self](const Value&) {
        if (auto s = self.lock()) s->processStatusList();
      },
      [self](bool success) {
        auto s = self.lock();
        if (s && success && s->_firstQueriesTimer) s->_firstQueriesTimer->cancel();
      });
}

void Tapjoy::queueUserInitiatedPlacements() {
  const Value settings = kelmora::config()["tapjoy"];
  const Value keys = settings["user_initiated_placements"];
  for (std::size_t i = 1; i <= keys.len(); ++i) {
    const Value key = keys[static_cast<int>(i)];
    // This placement is requested directly when the service starts, so it is not queued for a
    // status query.
    if (key == Value("game_start")) continue;
    const Value name = settings["placements"][key];
    // A key with no placement name in the configuration is skipped.
    if (name.isString()) _statusList.push_back(name.asString());
  }
}

void Tapjoy::unlock() {
  // Makes the fallback timer do nothing when it fires, since the queries are begun here.
  _eventCausedProcessing = true;
  queueUserInitiatedPlacements();
  processStatusList();
}

void Tapjoy::processStatusList() {
  // The start, an unlock and an ad's close can all call this; while a query is out the call
  // returns, and the running chain takes up names added meanwhile. With a, b and c queued, c is
  // asked first, then b, then a, and the empty list ends the chain.
  if (!_ready || _querying || _statusList.empty()) return;
  const std::string name = _statusList.back();
  _statusList.pop_back();
  _querying = true;
  auto self = weakSelf();
  bridgeCall("queryPlacementStatus", {Value(name), fn([self](const kelmora::Args&) {
                                        auto s = self.lock();
                                        if (!s) return;
                                        kelmora::Events::instance().fire(STATUS_CHANGED);
                                        kelmora::_::performAfterDelay(STATUS_QUERY_GAP, [self] {
                                          auto later = self.lock();
                                          if (!later) return;
                                          // The flag stays set through the gap as well as the
                                          // query, and must be cleared before the next call, which
                                          // would otherwise return at its guard.
                                          later->_querying = false;
                                          later->processStatusList();
                                        });
                                      })});
}

bool Tapjoy::isAvailable() const {
  if (!_ready || !GameWorld::exists()) return false;
  const auto& ads = GameWorld::instance().getAdsController();
  return ads && ads->isAvailable();
}

Value Tapjoy::getStatus(const Value& placement) const {
  // Tested before availability, so the switch answers true even when the service is not ready.
  if (kelmora::Switches::isSet("_UNLOCKED")) return Value(true);
  if (!isAvailable()) return Value(false);
  return Value(bridgeCall("getPlacementStatus", {placement}).truthy());
}

void Tapjoy::requestAd(const Value& placement, std::function<void(const Value&)> onClose,
                       std::function<void(bool)> onResult) {
  if (!isAvailable()) {
    log->info("Tapjoy request ad NOT READY", placement);
    return;
  }
  auto self = weakSelf();
  auto closed = fn([self, placement, onClose](const kelmora::Args&) {
    // The caller's callback and the player's reward do not depend on this object still existing;
    // only the list and the audio below do.
    if (onClose) onClose(placement);
    auto s = self.lock();
    if (auto* p = player()) {
      p->handleTapjoy();
      p->updateRefreshTapjoyBalance();
    }
    if (!s) return;
    s->refresh();
    // Set only by a successful answer, so the close of a request that never silenced the game
    // leaves the audio as it is.
    if (s->_silenced) {
      s->_silenced = false;
      // What the player's switches say now (they may have changed while the ad showed); the
      // remembered ones without a player.
      auto* p = player();
      const auto& settings = p ? p->getSettings() : nullptr;
      auto& audio = kelmora::AudioService::instance();
      audio.enableSounds(settings ? settings->isSoundEnabled() : s->_soundEnabled);
      audio.enableMusic(settings ? settings->isMusicEnabled() : s->_musicEnabled);
    }
  });
  auto answered = fn([self, onResult](const kelmora::Args& args) {
    // The success flag is the second argument of this answer, unlike the start's, where it is the
    // first.
    const bool success = arg(args, 1).truthy();
    auto s = self.lock();
    if (s && success) {
      auto* p = player();
      const auto& settings = p ? p->getSettings() : nullptr;
      // Remembered for a close that finds no player; without one now, both count as on.
      s->_soundEnabled = settings ? settings->isSoundEnabled() : true;
      s->_musicEnabled = settings ? settings->isMusicEnabled() : true;
      s->_silenced = true;
      auto& audio = kelmora::AudioService::instance();
      audio.enableSounds(false);
      audio.enableMusic(false);
    }
    // Told of failure too, and after the audio has been silenced on success.
    if (onResult) onResult(success);
  });
  bridgeCall("requestPlacement", {placement, closed, answered});
}

void Tapjoy::queryAd(const Value& placement) {
  if (!_ready) return;
  bridgeCall("queryPlacementStatus", {placement, fn([](const kelmora::Args&) {
                                        kelmora::Events::instance().fire(STATUS_CHANGED);
                                      })});
}

void Tapjoy::trackEvent(const Value& event, const Value& p1, const Value& p2, const Value& p3, const Value& value) {
  if (!_ready) return;
  // The value is sent as text, whatever its type.
  bridgeCall("trackEvent", {event, p1, p2, p3, Value(value.toString())});
}

void Tapjoy::queryBalance(std::function<void(double)> answer) {
  if (!_ready) return;
  bridgeCall("getBalance", {fn([answer = std::move(answer)](const kelmora::Args& args) {
               // An answer that is no number is dropped, so the caller's callback may never run.
               if (answer && arg(args, 0).isNumber()) answer(arg(args, 0).asNumber());
             })});
}

}  // namespace korvane
