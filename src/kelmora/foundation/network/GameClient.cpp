/*
 * Links the game to its server in both directions. Outgoing methods build a record, some put it
 * through the validator first, and pass it to sendCall or send, which emit it on a connection made
 * at first need. Incoming events go through one binding table, shared by all clients and copied
 * onto a connection once it is up; some handlers validate or unpack the payload, and nearly all
 * report to the current NetSync. The connection's callbacks first test a weak token, so that a
 * late one does not touch a destroyed client.
 */
#include "kelmora/foundation/network/GameClient.h"

#include <algorithm>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/ServerCalls.h"
#include "kelmora/foundation/network/ServerEvents.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/SIOConnection.h"
#include "kelmora/foundation/system/System.h"
#include "platform/core/Assert.h"
#include "platform/core/Json.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.network.GameClient");

using C = ServerCalls::CALL;
using E = ServerEvents::EVENT;

// Where events go when a client is built without a sink: nowhere.
NetSync& nowhere() {
  static NetSync sink;
  return sink;
}

}  // namespace

// Returns a new list and leaves the one passed in as it was; anything but a table comes back
// unchanged, so an absent value stays absent. Strings come before numbers: {3, "b", 1, "a"} gives
// {"a", "b", 1, 3}. Strings compare as text, so "10" precedes "9".
Value GameClient::sortedIds(const Value& list) {
  if (!list.isTable()) return list;
  std::vector<Value> items;
  for (std::size_t i = 1; i <= list.len(); ++i) items.push_back(list[static_cast<int>(i)]);
  std::stable_sort(items.begin(), items.end(), [](const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) return a.asNumber() < b.asNumber();
    if (a.isString() && b.isString()) return a.asString() < b.asString();
    return a.isString() && !b.isString();
  });
  return Value::list(std::move(items));
}

