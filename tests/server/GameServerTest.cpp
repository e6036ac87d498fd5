// The protocol on its own: a recording peer, an in-memory or scratch-file database, a fixed clock.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "GameServer.h"
#include "SqliteStorage.h"
#include "platform/core/Json.h"
#include "platform/net/TestNet.h"
#include "platform/os/Crypto.h"
#include "platform/os/Settings.h"
#include "support/LogCapture.h"

using namespace korvane::server;
using kelmora::Value;
namespace json = kelmora::json;
namespace platform = kelmora::platform;

namespace {

struct Sent {
  std::string event;
  Value record;
};

// Stands in for a connection and keeps what the server sends. The list has no lock, so only one
// thread may cause sends to a given peer; LockedPeer serves the tests where several do.
class FakePeer : public Peer {
 public:
  explicit FakePeer(std::uint64_t id) : id_(id) {}
  std::uint64_t id() const override { return id_; }
  void send(std::string_view event, const Value& record) override {
    // Through JSON, as the wire carries it.
    sent.push_back({std::string(event), json::decode(json::encode(record))});
  }
  // Gives an empty event when nothing was sent, so a comparison fails cleanly instead of reading
  // from an empty list.
  Sent last() const { return sent.empty() ? Sent{} : sent.back(); }
  std::vector<Sent> sent;

 private:
  std::uint64_t id_;
};

// The login test expects the decoded configuration to equal this text exactly, so the server must
// keep the text as given and not write the JSON anew.
const char* kConfig = R"({"localizations":{"en":{"HELLO":"Hi"}},"custom":{"starting_credits":5}})";

// Builds a save document in its stored form, Base64 of JSON. The two numbers end up at "timestamp"
// and "gameController.colonyAge", from where the login's state signature takes them.
std::string stateText(double timestamp, double colonyAge, const std::string& extra = "x") {
  Value doc = Value::record({{"gameController", Value::record({{"colonyAge", colonyAge},
                                                                {"player", Value::record({{"socialInfo", Value::record({{"fb", Value::record({{"uid", "f1"}})}})},
                                                                                          {"credits", 7}})}})},
                             {"timestamp", timestamp},
                             {"extra", Value(extra)}});
  return platform::base64Encode(json::encode(doc));
}

// Gives each test its own server over a new in-memory database. Requests go straight into handle()
// and the answers are read from the peer, so no network or waiting is involved.
class GameServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storage = SqliteStorage::open(":memory:");
    ASSERT_TRUE(storage);
    auto cfg = ServerConfig::fromJson(kConfig);
    ASSERT_TRUE(cfg);
    config = *cfg;
    // The server reads the time through this function, so a test moves the clock by changing now.
    // The storage is declared before the server and is therefore destroyed after it.
    server = std::make_unique<GameServer>(*storage, config, [this] { return now; });
  }
  std::shared_ptr<FakePeer> connect() {
    // Each peer gets a new id. Tests that make their own peers on this server use ids from 1000 up
    // to stay clear of these.
    auto p = std::make_shared<FakePeer>(nextId++);
    server->connected(p);
    return p;
  }
  // Registers and logs in; gives the credentials.
  Value registerAndLogin(const std::shared_ptr<FakePeer>& p) {
    server->handle(p, "register", Value::record({{"deviceid", "dev-1"}, {"platform", "ios"}}));
    // The credentials must be copied before the login, whose answer becomes the peer's last
    // message.
    Value creds = p->last().record;
    server->handle(p, "login", Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}}));
    EXPECT_EQ(p->last().event, "loggedIn") << json::encode(p->last().record);
    return creds;
  }

  std::unique_ptr<SqliteStorage> storage;
  ServerConfig config;
  std::unique_ptr<GameServer> server;
  // The half second is exact in binary, and so are the sums with whole seconds. The tests can
  // therefore compare times for equality, and a server that cut them to whole seconds would fail.
  double now = 1766840000.5;
  std::uint64_t nextId = 1;
};

}  // namespace

TEST_F(GameServerTest, RegisterCreatesAnAccountAndKeepsOnlyAHash) {
  auto p = connect();
  server->handle(p, "register", Value::record({{"deviceid", "dev-1"}, {"platform", "android"}, {"isNew", true}}));
  ASSERT_EQ(p->last().event, "credentials");
  Value creds = p->last().record;
  std::string id = creds["userid"].asString(), secret = creds["secret"].asString();
  EXPECT_FALSE(id.empty());
  EXPECT_GE(secret.size(), 32u);
  auto account = storage->findAccount(id);
  ASSERT_TRUE(account);
  EXPECT_EQ(account->platform, "android");
  EXPECT_EQ(account->code.size(), 8u);
  // The stored hash must be what hashSecret() gives for the stored salt and the secret the device
  // received; otherwise the device could not log in later.
  EXPECT_EQ(account->secretHash, GameServer::hashSecret(account->secretSalt, secret));
  // The secret must not appear inside the stored text either, for example as a prefix of the hash.
  EXPECT_EQ(account->secretHash.find(secret), std::string::npos);

  // Two registrations never share an id or a secret.
  server->handle(p, "register", Value::record({{"deviceid", "dev-1"}, {"platform", "android"}}));
  // Connection, device id and platform are the same as before, so none of them leads a
  // registration back to an existing account.
  EXPECT_NE(p->last().record["userid"].asString(), id);
  EXPECT_NE(p->last().record["secret"].asString(), secret);
}

TEST_F(GameServerTest, LoginAnswersUserDataTimeAndConfiguration) {
  auto p = connect();
  Value creds = registerAndLogin(p);
  Value answer = p->last().record;
  EXPECT_EQ(answer["userData"]["userid"].asString(), creds["userid"].asString());
  EXPECT_EQ(answer["userData"]["code"].asString(), storage->findAccount(creds["userid"].asString())->code);
  EXPECT_TRUE(answer["userData"]["group"].isNil());
  EXPECT_EQ(answer["current_ts"].asNumber(), now);
  EXPECT_TRUE(answer["stateSignature"].isNil());  // nothing stored yet
  // The configuration: Base64 of its JSON, its checksum by the document rule.
  std::string data = answer["config"]["data"].asString();
  // The decoder's result is optional, so text that fails to decode also fails this comparison.
  EXPECT_EQ(platform::base64Decode(data), std::optional<std::string>(kConfig));
  // The checksum is taken over the Base64 text followed by the salt, not over the JSON inside it.
  EXPECT_EQ(answer["config"]["checksum"].asString(), platform::md5Hex(data + platform::documentSalt()));

  // With the current checksum the configuration is left out; with another it comes again.
  server->handle(p, "login", Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}, {"configChecksum", config.checksum}}));
  EXPECT_TRUE(p->last().record["config"].isNil());
  // Any checksum other than the current one brings the configuration again, and a login marked as
  // a repeat is no exception.
  server->handle(p, "login", Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}, {"configChecksum", "old"}, {"isRelogin", true}}));
  EXPECT_EQ(p->last().record["config"]["checksum"].asString(), config.checksum);
}

