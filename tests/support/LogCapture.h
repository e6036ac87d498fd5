#pragma once
// Records what the platform layer logs while it lives, so tests can check that bad input gave a
// log line. Restores the previous sink when it goes.

#include <string>
#include <vector>

#include "platform/core/CoreLog.h"

namespace kelmora::test {

struct LogLine {
  LogLevel level;
  std::string logger;
  std::string message;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::vector<LogLine>& lines() const { return lines_; }
  // True when some line at or above `level` contains `text`.
  bool contains(const std::string& text, LogLevel level = LogLevel::Debug) const;
  std::size_t count(LogLevel atLeast) const;
  void clear() { lines_.clear(); }

 private:
  std::vector<LogLine> lines_;
};

}  // namespace kelmora::test
