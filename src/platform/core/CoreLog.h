#pragma once
// The platform layer's way to report problems before (and below) the framework's Logging.
// Logging installs itself as the sink when it is built; until then lines go to standard error.
// Levels are the framework's: DEBUG 10, INFO 20, X 25, WARN 30, TODO 35, ERROR 40, CRITICAL 50.

#include <functional>
#include <string>
#include <string_view>

namespace kelmora {

enum class LogLevel : int { Debug = 10, Info = 20, X = 25, Warn = 30, Todo = 35, Error = 40, Critical = 50 };

using LogSink = std::function<void(LogLevel level, std::string_view logger, std::string_view message)>;

// Replaces the sink; an empty function restores the standard-error default.
void setCoreLogSink(LogSink sink);
void coreLog(LogLevel level, std::string_view logger, std::string_view message);

// Test seam: taps see every line that is logged, through coreLog or through the framework's
// loggers, before any level filters it. Logging reports its own lines with tapLog; coreLog taps
// its lines itself only while no sink is installed (with a sink, the sink's logger taps them).
int addLogTap(LogSink tap);
void removeLogTap(int id);
bool logTapsActive() noexcept;
void tapLog(LogLevel level, std::string_view logger, std::string_view message);

}  // namespace kelmora
