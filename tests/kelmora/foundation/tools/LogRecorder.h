#pragma once
// Records what one logger hands to its handlers, so tests can check its lines.

#include <memory>
#include <string>
#include <vector>

#include "kelmora/foundation/log/Logging.h"

namespace kelmora::test {

class LogRecorder : public Handler {
 public:
  struct Line {
    int level;
    std::string text;  // the values joined by blanks
  };

  // Attaches a recorder to the logger, with the logger's level lowered to `level`.
  static std::shared_ptr<LogRecorder> attach(Logger& logger, int level = Logger::DEBUG) {
    auto r = std::make_shared<LogRecorder>();
    logger.setLevel(level);
    logger.addHandler(r);
    return r;
  }

  void handle(int level, const std::string&, const Args& values) override {
    std::string text;
    for (const auto& v : values) text += (text.empty() ? "" : " ") + v.toString();
    lines.push_back({level, text});
  }

  bool contains(const std::string& part, int level = 0) const {
    for (const auto& l : lines) {
      if (l.level >= level && l.text.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<Line> lines;
};

}  // namespace kelmora::test