namespace {

// The record of the named fields, absent ones left out, in this order.
Value fields(std::initializer_list<std::pair<const char*, Value>> entries) {
  Value record = Value::table();
  for (const auto& [name, value] : entries) {
    // A nil field is left out rather than sent as an empty one: getMarketplaceList with a nil user
    // sends just "amount" and "type".
    if (!value.isNil()) record.set(name, value);
  }
  return record;
}

std::vector<std::pair<std::string, GameClient::Handler>>& bindingTable() {
  static std::vector<std::pair<std::string, GameClient::Handler>> table;
  return table;
}

// A handler that hands the payload to one sink operation.
template <void (NetSync::*Op)(const Value&)>
GameClient::Handler forward() {
  // The sink is asked for at each event and not when the handler is made, so setTempSync takes
  // effect on a live connection without binding again.
  return [](GameClient& client, const Value& payload) { (client.getSync().*Op)(payload); };
}

// The sink gets nil when the payload fails its check here, whereas onServerError passes the
// server's record to the same operation. A payload that passes goes on as it came, not as
// result["data"].
void onCredentials(GameClient& client, const Value& payload) {
  Value result = client.validator().validate(payload, ServerEvents::CREDS());
  if (!result["status"].asBool()) {
    client.getSync().onInvalidCreds(Value());
    log->error("Incorrect credentials");
    return;
  }
  client.getSync().onCreds(payload);
}

// A payload that fails its check is logged and goes no further: the flag keeps its value and the
// sink hears nothing. Otherwise the flag is set before the report, so the sink already finds the
// client logged in.
void onLoggedIn(GameClient& client, const Value& payload) {
  Value result = client.validator().validate(payload, ServerEvents::LOGGEDIN());
  if (!result["status"].asBool()) {
    log->error("Incorrect userData");
    return;
  }
  client.setLoggedIn(true);
  const Value schema = ServerEvents::LOGGEDIN();
  const Value data = result["data"];
  // The schema gives each field's name in the payload. These two are lifted from the data to the
  // top of the result, beside "status" and "data", under that name; one that is absent is not
  // added.
  for (const char* key : {"STATE_SIGNATURE", "CONFIG"}) {
    const Value name = schema[key]["NAME"];
    if (!data[name].isNil()) result.set(name, data[name]);
  }
  client.getSync().onLoggedIn(result);
}

// Bound to two events, ERROR and ERR. A record that fails its check is dropped without a log line.
// Of the rest, "InvalidLoginData" and "InvalidCreds" each have a sink operation of their own and
// any other type goes to onError, so one error is reported once.
void onServerError(GameClient& client, const Value& payload) {
  Value result = client.validator().validate(payload, ServerEvents::ERROR());
  if (!result["status"].asBool()) return;
  const Value record = result["data"];
  const std::string type = record["type"].asString();
  if (type == "InvalidLoginData" || type == "InvalidCreds") {
    log->warn("Credentials have been removed! The client should register again!");
    if (type == "InvalidLoginData") {
      client.getSync().onInvalidLoginData(record);
    } else {
      client.getSync().onInvalidCreds(record);
    }
    return;
  }
  client.getSync().onError(record);
}

// Answers with a logout before telling the sink. The logged-in flag is left alone here: it falls
// when the LOGGEDOUT event arrives or the connection ends.
void onLoggedInOtherDevice(GameClient& client, const Value& payload) {
  client.sendLogout();
  client.getSync().onLoggedInOtherDevice(payload);
}

void onLoggedOut(GameClient& client, const Value& payload) {
  client.setLoggedIn(false);
  client.getSync().onLoggedOut(payload);
}

// Goes to the platform's dialog and not to the sink. Without a dialog bridge, or with a payload
// that is no table, nothing is shown. A field that is not a string takes its fallback, so a
// missing "button" gives "OK".
void onShowMessage(GameClient&, const Value& payload) {
  if (!payload.isTable() || !PlatformBridges::has(PlatformBridges::DIALOGS)) return;
  auto text = [&](const char* key, const char* fallback) {
    const Value v = payload[key];
    return v.isString() ? v : Value(fallback);
  };
  PlatformBridges::call(PlatformBridges::DIALOGS, "showDialog",
                        {text("title", ""), text("message", ""), Value::list({text("button", "OK")})});
}

void onFriends(GameClient& client, const Value& payload) {
  Value result = client.validator().validate(payload, ServerEvents::FRIENDS());
  if (!result["status"].asBool()) {
    client.getSync().onError(result["msg"]);
    return;
  }
  // The entries of the record passed in are by now their reduced copies.
  client.getSync().onFriends(payload["list"]);
}

void onFriendState(GameClient& client, const Value& payload) {
  Value result = client.validator().validate(payload, ServerEvents::FRIEND_STATE());
  if (!result["status"].asBool()) {
    log->error("invalid friend state data");
    return;
  }
  client.getSync().onFriendState(result["data"]);
}

// Each entry's "payload" travels as JSON text, the way postNotification encodes it. It is decoded
// inside the entry, so the sink finds the decoded values in the same payload it is handed. An
// entry without text there is left as it is; a message without a list is dropped.
void onNotifications(GameClient& client, const Value& payload) {
  const Value list = payload["list"];
  if (!list.isTable()) return;
  list.tablePtr()->forEach([](const Value&, const Value& entry) {
    const Value text = entry["payload"];
    if (text.isString()) entry.set("payload", json::decode(text.asString()));
  });
  client.getSync().onNotifications(payload);
}

void enterBaseBindings() {
  GameClient::bind(E::CREDS, onCredentials);
  GameClient::bind(E::LOGGEDIN, onLoggedIn);
  GameClient::bind(E::ERROR, onServerError);
  GameClient::bind(E::ERR, onServerError);
  GameClient::bind(E::LOGGEDIN_OTHER_DEVICE, onLoggedInOtherDevice);
  GameClient::bind(E::LOGGEDOUT, onLoggedOut);
  GameClient::bind(E::SHOW_MESSAGE, onShowMessage);
  GameClient::bind(E::STATE, forward<&NetSync::onStatePulled>());
  GameClient::bind(E::STATE_PUSHED, forward<&NetSync::onStatePushed>());
  GameClient::bind(E::SERVER_TIMESTAMP, forward<&NetSync::onServerTimestamp>());
  GameClient::bind(E::REDEEM_CODE, forward<&NetSync::onRedeemCode>());
  GameClient::bind(E::CONNECTED_SOCNET, forward<&NetSync::onConnectedSocnet>());
  GameClient::bind(E::RELOGIN_SOCNET, forward<&NetSync::onReloginSocnet>());
  GameClient::bind(E::SOC_FRIENDS_REPORTED, forward<&NetSync::onSocFriendsReported>());
  GameClient::bind(E::FRIENDS, onFriends);
  GameClient::bind(E::FRIEND_STATE, onFriendState);
  GameClient::bind(E::FRIEND_ADDED, forward<&NetSync::onFriendAdded>());
  GameClient::bind(E::FRIEND_REMOVED, forward<&NetSync::onFriendRemoved>());
  GameClient::bind(E::PLAYER_STATES, forward<&NetSync::onPlayerStates>());
  GameClient::bind(E::NOTIFICATIONS, onNotifications);
  GameClient::bind(E::NOTIFICATION_POSTED, forward<&NetSync::onNotificationPosted>());
  GameClient::bind(E::NOTIFICATIONS_DISMISSED, forward<&NetSync::onNotificationsDismissed>());
  GameClient::bind(E::MARKET_LIST, forward<&NetSync::onMarketplaceList>());
  GameClient::bind(E::MARKET_SLOT_SUBMITTED, forward<&NetSync::onMarketplaceSlotSubmitted>());
  GameClient::bind(E::MARKET_SLOT_BOUGHT, forward<&NetSync::onMarketplaceSlotBought>());
  GameClient::bind(E::MARKET_SLOT_SOLD, forward<&NetSync::onMarketplaceSlotSold>());
  GameClient::bind(E::MARKET_SLOT_CLEANED, forward<&NetSync::onMarketplaceSlotCleaned>());
  GameClient::bind(E::RANDOM_PLAYERS, forward<&NetSync::onRandomPlayers>());
  GameClient::bind(E::RND_PLAYERS, forward<&NetSync::onRndPlayers>());
  GameClient::bind(E::CHATS, forward<&NetSync::onChats>());
  GameClient::bind(E::CHAT_MESSAGE, forward<&NetSync::onChatMessage>());
  GameClient::bind(E::SENT_CHAT_MESSAGE, forward<&NetSync::onSentChatMessage>());
  GameClient::bind(E::CHAT_MESSAGES, forward<&NetSync::onChatMessages>());
  GameClient::bind(E::OPENED_CHAT, forward<&NetSync::onOpenedChat>());
  GameClient::bind(E::SCORE_UPDATED, forward<&NetSync::onScoreUpdated>());
  GameClient::bind(E::SCORES, forward<&NetSync::onScores>());
  GameClient::bind(E::CLUB_CREATED, forward<&NetSync::onClubCreated>());
  GameClient::bind(E::CLUB_JOINED, forward<&NetSync::onClubJoined>());
  GameClient::bind(E::CLUBS_DATA, forward<&NetSync::onClubsData>());
  GameClient::bind(E::CLUB_DATA_SET, forward<&NetSync::onClubDataSet>());
  GameClient::bind(E::CLUB_LEFT, forward<&NetSync::onClubLeft>());
  GameClient::bind(E::USER_DETAILS, forward<&NetSync::onUserDetails>());
  GameClient::bind(E::GROUP_CHAT_JOINED, forward<&NetSync::groupChatJoined>());
  GameClient::bind(E::GROUP_CHAT_MESSAGE, forward<&NetSync::groupChatMessage>());
  GameClient::bind(E::GROUP_CHAT_LEFT, forward<&NetSync::groupChatLeft>());
  GameClient::bind(E::GROUP_CHAT_HISTORY, forward<&NetSync::groupChatHistory>());
}
}  // namespace

