/*
 * Throws ScriptError for a failed assertion, unless the switch is installed and Switches::debug()
 * is false; then the caller just gets the false condition back.
 */
#include "platform/core/Assert.h"

#include "platform/core/Switches.h"

namespace kelmora {

namespace {
bool& installed() {
  static bool v = false;
  return v;
}
}  // namespace

void Assertions::installSwitch() { installed() = true; }
void Assertions::uninstallSwitch() { installed() = false; }
bool Assertions::live() { return !installed() || Switches::debug(); }

bool kelAssert(bool condition, std::string_view message) {
  if (!condition && Assertions::live()) throw ScriptError(std::string(message));
  return condition;
}

}  // namespace kelmora
