// The social calls of the server program over real sockets, with the platform client as each
// player's device, on a clock the test steps. The networks' checks are a fake that knows which
// proofs are good (the shipped checks over HTTPS: SocialVerifierTest.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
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

// Knows the good proofs: "proof-of-" and the uid. "down" stands for a check that cannot be asked.
class FakeVerifier : public SocialVerifier {
 public:
  explicit FakeVerifier(std::set<std::string> networks) : networks_(std::move(networks)) {}
  ProofCheck check(const std::string& network, const std::string& uid, const std::string& proof) override {
    std::lock_guard lock(m_);
    ++checks_;
    if (!networks_.count(network)) return ProofCheck::NotConfigured;
    if (proof == "down") return ProofCheck::Unavailable;
    return proof == "proof-of-" + uid ? ProofCheck::Proven : ProofCheck::Refused;
  }
  int checks() {
    std::lock_guard lock(m_);
    return checks_;
  }

 private:
  std::set<std::string> networks_;
  std::mutex m_;
  int checks_ = 0;
};

// A state as the game saves it, with what other players may and may not read.
std::string state(const std::string& fbUid, Value colonySize = Value(12), Value totalResources = Value(3400)) {
  Value player = Value::record({{"credits", 77},
                                {"socialInfo", Value::record({{"fb", Value::record({{"uid", Value(fbUid)}, {"uname", "Ann"}})}})}});
  if (!colonySize.isNil()) player.set("colony_size", colonySize);
  if (!totalResources.isNil()) player.set("total_resources", totalResources);
  Value doc = Value::record({{"gameController", Value::record({{"colonyAge", 40}, {"player", player}})}, {"timestamp", 1766830000}});
  return platform::base64Encode(json::encode(doc));
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Value texts(const std::vector<std::string>& items) {
  Value v = Value::table();
  for (const auto& s : items) v.append(Value(s));
  return v;
}

class ServerSocial : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override {
    if (app) app->stop();
  }
  void start(std::function<void(ServerOptions&)> adjust = {}) {
    ServerOptions o;
    o.port = 0;
    o.threads = 2;
    o.storageThreads = 4;
    o.database = dir.file("server.db");
    o.configFile = source("/server/config/server-config.json");
    o.itemsFile = source("/bundle/config/items.json");
    o.social.giftIntervalSeconds = kGiftInterval;
    o.clock = [this] { return now.load(); };
    o.verifier = verifier;
    if (adjust) adjust(o);
    app = std::make_unique<ServerApp>(o);
    std::string error;
    ASSERT_TRUE(app->start(&error)) << error;
    url = "ws://127.0.0.1:" + std::to_string(app->port());
  }
  static std::string source(const std::string& path) { return std::string(std::getenv("KEL_SOURCE_DIR")) + path; }

  static Reply prove(Player& p, const std::string& network, const std::string& uid, Value force = Value(),
                     const std::string& proof = "") {
    Value r = Value::record({{"type", Value(network)},
                             {"uid", Value(uid)},
                             {"uname", Value("Name of " + uid)},
                             {"proof", Value(proof.empty() ? "proof-of-" + uid : proof)}});
    if (!force.isNil()) r.set("force", force);
    return p.call("connectSocnet", r, "connectedSocnet|reloginSocnet");
  }
  static Reply report(Player& p, const std::string& network, const std::vector<std::string>& uids) {
    return p.call("reportSocFriends", Value::record({{"type", Value(network)}, {"uids", texts(uids)}}), "socFriendsReported");
  }
  // The friends' user ids in the order answered, with their entries.
  static std::vector<std::pair<std::string, Value>> friendsOf(Player& p) {
    Reply r = p.call("getFriends", Value(), "friends");
    EXPECT_EQ(r.event, "friends") << json::encode(r.record);
    std::vector<std::pair<std::string, Value>> out;
    if (const kelmora::Table* t = r.record["list"].tablePtr())
      for (const Value& e : t->arrayPart()) out.emplace_back(e["userid"].asString(), e);
    return out;
  }
  static std::vector<std::string> friendIds(Player& p) {
    std::vector<std::string> out;
    for (auto& [id, e] : friendsOf(p)) out.push_back(id);
    return out;
  }
  // Two proven accounts that reported each other on Facebook.
  void link(Player& a, const std::string& aUid, Player& b, const std::string& bUid) {
    ASSERT_EQ(prove(a, "fb", aUid).event, "connectedSocnet");
    ASSERT_EQ(prove(b, "fb", bUid).event, "connectedSocnet");
    report(a, "fb", {bUid});
    report(b, "fb", {aUid});
  }
  static Reply gift(Player& from, const Player& to, const std::string& payload) {
    return from.call("postNotification",
                     Value::record({{"type", "Gift"}, {"receiverid", Value(to.userId)}, {"payload", Value(payload)}}),
                     "notificationPosted");
  }
  static Value notificationsOf(Player& p) {
    Reply r = p.call("getNotifications", Value(), "notifications");
    EXPECT_EQ(r.event, "notifications") << json::encode(r.record);
    return r.record["list"];
  }

  static constexpr double kGiftInterval = 3600;
  kelmora::test::ScratchDir dir;
  std::shared_ptr<FakeVerifier> verifier = std::make_shared<FakeVerifier>(std::set<std::string>{"fb", "gc", "gp"});
  std::atomic<double> now{1766840000};
  std::unique_ptr<ServerApp> app;
  std::string url;
};

}  // namespace

