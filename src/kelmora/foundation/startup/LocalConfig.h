#pragma once
// Local development configuration: development globals set in files beside the program, reloaded
// with a key while the game runs. Only an environment with `localconfig` (the desktop's
// development environment) has it; elsewhere every operation does nothing.
//
// The local files live in the local-configuration folder of FileHandler ("../localconfig"), or in
// the folder that the switch _LOCALCONFIG_DIR names (test runs keep theirs apart that way). They
// are plain data, never code. The format, one file per name ("devices", "globals_temp"):
//
//   # a comment runs to the end of the line
//   _SCREEN_WIDTH = 1136; _SCREEN_HEIGHT = 640   # several assignments on a line, split by ';'
//   _MY_NAME = "text"                            # "..." with \" and \\ escapes
//   _MY_SWITCH = true                            # true, false, or nil (unsets the global)
//   _HALF = 1920/2                               # a number, or one number divided by another
//
// Names are identifiers ([A-Za-z_][A-Za-z0-9_]*). A file is applied whole or not at all: one bad
// line leaves every global as it was, silently (a broken local file must never stop the game).
// Applying a file sets each named global through Globals::set; globals it does not name keep
// their values.
//
// The framework loader sets up "devices" and then "globals_temp" as its last step but one, so
// the "devices" globals (_SCREEN_WIDTH, _SCREEN_HEIGHT, _DEVICE_RESOLUTION_CLASS,
// _SCREEN_SIMULATE_RETINA) are in place before anything asks for the screen size. A missing file
// is first written from its template. Pressing the reload key ("z") reloads every file set up so
// far, in order, then fires "local_config_reloaded" once.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Task.h"
#include "platform/core/Value.h"

namespace kelmora {

class LocalConfig : public Object, public Singleton<LocalConfig> {
  KEL_CLASS(LocalConfig, "kelmora.startup.LocalConfig", Object)
 public:
  static constexpr const char* RELOAD_KEY = "z";
  struct EVENTS {
    static constexpr const char* LocalConfigReloaded = "local_config_reloaded";
  };
  static constexpr const char* DEVICES = "devices";
  static constexpr const char* GLOBALS_TEMP = "globals_temp";
  static constexpr const char* FOLDER_SWITCH = "_LOCALCONFIG_DIR";

  using Assignments = std::vector<std::pair<std::string, Value>>;

  LocalConfig();
  ~LocalConfig() override;

  // Starts an empty list of names and, on a platform with a keyboard, the reload task.
  void init();
  // Lists the file, writes it from `data` when it does not exist yet, then applies it.
  void setupLocalConfig(const std::string& filename, std::string_view data);
  // Reads the file again and applies it.
  void reloadLocalConfig(const std::string& filename);

  // The names set up so far, in order.
  const std::vector<std::string>& filenames() const { return _filenames; }

  // The text a missing file starts from.
  static const std::string& devicesTemplate();
  static const std::string& globalsTempTemplate();

  // The assignments of a local file, in file order; nothing when any line is malformed.
  static std::optional<Assignments> parse(std::string_view text);

 private:
  void loadFile(const std::string& filename);
  // The name to hand FileHandler for a local file, with its path type.
  static std::pair<std::string, int> placeOf(const std::string& filename);
  void pollReloadKey();

  std::vector<std::string> _filenames;
  TaskPtr _task;
  int _keyListener = 0;
  int _pendingPresses = 0;
};

}  // namespace kelmora
