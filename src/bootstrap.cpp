// The start entry: the host's set-up, then the main entry, then the engine's frames.
//
// Desktop options (`korvane --help` prints them): --headless (no window needed), --frames N (stop
// after N frames), --dt SECONDS (step every frame by a fixed delta instead of real time; the
// device clock follows the steps), --screenshot PATH (save the last frame as PNG), --script FILE
// (replay timed touches and keys, see startup/InputScript.h), --documents DIR (keep the saved
// documents in DIR instead of the program's "../userdata", so a run can start clean), --clock SECONDS
// (hold the wall clock at that UTC time, so the game time and the save times stand still).
// Debug switches: --_DEBUG, --_CHEATS,
// --_NUI_TEST (the panel kit's demo gallery over the game), ... (see platform/core/Switches.h).
// An unknown option prints the usage and exits with 2.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <filesystem>

#include "kelmora/foundation/config/Config.h"
#include "game/startup/main.h"
#include "game/startup/InputScript.h"
#include "game/startup/StartTask.h"
#include "platform/core/Random.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/core/Switches.h"
#include "platform/gfx/InputSource.h"
#include "platform/gfx/Window.h"
#include "platform/os/Host.h"

namespace {

const char* const kUsage =
    "Usage: korvane [options] [debug switches]\n"
    "\n"
    "Options:\n"
    "  --help             print this text and exit\n"
    "  --headless         run without a display (off-screen drawing, silent sound)\n"
    "  --frames N         stop after N frames\n"
    "  --dt SECONDS       step every frame by a fixed delta instead of real time\n"
    "  --screenshot PATH  save the last frame as a PNG picture\n"
    "  --script FILE      replay the timed touches and keys of a script file\n"
    "  --documents DIR    keep the saved documents (user_data.json) in DIR\n"
    "  --clock SECONDS    hold the wall clock at that UTC time (the game time stands still)\n"
    "\n"
    "Debug switches (read-only; none set plays as a release build):\n"
    "  --_DEBUG           debug build: debug logging, assertions, the debug window\n"
    "  --_CHEATS          the cheats\n"
    "  --_NUI_TEST        the panel kit's demonstration gallery over the game\n"
    "  --_NAME[=VALUE]    any other switch (also written _NAME[=VALUE])\n";

void printUsage(std::FILE* to) { std::fputs(kUsage, to); }

struct Options {
  bool headless = false;
  long frames = -1;  // run until asked to stop
  double dt = 0;     // 0: real time
  std::string screenshot;
  std::string script;
  std::string documents;
  double clock = -1;  // below 0: the real wall clock
  bool help = false;
};

// False stops the program with the usage on standard error (exit 2); --help sets `help`.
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
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      const char* v = next("--frames");
      if (!v) return false;
      o.frames = std::strtol(v, nullptr, 10);
    } else if (a == "--dt") {
      const char* v = next("--dt");
      if (!v) return false;
      o.dt = std::strtod(v, nullptr);
    } else if (a == "--screenshot") {
      const char* v = next("--screenshot");
      if (!v) return false;
      o.screenshot = std::filesystem::absolute(v).string();
    } else if (a == "--script") {
      const char* v = next("--script");
      if (!v) return false;
      o.script = std::filesystem::absolute(v).string();
    } else if (a == "--documents") {
      const char* v = next("--documents");
      if (!v) return false;
      o.documents = std::filesystem::absolute(v).string();
    } else if (a == "--clock") {
      const char* v = next("--clock");
      if (!v) return false;
      o.clock = std::strtod(v, nullptr);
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
  if (!parse(argc, argv, options)) {
    printUsage(stderr);
    return 2;
  }
  if (options.help) {
    printUsage(stdout);
    return 0;
  }
  // With a fixed step the device clock (frame gaps, touch times, time slices) and the processor
  // clock (the background's wobble) follow the steps too, so a scripted run is the same run every
  // time, however fast the machine draws it.
  std::shared_ptr<kelmora::ManualClock> steppedClock;
  if (options.dt > 0) {
    steppedClock = std::make_shared<kelmora::ManualClock>(0);
    kelmora::Clocks::setDevice(steppedClock);
    kelmora::Clocks::setProcessor(steppedClock);
  }
  // A held wall clock: two runs from one save write the same save times, so their documents can
  // be compared byte for byte.
  if (options.clock >= 0) kelmora::Clocks::setWall(std::make_shared<kelmora::ManualClock>(options.clock));
  if (options.headless) {
    kelmora::platform::setDefaultEnvironment("SDL_VIDEODRIVER", "offscreen");
    kelmora::platform::setDefaultEnvironment("SDL_AUDIODRIVER", "dummy");
  }
  std::printf("Engine: %s, processor: %s\n", kelmora::platform::hostDescription().c_str(),
              kelmora::platform::processorArchitecture().c_str());
  // The bundle and the user data lie beside the program folder ("../resources/Bundle",
  // "../userdata"); the desktop has one program folder for every processor.
  kelmora::platform::enterProgramFolder(argv[0]);

  korvane::mainEntry();
  // The framework seeds its draws from the wall clock; a stepped run draws the same every time
  // (the workers' and aliens' wandering included), so one script gives one run.
  if (options.dt > 0) kelmora::Random::seed(kelmora::Random::kDefaultSeed);
  // The saved document is read by the start task in the first frames, after this point.
  if (!options.documents.empty()) {
    kelmora::config()["game"].set("documents_path", options.documents);
  }
  std::printf("Bootstrap Complete\n");
  korvane::InputScript script;
  if (!options.script.empty()) {
    if (!script.load(options.script)) return 2;
    script.start();
  }

  auto& engine = kelmora::Engine::get();
  long frame = 0;
  auto keepGoing = [&] {
    if (kelmora::platform::InputSource::instance().quitRequested()) return false;
    // The frames a wait step holds the script do not count: the run's length counts from the
    // wait's end, as the script's later steps do.
    if (script.isWaiting()) return true;
    return options.frames < 0 || frame++ < options.frames;
  };
  if (options.dt > 0) {
    while (keepGoing()) {
      // While a wait for the other side holds the script the device clock stands still, as the
      // script's frames do: a stepped run then plays the same however fast the other side answers.
      if (!script.holdsClock()) steppedClock->advance(options.dt);
      engine.step(options.dt);
    }
  } else {
    engine.run(keepGoing);
  }
  if (!options.screenshot.empty() && !kelmora::platform::gfx::Window::get().saveScreenshot(options.screenshot)) {
    std::fprintf(stderr, "could not save the screenshot %s\n", options.screenshot.c_str());
  }
  engine.scheduler().clear();
  korvane::releaseStartTask();
  kelmora::Services::get().resetAll();
  // A wait step whose line never came fails the run.
  return script.failed() ? 1 : 0;
}