TEST_F(ServerSocial, AProofIsTakenOnlyWhenTheNetworkConfirmsIt) {
  Player a(url);
  struct Case {
    const char* what;
    const char* network;
    const char* proof;
    const char* event;
    const char* type;
    const char* property;
  } cases[] = {
      {"a proof the network refuses", "fb", "forged", "error", "InvalidSocialProof", "proof"},
      {"a proof of another uid", "fb", "proof-of-someone-else", "error", "InvalidSocialProof", "proof"},
      {"a network with no check", "kg", "proof-of-ann", "error", "InvalidSocialProof", "type"},
      {"a check that cannot be asked", "fb", "down", "error", "ServerError", ""},
      {"a good proof", "fb", "proof-of-ann", "connectedSocnet", "", ""},
      {"the same identity again", "fb", "proof-of-ann", "connectedSocnet", "", ""},
  };
  for (const auto& c : cases) {
    Reply r = prove(a, c.network, "ann", Value(), c.proof);
    EXPECT_EQ(r.event, c.event) << c.what << ": " << json::encode(r.record);
    if (r.event == "error") {
      EXPECT_EQ(r.record["type"].asString(), c.type) << c.what;
      EXPECT_EQ(r.record["property"].asString(""), c.property) << c.what;
      EXPECT_EQ(r.record["call"].asString(), "connectSocnet") << c.what;
    }
  }
  // Nothing refused linked anything: another account takes a refused identity for itself.
  Player b(url);
  EXPECT_EQ(prove(b, "gp", "ann").event, "connectedSocnet");
}

TEST_F(ServerSocial, TheProofIsNeverStoredOrLogged) {
  loopback::ServerLogs logs;
  Player a(url), b(url);
  const std::string secretProof = "proof-of-zed";
  ASSERT_EQ(prove(a, "fb", "zed", Value(), secretProof).event, "connectedSocnet");
  ASSERT_EQ(prove(b, "fb", "zed", Value(), secretProof).event, "reloginSocnet");
  prove(a, "gp", "zed", Value(), "proof-of-zed-refused");
  app->stop();
  for (const auto& line : logs.lines()) EXPECT_EQ(line.find("proof-of-zed"), std::string::npos) << line;
  for (const char* file : {"server.db", "server.db-wal"}) {
    std::string bytes = fileText(dir.file(file));
    EXPECT_EQ(bytes.find("proof-of-zed"), std::string::npos) << file;
  }
}

