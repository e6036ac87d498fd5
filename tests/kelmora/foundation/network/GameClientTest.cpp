// The game client on a scripted connection: the one vocabulary with its extensions, the record
// of every call, which sink operation each event reaches and with what, what validation refuses,
// and the life cycle of its connection.
#include "kelmora/foundation/network/GameClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/network/ServerCalls.h"
#include "kelmora/foundation/network/ServerEvents.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/SIOConnection.h"
#include "kelmora/foundation/system/ScriptedSocketClient.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/os/DeviceFacts.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

using json::decode;
using json::encode;

// The log assertions below filter on this logger name, so a line written by some other logger
// doesn't satisfy them.
constexpr const char* kLogger = "kelmora.network.GameClient";

// A sink that writes down every operation it hears, with its argument.
struct RecordingSink : NetSync {
  // One recorded operation. op holds the C++ method name of the sink, not the name of the event on
  // the wire: the event "state" is recorded as "onStatePulled".
  struct Call {
    std::string op;
    Value arg;
  };
  // Grows in the order the operations arrive and is emptied only by the tests, which clear it
  // before a stretch they want to look at alone.
  std::vector<Call> calls;
  // Empty unless a test sets it. It runs inside the sink operation, so it can observe the client
  // and socket as they are at the moment the sink is told.
  std::function<void(const std::string&)> onCall;
  // The record is stored before the hook runs, so a hook that reads calls finds the current
  // operation as the last entry.
  void note(const char* op, const Value& arg) {
    calls.push_back({op, arg});
    if (onCall) onCall(op);
  }
  std::vector<std::string> ops() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.op);
    return out;
  }
  // The flag is kept as a boolean Value, which lets a test tell a failed attempt, Value(false),
  // from a successful one, Value(true).
  void onConnect(bool success) override { note("onConnect", success); }
  // This operation carries no argument, so an empty Value takes its place in the record.
  void onDisconnect() override { note("onDisconnect", Value()); }
