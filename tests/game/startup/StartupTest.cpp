/*
 * Checks the start-up from the order of the framework's services to a wired, running game and its
 * release. Most tests call mainEntry, step the engine by hand and then look at the singletons,
 * because mainEntry only prepares the start and the game loads in the frames that follow. The
 * _DEBUG switch decides the logger table, the splash and the debug window, so it has to be set
 * before mainEntry. Release tests that load within twelve frames run where no splash bundle can be
 * read; with one, the load would wait for the animation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "kelmora/loader/kelmora.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/startup/Globals.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/render/system/SpineParser.h"
#include "game/startup/main.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/core/Switches.h"
#include "game/startup/StartTask.h"
#include "support/InProgramFolder.h"
#include "support/LogCapture.h"

using namespace kelmora;

TEST(Startup, FrameworkServicesAreBuiltInTheLoadersOrder) {
  loadFramework();
  const auto& built = Services::get().constructionOrder();
  const auto& expected = frameworkServiceOrder();
  // A list that came back empty would let the loop below pass without checking anything.
  ASSERT_GE(expected.size(), 10u);
  EXPECT_EQ(expected.front(), "kelmora.log.Logging");
  // Every loader service appears, and they appear in the loader's order (services built from
  // inside a constructor come before the one that asked, which the order allows).
  std::size_t last = 0;
  // Positions in the built list may skip but not go back. With A, B expected, a built list of A,
  // X, B gives 0 and 2 and passes; B, A gives 1 and then 0 and fails at B.
  for (const auto& name : expected) {
    auto it = std::find(built.begin(), built.end(), name);
    ASSERT_NE(it, built.end()) << name;
    auto pos = static_cast<std::size_t>(it - built.begin());
    EXPECT_GE(pos, last) << name << " was built before a service that comes earlier";
    last = pos;
  }
  // Compares addresses: the global name has to lead to the singleton itself, not to a second
  // parser.
  EXPECT_EQ(Globals::get("SpineParser").as<SpineParser>().get(), &SpineParser::instance());
  // Without a keyboard bridge no text field of the game could be typed into.
  EXPECT_TRUE(PlatformBridges::has(PlatformBridges::KEYBOARD));
}

TEST(Startup, MainEntryPicksTheDesktopEnvironmentAndKeepsMainAtDebug) {
  test::InConfigOnlyProgramFolder folder;  // the logger tables are configuration data
  test::LogCapture capture;
  korvane::mainEntry();  // no _DEBUG: the release logger table is applied
  EXPECT_EQ(config()["game"]["bundle_path"], Value("../resources/Bundle"));
  EXPECT_TRUE(capture.containsFrom("korvane.main", "(development)"));

  auto main = Logging::instance().getLogger("korvane.main");
  EXPECT_EQ(main->getLevel(), 30) << "a fresh logger of that name follows the release table";
  auto other = Logging::instance().getLogger("korvane.game.GameController");
  // INFO off and WARN on pin the threshold from both sides, so a table that silences too much
  // fails as well as one that silences too little.
  EXPECT_FALSE(other->enabled(Logger::INFO));
  EXPECT_TRUE(other->enabled(Logger::WARN));

  // Checked before any frame is stepped, which shows that mainEntry itself does not load the game.
  EXPECT_FALSE(korvane::gameLoaded());
  Engine::get().stepFrames(10, 1.0 / 60);
  EXPECT_TRUE(korvane::gameLoaded()) << "the start task runs from the next frame on";
}

TEST(Startup, DebugBuildKeepsTheDebugLoggerTable) {
  ScopedSwitch debug("_DEBUG");
  korvane::mainEntry();
  auto game = Logging::instance().getLogger("korvane.game.GameController");
  // No frame is stepped here: the logger table is already settled when mainEntry returns.
  EXPECT_TRUE(game->enabled(Logger::INFO));
  EXPECT_FALSE(game->enabled(Logger::DEBUG));
}

#include "game/quests/GameFactories.h"
#include "game/root/GameController.h"
#include "game/root/SyncController.h"
#include "game/core/Player.h"
#include "game/colony/MapController.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/map/camera/DefaultCamera.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/tools/DebugWindow.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "game/ui/UIController.h"
#include "game/ui/hud/HudController.h"

TEST(Startup, StartTaskWiresTheGameInOrder) {
  ScopedSwitch debug("_DEBUG");
  korvane::mainEntry();
  Engine::get().stepFrames(12, 1.0 / 60);
  ASSERT_TRUE(korvane::gameLoaded());

  auto& game = korvane::GameController::instance();
  ASSERT_TRUE(game.getPlayer());
  EXPECT_TRUE(game.getPlayer()->isSetUp());
  EXPECT_TRUE(game.isStarted());
  EXPECT_TRUE(std::dynamic_pointer_cast<korvane::AchievementTaskFactory>(
      AchievementService::instance().getTaskFactory()))
      << "the game's factories replace the framework's";

  auto receivers = TouchInputService::instance().getTouchReceivers();
  // Has to stop the test on a mismatch, since the checks below index the list up to 2.
  ASSERT_EQ(receivers.size(), 3u);
  // Nikon is both a touch receiver and a culling camera, and the base parts of one object can lie
  // at different addresses, so it is cast to the type that the other side holds before the
  // pointers are compared.
  EXPECT_EQ(receivers[2].get(), static_cast<TouchReceiver*>(&Nikon::instance())) << "UI, map, then the camera";
  EXPECT_EQ(DefaultCamera::get().get(), static_cast<CullingCamera*>(&Nikon::instance()));
  EXPECT_EQ(receivers[0].get(), static_cast<TouchReceiver*>(korvane::getUIRoot().get()));
  EXPECT_EQ(receivers[1].get(), static_cast<TouchReceiver*>(game.getMapController().get()));
  EXPECT_TRUE(korvane::getUIRoot()->handleDuringLoading);
  EXPECT_FALSE(korvane::getUIRoot()->getHudController()->isShown()) << "the HUD waits for the login's load";
  // No server answers here: the login's hand-over is made as its answer would.
  game.getSyncController()->startGame();
  EXPECT_TRUE(korvane::getUIRoot()->getHudController()->isShown());

  // The render service's layers: the map controller's, then the UI root's.
  const auto& layers = RenderService::instance().getLayers();
  auto mapLayers = game.getMapController()->getLayers();
  // The list may be longer than the map's own, because the UI root's layers follow in it.
  ASSERT_GE(layers.size(), mapLayers.size());
  EXPECT_EQ(layers[0], mapLayers[0]);
  EXPECT_TRUE(korvane::getDebugWindow()) << "a debug build has the debug window";
}

TEST(Startup, TheStartTasksScreensGoBeforeTheServices) {
  korvane::mainEntry();
  Engine::get().stepFrames(12, 1.0 / 60);
  ASSERT_TRUE(korvane::gameLoaded());
  auto& game = korvane::GameController::instance();
  game.getSyncController()->startGame();
  // The UI root's HUD holds the screens pushed on it; the program's end drops them while the
  // services they tear down with still stand.
  std::weak_ptr<korvane::UIController> root = korvane::getUIRoot();
  ASSERT_FALSE(root.expired());
  korvane::releaseStartTask();
  EXPECT_TRUE(root.expired());
  EXPECT_FALSE(korvane::gameLoaded());
}

TEST(Startup, ReleaseBuildHasNoDebugWindow) {
  korvane::mainEntry();
  // Enough for a release build here, because the missing splash skeleton lets the game load
  // without a wait.
  Engine::get().stepFrames(12, 1.0 / 60);
  ASSERT_TRUE(korvane::gameLoaded());
  EXPECT_FALSE(korvane::getDebugWindow());
}

#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/tools/FileHandler.h"

TEST(Startup, GameServiceLoginsTwoSecondsLaterOnlyWithoutASave) {
  for (bool saved : {false, true}) {
    // Both passes run in one process, so the engine and the services start anew; otherwise the
    // second pass would meet the first one's loaded game.
    Engine::resetForTest();
    Services::get().resetAll();
    // A new bridge per pass starts with no recorded calls, and it is offered before mainEntry so
    // that the game finds it while starting.
    auto googlePlay = std::make_shared<RecordingBridge>();
    PlatformBridges::offer("GooglePlayBridge.android", googlePlay);
    korvane::mainEntry();
    // Documents of this test go to a folder of its own.
    auto docs = std::filesystem::temp_directory_path() / ("startup_docs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(docs);
    // Set before the frames that load the game, so that the save is looked for in this folder. The
    // process id in its name keeps test processes running side by side apart.
    config()["game"].set("documents_path", docs.string());
    Engine::get().stepFrames(12, 1.0 / 60);
    ASSERT_TRUE(korvane::gameLoaded());
    auto& files = FileHandler::instance();
    if (saved) {
      // An empty record is enough: what matters is that a save is there, not what it holds.
      files.writeFile("user_data.json", "{}", FileHandler::PATH_TYPE::Documents);
    } else {
      files.deleteFile("user_data.json", FileHandler::PATH_TYPE::Documents);
    }
    // The social controller installs its listener at once; the login is the connection.
    auto connections = [&] {
      // Counts by operation, since the listener's installation may be recorded on the same bridge.
      // The lambda counts again at each call, so the two checks see the calls made up to then.
      return std::count_if(googlePlay->calls.begin(), googlePlay->calls.end(),
                           [](const RecordingBridge::Call& c) { return c.operation == "connect"; });
    };
    // The twelve frames took 0.2 s, so this ends at 1.7 s, before the two seconds are over even if
    // the game loaded in the first frame. The next second ends at 2.7 s, past the 2.2 s that a
    // load in the last of those frames would need.
    Engine::get().stepSeconds(1.5, 0.1);
    EXPECT_EQ(connections(), 0) << "not before two seconds";
    Engine::get().stepSeconds(1.0, 0.1);
    EXPECT_EQ(connections(), saved ? 0 : 1) << (saved ? "with a save" : "without a save");
    std::filesystem::remove_all(docs);
  }
}
