// The PvP calls and the PvP boards of the server program, over real sockets with the platform
// client as each player's device, on a clock the test steps.
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "ServerApp.h"
#include "platform/core/Json.h"
#include "platform/net/TestNet.h"
#include "platform/os/Crypto.h"
#include "server/LoopbackPlayers.h"

using namespace korvane::server;
using namespace kelmora;
using korvane::server::loopback::Device;
using korvane::server::loopback::Player;
using korvane::server::loopback::Reply;

namespace {

// A ship and a station as the game saves them: empty slots false.
Value shipRecord(const std::string& name) {
  // The items list keeps slot order: slots one and three hold an item and the empty one between
  // them is false. PlayersShipsAnswerEveryRequestedId calls this builder again for its expected
  // value, so the same name has to give the same record.
  return Value::record({{"shipId", "ship_2"},
                        {"level", 4},
                        {"name", Value(name)},
                        {"health", 820},
                        {"items", Value::list({Value::record({{"id", "plasma_cannon"}, {"level", 3}, {"quality", "rare"}}), false,
                                               Value::record({{"id", "protector"}, {"level", 1}, {"quality", "common"}})})}});
}
Value stationRecord() {
  return Value::record({{"shipId", "station_1"}, {"level", 2}, {"items", Value::list({false, false})}});
}

// Packs the two records into the nesting the server reads them from, gameController, player,
// ships, then encodes the JSON as base64, the form Player::push is given here.
std::string stateWith(const Value& ship, const Value& station) {
  Value doc = Value::record(
      {{"gameController", Value::record({{"colonyAge", 50},
                                          {"player", Value::record({{"credits", 9},
                                                                    {"ships", Value::record({{"ship", ship}, {"spaceStation", station}})}})}})},
       {"timestamp", 1766830000}});
  return platform::base64Encode(json::encode(doc));
}

// Together these two give the age at which an unsaved battle ends: 200 + 60 = 260 seconds on the
// stepped clock. The expiry test checks 259 and 260, so it follows any change made here.
constexpr double kBattleSeconds = 200;
constexpr double kMarginSeconds = 60;

// Gives each test a server of its own with a fresh database, an own port and a clock that moves
// when the test writes to it. The helpers wrap the calls the tests repeat and hand back the raw
// reply, so a test can check a refusal as easily as a success.
class ServerPvp : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerOptions o;
    // Port 0 lets the system pick a free one, so the real number is known after start() and the
    // url is built from app->port() below.
    o.port = 0;
    o.threads = 2;
    o.storageThreads = 4;
    o.database = dir.file("server.db");
    // The test environment has to supply KEL_SOURCE_DIR, as both the server configuration and the
    // item list are found relative to it.
    o.configFile = std::string(std::getenv("KEL_SOURCE_DIR")) + "/server/config/server-config.json";
    o.itemsFile = std::string(std::getenv("KEL_SOURCE_DIR")) + "/bundle/config/items.json";
    // 4 MiB leaves room for the battle records of 1 MiB and 1 MiB plus one byte in
    // HostilePayloads, so the larger one is refused by the check on "data" and not for the size of
    // its message.
    o.maxMessageBytes = 4 << 20;
    o.pvp.battleSeconds = kBattleSeconds;
    o.pvp.battleMarginSeconds = kMarginSeconds;
    // The server reads the test's clock through this pointer to the fixture, so the fixture's
    // clock has to outlive the server.
    o.clock = [this] { return now.load(); };
    app = std::make_unique<ServerApp>(o);
    std::string error;
    // A failure here ends SetUp and skips the test body, but GoogleTest still runs TearDown, which
    // finds app already set.
    ASSERT_TRUE(app->start(&error)) << error;
    url = "ws://127.0.0.1:" + std::to_string(app->port());
  }
  void TearDown() override { app->stop(); }

  // A player with a stored ship and station, ready for PvP unless told otherwise.
  std::unique_ptr<Player> player(const std::string& shipName, bool ready = true) {
    // The player comes back online. As online players are not offered or attackable, a test that
    // needs an opponent logs this one out first.
    auto p = std::make_unique<Player>(url);
    p->push(stateWith(shipRecord(shipName), stationRecord()));
    if (ready) {
      Reply r = p->call("setPvpReady", Value::record({{"is_ready", true}}), "pvpReadySet");
      // The status repeats the readiness now in force, 1 for ready. Withdrawing it answers 0,
      // which is then the success.
      EXPECT_EQ(r.record["status"].asNumber(), 1) << json::encode(r.record);
    }
    return p;
  }
  // Doesn't check the answer: the caller looks at "status" and, on a refusal, at "reason". The
  // attacker must be online and the target logged out for a battle to begin.
  static Reply start(Player& attacker, const Player& target) {
    return attacker.call("startBattle", Value::record({{"userid", Value(target.userId)}}), "battleStarted");
  }
  // Takes the battle's id from the reply to start(), so a foreign, late or repeated save is made
  // by passing an older reply or another player. Result 1 is a win for the attacker, 0 for the
  // defender. An error comes back as the reply too, with its "type" and "call".
  static Reply save(Player& attacker, const Reply& started, int result, const std::string& record = "UkVDT1JE") {
    return attacker.call("saveBattle",
                         Value::record({{"battleid", started.record["battleid"]}, {"result", result}, {"data", Value(record)}}),
                         "battleSaved");
  }
  // The entries "playersShips" gives `asker` for these players, by user id.
  static std::map<std::string, Value> ships(Player& asker, const std::vector<std::string>& ids) {
    // The ids go out as a list in the order given, but the answer is collected in a map, so a
    // repeated id would fold into one entry. The test for repeated ids makes the call itself for
    // that reason.
    Value list = Value::table();
    for (const auto& id : ids) list.append(Value(id));
    Reply r = asker.call("getPlayersShips", Value::record({{"userids", list}}), "playersShips");
    std::map<std::string, Value> out;
    const kelmora::Table* t = r.record["list"].tablePtr();
    if (t)
      for (const Value& e : t->arrayPart()) out[e["userid"].asString()] = e;
    return out;
  }
  // Returns a set, so the tests compare who is offered and leave the order open. The limit is a
  // Value so that a test can send zero, a fraction or a huge number.
  static std::set<std::string> enemies(Player& asker, const Value& limit = Value(6)) {
    Reply r = asker.call("getEnemies", Value::record({{"limit", limit}}), "enemies");
    EXPECT_EQ(r.event, "enemies") << json::encode(r.record);
    std::set<std::string> out;
    if (const kelmora::Table* t = r.record["list"].tablePtr())
      for (const Value& e : t->arrayPart()) out.insert(e["userid"].asString());
    return out;
  }

  // Members are destroyed in reverse order, so the server goes before the clock it reads and the
  // directory that holds its database. Keep app declared after both.
  test::ScratchDir dir;
  // Atomic because the test thread sets it while the server's threads may be reading it through
  // the clock option.
  std::atomic<double> now{1766840000};
  std::unique_ptr<ServerApp> app;
  std::string url;
};

}  // namespace

