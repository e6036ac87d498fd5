#pragma once
// Records every line logged while it lives, whether it went through coreLog (the platform layer)
// or through a framework logger (Logging), and whatever the levels let through, so tests can check
// that bad input gave a log line. Capturing does not change what is written to the console.

#include <mutex>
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
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  // Lines come from every thread that logs; read them once the threads are quiet.
  const std::vector<LogLine>& lines() const { return lines_; }
  // True when some line at or above `level` contains `text`.
  bool contains(const std::string& text, LogLevel level = LogLevel::Debug) const;
  // True when a line of the named logger at or above `level` contains `text`.
  bool containsFrom(const std::string& logger, const std::string& text, LogLevel level = LogLevel::Debug) const;
  std::size_t count(LogLevel atLeast) const;
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
  int tap_ = 0;
};

}  // namespace kelmora::test
