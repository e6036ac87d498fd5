// The framework's game client against the project's server over a real loopback socket: the
// device registers, logs in with what it was given and the sink hears "loggedIn"; no log line,
// breadcrumb or analytics call of the run carries the account secret.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ServerApp.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/net/TestNet.h"
#include "platform/os/Crypto.h"
#include "server/LoopbackPlayers.h"
#include "support/LogCapture.h"

using namespace korvane::server;
using namespace kelmora;

namespace {

// Keeps the client's callbacks in the order they arrive, each under its own name with the value it
// carried. A disconnect carries nothing and is kept with nil. frameUntil() searches this list by
// name.
struct Sink : NetSync {
  std::vector<std::pair<std::string, Value>> heard;
  void onConnect(bool success) override { heard.push_back({"onConnect", success}); }
  void onDisconnect() override { heard.push_back({"onDisconnect", Value()}); }
  void onCreds(const Value& v) override { heard.push_back({"onCreds", v}); }
  void onInvalidCreds(const Value& v) override { heard.push_back({"onInvalidCreds", v}); }
  void onInvalidLoginData(const Value& v) override { heard.push_back({"onInvalidLoginData", v}); }
  void onLoggedIn(const Value& v) override { heard.push_back({"onLoggedIn", v}); }
  void onError(const Value& v) override { heard.push_back({"onError", v}); }
  void onServerTimestamp(const Value& v) override { heard.push_back({"onServerTimestamp", v}); }
  void onStatePushed(const Value& v) override { heard.push_back({"onStatePushed", v}); }
  void onStatePulled(const Value& v) override { heard.push_back({"onStatePulled", v}); }
  void onMarketplaceList(const Value& v) override { heard.push_back({"onMarketplaceList", v}); }
  void onMarketplaceSlotSubmitted(const Value& v) override { heard.push_back({"onMarketplaceSlotSubmitted", v}); }
  void onMarketplaceSlotSold(const Value& v) override { heard.push_back({"onMarketplaceSlotSold", v}); }
  void onLogColonyGoods(const Value& v) override { heard.push_back({"onLogColonyGoods", v}); }
  void onColonyLeaderboards(const Value& v) override { heard.push_back({"onColonyLeaderboards", v}); }
  void onRedeemCode(const Value& v) override { heard.push_back({"onRedeemCode", v}); }
  // Searches from the newest entry back. An operation that was not heard gives nil, which the
  // tests use to show that no error arrived.
  Value last(const std::string& op) const {
    for (auto it = heard.rbegin(); it != heard.rend(); ++it) {
      if (it->first == op) return it->second;
    }
    return {};
  }
};

// Runs a real server and a real game client in one process. The client makes progress only when
// frameUntil() steps the engine, so a test issues a call and then waits for the matching callback.
class GameClientLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerOptions o;
    // Port 0 lets the system choose a free one; app->port() tells which, once the server has
    // started.
    o.port = 0;
    o.threads = 2;
    o.database = dir.file("server.db");
    // KEL_SOURCE_DIR must be set in the environment, since both configuration paths are built from
    // it.
    o.configFile = std::string(std::getenv("KEL_SOURCE_DIR")) + "/server/config/server-config.json";
    o.itemsFile = std::string(std::getenv("KEL_SOURCE_DIR")) + "/bundle/config/items.json";
    app = std::make_unique<ServerApp>(o);
    std::string error;
    ASSERT_TRUE(app->start(&error)) << error;
    // The address can be written only after the start, when the port is known. The configuration
    // is shared by the whole process, so each test's set-up replaces the address of the one
    // before.
    config()["game"].set("server", Value::record({{"url", "ws://127.0.0.1:" + std::to_string(app->port())},
                                                  {"connect_timeout", 10}}));
    for (const char* bridge : {"CrashlyticsBridge.ios", "GoogleAnalyticsBridge.ios", "FirebaseBridge.ios"}) {
      // The fixture keeps its own pointer to each bridge so that a test can read the recorded
      // calls afterwards.
      bridges.push_back(std::make_shared<RecordingBridge>());
      PlatformBridges::offer(bridge, bridges.back());
    }
    PlatformBridges::installAliases();
    // The client gets a plain pointer to the sink. The sink is declared before the client and so
    // outlives it.
    client = std::make_shared<GameClient>(&sink);
    // The factory also stores the socket in the fixture, because frameUntil() needs it to wait for
    // network traffic.
    client->setSocketFactory([this] { return socket = SocketClient::platform(); });
  }
  void TearDown() override {
    // The client goes first, so its connection is not cut by the server's stop.
    client.reset();
    app->stop();
  }
  // Runs frames, each after the network had something for the connection or a moment passed,
  // until the sink has heard `op` (a frame moves the device clock by a sixtieth of a second).
  bool frameUntil(const std::string& op, std::chrono::seconds patience = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
      // The search covers everything heard since the test began. An operation heard earlier is
      // found at once, so waiting for a second one of the same name needs another condition.
      for (const auto& [heard, arg] : sink.heard) {
        if (heard == op) return true;
      }
      // Waits at most 20 milliseconds for traffic, which keeps the loop from spinning. There is no
      // socket until the client has called the factory.
      if (socket) socket->waitForQueue(std::chrono::milliseconds(20));
      Engine::get().step(1.0 / 60);
    }
    return false;
  }

  test::ScratchDir dir;
  std::unique_ptr<ServerApp> app;
  std::vector<std::shared_ptr<RecordingBridge>> bridges;
  Sink sink;
  std::shared_ptr<SocketClient> socket;
  std::shared_ptr<GameClient> client;
};

