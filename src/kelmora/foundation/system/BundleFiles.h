#pragma once
// The bundle-file lookup: every file of the bundle is asked for by its bundle-relative name and
// resolved here to a full path.
//
// The screen's resolution class ("DEVICE_LARGE", "DEVICE_MEDIUM", "DEVICE_SMALL": the keys of
// config.game.resolution_suffix) is chosen once, by initService() after the environment is
// picked, and fixes the suffix ("--large", "", "--small") put before a name's extension:
// ui/bg.png is first looked for as ui/bg--small.png on a small screen. Each candidate is looked
// for in the bundle folder, then in the folders the resource-pack downloader has filled (asked at
// every lookup, so a later download is searched from then on); on iOS a PVR image of the same
// name wins over a PNG. A name found nowhere resolves to its path in the bundle folder, where the
// caller's load then fails.

#include <optional>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {

class Logger;

class BundleFiles : public Object, public Singleton<BundleFiles> {
  KEL_CLASS(BundleFiles, "kelmora.system.BundleFiles", Object)
 public:
  // What the choice of the resolution class looks at.
  struct Device {
    int width = 0;
    int height = 0;
    std::string platformId;        // "ios" or "android"
    std::string model;             // empty when the platform reports none
    bool web = false;              // a web build
    std::optional<std::string> developmentClass;  // the local device file's class, if any
  };

  // Sets the bundle folder from the configuration and chooses the resolution class from the
  // device (System's facts and the development globals).
  void initService();
  // The same with the device given (tests, tools).
  void initService(const Device& device);

  // The full path of a bundle file.
  std::string pathForBundleFile(const std::string& name);

  // The chosen class; empty before initService.
  const std::string& getResolutionClass() const { return _resolutionClass; }
  const std::string& getBundlePath() const { return _bundlePath; }

  // The class for a device under config.game (`game`), by the rules of initService.
  static std::string chooseResolutionClass(const Value& game, const Device& device);
  // The name with the suffix put before its extension ("a/b.png", "--small" -> "a/b--small.png").
  static std::string withSuffix(const std::string& name, const std::string& suffix);

  static Logger& logger();

 private:
  std::string resolveWithSuffix(const std::string& name, const std::string& suffix) const;
  std::string suffixOfClass() const;

  bool _initialised = false;
  std::string _bundlePath;
  std::string _resolutionClass;
};

}  // namespace kelmora