// Four players cover the combinations: b starts as the one that is both ready and away, and each
// later step changes a single condition and looks at the offer again.
TEST_F(ServerPvp, ReadyPlayersAwayAndNotUnderAttackAreOffered) {
  auto a = player("Aurora"), b = player("Borealis"), c = player("Comet"), d = player("Drifter", false);
  b->logOut();
  d->logOut();
  // c is ready but online; d is away but not ready; a never meets itself.
  EXPECT_EQ(enemies(*a), std::set<std::string>{b->userId});
  c->logOut();
  EXPECT_EQ(enemies(*a), (std::set<std::string>{b->userId, c->userId}));
  // The limit is clamped, not refused.
  EXPECT_EQ(enemies(*a, Value(0)).size(), 1u);
  // Two players can be offered here, so a limit of 2.7 must let through at least two, and 1e9
  // can't bring more than those two.
  EXPECT_EQ(enemies(*a, Value(2.7)).size(), 2u);
  EXPECT_EQ(enemies(*a, Value(1e9)).size(), 2u);

  // Under attack a player is withheld, until its battle is saved.
  Reply started = start(*a, *b);
  ASSERT_EQ(started.record["status"].asNumber(), 1) << json::encode(started.record);
  // The battle is still open at this point, so b is missing though it is ready and away. Saving it
  // below brings b back with no step of the clock.
  EXPECT_EQ(enemies(*a), std::set<std::string>{c->userId});
  save(*a, started, 1);
  EXPECT_EQ(enemies(*a), (std::set<std::string>{b->userId, c->userId}));

  // Readiness withdrawn withholds the player again.
  c->logIn();
  // c has to log in to change its own readiness, and then log out again, or its absence from the
  // next offer could be put down to being online.
  EXPECT_EQ(c->call("setPvpReady", Value::record({{"is_ready", false}}), "pvpReadySet").record["status"].asNumber(), 0);
  c->logOut();
  EXPECT_EQ(enemies(*a), std::set<std::string>{b->userId});
}