TEST_F(GameClientLoopback, RegisterLoginAndLoggedInAtTheSinkWithTheSecretInNoLog) {
  test::LogCapture log;
  // A true result means only that the attempt began. Whether it succeeded comes later through
  // onConnect, as the test without a server shows.
  ASSERT_TRUE(client->connect());
  ASSERT_TRUE(frameUntil("onConnect"));
  ASSERT_EQ(sink.last("onConnect"), Value(true));

  client->registerDevice();
  ASSERT_TRUE(frameUntil("onCreds"));
  const Value creds = sink.last("onCreds");
  const std::string userId = creds["userid"].asString();
  const std::string secret = creds["secret"].asString();
  // The secret must have some length for the searches below to mean anything: an empty text is
  // found in every line.
  ASSERT_FALSE(userId.empty());
  ASSERT_GE(secret.size(), 16u);

  client->login(creds["userid"], creds["secret"]);
  ASSERT_TRUE(frameUntil("onLoggedIn"));
  const Value answer = sink.last("onLoggedIn");
  EXPECT_EQ(answer["status"], Value(true));
  EXPECT_EQ(answer["data"]["userData"]["userid"], Value(userId));
  EXPECT_TRUE(answer["data"]["userData"]["code"].isString());
  EXPECT_TRUE(answer["config"]["data"].isString()) << "no configuration checksum was sent";
  EXPECT_TRUE(client->isLoggedIn());

  // Logged in, the account's calls are answered.
  client->getServerTimestamp();
  ASSERT_TRUE(frameUntil("onServerTimestamp"));
  // The time is in seconds since 1970. The bound of 1.7e9 lies in November 2023, so a zero or a
  // time counted from the program's start fails.
  EXPECT_GT(sink.last("onServerTimestamp")["date_ts"].asNumber(), 1.7e9);
  EXPECT_EQ(sink.last("onError").isNil(), true);

  // Every line of the run was captured, debug lines included.
  EXPECT_TRUE(log.contains(">>> # login ->"));
  EXPECT_TRUE(log.contains("<<< \"credentials\""));
  // The two checks above prove that the capture holds both the sent login and the received
  // credentials, the lines most likely to carry the secret.
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.message.find(secret), std::string::npos) << line.logger << ": " << line.message;
  }
  for (const auto& bridge : bridges) {
    for (const auto& call : bridge->calls) {
      for (const auto& arg : call.args) {
        // Encoding the argument as JSON brings nested values into the search too.
        EXPECT_EQ(json::encode(arg).find(secret), std::string::npos) << call.operation;
      }
    }
  }

  client->disconnect();
  EXPECT_TRUE(client->isOffline());
  EXPECT_FALSE(client->isLoggedIn());
}

TEST_F(GameClientLoopback, AWrongSecretIsRefusedAsInvalidCredentials) {
  ASSERT_TRUE(client->connect());
  ASSERT_TRUE(frameUntil("onConnect"));
  client->registerDevice();
  ASSERT_TRUE(frameUntil("onCreds"));
  // The user id is a real one, so the refusal can only be about the secret. An unknown id is
  // refused with a different type, which reaches the sink through another callback.
  client->login(sink.last("onCreds")["userid"], "not-the-secret");
  ASSERT_TRUE(frameUntil("onInvalidCreds"));
  EXPECT_EQ(sink.last("onInvalidCreds")["type"], Value("InvalidCreds"));
  EXPECT_FALSE(client->isLoggedIn());
}

TEST_F(GameClientLoopback, NoServerAtTheAddressIsAFailedAttempt) {
  // The port is read while the server runs and used after it has stopped, so the address is well
  // formed but nobody listens there. TearDown stops the server again, so stop() has to accept a
  // second call.
  const auto port = app->port();
  app->stop();
  config()["game"]["server"].set("url", "ws://127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(client->connect());
  ASSERT_TRUE(frameUntil("onConnect"));
  // The failure arrives through the same callback as a success, with false as its value.
  EXPECT_EQ(sink.last("onConnect"), Value(false));
  EXPECT_FALSE(client->getConnection()) << "dropped after the failure";
}

}  // namespace