const std::vector<std::pair<std::string, GameClient::Handler>>& GameClient::bindings() { return bindingTable(); }

// Replaces the handler of a known event and appends a new one, so an event has one entry however
// many clients are built. A change reaches a client when its handlers are next bound, after a
// successful connection.
void GameClient::bind(const std::string& event, Handler handler) {
  auto& table = bindingTable();
  for (auto& entry : table) {
    if (entry.first == event) {
      entry.second = std::move(handler);
      return;
    }
  }
  table.emplace_back(event, std::move(handler));
}

GameClient::GameClient(NetSync* sink) : _netSync(sink), _dataValidator(std::make_shared<ServerDataValidator>()) {
  KEL_ASSERT(sink, "NetSync is missing!");
  // Should the assertion return, a missing sink is replaced here, so the handlers need no null
  // test.
  if (!_netSync) _netSync = &nowhere();
  // The order counts: an include below that binds one of the base events again takes it over.
  enterBaseBindings();
  PvpClient::include();
  LeaderboardsClient::include();
  ColonyClient::include();
}

// A connection that outlives its client (a pump step holds it) reports to no one: its callbacks
// hold the client's token only weakly.
GameClient::~GameClient() = default;

// --- life cycle ---------------------------------------------------------------------------------

SIOConnection& GameClient::connection() {
  // Made on first need, so even isOffline on a new client creates a connection. The address and
  // time-out are read from the configuration at that moment; a change applies after disconnect has
  // dropped the present one.
  if (!_socket) {
    const Value server = config()["game"]["server"];
    _socket = SIOConnection::create(server["url"], server["connect_timeout"], _socketFactory ? _socketFactory() : nullptr);
    std::weak_ptr<bool> alive = _alive;
    // Kept for comparison only: the address tells onDisconnected which connection is reporting and
    // is not dereferenced. A shared pointer here would let the connection keep itself alive
    // through its own callback.
    const SIOConnection* origin = _socket.get();
    _socket->setOnDisconnectCb([this, alive, origin] {
      if (!alive.expired()) onDisconnected(origin);
    });
  }
  return *_socket;
}

