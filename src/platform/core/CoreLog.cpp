#include "platform/core/CoreLog.h"

#include <cstdio>

namespace kelmora {

namespace {
LogSink& sink() {
  static LogSink s;
  return s;
}
}  // namespace

void setCoreLogSink(LogSink s) { sink() = std::move(s); }

void coreLog(LogLevel level, std::string_view logger, std::string_view message) {
  if (sink()) {
    sink()(level, logger, message);
    return;
  }
  if (level < LogLevel::Warn) return;
  std::fprintf(stderr, "%.*s %d: %.*s\n", static_cast<int>(logger.size()), logger.data(),
               static_cast<int>(level), static_cast<int>(message.size()), message.data());
}

}  // namespace kelmora
