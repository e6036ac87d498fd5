/*
 * Sends messages that reach the handler's own level to standard output, laid out by the formatter
 * or, without one, as name, level number and text.
 */
#include "kelmora/foundation/log/handlers/ConsoleHandler.h"

#include <cstdio>

namespace kelmora {

void ConsoleHandler::handle(int level, const std::string& name, const Args& values) {
  if (level < _level) return;
  if (_formatter) {
    write(_formatter->format(level, name, values));
  } else {
    // A handler without a formatter still shows its lines.
    write(name + " " + std::to_string(level) + ": " + Logging::messageText(values));
  }
}

void ConsoleHandler::write(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Flushing per line keeps written lines from being lost in the buffer if the process dies.
  std::fflush(stdout);
}

}  // namespace kelmora