// False means a connection was already up, and the sink hears nothing. True means only that an
// attempt was started; its outcome arrives through onConnect.
bool GameClient::connect() {
  SIOConnection& socket = connection();
  if (socket.isConnected()) {
    log->info("Socket already connected.");
    return false;
  }
  std::weak_ptr<bool> alive = _alive;
  const SIOConnection* origin = &socket;
  socket.connect([this, alive, origin](bool failed, const std::string& message) {
    if (!alive.expired()) onConnectResult(origin, failed, message);
  });
  return true;
}

void GameClient::onConnectResult(const SIOConnection* origin, bool failed, const std::string& message) {
  if (failed) {
    log->error("GameClient:_connect error[" + message + "]");
    // The sink still sees the connection; it is gone when the report returns.
    getSync().onConnect(false);
    disconnect();
    return;
  }
  if (_socket && _socket.get() == origin) {
    // Handlers are bound before the sink is told, since the sink may send a call from onConnect
    // whose answer needs them.
    bindHandlers();
    getSync().onConnect(true);
    return;
  }
  // The connection was dropped while its attempt was under way.
  getSync().onConnect(false);
}

void GameClient::onDisconnected(const SIOConnection* origin) {
  // A notice of a connection dropped already has no one to tell.
  if (_socket.get() != origin) return;
  _isLoggedIn = false;
  getSync().onDisconnect();
}

void GameClient::bindHandlers() {
  std::weak_ptr<bool> alive = _alive;
  for (const auto& [event, handler] : bindings()) {
    // The connection gets its own copy, which stays valid when a later bind replaces the entry or
    // makes the table move.
    Handler h = handler;
    _socket->on(event, [this, alive, h](const Value& payload) {
      if (!alive.expired()) h(*this, payload);
    });
  }
}

void GameClient::disconnect() {
  // Kept alive until the end: this may run inside one of the connection's own callbacks.
  connection();
  std::shared_ptr<SIOConnection> socket = _socket;
  // A notice given while this call runs still matches _socket and reaches the sink; after the
  // reset below onDisconnected ignores it.
  socket->disconnect();
  _isLoggedIn = false;
  _socket.reset();
}

bool GameClient::isOffline() { return !connection().isConnected(); }

// The first call keeps the real sink, and later calls leave that alone: with A in place, setting
// B, then C, and calling resetSync once brings back A. A null sink silences the events meanwhile.
void GameClient::setTempSync(NetSync* sink) {
  if (!_realSync) _realSync = _netSync;
  _netSync = sink ? sink : &nowhere();
}