TEST_F(GameClientLoopback, APushedStateIsPulledBackAsTheSameText) {
  ASSERT_TRUE(client->connect());
  ASSERT_TRUE(frameUntil("onConnect"));
  client->registerDevice();
  ASSERT_TRUE(frameUntil("onCreds"));
  const Value creds = sink.last("onCreds");
  client->login(creds["userid"], creds["secret"]);
  ASSERT_TRUE(frameUntil("onLoggedIn"));

  // A save document's stored form: the Base64 of its JSON text.
  const std::string state = platform::base64Encode(R"({"gameController":{"colonyAge":42},"timestamp":1700000000})");
  client->pushState(Value(state), Value("0123456789abcdef0123456789abcdef"));
  ASSERT_TRUE(frameUntil("onStatePushed"));
  client->pullState();
  ASSERT_TRUE(frameUntil("onStatePulled"));
  const Value pulled = sink.last("onStatePulled");
  // The text must be identical, not just equal as JSON, because the checksum travels with it as a
  // separate value and is returned as it was sent.
  EXPECT_EQ(pulled["data"], Value(state));
  EXPECT_EQ(pulled["checksum"], Value("0123456789abcdef0123456789abcdef"));
  EXPECT_TRUE(sink.last("onError").isNil());
}

TEST_F(GameClientLoopback, TheGameClientsMarketplaceColonyAndRedeemCallsAreTheServersVocabulary) {
  ASSERT_TRUE(client->connect());
  ASSERT_TRUE(frameUntil("onConnect"));
  client->registerDevice();
  ASSERT_TRUE(frameUntil("onCreds"));
  const Value creds = sink.last("onCreds");
  client->login(creds["userid"], creds["secret"]);
  ASSERT_TRUE(frameUntil("onLoggedIn"));

  // The last argument, 2, is the slot position that the list returns below.
  client->submitMarketplaceSlot(Value("wheat"), Value(30), Value(4), Value(2));
  ASSERT_TRUE(frameUntil("onMarketplaceSlotSubmitted"));
  client->getMarketplaceList(Value(0), Value(), creds["userid"]);
  ASSERT_TRUE(frameUntil("onMarketplaceList"));
  const Value own = sink.last("onMarketplaceList");
  // Lists count from 1, so [1] is the first offer. The database is new, so this offer is the only
  // one.
  ASSERT_EQ(own["list"].len(), 1u) << json::encode(own);
  EXPECT_EQ(own["list"][1]["position"], Value(2));

  // Another player buys it; the seller's sink hears of the sale.
  korvane::server::loopback::Player buyer("ws://127.0.0.1:" + std::to_string(app->port()));
  // The buyer has its own connection and account. Its call waits for the named answer before the
  // seller's client is stepped again.
  auto bought = buyer.call("buyMarketPlaceSlot", Value::record({{"slotid", own["list"][1]["slotid"]}}), "marketplaceSlotBought");
  // A missing "reject" field counts as true here, so only an explicit false passes.
  EXPECT_FALSE(bought.record["reject"].asBool(true)) << json::encode(bought.record);
  ASSERT_TRUE(frameUntil("onMarketplaceSlotSold"));

  client->logColonyGoods(Value::record({{"colonists", 5}, {"colony_name", "Aurora"}, {"date_month", 202612},
                                        {"date_week", 202652}, {"goods_total", 40}, {"goods_month", 4},
                                        {"goods_week", 1}, {"city", ""}, {"country", ""}}));
  ASSERT_TRUE(frameUntil("onLogColonyGoods"));
  client->getColonyLeaderboard(Value(1), Value(20));
  ASSERT_TRUE(frameUntil("onColonyLeaderboards"));
  const Value board = sink.last("onColonyLeaderboards");
  EXPECT_EQ(board["period"], Value("all"));
  EXPECT_EQ(board["lb"][1]["colony_name"], Value("Aurora"));
  // The new database holds one colony, so the player's own colony must rank first.
  EXPECT_EQ(board["user_position"]["rank"], Value(1));

  client->sendRedeemCode(Value("NO-SUCH-CODE"));
  ASSERT_TRUE(frameUntil("onRedeemCode"));
  // An unknown code is an ordinary answer with status 0, not an error, as the next check confirms.
  EXPECT_EQ(sink.last("onRedeemCode")["status"], Value(0));
  EXPECT_TRUE(sink.last("onError").isNil()) << json::encode(sink.last("onError"));
}
