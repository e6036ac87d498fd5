#include "kelmora/foundation/startup/CrashHook.h"

#include <sstream>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/startup/Globals.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/AnalyticsBridges.h"
#include "kelmora/foundation/system/System.h"
#include "platform/core/Engine.h"
#include "platform/core/StackTrace.h"
#include "platform/core/Switches.h"
#include "platform/os/Settings.h"

namespace kelmora {

namespace {
LoggerHandle& log() {
  static LoggerHandle l("kelmora.startup.traceback");
  return l;
}

std::weak_ptr<platform::http::AsyncGet>& lastPostSlot() {
  static std::weak_ptr<platform::http::AsyncGet> p;
  return p;
}

std::string trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  auto a = s.find_first_not_of(blanks);
  if (a == std::string::npos) return {};
  auto b = s.find_last_not_of(blanks);
  return s.substr(a, b - a + 1);
}

std::string textOf(const Value& v) { return v.isNil() ? std::string() : v.toString(); }

void post(const std::string& address, const std::string& message) {
  platform::http::Request request;
  request.url = address;
  request.postBody = message;
  auto job = platform::http::AsyncGet::start(std::move(request));
  lastPostSlot() = job;
  // The answer arrives in a later frame, if the program still runs.
  Engine::startTask(
      [job] {
        Scheduler::waitUntil([&job] { return job->done(); });
        auto answer = job->result();
        if (answer.transferred) {
          log()->info("Crash server response: " + answer.body);
        } else {
          log()->warn("Crash report not delivered:", answer.error);
        }
      },
      "crash report");
}

// The first channel of a phone that applies.
void reportOnPhone(const std::string& message) {
  std::string address = CrashHook::reportAddress();
  if (!address.empty()) {
    auto& system = System::instance();
    std::string url = CrashHook::reportUrl(address, system.getPlatform(), textOf(Globals::get("_SERVER_URL")),
                                           textOf(system.getAppVersionCode()));
    post(url, message);
    log()->info("Posting crash information:", message);
    return;
  }
  if (PlatformBridges::has(PlatformBridges::APP) && PlatformBridges::call(PlatformBridges::APP, "canSendMail").truthy()) {
    auto subject = _T("GAME_CRASH_REPORT_TITLE", "Crash Report");
    PlatformBridges::call(PlatformBridges::APP, "sendMail", {CrashHook::supportEmail(), subject->get(), message});
    return;
  }
  if (PlatformBridges::has(PlatformBridges::DIALOGS) && Switches::debug()) {
    auto title = _T("GAME_CRASH_DIALOG_TITLE", "Crash Report. Send this to the developers.");
    PlatformBridges::call(PlatformBridges::DIALOGS, "showDialog", {title->get(), message, Value::list({"OK"})});
  }
}
}  // namespace

std::string CrashHook::reportAddress() {
  Value configured = config()["crash_reporter_url"];
  if (configured.isString() && !configured.asString().empty()) return configured.asString();
  return platform::setting("crash_reporter_url", "");
}

std::string CrashHook::supportEmail() { return platform::setting("support_email", kDefaultSupportEmail); }

std::string CrashHook::reportUrl(const std::string& base, const std::string& platform, const std::string& server,
                                 const std::string& version) {
  using platform::http::urlEncode;
  return base + "?platform=" + urlEncode(platform) + "&server=" + urlEncode(server) + "&version=" + urlEncode(version);
}

std::vector<std::string> CrashHook::reporterLines(const std::string& trace) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (++n <= 3) continue;
    lines.push_back(trim(line));
  }
  return lines;
}

std::shared_ptr<platform::http::AsyncGet> CrashHook::lastPost() { return lastPostSlot().lock(); }

void CrashHook::onError(const std::string& m) {
  std::string trace = stackTrace();
  std::string message = m + "\n" + trace;
  log()->error(message);
  if (System::instance().isMobilePlatform()) reportOnPhone(message);
  if (auto reporter = AnalyticsBridges::crashReporter()) {
    log()->info("Submitting to crashlytics...");
    reporter->recordCrash(kCrashType, m, reporterLines(trace));
    log()->info("Done!");
  }
}

void CrashHook::install() {
  Engine::get().scheduler().setErrorHook(
      [](const Task&, const std::string& message, std::exception_ptr) { CrashHook::onError(message); });
}

void installCrashHook() { CrashHook::install(); }

}  // namespace kelmora