// The stringised #op makes the recorded name the same as the method's, so the two can't drift
// apart. With override, a name that NetSync doesn't declare with this signature fails to compile.
#define KEL_RECORD(op) \
  void op(const Value& v) override { note(#op, v); }
  // A new operation of NetSync needs a line in this list. Without one the struct stays abstract if
  // the operation is pure virtual, and otherwise calls to it leave no record and the expectations
  // can't see them.
  KEL_RECORD(onCreds)
  KEL_RECORD(onInvalidCreds)
  KEL_RECORD(onInvalidLoginData)
  KEL_RECORD(onLoggedIn)
  KEL_RECORD(onLoggedInOtherDevice)
  KEL_RECORD(onLoggedOut)
  KEL_RECORD(onError)
  KEL_RECORD(onStatePulled)
  KEL_RECORD(onStatePushed)
  KEL_RECORD(onServerTimestamp)
  KEL_RECORD(onRedeemCode)
  KEL_RECORD(onConnectedSocnet)
  KEL_RECORD(onReloginSocnet)
  KEL_RECORD(onSocFriendsReported)
  KEL_RECORD(onFriends)
  KEL_RECORD(onFriendState)
  KEL_RECORD(onFriendAdded)
  KEL_RECORD(onFriendRemoved)
  KEL_RECORD(onPlayerStates)
  KEL_RECORD(onNotifications)
  KEL_RECORD(onNotificationPosted)
  KEL_RECORD(onNotificationsDismissed)
  KEL_RECORD(onMarketplaceList)
  KEL_RECORD(onMarketplaceSlotSubmitted)
  KEL_RECORD(onMarketplaceSlotBought)
  KEL_RECORD(onMarketplaceSlotSold)
  KEL_RECORD(onMarketplaceSlotCleaned)
  KEL_RECORD(onColonyLeaderboards)
  KEL_RECORD(onLogColonyGoods)
  KEL_RECORD(onLeaderboards)
  KEL_RECORD(onEnemies)
  KEL_RECORD(onBattleSaved)
  KEL_RECORD(onBattleStarted)
  KEL_RECORD(onBattles)
  KEL_RECORD(onPlayerShips)
  KEL_RECORD(onPvpReady)
  KEL_RECORD(onRandomPlayers)
  KEL_RECORD(onRndPlayers)
  KEL_RECORD(onChats)
  KEL_RECORD(onChatMessage)
  KEL_RECORD(onSentChatMessage)
  KEL_RECORD(onChatMessages)
  KEL_RECORD(onOpenedChat)
  KEL_RECORD(onScoreUpdated)
  KEL_RECORD(onScores)
  KEL_RECORD(onClubCreated)
  KEL_RECORD(onClubJoined)
  KEL_RECORD(onClubsData)
  KEL_RECORD(onClubDataSet)
  KEL_RECORD(onClubLeft)
  KEL_RECORD(onUserDetails)
  KEL_RECORD(groupChatJoined)
  KEL_RECORD(groupChatMessage)
  KEL_RECORD(groupChatLeft)
  KEL_RECORD(groupChatHistory)
#undef KEL_RECORD
};

// Advances the engine by a quarter of a second's worth of time units. The tests step a frame after
// scripting the socket and before looking at the sink, because what the socket is told reaches the
// sink through the engine's step. Forty of these add up to 10, the connect_timeout set in SetUp.
void frame() { Engine::get().step(0.25); }

// The client gets a raw pointer to sink, and its socket factory captures the fixture. Members are
// destroyed in reverse order, so the fixture's reference to the client goes first, while sink and
// sockets still exist. Keep client declared last.
struct GameClientTest : ::testing::Test {
  RecordingSink sink;
  // One entry for each run of the factory, newest last, so its size tells how many connection
  // objects the client has made. The shared ownership keeps a socket readable after the client has
  // dropped its connection, which the check of closes() depends on.
  std::vector<std::shared_ptr<ScriptedSocketClient>> sockets;
  std::shared_ptr<GameClient> client;

  // The config is global, so the server record is written anew for each test, before the client is
  // built. Nothing is connected here: a test calls connectNow() or scripts the attempt itself.
  void SetUp() override {
    config()["game"].set("server", Value::record({{"url", "wss://game.example:8001"}, {"connect_timeout", 10}}));
    client = std::make_shared<GameClient>(&sink);
    // The factory must be in place before anything makes a connection. That includes isOffline(),
    // which creates a connection object when there is none.
    client->setSocketFactory([this] {
      sockets.push_back(std::make_shared<ScriptedSocketClient>());
      return sockets.back();
    });
  }
  // Needs at least one socket, since back() on an empty vector is undefined. It means the newest
  // socket: after a dropped connection is replaced, the same call names a different object, while
  // a reconnect over a kept connection still names the old one.
  ScriptedSocketClient& socket() { return *sockets.back(); }
  // Connects and answers the attempt; the sink's calls start afresh.
  void connectNow() {
    // A true result means that the attempt has started; the outcome arrives as onConnect once the
    // socket has answered and a frame has passed. A failed ASSERT leaves only this helper, not the
    // test that called it, so later failures in that test may be consequences of this one.
    ASSERT_TRUE(client->connect());
    socket().acceptConnection();
    frame();
    ASSERT_EQ(sink.ops(), std::vector<std::string>{"onConnect"});
    sink.calls.clear();
  }
  // The one message sent since the last look, as JSON, "name {record}".
  std::string sentNow() {
    // Reading also consumes: the list is cleared at the end, so the next look starts from nothing.
    // The result is compared as text, which makes the order of the keys in a record part of the
    // expectation.
    auto& sent = socket().sent;
    std::string out = sent.empty() ? "nothing" : sent.back().name + " " + encode(sent.back().payload);
    // Two messages give "2 messages", which matches no expected record, so a call that sends
    // something extra fails instead of passing on its last message.
    if (sent.size() > 1) out = std::to_string(sent.size()) + " messages";
    sent.clear();
    return out;
  }
};

// The fixture has already built a client, so the vocabulary is read with the extensions' entries
// in it. Both tables are checked in two directions: the loop finds a missing or misnamed entry,
// the count finds one that the table here doesn't list.
TEST_F(GameClientTest, BuildingAClientEntersTheOneVocabulary) {
  const Value calls = ServerCalls::names();
  const Value events = ServerEvents::names();
  // Pairs of symbolic key and wire name. The wire name often can't be derived from the key:
  // SERVER_TIMESTAMP is "getCurrentTime", LOG_DATA is "logColonyGoods", and the marketplace calls
  // are spelled with a capital P in "MarketPlace".
  const std::pair<const char*, const char*> callTable[] = {
      {"REGISTER", "register"}, {"LOGIN", "login"}, {"LOGOUT", "logout"}, {"PULL_STATE", "pullState"},
      {"PUSH_STATE", "pushState"}, {"SERVER_TIMESTAMP", "getCurrentTime"}, {"CONNECT_SOCNET", "connectSocnet"},
      {"REPORT_SOC_FRIENDS", "reportSocFriends"}, {"GET_FRIENDS", "getFriends"}, {"GET_PLAYER_STATES", "getPlayersStates"},
      {"GET_NOTIFICATIONS", "getNotifications"}, {"DISMISS_NOTIFICATIONS", "dismissNotifications"},
      {"POST_NOTIFICATION", "postNotification"}, {"REDEEM_CODE", "redeemCode"},
      {"REGISTER_REMOTE_NOTIFICATION", "registerRemoteNotification"}, {"GET_MARKETPLACE_LIST", "getMarketPlaceList"},
      {"SUBMIT_MARKETPLACE_SLOT", "submitMarketPlaceSlot"}, {"BUY_MARKETPLACE_SLOT", "buyMarketPlaceSlot"},
      {"ADD_FRIEND", "addFriend"}, {"REMOVE_FRIEND", "removeFriend"}, {"CLEAN_MARKETPLACE_SLOTS", "cleanMarketPlaceSlots"},
      {"GET_FRIEND_STATE", "getFriendState"}, {"GET_RANDOM_PLAYERS", "getRandomPlayers"}, {"GET_RND_PLAYERS", "getRndPlayers"},
      {"REPORT_INTEREST", "reportInterest"}, {"SET_SCORE", "setScore"}, {"GET_SCORES", "getScores"},
      {"GET_CHATS", "getChats"}, {"OPEN_CHAT", "openChat"}, {"GET_CHAT_MESSAGES", "getChatMessages"},
      {"SEND_CHAT_MESSAGE", "sendChatMessage"}, {"SEND_PUSH", "sendPush"}, {"SEND_PUSH_V1", "sendPushv1"},
      {"GET_USER_DETAILS", "getUserDetails"}, {"CREATE_CLUB", "createClub"}, {"JOIN_CLUB", "joinClub"},
      {"GET_CLUBS_DATA", "getClubsData"}, {"SET_CLUB_DATA", "setClubData"}, {"LEAVE_CLUB", "leaveClub"},
      {"JOIN_GROUP_CHAT", "joinGroupChat"}, {"LEAVE_GROUP_CHAT", "leaveGroupChat"}, {"POST_GROUP_CHAT", "postGroupChat"},
      {"GET_GROUP_CHAT_HISTORY", "getGroupChatHistory"},
      // The extensions'.
      {"GET_ENEMIES", "getEnemies"}, {"SET_PVP_READY", "setPvpReady"}, {"SAVE_BATTLE", "saveBattle"},
      {"START_BATTLE", "startBattle"}, {"GET_BATTLES", "getBattles"}, {"GET_PLAYER_SHIPS", "getPlayersShips"},
      {"GET_LEADERBOARDS", "getLeaderboard"}, {"GET_FRIENDS_LEADERBOARDS", "getFriendsLeaderboard"},
      {"GET_LOCAL_LEADERBOARDS", "getLocalLeaderboard"}, {"GET_COLONY_LEADERBOARDS", "getColonyLeaderboard"},
      {"LOG_DATA", "logColonyGoods"},
  };
  for (const auto& [key, name] : callTable) EXPECT_EQ(calls[key], Value(name)) << key;
  // Adding a call to the vocabulary means adding a row above. A key listed twice in the table
  // would also break this, as the table would then be longer than the set of distinct keys.
  EXPECT_EQ(calls.tablePtr()->count(), std::size(callTable));

  // Spelling matters here to the letter: "colonyGoodslogged" has a lower-case l, and
  // MARKET_SLOT_CLEANED maps to the plural "marketplaceSlotsCleaned". Two of the names,
  // "reportInterest" and "getRandomPlayers", are also names of calls.
  const std::pair<const char*, const char*> eventTable[] = {
      {"CREDS", "credentials"}, {"LOGGEDIN", "loggedIn"}, {"STATE", "state"}, {"STATE_PUSHED", "statePushed"},
      {"SERVER_TIMESTAMP", "currentTime"}, {"ERROR", "error"}, {"ERR", "err"},
      {"LOGGEDIN_OTHER_DEVICE", "loggedInOtherDevice"}, {"SHOW_MESSAGE", "showMessage"},
      {"CONNECTED_SOCNET", "connectedSocnet"}, {"RELOGIN_SOCNET", "reloginSocnet"}, {"REDEEM_CODE", "codeRedeemed"},
      {"FRIENDS", "friends"}, {"PLAYER_STATES", "playersStates"}, {"NOTIFICATIONS", "notifications"},
      {"MARKET_LIST", "marketplaceList"}, {"MARKET_SLOT_SUBMITTED", "marketplaceSlotSubmitted"},
      {"MARKET_SLOT_BOUGHT", "marketplaceSlotBought"}, {"MARKET_SLOT_SOLD", "marketplaceSlotSold"},
      {"MARKET_SLOT_CLEANED", "marketplaceSlotsCleaned"}, {"SOC_FRIENDS_REPORTED", "socFriendsReported"},
      {"FRIEND_ADDED", "friendAdded"}, {"FRIEND_REMOVED", "friendRemoved"}, {"NOTIFICATION_POSTED", "notificationPosted"},
      {"NOTIFICATIONS_DISMISSED", "notificationsDismissed"}, {"LOGGEDOUT", "loggedOut"}, {"FRIEND_STATE", "friendState"},
      {"RANDOM_PLAYERS", "randomPlayers"}, {"RND_PLAYERS", "rndPlayers"}, {"CHATS", "chats"},
      {"CHAT_MESSAGE", "chatMessage"}, {"SENT_CHAT_MESSAGE", "sentChatMessage"}, {"CHAT_MESSAGES", "chatMessages"},
      {"OPENED_CHAT", "openedChat"}, {"SCORE_UPDATED", "scoreUpdated"}, {"SCORES", "scores"},
      {"CLUB_CREATED", "clubCreated"}, {"CLUB_JOINED", "clubJoined"}, {"CLUBS_DATA", "clubsData"},
      {"CLUB_DATA_SET", "clubDataSet"}, {"CLUB_LEFT", "clubLeft"}, {"USER_DETAILS", "userDetails"},
      {"GROUP_CHAT_JOINED", "groupChatJoined"}, {"GROUP_CHAT_MESSAGE", "groupChatMessage"},
      {"GROUP_CHAT_LEFT", "groupChatLeft"}, {"GROUP_CHAT_HISTORY", "groupChatHistory"},
      {"REPORT_INTEREST", "reportInterest"}, {"GET_RANDOM_PLAYERS", "getRandomPlayers"},
      {"ENEMIES", "enemies"}, {"BATTLE_SAVED", "battleSaved"}, {"BATTLE_STARTED", "battleStarted"},
      {"BATTLES", "battles"}, {"PLAYER_SHIPS", "playersShips"}, {"PVP_READY", "pvpReadySet"},
      {"LEADERBOARDS", "leaderboard"}, {"COLONY_LEADERBOARDS", "colonyLeaderboard"}, {"DATA_LOGGED", "colonyGoodslogged"},
  };
  for (const auto& [key, name] : eventTable) EXPECT_EQ(events[key], Value(name)) << key;
  EXPECT_EQ(events.tablePtr()->count(), std::size(eventTable));

  // Every event name is bound but the two without a handler, each once.
  std::set<std::string> bound;
  // insert() reports false in its second member when the name is already there, so a name bound
  // twice fails here, with the name in the message.
  for (const auto& [name, handler] : GameClient::bindings()) EXPECT_TRUE(bound.insert(name).second) << name;
  for (const auto& [key, name] : eventTable) {
    // The conversion to std::string makes this a comparison of text; comparing two const char
    // pointers would compare addresses.
    const bool unbound = std::string(name) == "reportInterest" || std::string(name) == "getRandomPlayers";
    EXPECT_EQ(bound.count(name), unbound ? 0u : 1u) << name;
  }
  // With 57 events in the table, 55 must be bound. The loop above can't notice a binding for a
  // name outside the vocabulary, but such a binding would raise this count.
  EXPECT_EQ(bound.size(), std::size(eventTable) - 2);
}

// Runs a row for each call against one connected client and compares the single message it sends.
// Rows whose call leaves out optional arguments pin the defaults, such as the period "all" and the
// 15 messages of the group chat history.
TEST_F(GameClientTest, EveryCallSendsItsRecord) {
  // The client was built in SetUp, before these facts were in force, yet registers as "android".
  // The platform is therefore read when the call is made, not when the client is constructed.
  platform::ScopedDeviceFacts phone(platform::FakeDeviceFacts::asAndroid());
  // The rows need a live connection, because a call made without one is dropped and sentNow()
  // would answer "nothing".
  connectNow();
  struct Case {
    const char* name;
    // A std::function rather than a plain function pointer, since the gift row captures a local
    // variable.
    std::function<void(GameClient&)> call;
    const char* sent;  // "name {record}"; "<device>" stands for the device id
  };
  const Value gift = decode(R"({"wheat":3})");
  // Missing and falsy arguments are not treated alike. Empty checksums leave their keys out of
  // login, and an empty amount or user id is left out of getMarketPlaceList, but type 0 and force
  // false are sent, and an empty city inside the colony goods goes through unchanged. The gift's
  // payload is a string holding JSON, hence the escaped quotes, while club data is sent as a
  // nested record.
  const Case cases[] = {
      {"register", [](GameClient& c) { c.registerDevice(); }, R"(register {"deviceid":"<device>","platform":"android"})"},
      {"login without a save", [](GameClient& c) { c.login("u1", "s1", "cfg"); },
       R"(login {"userid":"u1","secret":"s1","configChecksum":"cfg"})"},
      {"login with empty checksums", [](GameClient& c) { c.login("u1", "s1", "", ""); }, R"(login {"userid":"u1","secret":"s1"})"},
      {"relogin", [](GameClient& c) { c.relogin(Value::record({{"userid", "u1"}, {"secret", "s1"}})); },
       R"(login {"userid":"u1","secret":"s1","isRelogin":true})"},
      {"pull", [](GameClient& c) { c.pullState(); }, "pullState {}"},
      {"push", [](GameClient& c) { c.pushState("QUJD", "sum"); }, R"(pushState {"data":"QUJD","checksum":"sum"})"},
      {"server time", [](GameClient& c) { c.getServerTimestamp(); }, "getCurrentTime {}"},
      {"social login, not forced", [](GameClient& c) { c.connectSocnet("fb", "42", "Ann", false); },
       R"(connectSocnet {"type":"fb","uid":"42","uname":"Ann","force":false})"},
      {"social friends", [](GameClient& c) { c.reportSocFriends("gc", Value::list({"a", "b"})); },
       R"(reportSocFriends {"type":"gc","uids":["a","b"]})"},
      {"friends", [](GameClient& c) { c.getFriends(); }, "getFriends {}"},
      {"player states, ids sorted", [](GameClient& c) {
         // Sorting is by text, not by number: "u10" comes before "u9" because '1' is less than
         // '9'. The list passed as u9, u10, a is thus sent as a, u10, u9.
         c.getPlayerStates(Value::list({"u9", "u10", "a"}), Value::list({"gameController.player.socialInfo"}));
       }, R"(getPlayersStates {"userids":["a","u10","u9"],"filter":["gameController.player.socialInfo"]})"},
      {"notifications", [](GameClient& c) { c.getNotifications(); }, "getNotifications {}"},
      {"dismiss", [](GameClient& c) { c.dismissNotifications(Value::list({5, 6})); }, R"(dismissNotifications {"ids":[5,6]})"},
      {"a gift travels as JSON text", [&gift](GameClient& c) { c.postNotification("Gift", "u2", gift); },
       R"(postNotification {"type":"Gift","receiverid":"u2","payload":"{\"wheat\":3}"})"},
      {"redeem", [](GameClient& c) { c.sendRedeemCode("ABC-1"); }, R"(redeemCode {"code":"ABC-1"})"},
      {"push token", [](GameClient& c) { c.registerRemoteNotification("tok"); },
       R"(registerRemoteNotification {"deviceid":"<device>","platform":"android","token":"tok"})"},
      {"own shelf", [](GameClient& c) { c.getMarketplaceList(0, Value(), "u1"); }, R"(getMarketPlaceList {"userid":"u1","type":0})"},
      {"random shelf", [](GameClient& c) { c.getMarketplaceList(2, 12, Value()); }, R"(getMarketPlaceList {"amount":12,"type":2})"},
      {"sell", [](GameClient& c) { c.submitMarketplaceSlot("wheat", 40, 5, 2); },
       R"(submitMarketPlaceSlot {"itemid":"wheat","price":40,"amount":5,"position":2})"},
      {"buy", [](GameClient& c) { c.buyMarketplaceSlot(22, 4); }, R"(buyMarketPlaceSlot {"slotid":22,"position":4})"},
      {"colony leaderboard without a period", [](GameClient& c) { c.getColonyLeaderboard(1, 20); },
       R"(getColonyLeaderboard {"position":1,"limit":20,"period":"all"})"},
      {"colony leaderboard of a city", [](GameClient& c) { c.getColonyLeaderboard(21, 20, "week", "city", "Oslo"); },
       R"(getColonyLeaderboard {"position":21,"limit":20,"period":"week","location_type":"city","location_name":"Oslo"})"},
      {"colony goods", [](GameClient& c) { c.logColonyGoods(Value::record({{"colonists", 5}, {"city", ""}})); },
       R"(logColonyGoods {"colonists":5,"city":""})"},
      {"leaderboard", [](GameClient& c) { c.getLeaderboard(1, 20); }, R"(getLeaderboard {"position":1,"limit":20})"},
      {"friends leaderboard", [](GameClient& c) { c.getFriendsLeaderboard(1, 20); },
       R"(getFriendsLeaderboard {"position":1,"limit":20})"},
      {"local leaderboard", [](GameClient& c) { c.getLocalLeaderboard(1, 20, 59.9, 10.7); },
       R"(getLocalLeaderboard {"position":1,"limit":20,"lat":59.9,"lng":10.7})"},
      {"enemies", [](GameClient& c) { c.getEnemies(6); }, R"(getEnemies {"limit":6})"},
      {"ready", [](GameClient& c) { c.setPvpReady(true); }, R"(setPvpReady {"is_ready":true})"},
      {"save battle", [](GameClient& c) { c.saveBattle("b1", 1, "eJw="); }, R"(saveBattle {"battleid":"b1","result":1,"data":"eJw="})"},
      {"start battle", [](GameClient& c) { c.startBattle("u5"); }, R"(startBattle {"userid":"u5"})"},
      {"battles", [](GameClient& c) { c.getBattles(true); }, R"(getBattles {"dismiss":true})"},
      {"ships, ids sorted", [](GameClient& c) { c.getPlayerShips(Value::list({"z", "b"})); },
       R"(getPlayersShips {"userids":["b","z"]})"},
      {"friend state", [](GameClient& c) { c.getFriendState("u3"); }, R"(getFriendState {"userid":"u3"})"},
      {"chat messages, sent as built", [](GameClient& c) { c.getChatMessages("c1", 10, 99); },
       R"(getChatMessages {"chatid":"c1","messages_count":10,"messages_before_ts":99})"},
      {"a chat message made text", [](GameClient& c) { c.sendChatMessage("c1", 42, Value()); },
       R"(sendChatMessage {"chatid":"c1","message":"42"})"},
      {"clubs from the arguments", [](GameClient& c) { c.getClubsData({"k1", "k2"}); }, R"(getClubsData {"clubids":["k1","k2"]})"},
      {"clubs from a list", [](GameClient& c) { c.getClubsData({Value::list({"k3"})}); }, R"(getClubsData {"clubids":["k3"]})"},
      {"club data", [](GameClient& c) { c.setClubData("k1", "d", "b"); },
       R"(setClubData {"clubid":"k1","data":{"description":"d","billboard":"b"}})"},
      {"group chat history", [](GameClient& c) { c.getGroupChatHistory("g1", 77); },
       R"(getGroupChatHistory {"chatid":"g1","messages_before_ts":77,"messages_count":15})"},
      {"push of a kind", [](GameClient& c) { c.sendPush("u4", GameClient::PUSH_TYPES::ADD_FRIEND); },
       R"(sendPush {"receiverid":"u4","type":2})"},
  };
  // The rows share the client and the socket. sentNow() empties the list of messages after each
  // call, so one row's message isn't counted in the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.call(*client);
    std::string sent = sentNow();
    // The device id is the platform's; it is checked to be there, then stood in for.
    const std::string device = R"("deviceid":")";
    // Cuts out the text between the quotes after the key. In register {"deviceid":"abc"} the key
    // is found at 10 and is 12 characters long, so the id starts at 22, the closing quote is at
    // 25, and the 3 characters between are replaced. Messages without a device id pass through
    // unchanged.
    if (auto at = sent.find(device); at != std::string::npos) {
      const auto end = sent.find('"', at + device.size());
      // An empty id would put the closing quote right at the start position, making the two equal,
      // so the strict comparison is what demands at least one character.
      EXPECT_GT(end, at + device.size()) << "a device id";
      sent.replace(at + device.size(), end - at - device.size(), "<device>");
    }
    EXPECT_EQ(sent, c.sent);
  }
  // Sending alone tells the sink nothing; its operations come from the server's answers, and none
  // was scripted here.
  EXPECT_TRUE(sink.calls.empty());

  // A platform without a platform id registers as "ios".
  auto other = std::make_shared<platform::FakeDeviceFacts>();
  // A brand that the client has no platform id for. The same call sent "android" in the first row,
  // so the difference comes from the facts alone.
  other->brand = "Plan9";
  platform::ScopedDeviceFacts odd(other);
  client->registerDevice();
  // Looks at the payload directly, as the full text would contain the device id that the loop
  // above had to replace.
  EXPECT_EQ(socket().sent.back().payload["platform"], Value("ios"));
}

