#pragma once
// The game server's protocol: accounts, login sessions and save states behind the calls
// "register", "login", "logout", "pushState", "pullState" and "getCurrentTime"; PvP behind
// "setPvpReady", "getEnemies", "getPlayersShips", "startBattle", "saveBattle" and "getBattles";
// the PvP boards behind "getLeaderboard", "getLocalLeaderboard" and "getFriendsLeaderboard"; the
// social side behind "connectSocnet", "reportSocFriends", "getFriends", "getPlayersStates",
// "postNotification", "getNotifications" and "dismissNotifications"; the marketplace behind
// "getMarketPlaceList", "submitMarketPlaceSlot" and "buyMarketPlaceSlot" (with
// "marketplaceSlotSold" and "marketplaceSlotsCleaned" to sellers); the colony goods log and its
// boards behind "logColonyGoods" and "getColonyLeaderboard"; "redeemCode" and
// "registerRemoteNotification". Each is answered with the
// event the game expects. Every call that needs a login acts for the logged-in account alone:
// whose state, readiness, battle, position, friends or notifications it is comes from the login,
// never from the record.
//
// It knows nothing of sockets: the transport hands it connected peers and their events, and it
// answers through Peer::send. Calls of one peer arrive one at a time; calls of different peers may
// arrive on several threads at once. Peer::send must not block and must not call back into the
// server: a login sends while it holds the session lock.
//
// Refusals are "error" events {type, msg, call, property}: "InvalidLoginData" (a login record
// that is malformed or names no account: the device should register again), "InvalidCreds" (a
// wrong secret), "InvalidData" (a field of another call is missing, of the wrong type or out of
// range), "NotLoggedIn", "NoState" (a pull before any push), "UnknownBattle", "BattleExpired"
// and "BattleAlreadySaved" (a save of a battle that is not the caller's open one),
// "InvalidSocialProof" (the network did not confirm the identity, or the server has no check for
// that network), "NotAFriend" and "GiftTooSoon" (a gift refused), "PositionTaken" (an offer at
// a shelf position that holds an open one), "ServerBusy" (too many proofs
// are being checked; the call may be sent again), "UnknownCall" and "ServerError" (storage failed,
// an account or state could not be read, or a network's check could not be asked; nothing was
// changed).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "SocialVerifier.h"
#include "Storage.h"
#include "platform/core/Value.h"

namespace korvane::server {

using kelmora::Value;

class Peer {
 public:
  virtual ~Peer() = default;
  virtual std::uint64_t id() const = 0;
  virtual void send(std::string_view event, const Value& record) = 0;
  // A logged-in peer may send large messages (a state); one that is not, only small ones.
  virtual void admit(bool /*loggedIn*/) {}
};
using PeerPtr = std::shared_ptr<Peer>;

// The server configuration as sent at login: Base64 of its JSON, and the checksum of that text
// by the document rule (lower-case hex MD5 of the text with the document salt appended).
struct ServerConfig {
  std::string data;
  std::string checksum;
  // From the JSON text of a record; nothing when it is not one.
  static std::optional<ServerConfig> fromJson(std::string_view jsonText, std::string* error = nullptr);
  static std::optional<ServerConfig> fromFile(const std::string& path, std::string* error = nullptr);
};

// How battles run out and how the local boards group players.
struct PvpSettings {
  double battleSeconds = 200;        // the battle clock of an attack
  double battleMarginSeconds = 120;  // beyond it, before a battle never saved frees both players
  double localCellDegrees = 1;       // the side of the cells that the local boards group players by
};

// What other players may read of a state, and what a gift may hold and how often.
struct SocialSettings {
  // "getPlayersStates" serves these dotted paths of a friend's state and what lies beneath them.
  std::vector<std::string> statePaths = {"gameController.player.socialInfo"};
  // One gift per sender and receiver within this many seconds.
  double giftIntervalSeconds = 21600;
  // The most of one item a gift may hold.
  double giftMaxCount = 5;
  // The item ids a gift may hold; none, and every gift is refused.
  std::set<std::string> giftItems;

  // The items of the game's item catalogue (its JSON text, or the file) that a gift may hold: all
  // but those of the categories the game never offers as gifts (currencies, global and collectable
  // items, transport). Nothing when the catalogue is not a map of items.
  static std::optional<std::set<std::string>> giftItemsOf(std::string_view catalogueJson, std::string* error = nullptr);
  static std::optional<std::set<std::string>> giftItemsFromFile(const std::string& path, std::string* error = nullptr);
};

// What the marketplace takes, how long offers stay, and the redeem-code limits.
struct MarketSettings {
  // Shelf positions run from 1 to this (the game's most slots); listings hold at most this many.
  int maxSlots = 12;
  double maxAmount = 10000;   // the most goods one offer may hold
  double maxPrice = 1000000;  // the highest price in space cash
  // An open offer nobody bought is cleaned after this long; the notice of a cleaned offer, and a
  // sold offer, are kept this long after.
  double offerSeconds = 7 * 86400.0;
  double noticeSeconds = 90 * 86400.0;
  // The item ids that may be offered; none, and every offer is refused.
  std::set<std::string> items;
  // Refused redeem codes an account may try within the window before it must wait.
  int redeemRefusals = 10;
  double redeemWindowSeconds = 3600;
};

class GameServer {
 public:
  // Server time in seconds of the UTC epoch.
  using Clock = std::function<double()>;
  static double systemTime();