TEST_F(GameServerTest, LoginRefusals) {
  auto p = connect();
  server->handle(p, "register", Value::record({{"deviceid", "d"}, {"platform", "ios"}}));
  Value creds = p->last().record;
  Value id = creds["userid"], secret = creds["secret"];
  // Each row changes one thing about a good login. The property names the field at fault and is
  // empty where the whole record is wrong; the comparison below reads a missing property as empty
  // too.
  struct Case {
    const char* what;
    Value record;
    const char* type;
    const char* property;
  } cases[] = {
      {"no user id", Value::record({{"secret", secret}}), "InvalidLoginData", "userid"},
      {"empty user id", Value::record({{"userid", ""}, {"secret", secret}}), "InvalidLoginData", "userid"},
      {"number user id", Value::record({{"userid", 5}, {"secret", secret}}), "InvalidLoginData", "userid"},
      {"no secret", Value::record({{"userid", id}}), "InvalidLoginData", "secret"},
      {"bad relogin flag", Value::record({{"userid", id}, {"secret", secret}, {"isRelogin", "yes"}}), "InvalidLoginData", "isRelogin"},
      {"bad checksum type", Value::record({{"userid", id}, {"secret", secret}, {"stateChecksum", 3}}), "InvalidLoginData", "stateChecksum"},
      {"unknown account", Value::record({{"userid", "nobody"}, {"secret", secret}}), "InvalidLoginData", "userid"},
      {"wrong secret", Value::record({{"userid", id}, {"secret", "guess"}}), "InvalidCreds", "secret"},
      {"record not an object", Value("text"), "InvalidLoginData", ""},
  };
  // An unknown account and a wrong secret get different types. The client acts on the type, so the
  // two must not be merged into one.
  for (const auto& c : cases) {
    server->handle(p, "login", c.record);
    ASSERT_EQ(p->last().event, "error") << c.what;
    EXPECT_EQ(p->last().record["type"].asString(), c.type) << c.what;
    EXPECT_EQ(p->last().record["call"].asString(), "login") << c.what;
    EXPECT_EQ(p->last().record["property"].asString(""), c.property) << c.what;
    EXPECT_FALSE(p->last().record["msg"].asString().empty()) << c.what;
    // A refused login must leave the connection without a session. No row logs in successfully, so
    // an empty name is expected throughout.
    EXPECT_EQ(server->loggedInAs(*p), "") << c.what;
  }
}

TEST_F(GameServerTest, CallsThatNeedALogin) {
  auto p = connect();
  for (const char* call : {"pushState", "pullState", "getPlayersStates", "connectSocnet", "reportSocFriends", "getFriends",
                           "postNotification", "getNotifications", "dismissNotifications", "getMarketPlaceList",
                           "submitMarketPlaceSlot", "buyMarketPlaceSlot", "logColonyGoods", "getColonyLeaderboard",
                           "redeemCode", "registerRemoteNotification"}) {
    // One record with fields for several calls serves the whole list. The missing login must be
    // what the answer reports, even for calls whose other fields are absent here.
    server->handle(p, call, Value::record({{"data", "QQ=="}, {"checksum", "c"}, {"userids", Value::list({"a"})}, {"filter", Value::list({"b"})}}));
    EXPECT_EQ(p->last().event, "error") << call;
    EXPECT_EQ(p->last().record["type"].asString(), "NotLoggedIn") << call;
  }
  // The time needs none, and logout without a login is quietly accepted.
  server->handle(p, "getCurrentTime", Value());
  EXPECT_EQ(p->last().event, "currentTime");
  EXPECT_EQ(p->last().record["date_ts"].asNumber(), now);
  // An unchanged count is the only sign that nothing was sent, since last() would go on showing
  // the earlier answer.
  std::size_t before = p->sent.size();
  server->handle(p, "logout", Value::table());
  EXPECT_EQ(p->sent.size(), before);

  // Without a login an unknown call is still reported as unknown, not as one that needs a login.
  server->handle(p, "fly", Value::table());
  EXPECT_EQ(p->last().record["type"].asString(), "UnknownCall");
  EXPECT_EQ(p->last().record["call"].asString(), "fly");
}

TEST_F(GameServerTest, PushAndPullKeepTheTextExactly) {
  auto p = connect();
  Value creds = registerAndLogin(p);
  std::string data = stateText(1766830000, 3600);
  server->handle(p, "pushState", Value::record({{"data", Value(data)}, {"checksum", "abc123"}}));
  ASSERT_EQ(p->last().event, "statePushed");
  EXPECT_EQ(p->last().record["checksum"].asString(), "abc123");
  // The clock moves between push and pull, so updated_at can be told apart from the time of the
  // pull: it must be now - 10.
  now += 10;
  server->handle(p, "pullState", Value::table());
  ASSERT_EQ(p->last().event, "state");
  EXPECT_EQ(p->last().record["data"].asString(), data);
  EXPECT_EQ(p->last().record["checksum"].asString(), "abc123");
  EXPECT_EQ(p->last().record["updated_at"].asNumber(), now - 10);

  // Text that is not Base64 JSON is still stored as it is.
  server->handle(p, "pushState", Value::record({{"data", "not base64 at all!"}, {"checksum", "c2"}}));
  server->handle(p, "pullState", Value::table());
  EXPECT_EQ(p->last().record["data"].asString(), "not base64 at all!");

  // Refused pushes leave the stored state alone.
  for (Value bad : {Value::record({{"checksum", "c"}}), Value::record({{"data", 5}, {"checksum", "c"}}),
                    Value::record({{"data", ""}, {"checksum", "c"}}), Value::record({{"data", "x"}})}) {
    // The four records are, in order, without data, with a number as data, with empty data and
    // without a checksum.
    server->handle(p, "pushState", bad);
    EXPECT_EQ(p->last().record["type"].asString(), "InvalidData");
  }
  server->handle(p, "pullState", Value::table());
  // The earlier text is still there, so a refused push is turned down before anything is written.
  EXPECT_EQ(p->last().record["data"].asString(), "not base64 at all!");
}

