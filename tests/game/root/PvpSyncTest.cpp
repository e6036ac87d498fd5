// The sync controller's PvP side against a scripted server: the ships-request registry, the
// opponents built from other players' records, the battle records kept until the server saved
// them, readiness and the leaderboard queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/Player.h"
#include "game/core/player/Credentials.h"
#include "game/space/SpaceMap.h"
#include "game/root/GameController.h"
#include "game/root/GameTestSupport.h"
#include "game/root/PvpSync.h"
#include "game/root/SyncController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

using kelmora::FileHandler;
using kelmora::Value;
using kelmora::json::decode;
using kelmora::json::encode;

// Tests the PvP half of the sync controller against a scripted socket in place of a server. A test
// makes a call and reads what the socket recorded as sent, or delivers a named event, lets the
// engine run one frame and looks at the state and game events that follow. Battle records waiting
// for the server are kept in a file and the ship settings in the global configuration, so both are
// reset around every test. Several tests empty the sent list halfway, and the counts after that
// start again from zero.
struct PvpSyncTest : GameTest {
  std::shared_ptr<kelmora::ScriptedSocketClient> server;

  // The id "me" is what the opponents test later finds in its ships request and what marks the
  // player's own entry in the answer. Only "scout" and "outpost" are configured, so any other ship
  // id counts as unknown.
  PvpSyncTest() {
    player();
    server = online();
    game().getSyncController()->getCredentials()->setUserId(Value("me"));
    // The file outlives the process: records left by a run that stopped halfway would upset the
    // expected counts of kept battles, so it is deleted before a test as well as after it.
    FileHandler::instance().deleteFile(PvpSync::UNSENT_BATTLES, FileHandler::PATH_TYPE::Documents);
    kelmora::config().set("ships", decode(R"({"scout": {"name": "Scout", "slots": [[0, 0], [1, 1]]},
      "outpost": {"space_station": true, "slots": []}})"));
    kelmora::config().set("space_items", decode(R"({"laser": {"type": "weapon"}})"));
    recordEvents();
  }
  ~PvpSyncTest() override {
    FileHandler::instance().deleteFile(PvpSync::UNSENT_BATTLES, FileHandler::PATH_TYPE::Documents);
    // The configuration is shared by the whole test program, so the ships and items are set back
    // to nil for the tests that follow.
    kelmora::config().set("ships", Value());
    kelmora::config().set("space_items", Value());
  }
  PvpSync& pvp() { return game().getSyncController()->getPvpSync(); }
  void deliver(const std::string& event, const Value& payload) {
    server->deliver(event, payload);
    kelmora::Engine::get().step(1.0 / 60);
  }
  std::size_t sent(const char* name) { return server->sentOf(name).size(); }
};

// Requests are matched by their set of ids, whatever the order: c, a, b and b, c, a both become a,
// b, c. Every call is still sent, which gives 3 messages for 2 different sets, but the first
// matching answer serves all callbacks waiting for that set and removes them.
TEST_F(PvpSyncTest, ShipsRequestsForTheSameUsersShareTheFirstAnswer) {
  std::vector<std::string> heard;
  Value ids = Value::list({"c", "a", "b"});
  pvp().getPlayerShips(ids, [&](const Value&) { heard.push_back("first"); });
  EXPECT_EQ(encode(ids), R"(["a","b","c"])");  // sorted in the caller's own list
  pvp().getPlayerShips(Value::list({"b", "c", "a"}), [&](const Value&) { heard.push_back("second"); });
  pvp().getPlayerShips(Value::list({"a"}), [&](const Value&) { heard.push_back("other"); });
  EXPECT_EQ(sent("getPlayersShips"), 3u);
  EXPECT_EQ(encode(server->sentOf("getPlayersShips")[0]["userids"]), R"(["a","b","c"])");

  // The users come in the order b, c, a, so the match cannot depend on the order of the answer
  // either.
  const Value answer = decode(R"({"list": [{"userid": "b"}, {"userid": "c"}, {"userid": "a"}]})");
  // This answer shares "a" with all three requests but equals none of their sets; a partial
  // overlap must not call anyone.
  deliver("playersShips", decode(R"({"list": [{"userid": "a"}, {"userid": "z"}]})"));  // other ids
  EXPECT_TRUE(heard.empty());
  deliver("playersShips", answer);
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
  deliver("playersShips", answer);
  EXPECT_EQ(heard.size(), 2u);
  // The request left over is the one for "a" alone, which got no answer of its own.
  EXPECT_EQ(pvp().pendingShipsRequests(), 1u);
}

