// Two players' social sides against the server program over loopback: each device's game client
// carries its social controller's and friend manager's calls, and the server checks the network
// proofs with a fake that knows the good ones. The accounts link through their Facebook friends,
// one sends the other a gift, and the other sees the sender as a friend, receives and claims it;
// no log line of the run carries a proof.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "ServerApp.h"
#include "fakes/TestWorld.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/core/player/FriendManager.h"
#include "game/core/player/KorvaneSocialController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/net/TestNet.h"
#include "platform/os/Crypto.h"
#include "support/LogCapture.h"

namespace korvane {
namespace {

using kelmora::Value;

class FixtureVerifier : public server::SocialVerifier {
 public:
  server::ProofCheck check(const std::string& network, const std::string& uid, const std::string& proof) override {
    if (network != "fb") return server::ProofCheck::NotConfigured;
    return proof == "token-of-" + uid ? server::ProofCheck::Proven : server::ProofCheck::Refused;
  }
};

// A Facebook user whose friend list is the test's.
class FacebookUser : public kelmora::SocialUser {
 public:
  FacebookUser(std::string id, std::string name, std::vector<std::string> friends)
      : _id(std::move(id)), _name(std::move(name)), _friends(std::move(friends)) {}
  std::string getId() const override { return _id; }
  std::optional<std::string> getFirstName() const override { return _name; }
  std::string getProof() const override { return "token-of-" + _id; }
  bool requestFriends(const Value&, FriendsDone done) override {
    std::vector<Ptr> list;
    for (const auto& f : _friends) list.push_back(std::make_shared<FacebookUser>(f, f, std::vector<std::string>{}));
    done(std::move(list), {});
    return true;
  }

 private:
  std::string _id, _name;
  std::vector<std::string> _friends;
};

// One device: its game client, heard by the sink, and the sync requests the game's social side
// makes of it, answered as the sync controller answers them.
class Device : public kelmora::NetSync, public SyncRequests {
 public:
  Device() {
    client = std::make_shared<kelmora::GameClient>(this);
    client->setSocketFactory([this] { return socket = kelmora::SocketClient::platform(); });
  }
  // --- what the sink hears ---
  void onConnect(bool success) override { heard.push_back({"onConnect", success}); }
  void onCreds(const Value& v) override { heard.push_back({"onCreds", v}); }
  void onLoggedIn(const Value& v) override { heard.push_back({"onLoggedIn", v}); }
  void onError(const Value& v) override { heard.push_back({"onError", v}); }
  void onStatePushed(const Value& v) override { heard.push_back({"onStatePushed", v}); }
  void onConnectedSocnet(const Value& v) override { heard.push_back({"onConnectedSocnet", v}); }
  void onReloginSocnet(const Value& v) override { heard.push_back({"onReloginSocnet", v}); }
  void onSocFriendsReported(const Value& v) override { heard.push_back({"onSocFriendsReported", v}); }
  void onNotificationPosted(const Value& v) override { heard.push_back({"onNotificationPosted", v}); }
  void onNotificationsDismissed(const Value& v) override { heard.push_back({"onNotificationsDismissed", v}); }
  void onFriends(const Value& list) override {
    heard.push_back({"onFriends", list});
    if (auto kept = friendsCallback) kept(list);
  }
  void onPlayerStates(const Value& answer) override {
    heard.push_back({"onPlayerStates", answer});
    if (answer.isTable()) {
      answer.tablePtr()->forEach([](const Value&, const Value& entry) {
        if (!entry.isTable()) return;
        Value decoded;
        if (auto text = kelmora::platform::base64Decode(entry["data"].asString())) decoded = kelmora::json::decode(*text);
        entry.set("data", decoded);
      });
    }
    auto waiting = std::move(statesCallbacks);
    statesCallbacks.clear();
    for (const auto& callback : waiting) callback(answer);
  }
  void onNotifications(const Value& answer) override {
    heard.push_back({"onNotifications", answer});
    const Value list = answer["list"];
    for (std::size_t i = 1; i <= list.len(); ++i) {
      const Value n = list[static_cast<int>(i)];
      if (n["type"] == Value("Gift")) kelmora::Events::instance().fire("Gift", n);
    }
  }
  // --- the sync requests of the social side ---
  void save() override {}
  bool showNotConnectedPopup(const Value& = {}) override { return false; }
  void setPvpReady(bool) override {}
  void logColonyGoods(const Value&, double, double, double, double, double, const Value&, const Value&) override {}
  void socialLogin(const std::string& network, const Value& uid, const Value& uname, bool force, const Value& proof) override {
    client->connectSocnet(Value(network), uid, uname, Value(force), proof);
  }
  void reportSocFriends(const std::string& network, const Value& uids) override { client->reportSocFriends(Value(network), uids); }
  bool isOnline() const override { return client->isLoggedIn(); }
  void getFriends(Answer callback) override {
    friendsCallback = std::move(callback);
    client->getFriends();
  }
  bool getPlayerStates(Value players, const Value& filters, Answer callback) override {
    if (!players.isTable() || players.len() == 0) return false;
    statesCallbacks.push_back(std::move(callback));
    client->getPlayerStates(players, filters);
    return true;
  }
  void dismissNotifications(const Value& ids) override { client->dismissNotifications(ids); }
  void postNotification(const Value& type, const Value& receiverid, const Value& payload) override {
    client->postNotification(type, receiverid, payload);
  }
  std::optional<double> getLastServerTimestamp() const override { return std::nullopt; }
  const std::shared_ptr<kelmora::GameClient>& getClient() const override { return client; }
  const std::shared_ptr<Credentials>& getCredentials() const override { return credentials; }

