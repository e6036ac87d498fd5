#pragma once
// What the layers below the game root ask of its sync controller: saves, the server's time, the
// game client and the player's account, the offline notice and the few server calls the colony
// makes. The sync controller implements it; the root installs it in the GameWorld.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace kelmora {
class GameClient;
}

namespace korvane {

class Credentials;

class SyncRequests {
 public:
  struct EVENTS {
    // Fired with the server's time record ({date_ts, ...}) whenever the sync hears it.
    static constexpr const char* TIMESTAMP_UPDATED = "timestamp_updated";
  };

  virtual ~SyncRequests() = default;
  // Saves now, when saving is possible.
  virtual void save() = 0;
  // The stored save document, decoded; nil when it does not read (missing, or failing its
  // checksum). Whatever is still being written goes first.
  virtual kelmora::Value readUserData() { return {}; }
  // Stores a whole save document: its "timestamp" becomes the game time, the text goes to the
  // disk with its checksum and to the server when the checksum moved.
  virtual void saveToUserData(kelmora::Value data) { (void)data; }
  // Offline, shows "Not connected" (the given or the default text) and answers true.
  virtual bool showNotConnectedPopup(const kelmora::Value& text = {}) = 0;
  // Asks the server to open PvP to the player.
  virtual void setPvpReady(bool ready) = 0;
  // Sends an attack's battle record ("saveBattle"; result 1 the attacker won, 0 it lost) and
  // fires "battleFinished" with the result. Without a server nothing is sent.
  virtual void saveBattle(const kelmora::Value& /*battleId*/, const kelmora::Value& /*result*/,
                          const kelmora::Value& /*record*/) {}
  // Sends the colony's goods to the colony leaderboard.
  virtual void logColonyGoods(const kelmora::Value& colonyName, double monthPeriod, double weekPeriod, double total,
                              double month, double week, const kelmora::Value& city, const kelmora::Value& country) = 0;
  // Sends one network's login to the server ("connectSocnet" with the network's proof of the uid);
  // the answer comes as "connectedSocnet" or "reloginSocnet".
  virtual void socialLogin(const std::string& network, const kelmora::Value& uid, const kelmora::Value& uname,
                           bool force, const kelmora::Value& proof) = 0;
  // Tells the server which of the player's friends on a network play too ("reportSocFriends").
  virtual void reportSocFriends(const std::string& network, const kelmora::Value& uids) = 0;
  // The friends' traffic (the friend manager's): the friends list ("getFriends", only with a
  // callback, which gets the answer's list), the friends' saved states reduced to the filter's
  // paths ("getPlayersStates"; false, sending nothing, for an empty list; the callback gets the
  // answer with each `data` decoded), and the dismissal of notifications by id. Requests that
  // have no server (the defaults) are offline and send nothing.
  using Answer = std::function<void(const kelmora::Value& answer)>;
  // The game client is connected to the server.
  virtual bool isOnline() const { return false; }
  virtual void getFriends(Answer callback) { (void)callback; }
  virtual bool getPlayerStates(kelmora::Value players, const kelmora::Value& filters, Answer callback) {
    (void)players, (void)filters, (void)callback;
    return false;
  }
  virtual void dismissNotifications(const kelmora::Value& ids) { (void)ids; }
  // Sends a notification (a gift: type "Gift", payload the record of item id -> count).
  virtual void postNotification(const kelmora::Value& type, const kelmora::Value& receiverid,
                                const kelmora::Value& payload) {
    (void)type, (void)receiverid, (void)payload;
  }
  // Asks the server for the player's notifications: each comes back as an event named by its type,
  // then "receivedNotifications". Offline (the default) nothing is asked.
  static constexpr const char* RECEIVED_NOTIFICATIONS = "receivedNotifications";
  virtual void getNotifications() {}
  // Sends a promotion code ("redeemCode"); the answer ({status, error or payload}) goes to the
  // callback. Without a server (the default) nothing is sent and no answer comes.
  virtual void sendRedeemCode(const kelmora::Value& code, Answer callback) { (void)code, (void)callback; }
  // Pays out the decoded payload record of an accepted code.
  virtual void codeRedeemed(const kelmora::Value& payload) { (void)payload; }
  // The debug reload: stops the game, clears the reload lock and starts it again (a new login and
  // load).
  virtual void forceReload() {}
  // A page of a PvP board ("global", "friends" or "local"; the answer comes as "leaderboard") and
  // of a colony board (a period; a location type and name, or none for the worldwide board; the
  // answer comes as "colony_leaderboard"). Without a server nothing is sent.
  virtual void queryLeaderboards(const kelmora::Value& position, const kelmora::Value& limit, const std::string& tab) {
    (void)position, (void)limit, (void)tab;
  }
  virtual void queryColonyLeaderboards(const kelmora::Value& position, const kelmora::Value& limit,
                                       const kelmora::Value& period, const kelmora::Value& locationType,
                                       const kelmora::Value& locationName) {
    (void)position, (void)limit, (void)period, (void)locationType, (void)locationName;
  }
  virtual std::optional<double> getLastServerTimestamp() const = 0;
  virtual const std::shared_ptr<kelmora::GameClient>& getClient() const = 0;
  virtual const std::shared_ptr<Credentials>& getCredentials() const = 0;
};

}  // namespace korvane
