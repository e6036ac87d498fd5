#pragma once
// The calls the game sends to the game server: the key and wire name of each, the one shared map
// of names that the client extensions add theirs to, and the schemas of the calls the client
// validates before sending (ServerDataValidator.h).

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class ServerCalls : public Object {
  KEL_CLASS(ServerCalls, "kelmora.network.ServerCalls", Object)
 public:
  // The base vocabulary's names.
  struct CALL {
    static constexpr const char* REGISTER = "register";
    static constexpr const char* LOGIN = "login";
    static constexpr const char* LOGOUT = "logout";
    static constexpr const char* PULL_STATE = "pullState";
    static constexpr const char* PUSH_STATE = "pushState";
    static constexpr const char* SERVER_TIMESTAMP = "getCurrentTime";
    static constexpr const char* CONNECT_SOCNET = "connectSocnet";
    static constexpr const char* REPORT_SOC_FRIENDS = "reportSocFriends";
    static constexpr const char* GET_FRIENDS = "getFriends";
    static constexpr const char* GET_PLAYER_STATES = "getPlayersStates";
    static constexpr const char* GET_NOTIFICATIONS = "getNotifications";
    static constexpr const char* DISMISS_NOTIFICATIONS = "dismissNotifications";
    static constexpr const char* POST_NOTIFICATION = "postNotification";
    static constexpr const char* REDEEM_CODE = "redeemCode";
    static constexpr const char* REGISTER_REMOTE_NOTIFICATION = "registerRemoteNotification";
    static constexpr const char* GET_MARKETPLACE_LIST = "getMarketPlaceList";
    static constexpr const char* SUBMIT_MARKETPLACE_SLOT = "submitMarketPlaceSlot";
    static constexpr const char* BUY_MARKETPLACE_SLOT = "buyMarketPlaceSlot";
    // Offered by the client, sent by nothing in the game.
    static constexpr const char* ADD_FRIEND = "addFriend";
    static constexpr const char* REMOVE_FRIEND = "removeFriend";
    static constexpr const char* CLEAN_MARKETPLACE_SLOTS = "cleanMarketPlaceSlots";
    static constexpr const char* GET_FRIEND_STATE = "getFriendState";
    static constexpr const char* GET_RANDOM_PLAYERS = "getRandomPlayers";
    static constexpr const char* GET_RND_PLAYERS = "getRndPlayers";
    static constexpr const char* REPORT_INTEREST = "reportInterest";
    static constexpr const char* SET_SCORE = "setScore";
    static constexpr const char* GET_SCORES = "getScores";
    static constexpr const char* GET_CHATS = "getChats";
    static constexpr const char* OPEN_CHAT = "openChat";
    static constexpr const char* GET_CHAT_MESSAGES = "getChatMessages";
    static constexpr const char* SEND_CHAT_MESSAGE = "sendChatMessage";
    static constexpr const char* SEND_PUSH = "sendPush";
    static constexpr const char* SEND_PUSH_V1 = "sendPushv1";
    static constexpr const char* GET_USER_DETAILS = "getUserDetails";
    static constexpr const char* CREATE_CLUB = "createClub";
    static constexpr const char* JOIN_CLUB = "joinClub";
    static constexpr const char* GET_CLUBS_DATA = "getClubsData";
    static constexpr const char* SET_CLUB_DATA = "setClubData";
    static constexpr const char* LEAVE_CLUB = "leaveClub";
    static constexpr const char* JOIN_GROUP_CHAT = "joinGroupChat";
    static constexpr const char* LEAVE_GROUP_CHAT = "leaveGroupChat";
    static constexpr const char* POST_GROUP_CHAT = "postGroupChat";
    static constexpr const char* GET_GROUP_CHAT_HISTORY = "getGroupChatHistory";
  };

  // Key to name, the base vocabulary first, then what the extensions entered (in their order).
  static const Value& names();
  // Enters one key and name (an extension's, when the client is built); a key entered again
  // takes the new name.
  static void enter(const char* key, const char* name);

  // The schemas of the validated calls.
  static const Value& REGISTER();
  static const Value& LOGIN();
  static const Value& CONNECT_SOCNET();
  static const Value& GET_FRIEND_STATE();
  static const Value& OPEN_CHAT();
  static const Value& SEND_CHAT_MESSAGE();
  static const Value& GET_CHAT_MESSAGES();
};

}  // namespace kelmora
