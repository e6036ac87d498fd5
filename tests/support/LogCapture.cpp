/*
 * Copies what the log tap reports into a list and answers the tests' searches and counts under the
 * same mutex, since other threads may be logging meanwhile.
 */
#include "support/LogCapture.h"

namespace kelmora::test {

LogCapture::LogCapture() {
  tap_ = addLogTap([this](LogLevel level, std::string_view logger, std::string_view message) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(LogLine{level, std::string(logger), std::string(message)});
  });
}

// The tap's function holds `this`, so it is removed here, before the mutex and the list it writes
// to are destroyed.
LogCapture::~LogCapture() { removeLogTap(tap_); }

bool LogCapture::contains(const std::string& text, LogLevel level) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& l : lines_) {
    // An empty `text` is found in any message, which leaves only the level to decide.
    if (l.level >= level && l.message.find(text) != std::string::npos) return true;
  }
  return false;
}

bool LogCapture::containsFrom(const std::string& logger, const std::string& text, LogLevel level) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& l : lines_) {
    if (l.logger == logger && l.level >= level && l.message.find(text) != std::string::npos) return true;
  }
  return false;
}

std::size_t LogCapture::count(LogLevel atLeast) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t n = 0;
  for (const auto& l : lines_) {
    if (l.level >= atLeast) ++n;
  }
  return n;
}

}  // namespace kelmora::test