TEST_F(ServerPvp, PlayersShipsAnswerEveryRequestedId) {
  auto a = player("Aurora");
  auto b = player("Borealis");
  auto bare = std::make_unique<Player>(url);  // never pushed a state
  // A ship record past 64 KiB is served as none; the station beside it still is.
  auto huge = player("Huge");
  // The name alone is 70 * 1024 = 71,680 bytes, over the 65,536 of 64 KiB. This push replaces the
  // small ship that player() stored.
  huge->push(stateWith(shipRecord(std::string(70 * 1024, 'h')), stationRecord()));

  auto got = ships(*a, {b->userId, a->userId, bare->userId, "nobody", huge->userId});
  // The count has to be settled first: operator[] on the map adds an empty entry for a missing id,
  // which the later checks for nil would take for an answer.
  ASSERT_EQ(got.size(), 5u);
  // The records come as stored, empty slots false.
  EXPECT_EQ(json::encode(got[b->userId]["data"]["ship"]), json::encode(shipRecord("Borealis")));
  EXPECT_EQ(json::encode(got[b->userId]["data"]["spaceStation"]), json::encode(stationRecord()));
  EXPECT_EQ(got[b->userId]["rating"].asNumber(), 1000);
  EXPECT_EQ(got[b->userId]["rank"].asNumber(), 0);
  EXPECT_EQ(got[b->userId]["wins"].asNumber(), 0);
  // The stakes are seen from the asker's side. With 1000 against 1000 the expected score is 0.5,
  // so a win moves 32 * (1 - 0.5) = 16 and a loss 32 * (0 - 0.5) = -16.
  EXPECT_EQ(got[b->userId]["rating_win"].asNumber(), 16);
  EXPECT_EQ(got[b->userId]["rating_lose"].asNumber(), -16);
  // No stake against oneself.
  EXPECT_TRUE(got[a->userId]["data"]["ship"].isTable());
  EXPECT_TRUE(got[a->userId]["rating_win"].isNil());
  // Without a state there is no data; an unknown id looks like any player without one.
  for (const std::string& id : {bare->userId, std::string("nobody")}) {
    EXPECT_TRUE(got[id]["data"].isNil()) << id;
    EXPECT_EQ(got[id]["rating"].asNumber(), 1000) << id;
    EXPECT_EQ(got[id]["rank"].asNumber(), 0) << id;
  }
  EXPECT_TRUE(got[huge->userId]["data"]["ship"].isNil());
  EXPECT_TRUE(got[huge->userId]["data"]["spaceStation"].isTable());

  // A repeated id is answered as often as it is asked for, so the game's match of ids holds.
  Reply twice = a->call("getPlayersShips", Value::record({{"userids", Value::list({Value(b->userId), Value(b->userId)})}}), "playersShips");
  EXPECT_EQ(twice.record["list"].len(), 2u);
}

// Opens one battle, a against b, and leaves it unsaved, so that a stays an attacker and b a
// defender for the whole table. The clock must not be moved here, as the expiry of that battle
// would change the answers.
TEST_F(ServerPvp, EachRefusalReasonAndWhenABattleStarts) {
  auto a = player("Aurora"), b = player("Borealis"), c = player("Comet"), d = player("Drifter", false);
  std::map<std::string, Player*> who = {{"a", a.get()}, {"b", b.get()}, {"c", c.get()}, {"d", d.get()}};
  // Takes the one-letter names of those who should be online and logs everyone else out. The
  // lookup works by letter, so the keys of the map have to stay single characters.
  auto presence = [&](const std::string& online) {
    for (auto& [name, p] : who) {
      bool in = online.find(name) != std::string::npos;
      // Logging in twice is harmless; logging out twice too.
      if (in) p->logIn();
      else p->logOut();
    }
  };
  presence("a");
  Reply first = start(*a, *b);
  ASSERT_EQ(first.record["status"].asNumber(), 1) << json::encode(first.record);
  EXPECT_FALSE(first.record["battleid"].asString().empty());
  // Equal ratings: the changes fixed now are Elo's with K 32.
  EXPECT_EQ(first.record["rating_win"].asNumber(), 16);
  EXPECT_EQ(first.record["rating_lose"].asNumber(), -16);

  // Several rows meet more than one condition and so fix which reason wins. For a against b, a is
  // also attacking already (3), but the attacked opponent (1) is reported. For b against itself, b
  // is under attack too, yet the answer is 5.
  struct Case {
    const char* attacker;
    std::string target;
    const char* online;
    int reason;
  } cases[] = {
      {"a", b->userId, "a", 1},         // the opponent is being attacked
      {"c", b->userId, "c", 1},
      {"b", c->userId, "b", 2},         // the player is being attacked
      {"a", c->userId, "a", 3},         // the player is already attacking
      {"c", a->userId, "c", 4},         // the opponent is attacking
      {"b", b->userId, "b", 5},         // itself
      {"b", "nobody", "b", 5},          // unknown
      {"b", d->userId, "b", 5},         // not ready
      {"b", c->userId, "bc", 5},        // online
  };
  for (const auto& k : cases) {
    // Set before each row, as a target left online by the previous row would be refused with 5 and
    // hide the reason under test.
    presence(k.online);
    Reply r = who[k.attacker]->call("startBattle", Value::record({{"userid", Value(k.target)}}), "battleStarted");
    ASSERT_EQ(r.event, "battleStarted") << k.attacker << " -> " << k.target << ": " << json::encode(r.record);
    EXPECT_EQ(r.record["status"].asNumber(), 0) << k.attacker << " -> " << k.target;
    EXPECT_EQ(r.record["reason"].asNumber(), k.reason) << k.attacker << " -> " << k.target;
    EXPECT_TRUE(r.record["battleid"].isNil());
  }
}

