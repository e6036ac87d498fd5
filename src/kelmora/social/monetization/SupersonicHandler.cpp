/*
 * Plays rewarded videos and opens the offer wall through whichever platform bridge exists, and
 * keeps the game's music quiet meanwhile. SupersonicHandler is what the game calls: it pauses the
 * music and passes the request to its variant, which talks to the iOS or Android bridge. When the
 * bridge calls back, the variant tells the caller, then has the handler fire the finished event
 * for a video and resume the music. With neither bridge there is no variant and requests do
 * nothing.
 */
#include "kelmora/social/monetization/SupersonicHandler.h"

#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/AudioService.h"
#include "platform/core/Switches.h"

namespace kelmora {

namespace {

LoggerHandle log("kelmora.monetization.SupersonicHandler");

using StateCallback = SupersonicHandlerVariant::StateCallback;
using Callback = SupersonicHandlerVariant::Callback;

// Adapts a one-argument callback to a bridge function. A call without arguments passes nil, and
// further arguments are ignored.
Value stateFunction(std::function<void(const Value&)> fn) {
  return Value::function([fn = std::move(fn)](const Args& args) {
    fn(args.empty() ? Value() : args[0]);
    return Value();
  });
}

// For callbacks that need no data: whatever the bridge passes is dropped.
Value plainFunction(std::function<void()> fn) {
  return Value::function([fn = std::move(fn)](const Args&) {
    fn();
    return Value();
  });
}

}  // namespace

// --- the variants' common part -----------------------------------------------------------------

Value SupersonicHandlerVariant::call(const std::string& operation, const Args& args) const {
  return PlatformBridges::call(_bridge, operation, args);
}

bool SupersonicHandlerVariant::isVideoAvailable() const { return call("isRewardedVideoAvailable").truthy(); }

void SupersonicHandlerVariant::setRewardedVideoAvailabilityChangedCallback(StateCallback callback) {
  call("setRewardedVideoAvailabilityChangedCallback", {stateFunction([callback = std::move(callback)](const Value& state) {
         // The event fires even when the callback is empty, so listeners do not depend on somebody
         // having passed one.
         if (callback) callback(state);
         Events::instance().fire(SupersonicHandler::EVENTS::REWARDED_VIDEO_AVAILABILITY_CHANGED, state);
       })});
}

// --- iOS ---------------------------------------------------------------------------------------

SupersonicHandlerIOS::SupersonicHandlerIOS(std::weak_ptr<SupersonicHandler> handler)
    : SupersonicHandlerVariant(std::move(handler), PlatformBridges::SUPERSONIC_IOS) {}

void SupersonicHandlerIOS::init(const std::string& key) {
  call("init", {Value(key)});
  // Passes nil in place of a function, so init itself leaves no availability callback here; the
  // shared setter installs one when it is called.
  call("setRewardedVideoAvailabilityChangedCallback", {Value()});
  if (Switches::debug()) call("validateIntegration");
}

void SupersonicHandlerIOS::beginWatchingVideo(StateCallback callback, const Value& placement) {
  // Remembered before the video is shown, because on this platform the showing call takes no
  // callback. The function installed by setRewardedVideoClosedCallback calls it when the video
  // closes.
  _videoCallback = std::move(callback);
  call("showRewardedVideo", {placement});
}

void SupersonicHandlerIOS::openOfferwall(Callback closed, StateCallback credits) {
  // Both callbacks wait in the variant until the functions installed by the two offer wall setters
  // run them.
  _offerwallClosed = std::move(closed);
  _offerwallCredits = std::move(credits);
  call("showOfferwall");
}

void SupersonicHandlerIOS::setRewardedVideoClosedCallback(Callback callback) {
  // The bridge keeps the function, so it holds the variant weakly: it does not prolong the
  // variant's life, and a call that arrives afterwards returns early.
  std::weak_ptr<SupersonicHandlerVariant> weak = self();
  call("setRewardedVideoClosedCallback", {plainFunction([weak, callback = std::move(callback)] {
         auto variant = std::static_pointer_cast<SupersonicHandlerIOS>(weak.lock());
         if (!variant) return;
         // The local copy keeps the function alive while it runs, even if it starts another video
         // and so replaces the stored one. It receives nil, as the close call brings no state.
         if (auto done = variant->_videoCallback) done(Value());
         if (callback) callback();
         if (auto handler = variant->handler()) {
           // The finished event goes out before the music returns, so its listeners run while the
           // music is still paused.
           handler->finishWatchingRewardedVideo();
           handler->onBackToGame();
         }
       })});
}

void SupersonicHandlerIOS::setOfferwallClosedCallback(Callback callback) {
  std::weak_ptr<SupersonicHandlerVariant> weak = self();
  call("setOfferwallClosedCallback", {plainFunction([weak, callback = std::move(callback)] {
         auto variant = std::static_pointer_cast<SupersonicHandlerIOS>(weak.lock());
         if (!variant) return;
         if (auto closed = variant->_offerwallClosed) closed();
         if (callback) callback();
         // No finished event here, since no video was watched; only the music has to come back.
         if (auto handler = variant->handler()) handler->onBackToGame();
       })});
}

void SupersonicHandlerIOS::setOfferwallCreditsReceivedCallback(StateCallback callback) {
  std::weak_ptr<SupersonicHandlerVariant> weak = self();
  call("setOfferwallCreditsReceivedCallback", {stateFunction([weak, callback = std::move(callback)](const Value& credits) {
         auto variant = std::static_pointer_cast<SupersonicHandlerIOS>(weak.lock());
         if (!variant) return;
         // The caller of openOfferwall hears of the credits first, then the callback given to this
         // setter. The music is left alone, as closing the wall takes care of it.
         if (auto remembered = variant->_offerwallCredits) remembered(credits);
         if (callback) callback(credits);
       })});
}

// --- Android -----------------------------------------------------------------------------------

SupersonicHandlerAndroid::SupersonicHandlerAndroid(std::weak_ptr<SupersonicHandler> handler)
    : SupersonicHandlerVariant(std::move(handler), PlatformBridges::SUPERSONIC_ANDROID) {}

void SupersonicHandlerAndroid::init(const std::string& key) {
  // The empty callback still has a use: the shared setter wraps it in a function that fires the
  // availability event. It is installed before init so that changes reported during the start are
  // not missed.
  setRewardedVideoAvailabilityChangedCallback([](const Value&) {});
  call("init", {Value(key)});
}

// The service reports the end through the video's own callback: the caller hears of it, the game
// is told, and the music the video paused comes back.
void SupersonicHandlerAndroid::beginWatchingVideo(StateCallback callback, const Value& placement) {
  _videoCallback = std::move(callback);
  std::weak_ptr<SupersonicHandlerVariant> weak = self();
  call("showRewardedVideo", {placement, stateFunction([weak](const Value& state) {
                               auto variant = std::static_pointer_cast<SupersonicHandlerAndroid>(weak.lock());
                               if (!variant) return;
                               // Copied for the same reason as on iOS: the callback may begin the
                               // next video and overwrite the member while it is running.
                               StateCallback done = variant->_videoCallback;
                               if (done) done(state);
                               if (auto handler = variant->handler()) {
                                 // The state goes into the finished event, whereas the closed
                                 // callback below fires that event without one.
                                 handler->finishWatchingRewardedVideo(state);
                                 handler->onBackToGame();
                               }
                             })});
}

// Neither callback is kept or called on this platform.
void SupersonicHandlerAndroid::openOfferwall(Callback, StateCallback) { log->info("Not implemented!"); }

void SupersonicHandlerAndroid::setRewardedVideoClosedCallback(Callback) {
  std::weak_ptr<SupersonicHandlerVariant> weak = self();
  call("setRewardedVideoClosedCallback", {plainFunction([weak] {
         auto variant = std::static_pointer_cast<SupersonicHandlerAndroid>(weak.lock());
         if (auto handler = variant ? variant->handler() : nullptr) {
           handler->finishWatchingRewardedVideo();
           // Harmless to the music when the video's own callback has already run, because
           // onBackToGame acts only once for each pause.
           handler->onBackToGame();
         }
       })});
}

void SupersonicHandlerAndroid::setOfferwallClosedCallback(Callback) { log->info("Not implemented!"); }

void SupersonicHandlerAndroid::setOfferwallCreditsReceivedCallback(StateCallback) { log->info("Not implemented!"); }

// --- the handler -------------------------------------------------------------------------------

std::shared_ptr<SupersonicHandler> SupersonicHandler::create() {
  // The handler must be owned by a shared pointer before its variant is built, since the variant
  // takes a weak pointer to it. Creating the variant in the constructor would be too early for
  // that.
  auto handler = std::make_shared<SupersonicHandler>();
  // iOS is asked first and wins if both bridges exist.
  if (PlatformBridges::has(PlatformBridges::SUPERSONIC_IOS)) {
    handler->_variant = std::make_shared<SupersonicHandlerIOS>(handler);
  } else if (PlatformBridges::has(PlatformBridges::SUPERSONIC_ANDROID)) {
    handler->_variant = std::make_shared<SupersonicHandlerAndroid>(handler);
  }
  return handler;
}

void SupersonicHandler::init(const std::string& key) {
  if (_variant) _variant->init(key);
}

void SupersonicHandler::pauseMusic() {
  auto& audio = AudioService::instance();
  // Music that is off is not marked as paused, so the end of the video will not start it.
  if (!audio.isMusicOn()) return;
  audio.pauseMusic();
  _pausedMusic = true;
}

void SupersonicHandler::beginWatchingVideo(StateCallback callback, const Value& placement) {
  if (!_variant) return;
  // Paused before the video is requested, so that a callback arriving during that request already
  // finds the flag set and can undo the pause.
  pauseMusic();
  _variant->beginWatchingVideo(std::move(callback), placement);
}

// The argument is ignored; availability is asked for the service as a whole. Without a variant the
// answer is false.
bool SupersonicHandler::isVideoAvailable(const Value&) const { return _variant && _variant->isVideoAvailable(); }

// Only music that a video or the offer wall paused comes back, once.
void SupersonicHandler::onBackToGame() {
  if (!_pausedMusic) return;
  // Cleared even when the music is not resumed below, so a later call cannot bring it back for
  // this pause.
  _pausedMusic = false;
  auto& audio = AudioService::instance();
  // The player may have turned the music off in the meantime, and that choice is respected.
  if (audio.isMusicOn()) audio.resumeMusic();
}

void SupersonicHandler::finishWatchingRewardedVideo(const Value& state) {
  // Nil sends the event with no argument at all instead of an explicit nil, so listeners get a
  // state only when the service gave one.
  if (state.isNil()) {
    Events::instance().fire(EVENTS::FINISHED_WATCHING_REWARDED_VIDEO);
  } else {
    Events::instance().fire(EVENTS::FINISHED_WATCHING_REWARDED_VIDEO, state);
  }
}

void SupersonicHandler::openOfferwall(Callback closed, StateCallback credits) {
  if (!_variant) return;
  // The music is paused only if the variant has an offer wall; otherwise no closing call would
  // follow to resume it. The request is passed on in either case.
  if (_variant->hasOfferwall()) pauseMusic();
  _variant->openOfferwall(std::move(closed), std::move(credits));
}

}  // namespace kelmora
