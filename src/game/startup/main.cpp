#include "game/startup/main.h"

#include "game/core/config/GameConfig.h"
#include "game/core/CoreClasses.h"
#include "game/root/GameController.h"
#include "game/colony/ColonyClasses.h"
#include "game/startup/env.h"
#include "kelmora/loader/kelmora.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/camera/CameraController.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/render/system/Unpacker.h"
#include "platform/core/Engine.h"
#include "platform/core/Task.h"
#include "game/startup/StartTask.h"
#include "game/ui/hud/UIHelper.h"

namespace korvane {

using kelmora::config;
using kelmora::Value;

void registerGameClasses(kelmora::ClassRegistry& classes) {
  registerCoreClasses(classes);
  registerColonyClasses(classes);
}

void mainEntry() {
  loadEnv();
  kelmora::init();
  kelmora::System::instance().initJit();

  // The game's modules. None of them may read config.game: it is still empty.
  // The building modules load the map objects and, with them, the legacy camera controller.
  kelmora::CameraController::instance();
  UIHelper::instance();
  loadGameConfiguration();
  registerGameClasses(kelmora::ClassRegistry::global());
  GameController::instance();

  std::string environment = kelmora::Config::pickEnvironment();
  kelmora::Config::loadConfiguration(environment);
  kelmora::Logging::putReleaseTableInPlace(config());
  kelmora::Logging::instance().setConfig(config()["log"]);

  // A level set by code: "korvane.main" logs at DEBUG in every build.
  static kelmora::LoggerHandle log("korvane.main", kelmora::Logger::DEBUG);
  log->info("Starting Korvane (" + environment + ")");

  kelmora::DeckService::instance().initService();
  kelmora::Unpacker::instance().initFunctions(config()["game"]["size_multipliers"]);
  auto& render = kelmora::RenderService::instance();
  render.initialize({"HUD", "WINDOW", "DIALOG", "DEBUG"});
  const auto& screen = kelmora::System::instance().getScreenSize();
  render.createWindow({static_cast<double>(screen.width), static_cast<double>(screen.height)});
  kelmora::System::instance().disableJit();

  kelmora::Engine::startTask(
      [] {
        kelmora::Scheduler::yield();  // the rest begins on the next frame
        runStartTask();
      },
      "start");
}

}  // namespace korvane