TEST_F(ServerSocial, ASecondDeviceThatProvesTheIdentityLogsInBesideTheFirst) {
  Player first(url);
  first.push(state("ann"));
  ASSERT_EQ(prove(first, "fb", "ann").event, "connectedSocnet");

  // A new install registers an account of its own, then proves the same identity.
  Player second(url);
  Reply relogin = prove(second, "fb", "ann");
  ASSERT_EQ(relogin.event, "reloginSocnet") << json::encode(relogin.record);
  Value creds = relogin.record["credentials"];
  EXPECT_EQ(creds["userid"].asString(), first.userId);
  EXPECT_EQ(relogin.record["userid"].asString(), first.userId);
  EXPECT_EQ(relogin.record["secret"].asString(), creds["secret"].asString());
  EXPECT_NE(creds["secret"].asString(), first.secret);
  EXPECT_EQ(relogin.record["type"].asString(), "fb");
  EXPECT_EQ(relogin.record["uid"].asString(), "ann");
  EXPECT_EQ(relogin.record["force"].asBool(true), false);
  Value sig = relogin.record["stateSignature"];
  EXPECT_EQ(sig["checksum"].asString(), "c");
  EXPECT_EQ(sig["timestamp"].asNumber(), 1766830000);
  EXPECT_EQ(sig["colonyAge"].asNumber(), 40);
  EXPECT_TRUE(sig["override_key"].isNil());

  auto login = [](Player& p, const std::string& userId, const std::string& secret) {
    return p.call("login", Value::record({{"userid", Value(userId)}, {"secret", Value(secret)}, {"isRelogin", true}}), "loggedIn");
  };
  // Both devices' secrets open the account; the later login tells the earlier device, as always.
  Reply second1 = login(second, first.userId, creds["secret"].asString());
  ASSERT_EQ(second1.event, "loggedIn") << json::encode(second1.record);
  EXPECT_EQ(second1.record["userData"]["userid"].asString(), first.userId);
  EXPECT_EQ(login(first, first.userId, first.secret).event, "loggedIn");
  kelmora::test::pumpUntil(*second.device.client, [&] {
    for (const auto& g : second.device.got)
      if (g.event == "loggedInOtherDevice") return true;
    return false;
  });
  EXPECT_EQ(login(second, first.userId, creds["secret"].asString()).event, "loggedIn");
  Reply wrong = login(second, first.userId, "guess");
  EXPECT_EQ(wrong.record["type"].asString(), "InvalidCreds");
  // The secret is the account's, not the identity's: it opens no other account.
  EXPECT_EQ(login(second, second.userId, creds["secret"].asString()).record["type"].asString(), "InvalidCreds");
  EXPECT_EQ(login(second, second.userId, second.secret).event, "loggedIn");

  // Forced, the proving account takes the identity; the one that held it is now told to relogin.
  EXPECT_EQ(prove(second, "fb", "ann", Value(true)).event, "connectedSocnet");
  EXPECT_EQ(login(first, first.userId, first.secret).event, "loggedIn");
  Reply back = prove(first, "fb", "ann", Value(false));
  ASSERT_EQ(back.event, "reloginSocnet");
  EXPECT_EQ(back.record["credentials"]["userid"].asString(), second.userId);
  EXPECT_TRUE(back.record["stateSignature"].isNil());  // that account has no state
}