// Keeps its own running ratings from the changes announced by startBattle and compares them with
// the server's after each save, with a foreign and a repeated save mixed in that must leave no
// trace.
TEST_F(ServerPvp, ABattleIsSavedOnceAndMovesRatingsByTheChangesAnnouncedAtItsStart) {
  auto a = player("Aurora"), b = player("Borealis"), c = player("Comet");
  b->logOut();
  c->logOut();
  // Ratings and wins are read through a's getPlayersShips, which answers for a itself as well, so
  // neither b nor c has to be online.
  auto rating = [&](const Player& p) { return ships(*a, {p.userId})[p.userId]["rating"].asNumber(); };
  auto wins = [&](const Player& p) { return ships(*a, {p.userId})[p.userId]["wins"].asNumber(); };

  double ratingA = 1000, ratingB = 1000;
  for (int result : {1, 0, 1}) {
    Reply started = start(*a, *b);
    ASSERT_EQ(started.record["status"].asNumber(), 1) << json::encode(started.record);
    // Taken from the start reply before anything is saved, so the checks below show that the
    // announced change is applied and not one worked out anew.
    double change = started.record[result == 1 ? "rating_win" : "rating_lose"].asNumber();
    // A battle of the attacker's is not another player's to save.
    c->logIn();
    // c claims the opposite of a win, and the ratings checked after the loop's saves would show it
    // if it counted. The answer is the same as for an id the server no longer knows.
    Reply foreign = save(*c, started, 0);
    EXPECT_EQ(foreign.record["type"].asString(), "UnknownBattle");
    c->logOut();

    Reply saved = save(*a, started, result);
    ASSERT_EQ(saved.event, "battleSaved") << json::encode(saved.record);
    EXPECT_EQ(saved.record["battleid"].asString(), started.record["battleid"].asString());
    // Sends the opposite result, so a second save that took effect would show in the ratings and
    // in the wins.
    Reply again = save(*a, started, 1 - result);
    EXPECT_EQ(again.record["type"].asString(), "BattleAlreadySaved");
    EXPECT_EQ(again.record["call"].asString(), "saveBattle");

    ratingA += change;
    // What the attacker gains the defender loses, so the two always add up to 2000 here.
    ratingB -= change;
    EXPECT_EQ(rating(*a), ratingA) << "result " << result;
    EXPECT_EQ(rating(*b), ratingB) << "result " << result;
    // A read followed by a write, not one atomic step, which is enough because the test thread is
    // the only one that sets the clock.
    now = now + 10;
  }
  // The stakes follow the ratings: a stronger attacker has less to win.
  Reply next = start(*a, *b);
  // After a win, a loss and a win, a stands above b, so its expected score is over 0.5 and a win
  // pays less than 16.
  EXPECT_LT(next.record["rating_win"].asNumber(), 16);
  // For any expected score e the win pays 32 * (1 - e) and the loss costs 32 * e, so the gap
  // between them stays 32 whatever the ratings are.
  EXPECT_EQ(next.record["rating_win"].asNumber() - next.record["rating_lose"].asNumber(), 32);
  EXPECT_EQ(wins(*a), 2);
  EXPECT_EQ(wins(*b), 1);  // a defence counts as a win
  // c's attempts to save a's battles gave it neither a gain nor a loss.
  EXPECT_EQ(rating(*c), 1000);
}