// A refusal is reported in one of three ways, depending on the call: login tells the sink
// onInvalidCreds, getFriendState tells it onError with the reason, and the social login and chat
// calls only log an error. The rows pin which way belongs to which call, as well as the fact that
// no message goes out.
TEST_F(GameClientTest, RefusedCallsSendNothing) {
  connectNow();
  struct Case {
    const char* name;
    std::function<void(GameClient&)> call;
    // Operation and argument as JSON, so a text argument carries its own quotes, as in onError
    // "userid is bad".
    const char* sinkCall;  // "" for none
    const char* logged;    // an error line of the client, "" for none
  };
  const Case cases[] = {
      {"login without a secret", [](GameClient& c) { c.login("u1", ""); }, "onInvalidCreds null", ""},
      {"login without a user id", [](GameClient& c) { c.login(Value(), "s"); }, "onInvalidCreds null", ""},
      {"social login without a name", [](GameClient& c) { c.connectSocnet("fb", "42", ""); }, "",
       "Incorrect call data! Error: uname is bad"},
      {"friend state without a user id", [](GameClient& c) { c.getFriendState(""); }, R"(onError "userid is bad")", ""},
      {"chat without a receiver", [](GameClient& c) { c.openChat(Value()); }, "", "Incorrect call data! receiverid is missing"},
      {"chat messages without a chat", [](GameClient& c) { c.getChatMessages(Value(), 1, 2); }, "",
       "Incorrect call data! chatid is missing"},
      {"an empty chat message", [](GameClient& c) { c.sendChatMessage("c1", "", Value()); }, "",
       "Invalid data on sending chat message!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each row, so an error logged by an earlier row can't satisfy or spoil
    // the check of this one.
    test::LogCapture log;
    sink.calls.clear();
    c.call(*client);
    EXPECT_EQ(sentNow(), "nothing");
    std::string heard;
    // Joined without a separator: a second operation would lengthen the text and fail the
    // comparison, so this also checks that the sink hears at most one.
    for (const auto& call : sink.calls) heard += call.op + " " + encode(call.arg);
    EXPECT_EQ(heard, c.sinkCall);
    // Tests the first character, which is the terminating zero for "". Rows with an expected line
    // look for it from the client's logger; the others demand that the capture holds no error at
    // all.
    if (*c.logged) {
      EXPECT_TRUE(log.containsFrom(kLogger, c.logged, LogLevel::Error));
    } else {
      EXPECT_FALSE(log.count(LogLevel::Error)) << "nothing logged";
    }
  }
}

// Feeds wire events to one connected client and compares what the sink hears, including what is
// removed on the way. The rows run in sequence on the same client, so a loggedIn row leaves its
// state to the rows after it; the expectations don't depend on that state.
TEST_F(GameClientTest, EachEventReachesItsSinkOperation) {
  connectNow();
  struct Case {
    const char* event;
    // Decoded before delivery, so "null" delivers an empty value and not a text.
    const char* payload;  // JSON
    // Shows the argument after the client's filtering. Some events hand on their payload whole,
    // like credentials with its "extra"; others keep only known fields, like friendState, which
    // loses "w".
    const char* heard;    // "operation argument-as-JSON", "" for nothing
  };
  // The type of an error picks the operation: InvalidLoginData and InvalidCreds have their own,
  // NoState goes to onError, and an error without a msg is not reported. In loggedIn a current_ts
  // of 0 is left out while 17 is kept, and stateSignature and config appear both inside data and
  // beside it. A notification whose payload isn't valid JSON loses the payload but stays in the
  // list. An empty list is written as {} by the encoder, as the marketplaceList row shows.
  const Case cases[] = {
      {"credentials", R"({"userid":"u","secret":"s","extra":1})", R"(onCreds {"userid":"u","secret":"s","extra":1})"},
      {"credentials", R"({"userid":"u"})", "onInvalidCreds null"},
      {"loggedIn", R"({"userData":{"userid":"u","code":"C","x":1},"current_ts":0,"stateSignature":{"timestamp":5},"config":{"data":"d","checksum":"c","y":2}})",
       R"(onLoggedIn {"status":true,"data":{"userData":{"userid":"u","code":"C"},"stateSignature":{"timestamp":5},"config":{"data":"d","checksum":"c"}},"stateSignature":{"timestamp":5},"config":{"data":"d","checksum":"c"}})"},
      {"loggedIn", R"({"userData":{"userid":"u","code":"C"},"current_ts":17})",
       R"(onLoggedIn {"status":true,"data":{"userData":{"userid":"u","code":"C"},"current_ts":17}})"},
      {"loggedIn", R"({"userData":{"userid":"u"}})", ""},
      {"error", R"({"type":"InvalidLoginData","msg":"m","call":"login","z":1})",
       R"(onInvalidLoginData {"type":"InvalidLoginData","msg":"m","call":"login"})"},
      {"err", R"({"type":"InvalidCreds","msg":"m"})", R"(onInvalidCreds {"type":"InvalidCreds","msg":"m"})"},
      {"error", R"({"type":"NoState","msg":"m","property":""})", R"(onError {"type":"NoState","msg":"m"})"},
      {"error", R"({"type":"InvalidCreds"})", ""},
      {"error", "null", ""},
      {"loggedOut", "{}", "onLoggedOut {}"},
      {"state", R"({"data":"QUJD","updated_at":3,"checksum":"c"})", R"(onStatePulled {"data":"QUJD","updated_at":3,"checksum":"c"})"},
      {"state", "null", "onStatePulled null"},
      {"statePushed", R"({"checksum":"c"})", R"(onStatePushed {"checksum":"c"})"},
      {"currentTime", R"({"date_ts":17})", R"(onServerTimestamp {"date_ts":17})"},
      {"codeRedeemed", R"({"status":1})", R"(onRedeemCode {"status":1})"},
      {"connectedSocnet", "{}", "onConnectedSocnet {}"},
      {"reloginSocnet", R"({"userid":"u"})", R"(onReloginSocnet {"userid":"u"})"},
      {"socFriendsReported", "{}", "onSocFriendsReported {}"},
      {"friends", R"({"list":[{"userid":"a","gp":{"uid":"1","uname":"A","img":"x"},"q":1}]})",
       R"(onFriends [{"userid":"a","gp":{"uid":"1","uname":"A"}}])"},
      {"friends", R"({"list":[{"gp":{"uid":"1","uname":"A"}}]})", R"(onError "userid is missing")"},
      {"friends", "null", R"(onError "Validator or data are empty")"},
      {"friendState", R"({"userid":"u","data":"d","w":1})", R"(onFriendState {"userid":"u","data":"d"})"},
      {"friendState", R"({"userid":"u"})", ""},
      {"friendAdded", "{}", "onFriendAdded {}"},
      {"friendRemoved", "{}", "onFriendRemoved {}"},
      {"playersStates", R"({"u1":{"data":"e30="}})", R"(onPlayerStates {"u1":{"data":"e30="}})"},
      {"notifications", R"({"list":[{"id":1,"type":"Gift","originid":"u2","payload":"{\"wheat\":3}"},{"id":2,"payload":"{bad"}]})",
       R"(onNotifications {"list":[{"id":1,"type":"Gift","originid":"u2","payload":{"wheat":3}},{"id":2}]})"},
      {"notifications", R"({"nolist":1})", ""},
      {"notifications", "null", ""},
      {"notificationPosted", "{}", "onNotificationPosted {}"},
      {"notificationsDismissed", "{}", "onNotificationsDismissed {}"},
      {"marketplaceList", R"({"type":0,"list":[]})", R"(onMarketplaceList {"type":0,"list":{}})"},
      {"marketplaceSlotSubmitted", "{}", "onMarketplaceSlotSubmitted {}"},
      {"marketplaceSlotBought", R"({"reject":true})", R"(onMarketplaceSlotBought {"reject":true})"},
      {"marketplaceSlotSold", "{}", "onMarketplaceSlotSold {}"},
      {"marketplaceSlotsCleaned", R"({"slotids":[1]})", R"(onMarketplaceSlotCleaned {"slotids":[1]})"},
      {"colonyLeaderboard", "{}", "onColonyLeaderboards {}"},
      {"colonyGoodslogged", "{}", "onLogColonyGoods {}"},
      {"leaderboard", R"({"filter":"global"})", R"(onLeaderboards {"filter":"global"})"},
      {"enemies", "{}", "onEnemies {}"},
      {"battleSaved", "{}", "onBattleSaved {}"},
      {"battleStarted", R"({"status":1})", R"(onBattleStarted {"status":1})"},
      {"battles", "{}", "onBattles {}"},
      {"playersShips", "{}", "onPlayerShips {}"},
      {"pvpReadySet", "{}", "onPvpReady {}"},
      {"randomPlayers", "{}", "onRandomPlayers {}"},
      {"rndPlayers", "{}", "onRndPlayers {}"},
      {"chats", "{}", "onChats {}"},
      {"chatMessage", "{}", "onChatMessage {}"},
      {"sentChatMessage", "{}", "onSentChatMessage {}"},
      {"chatMessages", "{}", "onChatMessages {}"},
      {"openedChat", "{}", "onOpenedChat {}"},
      {"scoreUpdated", "{}", "onScoreUpdated {}"},
      {"scores", "{}", "onScores {}"},
      {"clubCreated", "{}", "onClubCreated {}"},
      {"clubJoined", "{}", "onClubJoined {}"},
      {"clubsData", "{}", "onClubsData {}"},
      {"clubDataSet", "{}", "onClubDataSet {}"},
      {"clubLeft", "{}", "onClubLeft {}"},
      {"userDetails", "{}", "onUserDetails {}"},
      {"groupChatJoined", "{}", "groupChatJoined {}"},
      {"groupChatMessage", "{}", "groupChatMessage {}"},
      {"groupChatLeft", "{}", "groupChatLeft {}"},
      {"groupChatHistory", "{}", "groupChatHistory {}"},
      {"showMessage", R"({"title":"T"})", ""},
      {"reportInterest", "{}", ""},
      {"getRandomPlayers", "{}", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + c.payload);
    // Cleared per row, so that an event which reaches no operation gives an empty text and not the
    // previous row's record.
    sink.calls.clear();
    // The event is queued by the script and handled in the frame that follows; without the step
    // the sink would have heard nothing yet.
    socket().deliver(c.event, decode(c.payload));
    frame();
    std::string heard;
    // With the separator, an event that reached two operations would show both in the failure
    // message, in order.
    for (const auto& call : sink.calls) heard += (heard.empty() ? "" : "; ") + call.op + " " + encode(call.arg);
    // An empty expectation covers three situations: the payload failed validation, the name has no
    // handler (reportInterest, getRandomPlayers), or the event is handled without the sink, as
    // showMessage is.
    EXPECT_EQ(heard, c.heard);
  }
}

