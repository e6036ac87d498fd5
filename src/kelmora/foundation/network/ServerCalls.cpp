/*
 * Holds the one table that maps call keys to the names sent to the server, and the field rules for
 * some of the calls. The table starts with the base calls, and the extensions add theirs through
 * enter() when a client is built, so names() shows those entries only after that. The rule sets
 * never change: each is built at the first call of its function, and later calls return the same
 * object.
 */
#include "kelmora/foundation/network/ServerCalls.h"

#include <initializer_list>
#include <utility>

#include "kelmora/foundation/network/ServerDataValidator.h"

namespace kelmora {

namespace {
using V = ServerDataValidator;

// Being a function-local static, the table is built when first asked for, so enter() and names()
// do not depend on the order in which the program's files are initialised. The reference is not
// const because enter() writes through it.
Value& vocabulary() {
  static Value map = [] {
    using C = ServerCalls::CALL;
    Value m = Value::table();
    // The left text is the lookup key and the right one the name sent to the server; a new base
    // call needs a row here to be found through names().
    for (const auto& [key, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"REGISTER", C::REGISTER},
             {"LOGIN", C::LOGIN},
             {"LOGOUT", C::LOGOUT},
             {"PULL_STATE", C::PULL_STATE},
             {"PUSH_STATE", C::PUSH_STATE},
             {"SERVER_TIMESTAMP", C::SERVER_TIMESTAMP},
             {"CONNECT_SOCNET", C::CONNECT_SOCNET},
             {"REPORT_SOC_FRIENDS", C::REPORT_SOC_FRIENDS},
             {"GET_FRIENDS", C::GET_FRIENDS},
             {"GET_PLAYER_STATES", C::GET_PLAYER_STATES},
             {"GET_NOTIFICATIONS", C::GET_NOTIFICATIONS},
             {"DISMISS_NOTIFICATIONS", C::DISMISS_NOTIFICATIONS},
             {"POST_NOTIFICATION", C::POST_NOTIFICATION},
             {"REDEEM_CODE", C::REDEEM_CODE},
             {"REGISTER_REMOTE_NOTIFICATION", C::REGISTER_REMOTE_NOTIFICATION},
             {"GET_MARKETPLACE_LIST", C::GET_MARKETPLACE_LIST},
             {"SUBMIT_MARKETPLACE_SLOT", C::SUBMIT_MARKETPLACE_SLOT},
             {"BUY_MARKETPLACE_SLOT", C::BUY_MARKETPLACE_SLOT},
             {"ADD_FRIEND", C::ADD_FRIEND},
             {"REMOVE_FRIEND", C::REMOVE_FRIEND},
             {"CLEAN_MARKETPLACE_SLOTS", C::CLEAN_MARKETPLACE_SLOTS},
             {"GET_FRIEND_STATE", C::GET_FRIEND_STATE},
             {"GET_RANDOM_PLAYERS", C::GET_RANDOM_PLAYERS},
             {"GET_RND_PLAYERS", C::GET_RND_PLAYERS},
             {"REPORT_INTEREST", C::REPORT_INTEREST},
             {"SET_SCORE", C::SET_SCORE},
             {"GET_SCORES", C::GET_SCORES},
             {"GET_CHATS", C::GET_CHATS},
             {"OPEN_CHAT", C::OPEN_CHAT},
             {"GET_CHAT_MESSAGES", C::GET_CHAT_MESSAGES},
             {"SEND_CHAT_MESSAGE", C::SEND_CHAT_MESSAGE},
             {"SEND_PUSH", C::SEND_PUSH},
             {"SEND_PUSH_V1", C::SEND_PUSH_V1},
             {"GET_USER_DETAILS", C::GET_USER_DETAILS},
             {"CREATE_CLUB", C::CREATE_CLUB},
             {"JOIN_CLUB", C::JOIN_CLUB},
             {"GET_CLUBS_DATA", C::GET_CLUBS_DATA},
             {"SET_CLUB_DATA", C::SET_CLUB_DATA},
             {"LEAVE_CLUB", C::LEAVE_CLUB},
             {"JOIN_GROUP_CHAT", C::JOIN_GROUP_CHAT},
             {"LEAVE_GROUP_CHAT", C::LEAVE_GROUP_CHAT},
             {"POST_GROUP_CHAT", C::POST_GROUP_CHAT},
             {"GET_GROUP_CHAT_HISTORY", C::GET_GROUP_CHAT_HISTORY},
         }) {
      m.set(key, name);
    }
    return m;
  }();
  return map;
}
}  // namespace