TEST_F(ServerPvp, ABattleNeverSavedExpiresAndFreesBothPlayers) {
  auto a = player("Aurora"), b = player("Borealis"), c = player("Comet");
  b->logOut();
  c->logOut();
  Reply started = start(*a, *b);
  ASSERT_EQ(started.record["status"].asNumber(), 1);

  // Within its time and margin both stay held.
  now = now + kBattleSeconds + kMarginSeconds - 1;
  // At 259 seconds the battle still binds its attacker, hence reason 3, and its defender, who is
  // missing from the offer below.
  EXPECT_EQ(start(*a, *c).record["reason"].asNumber(), 3);
  EXPECT_EQ(enemies(*a), std::set<std::string>{c->userId});

  now = now + 1;
  // At exactly 260 seconds the hold is over, so the bound belongs to the expired side. No call was
  // needed to release b.
  EXPECT_EQ(enemies(*a), (std::set<std::string>{b->userId, c->userId}));
  Reply late = save(*a, started, 1);
  EXPECT_EQ(late.event, "error");
  EXPECT_EQ(late.record["type"].asString(), "BattleExpired");
  EXPECT_EQ(late.record["call"].asString(), "saveBattle");
  // Nothing moved, and the expired battle held nobody.
  EXPECT_EQ(ships(*a, {b->userId})[b->userId]["rating"].asNumber(), 1000);
  // The same pair can fight again at once, and this battle is saved normally, which shows that the
  // refused late save left neither of them held.
  Reply fresh = start(*a, *b);
  EXPECT_EQ(fresh.record["status"].asNumber(), 1) << json::encode(fresh.record);
  EXPECT_EQ(save(*a, fresh, 1).event, "battleSaved");

  // Long after, the battle is forgotten: still refused, as unknown.
  now = now + 2 * 86400;
  start(*a, *c);
  // The id that answered BattleExpired before now answers UnknownBattle, after 2 * 86400 = 172,800
  // more seconds and another start.
  EXPECT_EQ(save(*a, started, 1).record["type"].asString(), "UnknownBattle");
}

// Makes 22 battles against b: one by a, one by c, then twenty more by a. That is two more than one
// answer carries, so the order and the remainder can both be checked.
TEST_F(ServerPvp, ReportsGoToTheDefenderAndAreDismissedWhenAsked) {
  auto a = player("Aurora"), b = player("Borealis"), c = player("Comet");
  b->logOut();
  Reply first = start(*a, *b);
  // Read before the clock moves on, since the report gives the time the battle started.
  double firstStart = now;
  // The first two battles carry records that differ from each other and from the default, so a
  // report can be matched to its battle by its replay.
  save(*a, first, 1, "RklSU1Q=");
  now = now + 500;
  c->logIn();
  save(*c, start(*c, *b), 0, "U0VDT05E");
  // Twenty more from the first attacker: a report answer carries at most twenty.
  for (int i = 0; i < 20; ++i) {
    now = now + 1;
    save(*a, start(*a, *b), 1);
  }

  // Not reported to the attackers.
  EXPECT_EQ(a->call("getBattles", Value::record({{"dismiss", true}}), "battles").record["list"].len(), 0u);
  b->logIn();
  // Asking with dismiss false must leave every report in place, which the full twenty of the first
  // dismissing call below confirm.
  Reply kept = b->call("getBattles", Value::record({{"dismiss", false}}), "battles");
  ASSERT_EQ(kept.record["list"].len(), 20u);
  // Lists are indexed from 1, so this is the first entry. The oldest battle comes first, which
  // means the two left out of this answer are the newest.
  Value oldest = kept.record["list"][1];
  EXPECT_EQ(oldest["userid1"].asString(), a->userId);
  EXPECT_EQ(oldest["start_ts"].asNumber(), firstStart);
  EXPECT_EQ(oldest["result"].asNumber(), 1);
  EXPECT_EQ(oldest["replay"].asString(), "RklSU1Q=");
  Value second = kept.record["list"][2];
  EXPECT_EQ(second["userid1"].asString(), c->userId);
  EXPECT_EQ(second["result"].asNumber(), 0);
  EXPECT_EQ(second["replay"].asString(), "U0VDT05E");

  // Asked to dismiss, each report comes once more and then never again.
  EXPECT_EQ(b->call("getBattles", Value::record({{"dismiss", true}}), "battles").record["list"].len(), 20u);
  // Dismissing covers just the reports that were in the answer: 22 - 20 = 2 are still to come, and
  // after them none.
  EXPECT_EQ(b->call("getBattles", Value::record({{"dismiss", true}}), "battles").record["list"].len(), 2u);
  EXPECT_EQ(b->call("getBattles", Value::record({{"dismiss", true}}), "battles").record["list"].len(), 0u);
}