void GameClient::resetSync() {
  if (!_realSync) return;
  _netSync = _realSync;
  _realSync = nullptr;
}

// Drops the answer of emit; a caller that needs it uses send, as buyMarketplaceSlot does. This is
// also the way out for ColonyClient's calls.
void GameClient::sendCall(const char* name, Value record) { send(name, record); }

bool GameClient::send(const char* name, const Value& record) { return connection().emit(name, record); }

void GameClient::sendLogout() { sendCall(C::LOGOUT, Value::table()); }

// --- the calls the game sends -------------------------------------------------------------------

void GameClient::registerDevice() {
  System& system = System::instance();
  Value record = fields({{"deviceid", system.getDeviceId()}, {"platform", system.getPlatformId()}});
  Value result = validator().validate(record, ServerCalls::REGISTER());
  if (!result["status"].asBool()) {
    log->error("Incorrect registration data!");
    return;
  }
  // The validator's version of the record is sent, and not the one built above.
  sendCall(C::REGISTER, result["data"]);
}

void GameClient::login(const Value& userId, const Value& secret, const Value& configChecksum,
                       const Value& stateChecksum) {
  // The false keeps "isRelogin" out of the record: a first login and a renewed one are otherwise
  // the same call.
  relogin(fields({{"userid", userId}, {"secret", secret}, {"configChecksum", configChecksum},
                  {"stateChecksum", stateChecksum}}),
          false);
}

void GameClient::relogin(const Value& data) { relogin(data, true); }

void GameClient::relogin(const Value& data, bool isRelogin) {
  Value record = data.isTable() ? data : Value::table();
  if (isRelogin) record.set("isRelogin", true);
  Value result = validator().validate(record, ServerCalls::LOGIN());
  if (!result["status"].asBool()) {
    // Nothing is sent in this case; the sink is told through the operation used for refused
    // credentials, with nil for the record.
    getSync().onInvalidCreds(Value());
    return;
  }
  sendCall(C::LOGIN, result["data"]);
}

void GameClient::pullState() { sendCall(C::PULL_STATE, Value::table()); }

void GameClient::pushState(Value state, Value checksum) {
  // Set in place rather than through fields(): its list of pairs would copy the document twice.
  Value record = Value::table();
  if (!state.isNil()) record.set("data", std::move(state));
  if (!checksum.isNil()) record.set("checksum", std::move(checksum));
  sendCall(C::PUSH_STATE, std::move(record));
}

void GameClient::getServerTimestamp() { sendCall(C::SERVER_TIMESTAMP, Value::table()); }

void GameClient::connectSocnet(const Value& network, const Value& uid, const Value& uname, const Value& force,
                               const Value& proof) {
  Value record = fields({{"type", network}, {"uid", uid}, {"uname", uname}, {"force", force}, {"proof", proof}});
  Value result = validator().validate(record, ServerCalls::CONNECT_SOCNET());
  // Validation is a gate here: the record itself is sent, not result["data"]. A failure is logged
  // and the sink is not told. openChat, getChatMessages and sendChatMessage work the same way.
  if (!result["status"].asBool()) {
    log->error("Incorrect call data! Error:", result["msg"]);
    return;
  }
  sendCall(C::CONNECT_SOCNET, record);
}

void GameClient::reportSocFriends(const Value& network, const Value& uids) {
  sendCall(C::REPORT_SOC_FRIENDS, fields({{"type", network}, {"uids", uids}}));
}

void GameClient::getFriends() { sendCall(C::GET_FRIENDS, Value::table()); }

void GameClient::getPlayerStates(const Value& players, const Value& filters) {
  // Sorted, so that the same players asked for in another order give the same record; ids named
  // twice stay twice.
  sendCall(C::GET_PLAYER_STATES, fields({{"userids", sortedIds(players)}, {"filter", filters}}));
}

void GameClient::getNotifications() { sendCall(C::GET_NOTIFICATIONS, Value::table()); }

void GameClient::dismissNotifications(const Value& ids) { sendCall(C::DISMISS_NOTIFICATIONS, fields({{"ids", ids}})); }