// Follows the flag through both ways of losing it. The rejected answer comes first, while the flag
// is still false, so it shows that a userData without a code doesn't set it.
TEST_F(GameClientTest, LoggedInLastsFromAValidAnswerToALogoutOrADisconnect) {
  connectNow();
  test::LogCapture log;
  socket().deliver("loggedIn", decode(R"({"userData":{"userid":"u"}})"));
  frame();
  EXPECT_FALSE(client->isLoggedIn());
  EXPECT_TRUE(log.containsFrom(kLogger, "Incorrect userData", LogLevel::Error));
  socket().deliver("loggedIn", decode(R"({"userData":{"userid":"u","code":"C"}})"));
  frame();
  EXPECT_TRUE(client->isLoggedIn());
  socket().deliver("loggedOut", decode("{}"));
  frame();
  EXPECT_FALSE(client->isLoggedIn());
  // Logs in a second time because the logout has cleared the flag, and the disconnect has to be
  // tried from the logged-in state.
  socket().deliver("loggedIn", decode(R"({"userData":{"userid":"u","code":"C"}})"));
  frame();
  // Fatal on purpose of the logic: if the flag were already false here, the check after the drop
  // would hold without the disconnect having done anything.
  ASSERT_TRUE(client->isLoggedIn());
  socket().drop();
  frame();
  EXPECT_FALSE(client->isLoggedIn());
  EXPECT_TRUE(client->isOffline());
  // The sink has heard the logins and the logout before this, so just the last entry is compared.
  EXPECT_EQ(sink.calls.back().op, "onDisconnect");
}

