#pragma once
// The framework's one view of the device and the operating system.
//
// Which platform the game runs on (and the short platform id the server and the per-platform
// configuration tables use), the app's version, a device identifier, the screen size (fixed by its
// first request for the whole run) and density, the app's pause, resume and memory-warning
// notifications, the memory clean-up switch and the script-compiler switches. The facts come
// from platform::device(); missing facts fall back as documented on each getter.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"
#include "platform/os/DeviceFacts.h"

namespace kelmora {

// What setupGameCallbacks drives.
class PausableGame {
 public:
  virtual ~PausableGame() = default;
  virtual void stop() = 0;
  virtual void start() = 0;
};
class SaveTarget {
 public:
  virtual ~SaveTarget() = default;
  virtual void save() = 0;
};

class System : public Object, public Singleton<System> {
  KEL_CLASS(System, "kelmora.system.System", Object)
 public:
  using Callback = std::function<void()>;
  struct PLATFORM {
    static constexpr const char* IOS = platform::kBrandIOS;
    static constexpr const char* ANDROID = platform::kBrandAndroid;
  };
  // Operating-system brand to platform id: iOS "ios", Android "android", desktops "ios".
  static const Value& PLATFORM_ID();
  // The platform id of a brand; brands without an entry count as "ios".
  static std::string platformIdOf(const std::string& brand);

  System();

  // The brand the platform reports; the iOS brand when it reports none.
  std::string getPlatform() const;
  // The short id of getPlatform().
  std::string getPlatformId() const { return platformIdOf(getPlatform()); }
  bool isDesktopPlatform() const;
  bool isMobilePlatform() const { return !isDesktopPlatform(); }
  // The device's language, or "en".
  std::string getDeviceLanguage() const;
  // The build version (text), else the version code (text), else the number 0.
  Value getAppVersionCode() const;
  // iOS: the open identifier; Android: "android_" + the device id; elsewhere a new GUID per call.
  std::string getDeviceId() const;
  // Width and height in pixels, fixed at the first request; the same pair every call.
  const platform::PixelSize& getScreenSize();
  int getDensityFactor() const;

  // Whether memory warnings force a full collection (through DynamicGCStep).
  void setAllowMemoryCleanup(bool allow) { _allowMemoryCleanup = allow; }
  bool getAllowMemoryCleanup() const { return _allowMemoryCleanup; }

  void addOnPauseCallback(Callback f) { _onPauseCallbacks.push_back(std::move(f)); }
  void addOnResumeCallback(Callback f) { _onResumeCallbacks.push_back(std::move(f)); }
  void addOnFinalizeCallback(Callback f) { _onFinalizeCallbacks.push_back(std::move(f)); }
  void addOnMemoryWarningCallback(Callback f) { _onMemoryWarningCallbacks.push_back(std::move(f)); }
  // Stop the game on pause, start it on resume, save on a memory warning at most every 30 s.
  void setupGameCallbacks(std::weak_ptr<PausableGame> game, std::weak_ptr<SaveTarget> sync);

  void initJit();
  void enableJit();
  void disableJit();
  bool isJitDisabled() const { return _disabledJit; }
  void enableDebugLines();

 private:
  static void runAll(const std::vector<Callback>& list);
  bool noBrand() const;
  bool onAndroid() const;

  std::vector<Callback> _onPauseCallbacks;
  std::vector<Callback> _onResumeCallbacks;
  std::vector<Callback> _onFinalizeCallbacks;
  std::vector<Callback> _onMemoryWarningCallbacks;
  std::optional<platform::PixelSize> _screenSize;
  bool _allowMemoryCleanup = true;
  bool _disabledJit = false;
  std::optional<double> _lastMemorySave;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kelmora
