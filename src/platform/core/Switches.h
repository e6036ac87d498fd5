#pragma once
// Debug switches (_DEBUG, _CHEATS, _NO_FOG, _DEVICE_RESOLUTION_CLASS, ...).
//
// They are read once at start from the command line ("--_DEBUG", "--_NAME=value" or "_NAME=value")
// and from the environment (variables whose names start with "_"), and are read-only afterwards:
// the program never sets one. With none set the game behaves as a release build.
// Tests change them only through ScopedSwitch.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kelmora {

class Switches {
 public:
  // Reads the environment, then the command line (which wins). Arguments that are not switches
  // are left for the program.
  static void init(int argc, const char* const* argv, bool readEnvironment = true);
  static bool isSet(std::string_view name);
  // The switch's text value ("1" for a bare switch); nothing when unset.
  static std::optional<std::string> value(std::string_view name);
  static bool debug() { return isSet("_DEBUG"); }
  static const std::map<std::string, std::string, std::less<>>& all();

 private:
  friend class ScopedSwitch;
  static std::map<std::string, std::string, std::less<>>& table();
};

// Test seam: sets (or, with nothing, clears) a switch for the scope's lifetime.
class ScopedSwitch {
 public:
  ScopedSwitch(std::string name, std::optional<std::string> value = std::string("1"));
  ~ScopedSwitch();
  ScopedSwitch(const ScopedSwitch&) = delete;
  ScopedSwitch& operator=(const ScopedSwitch&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace kelmora