TEST_F(GameServerTest, PullBeforeAnyPushIsRefused) {
  auto p = connect();
  registerAndLogin(p);
  server->handle(p, "pullState", Value::table());
  EXPECT_EQ(p->last().event, "error");
  // A missing state has its own type. It must stay distinct from a failed read, which the next
  // tests expect as "ServerError".
  EXPECT_EQ(p->last().record["type"].asString(), "NoState");
}

// A store whose reads fail on demand, as a locked or damaged database does.
class FlakyStorage : public Storage {
 public:
  // Keeps only a reference, so the wrapped storage must outlive this object. Both work on the same
  // data, which lets a test look past the wrapper at what was really stored.
  explicit FlakyStorage(Storage& inner) : inner_(inner) {}
  bool createAccount(const Account& a) override { return inner_.createAccount(a); }
  std::optional<Account> findAccount(const std::string& id, bool* failed) override {
    // The failure is given without asking the wrapped storage, so the account is still there once
    // the flag is cleared.
    if (failAccounts) return fail(failed);
    return inner_.findAccount(id, failed);
  }
  bool putState(const std::string& id, const StoredState& st) override { return inner_.putState(id, st); }
  std::optional<StoredState> getState(const std::string& id, bool* failed) override {
    // Throwing comes before the flagged failure and before the read, so with this switch on the
    // other two have no effect.
    if (throwStates) throw std::runtime_error("disk on fire");
    if (failStates) return fail(failed);
    auto st = inner_.getState(id, failed);
    // The hook runs after the old state was read and before the caller gets it. It is emptied
    // before it runs, so a state read from within the hook does not start it again.
    if (afterRead) std::exchange(afterRead, nullptr)();
    return st;
  }
  bool setOverrideOnLogin(const std::string& id, bool on) override { return inner_.setOverrideOnLogin(id, on); }
  std::optional<PvpPlayer> findPvpPlayer(const std::string& id, bool* failed) override { return inner_.findPvpPlayer(id, failed); }
  std::vector<double> pvpRanks(const std::vector<PvpPlayer>& players, bool* failed) override { return inner_.pvpRanks(players, failed); }
  bool setPvpReady(const std::string& id, bool ready, const std::optional<std::string>& name) override {
    return inner_.setPvpReady(id, ready, name);
  }
  bool setPvpCell(const std::string& id, const LocalCell& cell) override { return inner_.setPvpCell(id, cell); }
  std::vector<PvpPlayer> pvpCandidates(const std::string& id, double rating, double now, int perSide, bool* failed) override {
    return inner_.pvpCandidates(id, rating, now, perSide, failed);
  }
  // Calls without a failure switch, such as this one, are passed on unchanged.
  std::optional<StartRefusal> startBattle(const Battle& b, double now, const std::optional<std::string>& a,
                                          const std::optional<std::string>& d) override {
    return inner_.startBattle(b, now, a, d);
  }
  SaveOutcome saveBattle(const std::string& battleId, const std::string& attacker, int result, const std::string& record,
                         double now) override {
    return inner_.saveBattle(battleId, attacker, result, record, now);
  }
  std::optional<std::vector<BattleReport>> battleReports(const std::string& defender, int max, bool dismiss) override {
    return inner_.battleReports(defender, max, dismiss);
  }
  std::optional<Board> pvpBoard(const std::string& id, const std::optional<LocalCell>& cell, std::int64_t offset, int limit) override {
    return inner_.pvpBoard(id, cell, offset, limit);
  }
  std::optional<Board> friendsBoard(const std::string& id, std::int64_t offset, int limit) override {
    return inner_.friendsBoard(id, offset, limit);
  }
  bool addDeviceSecret(const std::string& id, const DeviceSecret& secret, int keep) override {
    return inner_.addDeviceSecret(id, secret, keep);
  }
  std::optional<std::vector<DeviceSecret>> deviceSecrets(const std::string& id) override {
    // This call has no failure flag: an empty optional means the read failed, while an empty list
    // means there are no further secrets. It follows the same switch as the account read.
    if (failAccounts) return std::nullopt;
    return inner_.deviceSecrets(id);
  }
  std::optional<std::string> linkSocialIdentity(const std::string& id, const SocialIdentity& identity, bool take,
                                                double now) override {
    return inner_.linkSocialIdentity(id, identity, take, now);
  }
  bool reportSocialFriends(const std::string& id, const std::string& network, const std::vector<std::string>& uids) override {
    return inner_.reportSocialFriends(id, network, uids);
  }
  std::optional<std::vector<Friend>> friends(const std::string& id, int max) override { return inner_.friends(id, max); }
  std::optional<bool> areFriends(const std::string& a, const std::string& b) override { return inner_.areFriends(a, b); }
  PostOutcome postGift(const Notification& gift, double interval, double keep) override {
    return inner_.postGift(gift, interval, keep);
  }
  std::optional<std::vector<Notification>> notifications(const std::string& id, double since, int max) override {
    return inner_.notifications(id, since, max);
  }
  std::optional<std::vector<std::string>> dismissNotifications(const std::string& id, const std::vector<std::string>& ids) override {
    return inner_.dismissNotifications(id, ids);
  }
  SubmitOutcome submitOffer(const MarketOffer& o) override { return inner_.submitOffer(o); }
  std::optional<std::vector<MarketOffer>> shelf(const std::string& id, ShelfKind kind, double since, int max) override {
    return inner_.shelf(id, kind, since, max);
  }
  std::optional<std::vector<std::string>> cleanedNotices(const std::string& id) override { return inner_.cleanedNotices(id); }
  BuyOutcome buyOffer(const std::string& slot, const std::optional<double>& position, const std::string& buyer, double since,
                      double now) override {
    return inner_.buyOffer(slot, position, buyer, since, now);
  }
  std::optional<bool> hasStaleOffers(double before) override { return inner_.hasStaleOffers(before); }
  std::optional<std::vector<CleanedOffers>> cleanStaleOffers(double before, double forget, int max, double now) override {
    return inner_.cleanStaleOffers(before, forget, max, now);
  }
  bool logColonyGoods(const ColonyGoods& g) override { return inner_.logColonyGoods(g); }
  std::optional<ColonyBoard> colonyBoard(const std::string& id, const ColonyBoardQuery& q, std::int64_t offset, int limit) override {
    return inner_.colonyBoard(id, q, offset, limit);
  }
  bool putRedeemCode(const std::string& code, const std::string& reward, const std::optional<double>& uses) override {
    return inner_.putRedeemCode(code, reward, uses);
  }
  RedeemOutcome redeemCode(const std::string& id, const std::string& code, double now, double since, int max) override {
    return inner_.redeemCode(id, code, now, since, max);
  }
  bool putPushToken(const std::string& id, const std::string& device, const std::string& platform, const std::string& token,
                    double now, int keep) override {
    return inner_.putPushToken(id, device, platform, token, now, keep);
  }
  std::optional<std::vector<std::pair<std::string, std::string>>> pushTokens(const std::string& id) override {
    return inner_.pushTokens(id);
  }
  // Runs once, right after the next state read: another call landing at that moment.
  std::function<void()> afterRead;
  bool failAccounts = false;
  bool failStates = false;
  bool throwStates = false;

