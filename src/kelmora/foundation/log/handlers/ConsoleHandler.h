#pragma once
// The console handler: writes each formatted message as one line of standard output.

#include <string>

#include "kelmora/foundation/log/Logging.h"

namespace kelmora {

class ConsoleHandler : public Handler {
  KEL_CLASS(ConsoleHandler, "kelmora.log.handlers.PrintHandler", Handler)
 public:
  static constexpr const char* MODULE = "kelmora.log.handlers.ConsoleHandler";

  explicit ConsoleHandler(Value config = {}) : Handler(std::move(config)) {}
  void handle(int level, const std::string& name, const Args& values) override;

 protected:
  // Where a line goes; tests override it.
  virtual void write(const std::string& line);
};

}  // namespace kelmora
