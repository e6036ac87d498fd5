/*
 * Collects the objects a platform offers and turns them into one global per bridge, then routes
 * named operations to those globals. offer() fills a map that lasts for one Services generation,
 * and installAliases() looks up that map through the sources() table and writes Globals. get(),
 * has() and call() read Globals alone, so an object offered after installAliases() stays unseen
 * until it runs again.
 */
#include "kelmora/foundation/startup/PlatformBridges.h"

#include <cstdint>
#include <unordered_map>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/startup/Globals.h"
#include "platform/core/Singleton.h"

namespace kelmora {

namespace {
struct Offers {
  std::unordered_map<std::string, std::shared_ptr<Object>> byName;
};

// The map is rebuilt when the Services generation has moved on, so offers from an earlier
// generation are dropped here. Fetch the reference anew for each use, since a rebuild destroys the
// map it points into.
Offers& offers() {
  static std::unique_ptr<Offers> o;
  static std::uint64_t generation = 0;
  auto g = Services::get().generation();
  if (!o || generation != g) {
    o = std::make_unique<Offers>();
    generation = g;
  }
  return *o;
}

std::shared_ptr<Object> offered(const std::string& name) {
  auto& o = offers().byName;
  auto it = o.find(name);
  return it == o.end() ? nullptr : it->second;
}

// Where each bridge comes from: platform names tried in order.
struct Source {
  const char* bridge;
  std::vector<std::string> from;
};

// One offer can fill two globals: "NotificationsBridge.ios" sets both NotificationsBridge and
// NotificationsIOSBridge, while NotificationsAndroidBridge becomes false.
const std::vector<Source>& sources() {
  using B = PlatformBridges;
  auto own = [](const char* b) { return std::vector<std::string>{b}; };
  // Order matters: for "DialogBridge" this gives "DialogBridge.ios", then "DialogBridge.android",
  // and the iOS object wins if both are offered.
  auto mobile = [](const char* b) { return std::vector<std::string>{std::string(b) + ".ios", std::string(b) + ".android"}; };
  static const std::vector<Source> s = {
      {B::APP, own(B::APP)},
      {B::MOBILE_APP, mobile(B::MOBILE_APP)},
      {B::DIALOGS, mobile(B::DIALOGS)},
      // The desktop's development sign-in (DesktopFacebookBridge) where the settings name an account.
      {B::FACEBOOK, {std::string(B::FACEBOOK) + ".ios", std::string(B::FACEBOOK) + ".android", std::string(B::FACEBOOK) + ".desktop"}},
      {B::GAME_CENTER, {std::string(B::GAME_CENTER) + ".ios"}},
      {B::GOOGLE_PLAY, {std::string(B::GOOGLE_PLAY) + ".android"}},
      {B::GOOGLE_ANALYTICS, mobile(B::GOOGLE_ANALYTICS)},
      {B::CRASHLYTICS, mobile(B::CRASHLYTICS)},
      {B::FIREBASE, mobile(B::FIREBASE)},
      {B::KONGREGATE, own(B::KONGREGATE)},
      {B::KEYBOARD, mobile(B::KEYBOARD)},
      {B::NOTIFICATIONS, mobile(B::NOTIFICATIONS)},
      {B::NOTIFICATIONS_IOS, {std::string(B::NOTIFICATIONS) + ".ios"}},
      {B::NOTIFICATIONS_ANDROID, {std::string(B::NOTIFICATIONS) + ".android"}},
      {B::JIT, own(B::JIT)},
      {B::SECURE_STORAGE, mobile(B::SECURE_STORAGE)},
      {B::TAPJOY, mobile(B::TAPJOY)},
      {B::SUPERSONIC_IOS, {"SupersonicBridge.ios"}},
      {B::SUPERSONIC_ANDROID, {"SupersonicBridge.android"}},
  };
  return s;
}

LoggerHandle& bridgeLog() {
  static LoggerHandle l("kelmora.startup.PlatformBridges");
  return l;
}

LoggerHandle& guardLog() {
  static LoggerHandle l("kelmora.startup.globalfix");
  return l;
}
}  // namespace

const std::vector<std::string>& PlatformBridges::names() {
  static const std::vector<std::string> n = [] {
    std::vector<std::string> out;
    for (const auto& s : sources()) out.push_back(s.bridge);
    return out;
  }();
  return n;
}

// A second offer under the same name replaces the first.
void PlatformBridges::offer(const std::string& platformName, std::shared_ptr<Object> object) {
  offers().byName[platformName] = std::move(object);
}

void PlatformBridges::installAliases() {
  for (const auto& s : sources()) {
    std::shared_ptr<Object> found;
    for (const auto& name : s.from) {
      // The assignment is intended: it keeps the first object found. A null offer counts as none,
      // and the next name is tried.
      if ((found = offered(name))) break;
    }
    Globals::set(s.bridge, found ? Value(found) : Value(false));
  }
}

std::shared_ptr<Object> PlatformBridges::get(std::string_view bridge) {
  // Covers a bridge whose global has not been set yet, as before installAliases().
  if (!Globals::has(bridge)) return nullptr;
  return Globals::get(bridge).asObject();
}

Value PlatformBridges::call(std::string_view bridge, const std::string& operation, const Args& args) {
  // The cast gives null both for an absent bridge and for an object of another class, so has() can
  // be true for a bridge that call() treats as absent.
  auto b = std::dynamic_pointer_cast<PlatformBridge>(get(bridge));
  if (!b) {
    bridgeLog()->debug(std::string(bridge) + " is absent:", operation);
    return {};
  }
  return b->invoke(operation, args);
}

void installGlobalGuard() {
  guardLog().get();
  PlatformBridges::installAliases();
  Globals::installGuard();
}

}  // namespace kelmora