// The order can't be read from the records afterwards, since the sink and the socket keep separate
// lists. The hook solves this by copying the socket's list while the sink operation is running.
TEST_F(GameClientTest, AnotherDevicesLoginIsAnsweredWithLogoutBeforeTheSinkHears) {
  connectNow();
  std::vector<std::string> sentBefore;
  sink.onCall = [&](const std::string& op) {
    if (op == "onLoggedInOtherDevice") {
      // Reads the list without clearing it. Had the logout been sent after the sink was told, the
      // copy would be empty and the comparison below would fail.
      for (const auto& m : socket().sent) sentBefore.push_back(m.name + " " + encode(m.payload));
    }
  };
  socket().deliver("loggedInOtherDevice", Value::table());
  frame();
  EXPECT_EQ(sentBefore, std::vector<std::string>{"logout {}"});
}

// One long script in which the steps build on each other: idle, timed out, connected, dropped by
// the other side, connected again, disconnected by the client. The number of sockets tells at each
// stage whether a connection was made anew or reused.
TEST_F(GameClientTest, TheConnectionsLifeCycle) {
  test::LogCapture log;
  // This question has a side effect: with no connection present it creates one through the
  // factory, which is why the next line finds one socket.
  EXPECT_TRUE(client->isOffline()) << "before any connect";
  ASSERT_EQ(sockets.size(), 1u) << "a connection object is left behind";
  EXPECT_FALSE(client->getConnection()->isLoopRunning()) << "without starting it";
  EXPECT_EQ(socket().connects(), 0);
  // Dropped means not kept for later either: the socket's list stays empty, and no message waits
  // for a connection.
  client->getServerTimestamp();
  EXPECT_TRUE(socket().sent.empty()) << "a call before the first connect is dropped";

  // An attempt that times out: logged, reported, dropped.
  ASSERT_TRUE(client->connect());
  EXPECT_EQ(socket().url(), "wss://game.example:8001");
  // 40 frames of 0.25 make 10, the configured connect_timeout. Changing either the step or the
  // setting requires changing this count.
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_EQ(sink.ops(), std::vector<std::string>{"onConnect"});
  EXPECT_EQ(sink.calls[0].arg, Value(false));
  EXPECT_TRUE(log.containsFrom(kLogger, "GameClient:_connect error[Connection timed out]", LogLevel::Error));
  // getConnection() gives back nothing here and creates nothing, unlike isOffline(), so it can be
  // asked without disturbing the count of sockets.
  EXPECT_FALSE(client->getConnection()) << "dropped";
  // The socket is still reachable because the fixture shares its ownership, although the client
  // has let its connection go.
  EXPECT_EQ(socket().closes(), 1);

  // The next connect makes a new one; a success binds every handler.
  sink.calls.clear();
  ASSERT_TRUE(client->connect());
  ASSERT_EQ(sockets.size(), 2u);
  socket().acceptConnection();
  frame();
  EXPECT_EQ(sink.ops(), std::vector<std::string>{"onConnect"});
  EXPECT_EQ(sink.calls[0].arg, Value(true));
  // Handlers are counted on the socket after the success, and the number must equal the binding
  // table, which is already known to hold no name twice.
  EXPECT_EQ(socket().handlerCount(), GameClient::bindings().size());
  // A refused connect leaves the running connection alone: it returns false, logs at Info and
  // doesn't tell the sink, whose record still holds the single onConnect.
  EXPECT_FALSE(client->connect()) << "already connected";
  EXPECT_TRUE(log.containsFrom(kLogger, "Socket already connected.", LogLevel::Info));
  EXPECT_EQ(sink.calls.size(), 1u);

  // A disconnect notice keeps the connection, which the next connect reuses and binds again.
  auto connection = client->getConnection();
  socket().drop();
  frame();
  EXPECT_TRUE(client->isOffline());
  EXPECT_EQ(client->getConnection(), connection);
  sink.calls.clear();
  ASSERT_TRUE(client->connect());
  EXPECT_EQ(sockets.size(), 2u);
  // Both attempts are counted on the same socket, which shows that the second went over the kept
  // connection.
  EXPECT_EQ(socket().connects(), 2);
  socket().acceptConnection();
  frame();
  EXPECT_EQ(sink.ops(), std::vector<std::string>{"onConnect"});
  // An event is delivered after the reconnect to show that the handlers work on the reused
  // connection and not just that the attempt succeeded.
  socket().deliver("currentTime", decode(R"({"date_ts":5})"));
  frame();
  EXPECT_EQ(sink.ops().back(), "onServerTimestamp");

  // disconnect() drops it; calls after it are dropped.
  client->disconnect();
  // Must come before the isOffline() below, which would create a new connection and make this
  // check fail.
  EXPECT_FALSE(client->getConnection());
  EXPECT_TRUE(client->isOffline());
  EXPECT_EQ(sockets.size(), 3u) << "asking made a new, idle one";
  // socket() now names the third, idle one, so this shows that an unconnected replacement doesn't
  // send either.
  client->getServerTimestamp();
  EXPECT_TRUE(socket().sent.empty());
}

