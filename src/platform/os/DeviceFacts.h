#pragma once
// What the device and operating system tell the program about themselves: the operating-system
// brand, the device model, screen and view sizes, density, language, app version, device
// identifiers, the cache and documents folders, the document salt, app life-cycle notifications
// and the script-compiler switches.
//
// The program reads them through one DeviceFacts object: the desktop one by default (SDL and the
// OS), or a FakeDeviceFacts installed with ScopedDeviceFacts, which can pose as an iPhone or an
// Android phone. Everything a platform may not report is optional; the framework's System applies
// the fallbacks.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kelmora::platform {

// Operating-system brands as the platforms report them.
inline constexpr const char* kBrandIOS = "iOS";
inline constexpr const char* kBrandAndroid = "Android";
inline constexpr const char* kBrandLinux = "Linux";
inline constexpr const char* kBrandWindows = "Windows";
inline constexpr const char* kBrandOSX = "OSX";

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

class DeviceFacts {
 public:
  virtual ~DeviceFacts() = default;

  // Nothing when the platform reports the brand as unavailable.
  virtual std::optional<std::string> osBrand() const = 0;
  // Nothing when the platform does not report a model (desktops).
  virtual std::optional<std::string> deviceModel() const = 0;
  // The graphics view's size (mobile platforms); 0 x 0 when unknown.
  virtual PixelSize viewSize() const = 0;
  // The screen's horizontal and vertical resolution; 0 x 0 when unknown.
  virtual PixelSize screenResolution() const = 0;
  // Dots per inch, when reported.
  virtual std::optional<double> dpi() const = 0;
  virtual bool retinaDisplay() const = 0;
  virtual std::optional<std::string> language() const = 0;
  virtual std::optional<std::string> appBuildVersion() const = 0;
  virtual std::optional<std::string> appVersionCode() const = 0;
  // The iOS open identifier and the Android device identifier, where the platform has them.
  virtual std::optional<std::string> openDeviceId() const = 0;
  virtual std::optional<std::string> androidDeviceId() const = 0;
  // A newly generated GUID, different at every call.
  virtual std::string newGuid() const;
  virtual std::string cacheFolder() const = 0;
  virtual std::string documentsFolder() const = 0;
  // The salt document checksums are computed with (the "document_salt" setting by default).
  virtual std::string documentSalt() const;

  // App life cycle. The platform calls the listeners on the program's thread.
  struct Listeners {
    std::function<void()> onPause;
    std::function<void()> onResume;
    std::function<void()> onMemoryWarning;
  };
  // Whether the platform's app bridge reports memory warnings (the iOS bridge does).
  virtual bool offersMemoryWarnings() const = 0;
  void setListeners(Listeners listeners) { listeners_ = std::move(listeners); }
  // Called by whoever receives the platform's notifications (the desktop event pump, tests).
  void notifyPause() const { if (listeners_.onPause) listeners_.onPause(); }
  void notifyResume() const { if (listeners_.onResume) listeners_.onResume(); }
  void notifyMemoryWarning() const {
    if (offersMemoryWarnings() && listeners_.onMemoryWarning) listeners_.onMemoryWarning();
  }

  // The script compiler. Platforms without one report it absent and ignore the switches.
  virtual bool jitPresent() const { return false; }
  virtual bool jitOn() const { return false; }
  virtual void setJit(bool /*on*/) {}
  virtual bool jitOptimizerAvailable() const { return false; }
  virtual void limitJitMemory(int /*areaKb*/, int /*totalKb*/) {}

  // Outlines of text boxes drawn by the renderer, for layout debugging.
  virtual void enableDebugLines() { debugLines_ = true; }
  bool debugLines() const { return debugLines_; }

 private:
  Listeners listeners_;
  bool debugLines_ = false;
};

// The device in use.
DeviceFacts& device();

