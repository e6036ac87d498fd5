/*
 * Holds the event name map and builds the validation schemas, each on first use and then kept for
 * the life of the program. One mutable map stands behind both names() and enter(), so a reference
 * taken from names() shows names entered later. The schemas are nested records made with the rule
 * builders of ServerDataValidator, whose validate only reads them, so one shared instance serves
 * every message.
 */
#include "kelmora/foundation/network/ServerEvents.h"

#include <initializer_list>
#include <utility>

#include "kelmora/foundation/network/ServerDataValidator.h"

namespace kelmora {

namespace {
using V = ServerDataValidator;

// Being a static inside a function, the map is built when first asked for, so enter() finds the
// base names in place even during another source file's static initialisation.
Value& vocabulary() {
  static Value map = [] {
    using E = ServerEvents::EVENT;
    Value m = Value::table();
    // The order here becomes the map's order. Keys are typed by hand: a constant added to EVENT
    // shows in names() only once it has a line here. Key and wire name may differ, as REDEEM_CODE
    // maps to "codeRedeemed".
    for (const auto& [key, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"CREDS", E::CREDS},
             {"LOGGEDIN", E::LOGGEDIN},
             {"STATE", E::STATE},
             {"STATE_PUSHED", E::STATE_PUSHED},
             {"SERVER_TIMESTAMP", E::SERVER_TIMESTAMP},
             {"ERROR", E::ERROR},
             {"ERR", E::ERR},
             {"LOGGEDIN_OTHER_DEVICE", E::LOGGEDIN_OTHER_DEVICE},
             {"SHOW_MESSAGE", E::SHOW_MESSAGE},
             {"CONNECTED_SOCNET", E::CONNECTED_SOCNET},
             {"RELOGIN_SOCNET", E::RELOGIN_SOCNET},
             {"REDEEM_CODE", E::REDEEM_CODE},
             {"FRIENDS", E::FRIENDS},
             {"PLAYER_STATES", E::PLAYER_STATES},
             {"NOTIFICATIONS", E::NOTIFICATIONS},
             {"MARKET_LIST", E::MARKET_LIST},
             {"MARKET_SLOT_SUBMITTED", E::MARKET_SLOT_SUBMITTED},
             {"MARKET_SLOT_BOUGHT", E::MARKET_SLOT_BOUGHT},
             {"MARKET_SLOT_SOLD", E::MARKET_SLOT_SOLD},
             {"MARKET_SLOT_CLEANED", E::MARKET_SLOT_CLEANED},
             {"SOC_FRIENDS_REPORTED", E::SOC_FRIENDS_REPORTED},
             {"FRIEND_ADDED", E::FRIEND_ADDED},
             {"FRIEND_REMOVED", E::FRIEND_REMOVED},
             {"NOTIFICATION_POSTED", E::NOTIFICATION_POSTED},
             {"NOTIFICATIONS_DISMISSED", E::NOTIFICATIONS_DISMISSED},
             {"LOGGEDOUT", E::LOGGEDOUT},
             {"FRIEND_STATE", E::FRIEND_STATE},
             {"RANDOM_PLAYERS", E::RANDOM_PLAYERS},
             {"RND_PLAYERS", E::RND_PLAYERS},
             {"CHATS", E::CHATS},
             {"CHAT_MESSAGE", E::CHAT_MESSAGE},
             {"SENT_CHAT_MESSAGE", E::SENT_CHAT_MESSAGE},
             {"CHAT_MESSAGES", E::CHAT_MESSAGES},
             {"OPENED_CHAT", E::OPENED_CHAT},
             {"SCORE_UPDATED", E::SCORE_UPDATED},
             {"SCORES", E::SCORES},
             {"CLUB_CREATED", E::CLUB_CREATED},
             {"CLUB_JOINED", E::CLUB_JOINED},
             {"CLUBS_DATA", E::CLUBS_DATA},
             {"CLUB_DATA_SET", E::CLUB_DATA_SET},
             {"CLUB_LEFT", E::CLUB_LEFT},
             {"USER_DETAILS", E::USER_DETAILS},
             {"GROUP_CHAT_JOINED", E::GROUP_CHAT_JOINED},
             {"GROUP_CHAT_MESSAGE", E::GROUP_CHAT_MESSAGE},
             {"GROUP_CHAT_LEFT", E::GROUP_CHAT_LEFT},
             {"GROUP_CHAT_HISTORY", E::GROUP_CHAT_HISTORY},
             {"REPORT_INTEREST", E::REPORT_INTEREST},
             {"GET_RANDOM_PLAYERS", E::GET_RANDOM_PLAYERS},
         }) {
      m.set(key, name);
    }
    return m;
  }();
  return map;
}

// The friend entry's per-network record.
Value socialRecord() {
  // Both fields are required once the record is there: a friend without fb passes, but an fb
  // record with no uname fails the whole friends list.
  return Value::record({{"UID", V::rule("uid", true, "string", {""})}, {"UNAME", V::rule("uname", true, "string", {""})}});
}
}  // namespace