// The client has one place for a temporary sink, not a stack: a second setTempSync replaces the
// first, and resetSync returns to the sink given at construction.
TEST_F(GameClientTest, TemporarySinksAndTheRealOne) {
  connectNow();
  // These live on the test's stack while the client lives in the fixture and outlasts them. The
  // resetSync() near the end takes b out of use before both are destroyed.
  RecordingSink a, b;
  // Uses an event whose handler passes it on to a single operation, so each hear() adds exactly
  // one record to whichever sink is current.
  auto hear = [&] {
    socket().deliver("statePushed", Value::table());
    frame();
  };
  client->resetSync();
  hear();
  EXPECT_EQ(sink.calls.size(), 1u) << "resetSync alone changes nothing";
  client->setTempSync(&a);
  client->setTempSync(&b);
  hear();
  EXPECT_EQ(b.calls.size(), 1u);
  EXPECT_TRUE(a.calls.empty());
  client->resetSync();
  hear();
  // One record from the first hear() and one from the last; the middle one went to b alone.
  EXPECT_EQ(sink.calls.size(), 2u) << "back to the real sink, not to the first temporary one";
  EXPECT_TRUE(a.calls.empty());
}

// The message goes to the platform's dialog and not through the sink. A recording bridge stands in
// for the dialog, and its arguments are compared as JSON: title, message, then a list of button
// texts.
TEST_F(GameClientTest, ShowMessageIsANativeDialogWhereThePlatformHasOne) {
  auto dialogs = std::make_shared<RecordingBridge>();
  // The bridge is offered under its platform-specific name first and the aliases are installed
  // after it, both before any message is delivered.
  PlatformBridges::offer("DialogBridge.ios", dialogs);
  PlatformBridges::installAliases();
  connectNow();
  socket().deliver("showMessage", decode(R"({"title":"Maintenance","message":"Back soon"})"));
  // A payload with just a button shows the defaults: title and message become empty texts, and
  // "Fine" replaces the default "OK".
  socket().deliver("showMessage", decode(R"({"button":"Fine"})"));
  // An empty payload shows no dialog, so three deliveries lead to two recorded calls.
  socket().deliver("showMessage", Value());
  frame();
  // Fatal, because the lines below index both entries.
  ASSERT_EQ(dialogs->calls.size(), 2u);
  EXPECT_EQ(dialogs->calls[0].operation, "showDialog");
  EXPECT_EQ(encode(Value::list(std::vector<Value>(dialogs->calls[0].args))), R"(["Maintenance","Back soon",["OK"]])");
  EXPECT_EQ(encode(Value::list(std::vector<Value>(dialogs->calls[1].args))), R"(["","",["Fine"]])");
  EXPECT_TRUE(sink.calls.empty());
}

}  // namespace
}  // namespace kelmora
