#pragma once
// The assertion switch. Assertions guard programming errors only:
// - until the framework loader installs the switch, an assertion is the standard one;
// - after it, assertions are live only when the debug switch _DEBUG is set. A live assertion that
//   fails raises ScriptError with its message (inside a task this ends the task and reaches the
//   crash hook); otherwise the failure is passed over and the caller continues.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kelmora {

// An error that escapes into the task that runs the code, like an uncaught script error.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Assertions {
 public:
  // Called at the end of the framework loader.
  static void installSwitch();
  // Test seam: back to the standard assertion, as before the loader.
  static void uninstallSwitch();
  static bool live();
};

// Raises ScriptError with the message when the assertion is live and the condition is false.
// Returns the condition, so callers that must not go on can still bail out.
bool kelAssert(bool condition, std::string_view message = "assertion failed!");

}  // namespace kelmora

// The message is built only when the condition fails: assertions sit on paths run per item.
#define KEL_ASSERT(cond, msg) (static_cast<bool>(cond) ? true : ::kelmora::kelAssert(false, (msg)))