 private:
  // Mimics a failed read: the result is empty and the flag is set, if the caller gave one. An
  // empty result without the flag means that nothing was found.
  static std::nullopt_t fail(bool* failed) {
    if (failed) *failed = true;
    return std::nullopt;
  }
  Storage& inner_;
};

TEST_F(GameServerTest, AFailedReadIsAServerErrorNotAMissingAccountOrState) {
  FlakyStorage flaky(*storage);
  // A second server is built over the failing store, with the fixture's configuration and clock.
  // The fixture's own server is not used here.
  GameServer s(flaky, config, [this] { return now; });
  auto p = std::make_shared<FakePeer>(77);
  s.connected(p);
  s.handle(p, "register", Value::record({{"deviceid", "d"}, {"platform", "ios"}}));
  Value creds = p->last().record;
  // The login is kept as a value because it is sent several times, before, during and after the
  // failures.
  Value login = Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}});
  s.handle(p, "login", login);
  s.handle(p, "pushState", Value::record({{"data", Value(stateText(1766830000, 3600))}, {"checksum", "c1"}}));
  ASSERT_EQ(p->last().event, "statePushed");

  struct Case {
    const char* what;
    bool accounts, states;
    const char* call;
  } cases[] = {
      // The device would drop its credentials and register anew.
      {"account read fails at login", true, false, "login"},
      // The device would think the server has no colony and push a fresh one over it.
      {"state read fails at login", false, true, "login"},
      {"state read fails at pull", false, true, "pullState"},
  };
  // The pull in the last row needs the session from the login above. The two failed logins before
  // it must therefore leave that session in place, or the answer would be "NotLoggedIn".
  for (const auto& c : cases) {
    flaky.failAccounts = c.accounts;
    flaky.failStates = c.states;
    s.handle(p, c.call, std::string(c.call) == "login" ? login : Value::table());
    ASSERT_EQ(p->last().event, "error") << c.what;
    EXPECT_EQ(p->last().record["type"].asString(), "ServerError") << c.what;
    EXPECT_EQ(p->last().record["call"].asString(), c.call) << c.what;
  }
  // Both switches go off first, so the next failure can come only from the exception.
  flaky.failAccounts = flaky.failStates = false;

  // A store that throws fails the call, not the server.
  {
    kelmora::test::LogCapture quiet;
    flaky.throwStates = true;
    // The exception must end inside handle(), be logged with its text and be answered like any
    // other failed read.
    EXPECT_NO_THROW(s.handle(p, "pullState", Value::table()));
    EXPECT_EQ(p->last().record["type"].asString(), "ServerError");
    EXPECT_TRUE(quiet.contains("disk on fire", kelmora::LogLevel::Error));
    flaky.throwStates = false;
  }
  s.handle(p, "login", login);
  ASSERT_EQ(p->last().event, "loggedIn");
  // The age of 3600 comes from the state pushed before the failures, so none of them damaged it.
  EXPECT_EQ(p->last().record["stateSignature"]["colonyAge"].asNumber(), 3600);
}

TEST_F(GameServerTest, APullThatClearsTheOverrideKeepsAPushThatLandedMeanwhile) {
  FlakyStorage flaky(*storage);
  GameServer s(flaky, config, [this] { return now; });
  auto p = std::make_shared<FakePeer>(78);
  s.connected(p);
  s.handle(p, "register", Value::record({{"deviceid", "d"}, {"platform", "ios"}}));
  // The id is copied as a string because the storage calls below need it after the peer has
  // received other messages.
  std::string userId = p->last().record["userid"].asString();
  s.handle(p, "login", Value::record({{"userid", Value(userId)}, {"secret", p->last().record["secret"]}}));
  s.handle(p, "pushState", Value::record({{"data", "old"}, {"checksum", "c1"}}));
  // The flag is set directly in the storage, as an operator would set it. It gives the pull
  // something to clear, and therefore a write to make after its read.
  ASSERT_TRUE(storage->setOverrideOnLogin(userId, true));
  // The account's newer device pushes while this pull is between its read and its answer.
  flaky.afterRead = [&] {
    StoredState newer;
    newer.data = "newer";
    newer.checksum = "c2";
    ASSERT_TRUE(storage->putState(userId, newer));
  };
  s.handle(p, "pullState", Value::table());
  ASSERT_EQ(p->last().event, "state");
  // Reads through the fixture's storage, not the wrapper, to see what is stored now.
  auto stored = storage->getState(userId);
  ASSERT_TRUE(stored);
  // The pull has read "old" by the time "newer" is stored. If it cleared the flag by writing back
  // the whole state it had read, "old" would return here and the push would be lost; only the flag
  // may be written.
  EXPECT_EQ(stored->data, "newer");
  EXPECT_EQ(stored->checksum, "c2");
  EXPECT_FALSE(stored->overrideOnLogin);
}