// Hands out the live table, not a copy, so a reference kept by the caller also sees later enter()
// calls.
const Value& ServerCalls::names() { return vocabulary(); }

// A key already in the table gets the new name, so an extension must not reuse a base key;
// entering the same pair again for a second client changes nothing.
void ServerCalls::enter(const char* key, const char* name) { vocabulary().set(key, name); }

// This function gives the rules, while CALL::REGISTER is the call's name. In each entry the
// upper-case key is for lookup in code, the first argument of rule() is the field's name in the
// record, and the boolean tells whether the field is required.
const Value& ServerCalls::REGISTER() {
  static const Value schema = Value::record({{"DEVICEID", V::rule("deviceid", true, "string", {""})},
                                             {"PLATFORM", V::rule("platform", true, "string", {""})},
                                             {"IS_NEW", V::rule("isNew", false, "boolean", {""})}});
  return schema;
}

// The user id and the secret are required, in line with login() sending nothing without them; the
// checksums are optional because login() leaves empty ones out.
const Value& ServerCalls::LOGIN() {
  static const Value schema = Value::record({{"USER_ID", V::rule("userid", true, "string", {""})},
                                             {"SECRET", V::rule("secret", true, "string", {""})},
                                             {"IS_RELOGIN", V::rule("isRelogin", false, "boolean", {""})},
                                             {"STATE_CHECKSUM", V::rule("stateChecksum", false, "string", {""})},
                                             {"CONFIG_CHECKSUM", V::rule("configChecksum", false, "string", {""})}});
  return schema;
}

// The force flag and the proof are optional, matching their default arguments in connectSocnet();
// the other three must be there for the call to be sent.
const Value& ServerCalls::CONNECT_SOCNET() {
  static const Value schema = Value::record({{"TYPE", V::rule("type", true, "string", {""})},
                                             {"UID", V::rule("uid", true, "string", {""})},
                                             {"UNAME", V::rule("uname", true, "string", {""})},
                                             {"FORCE", V::rule("force", false, "boolean", {""})},
                                             {"PROOF", V::rule("proof", false, "string", {""})}});
  return schema;
}

const Value& ServerCalls::GET_FRIEND_STATE() {
  static const Value schema = Value::record({{"USER_ID", V::rule("userid", true, "string", {""})}});
  return schema;
}

const Value& ServerCalls::OPEN_CHAT() {
  static const Value schema = Value::record({{"RECEIVER_ID", V::rule("receiverid", true, "string", {""})}});
  return schema;
}

// The custom data that sendChatMessage() also takes has no rule here.
const Value& ServerCalls::SEND_CHAT_MESSAGE() {
  static const Value schema = Value::record({{"CHAT_ID", V::rule("chatid", true, "string", {""})},
                                             {"MESSAGE", V::rule("message", true, "string", {""})}});
  return schema;
}

// Only the chat id is required, so history can be asked for without a start time or a count.
const Value& ServerCalls::GET_CHAT_MESSAGES() {
  static const Value schema =
      Value::record({{"CHAT_ID", V::rule("chatid", true, "string", {""})},
                     {"MESSAGES_AFTER_TS", V::rule("messages_after_ts", false, "number", {""})},
                     {"COUNT_MESSAGES", V::rule("count_messages", false, "number", {0})}});
  return schema;
}

}  // namespace kelmora