TEST_F(ServerSocial, FriendsAreLinkedOnlyWhenBothReportedEachOthersProvenIds) {
  Player a(url), b(url), c(url);
  ASSERT_EQ(prove(a, "fb", "ann").event, "connectedSocnet");
  ASSERT_EQ(prove(b, "fb", "bob").event, "connectedSocnet");
  b.push(state("bob"));
  c.push(state("cy", Value(5), Value()));  // its colony figures lack one of the two

  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<const Player*> friendsOfA, friendsOfB, friendsOfC;
  } steps[] = {
      {"one side reported", [&] { report(a, "fb", {"bob", "cy"}); }, {}, {}, {}},
      {"both reported", [&] { report(b, "fb", {"ann"}); }, {&b}, {&a}, {}},
      {"c reported a, but c's id is not proven", [&] { report(c, "fb", {"ann"}); }, {&b}, {&a}, {}},
      {"c proves its id", [&] { prove(c, "fb", "cy"); }, {&b, &c}, {&a}, {&a}},
      // b reports c's Facebook id as a Game Center friend: ids link only on their own network.
      {"a report on another network", [&] { report(b, "gc", {"cy"}); report(c, "fb", {"ann", "bob"}); }, {&b, &c}, {&a}, {&a}},
      {"b's new report drops a", [&] { report(b, "fb", {}); }, {&c}, {}, {&a}},
  };
  auto ids = [](const std::vector<const Player*>& ps) {
    std::vector<std::string> out;
    for (const Player* p : ps) out.push_back(p->userId);
    std::sort(out.begin(), out.end());
    return out;
  };
  for (const auto& s : steps) {
    s.act();
    EXPECT_EQ(friendIds(a), ids(s.friendsOfA)) << s.what;
    EXPECT_EQ(friendIds(b), ids(s.friendsOfB)) << s.what;
    EXPECT_EQ(friendIds(c), ids(s.friendsOfC)) << s.what;
  }

  // An entry: the friend's identity on the linking network and its colony figures, both or none.
  report(b, "fb", {"ann"});
  std::map<std::string, Value> entries;
  for (auto& [id, e] : friendsOf(a)) entries[id] = e;
  Value ofB = entries[b.userId];
  EXPECT_EQ(json::encode(ofB["fb"]), R"({"uid":"bob","uname":"Name of bob"})");
  EXPECT_EQ(ofB["colonyInfo"]["colony_size"].asNumber(), 12);
  EXPECT_EQ(ofB["colonyInfo"]["total_resources"].asNumber(), 3400);
  EXPECT_TRUE(ofB["gc"].isNil());
  EXPECT_TRUE(entries[c.userId]["colonyInfo"].isNil());
  EXPECT_EQ(entries[c.userId]["fb"]["uid"].asString(), "cy");

  // The friends board ranks the caller among its friends only.
  for (Player* p : {&a, &b, &c})
    p->call("setPvpReady", Value::record({{"is_ready", true}}), "pvpReadySet");
  Player d(url);  // ranked, but nobody's friend
  d.call("setPvpReady", Value::record({{"is_ready", true}}), "pvpReadySet");
  auto fight = [&](Player& attacker, Player& defender) {
    defender.logOut();
    Reply started = attacker.call("startBattle", Value::record({{"userid", Value(defender.userId)}}), "battleStarted");
    ASSERT_EQ(started.record["status"].asNumber(), 1) << json::encode(started.record);
    attacker.call("saveBattle", Value::record({{"battleid", started.record["battleid"]}, {"result", 1}, {"data", "R"}}), "battleSaved");
    defender.logIn();
  };
  fight(b, a);
  fight(d, c);
  Reply board = a.call("getFriendsLeaderboard", Value::record({{"position", 1}, {"limit", 20}}), "leaderboard");
  ASSERT_EQ(board.event, "leaderboard");
  // b won (1016), a and c lost (984, ranked by user id); d won too but is nobody's friend here.
  ASSERT_EQ(board.record["list"].len(), 3u) << json::encode(board.record);
  EXPECT_EQ(board.record["list"][1]["rating"].asNumber(), 1016);
  EXPECT_EQ(board.record["list"][2]["rating"].asNumber(), 984);
  EXPECT_EQ(board.record["list"][3]["rating"].asNumber(), 984);
  EXPECT_EQ(board.record["player"]["rank"].asNumber(), a.userId < c.userId ? 2 : 3);
  EXPECT_EQ(board.record["player"]["rating"].asNumber(), 984);
}

