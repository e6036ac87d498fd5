/*
 * Answers questions about the device and passes its notifications on to lists of callbacks. The
 * constructor hooks one listener per kind of notification into the device, and each runs its list
 * in order of registration. Most getters ask the device anew on each call, but the screen size is
 * kept after the first. The jit switches share one flag, which records that disableJit() really
 * turned the jit off.
 */
#include "kelmora/foundation/system/System.h"

#include <cmath>
#include <cstdio>

#include "kelmora/foundation/startup/Globals.h"
#include "kelmora/foundation/tools/DynamicGCStep.h"
#include "platform/core/Clock.h"
#include "platform/core/Switches.h"

namespace kelmora {

namespace {
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void print(const char* line) {
  std::fprintf(stdout, "%s\n", line);
  std::fflush(stdout);
}
}  // namespace

const Value& System::PLATFORM_ID() {
  static const Value ids = Value::record({{platform::kBrandIOS, "ios"},
                                          {platform::kBrandAndroid, "android"},
                                          {platform::kBrandWindows, "ios"},
                                          {platform::kBrandLinux, "ios"},
                                          {platform::kBrandOSX, "ios"}});
  return ids;
}

std::string System::platformIdOf(const std::string& brand) {
  return PLATFORM_ID()[Value(brand)].asString("ios");
}

System::System() {
  auto& dev = platform::device();
  // The device may outlive this service (tests rebuild the world): the listeners check it lives.
  std::weak_ptr<bool> alive = _alive;
  dev.setListeners({[this, alive] { if (alive.lock()) runAll(_onPauseCallbacks); },
                    [this, alive] { if (alive.lock()) runAll(_onResumeCallbacks); },
                    [this, alive] { if (alive.lock()) runAll(_onMemoryWarningCallbacks); }});
  // Registered in the constructor, so on a memory warning the collection runs before callbacks
  // added later, such as the save from setupGameCallbacks(). The flag is read at each warning, so
  // changing it needs no new registration.
  addOnMemoryWarningCallback([this] {
    if (!_allowMemoryCleanup) return;
    print("Forcing garbage collection!");
    DynamicGCStep::instance().collectGarbage();
  });
  setAllowMemoryCleanup(true);
}

void System::runAll(const std::vector<Callback>& list) {
  // A callback may add callbacks; walk a snapshot.
  auto snapshot = list;
  // Callbacks added during the walk first run at the next notification; empty ones are skipped, as
  // calling an empty std::function throws.
  for (const auto& f : snapshot) {
    if (f) f();
  }
}

std::string System::getPlatform() const {
  auto brand = platform::device().osBrand();
  return brand ? *brand : std::string(PLATFORM::IOS);
}

// Any brand other than these three counts as mobile, including a missing one, which getPlatform()
// reports as iOS.
bool System::isDesktopPlatform() const {
  std::string b = lower(getPlatform());
  return b == "osx" || b == "windows" || b == "linux";
}

std::string System::getDeviceLanguage() const {
  auto l = platform::device().language();
  return (l && !l->empty()) ? *l : std::string("en");
}

Value System::getAppVersionCode() const {
  auto& dev = platform::device();
  if (auto v = dev.appBuildVersion()) return Value(*v);
  if (auto v = dev.appVersionCode()) return Value(*v);
  return Value(0);
}

std::string System::getDeviceId() const {
  auto& dev = platform::device();
  std::string brand = getPlatform();
  if (brand == PLATFORM::IOS) {
    if (auto id = dev.openDeviceId()) return *id;
  } else if (brand == PLATFORM::ANDROID) {
    return "android_" + dev.androidDeviceId().value_or("");
  }
  // Also reached on iOS when there is no open identifier. The value differs on each call, so a
  // caller that needs a lasting one must keep it.
  return dev.newGuid();
}

// The globals must be set before the first call, as later changes are not seen. Each side falls
// back on its own: on a desktop with only a width of 1024 set, the result is 1024 by 600. On
// mobile the device's size replaces both.
const platform::PixelSize& System::getScreenSize() {
  if (_screenSize) return *_screenSize;
  platform::PixelSize size{800, 600};
  Value w = toNumber(Globals::get("_SCREEN_WIDTH"));
  Value h = toNumber(Globals::get("_SCREEN_HEIGHT"));
  if (w.isNumber()) size.width = w.asInt();
  if (h.isNumber()) size.height = h.asInt();
  if (isMobilePlatform()) {
    auto& dev = platform::device();
    size = dev.viewSize();
    if (size.width == 0 || size.height == 0) size = dev.screenResolution();
  }
  _screenSize = size;
  return *_screenSize;
}

int System::getDensityFactor() const {
  if (isMobilePlatform()) {
    auto& dev = platform::device();
    auto dpi = dev.dpi();
    int factor = 1;
    // The higher threshold is tested last so that it wins: a dpi of 240 gives 1, 320 gives 2 and
    // 480 gives 3, with or without a retina display.
    if (dev.retinaDisplay() || (dpi && *dpi > 240)) factor = 2;
    if (dpi && *dpi > 400) factor = 3;
    return factor;
  }
  return Globals::get("_SCREEN_SIMULATE_RETINA").truthy() ? 2 : 1;
}

// The callbacks stay registered as long as this service lives, so they hold weak pointers and do
// nothing once the game or save target is gone. Each call adds a further set.
void System::setupGameCallbacks(std::weak_ptr<PausableGame> game, std::weak_ptr<SaveTarget> sync) {
  addOnPauseCallback([game] {
    if (auto g = game.lock()) g->stop();
  });
  addOnResumeCallback([game] {
    if (auto g = game.lock()) g->start();
  });
  addOnMemoryWarningCallback([this, sync] {
    double now = std::floor(Clocks::wall().now());
    // Whole seconds are compared: after a save stamped 100, a warning at 129 is skipped and one at
    // 130 saves again. The first warning has no stamp and passes.
    if (_lastMemorySave && now - *_lastMemorySave < 30) return;
    _lastMemorySave = now;
    if (auto s = sync.lock()) s->save();
  });
}

// Asks the device directly, because getPlatform() hides a missing brand behind the iOS one.
bool System::noBrand() const { return !platform::device().osBrand().has_value(); }
bool System::onAndroid() const { return getPlatform() == PLATFORM::ANDROID; }

void System::initJit() {
  auto& dev = platform::device();
  if (noBrand()) return;
  if (onAndroid()) {
    dev.setJit(false);
    return;
  }
  if (!dev.jitPresent() || !dev.jitOn()) return;
  if (dev.jitOptimizerAvailable()) {
    dev.limitJitMemory(512, 512);
    print("Optimized jit memory usage.");
  } else {
    print("The jit optimizer is missing: nothing will be optimized.");
  }
}

void System::disableJit() {
  auto& dev = platform::device();
  if (noBrand() || onAndroid()) return;
  if (!dev.jitPresent() || !dev.jitOn()) return;
  print("System: Disabling jit");
  dev.setJit(false);
  // Set only after the jit was really switched off here, so enableJit() never turns on a jit that
  // was already off for another reason.
  _disabledJit = true;
}

void System::enableJit() {
  auto& dev = platform::device();
  if (noBrand() || onAndroid()) return;
  if (!dev.jitPresent() || !_disabledJit) return;
  print("System: Enabling jit");
  dev.setJit(true);
  // Must follow setJit(true): initJit() returns early while the jit is off, and the memory limit
  // would not be applied.
  initJit();
}

void System::enableDebugLines() { platform::device().enableDebugLines(); }

}  // namespace kelmora