// Plays three battles for a known order and then reads the global, local and friends boards, each
// with its page of rows and the caller's own standing in "player".
TEST_F(ServerPvp, TheThreeBoardsPages) {
  auto a = player("Aurora"), b = player("Borealis"), c = player("Comet"), d = player("Drifter");
  // a beats b twice, c beats a once: c > a > b by rating, d never fought and is unranked.
  b->logOut();
  save(*a, start(*a, *b), 1);
  now = now + 10;
  save(*a, start(*a, *b), 1);
  a->logOut();
  // a has to be away to be attacked. It stands near 1031 after its two wins, so c gains over 16
  // for beating it: c ends near 1017 and a near 1014, which puts c first with a single win.
  save(*c, start(*c, *a), 1);
  a->logIn();

  auto board = [](Player& p, const std::string& call, Value record) {
    Reply r = p.call(call, record, "leaderboard");
    EXPECT_EQ(r.event, "leaderboard") << call << ": " << json::encode(r.record);
    return r.record;
  };
  // Joins rank and name, as in "2:Aurora", so one comparison checks who is on the page, in which
  // order and with which rank.
  auto names = [](const Value& answer) {
    std::vector<std::string> out;
    if (const kelmora::Table* t = answer["list"].tablePtr())
      for (const Value& row : t->arrayPart()) out.push_back(row["rank"].toString() + ":" + row["name"].asString());
    return out;
  };
  Value global = board(*a, "getLeaderboard", Value::record({{"position", 1}, {"limit", 20}}));
  EXPECT_EQ(global["filter"].asString(), "global");
  EXPECT_EQ(names(global), (std::vector<std::string>{"1:Comet", "2:Aurora", "3:Borealis"}));
  EXPECT_EQ(global["player"]["rank"].asNumber(), 2);
  EXPECT_EQ(global["player"]["wins"].asNumber(), 2);
  // Row 2 of the list is a's own, counting from 1, so the standing beside the page must agree with
  // the row on it.
  EXPECT_EQ(global["player"]["rating"].asNumber(), global["list"][2]["rating"].asNumber());
  // The position is the rank the page begins at, so position 2 with limit 1 gives the second
  // player alone, still with its rank 2.
  EXPECT_EQ(names(board(*a, "getLeaderboard", Value::record({{"position", 2}, {"limit", 1}}))), std::vector<std::string>{"2:Aurora"});
  // Three players are ranked, so a page from position 4 is empty and not an error.
  EXPECT_TRUE(names(board(*a, "getLeaderboard", Value::record({{"position", 4}, {"limit", 50}}))).empty());
  Value unranked = board(*d, "getLeaderboard", Value::record({{"position", 1}, {"limit", 20}}));
  // Rank 0 stands for unranked: d still has the starting rating of 1000 but appears in no list.
  EXPECT_EQ(unranked["player"]["rank"].asNumber(), 0);
  EXPECT_EQ(unranked["player"]["rating"].asNumber(), 1000);

  // Local: a and b sent positions in one cell, c far away; a position is never sent back.
  Value local = board(*a, "getLocalLeaderboard", Value::record({{"position", 1}, {"limit", 20}, {"lat", 52.52}, {"lng", 13.40}}));
  // The same call stores the caller's position and answers from the stored ones, so a finds itself
  // at once.
  EXPECT_EQ(names(local), std::vector<std::string>{"1:Aurora"});  // b has sent none yet
  b->logIn();
  Value fromB = board(*b, "getLocalLeaderboard", Value::record({{"position", 1}, {"limit", 20}, {"lat", 52.9}, {"lng", 13.05}}));
  EXPECT_EQ(fromB["filter"].asString(), "local");
  EXPECT_EQ(names(fromB), (std::vector<std::string>{"1:Aurora", "2:Borealis"}));
  // Ranks are counted within the local board: b is second here but third on the global one.
  EXPECT_EQ(fromB["player"]["rank"].asNumber(), 2);
  Value fromC = board(*c, "getLocalLeaderboard", Value::record({{"position", 1}, {"limit", 20}, {"lat", -33.87}, {"lng", 151.21}}));
  EXPECT_EQ(names(fromC), std::vector<std::string>{"1:Comet"});
  EXPECT_EQ(fromC["player"]["rank"].asNumber(), 1);
  // The last position counts: b moves away.
  board(*b, "getLocalLeaderboard", Value::record({{"position", 1}, {"limit", 20}, {"lat", -33.5}, {"lng", 151.9}}));
  // b now sits near c, so a's next answer must have lost it. a sends its old position again, as
  // each local call carries one.
  EXPECT_EQ(names(board(*a, "getLocalLeaderboard", Value::record({{"position", 1}, {"limit", 20}, {"lat", 52.52}, {"lng", 13.40}}))),
            std::vector<std::string>{"1:Aurora"});
  // Goes through the replies kept by the devices of the three players who sent a position, not
  // just the leaderboard answers.
  for (auto* p : {a.get(), b.get(), c.get()})
    for (const Reply& r : p->device.got) {
      std::string text = json::encode(r.record);
      // Written without the minus sign, so either sign would be found, and 13.40 as "13.4", the
      // way a number loses its last zero when encoded.
      for (const char* coordinate : {"52.52", "13.4", "52.9", "13.05", "33.87", "151.21", "33.5", "151.9"})
        EXPECT_EQ(text.find(coordinate), std::string::npos) << r.event << ": " << text;
    }

  // Friends: none are linked, so the caller is ranked alone; an unranked caller is on no row.
  Value friends = board(*a, "getFriendsLeaderboard", Value::record({{"position", 1}, {"limit", 20}}));
  EXPECT_EQ(friends["filter"].asString(), "friends");
  EXPECT_EQ(names(friends), std::vector<std::string>{"1:Aurora"});
  // The rank is taken among friends too, so a is first here and second on the global board.
  EXPECT_EQ(friends["player"]["rank"].asNumber(), 1);
  EXPECT_EQ(friends["player"]["wins"].asNumber(), 2);
  Value alone = board(*d, "getFriendsLeaderboard", Value::record({{"position", 1}, {"limit", 20}}));
  EXPECT_EQ(alone["list"].len(), 0u);
  EXPECT_EQ(alone["player"]["rank"].asNumber(), 0);
}