  // Without a verifier every social proof is refused.
  GameServer(Storage& storage, ServerConfig config, Clock clock = &GameServer::systemTime, PvpSettings pvp = {},
             SocialSettings social = {}, std::shared_ptr<SocialVerifier> verifier = nullptr, MarketSettings market = {});

  void connected(const PeerPtr& peer);
  void disconnected(const PeerPtr& peer);
  // One call with its record (nil counts as the empty record).
  void handle(const PeerPtr& peer, const std::string& call, const Value& record);

  // The user id a peer is logged in as, or "".
  std::string loggedInAs(const Peer& peer);

  // The document reduced to the dotted paths (a list of texts): each path that leads to a value
  // keeps that value under the same path; the rest is left out.
  static Value reduceDocument(const Value& document, const Value& paths);
  // Lower-case hex SHA-256 of the salt and the secret, as stored.
  static std::string hashSecret(const std::string& saltHex, const std::string& secret);

 private:
  struct Session {
    std::weak_ptr<Peer> peer;
    std::string userId;
  };
  using Handler = void (GameServer::*)(const PeerPtr&, const Value&);

  void onRegister(const PeerPtr& peer, const Value& record);
  void onLogin(const PeerPtr& peer, const Value& record);
  void onLogout(const PeerPtr& peer, const Value& record);
  void onPushState(const PeerPtr& peer, const Value& record);
  void onPullState(const PeerPtr& peer, const Value& record);
  void onGetCurrentTime(const PeerPtr& peer, const Value& record);
  void onGetPlayersStates(const PeerPtr& peer, const Value& record);
  void onSetPvpReady(const PeerPtr& peer, const Value& record);
  void onGetEnemies(const PeerPtr& peer, const Value& record);
  void onGetPlayersShips(const PeerPtr& peer, const Value& record);
  void onStartBattle(const PeerPtr& peer, const Value& record);
  void onSaveBattle(const PeerPtr& peer, const Value& record);
  void onGetBattles(const PeerPtr& peer, const Value& record);
  void onGetLeaderboard(const PeerPtr& peer, const Value& record);
  void onGetLocalLeaderboard(const PeerPtr& peer, const Value& record);
  void onGetFriendsLeaderboard(const PeerPtr& peer, const Value& record);
  void onConnectSocnet(const PeerPtr& peer, const Value& record);
  void onReportSocFriends(const PeerPtr& peer, const Value& record);
  void onGetFriends(const PeerPtr& peer, const Value& record);
  void onPostNotification(const PeerPtr& peer, const Value& record);
  void onGetNotifications(const PeerPtr& peer, const Value& record);
  void onDismissNotifications(const PeerPtr& peer, const Value& record);
  void onGetMarketPlaceList(const PeerPtr& peer, const Value& record);
  void onSubmitMarketPlaceSlot(const PeerPtr& peer, const Value& record);
  void onBuyMarketPlaceSlot(const PeerPtr& peer, const Value& record);
  void onLogColonyGoods(const PeerPtr& peer, const Value& record);
  void onGetColonyLeaderboard(const PeerPtr& peer, const Value& record);
  void onRedeemCode(const PeerPtr& peer, const Value& record);
  void onRegisterRemoteNotification(const PeerPtr& peer, const Value& record);

  // Sends to the account's device when it is online; false when it is not.
  bool sendTo(const std::string& userId, std::string_view event, const Value& record);
  // Cleans the offers gone stale and tells their sellers who are online; false on a storage
  // failure.
  bool cleanStaleOffers();

  // The account the peer acts for; "" (and the peer told) when its session ended meanwhile.
  std::string caller(const PeerPtr& peer, std::string_view call);
  bool isOnline(const std::string& userId);
  // The ship's name in the player's stored state, as the boards show it; nothing when the state
  // cannot be read.
  std::optional<std::string> shipName(const std::string& userId);
  void sendBoard(const PeerPtr& peer, std::string_view filter, const Board& board);

  void sendError(const PeerPtr& peer, std::string_view type, std::string_view msg, std::string_view call,
                 std::string_view property = {});
  Value stateSignature(const std::optional<StoredState>& state, bool clientHasState);
  // Whether the secret is the account's own or one of its further devices'; nothing when the
  // further ones cannot be read.
  std::optional<bool> secretMatches(const Account& account, const std::string& secret);
  // Whether the filter path lies at or beneath a path that others may read.
  bool mayRead(const std::string& path) const;

  Storage& storage_;
  ServerConfig config_;
  Clock clock_;
  PvpSettings pvp_;
  SocialSettings social_;
  std::shared_ptr<SocialVerifier> verifier_;
  MarketSettings market_;
  std::atomic<int> checksInFlight_{0};
  std::mutex m_;
  std::unordered_map<std::uint64_t, Session> sessions_;        // by peer id
  std::unordered_map<std::string, std::uint64_t> activePeer_;  // user id -> peer id
};

}  // namespace korvane::server
