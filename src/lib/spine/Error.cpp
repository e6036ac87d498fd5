/*
 * Sends a failure message to one place: the caller's Error or the log.
 */
#include "lib/spine/Error.h"

#include "platform/core/CoreLog.h"

namespace spine {

bool fail(Error* out, std::string message) {
  if (out) {
    out->message = std::move(message);
  } else {
    kelmora::coreLog(kelmora::LogLevel::Error, "lib.spine", message);
  }
  return false;
}

}  // namespace spine