// Sends calls without a login, with malformed properties, at the exact bounds and with other
// players' ids, and expects an error that names the call, and for bad data the property, wherever
// one is due.
TEST_F(ServerPvp, HostilePayloads) {
  // Before a login every call is refused.
  Device guest(url);
  for (const char* call : {"setPvpReady", "getEnemies", "getPlayersShips", "startBattle", "saveBattle", "getBattles",
                           "getLeaderboard", "getLocalLeaderboard", "getFriendsLeaderboard"}) {
    // One record serves every call, though startBattle for one would need a "userid". NotLoggedIn
    // is still the answer, so the login is checked before the data.
    Reply r = guest.call(call, Value::record({{"is_ready", true}, {"limit", 6}, {"position", 1}}), "-");
    EXPECT_EQ(r.record["type"].asString(), "NotLoggedIn") << call;
    EXPECT_EQ(r.record["call"].asString(), call);
  }

  auto a = player("Aurora"), b = player("Borealis", false);
  Value ids17 = Value::table();
  for (int i = 0; i < 17; ++i) ids17.append(Value("u" + std::to_string(i)));
  auto page = [](Value position, Value limit) { return Value::record({{"position", position}, {"limit", limit}}); };
  // Position and limit are valid here, so a refusal can be about the coordinates alone.
  auto local = [](Value lat, Value lng) { return Value::record({{"position", 1}, {"limit", 20}, {"lat", lat}, {"lng", lng}}); };
  // A row names the one property the error has to report. The saveBattle rows use a battle id that
  // doesn't exist and still expect InvalidData, so the record is checked before the battle is
  // looked up.
  struct Case {
    const char* call;
    Value record;
    const char* property;
  } cases[] = {
      {"setPvpReady", Value::record({{"is_ready", "yes"}}), "is_ready"},
      {"setPvpReady", Value::table(), "is_ready"},
      {"getEnemies", Value::record({{"limit", "6"}}), "limit"},
      {"getEnemies", Value::table(), "limit"},
      {"getPlayersShips", Value::record({{"userids", ids17}}), "userids"},
      {"getPlayersShips", Value::record({{"userids", Value::list({1})}}), "userids"},
      {"getPlayersShips", Value::record({{"userids", "u1"}}), "userids"},
      {"getPlayersShips", Value::record({{"userids", Value::list({Value(std::string(65, 'u'))})}}), "userids"},
      {"startBattle", Value::record({{"userid", 5}}), "userid"},
      {"startBattle", Value::record({{"userid", ""}}), "userid"},
      {"saveBattle", Value::record({{"battleid", 7}, {"result", 1}, {"data", "x"}}), "battleid"},
      {"saveBattle", Value::record({{"battleid", "b"}, {"result", 2}, {"data", "x"}}), "result"},
      {"saveBattle", Value::record({{"battleid", "b"}, {"result", "1"}, {"data", "x"}}), "result"},
      {"saveBattle", Value::record({{"battleid", "b"}, {"result", 1}}), "data"},
      {"saveBattle", Value::record({{"battleid", "b"}, {"result", 1}, {"data", Value(std::string((1 << 20) + 1, 'r'))}}), "data"},
      {"getBattles", Value::record({{"dismiss", "yes"}}), "dismiss"},
      {"getLeaderboard", page(0, 20), "position"},
      {"getLeaderboard", page(1.5, 20), "position"},
      {"getLeaderboard", page("1", 20), "position"},
      {"getLeaderboard", page(1, 0), "limit"},
      {"getLeaderboard", page(1, 51), "limit"},
      {"getFriendsLeaderboard", page(-3, 20), "position"},
      {"getFriendsLeaderboard", page(1, 100), "limit"},
      {"getLocalLeaderboard", local(90.5, 0), "lat"},
      {"getLocalLeaderboard", local(-91, 0), "lat"},
      {"getLocalLeaderboard", local(0, 180.01), "lng"},
      {"getLocalLeaderboard", local(0, -181), "lng"},
      {"getLocalLeaderboard", local("52", 13), "lat"},
      {"getLocalLeaderboard", Value::record({{"position", 1}, {"limit", 20}, {"lat", 52}}), "lng"},
  };
  for (const auto& k : cases) {
    // Sent by a logged-in player, so the login check is passed and the answer depends on the
    // record.
    Reply r = a->call(k.call, k.record, "-");
    EXPECT_EQ(r.record["type"].asString(), "InvalidData") << k.call << " " << k.property;
    EXPECT_EQ(r.record["call"].asString(), k.call) << k.property;
    EXPECT_EQ(r.record["property"].asString(), k.property) << k.call;
  }
  // The bounds themselves are fine.
  EXPECT_EQ(a->call("getLocalLeaderboard", local(-90, 180), "leaderboard").event, "leaderboard");
  // 1e300 is a whole number and so a valid position, far beyond any integer type. It has to give
  // an empty page, and 50 is the largest limit taken.
  EXPECT_EQ(a->call("getLeaderboard", page(1e300, 50), "leaderboard").record["list"].len(), 0u);

  // Ids in a record never choose who acts: readiness and reports are the caller's own.
  a->call("setPvpReady", Value::record({{"is_ready", true}, {"userid", Value(b->userId)}}), "pvpReadySet");
  b->logOut();
  // Had the id in the record counted, b would now be ready, and being away it would be offered.
  EXPECT_TRUE(enemies(*a).empty());
  auto c = player("Comet");
  c->logOut();
  Reply started = start(*a, *c);
  ASSERT_EQ(started.record["status"].asNumber(), 1);
  // A battle record of exactly 1 MiB is taken, and the ids inside the record change nothing.
  Reply saved = a->call("saveBattle",
                        Value::record({{"battleid", started.record["battleid"]}, {"result", 1}, {"data", Value(std::string(1 << 20, 'r'))},
                                       {"userid", Value(c->userId)}}),
                        "battleSaved");
  EXPECT_EQ(saved.event, "battleSaved") << json::encode(saved.record);
  // a asks to dismiss with c's id. It gets nothing, and c's own call below still finds its report,
  // so nothing was dismissed for c either.
  EXPECT_EQ(a->call("getBattles", Value::record({{"dismiss", true}, {"userid", Value(c->userId)}}), "battles").record["list"].len(), 0u);
  c->logIn();
  EXPECT_EQ(c->call("getBattles", Value::record({{"dismiss", true}}), "battles").record["list"].len(), 1u);
}

