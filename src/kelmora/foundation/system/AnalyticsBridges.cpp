/*
 * Chooses where analytics, breadcrumbs, crash records and Firebase events go, and adapts each
 * typed interface to operations called by name. A platform object comes first; for analytics and
 * breadcrumbs the desktop falls back to log lines, and otherwise the caller gets null. The
 * adapters hold no state, so a new one is made for each request, and they find the platform object
 * again through PlatformBridges on each operation.
 */
#include "kelmora/foundation/system/AnalyticsBridges.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/System.h"

namespace kelmora {

namespace {

LoggerHandle& bridgeLog() {
  static LoggerHandle l("kelmora.system.AnalyticsBridges");
  return l;
}

// Packs the lines, in order, into one table value, so a report of any length takes a single
// argument. An empty vector gives an empty table, not nil.
Value textList(const std::vector<std::string>& lines) {
  Value list = Value::table();
  for (const auto& l : lines) list.append(l);
  return list;
}

// ---- Through the platform's objects

class PlatformAnalytics : public AnalyticsBridge {
 public:
  void init(const std::string& trackId) override { call("init", {trackId}); }
  void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                 const Value& value) override {
    call("sendEvent", {category, action, label, value});
  }
  void sendTiming(const std::string& category, const Value& timing, const std::string& name,
                  const std::string& label) override {
    call("sendTiming", {category, timing, name, label});
  }
  void setScreen(const std::string& name) override { call("setScreen", {name}); }
  void setDimension(double index, const std::string& value) override { call("setDimension", {index, value}); }
  void setMetric(double index, const std::string& value) override { call("setMetric", {index, value}); }

 private:
  // The result is dropped, as the interface returns nothing. If the global no longer holds a
  // bridge by then, PlatformBridges::call logs the operation and the event is lost without an
  // error here.
  static void call(const std::string& op, const Args& args) { PlatformBridges::call(PlatformBridges::GOOGLE_ANALYTICS, op, args); }
};

class PlatformCrashReporter : public CrashReporterBridge {
 public:
  void log(const std::string& line) override { PlatformBridges::call(PlatformBridges::CRASHLYTICS, "log", {line}); }
  void recordCrash(const std::string& type, const std::string& reason, const std::vector<std::string>& lines) override {
    // The argument order is the contract with the platform object: type, reason, then the whole
    // list of lines as the third argument.
    PlatformBridges::call(PlatformBridges::CRASHLYTICS, "recordCrash", {type, reason, textList(lines)});
  }
};

class PlatformFirebase : public FirebaseBridge {
 public:
  void init() override { PlatformBridges::call(PlatformBridges::FIREBASE, "init"); }
  // The three values are passed on as they come, not turned into text first as most analytics
  // fields are.
  void logEvent(const Value& event, const Value& parameter, const Value& value) override {
    PlatformBridges::call(PlatformBridges::FIREBASE, "logEvent", {event, parameter, value});
  }
};

// ---- The desktop's stand-ins: one log line each

class LogAnalytics : public AnalyticsBridge {
 public:
  void init(const std::string& trackId) override { bridgeLog()->debug("analytics started with", trackId); }
  void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                 const Value& value) override {
    bridgeLog()->debug("analytics event:", category, action, label, value);
  }
  void sendTiming(const std::string& category, const Value& timing, const std::string& name,
                  const std::string& label) override {
    bridgeLog()->debug("analytics timing:", category, timing, name, label);
  }
  void setScreen(const std::string& name) override { bridgeLog()->debug("analytics screen:", name); }
  void setDimension(double index, const std::string& value) override { bridgeLog()->debug("analytics dimension:", index, value); }
  void setMetric(double index, const std::string& value) override { bridgeLog()->debug("analytics metric:", index, value); }
};

class LogBreadcrumbs : public CrashReporterBridge {
 public:
  void log(const std::string& line) override { bridgeLog()->debug("breadcrumb:", line); }
  // Needed to complete the interface: crashReporter() never hands out this class, so only a holder
  // of the breadcrumbs() result can reach it.
  void recordCrash(const std::string& type, const std::string& reason, const std::vector<std::string>& lines) override {
    bridgeLog()->info("crash report:", type, reason, textList(lines));
  }
};

bool onDesktop() { return System::instance().isDesktopPlatform(); }

}  // namespace

// The platform test comes first, so a bridge offered on the desktop is used in place of the log.
// has() asks only whether there is an object; one that takes no operations by name still yields an
// adapter, whose calls are then logged and dropped. Null makes Analytics::start() give up and stay
// unstarted.
std::shared_ptr<AnalyticsBridge> AnalyticsBridges::analytics() {
  if (PlatformBridges::has(PlatformBridges::GOOGLE_ANALYTICS)) return std::make_shared<PlatformAnalytics>();
  if (onDesktop()) return std::make_shared<LogAnalytics>();
  return nullptr;
}

std::shared_ptr<CrashReporterBridge> AnalyticsBridges::breadcrumbs() {
  // Going through crashReporter() sends breadcrumbs to the same service as the crash records they
  // belong to.
  if (auto r = crashReporter()) return r;
  if (onDesktop()) return std::make_shared<LogBreadcrumbs>();
  return nullptr;
}

std::shared_ptr<CrashReporterBridge> AnalyticsBridges::crashReporter() {
  if (PlatformBridges::has(PlatformBridges::CRASHLYTICS)) return std::make_shared<PlatformCrashReporter>();
  return nullptr;
}

std::shared_ptr<FirebaseBridge> AnalyticsBridges::firebase() {
  if (PlatformBridges::has(PlatformBridges::FIREBASE)) return std::make_shared<PlatformFirebase>();
  return nullptr;
}

}  // namespace kelmora