TEST_F(GameServerTest, ClientTextInLogLinesIsEscapedAndCutShort) {
  kelmora::test::LogCapture logs;
  auto p = connect();
  // A line break followed by text in the shape of a log line: written as it is, it would look like
  // an entry of its own.
  std::string forged = "x\n2026-12-27T00:00:00Z 40 korvane.server.GameServer: forged line";
  std::string huge(100000, 'z');
  // The client's text reaches the log by two routes, as the name of an unknown call and as the
  // platform of a registration. Both are tried with the line break and with the long text.
  server->handle(p, forged, Value::table());
  server->handle(p, huge, Value::table());
  server->handle(p, "register", Value::record({{"deviceid", "d"}, {"platform", Value(forged)}}));
  server->handle(p, "register", Value::record({{"deviceid", "d"}, {"platform", Value(huge)}}));
  // These two checks make sure that both routes did write to the log; otherwise the loop below
  // would prove nothing.
  ASSERT_TRUE(logs.contains("unknown call"));
  ASSERT_TRUE(logs.contains("registered"));
  for (const auto& line : logs.lines()) {
    EXPECT_EQ(line.message.find('\n'), std::string::npos) << line.message;
    // The bound covers the whole message, so 100000 characters from a client must be cut to a
    // small part of that.
    EXPECT_LT(line.message.size(), 200u) << line.message.substr(0, 80);
  }
}

TEST_F(GameServerTest, LoginSignatureDescribesTheStoredState) {
  auto p = connect();
  Value creds = registerAndLogin(p);
  server->handle(p, "pushState", Value::record({{"data", Value(stateText(1766830000, 3600))}, {"checksum", "c1"}}));
  // The checksum "c0" differs from the stored "c1". It tells the server that the device has a save
  // of its own, though not the same one.
  Value login = Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}, {"stateChecksum", "c0"}});
  server->handle(p, "login", login);
  Value sig = p->last().record["stateSignature"];
  EXPECT_EQ(sig["timestamp"].asNumber(), 1766830000);
  EXPECT_EQ(sig["colonyAge"].asNumber(), 3600);
  // With a save on the device the server only describes its own state and does not order the
  // device to take it, even though the two differ.
  EXPECT_TRUE(sig["override_key"].isNil());
  // A device without a save of its own is told to take the server's state.
  server->handle(p, "login", Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}}));
  EXPECT_TRUE(p->last().record["stateSignature"]["override_key"].asBool());
  // So is one that an operator points at the server's state, once.
  ASSERT_TRUE(storage->setOverrideOnLogin(creds["userid"].asString(), true));
  // The same login had no override above, so the flag in the storage is what makes the difference
  // now.
  server->handle(p, "login", login);
  EXPECT_TRUE(p->last().record["stateSignature"]["override_key"].asBool());
  // The pull clears the flag, since the device has then taken the server's state. The next login
  // must be back to the plain signature.
  server->handle(p, "pullState", Value::table());
  server->handle(p, "login", login);
  EXPECT_TRUE(p->last().record["stateSignature"]["override_key"].isNil());
}

TEST_F(GameServerTest, SecondLoginTellsTheEarlierDevice) {
  auto first = connect();
  Value creds = registerAndLogin(first);
  auto second = connect();
  server->handle(second, "login", Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}}));
  EXPECT_EQ(second->last().event, "loggedIn");
  // The earlier connection is told without having asked: the message is a result of the other
  // peer's login.
  EXPECT_EQ(first->last().event, "loggedInOtherDevice");
  EXPECT_TRUE(first->last().record.isTable());
  // The earlier device's session has ended; its logout is accepted quietly.
  EXPECT_EQ(server->loggedInAs(*first), "");
  server->handle(first, "logout", Value::table());
  // The logout sends nothing, so the error read below belongs to this pull.
  server->handle(first, "pullState", Value::table());
  EXPECT_EQ(first->last().record["type"].asString(), "NotLoggedIn");
  // The newer one is untouched, and a third login tells only the second.
  EXPECT_EQ(server->loggedInAs(*second), creds["userid"].asString());
  auto third = connect();
  // Counts are compared because the first peer's last message is an error from before and would
  // look the same if nothing new had come.
  std::size_t firstSent = first->sent.size();
  server->handle(third, "login", Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}}));
  EXPECT_EQ(second->last().event, "loggedInOtherDevice");
  EXPECT_EQ(first->sent.size(), firstSent);
  // Logging in again on the same connection tells nobody.
  std::size_t secondSent = second->sent.size();
  server->handle(third, "login", Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}}));
  // The third peer already holds the session when it logs in again. The second lost it earlier and
  // must not be told twice.
  EXPECT_EQ(second->sent.size(), secondSent);
  // After a disconnect nobody is told.
  server->disconnected(third);
  auto fourth = connect();
  server->handle(fourth, "login", Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}}));
  // The third peer's last message is still the answer to its own login. Had the server kept its
  // session after the disconnect, "loggedInOtherDevice" would stand here.
  EXPECT_EQ(third->last().event, "loggedIn");
}

// A peer that may be sent to from several threads.
class LockedPeer : public Peer {
 public:
  explicit LockedPeer(std::uint64_t id) : id_(id) {}
  std::uint64_t id() const override { return id_; }
  void send(std::string_view event, const Value&) override {
    std::lock_guard lock(m_);
    // Only the two events that say who holds the session are kept; any others are dropped, so they
    // can't hide the last one that matters.
    if (event == "loggedIn" || event == "loggedInOtherDevice") lastSessionEvent_ = std::string(event);
  }
  // Returns a copy made under the lock, since a reference could change while the caller reads it.
  std::string lastSessionEvent() {
    std::lock_guard lock(m_);
    return lastSessionEvent_;
  }

 private:
  std::uint64_t id_;
  std::mutex m_;
  std::string lastSessionEvent_;
};

