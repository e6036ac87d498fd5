#pragma once
// The events the game server sends: the key and wire name of each, the one shared map of names
// that the client extensions add theirs to, and the schemas of the events the client validates
// before it hands them on (ServerDataValidator.h).

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class ServerEvents : public Object {
  KEL_CLASS(ServerEvents, "kelmora.network.ServerEvents", Object)
 public:
  // The base vocabulary's names.
  struct EVENT {
    static constexpr const char* CREDS = "credentials";
    static constexpr const char* LOGGEDIN = "loggedIn";
    static constexpr const char* STATE = "state";
    static constexpr const char* STATE_PUSHED = "statePushed";
    static constexpr const char* SERVER_TIMESTAMP = "currentTime";
    static constexpr const char* ERROR = "error";
    static constexpr const char* ERR = "err";
    static constexpr const char* LOGGEDIN_OTHER_DEVICE = "loggedInOtherDevice";
    static constexpr const char* SHOW_MESSAGE = "showMessage";
    static constexpr const char* CONNECTED_SOCNET = "connectedSocnet";
    static constexpr const char* RELOGIN_SOCNET = "reloginSocnet";
    static constexpr const char* REDEEM_CODE = "codeRedeemed";
    static constexpr const char* FRIENDS = "friends";
    static constexpr const char* PLAYER_STATES = "playersStates";
    static constexpr const char* NOTIFICATIONS = "notifications";
    static constexpr const char* MARKET_LIST = "marketplaceList";
    static constexpr const char* MARKET_SLOT_SUBMITTED = "marketplaceSlotSubmitted";
    static constexpr const char* MARKET_SLOT_BOUGHT = "marketplaceSlotBought";
    static constexpr const char* MARKET_SLOT_SOLD = "marketplaceSlotSold";
    static constexpr const char* MARKET_SLOT_CLEANED = "marketplaceSlotsCleaned";
    static constexpr const char* SOC_FRIENDS_REPORTED = "socFriendsReported";
    static constexpr const char* FRIEND_ADDED = "friendAdded";
    static constexpr const char* FRIEND_REMOVED = "friendRemoved";
    static constexpr const char* NOTIFICATION_POSTED = "notificationPosted";
    static constexpr const char* NOTIFICATIONS_DISMISSED = "notificationsDismissed";
    // Bound, and ignored by the game.
    static constexpr const char* LOGGEDOUT = "loggedOut";
    static constexpr const char* FRIEND_STATE = "friendState";
    static constexpr const char* RANDOM_PLAYERS = "randomPlayers";
    static constexpr const char* RND_PLAYERS = "rndPlayers";
    static constexpr const char* CHATS = "chats";
    static constexpr const char* CHAT_MESSAGE = "chatMessage";
    static constexpr const char* SENT_CHAT_MESSAGE = "sentChatMessage";
    static constexpr const char* CHAT_MESSAGES = "chatMessages";
    static constexpr const char* OPENED_CHAT = "openedChat";
    static constexpr const char* SCORE_UPDATED = "scoreUpdated";
    static constexpr const char* SCORES = "scores";
    static constexpr const char* CLUB_CREATED = "clubCreated";
    static constexpr const char* CLUB_JOINED = "clubJoined";
    static constexpr const char* CLUBS_DATA = "clubsData";
    static constexpr const char* CLUB_DATA_SET = "clubDataSet";
    static constexpr const char* CLUB_LEFT = "clubLeft";
    static constexpr const char* USER_DETAILS = "userDetails";
    static constexpr const char* GROUP_CHAT_JOINED = "groupChatJoined";
    static constexpr const char* GROUP_CHAT_MESSAGE = "groupChatMessage";
    static constexpr const char* GROUP_CHAT_LEFT = "groupChatLeft";
    static constexpr const char* GROUP_CHAT_HISTORY = "groupChatHistory";
    // Names of the vocabulary that no handler takes: never bound.
    static constexpr const char* REPORT_INTEREST = "reportInterest";
    static constexpr const char* GET_RANDOM_PLAYERS = "getRandomPlayers";
  };

  // Key to name, the base vocabulary first, then what the extensions entered (in their order).
  static const Value& names();
  // Enters one key and name; a key entered again takes the new name.
  static void enter(const char* key, const char* name);

  // The schemas of the validated events.
  static const Value& CREDS();
  static const Value& ERROR();
  static const Value& FRIEND_STATE();
  static const Value& FRIENDS();
  static const Value& LOGGEDIN();
};

}  // namespace kelmora
