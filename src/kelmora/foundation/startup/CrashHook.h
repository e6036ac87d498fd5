#pragma once
// The crash hook: where an error that escaped a task ends up (the scheduler's error hook).
//
// It logs the error with the stack trace through "kelmora.startup.traceback", then reports it by
// the best means the device offers. On a phone: an HTTP POST of the message to the crash-report
// address when one is configured, else a mail to support prepared for the player to send when the
// app bridge can send mail now, else, in a debug build, a native dialog. Wherever the platform
// has a crash reporter, the crash also goes there with the trace's frame lines. On the desktop the
// log line is the whole report. The task that failed stays ended; the hook does not recover.
//
// The crash-report address is config.crash_reporter_url, else the "crash_reporter_url" setting
// (empty by default: no post); the support address is the "support_email" setting. The query
// values of the report's address are percent-encoded.
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Http.h"

namespace kelmora {

class CrashHook {
 public:
  // The crash-type name the crash reporter files script errors under.
  static constexpr const char* kCrashType = "ScriptError";
  static constexpr const char* kDefaultSupportEmail = "support@korvane.example";

  // Makes the hook the scheduler's error hook; it stays for the run.
  static void install();
  // Handles one uncaught error with its message.
  static void onError(const std::string& message);

  static std::string reportAddress();
  static std::string supportEmail();
  // The report's address: base ? platform, server and version, each value percent-encoded.
  static std::string reportUrl(const std::string& base, const std::string& platform, const std::string& server,
                               const std::string& version);
  // The lines for the crash reporter: the trace from its fourth line on, each trimmed.
  static std::vector<std::string> reporterLines(const std::string& trace);
  // The post under way or last made (tests wait for it).
  static std::shared_ptr<platform::http::AsyncGet> lastPost();
};

// What the framework loader calls as its last step.
void installCrashHook();

}  // namespace kelmora
