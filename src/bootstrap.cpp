// The start entry: the host's set-up, then the main entry, then the engine's frames.
//
// Desktop options: --headless (no window needed), --frames N (stop after N frames), --dt SECONDS
// (step every frame by a fixed delta instead of real time). Debug switches: --_DEBUG,
// --_CHEATS, ... (see platform/core/Switches.h).

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "main.h"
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

// The program folder: the bundle and the user data lie beside it ("../resources/Bundle",
// "../userdata"). The desktop has one folder for every processor.
void enterProgramFolder(const char* argv0) {
  std::error_code ec;
  auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  if (!ec) std::filesystem::current_path(exe.parent_path(), ec);
}

}  // namespace

int main(int argc, char** argv) {
  kelmora::Switches::init(argc, argv);
  Options options;
  if (!parse(argc, argv, options)) return 2;
  if (options.headless) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  SDL_version v;
  SDL_GetVersion(&v);
  std::printf("Engine: SDL %d.%d.%d, processor: %s\n", v.major, v.minor, v.patch, SDL_GetPlatform());
  enterProgramFolder(argv[0]);

  korvane::mainEntry();
  std::printf("Bootstrap Complete\n");

  auto& engine = kelmora::Engine::get();
  long frame = 0;
  auto keepGoing = [&] { return options.frames < 0 || frame++ < options.frames; };
  if (options.dt > 0) {
    while (keepGoing()) engine.step(options.dt);
  } else {
    engine.run(keepGoing);
  }
  engine.scheduler().clear();
  return 0;
}