TEST_F(PvpSyncTest, OpponentsComeFromTheShipsOfTheOfferedPlayers) {
  // With nobody offered there is no request at all, not even one for the player's own statistics.
  deliver("enemies", decode(R"({"list": []})"));
  EXPECT_EQ(sent("getPlayersShips"), 0u);
  deliver("enemies", decode(R"({"list": [{"userid": "x"}, {"userid": "y"}, {"userid": "w"}]})"));
  ASSERT_EQ(sent("getPlayersShips"), 1u);
  // The player's own id is added to the three offered ones and the four are sorted, so one answer
  // brings both the opponents and the player's statistics.
  EXPECT_EQ(encode(server->sentOf("getPlayersShips")[0]["userids"]), R"(["me","w","x","y"])");
  // Numbers may arrive as text: the rating "612" and the wins "9" of player x must come out as the
  // numbers 612 and 9.
  deliver("playersShips", decode(R"({"list": [
    {"userid": "x", "rating": "612", "rank": 4, "wins": "9", "rating_win": 11, "rating_lose": -7,
     "data": {"ship": {"shipId": "scout", "level": 5, "items": [false, {"id": "laser", "level": 2}]},
              "spaceStation": {"shipId": "outpost", "level": 1}}},
    {"userid": "y", "rating": 500, "data": {"ship": {"shipId": "scout", "level": 2}}},
    {"userid": "w", "rating": 500, "data": {"ship": {"shipId": "warbird", "level": 2},
              "spaceStation": {"shipId": "outpost", "level": 1}}},
    {"userid": "me", "rating": 480, "rank": 0, "wins": 2, "data": {}}]})"));
  const Value enemies = game().getSpaceMap()->getEnemyShips();
  ASSERT_TRUE(enemies["x"].isTable());
  EXPECT_TRUE(enemies["y"].isNil());   // no station
  EXPECT_TRUE(enemies["w"].isNil());   // unknown ship
  EXPECT_TRUE(enemies["me"].isNil());  // the player's own entry is its statistics
  const Value x = enemies["x"];
  EXPECT_EQ(x["elo"], Value(612));
  EXPECT_EQ(x["wins"], Value(9));
  EXPECT_EQ(x["elo_win"], Value(11));
  // The record of x gives its ship no name, so the configured name of "scout" is used.
  EXPECT_EQ(x["ship"]["name"], Value("Scout"));
  // A false in the saved items stands for an empty slot. It is read as nil, and the laser stays at
  // index 2 instead of moving up.
  EXPECT_TRUE(x["ship"]["items"][1].isNil());
  EXPECT_EQ(x["ship"]["items"][2]["id"], Value("laser"));
  EXPECT_EQ(encode(game().getPlayer()->getPvpStats()), R"({"wins":2,"elo":480,"leaderboard":0})");
}