// Two attackers ask for the same target at once, ten times over, and in each round exactly one may
// get the battle.
TEST_F(ServerPvp, RacingStartsOnOneTargetLetOnlyOneBattleBegin) {
  auto a = player("Aurora"), b = player("Borealis"), target = player("Target");
  target->logOut();
  for (int round = 0; round < 10; ++round) {
    // Marks where this round's replies begin, because the devices keep those of earlier rounds,
    // which carry the same event name.
    std::size_t fromA = a->device.got.size(), fromB = b->device.got.size();
    // Emitted without waiting for an answer, unlike call(), so both requests are under way
    // together.
    a->device.client->emit("startBattle", Value::record({{"userid", Value(target->userId)}}));
    b->device.client->emit("startBattle", Value::record({{"userid", Value(target->userId)}}));
    // Gives a nil Value until the reply has arrived, which is what the isTable() checks in the
    // loop below wait on.
    auto answer = [](Device& d, std::size_t from) -> Value {
      for (std::size_t i = from; i < d.got.size(); ++i)
        if (d.got[i].event == "battleStarted") return d.got[i].record;
      return Value();
    };
    // Measured in real time, since the server's clock stands still in this test and would never
    // reach a limit.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(answer(a->device, fromA).isTable() && answer(b->device, fromB).isTable()) && std::chrono::steady_clock::now() < until) {
      // Both queues are run on every pass, as the sum needs both counts. The wait on a's queue
      // lasts 1 ms at most, so a reply for b is picked up soon as well.
      if (a->device.client->executeQueue() + b->device.client->executeQueue() == 0)
        a->device.client->waitForQueue(std::chrono::milliseconds(1));
    }
    Value ra = answer(a->device, fromA), rb = answer(b->device, fromB);
    // Each status is 0 or 1, so a sum of 1 means one start and one refusal. Two starts would give
    // 2, two refusals 0.
    ASSERT_EQ(ra["status"].asNumber() + rb["status"].asNumber(), 1) << json::encode(ra) << " " << json::encode(rb);
    // The loser is told the target is under attack; the winner's battle is its own to save.
    EXPECT_EQ((ra["status"].asNumber() == 1 ? rb : ra)["reason"].asNumber(), 1);
    Reply winner = {"battleStarted", ra["status"].asNumber() == 1 ? ra : rb};
    // Saving also ends the battle, which frees the winner and the target for the next round. The
    // results alternate, 0 in even rounds and 1 in odd ones.
    EXPECT_EQ(save(ra["status"].asNumber() == 1 ? *a : *b, winner, round % 2).event, "battleSaved");
  }
}