const Value& ServerEvents::names() { return vocabulary(); }

// Replacing a base key changes only the map; the EVENT constant keeps its wire name.
void ServerEvents::enter(const char* key, const char* name) { vocabulary().set(key, name); }

const Value& ServerEvents::CREDS() {
  static const Value schema = Value::record({{"USER_ID", V::rule("userid", true, "string", {""})},
                                             {"SECRET", V::rule("secret", true, "string", {""})}});
  return schema;
}

const Value& ServerEvents::ERROR() {
  // An empty call or property is dropped, while an empty type or msg refuses the event: {type:
  // "a", msg: "b", call: ""} yields data with type and msg alone.
  static const Value schema = Value::record({{"TYPE", V::rule("type", true, "string", {""})},
                                             {"MSG", V::rule("msg", true, "string", {""})},
                                             {"CALL", V::rule("call", false, "string", {""})},
                                             {"PROPERTY", V::rule("property", false, "string", {""})}});
  return schema;
}

const Value& ServerEvents::FRIEND_STATE() {
  static const Value schema = Value::record({{"USER_ID", V::rule("userid", true, "string", {""})},
                                             {"DATA", V::rule("data", true, "string", {""})}});
  return schema;
}

const Value& ServerEvents::FRIENDS() {
  static const Value schema = [] {
    // A size of 0 is accepted: the one bad value is the empty text, and the number check has
    // already refused any text.
    Value colonyInfo = Value::record({{"COLONY_SIZE", V::rule("colony_size", true, "number", {""})},
                                      {"TOTAL_RESOURCES", V::rule("total_resources", true, "number", {""})}});
    // clubs has neither PROPS nor ELEMENTS, so it is only checked to be a table and its content is
    // handed on as it came.
    Value entry = Value::record({{"CLUBS", V::rule("clubs", false, "table", {""})},
                                 {"USER_ID", V::rule("userid", true, "string", {""})},
                                 {"COLONY_INFO", V::recordRule("colonyInfo", false, {""}, colonyInfo)},
                                 {"FB", V::recordRule("fb", false, {""}, socialRecord())},
                                 {"GC", V::recordRule("gc", false, {""}, socialRecord())},
                                 {"GP", V::recordRule("gp", false, {""}, socialRecord())}});
    // The first entry that fails refuses the whole event. An empty list is valid, a missing one is
    // not.
    return Value::record({{"LIST", V::listRule("list", true, {""}, entry)}});
  }();
  return schema;
}

const Value& ServerEvents::LOGGEDIN() {
  static const Value schema = [] {
    Value userData = Value::record({{"USER_ID", V::rule("userid", true, "string", {""})},
                                    {"CODE", V::rule("code", true, "string", {""})},
                                    {"GROUP", V::rule("group", false, "number", {""})}});
    // config may be left out, but once present it needs both fields non-empty: an empty config
    // record fails the event with "data is missing".
    Value config = Value::record({{"DATA", V::rule("data", true, "string", {""})},
                                  {"CHECKSUM", V::rule("checksum", true, "string", {""})}});
    // A current_ts of 0 is removed rather than refused, so code reading the validated data must
    // cope with its absence.
    return Value::record({{"USER_DATA", V::recordRule("userData", true, {}, userData)},
                          {"CURRENT_TIME", V::rule("current_ts", false, "number", {"", 0})},
                          {"STATE_SIGNATURE", V::rule("stateSignature", false, "table", {})},
                          {"CONFIG", V::recordRule("config", false, {""}, config)}});
  }();
  return schema;
}

}  // namespace kelmora
