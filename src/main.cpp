// The desktop program. It reads the debug switches and the desktop options, then drives the
// engine's frames: in real time, or a fixed number of frames for scripted and headless runs.
//
// Options: --headless (no window needed), --frames N (stop after N frames), --dt SECONDS (step
// each frame by a fixed delta instead of real time). Debug switches: --_DEBUG, --_CHEATS, ...

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kelmora/log/Logging.h"
#include "platform/core/Engine.h"
#include "platform/core/Switches.h"

namespace {

struct Options {
  bool headless = false;
  long frames = -1;  // run until asked to stop
  double dt = 0;     // 0: real time
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto next = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", what);
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      const char* v = next("--frames");
      if (!v) return false;
      o.frames = std::strtol(v, nullptr, 10);
    } else if (a == "--dt") {
      const char* v = next("--dt");
      if (!v) return false;
      o.dt = std::strtod(v, nullptr);
    } else if (a.substr(0, 3) == "--_" || a.substr(0, 1) == "_") {
      // a debug switch, read by Switches
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  kelmora::Switches::init(argc, argv);
  Options options;
  if (!parse(argc, argv, options)) return 2;

  kelmora::LoggerHandle log("korvane.main", kelmora::Logger::DEBUG);
  log->info("starting", options.headless ? "(headless)" : "");

  auto& engine = kelmora::Engine::get();
  long frame = 0;
  auto keepGoing = [&] { return options.frames < 0 || frame++ < options.frames; };
  if (options.dt > 0) {
    while (keepGoing()) engine.step(options.dt);
  } else {
    engine.run(keepGoing);
  }
  log->info("stopped after", static_cast<double>(engine.frame()), "frames");
  kelmora::Engine::get().scheduler().clear();
  return 0;
}
