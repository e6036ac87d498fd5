#pragma once
// The game's analytics events and timings, and the breadcrumb trail of the crash reporter.
//
// Events are described by records of the game configuration (config.misc.analytics) with
// `category`, `action`, `label` and `value`; callers lay their own parts over a record when they
// send it (sendByConfig), so the configuration record itself never changes. Every event sent also
// leaves a breadcrumb, so a crash report shows what the player did last. Breadcrumbs stay off
// until the first load has finished (enableCrashlyticsLogging).
//
// Nothing is sent before start() has found the platform's analytics bridge (AnalyticsBridges):
// every send and timing until then logs a warning and is dropped. A missing field is sent as the
// text "nil" where text is expected.
#include <memory>
#include <optional>
#include <string>

#include "kelmora/foundation/system/AnalyticsBridges.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {

class Analytics : public Object, public Singleton<Analytics> {
  KEL_CLASS(Analytics, "kelmora.system.Analytics", Object)
 public:
  void start(const Value& trackId);
  bool isStarted() const { return _started; }

  void send(const Value& category, const Value& action, const Value& label = {}, const Value& value = {});
  // Sends the record, or the deep merge of `extra` over it.
  void sendByConfig(const Value& cfg, const Value& extra = {});
  void sendTimings(const Value& category, const Value& timing, const Value& name = {}, const Value& label = {});
  void sendTimingsByConfig(const Value& cfg, const Value& extra = {});
  // Sends a screen name unless it is the one sent last.
  void setScreen(const std::string& name);
  void setDimension(double index, const Value& value);
  void setMetric(double index, const Value& value);

  void enableCrashlyticsLogging(bool enabled) { _breadcrumbs = enabled; }
  bool isCrashlyticsLoggingEnabled() const { return _breadcrumbs; }
  // One breadcrumb line, when breadcrumbs are on and there is somewhere to put it.
  void crashlyticsLog(const std::string& msg);

  const std::optional<std::string>& getLastScreen() const { return _lastScreen; }

  // A value as the text the bridges are given: "nil" for nothing.
  static std::string text(const Value& v) { return v.toString(); }

 private:
  static Value recordOf(const Value& cfg, const Value& extra);

  bool _started = false;
  std::optional<std::string> _lastScreen;
  bool _breadcrumbs = false;
  std::shared_ptr<AnalyticsBridge> _bridge;
};

}  // namespace kelmora
