/*
 * Sends errors through the crash hook and checks where the report ends up: the log, an HTTP post
 * to a loopback server, a prepared mail, a dialog or the crash reporter's bridge. The route
 * depends on the device, the configured address, the app bridge's answer about mail and the _DEBUG
 * switch, so each test sets these up before it raises its error. Phone fakes the device and offers
 * bridges that record their calls, which the tests then read back. The last tests check how the
 * trace is cut into lines and where the addresses come from.
 */
#include "kelmora/foundation/startup/CrashHook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/startup/Globals.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/core/Switches.h"
#include "platform/os/DeviceFacts.h"
#include "platform/os/LoopbackServer.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

const char* kLog = "kelmora.startup.traceback";

std::shared_ptr<platform::FakeDeviceFacts> iPhone() {
  auto d = platform::FakeDeviceFacts::asIPhone();
  // The space here is what the posting test finds as %20 in its query.
  d->buildVersion = "1.4 beta";
  return d;
}

// An iPhone with recording bridges, for as long as the object lives. Members are built before the
// constructor's body runs, so the device is already faked when the bridges are offered and
// installAliases() is called.
struct Phone {
  platform::ScopedDeviceFacts device{iPhone()};
  std::shared_ptr<RecordingBridge> app = std::make_shared<RecordingBridge>();
  std::shared_ptr<RecordingBridge> dialogs = std::make_shared<RecordingBridge>();
  std::shared_ptr<RecordingBridge> crashlytics = std::make_shared<RecordingBridge>();
  explicit Phone(bool canMail = true, bool reporter = false) {
    // The answer to canSendMail: with true a sendMail call follows, with false the question is the
    // only call this bridge gets.
    app->result = canMail;
    PlatformBridges::offer("AppBridge", app);
    PlatformBridges::offer("DialogBridge.ios", dialogs);
    if (reporter) PlatformBridges::offer("CrashlyticsBridge.ios", crashlytics);
    PlatformBridges::installAliases();
  }
};

TEST(CrashHook, AnErrorEscapingATaskIsLoggedWithTheTraceOnTheDesktop) {
  platform::ScopedDeviceFacts desktop(std::make_shared<platform::FakeDeviceFacts>());
  PlatformBridges::installAliases();
  // With an address configured, the null lastPost() at the end shows that the desktop does not
  // post even when it could.
  config().set("crash_reporter_url", "http://127.0.0.1:9/never");
  installCrashHook();
  // Capturing begins before the task is started, so the error is caught whether the body runs at
  // once or in the step after.
  test::LogCapture capture;
  Engine::startTask([] { throw std::runtime_error("boom in a task"); }, "failing");
  Engine::get().step(1.0 / 60);
  ASSERT_EQ(capture.count(LogLevel::Error), 1u);
  EXPECT_TRUE(capture.containsFrom(kLog, "boom in a task\nstack traceback:", LogLevel::Error));
  // The desktop neither posts nor reports anywhere else.
  EXPECT_EQ(capture.count(LogLevel::Info), 1u);
  EXPECT_EQ(CrashHook::lastPost(), nullptr);
}

TEST(CrashHook, WithAnAddressAPhonePostsTheMessageWithEncodedQueryValues) {
  Phone phone;
  test::LoopbackServer server(test::LoopbackServer::reply(200, "got it"));
  config().set("crash_reporter_url", server.url("/crash"));
  Globals::set("_SERVER_URL", "wss://game.example:8001");
  test::LogCapture capture;
  CrashHook::onError("attempt to index a nil value");
  auto job = CrashHook::lastPost();
  ASSERT_NE(job, nullptr);
  server.join();
  // The values are percent-encoded: ':' becomes %3A, '/' becomes %2F and a space %20, not '+'. The
  // server value is the _SERVER_URL global set above.
  EXPECT_EQ(server.target(), "/crash?platform=iOS&server=wss%3A%2F%2Fgame.example%3A8001&version=1.4%20beta");
  // rfind from position 0 matches only at the start of the body, so the frames after the heading
  // may differ from run to run.
  EXPECT_EQ(server.body().rfind("attempt to index a nil value\nstack traceback:\n", 0), 0u) << server.body();
  EXPECT_TRUE(capture.containsFrom(kLog, "Posting crash information: attempt to index a nil value", LogLevel::Info));
  // No mail is prepared when the post goes out.
  EXPECT_TRUE(phone.app->calls.empty());
  job->wait();
  Engine::get().stepFrames(2, 1.0 / 60);
  EXPECT_TRUE(capture.containsFrom(kLog, "Crash server response: got it", LogLevel::Info));
}

TEST(CrashHook, AnUnreachableReportServerIsOnlyLogged) {
  Phone phone;
  std::string url;
  {
    // The server lives only in this block, so the address copied out of it has nothing listening
    // behind it when the hook posts.
    test::LoopbackServer gone(test::LoopbackServer::reply(200, ""));
    url = gone.url("/crash");
  }
  config().set("crash_reporter_url", url);
  test::LogCapture capture;
  CrashHook::onError("x");
  CrashHook::lastPost()->wait();
  Engine::get().stepFrames(2, 1.0 / 60);
  EXPECT_TRUE(capture.containsFrom(kLog, "Crash report not delivered:", LogLevel::Warn));
}

