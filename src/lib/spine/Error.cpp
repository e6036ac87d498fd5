#include "lib/spine/Error.h"

#include "platform/core/CoreLog.h"

namespace kelmora::spine {

bool fail(Error* out, std::string message) {
  if (out) {
    out->message = std::move(message);
  } else {
    coreLog(LogLevel::Error, "lib.spine", message);
  }
  return false;
}

}  // namespace kelmora::spine
