#pragma once
// The console formatter: fills its `format` template ("${time} ${name} ${levelname}: ${message}")
// with the wall-clock time stamp ("%Y/%m/%d %X" and milliseconds, local time), the logger's name,
// the level, the level's name and the message. The message is wrapped in the level's colour code
// and the `clear` code from the record's `colors`, so the reset code ends every line.

#include <string>
#include <vector>

#include "kelmora/foundation/log/Logging.h"

namespace kelmora {

class SimpleFormatter : public Formatter {
  KEL_CLASS(SimpleFormatter, "kelmora.log.formatters.SimpleFormatter", Formatter)
 public:
  static constexpr const char* MODULE = "kelmora.log.formatters.SimpleFormatter";

  SimpleFormatter(Value config = {}, Value levelnames = {});
  std::string format(int level, const std::string& name, const Args& values) override;

  // The time stamp of a UTC time in seconds, shifted by the zone offset.
  static std::string timeStamp(double utcSeconds, int zoneOffsetSeconds);

 private:
  // Scratch storage reused by every call.
  std::vector<std::string> _args;
  Value _format = Value::table();
  std::string _message;
};

}  // namespace kelmora