TEST(CrashHook, WithoutAnAddressAPhoneThatCanMailPreparesAMailToSupport) {
  Phone phone;
  CrashHook::onError("boom");
  ASSERT_EQ(phone.app->calls.size(), 2u);
  EXPECT_EQ(phone.app->calls[0].operation, "canSendMail");
  const auto& mail = phone.app->calls[1];
  EXPECT_EQ(mail.operation, "sendMail");
  ASSERT_EQ(mail.args.size(), 3u);
  EXPECT_EQ(mail.args[0], Value(CrashHook::kDefaultSupportEmail));
  EXPECT_EQ(mail.args[1], Value("Crash Report"));
  EXPECT_EQ(mail.args[2].asString().rfind("boom\nstack traceback:", 0), 0u);
  EXPECT_TRUE(phone.dialogs->calls.empty());
  EXPECT_EQ(CrashHook::lastPost(), nullptr);
}

TEST(CrashHook, WithoutMailADebugBuildShowsADialog) {
  for (bool debug : {false, true}) {
    Services::get().resetAll();
    Phone phone(false);
    // Held by pointer so that the switch exists in the second round only and ends with it.
    std::unique_ptr<ScopedSwitch> sw;
    if (debug) sw = std::make_unique<ScopedSwitch>("_DEBUG");
    CrashHook::onError("boom");
    ASSERT_EQ(phone.app->calls.size(), 1u);  // asked, and mail cannot be sent
    if (!debug) {
      EXPECT_TRUE(phone.dialogs->calls.empty());
      continue;
    }
    ASSERT_EQ(phone.dialogs->calls.size(), 1u);
    const auto& d = phone.dialogs->calls[0];
    EXPECT_EQ(d.operation, "showDialog");
    ASSERT_EQ(d.args.size(), 3u);
    EXPECT_EQ(d.args[0], Value("Crash Report. Send this to the developers."));
    EXPECT_EQ(d.args[1].asString().rfind("boom\n", 0), 0u);
    EXPECT_EQ(d.args[2].len(), 1u);
    EXPECT_EQ(d.args[2][1], Value("OK"));
  }
}

TEST(CrashHook, TheCrashReporterGetsTheReasonAndTheTrimmedFrameLines) {
  Phone phone(false, true);
  test::LogCapture capture;
  CrashHook::onError("boom");
  ASSERT_EQ(phone.crashlytics->calls.size(), 1u);
  const auto& c = phone.crashlytics->calls[0];
  EXPECT_EQ(c.operation, "recordCrash");
  EXPECT_EQ(c.args[0], Value(CrashHook::kCrashType));
  EXPECT_EQ(c.args[1], Value("boom"));
  EXPECT_GT(c.args[2].len(), 0u);
  // Lists in a Value count from 1, so the loop runs up to and including len().
  for (std::size_t i = 1; i <= c.args[2].len(); ++i) {
    std::string line = c.args[2][static_cast<int>(i)].asString();
    // Must stop the test on an empty line, since front() and back() are undefined on an empty
    // string.
    ASSERT_FALSE(line.empty());
    EXPECT_NE(line.front(), ' ');
    EXPECT_NE(line.back(), ' ');
    EXPECT_EQ(line.find("stack traceback:"), std::string::npos);
  }
  EXPECT_TRUE(capture.containsFrom(kLog, "Submitting to crashlytics...", LogLevel::Info));
  EXPECT_TRUE(capture.containsFrom(kLog, "Done!", LogLevel::Info));
}

TEST(CrashHook, ReporterLinesStartAtTheFourthLineOfTheTrace) {
  std::string trace = "stack traceback:\n  #0 hook\n  #1 scheduler\n\t#2 game code  \n   #3 main\n";
  // The heading, #0 and #1 are the three lines dropped. The fourth, "\t#2 game code  ", loses its
  // tab and trailing spaces, and the final newline adds no empty entry.
  EXPECT_EQ(CrashHook::reporterLines(trace), (std::vector<std::string>{"#2 game code", "#3 main"}));
  EXPECT_TRUE(CrashHook::reporterLines("stack traceback:\n#0").empty());
}

TEST(CrashHook, AddressesComeFromTheConfigurationThenTheSettings) {
  EXPECT_EQ(CrashHook::reportAddress(), "");
  ::setenv("KORVANE_CRASH_REPORTER_URL", "https://crash.example/report", 1);
  ::setenv("KORVANE_SUPPORT_EMAIL", "help@example.org", 1);
  EXPECT_EQ(CrashHook::reportAddress(), "https://crash.example/report");
  EXPECT_EQ(CrashHook::supportEmail(), "help@example.org");
  // The environment variable is still set here, so this shows that the configuration wins.
  config().set("crash_reporter_url", "https://configured.example/c");
  EXPECT_EQ(CrashHook::reportAddress(), "https://configured.example/c");
  ::unsetenv("KORVANE_CRASH_REPORTER_URL");
  ::unsetenv("KORVANE_SUPPORT_EMAIL");
  EXPECT_EQ(CrashHook::supportEmail(), CrashHook::kDefaultSupportEmail);
  // An empty server value keeps its key, giving "server=" rather than a shorter query.
  EXPECT_EQ(CrashHook::reportUrl("https://c.example/r", "Android", "", "7"),
            "https://c.example/r?platform=Android&server=&version=7");
}

}  // namespace
}  // namespace kelmora
