// An attack and its replay against the project's server over loopback, with two accounts: the
// defender's device stores its ship and station and opens PvP, then leaves; the attacker's real
// sync controller finds it, starts the battle, ends it offline, and sends the kept record once
// after its next login; the server's refusal of a second send drops it; the defender's battle
// report then decodes to the attack's record.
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
#include "game/space/SpaceMap.h"
#include "game/root/GameTestSupport.h"
#include "game/root/LoopbackGameTest.h"
#include "game/root/PvpSync.h"
#include "game/space/PvpBattles.h"
#include "game/ui/WindowController.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/system/SocketClient.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Json.h"
#include "platform/os/Crypto.h"
#include "platform/os/TempFolder.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// The defender's device: the framework's client with a sink that keeps what it heard.
struct DefenderDevice : kelmora::NetSync {
  std::vector<std::string> heard;
  Value creds, battles;
  void onConnect(bool success) override { heard.push_back(success ? "connected" : "failed"); }
  void onCreds(const Value& payload) override {
    creds = payload;
    heard.push_back("creds");
  }
  void onLoggedIn(const Value&) override { heard.push_back("loggedIn"); }
  void onStatePushed(const Value&) override { heard.push_back("statePushed"); }
  void onPvpReady(const Value&) override { heard.push_back("pvpReadySet"); }
  void onBattles(const Value& payload) override {
    battles = payload;
    heard.push_back("battles");
  }
  bool has(const std::string& what) const { return std::find(heard.begin(), heard.end(), what) != heard.end(); }
};

struct PvpLoopbackTest : LoopbackGameTest {
  void SetUp() override {
    startServer();
    auto& config = kelmora::config();
    config.set("ships", kelmora::json::decode(R"({"scout": {"name": "Scout", "slots": [[0, 0], [1, 1]]},
      "outpost": {"space_station": true, "slots": []}})"));
    config.set("space_items", kelmora::json::decode(R"({"laser": {"type": "weapon"}})"));
    setUpGame();
    UiHooks::get().showDataConflict = [](const Value&, std::function<void()> local, std::function<void()>) { local(); };
    recordEvents();
  }
  void TearDown() override {
    LoopbackGameTest::TearDown();
    kelmora::config().set("ships", Value());
    kelmora::config().set("space_items", Value());
  }
  PvpSync& pvp() { return sync().getPvpSync(); }

  std::size_t heardOf(const char* event) { return events->count(event); }
};