  std::size_t count(const std::string& op) const {
    std::size_t n = 0;
    for (const auto& [name, v] : heard) n += name == op ? 1 : 0;
    return n;
  }
  Value last(const std::string& op) const {
    for (auto it = heard.rbegin(); it != heard.rend(); ++it) {
      if (it->first == op) return it->second;
    }
    return {};
  }

  std::shared_ptr<kelmora::GameClient> client;
  std::shared_ptr<kelmora::SocketClient> socket;
  std::shared_ptr<Credentials> credentials;
  std::vector<std::pair<std::string, Value>> heard;
  Answer friendsCallback;
  std::vector<Answer> statesCallbacks;
  std::string userId;
};

class SocialLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    server::ServerOptions o;
    o.port = 0;
    o.threads = 2;
    o.database = dir.file("server.db");
    o.configFile = source("/server/config/server-config.json");
    o.itemsFile = source("/bundle/config/items.json");
    o.verifier = std::make_shared<FixtureVerifier>();
    app = std::make_unique<server::ServerApp>(o);
    std::string error;
    ASSERT_TRUE(app->start(&error)) << error;
    kelmora::config()["game"].set("server", Value::record({{"url", "ws://127.0.0.1:" + std::to_string(app->port())},
                                                           {"connect_timeout", 10}}));
    kelmora::config().set("misc", Value::record({{"gift_reload_time", 21600}}));
    // Facebook's bridge, recording: it answers true for a player and a session.
    facebook = std::make_shared<kelmora::RecordingBridge>();
    facebook->result = true;
    kelmora::PlatformBridges::offer("FacebookBridge.ios", facebook);
    kelmora::PlatformBridges::installAliases();
  }
  void TearDown() override {
    ann.reset();
    bob.reset();
    world.reset();
    app->stop();
  }
  static std::string source(const std::string& path) { return std::string(std::getenv("KEL_SOURCE_DIR")) + path; }

  // Runs frames until the device has heard `op` `times` times in all.
  bool frameUntil(Device& device, const std::string& op, std::size_t times = 1) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (device.count(op) >= times) return true;
      if (device.count("onError") > 0) return false;
      if (device.socket) device.socket->waitForQueue(std::chrono::milliseconds(20));
      kelmora::Engine::get().step(1.0 / 60);
    }
    return false;
  }
  // A registered, logged-in device.
  std::unique_ptr<Device> logIn() {
    auto device = std::make_unique<Device>();
    EXPECT_TRUE(device->client->connect());
    EXPECT_TRUE(frameUntil(*device, "onConnect"));
    device->client->registerDevice();
    EXPECT_TRUE(frameUntil(*device, "onCreds"));
    const Value creds = device->last("onCreds");
    device->userId = creds["userid"].asString();
    device->client->login(creds["userid"], creds["secret"]);
    EXPECT_TRUE(frameUntil(*device, "onLoggedIn"));
    return device;
  }
  // The device acts: the world's player and requests are its own.
  void actAs(Device& device, std::shared_ptr<Player> player) {
    world->setSyncRequests(std::shared_ptr<SyncRequests>(&device, [](SyncRequests*) {}));
    world->setPlayer(std::move(player));
  }
  // A social controller logged in to Facebook as the user, as the bridge's login callback does.
  std::shared_ptr<KorvaneSocialController> facebookLogin(std::shared_ptr<FacebookUser> user) {
    const std::size_t from = facebook->calls.size();
    auto social = std::make_shared<KorvaneSocialController>();
    for (std::size_t i = from; i < facebook->calls.size(); ++i) {
      if (facebook->calls[i].operation == "setLoginCallback") {
        facebook->calls[i].args[0].call({Value(std::static_pointer_cast<kelmora::Object>(user))});
      }
    }
    return social;
  }

  kelmora::test::ScratchDir dir;
  std::unique_ptr<server::ServerApp> app;
  std::shared_ptr<kelmora::RecordingBridge> facebook;
  std::shared_ptr<fakes::TestWorld> world = std::make_shared<fakes::TestWorld>();
  std::unique_ptr<Device> ann, bob;
};

