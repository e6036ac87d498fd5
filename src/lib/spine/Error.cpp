#include "lib/spine/Error.h"

#include "kelmora/log/Logging.h"

namespace kelmora::spine {

namespace {
LoggerHandle log("lib.spine");
}

bool fail(Error* out, std::string message) {
  if (out) {
    out->message = std::move(message);
  } else {
    log->error(message);
  }
  return false;
}

Logger& runtimeLog() { return log.get(); }

}  // namespace kelmora::spine
