#pragma once
// The program's named globals, with the guard on unset names.
//
// C++ has no table of globals, so the few values that the framework treats as globals live here
// by name: development globals that the local configuration sets (_SCREEN_WIDTH, _SCREEN_HEIGHT,
// _DEVICE_RESOLUTION_CLASS, ...) and anything else a module publishes. Reading a name that has no
// value is guarded:
// - names beginning with "_" (debug switches and development globals) or with the engine's prefix
//   read as off (nil) without a report; a "_" name that is not set here falls back to the debug
//   switch of that name (read-only, from the command line or the environment);
// - any other unset name is logged at error level through "kelmora.startup.globalfix" as
//   "Undefined global variable '<name>'", with the stack trace as a second value, and reads nil.
// Writing is never watched. The registry starts empty in every fresh world (tests).

#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace kelmora {

class Globals {
 public:
  // Names of the engine's own globals begin with this.
  static constexpr std::string_view kEnginePrefix = "SDL";

  static Value get(std::string_view name);
  static void set(std::string_view name, Value value);
  // Whether the name has a value, without the guard's report.
  static bool has(std::string_view name);
  // Whether reading the name unset is allowed silently.
  static bool isQuietName(std::string_view name);
  // Until the guard is installed, unset reads are not reported (the loader installs it right
  // after Logging is built).
  static void installGuard();
  static bool guardInstalled();
};

// A text form of the current call stack, for the guard's report.
std::string currentStackTrace();

}  // namespace kelmora