void GameClient::postNotification(const Value& type, const Value& receiverid, const Value& payload) {
  // The payload goes as JSON text inside the record, the form onNotifications decodes.
  sendCall(C::POST_NOTIFICATION,
           fields({{"type", type}, {"receiverid", receiverid}, {"payload", Value(json::encode(payload))}}));
}

void GameClient::sendRedeemCode(const Value& code) { sendCall(C::REDEEM_CODE, fields({{"code", code}})); }

void GameClient::registerRemoteNotification(const Value& token) {
  System& system = System::instance();
  sendCall(C::REGISTER_REMOTE_NOTIFICATION,
           fields({{"deviceid", system.getDeviceId()},
                   {"platform", System::PLATFORM_ID()[Value(system.getPlatform())]},
                   {"token", token}}));
}

void GameClient::getMarketplaceList(const Value& category, const Value& amount, const Value& user) {
  sendCall(C::GET_MARKETPLACE_LIST, fields({{"userid", user}, {"amount", amount}, {"type", category}}));
}

void GameClient::submitMarketplaceSlot(const Value& item, const Value& price, const Value& amount,
                                       const Value& position) {
  sendCall(C::SUBMIT_MARKETPLACE_SLOT,
           fields({{"itemid", item}, {"price", price}, {"amount", amount}, {"position", position}}));
}

bool GameClient::buyMarketplaceSlot(const Value& slot, const Value& position) {
  // Uses send rather than sendCall so that the answer of emit reaches the caller. The outcome of
  // the purchase comes separately, as the MARKET_SLOT_BOUGHT event.
  return send(C::BUY_MARKETPLACE_SLOT, fields({{"slotid", slot}, {"position", position}}));
}

// --- offered, and sent by nothing in the game ---------------------------------------------------

void GameClient::addFriend(const Value& userid) { sendCall(C::ADD_FRIEND, fields({{"userid", userid}})); }

void GameClient::removeFriend(const Value& userid) { sendCall(C::REMOVE_FRIEND, fields({{"userid", userid}})); }

void GameClient::cleanMarketplaceSlots(const Value& items) {
  sendCall(C::CLEAN_MARKETPLACE_SLOTS, fields({{"slotids", items}}));
}

// A record that fails its check is reported to the sink through onError, where openChat and its
// like only log.
void GameClient::getFriendState(const Value& userId) {
  Value result = validator().validate(fields({{"userid", userId}}), ServerCalls::GET_FRIEND_STATE());
  if (!result["status"].asBool()) {
    getSync().onError(result["msg"]);
    return;
  }
  sendCall(C::GET_FRIEND_STATE, result["data"]);
}

void GameClient::getRandomPlayers(const Value& type, const Value& number, const Value& interest) {
  sendCall(C::GET_RANDOM_PLAYERS, fields({{"type", type}, {"number", number}, {"interest", interest}}));
}

void GameClient::getRndPlayers(const Value& number, const Value& type, const Value& location, const Value& genders) {
  sendCall(C::GET_RND_PLAYERS,
           fields({{"number", number}, {"type", type}, {"location", location}, {"genders", genders}}));
}

void GameClient::reportInterest(const Value& data) {
  sendCall(C::REPORT_INTEREST, data.isTable() ? data : Value::table());
}

void GameClient::setScore(const Value& level, const Value& score) {
  sendCall(C::SET_SCORE, fields({{"level", level}, {"score", score}}));
}

void GameClient::getScores(const Value& userids) { sendCall(C::GET_SCORES, fields({{"userids", userids}})); }

void GameClient::getChats() { sendCall(C::GET_CHATS, Value::table()); }

void GameClient::openChat(const Value& friendId) {
  Value record = fields({{"receiverid", friendId}});
  Value result = validator().validate(record, ServerCalls::OPEN_CHAT());
  if (!result["status"].asBool()) {
    log->error("Incorrect call data!", result["msg"]);
    return;
  }
  sendCall(C::OPEN_CHAT, record);
}

