// The release start-up: the splash skeleton plays once on the loading layer, the start-up sound
// sounds, and the game loads from the splash's end. Runs from the build's program folder so the
// desktop bundle path reaches the generated bundle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/ui/elements/Spine.h"
#include "game/root/GameController.h"
#include "game/root/SyncController.h"
#include "game/startup/main.h"
#include "platform/audio/Audio.h"
#include "platform/os/Files.h"
#include "platform/core/Engine.h"
#include "platform/core/Switches.h"
#include "game/startup/StartTask.h"
#include "support/InProgramFolder.h"
#include "support/LogCapture.h"

using namespace kelmora;

namespace {

using test::InProgramFolder;

// The engine's clock moves just when the test steps it, so the test can stop midway through the
// splash: three frames bring it up, one second must leave the game waiting, and single frames then
// lead to the load.
TEST(StartTaskSplash, ReleaseStartUpPlaysTheSplashThenLoadsTheGame) {
  InProgramFolder folder;
  test::LogCapture capture;
  // The fake device goes in before mainEntry, so that the start-up sound is made by it; the cast
  // to FakeSound and its play count further down depend on that.
  auto speaker = std::make_shared<platform::FakeAudioDevice>();
  platform::ScopedAudioDevice scopedSpeaker(speaker);
  korvane::mainEntry();
  Engine::get().stepFrames(3, 1.0 / 60);

  auto splash = korvane::getSplash();
  ASSERT_TRUE(splash) << "a release build shows the splash";
  auto element = std::dynamic_pointer_cast<ui::Spine>(splash->getElementById("loading_screen"));
  ASSERT_TRUE(element);
  ASSERT_TRUE(element->_skeleton);
  auto main = element->_skeleton->getMainProp();
  ASSERT_TRUE(main) << "the splash skeleton file was read";
  EXPECT_EQ(element->_skeleton->getCurrentAnimation(), "appear");
  // The skeleton's pictures are on the loading layer.
  auto loading = RenderService::instance().getLoadingLayer();
  ASSERT_TRUE(loading);
  // A picture of the skeleton hangs somewhere below the main prop, so the loop climbs from a layer
  // prop through its parents until the chain ends. It starts at the parent: the main prop lying on
  // the layer by itself would not count.
  bool skeletonShown = false;
  for (const auto& p : loading->props()) {
    for (auto t = p->getParent(); t; t = t->getParent()) skeletonShown = skeletonShown || t == main;
  }
  EXPECT_TRUE(skeletonShown);
  EXPECT_TRUE(splash->isShowing());
  const auto* sound = AudioService::instance().getSound("startup_logo");
  ASSERT_TRUE(sound);
  ASSERT_FALSE(sound->sounds.empty()) << "the sounds are loaded before the splash";
  EXPECT_TRUE(platform::files::fileExists(sound->sounds[0].sound->path())) << "the bundle holds the table's file";
  EXPECT_FALSE(korvane::gameLoaded()) << "the game waits for the splash";

  // Three frames and this second make about 1.05 s, still short of the 1.5 s animation.
  Engine::get().stepSeconds(1.0, 1.0 / 60);
  EXPECT_FALSE(korvane::gameLoaded()) << "the appear animation lasts 1.5 s";

  // At most 120 frames, 2 s more, so a splash that never ends fails the test rather than hanging
  // it. Stopping at the first loaded frame lets the next check see the splash already hidden at
  // that moment.
  for (int i = 0; i < 120 && !korvane::gameLoaded(); ++i) Engine::get().step(1.0 / 60);
  ASSERT_TRUE(korvane::gameLoaded());
  EXPECT_FALSE(splash->isShowing()) << "the splash is hidden before the game loads";
  auto logo = std::dynamic_pointer_cast<platform::FakeAudioDevice::FakeSound>(sound->sounds[0].sound);
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->plays, 1) << "the start-up sound played with the splash";
  // The login ends the start: no server answers here, so its hand-over is made as its answer would.
  korvane::GameController::instance().getSyncController()->startGame();
  auto& audio = AudioService::instance();
  EXPECT_EQ(audio.getCurrentBGMKey(), "main_music") << "the game start plays the music";
  ASSERT_TRUE(audio.getCurrentBGM());
  EXPECT_TRUE(audio.getCurrentBGM()->isPlaying());
  EXPECT_TRUE(platform::files::fileExists(audio.getCurrentBGM()->path()));
  EXPECT_FALSE(capture.contains("No splash skeleton"));
}

TEST(StartTaskSplash, ADebugBuildShowsNoSplash) {
  InProgramFolder folder;
  // Set before mainEntry and held to the end of the test, so the entry and the frames after it
  // both run as a debug build.
  ScopedSwitch debug("_DEBUG");
  korvane::mainEntry();
  Engine::get().stepFrames(12, 1.0 / 60);
  EXPECT_TRUE(korvane::gameLoaded());
  EXPECT_FALSE(korvane::getSplash());
}

TEST(StartTaskSplash, AMissingSplashFileStillLoadsTheGame) {
  // The tests' own folder holds no bundle: the skeleton cannot be read.
  test::LogCapture capture;
  korvane::mainEntry();
  // Twelve frames are 0.2 s, too short for a 1.5 s animation, so a loaded game shows that nothing
  // waited for one.
  Engine::get().stepFrames(12, 1.0 / 60);
  EXPECT_TRUE(korvane::gameLoaded());
  EXPECT_TRUE(capture.contains("No splash skeleton"));
}

TEST(StartTaskSplash, ASplashWithoutItsAnimationStillLoadsTheGame) {
  // A bundle whose splash skeleton lacks the "appear" animation.
  namespace fs = std::filesystem;
  const char* bin = std::getenv("KEL_BINARY_DIR");
  fs::path root = fs::path(bin ? bin : "build") / "splash-without-animation";
  // The bundle is looked up as ../resources/Bundle from the current folder, so an empty bin beside
  // resources is enough to stand in.
  fs::create_directories(root / "bin");
  fs::create_directories(root / "resources" / "Bundle" / "loading");
  {
    std::ofstream out(root / "resources" / "Bundle" / "loading" / "splash_screen.json");
    // The bone, slot and skin are there so that the skeleton itself can be read and just the
    // lookup of its animation fails, unlike the test above, where there is no file.
    out << R"({"bones": [{"name": "root"}], "slots": [{"name": "back", "bone": "root", "attachment": "back"}],)"
        << R"( "skins": {"default": {"back": {"back": {"width": 10, "height": 10}}}}, "animations": {"other": {}}})";
  }
  fs::path previous = fs::current_path();
  // Without the environment variable the root is a relative path, so the files have to be written
  // before the current folder changes.
  fs::current_path(root / "bin");
  test::LogCapture capture;
  korvane::mainEntry();
  Engine::get().stepFrames(12, 1.0 / 60);
  // Restored ahead of the checks, because a failing ASSERT returns at once and would leave the
  // later tests in this folder.
  fs::current_path(previous);
  EXPECT_TRUE(korvane::gameLoaded());
  EXPECT_TRUE(capture.contains("no animation to play"));
  auto splash = korvane::getSplash();
  ASSERT_TRUE(splash);
  EXPECT_FALSE(splash->isShowing());
}

}  // namespace
