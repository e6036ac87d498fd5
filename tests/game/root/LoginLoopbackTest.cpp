// The login of the real sync controller against the project's server over a loopback socket: a
// new device registers and logs in; a second device of the same account pushes a newer state; the
// next login offers it, and "Use Server" pulls it and loads it in full.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ServerApp.h"
#include "game/core/UiHooks.h"
#include "game/core/player/Credentials.h"
#include "game/root/GameTestSupport.h"
#include "game/root/LoopbackGameTest.h"
#include "game/ui/WindowController.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/system/SocketClient.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Json.h"
#include "platform/os/Crypto.h"
#include "platform/os/TempFolder.h"

namespace korvane::test {
namespace {

using kelmora::FileHandler;
using kelmora::Value;

// The second device: the framework's client with a sink that keeps what it heard.
struct OtherDevice : kelmora::NetSync {
  std::vector<std::string> heard;
  void onConnect(bool success) override { heard.push_back(success ? "connected" : "failed"); }
  void onLoggedIn(const Value&) override { heard.push_back("loggedIn"); }
  void onStatePushed(const Value&) override { heard.push_back("statePushed"); }
  bool has(const std::string& what) const {
    for (const auto& h : heard) {
      if (h == what) return true;
    }
    return false;
  }
};

struct LoginLoopbackTest : LoopbackGameTest {
  std::vector<std::function<void()>> useServer;

  void SetUp() override {
    startServer();
    setUpGame();
    UiHooks::get().showDataConflict = [this](const Value&, std::function<void()>, std::function<void()> server) {
      useServer.push_back(std::move(server));
    };
  }
  static Value localSave() {
    auto text = FileHandler::instance().readFile("user_data.json", FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
    return text ? kelmora::json::decode(*text) : Value();
  }
};

TEST_F(LoginLoopbackTest, ASecondDevicesNewerStateRaisesTheConflictAndUseServerLoadsIt) {
  // The device's own game, played before it ever reached the server.
  const double localTime = game().getTime();
  FileHandler::instance().writeFile(
      "user_data.json",
      kelmora::json::encode(Value::record({{"gameController", Value::record({{"colonyAge", 60}})}, {"timestamp", localTime}})),
      FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);

  // Register, log in, play the local game.
  SyncWatch watch;
  sync().start();
  ASSERT_TRUE(frameUntil([&] { return watch.gameStarts() == 1; }));
  const Value account = Credentials::readCredentials();
  ASSERT_TRUE(account["userid"].isString());
  EXPECT_TRUE(useServer.empty()) << "the server had no state: nothing to ask";
  EXPECT_TRUE(sync().getCredentials()->getUserCode().isString());
  // The player leaves; nothing holds the connection.
  sync().onStatePushed(Value());
  sync().stop();

  // A second device of the same account plays on and pushes a newer state.
  OtherDevice sink;
  std::shared_ptr<kelmora::SocketClient> otherSocket;
  auto other = std::make_shared<kelmora::GameClient>(&sink);
  other->setSocketFactory([&] { return otherSocket = kelmora::SocketClient::platform(); });
  ASSERT_TRUE(other->connect());
  ASSERT_TRUE(frameUntil([&] { return sink.has("connected"); }, otherSocket));
  other->login(account["userid"], account["secret"], Value(), Value("a-state-of-its-own"));
  ASSERT_TRUE(frameUntil([&] { return sink.has("loggedIn"); }, otherSocket));
  const double newer = localTime + 3600;
  const std::string state = kelmora::platform::base64Encode(kelmora::json::encode(
      Value::record({{"gameController", Value::record({{"colonyAge", 7200}})}, {"timestamp", newer}})));
  other->pushState(Value(state), Value("0123456789abcdef0123456789abcdef"));
  ASSERT_TRUE(frameUntil([&] { return sink.has("statePushed"); }, otherSocket));
  other->disconnect();
  other.reset();

  // Back on the first device: the login offers the newer state, and "Use Server" loads it.
  sync().start();
  ASSERT_TRUE(frameUntil([&] { return !useServer.empty(); }));
  EXPECT_EQ(watch.gameStarts(), 1u) << "the game waits on the choice";
  watch.clear();
  useServer[0]();
  ASSERT_TRUE(frameUntil([&] { return watch.gameStarts() == 1; }));
  EXPECT_EQ(watch.loads(), 1u) << "a full load of the pulled state";
  EXPECT_EQ(sync().getData()["timestamp"], Value(newer));
  EXPECT_EQ(sync().getData()["gameController"]["colonyAge"], Value(7200));
}

}  // namespace
}  // namespace korvane::test
