/*
 * Checks, converts and forwards analytics calls to the bridge that start() obtains. _bridge and
 * _started are set together at the end of a successful start(), so a method that has checked
 * _started can use _bridge without a null test. The ByConfig methods merge first and then go
 * through the plain ones, which keeps the checks in one place.
 */
#include "kelmora/foundation/system/Analytics.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/TableHelpers.h"

namespace kelmora {

namespace {
LoggerHandle& log() {
  static LoggerHandle l("kelmora.system.Analytics");
  return l;
}

constexpr const char* kNotStarted = "Trying to send analytics even though analytics is not initialized.";
}  // namespace

void Analytics::start(const Value& trackId) {
  // Nil, false and empty text all leave the service unstarted.
  if (!trackId.truthy() || (trackId.isString() && trackId.asString().empty())) {
    log()->warn("No track ID specified for analytics. Aborting initialize");
    return;
  }
  auto bridge = AnalyticsBridges::analytics();
  if (!bridge) {
    log()->warn("Google analytics not available on this platform.");
    return;
  }
  bridge->init(text(trackId));
  _bridge = std::move(bridge);
  _started = true;
}

void Analytics::send(const Value& category, const Value& action, const Value& label, const Value& value) {
  if (!_started) {
    log()->warn(kNotStarted);
    return;
  }
  _bridge->sendEvent(text(category), text(action), text(label), value);
  // The breadcrumb holds all four fields, so a "shop", "open" event without label and value reads
  // "shop open nil nil".
  crashlyticsLog(text(category) + " " + text(action) + " " + text(label) + " " + text(value));
}

Value Analytics::recordOf(const Value& cfg, const Value& extra) {
  if (extra.isNil()) return cfg;
  return _::merge(cfg, extra);
}

void Analytics::sendByConfig(const Value& cfg, const Value& extra) {
  Value rec = recordOf(cfg, extra);
  log()->debug(rec);
  send(rec["category"], rec["action"], rec["label"], rec["value"]);
}

void Analytics::sendTimings(const Value& category, const Value& timing, const Value& name, const Value& label) {
  if (!_started) {
    log()->warn(kNotStarted);
    return;
  }
  _bridge->sendTiming(text(category), toNumber(timing), text(name), text(label));
}

void Analytics::sendTimingsByConfig(const Value& cfg, const Value& extra) {
  Value rec = recordOf(cfg, extra);
  sendTimings(rec["category"], rec["timing"], rec["name"], rec["label"]);
}

void Analytics::setScreen(const std::string& name) {
  log()->debug("Analytics Screen:", name);
  // A name given before start() is not remembered, so the same screen can still be sent
  // afterwards.
  if (!_started || _lastScreen == name) return;
  _lastScreen = name;
  _bridge->setScreen(name);
}

void Analytics::setDimension(double index, const Value& value) {
  // Dropped without a warning before start(), unlike events and timings.
  if (_started) _bridge->setDimension(index, text(value));
}

void Analytics::setMetric(double index, const Value& value) {
  if (_started) _bridge->setMetric(index, text(value));
}

void Analytics::crashlyticsLog(const std::string& msg) {
  if (!_breadcrumbs) return;
  // The sink is looked up for each line and does not depend on _started, so direct callers can
  // leave breadcrumbs before analytics starts.
  if (auto sink = AnalyticsBridges::breadcrumbs()) sink->log(msg);
}

}  // namespace kelmora