TEST_F(PvpSyncTest, ABattleIsKeptUntilSavedAndARefusedOneIsDropped) {
  // The connection is dropped before the save, so no answer can release the record and it has to
  // be kept.
  server->drop();
  kelmora::Engine::get().step(1.0 / 60);
  game().getSyncController()->saveBattle("b1", 1, "REC1");
  EXPECT_EQ(events->count("battleFinished"), 1u);  // offline too
  EXPECT_EQ(events->argsOf("battleFinished")[0], Value(1));
  EXPECT_EQ(pvp().unsentBattles().len(), 1u);

  game().getSyncController()->getClient()->connect();
  server->acceptConnection();
  kelmora::Engine::get().step(1.0 / 60);
  // Cleared after the reconnect so that the count below covers the resend alone.
  server->sent.clear();
  pvp().resendUnsentBattles();  // what a login does
  ASSERT_EQ(sent("saveBattle"), 1u);
  EXPECT_EQ(server->sentOf("saveBattle")[0]["data"], Value("REC1"));
  // The answer names the battle by its id, and that releases the kept record; the next resend then
  // has nothing to send.
  deliver("battleSaved", decode(R"({"battleid": "b1", "result": 1})"));
  EXPECT_EQ(pvp().unsentBattles().len(), 0u);
  server->sent.clear();
  pvp().resendUnsentBattles();
  EXPECT_EQ(sent("saveBattle"), 0u);

  // Refusals of another call, or before the login, keep the battle; one of the call drops it.
  game().getSyncController()->saveBattle("b2", 0, "REC2");
  struct Case {
    const char* error;
    std::size_t kept;
  };
  // The cases run one after another on the same record b2, so their order matters: the refusal
  // that drops it must come last, or the earlier ones would find 0 kept instead of 1.
  const std::vector<Case> cases{
      {R"({"type": "InvalidData", "msg": "m", "call": "startBattle"})", 1},
      {R"({"type": "NotLoggedIn", "msg": "m", "call": "saveBattle"})", 1},
      {R"({"type": "BattleAlreadySaved", "msg": "m", "call": "saveBattle"})", 0},
  };
  for (const auto& c : cases) {
    game().getSyncController()->onError(decode(c.error));
    EXPECT_EQ(pvp().unsentBattles().len(), c.kept) << c.error;
  }
}

TEST_F(PvpSyncTest, ReadinessAndLeaderboardQueries) {
  game().getSyncController()->setPvpReady(true);
  EXPECT_EQ(server->sentOf("setPvpReady").at(0)["is_ready"], Value(true));
  // Readiness follows the status in the server's answer, not the request: true was asked for, yet
  // status 0 leaves the player not ready.
  deliver("pvpReadySet", decode(R"({"status": 0})"));
  EXPECT_FALSE(game().getPlayer()->isPvpReady());
  deliver("pvpReadySet", decode(R"({"status": 1})"));
  EXPECT_TRUE(game().getPlayer()->isPvpReady());

  // The local query takes its coordinates from the player, so the location must be set before the
  // queries below.
  game().getPlayer()->setLocation(48.5, 9.25, "c", "d");
  struct Case {
    const char* filter;
    const char* call;
  };
  // An unknown filter falls back to the global leaderboard.
  for (const Case& c : std::vector<Case>{{"local", "getLocalLeaderboard"},
                                         {"friends", "getFriendsLeaderboard"},
                                         {"global", "getLeaderboard"},
                                         {"anything", "getLeaderboard"}}) {
    server->sent.clear();
    // As the leaderboards popup asks: through the sync requests of the world.
    game().getSyncRequests()->queryLeaderboards(Value(20), Value(20), c.filter);
    ASSERT_EQ(server->sent.size(), 1u) << c.filter;
    EXPECT_EQ(server->sent[0].name, c.call);
  }
  server->sent.clear();
  pvp().queryLeaderboards(0, 20, "local");
  EXPECT_EQ(server->sent[0].payload["lat"], Value(48.5));
  EXPECT_EQ(server->sent[0].payload["lng"], Value(9.25));
  deliver("battleStarted", decode(R"({"status": 0, "reason": "busy"})"));
  EXPECT_EQ(events->count("battleStarted"), 1u);  // refusals too
}

}  // namespace
}  // namespace korvane::test