TEST_F(GameServerTest, RacingLoginsLeaveEachDeviceToldTheTruth) {
  auto setup = connect();
  Value creds = registerAndLogin(setup);
  server->handle(setup, "pushState", Value::record({{"data", Value(stateText(1766830000, 3600))}, {"checksum", "c1"}}));
  // The set-up peer gives up its session, so the racing peers compete only with each other.
  server->handle(setup, "logout", Value::table());
  Value login = Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}, {"stateChecksum", "c1"}});
  // Two devices of one account log in over and over at once; whichever ends up without the
  // session must have heard "loggedInOtherDevice" after its last "loggedIn".
  for (int round = 0; round < 20; ++round) {
    // The ids differ across rounds: round 0 uses 1000 and 1001, round 3 uses 1006 and 1007.
    auto a = std::make_shared<LockedPeer>(1000 + 2 * round), b = std::make_shared<LockedPeer>(1001 + 2 * round);
    server->connected(a);
    server->connected(b);
    // The lambda refers to local variables, which is fine because both threads are joined before
    // the round ends.
    auto run = [&](const PeerPtr& p) {
      for (int i = 0; i < 20; ++i) server->handle(p, "login", login);
    };
    std::thread ta(run, a), tb(run, b);
    ta.join();
    tb.join();
    // Messages must go out in the order in which the session changes hands. Suppose a logs in,
    // then b takes the session and a is told so, but a's "loggedIn" is sent only after that: a
    // would believe it holds a session that b has.
    for (const auto& p : {a, b}) {
      bool holds = server->loggedInAs(*p) == creds["userid"].asString();
      EXPECT_EQ(p->lastSessionEvent(), holds ? "loggedIn" : "loggedInOtherDevice") << "round " << round;
    }
    // Both peers leave, so the next round starts without a session from this one.
    server->disconnected(a);
    server->disconnected(b);
  }
}

TEST_F(GameServerTest, LogoutEndsTheSession) {
  auto p = connect();
  registerAndLogin(p);
  server->handle(p, "logout", Value::table());
  // The connection stays open after a logout; only the calls that need an account are refused.
  server->handle(p, "pullState", Value::table());
  EXPECT_EQ(p->last().record["type"].asString(), "NotLoggedIn");
}

// A path names keys joined by dots, and the result keeps the nesting that leads to each one. List
// positions count from 1 and become keys: "a.e.2" gives the 20 from [10,20,30] under "2". Keys
// appear in the order of the paths, which is why "f" comes before "a". Paths that lead nowhere,
// such as "a.b.c.z" below a number, are left out without an error.
TEST(ReduceDocument, PathsTable) {
  Value doc = json::decode(R"({"a":{"b":{"c":1,"d":2},"e":[10,20,30]},"f":"x"})");
  struct Case {
    const char* paths;
    const char* expected;
  } cases[] = {
      {R"(["a.b.c"])", R"({"a":{"b":{"c":1}}})"},
      {R"(["a.b.c","a.b.d"])", R"({"a":{"b":{"c":1,"d":2}}})"},
      {R"(["f","a.e.2"])", R"({"f":"x","a":{"e":{"2":20}}})"},
      {R"(["a.b.c.z","q",""])", R"({})"},
      {R"(["a.b","a.b.c"])", R"({"a":{"b":{"c":1,"d":2}}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::encode(GameServer::reduceDocument(doc, json::decode(c.paths))), c.expected) << c.paths;
  }
}

TEST(SqliteStorage, CommitsSurviveReopening) {
  kelmora::test::ScratchDir dir;
  std::string path = dir.file("server.db");
  {
    // The inner block destroys the storage, so the second open reads what was really written to
    // the file.
    auto s = SqliteStorage::open(path);
    ASSERT_TRUE(s);
    // The values are id, code, salt, hash, device, platform, group and creation time.
    Account a{"u1", "CODE1234", "salt", "hash", "dev", "ios", 2.0, 1.0};
    ASSERT_TRUE(s->createAccount(a));
    EXPECT_FALSE(s->createAccount(a));  // taken
    Account sameCode = a;
    // Only the id changes, so this insert can be refused only for the code, which has to be unique
    // as well.
    sameCode.userId = "u2";
    EXPECT_FALSE(s->createAccount(sameCode));
    StoredState st;
    // The quote and the SQL after it must be stored as plain data. The text is long too, so a size
    // limit on the way would show.
    st.data = std::string(100000, 'Q') + "'); DROP TABLE accounts; --";
    st.checksum = "c";
    st.updatedAt = 3;
    ASSERT_TRUE(s->putState("u1", st));
    EXPECT_FALSE(s->putState("nobody", st));  // no such account
  }
  auto s = SqliteStorage::open(path);
  ASSERT_TRUE(s);
  auto a = s->findAccount("u1");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->group, std::optional<double>(2.0));
  auto st = s->getState("u1");
  ASSERT_TRUE(st);
  EXPECT_EQ(st->data, std::string(100000, 'Q') + "'); DROP TABLE accounts; --");
  EXPECT_EQ(st->updatedAt, 3);
  EXPECT_EQ(st->checksum, "c");
  // A state that was refused for want of an account must not have left a row behind.
  EXPECT_FALSE(s->getState("nobody"));
}

