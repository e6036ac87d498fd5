#pragma once
// The development overlay: frame rate, draw calls, memory, live objects, elapsed time and short
// log lines, drawn on the render service's system layer. The start task builds it in debug builds
// only; it refreshes once a second.

#include <optional>
#include <string>
#include <vector>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/TextBox.h"

namespace kelmora {

class DebugWindow : public Object, public LogWindow {
  KEL_CLASS(DebugWindow, "kelmora.tools.DebugWindow", Object)
 public:
  struct LogLine {
    std::string message;  // the marked-up text
    double time = 0;      // seconds left
    std::string tag;
    int tagCount = 0;
  };

  DebugWindow() = default;
  ~DebugWindow() override;

  // Takes the system layer, builds the overlay and, in debug builds, starts the 1 s refresh.
  void initialize();
  // Ages the log lines by deltaTime and rebuilds the text (debug builds only).
  void updateScreenOutput(double deltaTime);
  void setCustomString(std::string customString) { _customString = std::move(customString); }
  // Adds a line for `time` seconds (default 2) in `color` (hex RGB, default "FFFFFF"); a line with
  // the tag of the newest line replaces it and counts up.
  void addLog(const std::string& message, double time = 2, const std::string& color = "FFFFFF",
              const std::string& tag = "");
  void addLog(const Args& values) override;

  const std::vector<LogLine>& getLogLines() const { return _logs; }
  // The text as last rebuilt.
  const std::string& getText() const { return _text; }

 protected:
  void onDestroy() override;

 private:
  std::string buildText() const;

  platform::gfx::LayerPtr _layer;
  platform::gfx::TextBoxPtr _textBox;
  platform::gfx::PropPtr _background;
  TimerPtr _timer;
  std::vector<LogLine> _logs;
  std::string _text;
  std::string _customString;
};

}  // namespace kelmora