TEST_F(ServerSocial, AGiftIsSentFetchedAndDismissedOnlyByItsReceiver) {
  Player a(url), b(url), c(url);
  link(a, "ann", b, "bob");
  ASSERT_EQ(prove(c, "fb", "cy").event, "connectedSocnet");

  ASSERT_EQ(gift(a, b, R"({"meat":5})").event, "notificationPosted");
  Value list = notificationsOf(b);
  ASSERT_EQ(list.len(), 1u);
  Value n = list[1];
  EXPECT_EQ(n["type"].asString(), "Gift");
  EXPECT_EQ(n["originid"].asString(), a.userId);
  EXPECT_EQ(n["payload"].asString(), R"({"meat":5})");
  EXPECT_EQ(n["date_ts"].asNumber(), now.load());
  EXPECT_EQ(notificationsOf(a).len(), 0u);
  EXPECT_EQ(notificationsOf(c).len(), 0u);

  // One gift per sender and receiver within the interval; the other way round is another pair.
  Reply again = gift(a, b, R"({"wheat":1})");
  EXPECT_EQ(again.record["type"].asString(), "GiftTooSoon");
  EXPECT_EQ(gift(b, a, R"({"wheat":1})").event, "notificationPosted");
  // Not to strangers, nor to oneself.
  EXPECT_EQ(gift(c, b, R"({"meat":5})").record["type"].asString(), "NotAFriend");
  EXPECT_EQ(gift(a, a, R"({"meat":5})").record["type"].asString(), "NotAFriend");

  // Someone else's dismiss changes nothing; the receiver's removes it, unknown ids aside.
  std::string id = n["id"].asString();
  Reply foreign = c.call("dismissNotifications", Value::record({{"ids", texts({id})}}), "notificationsDismissed");
  EXPECT_EQ(foreign.record["ids"].len(), 0u);
  EXPECT_EQ(a.call("dismissNotifications", Value::record({{"ids", texts({id})}}), "notificationsDismissed").record["ids"].len(), 0u);
  ASSERT_EQ(notificationsOf(b).len(), 1u);
  Reply own = b.call("dismissNotifications", Value::record({{"ids", texts({"unknown", id})}}), "notificationsDismissed");
  EXPECT_EQ(json::encode(own.record["ids"]), "[\"" + id + "\"]");
  EXPECT_EQ(notificationsOf(b).len(), 0u);

  // Dismissing does not reset the interval; its end does.
  EXPECT_EQ(gift(a, b, R"({"meat":5})").record["type"].asString(), "GiftTooSoon");
  now = now + kGiftInterval;
  EXPECT_EQ(gift(a, b, R"({"meat":5})").event, "notificationPosted");
  // Gifts nobody dismissed go after a month.
  EXPECT_EQ(notificationsOf(b).len(), 1u);
  now = now + 31 * 86400.0;
  EXPECT_EQ(notificationsOf(b).len(), 0u);
}

TEST_F(ServerSocial, GiftsHoldOnlyAFewGiftableItemsInWholeCounts) {
  Player a(url), b(url);
  link(a, "ann", b, "bob");
  struct Case {
    const char* payload;
    bool posted;
  } cases[] = {
      {R"({"credits":5})", false},  // a currency would be made from nothing
      {R"({"energy":1})", false},
      {R"({"pump":1})", false},
      {R"({"car":1})", false},
      {R"({"no_such_item":1})", false},
      {R"({"meat":6})", false},
      {R"({"meat":0})", false},
      {R"({"meat":-5})", false},
      {R"({"meat":2.5})", false},
      {R"({"meat":"5"})", false},
      {R"({"meat":{"n":5}})", false},
      {R"({})", false},
      {R"([5])", false},
      {R"("meat")", false},
      {R"({"meat":5)", false},
      {R"({"meat":1,"wheat":1,"bread":1,"glass":1,"tool":1})", false},
      {R"({"meat":1,"wheat":1,"bread":1,"glass":1})", true},
  };
  for (const auto& c : cases) {
    Reply r = gift(a, b, c.payload);
    if (c.posted) {
      EXPECT_EQ(r.event, "notificationPosted") << c.payload << ": " << json::encode(r.record);
    } else {
      EXPECT_EQ(r.record["type"].asString(), "InvalidData") << c.payload;
      EXPECT_EQ(r.record["property"].asString(), "payload") << c.payload;
    }
  }
  for (Value bad : {Value::record({{"type", "Chat"}, {"receiverid", Value(b.userId)}, {"payload", R"({"meat":5})"}}),
                    Value::record({{"receiverid", Value(b.userId)}, {"payload", R"({"meat":5})"}}),
                    Value::record({{"type", "Gift"}, {"receiverid", Value(b.userId)},
                                   {"payload", Value::record({{"meat", 5}})}}),
                    Value::record({{"type", "Gift"}, {"receiverid", Value(std::string(65, 'u'))}, {"payload", R"({"meat":5})"}})}) {
    EXPECT_EQ(a.call("postNotification", bad, "notificationPosted").record["type"].asString(), "InvalidData") << json::encode(bad);
  }
  EXPECT_EQ(notificationsOf(b).len(), 1u);
}