// States are stored compactly where that gives back the same text; every form reads back exactly,
// rows of the plain text included, and a stored state that does not expand is a failed read.
TEST(SqliteStorage, StatesReadBackExactlyWhateverFormTheyAreStoredIn) {
  kelmora::test::ScratchDir dir;
  std::string path = dir.file("server.db");
  auto s = SqliteStorage::open(path);
  ASSERT_TRUE(s);
  // A second connection to the same file shows how a row is really stored and can change it behind
  // the storage's back, which getState() alone could not do.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // Runs one statement with the user id as ?1 and, if asked, a blob as ?2. It returns the type and
  // byte length of the first column, such as "3:100" for 100 bytes of text, or an empty string for
  // an update. Whether to bind the blob is a separate argument because an empty blob is one of the
  // cases below.
  auto sql = [&](const std::string& text, const std::string& userId, std::string_view blob = {}, bool bindBlob = false) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr), SQLITE_OK) << text;
    sqlite3_bind_text(st, 1, userId.c_str(), -1, SQLITE_TRANSIENT);
    if (bindBlob) sqlite3_bind_blob(st, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    std::string out;
    if (sqlite3_step(st) == SQLITE_ROW) out = std::to_string(sqlite3_column_type(st, 0)) + ":" + std::to_string(sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    return out;
  };
  auto storedAs = [&](const std::string& userId) { return sql("SELECT data FROM states WHERE user_id = ?1", userId); };

  // One letter repeated 100000 times shrinks to very little, so the size check below can tell the
  // compact form from the text.
  std::string doc = R"({"gameController":{"colonyAge":7,"blob":")" + std::string(100000, 'b') + R"("}})";
  std::string canonical = platform::base64Encode(doc);
  std::string unpadded = platform::base64Encode("ab");  // "YWI="
  unpadded.pop_back();
  // One line break after 76 characters, as many encoders insert. Decoding that skips it would lose
  // it.
  std::string wrapped = canonical.substr(0, 76) + "\n" + canonical.substr(76);
  struct Case {
    const char* userId;
    std::string text;
    bool compact;  // stored as the deflated bytes
  } cases[] = {
      {"canonical", canonical, true},
      {"unpadded", unpadded, false},
      {"trailingLineBreak", canonical + "\n", false},
      {"lineBreaks", wrapped, false},
      {"notBase64", std::string(100000, 'Q') + "!", false},
      {"trailingBits", "YR==", false},  // decodes to "a" as "YQ==" does
      {"empty", "", false},
  };
  // The compact form holds decoded bytes, so it fits only a text that encoding those bytes gives
  // back exactly. "YR==" shows why decoding alone is not enough: its spare bits are not zero, it
  // decodes to "a", and "a" encodes to "YQ==".
  for (const auto& c : cases) {
    ASSERT_TRUE(s->createAccount({c.userId, std::string("C") + c.userId, "salt", "hash", "dev", "ios", std::nullopt, 1.0}));
    StoredState st;
    st.data = c.text;
    st.checksum = "sum";
    st.updatedAt = 4;
    ASSERT_TRUE(s->putState(c.userId, st)) << c.userId;
    std::string stored = storedAs(c.userId);
    if (c.compact) {
      // The type is a single digit, so the first two characters are that digit and the colon.
      EXPECT_EQ(stored.substr(0, 2), std::to_string(SQLITE_BLOB) + ":") << c.userId;
      // The text has about 133000 characters, so the stored form must stay below roughly 6700
      // bytes.
      EXPECT_LT(std::stoul(stored.substr(2)), c.text.size() / 20) << c.userId;
    } else {
      EXPECT_EQ(stored, std::to_string(SQLITE_TEXT) + ":" + std::to_string(c.text.size())) << c.userId;
    }
    // Starts as true so that the check below proves getState() sets it to false on success and
    // does not merely leave it alone.
    bool failed = true;
    auto back = s->getState(c.userId, &failed);
    ASSERT_TRUE(back) << c.userId;
    EXPECT_FALSE(failed);
    EXPECT_EQ(back->data, c.text) << c.userId;
    EXPECT_EQ(back->checksum, "sum");
  }

  // A row of the plain Base64 text, as stores wrote before the compact form, reads as it was.
  sql("UPDATE states SET data = CAST(?2 AS TEXT) WHERE user_id = ?1", "canonical", canonical, true);
  // Confirms that the row now holds text. Bound as a blob without the cast, it would be taken for
  // the compact form, and the test would miss the case it is for.
  ASSERT_EQ(storedAs("canonical"), std::to_string(SQLITE_TEXT) + ":" + std::to_string(canonical.size()));
  auto old = s->getState("canonical");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->data, canonical);

  // Corrupt compact rows: a failed read with a log line, never a crash; other rows still read.
  std::string good = std::string(1, '\1') + platform::deflate(doc, 1);
  // A good compact row is the byte 1 followed by the deflated document. The variants below each
  // break one part of that.
  std::string flipped = good;
  // The exclusive or with 0x55 changes the byte whatever its value, so the row is certain to
  // differ from the good one.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
  // In order: cut in half, one byte changed, an unknown first byte, nothing at all, the first byte
  // without data, and the first byte with data that is not deflated.
  for (const std::string& blob : {good.substr(0, good.size() / 2), flipped, std::string(1, '\7') + good.substr(1),
                                  std::string(), std::string(1, '\1'), std::string("\1garbage")}) {
    sql("UPDATE states SET data = ?2 WHERE user_id = ?1", "canonical", blob, true);
    kelmora::test::LogCapture logs;
    bool failed = false;
    EXPECT_FALSE(s->getState("canonical", &failed));
    // The flag matters as much as the empty result. Without it the caller would take the damaged
    // row for an account that has no state yet, and the device could push a new colony over it.
    EXPECT_TRUE(failed);
    EXPECT_TRUE(logs.contains("does not decode", kelmora::LogLevel::Error));
    // Damage to one row must not keep the same open storage from reading the others.
    auto other = s->getState("unpadded");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->data, unpadded);
  }
  sqlite3_close(db);
}

