#pragma once
// The game's client of the game server, one per game: the sync controller builds it with itself
// as the sink, and the rest of the game reaches the server through it.
//
// It owns the current connection (SIOConnection), made from config.game.server (url,
// connect_timeout) when first needed and dropped at every disconnect(); making one starts
// nothing. Every call operation builds its record and sends it under the call's name
// (ServerCalls); a few are validated first and not sent when they fail. After every successful
// connect it binds a handler for every event of the vocabulary (bindings()), and each handler
// hands the event to one operation of the sink that is current when it arrives (NetSync). The
// PvP, PvP-leaderboard and colony calls come from the three extensions it includes, which enter
// their names and bindings when a client is built.
//
// What the client does with each event, and what the sink gets:
//   result of an attempt     onConnect(success); a failure or a timeout is logged
//                            ("GameClient:_connect error[...]"), reported, and then the client
//                            disconnects, so the next connect() makes a new connection
//   disconnect notice        logged in cleared, onDisconnect()
//   "credentials"            validated; onCreds(the payload as received), else onInvalidCreds()
//   "loggedIn"               validated; logged in, onLoggedIn(the validation result with
//                            stateSignature and config copied beside `data`), else only logged
//   "error", "err"           validated (else dropped); "InvalidLoginData" and "InvalidCreds" warn
//                            and reach onInvalidLoginData / onInvalidCreds, any other type onError
//   "loggedInOtherDevice"    "logout" sent first, then onLoggedInOtherDevice
//   "loggedOut"              logged in cleared, onLoggedOut
//   "showMessage"            a native dialog (title, message, one button, "OK" by default) where
//                            the platform has the dialog bridge; the sink hears nothing
//   "friends"                validated; onFriends(the list, entries reduced), else onError(message)
//   "friendState"            validated; onFriendState(the reduced record), else only logged
//   "notifications"          every entry's `payload` text decoded into its record, then
//                            onNotifications; a payload without a list is ignored
//   every other event        its one sink operation, with the payload as received
// The events "reportInterest" and "getRandomPlayers" of the vocabulary are never bound.
//
// Calls made while no connection runs its pump are dropped (logged) by the connection; nothing
// is queued. Offline is "not connected".

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kelmora/foundation/network/ColonyClient.h"
#include "kelmora/foundation/network/LeaderboardsClient.h"
#include "kelmora/foundation/network/NetSync.h"
#include "kelmora/foundation/network/PvpClient.h"
#include "kelmora/foundation/network/ServerDataValidator.h"
#include "kelmora/foundation/system/SocketClient.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class SIOConnection;

class GameClient : public Object, public PvpClient, public LeaderboardsClient, public ColonyClient {
  KEL_CLASS(GameClient, "kelmora.network.GameClient", Object)
 public:
  using Handler = std::function<void(GameClient& client, const Value& payload)>;
  // The messages a group-chat history request asks for.
  static constexpr int MESSAGE_COUNT_TO_GET = 15;
  // The kinds of a direct push.
  struct PUSH_TYPES {
    static constexpr int CHAT_MESSAGE = 1;
    static constexpr int ADD_FRIEND = 2;
    static constexpr int INVITE_TO_CLUB = 3;
  };

  // The sink must outlive the client (the sync controller owns its client). Opens nothing and
  // reads no configuration, so it may run before the configuration environment is chosen.
  explicit GameClient(NetSync* sink);
  ~GameClient() override;

  // --- life cycle ---
  // False ("Socket already connected.") while connected; else starts an attempt and gives true.
  bool connect();
  // Closes the connection, clears logged in and drops the connection.
  void disconnect();
  bool isOffline();
  bool isLoggedIn() const { return _isLoggedIn; }
  // Events go to this sink from now on; the first call keeps the real sink for resetSync().
  void setTempSync(NetSync* sink);
  // Events go to the kept real sink again; nothing when none is kept.
  void resetSync();
  // The sink that receives events now.
  NetSync& getSync() const { return *_netSync; }
  // Where new connections get their socket client (the platform's by default; tests script one).
  void setSocketFactory(SocketClientFactory factory) { _socketFactory = std::move(factory); }
  // The connection held now, or null.
  const std::shared_ptr<SIOConnection>& getConnection() const { return _socket; }

  // The event names bound after every successful connect, with their handlers: the base
  // vocabulary's, then each extension's.
  static const std::vector<std::pair<std::string, Handler>>& bindings();
  // Enters (or replaces) the handler of one event.
  static void bind(const std::string& event, Handler handler);