TEST_F(PvpLoopbackTest, AnAttackEndedOfflineReachesTheDefenderOnceAsItsReplay) {
  // The defender registers, stores its ship and station, opens PvP and leaves.
  DefenderDevice sink;
  std::shared_ptr<kelmora::SocketClient> otherSocket;
  auto other = std::make_shared<kelmora::GameClient>(&sink);
  other->setSocketFactory([&] { return otherSocket = kelmora::SocketClient::platform(); });
  ASSERT_TRUE(other->connect());
  ASSERT_TRUE(frameUntil([&] { return sink.has("connected"); }, otherSocket));
  other->registerDevice();
  ASSERT_TRUE(frameUntil([&] { return sink.has("creds"); }, otherSocket));
  const Value defenderId = sink.creds["userid"];
  other->login(defenderId, sink.creds["secret"], Value(), Value("defender"));
  ASSERT_TRUE(frameUntil([&] { return sink.has("loggedIn"); }, otherSocket));
  const Value doc = kelmora::json::decode(R"({"timestamp": 10, "gameController": {"colonyAge": 5, "player": {"ships": {
      "ship": {"shipId": "scout", "level": 3, "name": "Bastion", "items": [false, {"id": "laser", "level": 1}]},
      "spaceStation": {"shipId": "outpost", "level": 1}}}}})");
  other->pushState(Value(kelmora::platform::base64Encode(kelmora::json::encode(doc))),
                   Value("0123456789abcdef0123456789abcdef"));
  ASSERT_TRUE(frameUntil([&] { return sink.has("statePushed"); }, otherSocket));
  other->setPvpReady(true);
  ASSERT_TRUE(frameUntil([&] { return sink.has("pvpReadySet"); }, otherSocket));
  other->disconnect();

  // The attacker logs in and reads the defender's ships as an opponent.
  SyncWatch watch;
  sync().start();
  ASSERT_TRUE(frameUntil([&] { return watch.gameStarts() == 1; }));
  Value opponent;
  pvp().getPlayerShips(Value::list({defenderId}), [&](const Value& answer) {
    pvp().onEnemyStates(answer);
    opponent = pvp().getEnemyShips()[defenderId];
  });
  ASSERT_TRUE(frameUntil([&] { return opponent.isTable(); }));
  EXPECT_EQ(opponent["ship"]["name"], Value("Bastion"));
  EXPECT_TRUE(opponent["ship"]["items"][1].isNil());

  pvp().startBattle(defenderId);
  ASSERT_TRUE(frameUntil([&] { return heardOf("battleStarted") == 1; }));
  const Value started = events->argsOf("battleStarted")[0];
  ASSERT_EQ(started["status"], Value(1));
  const Value battleId = started["battleid"];

  // The battle ends while the connection is down: the record is kept.
  Value record = PvpBattles::buildRecord(opponent, battleId, Value::record({{"shipId", "scout"}, {"level", 4}, {"name", "Lance"}}),
                                         sync().getCredentials()->getUserId(), Value::table());
  record.set("replay", kelmora::json::decode("[[1, 0, 0], [1, 0, 1], [1, 0, 2], [8, 12.5, 0], [8, 30, 1]]"));
  record.set("outcome", kelmora::json::decode(R"({"attacker_victory": true, "attacker_reward": {"scraps": 26},
    "defender_reward": {"scraps": 0}})"));
  sync().getClient()->disconnect();
  sync().saveBattle(battleId, 1, Value(PvpBattles::encodeConfig(record)));
  EXPECT_EQ(heardOf("battleFinished"), 1u);
  EXPECT_EQ(pvp().unsentBattles().len(), 1u);

  // The next login sends it; the server's "battleSaved" releases it.
  sync().start();
  ASSERT_TRUE(frameUntil([&] { return pvp().unsentBattles().len() == 0; }));

  // Sent again (as a device that lost the answer would), the server refuses it, and it is dropped.
  sync().saveBattle(battleId, 1, Value(PvpBattles::encodeConfig(record)));
  EXPECT_EQ(pvp().unsentBattles().len(), 1u);
  ASSERT_TRUE(frameUntil([&] { return pvp().unsentBattles().len() == 0; }));
  sync().getClient()->disconnect();

  // The defender's next visit finds the battle once, and its record replays the attack.
  other = std::make_shared<kelmora::GameClient>(&sink);
  other->setSocketFactory([&] { return otherSocket = kelmora::SocketClient::platform(); });
  sink.heard.clear();
  ASSERT_TRUE(other->connect());
  ASSERT_TRUE(frameUntil([&] { return sink.has("connected"); }, otherSocket));
  other->login(defenderId, sink.creds["secret"], Value(), Value("defender"));
  ASSERT_TRUE(frameUntil([&] { return sink.has("loggedIn"); }, otherSocket));
  other->getBattles(true);
  ASSERT_TRUE(frameUntil([&] { return sink.has("battles"); }, otherSocket));
  ASSERT_EQ(sink.battles["list"].len(), 1u);
  const Value report = sink.battles["list"][1];
  EXPECT_EQ(report["result"], Value(1));
  const Value replay = PvpBattles::decodeConfig(report["replay"].asString());
  ASSERT_TRUE(replay.isTable());
  EXPECT_EQ(replay["battleId"], battleId);
  EXPECT_EQ(replay["attacker"]["name"], Value("Lance"));
  EXPECT_EQ(replay["ships"][1]["name"], Value("Bastion"));
  EXPECT_EQ(replay["replay"].len(), 5u);
  other->disconnect();
}

}  // namespace
}  // namespace korvane::test