// A database written before the PvP and social tables existed opens with them added and its rows
// as they were.
TEST(SqliteStorage, AnOlderDatabaseGainsTheNewTables) {
  kelmora::test::ScratchDir dir;
  std::string path = dir.file("server.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The tables are written out by hand, not made by the storage, so they stay in the old form when
  // the current schema changes.
  ASSERT_EQ(sqlite3_exec(db, R"(
    CREATE TABLE accounts (user_id TEXT PRIMARY KEY, code TEXT NOT NULL UNIQUE, secret_salt TEXT NOT NULL,
      secret_hash TEXT NOT NULL, device_id TEXT NOT NULL, platform TEXT NOT NULL, player_group REAL, created_at REAL NOT NULL);
    CREATE TABLE states (user_id TEXT PRIMARY KEY REFERENCES accounts(user_id), data TEXT NOT NULL, checksum TEXT NOT NULL,
      updated_at REAL NOT NULL, override_on_login INTEGER NOT NULL DEFAULT 0);
    INSERT INTO accounts VALUES ('u1', 'CODE1', 'salt', 'hash', 'dev', 'ios', NULL, 1);
    INSERT INTO accounts VALUES ('u2', 'CODE2', 'salt', 'hash', 'dev', 'ios', NULL, 1);
    INSERT INTO states VALUES ('u1', 'c3RhdGU=', 'sum', 2, 0);)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The file is closed before the storage opens it, so no lock from this connection stands in the
  // way of adding tables.
  sqlite3_close(db);

  auto s = SqliteStorage::open(path);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->findAccount("u1"));
  EXPECT_EQ(s->getState("u1")->data, "c3RhdGU=");
  bool failed = true;
  // The account has no PvP row yet. That is an empty result without a failure, so the table must
  // exist by now.
  EXPECT_FALSE(s->findPvpPlayer("u1", &failed));
  EXPECT_FALSE(failed);
  // Setting a player ready also creates the missing row, which then starts with kStartRating.
  ASSERT_TRUE(s->setPvpReady("u1", true, std::string("Aurora")));
  EXPECT_TRUE(s->findPvpPlayer("u1")->ready);
  EXPECT_EQ(s->findPvpPlayer("u1")->rating, kStartRating);

  // The social side starts empty and works on the old accounts.
  ASSERT_TRUE(s->deviceSecrets("u1"));
  EXPECT_TRUE(s->deviceSecrets("u1")->empty());
  EXPECT_EQ(s->friends("u1", 10)->size(), 0u);
  // The call returns the account that holds the identity afterwards. Nobody held it before, so
  // that is the account that asked.
  EXPECT_EQ(s->linkSocialIdentity("u1", {"fb", "ann", "Ann"}, false, 3), std::optional<std::string>("u1"));
  EXPECT_EQ(s->linkSocialIdentity("u2", {"fb", "bob", "Bob"}, false, 3), std::optional<std::string>("u2"));
  // Friends are reported by their ids in the social network, not by account. The storage finds the
  // accounts through the identities linked above, so the links must come first.
  ASSERT_TRUE(s->reportSocialFriends("u1", "fb", {"bob"}));
  ASSERT_TRUE(s->reportSocialFriends("u2", "fb", {"ann"}));
  EXPECT_EQ(s->areFriends("u1", "u2"), std::optional<bool>(true));
  EXPECT_EQ(s->notifications("u1", 0, 10)->size(), 0u);
}

TEST(ServerConfig, RefusesWhatIsNotAnObject) {
  kelmora::test::LogCapture quiet;
  std::string error;
  // The text is cut off and would be a list even if it were complete; both this and a missing file
  // give an empty result instead of an exception.
  EXPECT_FALSE(ServerConfig::fromJson("[1,2", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(ServerConfig::fromFile("/nonexistent/config.json", &error));
  // The shipped default is a valid configuration.
  auto shipped = ServerConfig::fromFile(std::string(std::getenv("KEL_SOURCE_DIR")) + "/server/config/server-config.json");
  // Stops here if the shipped file is refused, since the next line reads its contents.
  ASSERT_TRUE(shipped);
  EXPECT_TRUE(json::decode(*platform::base64Decode(shipped->data))["custom"].isTable());
}

TEST(SqliteStorage, FurtherDeviceSecretsKeepTheNewest) {
  auto s = SqliteStorage::open(":memory:");
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->createAccount({"u1", "CODE1", "salt", "hash", "dev", "ios", std::nullopt, 1.0}));
  // Ten secrets with times from 100 to 109 are added, with 8 to be kept each time. The ninth call
  // drops hash0 and the tenth drops hash1.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(s->addDeviceSecret("u1", {"salt", "hash" + std::to_string(i), 100.0 + i}, 8));
  auto kept = s->deviceSecrets("u1");
  ASSERT_TRUE(kept);
  // A set compares the secrets without regard to the order in which the storage lists them.
  std::set<std::string> hashes;
  for (const auto& d : *kept) hashes.insert(d.secretHash);
  EXPECT_EQ(hashes, (std::set<std::string>{"hash2", "hash3", "hash4", "hash5", "hash6", "hash7", "hash8", "hash9"}));
  // The secret from the registration is stored with the account and does not count towards the 8,
  // so further devices can't push it out.
  EXPECT_EQ(s->findAccount("u1")->secretHash, "hash");
}

// A verifier whose checks wait until the test lets them go, as a slow network's would.
class HeldVerifier : public SocialVerifier {
 public:
  // Reports its arrival to waitFor() and then blocks. Waiting gives up the mutex, so other checks
  // can enter and be held as well. Once released, it refuses the proof.
  ProofCheck check(const std::string&, const std::string&, const std::string&) override {
    std::unique_lock lock(m_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    return ProofCheck::Refused;
  }
  // Returns once n checks have arrived in total, since the count only goes up. If fewer arrive, it
  // goes on waiting.
  void waitFor(int n) {
    std::unique_lock lock(m_);
    changed_.wait(lock, [&] { return waiting_ >= n; });
  }
  void release() {
    std::lock_guard lock(m_);
    // The switch stays on, so a check that comes later passes through without waiting.
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool released_ = false;
};

TEST_F(GameServerTest, ProofsCheckedAtOnceAreBoundedAndTheRestAskedToComeBack) {
  auto verifier = std::make_shared<HeldVerifier>();
  GameServer s(*storage, config, [this] { return now; }, {}, {}, verifier);
  constexpr int kHeld = 16;  // the server's bound
  std::vector<std::shared_ptr<FakePeer>> peers;
  // The loop makes 17 peers, one more than the bound, each logged in to an account of its own.
  // Without a login the proofs would be refused before reaching the verifier.
  for (int i = 0; i <= kHeld; ++i) {
    auto p = std::make_shared<FakePeer>(500 + i);
    s.connected(p);
    s.handle(p, "register", Value::record({{"deviceid", "d"}, {"platform", "ios"}}));
    Value creds = p->last().record;
    s.handle(p, "login", Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}}));
    peers.push_back(p);
  }
  Value proof = Value::record({{"type", "fb"}, {"uid", "ann"}, {"uname", "Ann"}, {"proof", "p"}});
  std::vector<std::thread> held;
  // The index is captured by value because the loop changes it while the threads start. Each
  // thread uses its own peer, so the peers' unlocked lists are not shared between threads.
  for (int i = 0; i < kHeld; ++i) held.emplace_back([&, i] { s.handle(peers[i], "connectSocnet", proof); });
  // All 16 checks must be inside the verifier before the next proof is sent; otherwise a place
  // might still be free and the answer would depend on timing.
  verifier->waitFor(kHeld);
  // This runs on the test's own thread, and the release comes only after it. The server has to
  // answer at once: if it queued the proof or passed it to the verifier, the test would hang here.
  s.handle(peers[kHeld], "connectSocnet", proof);
  EXPECT_EQ(peers[kHeld]->last().record["type"].asString(), "ServerBusy");
  verifier->release();
  // The threads write the answers, so they must have ended before the peers are read.
  for (auto& t : held) t.join();
  for (int i = 0; i < kHeld; ++i) EXPECT_EQ(peers[i]->last().record["type"].asString(), "InvalidSocialProof");
  // Once they are answered, checks are taken again.
  s.handle(peers[kHeld], "connectSocnet", proof);
  // The peer that was turned away now gets the verifier's refusal instead of "ServerBusy", so the
  // finished checks have given their places back.
  EXPECT_EQ(peers[kHeld]->last().record["type"].asString(), "InvalidSocialProof");
}
