// The game server program: reads its settings and command line, listens, and runs until SIGINT or
// SIGTERM.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "ServerApp.h"
#include "platform/core/CoreLog.h"
#include "platform/os/Settings.h"

using namespace korvane::server;

int main(int argc, char** argv) {
  // Runs before the log sink is set and the app starts, because on POSIX systems a thread inherits
  // the signal mask of its creator.
  kelmora::platform::net::SocketIoServer::blockStopSignals();
  int minLevel = 20;
  std::string level = kelmora::platform::setting("server_log_level", "20");
  try {
    // stoi accepts a leading number, so "30x" gives 30, while text such as "warn" throws and
    // leaves the level at 20.
    minLevel = std::stoi(level);
  } catch (...) {
  }
  static std::mutex logMutex;
  kelmora::setCoreLogSink([minLevel](kelmora::LogLevel lv, std::string_view logger, std::string_view msg) {
    if (static_cast<int>(lv) < minLevel) return;
    std::time_t t = std::time(nullptr);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    std::lock_guard lock(logMutex);
    // A string_view need not end in a zero byte, so both lengths are passed explicitly.
    std::fprintf(stderr, "%s %d %.*s: %.*s\n", when, static_cast<int>(lv), static_cast<int>(logger.size()),
                 logger.data(), static_cast<int>(msg.size()), msg.data());
  });

  ServerOptions options;
  std::string error;
  if (!ServerOptions::parse(argc, argv, options, error)) {
    std::fprintf(stderr, "korvane-server: %s\n\n%s", error.c_str(), ServerOptions::usage().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(ServerOptions::usage().c_str(), stdout);
    return 0;
  }
  ServerApp app(options);
  if (!app.start(&error)) {
    std::fprintf(stderr, "korvane-server: %s\n", error.c_str());
    return 1;
  }
  std::printf("listening on %s:%u\n", options.address.c_str(), static_cast<unsigned>(app.port()));
  // Output to a pipe or file is normally block-buffered, and the next call blocks, so without the
  // flush a watching process would not see the line until exit.
  std::fflush(stdout);
  kelmora::platform::net::SocketIoServer::waitForStopSignal();
  app.stop();
  return 0;
}
