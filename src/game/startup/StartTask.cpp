#include "game/startup/StartTask.h"

#include <optional>

#include "game/quests/GameFactories.h"
#include "game/ui/story/CutsceneController.h"
#include "game/root/GameController.h"
#include "game/root/SyncController.h"
#include "game/core/Player.h"
#include "game/colony/MapController.h"
#include "game/core/player/KorvaneSocialController.h"
#include "kelmora/render/animation/AnimationService.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/camera/DefaultCamera.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/render/tools/DebugWindow.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/ui/UIFactory.h"
#include "kelmora/ui/elements/Spine.h"
#include "platform/core/Singleton.h"
#include "platform/core/Switches.h"
#include "platform/core/Task.h"
#include "game/ui/UIController.h"

namespace korvane {

using kelmora::config;
using kelmora::Scheduler;

namespace {
bool loaded = false;
// The services' generation the flag belongs to: a rebuilt world (tests) has not loaded the game.
std::uint64_t loadedGeneration = 0;
kelmora::LoggerHandle& log() {
  static kelmora::LoggerHandle l("korvane.startup.StartTask");
  return l;
}

// What the start task built; the game controller owns the map controller, the UI root is kept
// here until the UI shell owns it.
std::shared_ptr<UIController> uiRoot;
std::shared_ptr<kelmora::DebugWindow> debugWindow;
std::shared_ptr<kelmora::ui::UIElement> splash;

// The splash: a screen-sized container holding the splash skeleton, scaled by the vertical UI
// multiplier.
kelmora::Value splashDescription() {
  using kelmora::Value;
  const auto& screen = kelmora::System::instance().getScreenSize();
  Value child = Value::record({
      {"typeId", "spine"},
      {"id", "loading_screen"},
      {"depth", 150},
      {"method", "vertical_ui"},
      {"position", Value::list({"center", "center"})},
      {"offset", Value::list({0, 0})},
      {"spine", Value::record({{"file", "loading/splash_screen.json"},
                               {"scale", 1},
                               {"animations", Value::record({{"idle", "appear"}})}})},
  });
  return Value::record({
      {"typeId", "container"},
      {"position", Value::list({"center", "center"})},
      {"size", Value::list({screen.width, screen.height})},
      {"offset", Value::list({0, 0})},
      {"children", Value::list({child})},
  });
}

void hideSplash() {
  if (splash) splash->hide();
}

// Shows the splash on the loading layer and runs loadGame when its animation has played once.
void playSplash() {
  auto& render = kelmora::RenderService::instance();
  splash = kelmora::ui::UIFactory::Instance().createUI(splashDescription());
  auto skeleton = splash ? std::dynamic_pointer_cast<kelmora::ui::Spine>(splash->getElementById("loading_screen")) : nullptr;
  if (skeleton) splash->show(render.getLoadingLayer());
  kelmora::_::performAfterDelay(0.001, [] { kelmora::AudioService::instance().playSound("startup_logo"); });
  if (!skeleton || !skeleton->_skeleton || !skeleton->_skeleton->getMainProp()) {
    // Without a splash to wait for, the game must still load.
    log()->error("No splash skeleton; loading the game at once");
    hideSplash();
    loadGame();
    return;
  }
  auto finished = std::make_shared<bool>(false);
  skeleton->switchAnimation("idle", false, [finished] {
    if (*finished) return;
    *finished = true;
    hideSplash();
    loadGame();
  });
  // A splash file without the animation would never finish, and the game would never load.
  if (!*finished && skeleton->_skeleton->getCurrentAnimation().empty()) {
    *finished = true;
    log()->error("The splash skeleton has no animation to play; loading the game at once");
    hideSplash();
    loadGame();
  }
}
// Hands the camera's listener position to the audio service.
class CameraSoundPosition : public kelmora::AudioCamera {
 public:
  explicit CameraSoundPosition(std::weak_ptr<kelmora::Nikon> camera) : camera_(std::move(camera)) {}
  std::array<double, 3> getFictional3DPos() const override {
    auto c = camera_.lock();
    return c ? c->getFictional3DPos() : std::array<double, 3>{0, 0, 0};
  }