  // --- the calls the game sends ---
  // "register" (a word C++ keeps for itself): the device id and the platform id ("ios" on a
  // platform without one).
  void registerDevice();
  // The secret is sent only here; an empty user id or secret sends nothing and reaches
  // onInvalidCreds(). Empty checksums are left out.
  void login(const Value& userId, const Value& secret, const Value& configChecksum = {},
             const Value& stateChecksum = {});
  // Sends the record as "login" with isRelogin true.
  void relogin(const Value& data);
  void pullState();
  // state: the save document as stored (Base64); checksum: its sidecar's. Taken by value: a
  // document of megabytes handed over with std::move is sent without a copy.
  void pushState(Value state, Value checksum);
  void getServerTimestamp();
  // Not sent (logged) when a field is missing or empty, the name among them.
  // `proof` is the network's own token for the uid, which the server checks before linking.
  void connectSocnet(const Value& network, const Value& uid, const Value& uname, const Value& force = {},
                     const Value& proof = {});
  void reportSocFriends(const Value& network, const Value& uids);
  void getFriends();
  // The user ids are sent sorted; filters: dotted paths into the save document.
  void getPlayerStates(const Value& players, const Value& filters);
  void getNotifications();
  void dismissNotifications(const Value& ids);
  // The payload record travels as its JSON text.
  void postNotification(const Value& type, const Value& receiverid, const Value& payload);
  void sendRedeemCode(const Value& code);
  void registerRemoteNotification(const Value& token);
  // category: 0 own shelf (with the own user id), 1 friends, 2 random (with the amount).
  void getMarketplaceList(const Value& category, const Value& amount, const Value& user);
  void submitMarketplaceSlot(const Value& item, const Value& price, const Value& amount, const Value& position);
  // False when the connection did not send it (offline): no answer will come.
  bool buyMarketplaceSlot(const Value& slot, const Value& position);

  // --- offered, and sent by nothing in the game ---
  void addFriend(const Value& userid);
  void removeFriend(const Value& userid);
  void cleanMarketplaceSlots(const Value& items);
  // Not sent when the user id is missing or empty: onError(message) instead.
  void getFriendState(const Value& userId);
  void getRandomPlayers(const Value& type, const Value& number, const Value& interest);
  void getRndPlayers(const Value& number, const Value& type, const Value& location, const Value& genders);
  void reportInterest(const Value& data);
  void setScore(const Value& level, const Value& score);
  void getScores(const Value& userids);
  void getChats();
  void openChat(const Value& friendId);
  void getChatMessages(const Value& chatId, const Value& maxMessages, const Value& timestamp);
  void sendChatMessage(const Value& id, const Value& message, const Value& customData);
  void sendPush(const Value& receiverid, const Value& type);
  void sendPushv1(const Value& receiverid, const Value& type);
  void getUserDetails(const Value& userId);
  void createClub(const Value& clubName, const Value& clubDesc, const Value& clubBillboard);
  void joinClub(const Value& clubName);
  // The list when the first argument is one, else the arguments as the list.
  void getClubsData(const Args& clubs);
  void setClubData(const Value& clubId, const Value& description, const Value& billboard);
  void leaveClub(const Value& clubId);
  void joinGroupChat(const Value& clubId);
  void leaveGroupChat(const Value& chatId);
  void postGroupChat(const Value& chatId, const Value& message, const Value& data);
  void getGroupChatHistory(const Value& chatId, const Value& timeStamp);

  // A sorted copy of a list of ids (texts before numbers, each kind in order).
  static Value sortedIds(const Value& list);

  // Used by the handlers: "logout" (before the sink hears that another device logged in).
  void sendLogout();
  void setLoggedIn(bool loggedIn) { _isLoggedIn = loggedIn; }
  const ServerDataValidator& validator() const { return *_dataValidator; }

 protected:
  void sendCall(const char* name, Value record) override;

 private:
  SIOConnection& connection();
  // sendCall that tells whether the connection sent it.
  bool send(const char* name, const Value& record);
  void onConnectResult(const SIOConnection* origin, bool failed, const std::string& message);
  void onDisconnected(const SIOConnection* origin);
  void bindHandlers();
  void relogin(const Value& data, bool isRelogin);

  std::shared_ptr<SIOConnection> _socket;
  NetSync* _netSync;
  NetSync* _realSync = nullptr;
  bool _isLoggedIn = false;
  std::shared_ptr<ServerDataValidator> _dataValidator;
  SocketClientFactory _socketFactory;
  // Lets the connection's callbacks tell whether this client still lives.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kelmora
