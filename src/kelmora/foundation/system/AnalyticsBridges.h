#pragma once
// The platform services that analytics, breadcrumbs and crash reports go to, as small interfaces
// over the platform bridges (PlatformBridges): the Google Analytics bridge, the crash reporter
// (Crashlytics) and the Firebase event log.
//
// Each is found through PlatformBridges by the bridge's name and takes its operations by name:
//   GoogleAnalyticsBridge: init(trackId), sendEvent(category, action, label, value),
//     sendTiming(category, timing, name, label), setScreen(name), setDimension(index, value),
//     setMetric(index, value)
//   CrashlyticsBridge: log(line), recordCrash(type, reason, lines)
//   FirebaseBridge: init(), logEvent(event, parameter, value)
//
// A phone without one of them has none (the callers then do what they do without it). The desktop
// build has none of them either; there analytics events and breadcrumbs go to the log instead,
// one line each through "kelmora.system.AnalyticsBridges", so a development run shows what a
// phone would have sent. Crash reports have no such stand-in: on the desktop the crash hook's own
// log line is the report.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace kelmora {

class AnalyticsBridge {
 public:
  virtual ~AnalyticsBridge() = default;
  virtual void init(const std::string& trackId) = 0;
  virtual void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                         const Value& value) = 0;
  virtual void sendTiming(const std::string& category, const Value& timing, const std::string& name,
                          const std::string& label) = 0;
  virtual void setScreen(const std::string& name) = 0;
  virtual void setDimension(double index, const std::string& value) = 0;
  virtual void setMetric(double index, const std::string& value) = 0;
};

class CrashReporterBridge {
 public:
  virtual ~CrashReporterBridge() = default;
  // One breadcrumb line.
  virtual void log(const std::string& line) = 0;
  virtual void recordCrash(const std::string& type, const std::string& reason, const std::vector<std::string>& lines) = 0;
};

class FirebaseBridge {
 public:
  virtual ~FirebaseBridge() = default;
  virtual void init() = 0;
  virtual void logEvent(const Value& event, const Value& parameter, const Value& value) = 0;
};

class AnalyticsBridges {
 public:
  // The platform's analytics bridge; on the desktop the log; else nothing.
  static std::shared_ptr<AnalyticsBridge> analytics();
  // Where breadcrumbs go: the platform's crash reporter; on the desktop the log; else nothing.
  static std::shared_ptr<CrashReporterBridge> breadcrumbs();
  // The platform's crash reporter, or nothing.
  static std::shared_ptr<CrashReporterBridge> crashReporter();
  // The platform's Firebase bridge, or nothing.
  static std::shared_ptr<FirebaseBridge> firebase();
};

}  // namespace kelmora