 private:
  std::weak_ptr<kelmora::Nikon> camera_;
};
std::shared_ptr<CameraSoundPosition> soundPosition;
}  // namespace

void initializeGame() {
  kelmora::Analytics::instance().crashlyticsLog("initalizing game");
  auto& render = kelmora::RenderService::instance();
  // While the loading screen shows, only receivers that handle touches during loading get them.
  render.setLoadingLock([](bool locked) { kelmora::TouchInputService::instance().disableForLoading(locked); });
  render.initializeMainFrameBuffer();
  Scheduler::yield();
  kelmora::DeckService::instance().loadAtlasMetadataFromConfig(config()["loading_atlas"]);
  kelmora::AudioService::instance().preloadSounds();
  if (kelmora::Switches::debug()) {
    loadGame();
    return;
  }
  playSplash();
}

void loadGame() {
  auto& render = kelmora::RenderService::instance();
  render.showLoadingScreen(config()["game"]["loading_texture"].asString("loading.png"));
  if (kelmora::Switches::debug()) {
    debugWindow = std::make_shared<kelmora::DebugWindow>();
    debugWindow->initialize();
  }
  Scheduler::yield();
  kelmora::Analytics::instance().start(config()["game"]["google_analytics_track_id"]);
  Scheduler::yield();
  kelmora::AudioService::instance().setBGMPlaylist(std::vector<std::string>{"main_music"});
  kelmora::DeckService::instance().loadAtlasMetadataFromConfig(config()["atlases"]);

  // The quest engine's factories must be in place before the player exists.
  auto& quests = kelmora::AchievementService::instance();
  quests.setTaskFactory(std::make_shared<AchievementTaskFactory>());
  quests.setRewardFactory(std::make_shared<AchievementRewardFactory>());
  quests.setRequirementFactory(std::make_shared<AchievementRequirementFactory>());

  auto& game = GameController::instance();
  game.setPlayer(std::make_shared<Player>());

  // The camera is every game object's camera before the map controller builds any of them.
  auto camera = kelmora::Nikon::shared();
  kelmora::DefaultCamera::set(camera);

  auto mapController = std::make_shared<MapController>();
  game.setMapController(mapController);
  camera->setLayers(mapController->getMapLayers());
  soundPosition = std::make_shared<CameraSoundPosition>(camera);
  kelmora::AudioService::instance().setCamera(soundPosition);

  uiRoot = std::make_shared<UIController>(mapController);

  std::vector<kelmora::platform::gfx::LayerPtr> layers = mapController->getLayers();
  for (auto& l : uiRoot->getLayers()) layers.push_back(l);
  render.setLayers(layers);

  auto& touches = kelmora::TouchInputService::instance();
  touches.addTouchReceiver(uiRoot);
  touches.addTouchReceiver(mapController);
  touches.addTouchReceiver(camera);

  mapController->getMap()->initGrid();
  kelmora::AnimationService::instance().addParts("peeps/peep.json", config()["peep_data"]["parts"]);
  touches.start();
  // The sync controller's start runs the login, which ends the game start (the stored server
  // configuration, the forced-update check, the save, the music and the loops) once it has
  // settled which state is played.
  game.start(true);
  Scheduler::yield();

  // A first launch whose first load has not saved yet logs in to the platform's game services.
  kelmora::_::performAfterDelay(2, [] {
    std::string saveName = config()["data"]["user_data"].asString("user_data.json");
    if (kelmora::FileHandler::instance().fileExists(saveName, kelmora::FileHandler::PATH_TYPE::Documents)) return;
    auto social = GameController::instance().getSocialController();
    social->login(kelmora::SocialController::NETWORKS::GooglePlay);
    social->login(kelmora::SocialController::NETWORKS::GameCenter);
  });
  // The camera's bounds and the HUD follow the first load, which the login ends the start with.
  std::optional<kelmora::Value> cutscene;
  if (auto name = kelmora::Switches::value("_PLAY_CUTSCENE")) cutscene = CutsceneController::stagesOf(*name);
  kelmora::SingleEventHandler::create(
      kelmora::Value::list({SyncController::EVENTS::GAME_LOADED}), [cutscene](const std::string&, const kelmora::Args&) {
        auto& root = GameController::instance();
        root.setDefaultCameraBoundariesPosition();
        if (uiRoot && !kelmora::Switches::isSet("_NUI_TEST")) uiRoot->showHud();
        // Development switch: plays the named cutscene of the configuration once the game has loaded.
        if (cutscene) {
          kelmora::RenderService::instance().hideLoadingScreen();
          if (cutscene->isTable()) root.getCutsceneController()->setCutsceneData(*cutscene);
        }
        return false;
      });
  // Development switch: the panel kit's demonstration gallery over the game, first for touches. The
  // loading screen would cover it and hold its touches, so it comes down first.
  if (kelmora::Switches::isSet("_NUI_TEST")) {
    uiRoot->showHud();
    render.hideLoadingScreen();
    kelmora::nui::NUI::test();
  }
  loaded = true;
  loadedGeneration = kelmora::Services::get().generation();
  log()->info("Game loaded");
}

const std::shared_ptr<UIController>& getUIRoot() { return uiRoot; }
const std::shared_ptr<kelmora::DebugWindow>& getDebugWindow() { return debugWindow; }
const std::shared_ptr<kelmora::ui::UIElement>& getSplash() { return splash; }

void releaseStartTask() {
  uiRoot.reset();
  debugWindow.reset();
  splash.reset();
  soundPosition.reset();
  loaded = false;
}

void runStartTask() {
  loaded = false;
  uiRoot.reset();
  debugWindow.reset();
  splash.reset();
  initializeGame();
}

bool gameLoaded() { return loaded && loadedGeneration == kelmora::Services::get().generation(); }

}  // namespace korvane
