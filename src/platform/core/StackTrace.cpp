#include "platform/core/StackTrace.h"

// GCC's libbacktrace gives function names from the debug information; without it, frames of the
// program itself show as addresses.
#if __has_include(<backtrace.h>)
#define BOOST_STACKTRACE_USE_BACKTRACE
#endif
#include <boost/stacktrace.hpp>
#include <cstdio>

namespace kelmora {

std::string stackTrace(const std::string& message, int skip) {
  std::string out;
  if (!message.empty()) out = message + "\n";
  out += "stack traceback:";
  // One frame for this function itself.
  boost::stacktrace::stacktrace trace(static_cast<std::size_t>(skip < 0 ? 1 : skip + 1), 64);
  for (const auto& frame : trace) {
    out += "\n\t";
    std::string name = frame.name();
    if (name.empty()) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%p", frame.address());
      name = buf;
    }
    out += name;
  }
  return out;
}

}  // namespace kelmora
