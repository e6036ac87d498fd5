#include "platform/core/CoreLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace kelmora {

namespace {
LogSink& sink() {
  static LogSink s;
  return s;
}

struct Tap {
  int id;
  LogSink fn;
};
std::vector<Tap>& taps() {
  static std::vector<Tap> t;
  return t;
}
int nextTapId = 0;
// How many taps the list holds, written under the lock: every log call below its logger's level
// asks whether any tap listens, and a lock per ask was most of such a call's cost.
std::atomic<std::size_t> tapCount{0};
// The network and save threads log too: the taps, their list and the sink are used under one lock,
// recursive because a sink or a tap may log in turn.
std::recursive_mutex& logLock() {
  static std::recursive_mutex m;
  return m;
}
}  // namespace

int addLogTap(LogSink tap) {
  std::lock_guard<std::recursive_mutex> lock(logLock());
  taps().push_back(Tap{++nextTapId, std::move(tap)});
  tapCount.store(taps().size(), std::memory_order_release);
  return nextTapId;
}

void removeLogTap(int id) {
  std::lock_guard<std::recursive_mutex> lock(logLock());
  auto& t = taps();
  for (auto it = t.begin(); it != t.end(); ++it) {
    if (it->id == id) {
      t.erase(it);
      tapCount.store(t.size(), std::memory_order_release);
      return;
    }
  }
}

bool logTapsActive() noexcept { return tapCount.load(std::memory_order_acquire) != 0; }

void tapLog(LogLevel level, std::string_view logger, std::string_view message) {
  std::lock_guard<std::recursive_mutex> lock(logLock());
  auto snapshot = taps();
  for (const auto& t : snapshot) {
    if (t.fn) t.fn(level, logger, message);
  }
}

void setCoreLogSink(LogSink s) {
  std::lock_guard<std::recursive_mutex> lock(logLock());
  sink() = std::move(s);
}

void coreLog(LogLevel level, std::string_view logger, std::string_view message) {
  std::lock_guard<std::recursive_mutex> lock(logLock());
  if (sink()) {
    sink()(level, logger, message);
    return;
  }
  if (logTapsActive()) tapLog(level, logger, message);
  if (level < LogLevel::Warn) return;
  std::fprintf(stderr, "%.*s %d: %.*s\n", static_cast<int>(logger.size()), logger.data(),
               static_cast<int>(level), static_cast<int>(message.size()), message.data());
}

}  // namespace kelmora
