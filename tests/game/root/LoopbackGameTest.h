#pragma once
// The game on the project's own server: a fresh server on a free loopback port with its database
// in the test's folder, the game's configuration pointed at it (documents and bundle in the same
// folder), and frames stepped while the sockets deliver.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ServerApp.h"
#include "game/core/UiHooks.h"
#include "game/root/GameTestSupport.h"
#include "game/ui/WindowController.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/system/SocketClient.h"
#include "platform/os/TempFolder.h"

namespace korvane::test {

struct LoopbackGameTest : GameTest {
  kelmora::test::TempFolder root;
  std::unique_ptr<server::ServerApp> app;
  std::shared_ptr<kelmora::SocketClient> socket;
  UiHooks savedHooks;

  // Starts the server and points the game at it; the sync's client speaks through a real socket.
  void startServer() {
    server::ServerOptions o;
    o.port = 0;
    o.threads = 2;
    o.database = root.path() + "/server.db";
    const char* source = std::getenv("KEL_SOURCE_DIR");
    o.configFile = std::string(source ? source : ".") + "/server/config/server-config.json";
    o.itemsFile = std::string(source ? source : ".") + "/bundle/config/items.json";
    app = std::make_unique<server::ServerApp>(o);
    std::string error;
    ASSERT_TRUE(app->start(&error)) << error;
    auto& config = kelmora::config();
    config["game"].set("server", Value::record({{"url", "ws://127.0.0.1:" + std::to_string(app->port())},
                                                {"connect_timeout", 10}}));
    config["game"].set("documents_path", root.path() + "/documents");
    std::filesystem::create_directories(root.path() + "/documents");
    config["game"].set("bundle_path", root.path() + "/bundle/");
    config.set("data", Value::record({{"user_data", "user_data.json"}}));
  }
  // The player, the colony, a popup stack and the socket; the hooks are kept for the tear-down.
  void setUpGame() {
    player();
    colony();
    game().setPopupController(std::make_shared<WindowController>());
    sync().getClient()->setSocketFactory([this] { return socket = kelmora::SocketClient::platform(); });
    savedHooks = UiHooks::get();
  }
  void TearDown() override {
    UiHooks::get() = savedHooks;
    if (GameController::exists()) sync().getClient()->disconnect();
    if (app) app->stop();
  }
  SyncController& sync() { return *game().getSyncController(); }

  // Frames, each after the network had something or a moment passed, until the condition holds.
  bool frameUntil(const std::function<bool()>& done, const std::shared_ptr<kelmora::SocketClient>& other = nullptr) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      if (socket) socket->waitForQueue(std::chrono::milliseconds(10));
      if (other) other->waitForQueue(std::chrono::milliseconds(10));
      kelmora::Engine::get().step(1.0 / 60);
    }
    return done();
  }
};

}  // namespace korvane::test