TEST_F(SocialLoopback, TwoLinkedAccountsSendReceiveAndClaimAGift) {
  kelmora::test::LogCapture log;
  ann = logIn();
  bob = logIn();
  ASSERT_FALSE(ann->userId.empty());

  // Ann logs in to Facebook: the login goes to the server with her token, and at the save her
  // social info is stored and her friends reported.
  auto annPlayer = std::make_shared<Player>();
  actAs(*ann, annPlayer);
  auto annSocial = facebookLogin(std::make_shared<FacebookUser>("fb-ann", "Ann", std::vector<std::string>{"fb-bob"}));
  ASSERT_TRUE(frameUntil(*ann, "onConnectedSocnet")) << kelmora::json::encode(ann->last("onError"));
  EXPECT_EQ(ann->last("onConnectedSocnet")["uid"], Value("fb-ann"));
  ASSERT_TRUE(frameUntil(*ann, "onSocFriendsReported"));
  annSocial->saveSocialInfo();
  // Her state, as the sync pushes it, carries the social info others read.
  const Value annState = Value::record(
      {{"gameController", Value::record({{"player", Value::record({{"__id", "class korvane.game.player.Player"},
                                                                   {"socialInfo", annPlayer->getSocialInfo()},
                                                                   {"colony_size", 14},
                                                                   {"total_resources", 900}})}})}});
  ann->client->pushState(Value(kelmora::platform::base64Encode(kelmora::json::encode(annState))), Value("c1"));
  ASSERT_TRUE(frameUntil(*ann, "onStatePushed"));

  // Bob does the same; now each has proven his identity and reported the other's.
  auto bobPlayer = std::make_shared<Player>();
  actAs(*bob, bobPlayer);
  auto bobSocial = facebookLogin(std::make_shared<FacebookUser>("fb-bob", "Bob", std::vector<std::string>{"fb-ann"}));
  ASSERT_TRUE(frameUntil(*bob, "onConnectedSocnet"));
  ASSERT_TRUE(frameUntil(*bob, "onSocFriendsReported"));

  // Bob's friends: Ann, with her Facebook record from her own state and her colony's figures.
  auto& bobFriends = *bobPlayer->getFriendManager();
  bobFriends.refreshFriends();
  ASSERT_TRUE(frameUntil(*bob, "onPlayerStates"));
  const Value annAsFriend = bobFriends.getFriend(ann->userId);
  EXPECT_EQ(kelmora::json::encode(annAsFriend["fb"]), R"({"uid":"fb-ann","uname":"Ann"})");
  EXPECT_EQ(annAsFriend["colonyInfo"]["colony_size"], Value(14));
  EXPECT_EQ(bobFriends.getUserIdFromFBId("fb-ann"), std::optional<std::string>(ann->userId));

  // Ann sends Bob a gift; Bob's notifications bring it to his friend manager, and he claims it.
  ann->postNotification(Value("Gift"), Value(bob->userId), Value::record({{"titanium", 2}}));
  ASSERT_TRUE(frameUntil(*ann, "onNotificationPosted")) << kelmora::json::encode(ann->last("onError"));
  bob->client->getNotifications();
  ASSERT_TRUE(frameUntil(*bob, "onNotifications"));
  ASSERT_EQ(bobFriends.getUnclaimedGiftsCount(), 1);
  const Value gifts = bobFriends.getFriend(ann->userId)["gifts"];
  ASSERT_TRUE(gifts.isTable());
  std::string giftId;
  gifts.tablePtr()->forEach([&](const Value& id, const Value&) { giftId = id.asString(); });
  const Value goods = bobFriends.claimGift(ann->userId, giftId);
  EXPECT_EQ(kelmora::json::encode(goods), R"({"titanium":2})");
  ASSERT_TRUE(frameUntil(*bob, "onNotificationsDismissed"));
  EXPECT_EQ(kelmora::json::encode(bob->last("onNotificationsDismissed")["ids"]), "[\"" + giftId + "\"]");
  EXPECT_EQ(bobFriends.getUnclaimedGiftsCount(), 0);

  // Claimed, it is gone from the server too.
  bob->client->getNotifications();
  ASSERT_TRUE(frameUntil(*bob, "onNotifications", 2));
  EXPECT_EQ(bob->last("onNotifications")["list"].len(), 0u);
  EXPECT_TRUE(bobFriends.claimGift(ann->userId, giftId).isNil());
  for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("token-of-"), std::string::npos) << line.message;
}

}  // namespace
}  // namespace korvane
