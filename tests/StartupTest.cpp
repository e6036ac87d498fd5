/*
 * Checks start-up on the real process-wide services: the order they are built in, and what the
 * main entry leaves in the configuration, the loggers and the frame loop. Each test runs the
 * loader or the entry first and reads the shared state afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "kelmora.h"
#include "kelmora/config/Config.h"
#include "kelmora/log/Logging.h"
#include "main.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/core/Switches.h"
#include "startup/StartTask.h"
#include "support/LogCapture.h"

using namespace kelmora;

TEST(Startup, FrameworkServicesAreBuiltInTheLoadersOrder) {
  loadFramework();
  const auto& built = Services::get().constructionOrder();
  const auto& expected = frameworkServiceOrder();
  // Guards the loop below, which would pass without checking anything on an empty list.
  ASSERT_GE(expected.size(), 10u);
  EXPECT_EQ(expected.front(), "kelmora.log.Logging");
  // Every loader service appears, and they appear in the loader's order (services built from
  // inside a constructor come before the one that asked, which the order allows).
  std::size_t last = 0;
  for (const auto& name : expected) {
    auto it = std::find(built.begin(), built.end(), name);
    ASSERT_NE(it, built.end()) << name;
    auto pos = static_cast<std::size_t>(it - built.begin());
    // Other services may stand in between: with A and B expected and A, X, B built, the positions
    // are 0 and 2 and both pass.
    EXPECT_GE(pos, last) << name << " was built before a service that comes earlier";
    last = pos;
  }
}

TEST(Startup, MainEntryPicksTheDesktopEnvironmentAndKeepsMainAtDebug) {
  test::LogCapture capture;
  korvane::mainEntry();  // no _DEBUG: the release logger table is applied
  EXPECT_EQ(config()["game"]["bundle_path"], Value("../resources/Bundle"));
  EXPECT_TRUE(capture.containsFrom("korvane.main", "(development)"));

  auto main = Logging::instance().getLogger("korvane.main");
  EXPECT_EQ(main->getLevel(), 30) << "a fresh logger of that name follows the release table";
  auto other = Logging::instance().getLogger("korvane.game.GameController");
  EXPECT_FALSE(other->enabled(Logger::INFO));
  EXPECT_TRUE(other->enabled(Logger::WARN));

  EXPECT_FALSE(korvane::gameLoaded());
  // The entry has returned with the game not loaded; the frames stepped here, ten of 1/60 second,
  // give the start task its turn.
  Engine::get().stepFrames(10, 1.0 / 60);
  EXPECT_TRUE(korvane::gameLoaded()) << "the start task runs from the next frame on";
}

TEST(Startup, DebugBuildKeepsTheDebugLoggerTable) {
  ScopedSwitch debug("_DEBUG");
  korvane::mainEntry();
  auto game = Logging::instance().getLogger("korvane.game.GameController");
  EXPECT_TRUE(game->enabled(Logger::INFO));
  EXPECT_FALSE(game->enabled(Logger::DEBUG));
}
