/*
 * Lays out a log line by filling the configured template with the time, logger name, level and
 * coloured message. The buffers and the value table are members reused by each call, so calls on
 * one formatter must not overlap.
 */
#include "kelmora/foundation/log/formatters/SimpleFormatter.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "kelmora/foundation/localization/TextTemplates.h"
#include "platform/core/Clock.h"

namespace kelmora {

SimpleFormatter::SimpleFormatter(Value config, Value levelnames) : Formatter(std::move(config), std::move(levelnames)) {}

std::string SimpleFormatter::timeStamp(double utcSeconds, int zoneOffsetSeconds) {
  double whole = std::floor(utcSeconds);
  long long ms = std::llround((utcSeconds - whole) * 1000);
  // The offset is added before gmtime_r, so the process's own time zone plays no part: 0.25
  // seconds with offset 3600 gives 1970/01/01 01:00:00.250 in the C locale.
  std::time_t t = static_cast<std::time_t>(whole) + zoneOffsetSeconds;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %X", &tm);
  char out[96];
  std::snprintf(out, sizeof out, "%s.%03lld", buf, ms);
  return out;
}

std::string SimpleFormatter::format(int level, const std::string& name, const Args& values) {
  Logging::messageText(values, _args, _message);
  Value colors = _config["colors"];
  Value colour = colors[level];
  std::string message = colour.isString() ? colour.asString() : std::string();
  message += _message;
  message += colors["clear"].asString("");
  Value levelname = _levelnames[level];

  _format.set("time", timeStamp(Clocks::wall().now(), Clocks::timeZoneOffset()));
  _format.set("name", name);
  _format.set("level", level);
  // An empty text stands in for a missing name, since a nil value would leave the placeholder
  // itself in the line.
  _format.set("levelname", levelname.isNil() ? Value("") : levelname);
  _format.set("message", message);
  return fillTemplate(_config["format"].asString("${message}"), _format);
}

}  // namespace kelmora
