#pragma once
// Platform bridges and their aliases.
//
// A platform offers its native services (app services, dialogs, social networks, analytics,
// notifications, the on-screen keyboard, the script compiler) as objects under platform names:
// "<bridge>" for the platform's own object, "<bridge>.ios" and "<bridge>.android" for the iOS and
// Android objects. Before the global guard is installed, installAliases() normalises each bridge
// to one global of the bridge's name (Globals): the platform's object where the platform has one,
// otherwise false, so code can test for a bridge without tripping the guard:
//
//   if (Globals::get(PlatformBridges::FACEBOOK)) ...        // false where absent, no report
//   PlatformBridges::call(PlatformBridges::FACEBOOK, "login");  // absent: a logged no-op
//
// The desktop build offers the keyboard, and Facebook only where the program's settings name a
// development account (DesktopFacebookBridge); every other bridge is absent there. Tests offer a
// RecordingBridge to see the calls.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

// A platform object that takes operations by name.
class PlatformBridge : public Object {
  KEL_CLASS(PlatformBridge, "kelmora.startup.PlatformBridge", Object)
 public:
  virtual Value invoke(const std::string& operation, const Args& args) = 0;
};

// A bridge that records every call (tests).
class RecordingBridge : public PlatformBridge {
  KEL_CLASS(RecordingBridge, "kelmora.startup.RecordingBridge", PlatformBridge)
 public:
  struct Call {
    std::string operation;
    Args args;
  };
  Value invoke(const std::string& operation, const Args& args) override {
    calls.push_back({operation, args});
    return result;
  }
  std::vector<Call> calls;
  Value result;
};

class PlatformBridges {
 public:
  // The bridge globals.
  static constexpr const char* APP = "AppBridge";                   // mail, memory warnings
  static constexpr const char* MOBILE_APP = "MobileAppBridge";      // store page, rating, back button
  static constexpr const char* DIALOGS = "DialogBridge";            // native dialogs
  static constexpr const char* FACEBOOK = "FacebookBridge";
  static constexpr const char* GAME_CENTER = "GameCenterBridge";
  static constexpr const char* GOOGLE_PLAY = "GooglePlayBridge";
  static constexpr const char* GOOGLE_ANALYTICS = "GoogleAnalyticsBridge";
  static constexpr const char* CRASHLYTICS = "CrashlyticsBridge";      // the crash reporter
  static constexpr const char* FIREBASE = "FirebaseBridge";            // the Firebase event log
  static constexpr const char* KONGREGATE = "KongregateBridge";
  static constexpr const char* KEYBOARD = "KeyboardBridge";         // on-screen keyboard
  static constexpr const char* NOTIFICATIONS = "NotificationsBridge";
  static constexpr const char* NOTIFICATIONS_IOS = "NotificationsIOSBridge";
  static constexpr const char* NOTIFICATIONS_ANDROID = "NotificationsAndroidBridge";
  static constexpr const char* JIT = "JitBridge";                   // the script compiler
  // Protected storage for secrets (the keychain on iOS, the keystore on Android): operations
  // "get" (key) -> text or nil, "set" (key, text) -> true when stored, "remove" (key).
  static constexpr const char* SECURE_STORAGE = "SecureStorageBridge";
  // The ad services. The offer-wall and video-ad service (one object on either phone): "start"
  // (key, done(success)), "setUserId" (id), "requestPlacement" (name, closed(), answered(name,
  // success)), "queryPlacementStatus" (name, answered(name, status)), "getPlacementStatus" (name) ->
  // boolean, "getBalance" (answered(balance)), "trackEvent" (name, three parameters, value text).
  static constexpr const char* TAPJOY = "TapjoyBridge";
  // The rewarded-video service, one kind per phone (SupersonicHandler.h): "init" (key),
  // "validateIntegration", "isRewardedVideoAvailable" -> boolean, "showRewardedVideo" (placement or
  // nil; on Android also ended(state)), "setRewardedVideoAvailabilityChangedCallback" (changed(state)
  // or nil), "setRewardedVideoClosedCallback" (closed()), "showOfferwall",
  // "setOfferwallClosedCallback" (closed()), "setOfferwallCreditsReceivedCallback" (credits(amount)).
  static constexpr const char* SUPERSONIC_IOS = "SupersonicIOSBridge";
  static constexpr const char* SUPERSONIC_ANDROID = "SupersonicAndroidBridge";

  // Every bridge global, in the order they are normalised.
  static const std::vector<std::string>& names();

  // The platform offers an object under a platform name ("FacebookBridge.ios", "AppBridge").
  // Offers live as long as the world (tests start with none).
  static void offer(const std::string& platformName, std::shared_ptr<Object> object);
  // Sets every bridge global to its platform object, or false.
  static void installAliases();
  // The bridge's object; null when absent. Reading never reports.
  static std::shared_ptr<Object> get(std::string_view bridge);
  static bool has(std::string_view bridge) { return get(bridge) != nullptr; }
  // Calls an operation on a bridge. An absent bridge (or one that takes no operations by name)
  // logs the call at debug level and gives nil.
  static Value call(std::string_view bridge, const std::string& operation, const Args& args = {});
};

// What the framework loader runs right after Logging: the guard's logger request (which applies
// the default logging configuration when none is yet), the bridge aliases, then the guard.
void installGlobalGuard();

}  // namespace kelmora
