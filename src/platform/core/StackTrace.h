#pragma once
// The call stack of the running code as text, for diagnostics in log lines (one frame a line).

#include <string>

namespace kelmora {

// "stack traceback:" and the frames of the caller's stack, innermost first, leaving out `skip`
// frames above the caller. With a message, the message comes first, on its own line.
std::string stackTrace(const std::string& message = {}, int skip = 0);

}  // namespace kelmora