TEST_F(ServerSocial, PlayersStatesAnswerEveryIdAndOnlyFriendsUnderAllowedPaths) {
  Player a(url), b(url), c(url), d(url);
  link(a, "ann", b, "bob");
  link(a, "ann", d, "dee");
  report(a, "fb", {"bob", "dee"});
  b.push(state("bob"));
  c.push(state("cy"));  // not a friend
  // d is a friend without a state

  Value ids = texts({b.userId, c.userId, d.userId, "nobody", a.userId});
  Value filter = texts({"gameController.player.socialInfo", "gameController.player", "timestamp",
                       "gameController.player.socialInfo.fb", "gameController.player.credits"});
  Reply r = a.call("getPlayersStates", Value::record({{"userids", ids}, {"filter", filter}}), "playersStates");
  ASSERT_EQ(r.event, "playersStates") << json::encode(r.record);
  std::set<std::string> answered;
  r.record.tablePtr()->forEach([&](const Value& k, const Value&) { answered.insert(k.asString()); });
  EXPECT_EQ(answered, (std::set<std::string>{a.userId, b.userId, c.userId, d.userId, "nobody"}));
  for (const std::string& empty : {c.userId, d.userId, std::string("nobody"), a.userId})
    EXPECT_EQ(json::encode(r.record[empty]), "{}") << empty;
  auto raw = platform::base64Decode(r.record[b.userId]["data"].asString());
  ASSERT_TRUE(raw);
  EXPECT_EQ(*raw, R"({"gameController":{"player":{"socialInfo":{"fb":{"uid":"bob","uname":"Ann"}}}}})");

  // A narrower allow-list serves less; a path beneath it is still served.
  app->stop();
  start([](ServerOptions& o) { o.social.statePaths = {"gameController.player.socialInfo.fb.uid"}; });
  Player e(url);
  ASSERT_EQ(e.call("login", Value::record({{"userid", Value(a.userId)}, {"secret", Value(a.secret)}}), "loggedIn").event, "loggedIn");
  Reply narrow = e.call("getPlayersStates", Value::record({{"userids", texts({b.userId})}, {"filter", filter}}), "playersStates");
  EXPECT_EQ(platform::base64Decode(narrow.record[b.userId]["data"].asString()), std::optional<std::string>("{}"));
  Reply beneath = e.call("getPlayersStates",
                         Value::record({{"userids", texts({b.userId})}, {"filter", texts({"gameController.player.socialInfo.fb.uid"})}}),
                         "playersStates");
  EXPECT_EQ(platform::base64Decode(beneath.record[b.userId]["data"].asString()),
            std::optional<std::string>(R"({"gameController":{"player":{"socialInfo":{"fb":{"uid":"bob"}}}}})"));
}

