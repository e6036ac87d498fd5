/*
 * Turns bundle-relative names into full paths by trying name variants against a list of folders.
 * initService stores the bundle folder and a resolution class. Each pathForBundleFile call then
 * looks that class's suffix up in the configuration and runs resolveWithSuffix with it, and again
 * without it if the first path does not exist. The choice of class is a static function of its
 * arguments, so it can be run for an invented device.
 */
#include "kelmora/foundation/system/BundleFiles.h"

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/BackgroundDownloader.h"
#include "kelmora/foundation/startup/Globals.h"
#include "kelmora/foundation/system/System.h"
#include "platform/os/Files.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.system.BundleFiles");

// The brand a web build's device environment reports.
constexpr const char* kWebBrand = "HTML5";

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

Logger& BundleFiles::logger() { return log.get(); }

void BundleFiles::initService() {
  Device device;
  System& system = System::instance();
  const auto& screen = system.getScreenSize();
  device.width = screen.width;
  device.height = screen.height;
  device.platformId = system.getPlatformId();
  device.model = platform::device().deviceModel().value_or("");
  device.web = system.getPlatform() == kWebBrand;
  Value chosen = Globals::get("_DEVICE_RESOLUTION_CLASS");
  if (chosen.isString()) device.developmentClass = chosen.asString();
  initService(device);
}

void BundleFiles::initService(const Device& device) {
  _bundlePath = Config::getBundlePath();
  _resolutionClass = chooseResolutionClass(config()["game"], device);
  _initialised = true;
  log->info("Selected resolution class", _resolutionClass);
}

// The rules run from strongest to weakest and the first that yields a class ends the search: web
// build, development override, forced entry for a model, screen height, configured default.
std::string BundleFiles::chooseResolutionClass(const Value& game, const Device& device) {
  if (device.web) return "DEVICE_LARGE";
  if (game["override_resolution_suffix"].truthy() && device.developmentClass) return *device.developmentClass;

  if (auto forced = game["resolution_force"].tablePtr()) {
    std::string found;
    forced->forEach([&](const Value&, const Value& entry) {
      // Once an entry has matched, the rest are passed over. A matching entry without a string
      // suffix leaves `found` empty, so later entries still get their turn.
      if (!found.empty() || !entry.isTable()) return;
      if (entry["platform"].asString("") != device.platformId) return;
      Value model = entry["model"];
      // A prefix test, so an entry for "iPad4" also covers a model reported as "iPad4,1".
      if (!model.isString() || !startsWith(device.model, model.asString())) return;
      // A missing width or height reads as -1, which no real screen equals, so such an entry needs
      // any_res to match.
      bool sizeMatches = entry["width"].asNumber(-1) == device.width && entry["height"].asNumber(-1) == device.height;
      if (!sizeMatches && !entry["any_res"].truthy()) return;
      if (entry["suffix"].isString()) found = entry["suffix"].asString();
    });
    if (!found.empty()) return found;
  }

  if (auto classes = game["resolution_suffix"].tablePtr()) {
    std::string best;
    double bestHeight = -1;
    classes->forEach([&](const Value& key, const Value& entry) {
      if (!key.isString() || !entry["height"].isNumber()) return;
      double h = entry["height"].asNumber();
      // Takes the greatest class height that still fits: with classes of 320, 640 and 1080, a
      // screen 800 high gets the 640 one. A screen lower than all of them falls through to the
      // default.
      if (h <= device.height && h > bestHeight) {
        bestHeight = h;
        best = key.asString();
      }
    });
    if (!best.empty()) return best;
  }
  return game["default_resolution_suffix"].asString("DEVICE_MEDIUM");
}

std::string BundleFiles::withSuffix(const std::string& name, const std::string& suffix) {
  if (suffix.empty()) return name;
  // The slash position guards against a dot in a folder name: in "v1.2/readme" the dot comes
  // before the slash, so the suffix is appended to the end.
  std::size_t slash = name.find_last_of("/\\");
  std::size_t dot = name.rfind('.');
  // Without an extension the suffix goes at the end.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

std::string BundleFiles::suffixOfClass() const {
  if (_resolutionClass.empty()) return "";
  return config()["game"]["resolution_suffix"][Value(_resolutionClass)]["suffix"].asString("");
}

std::string BundleFiles::resolveWithSuffix(const std::string& name, const std::string& suffix) const {
  std::string relative = withSuffix(name, suffix);
  // Joined without a separator, so the folder or the name has to supply it.
  std::string path = _bundlePath + relative;
  if (!platform::files::fileExists(path)) {
    for (const auto& folder : BackgroundDownloader::instance().getPaths()) {
      if (platform::files::fileExists(folder + relative)) {
        path = folder + relative;
        break;
      }
    }
  }
  // Runs after the folder search, so the PVR is looked for only beside the path chosen there.
  if (System::instance().getPlatform() == platform::kBrandIOS && path.size() >= 3 && path.compare(path.size() - 3, 3, "png") == 0) {
    std::string pvr = path.substr(0, path.size() - 3) + "pvr";
    if (platform::files::fileExists(pvr)) return pvr;
  }
  return path;
}

std::string BundleFiles::pathForBundleFile(const std::string& name) {
  // Before initService (early start-up, tools) the bundle folder is read now and no class applies.
  if (!_initialised) _bundlePath = Config::getBundlePath();
  std::string suffix = suffixOfClass();
  // The suffixed name is tried in every folder before the plain one, so a downloaded suffixed file
  // wins over a plain file in the bundle.
  if (!suffix.empty()) {
    std::string path = resolveWithSuffix(name, suffix);
    if (platform::files::fileExists(path)) return path;
  }
  return resolveWithSuffix(name, "");
}

}  // namespace kelmora