// The desktop build's device: Linux, Windows or OSX by the build, no model, SDL's view of the
// display, the locale's language, folders under the user's cache and data folders.
class DesktopDeviceFacts : public DeviceFacts {
 public:
  std::optional<std::string> osBrand() const override;
  std::optional<std::string> deviceModel() const override { return std::nullopt; }
  PixelSize viewSize() const override;
  PixelSize screenResolution() const override;
  std::optional<double> dpi() const override;
  bool retinaDisplay() const override { return false; }
  std::optional<std::string> language() const override;
  std::optional<std::string> appBuildVersion() const override;
  std::optional<std::string> appVersionCode() const override { return std::nullopt; }
  std::optional<std::string> openDeviceId() const override { return std::nullopt; }
  std::optional<std::string> androidDeviceId() const override { return std::nullopt; }
  std::string cacheFolder() const override;
  std::string documentsFolder() const override;
  bool offersMemoryWarnings() const override { return false; }
};

// A device that reports exactly what a test tells it. By default a desktop Linux machine with
// nothing optional reported; asIPhone() and asAndroid() pose as phones.
class FakeDeviceFacts : public DeviceFacts {
 public:
  std::optional<std::string> brand = std::string(kBrandLinux);
  std::optional<std::string> model;
  PixelSize view;
  PixelSize resolution;
  std::optional<double> dotsPerInch;
  bool retina = false;
  std::optional<std::string> lang;
  std::optional<std::string> buildVersion;
  std::optional<std::string> versionCode;
  std::optional<std::string> openId;
  std::optional<std::string> androidId;
  std::string cache = "/fake/cache";
  std::string documents = "/fake/documents";
  std::optional<std::string> salt;
  bool memoryWarnings = false;
  // Script compiler.
  bool jit = false;
  bool jitIsOn = false;
  bool jitOptimizer = false;
  int jitAreaKb = 0;
  int jitTotalKb = 0;
  int jitLimitCalls = 0;
  mutable int guids = 0;

  static std::shared_ptr<FakeDeviceFacts> asIPhone(PixelSize view = {1136, 640});
  static std::shared_ptr<FakeDeviceFacts> asAndroid(PixelSize view = {1920, 1080});

  std::optional<std::string> osBrand() const override { return brand; }
  std::optional<std::string> deviceModel() const override { return model; }
  PixelSize viewSize() const override { return view; }
  PixelSize screenResolution() const override { return resolution; }
  std::optional<double> dpi() const override { return dotsPerInch; }
  bool retinaDisplay() const override { return retina; }
  std::optional<std::string> language() const override { return lang; }
  std::optional<std::string> appBuildVersion() const override { return buildVersion; }
  std::optional<std::string> appVersionCode() const override { return versionCode; }
  std::optional<std::string> openDeviceId() const override { return openId; }
  std::optional<std::string> androidDeviceId() const override { return androidId; }
  std::string newGuid() const override;
  std::string cacheFolder() const override { return cache; }
  std::string documentsFolder() const override { return documents; }
  std::string documentSalt() const override { return salt ? *salt : DeviceFacts::documentSalt(); }
  bool offersMemoryWarnings() const override { return memoryWarnings; }
  bool jitPresent() const override { return jit; }
  bool jitOn() const override { return jitIsOn; }
  void setJit(bool on) override { jitIsOn = on; }
  bool jitOptimizerAvailable() const override { return jitOptimizer; }
  void limitJitMemory(int areaKb, int totalKb) override {
    jitAreaKb = areaKb;
    jitTotalKb = totalKb;
    ++jitLimitCalls;
  }
};

// Test seam: puts a device in place for the scope's lifetime.
class ScopedDeviceFacts {
 public:
  explicit ScopedDeviceFacts(std::shared_ptr<DeviceFacts> device);
  ~ScopedDeviceFacts();
  ScopedDeviceFacts(const ScopedDeviceFacts&) = delete;
  ScopedDeviceFacts& operator=(const ScopedDeviceFacts&) = delete;

 private:
  std::shared_ptr<DeviceFacts> previous_;
};

// The absolute form of a directory path (relative paths are taken from the working folder), in
// normal form and ending with a separator.
std::string absoluteDirectory(const std::string& path);

// The current call stack as text: "stack traceback:" and one line per frame.
std::string stackTrace();

}  // namespace kelmora::platform
