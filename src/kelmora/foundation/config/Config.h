#pragma once
// The one configuration tree, `config`.
//
// Plain data on the dynamic Value type, with a few function entries (the size multipliers). The
// framework creates it with its defaults (sections achievements, fonts, audio, game,
// configurations, atlases, camera, log); the game configuration adds its own sections and fills in
// the environment sections "all", "development", "mobile_ios" and "mobile_android"; the main
// entry then picks one environment and lays it over "all" into config.game.
//
// Every module reads the tree directly:
//   Value bundle = kelmora::config()["game"]["bundle_path"];
// The tree is built on first use and again in every fresh world (tests rebuild the services; the
// next config() call then starts from the defaults).

#include <string>

#include "platform/core/Value.h"

namespace kelmora {

// The root of the configuration tree. The reference stays valid; it reads the tree of the
// current world (copy it to keep a tree across a rebuild).
const Value& config();

class Config {
 public:
  static Value root() { return config(); }
  // Test seam: drops the tree; the next config() builds it anew from the defaults.
  static void rebuild();

  // "mobile_ios" on iOS (and when the brand is unavailable), "mobile_android" on Android,
  // "development" on a desktop.
  static std::string pickEnvironment();
  // Makes config.game a new record: the keys of "all", then those of the named section over
  // them, whole values replaced. The copy is shallow: records and functions are shared.
  static void loadConfiguration(const std::string& environment);

  // Absolute directory paths, ending with a separator, of config.game's entries.
  static std::string getBundlePath();
  static std::string getCachePath();
  static std::string getResourcesPath();
  static std::string getDocumentsPath();
  // Whether the environment pickEnvironment() gives now has `localconfig`.
  static bool hasLocalConfig();
  // Development only: sets up the local files "devices" and "globals_temp" (startup/LocalConfig.h).
  static void setupLocalConfiguration();

  // The framework's default logging configuration (the `log` section).
  static Value defaultLogConfig();
};

namespace ConfigUtil {
// A record of counts to a list holding each key as often as its count; nil for nil.
Value dictToArray(const Value& dictionary);
}  // namespace ConfigUtil

// The "ui" size multiplier of a screen, by the rules of the framework's default table.
double uiMultiplierFor(double width, double height);

}  // namespace kelmora
