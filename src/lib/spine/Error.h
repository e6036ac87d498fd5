#pragma once
// How the skeletal runtime reports a failed call.
//
// The runtime's operations do not throw. One that cannot do its work returns false (or null) and
// reports its message: into the caller's Error when the caller passed one (the skeleton builder
// does, to log a bad file once in its own words), else as an error line of the runtime's logger ("lib.spine").
// The messages are the runtime's fixed texts ("Animation not found: walk").

#include <string>

namespace spine {

struct Error {
  std::string message;
  bool failed() const { return !message.empty(); }
};

// Reports `message` into `out`, or logs it when `out` is null. Always gives false, so a failing
// operation can end with `return fail(err, "...")`.
bool fail(Error* out, std::string message);

}  // namespace spine
