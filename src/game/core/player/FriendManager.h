#pragma once
// The player's server friends, the gifts they sent, and the player's invitations of network
// friends with the credits these earn. Owned by the player and rebuilt with it at every load;
// saved as {friends, invited_friends}. The server's traffic goes through the world's SyncRequests.
//
// Friend record (user id -> record): `userid`; `fb`, `gc`, `gp`, `kg` ({uid, uname, image}, from
// the friend's own saved social-info record); `colonyInfo` ({colony_size, total_resources}, from
// the friends list); `gifts` (notification id -> true, not yet claimed); `gift_timestamp` (the
// friends window's). What another player's state brings is taken totally: only the four network
// records with their text fields, names cut to MAX_NAME_BYTES at a character's border and bad
// UTF-8 replaced, so a name is always safe to draw as plain text.
//
// Gifts are "Gift" notifications ({id, originid, date_ts, payload}); they live
// misc.gift_reload_time seconds of game time from their sending and are not saved: the
// notifications fetched after a load bring the undismissed ones back.

#include <optional>
#include <string>

#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class FriendManager : public kelmora::Object, public kelmora::Serializable, public kelmora::EventHandler {
  KEL_CLASS(FriendManager, "korvane.game.player.FriendManager", kelmora::Object)
 public:
  static constexpr const char* GIFT_EVENT = "Gift";
  struct EVENTS {
    static constexpr const char* MANAGED_GIFTS = "managed_gifts";
  };
  static constexpr const char* FRIENDS_REFRESH = "friends_refresh";
  static constexpr const char* NO_FRIENDS = "no_friends";
  // The path of a player's save document that holds the social-info record.
  static constexpr const char* PLAYERDATA_FILTER_PATH = "gameController.player.socialInfo";
  struct FRIEND_STATE {
    static constexpr int Invited = 1;
    static constexpr int Playing = 2;
    static constexpr int InvitedAndPlaying = 3;
  };
  static constexpr std::size_t MAX_NAME_BYTES = 64;
  static constexpr std::size_t MAX_ID_BYTES = 128;
  static constexpr std::size_t MAX_IMAGE_BYTES = 2048;
  // A states request unanswered this long (game seconds) no longer holds back the next one: the
  // sync drops the waiting requests when its connection changes, and their answers never come.
  static constexpr double FETCH_TIMEOUT = 60;

  // Fires "friends_refresh" with the known friends, then, online, asks the server for the list.
  void refreshFriends();
  // The friends list's answer (a list of {userid, colonyInfo, ...}); also what refreshFriends
  // hands the server's answer to.
  void onFriendsList(const kelmora::Value& list);
  // The answer to the states request: user id -> {data = the decoded, filtered save document}.
  void onPlayerStates(const kelmora::Value& states);
  const kelmora::Value& getFriends() const { return _friends; }
  // From the friends, else from every friend kept since the manager was built; nil when unknown.
  kelmora::Value getFriend(const std::string& userId) const;
  std::optional<std::string> getUserIdFromFBId(const std::string& facebookId) const;
  bool isFetching() const { return _fetching; }

  // "Gift" notifications.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  int getUnclaimedGiftsCount() const;
  // The gift's goods (item id -> count), or nil.
  kelmora::Value getGiftFromNotification(const std::string& notificationId) const;
  // Drops the friend's gifts that are unknown or expired and dismisses them on the server; true
  // when any was dropped.
  bool cleanGiftNotifications(const kelmora::Value& friendRecord);
  // Dismisses one notification on the server and forgets its gift.
  void dismissNotification(const std::string& notificationId);
  // The claim of one gift of a friend: its goods (nil when there is no such live gift), the id
  // gone from the friend's gifts and the notification dismissed. Adding the goods is the caller's.
  kelmora::Value claimGift(const std::string& userId, const std::string& notificationId);

  // Records the invitations of these Facebook ids and pays the invite credits; the number of new
  // invitations.
  int inviteFriends(const kelmora::Value& facebookIds);
  int getInvitedFriendsCount() const;
  int getNewPlayerCount() const;
  void rewardInvitedFriends();
  const kelmora::Value& getInvitedFriends() const { return _invited; }

  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

  // Another player's social-info record, taken totally (see above): a new record with only the
  // usable network records.
  static kelmora::Value cleanSocialInfo(const kelmora::Value& info);

 private:
  bool isNewPlayer(const kelmora::Value& facebookId, const kelmora::Value& state) const;
  double giftAge(const kelmora::Value& notification) const;

  kelmora::Value _friends = kelmora::Value::table();
  kelmora::Value _backup = kelmora::Value::table();
  kelmora::Value _giftNotifications = kelmora::Value::table();
  kelmora::Value _invited = kelmora::Value::table();
  // The friends list that started the outstanding states request: user id -> its entry.
  kelmora::Value _requestedEntries;
  bool _fetching = false;
  double _fetchStarted = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace korvane