void GameClient::getChatMessages(const Value& chatId, const Value& maxMessages, const Value& timestamp) {
  Value record = fields({{"chatid", chatId}, {"messages_count", maxMessages}, {"messages_before_ts", timestamp}});
  Value result = validator().validate(record, ServerCalls::GET_CHAT_MESSAGES());
  if (!result["status"].asBool()) {
    log->error("Incorrect call data!", result["msg"]);
    return;
  }
  sendCall(C::GET_CHAT_MESSAGES, record);
}

void GameClient::sendChatMessage(const Value& id, const Value& message, const Value& customData) {
  // The message is turned into text whatever its type, so a number goes out as a string and the
  // field is present in each record.
  Value record = fields({{"chatid", id}, {"message", Value(message.toString())}, {"data", customData}});
  Value result = validator().validate(record, ServerCalls::SEND_CHAT_MESSAGE());
  if (!result["status"].asBool()) {
    log->error("Invalid data on sending chat message!", result);
    return;
  }
  sendCall(C::SEND_CHAT_MESSAGE, record);
}

void GameClient::sendPush(const Value& receiverid, const Value& type) {
  sendCall(C::SEND_PUSH, fields({{"receiverid", receiverid}, {"type", type}}));
}

void GameClient::sendPushv1(const Value& receiverid, const Value& type) {
  sendCall(C::SEND_PUSH_V1, fields({{"receiverid", receiverid}, {"type", type}}));
}

void GameClient::getUserDetails(const Value& userId) { sendCall(C::GET_USER_DETAILS, fields({{"userid", userId}})); }

void GameClient::createClub(const Value& clubName, const Value& clubDesc, const Value& clubBillboard) {
  sendCall(C::CREATE_CLUB, fields({{"name", clubName}, {"description", clubDesc}, {"billboard", clubBillboard}}));
}

void GameClient::joinClub(const Value& clubName) { sendCall(C::JOIN_CLUB, fields({{"clubid", clubName}})); }

void GameClient::getClubsData(const Args& clubs) {
  // Takes the ids either as separate arguments or as one list: ("a", "b") and ({"a", "b"}) send
  // the same record. When the first argument is a table the others are ignored; with no arguments
  // an empty list is sent.
  Value list = !clubs.empty() && clubs.front().isTable() ? clubs.front() : Value::list(std::vector<Value>(clubs));
  sendCall(C::GET_CLUBS_DATA, fields({{"clubids", list}}));
}

void GameClient::setClubData(const Value& clubId, const Value& description, const Value& billboard) {
  // The inner record exists even when both texts are nil, so "data" is then sent as an empty table
  // and not left out.
  sendCall(C::SET_CLUB_DATA,
           fields({{"clubid", clubId}, {"data", fields({{"description", description}, {"billboard", billboard}})}}));
}

void GameClient::leaveClub(const Value& clubId) { sendCall(C::LEAVE_CLUB, fields({{"clubid", clubId}})); }

void GameClient::joinGroupChat(const Value& clubId) {
  log->info("joinGroupChat", clubId);
  sendCall(C::JOIN_GROUP_CHAT, fields({{"clubid", clubId}}));
}

void GameClient::leaveGroupChat(const Value& chatId) {
  log->info("leaveGroupChat", chatId);
  sendCall(C::LEAVE_GROUP_CHAT, fields({{"chatid", chatId}}));
}

void GameClient::postGroupChat(const Value& chatId, const Value& message, const Value& data) {
  log->info("postGroupChat", chatId, message, data);
  sendCall(C::POST_GROUP_CHAT, fields({{"chatid", chatId}, {"message", message}, {"data", data}}));
}

void GameClient::getGroupChatHistory(const Value& chatId, const Value& timeStamp) {
  log->info("getGroupChatHistory", chatId, timeStamp);
  // The count is fixed at MESSAGE_COUNT_TO_GET, unlike in getChatMessages, where the caller
  // chooses it. Older messages are reached by passing a timestamp; a nil one leaves
  // "messages_before_ts" out.
  sendCall(C::GET_GROUP_CHAT_HISTORY,
           fields({{"chatid", chatId}, {"messages_before_ts", timeStamp}, {"messages_count", MESSAGE_COUNT_TO_GET}}));
}

}  // namespace kelmora