TEST_F(ServerSocial, HostilePayloads) {
  Device guest(url);
  for (const char* call : {"connectSocnet", "reportSocFriends", "getFriends", "getPlayersStates", "postNotification",
                           "getNotifications", "dismissNotifications"}) {
    Reply r = guest.call(call, Value::record({{"type", "fb"}, {"uid", "x"}}), "-");
    EXPECT_EQ(r.record["type"].asString(), "NotLoggedIn") << call;
  }
  Player a(url);
  std::vector<std::string> many(5001, "f");
  std::vector<std::string> states(501, "u");
  std::string multibyte;
  while (multibyte.size() + 3 <= 128) multibyte += "\xe2\x82\xac";  // 126 bytes of euro signs
  auto socnet = [](Value type, Value uid, Value uname, Value proof) {
    return Value::record({{"type", type}, {"uid", uid}, {"uname", uname}, {"proof", proof}});
  };
  struct Case {
    const char* what;
    const char* call;
    Value record;
    const char* property;  // "" when the call is accepted
  } cases[] = {
      {"unknown network", "connectSocnet", socnet("tw", "ann", "Ann", "proof-of-ann"), "type"},
      {"uid too long", "connectSocnet", socnet("fb", std::string(129, 'a'), "Ann", "p"), "uid"},
      {"uid of 126 bytes", "connectSocnet", socnet("fb", multibyte, "Ann", "proof-of-" + multibyte), ""},
      {"empty uname", "connectSocnet", socnet("fb", "ann", "", "proof-of-ann"), "uname"},
      {"uname not text", "connectSocnet", socnet("fb", "ann", 5, "proof-of-ann"), "uname"},
      {"no proof", "connectSocnet", Value::record({{"type", "fb"}, {"uid", "ann"}, {"uname", "Ann"}}), "proof"},
      {"proof too long", "connectSocnet", socnet("fb", "ann", "Ann", std::string(8193, 'p')), "proof"},
      {"force not boolean", "connectSocnet",
       Value::record({{"type", "fb"}, {"uid", "ann"}, {"uname", "Ann"}, {"proof", "p"}, {"force", "yes"}}), "force"},
      {"5001 friends", "reportSocFriends", Value::record({{"type", "fb"}, {"uids", texts(many)}}), "uids"},
      {"a friend id too long", "reportSocFriends", Value::record({{"type", "fb"}, {"uids", texts({std::string(129, 'f')})}}), "uids"},
      {"an empty friend id", "reportSocFriends", Value::record({{"type", "fb"}, {"uids", texts({""})}}), "uids"},
      {"friend ids not texts", "reportSocFriends", Value::record({{"type", "fb"}, {"uids", Value::list({1, 2})}}), "uids"},
      {"report without network", "reportSocFriends", Value::record({{"uids", texts({"x"})}}), "type"},
      {"5000 friends", "reportSocFriends", Value::record({{"type", "fb"}, {"uids", texts(std::vector<std::string>(5000, "f"))}}), ""},
      {"501 states", "getPlayersStates", Value::record({{"userids", texts(states)}, {"filter", texts({"a"})}}), "userids"},
      {"state ids not texts", "getPlayersStates", Value::record({{"userids", Value::list({1})}, {"filter", texts({"a"})}}), "userids"},
      {"no filter", "getPlayersStates", Value::record({{"userids", texts({"a"})}}), "filter"},
      {"filter not a list", "getPlayersStates", Value::record({{"userids", texts({"a"})}, {"filter", "a"}}), "filter"},
      {"17 paths", "getPlayersStates",
       Value::record({{"userids", texts({"a"})}, {"filter", texts(std::vector<std::string>(17, "a"))}}), "filter"},
      {"dismiss ids not a list", "dismissNotifications", Value::record({{"ids", "n1"}}), "ids"},
      {"dismiss ids not texts", "dismissNotifications", Value::record({{"ids", Value::list({1})}}), "ids"},
  };
  const std::map<std::string, std::string> answers = {{"connectSocnet", "connectedSocnet"},
                                                      {"reportSocFriends", "socFriendsReported"},
                                                      {"getPlayersStates", "playersStates"},
                                                      {"dismissNotifications", "notificationsDismissed"}};
  for (const auto& c : cases) {
    Reply r = a.call(c.call, c.record, answers.at(c.call));
    if (std::string(c.property).empty()) {
      EXPECT_EQ(r.event, answers.at(c.call)) << c.what << ": " << json::encode(r.record);
    } else {
      EXPECT_EQ(r.record["type"].asString(), "InvalidData") << c.what;
      EXPECT_EQ(r.record["property"].asString(), c.property) << c.what;
      EXPECT_EQ(r.record["call"].asString(), c.call) << c.what;
    }
  }
  // Nothing refused reached the network's check: only the accepted proof did.
  EXPECT_EQ(verifier->checks(), 1);
}
