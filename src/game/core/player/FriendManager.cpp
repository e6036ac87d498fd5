/*
 * Friends arrive in two steps: the server's friends list names the ids, then a states request for
 * those ids brings the social info that is merged into _friends. _requestedEntries and _fetching
 * tie the two answers together, so a states answer is used only while a request is outstanding.
 * _backup keeps friends that have since left the list. Gift notifications add marks to the
 * sender's friend record, so a gift is stored only when its sender is already a friend.
 * Invitations are kept apart in _invited, and their credits depend on finding the invited Facebook
 * id among the friends.
 */
#include "game/core/player/FriendManager.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/social/SocialUser.h"
#include "platform/core/Utf8.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle flog("korvane.game.player.FriendManager");

SyncRequests* sync() { return GameWorld::instance().getSyncRequests(); }

double now() { return GameWorld::instance().getTime(); }

// Falls back to 21600 seconds, which is six hours, when the config holds no number.
double giftReloadTime() { return kelmora::config()["misc"]["gift_reload_time"].asNumber(21600); }

// A usable id: a non-empty text of valid UTF-8 within the bound.
std::optional<std::string> idText(const Value& v) {
  if (!v.isString() || v.asString().empty() || v.asString().size() > FriendManager::MAX_ID_BYTES) return std::nullopt;
  // An id that shownText would alter is refused rather than repaired: a repaired id would be a
  // different key and could no longer be matched with the one the server uses.
  if (kelmora::shownText(v.asString(), FriendManager::MAX_ID_BYTES) != v.asString()) return std::nullopt;
  return v.asString();
}

// Infinities and NaN are numbers too, so isNumber alone would let them through to the figures and
// the age arithmetic.
bool finite(const Value& v) { return v.isNumber() && std::isfinite(v.asNumber()); }

// A copy of the record, nested records copied too, so that the merge never writes into a record
// that the backup or an older answer shares.
Value deepCopy(const Value& v, int depth = 0) {
  // The limit bounds the recursion. The outermost table has depth 0, so tables down to depth 16
  // are copied and anything nested deeper stays shared with the source.
  if (!v.isTable() || depth > 16) return v;
  Value out = Value::table();
  v.tablePtr()->forEach([&](const Value& k, const Value& item) { out.set(k, deepCopy(item, depth + 1)); });
  return out;
}

// Only the outer table is new; nested tables stay shared. A value that is no table gives an empty
// table, so the result can be written to without a check.
Value shallowCopy(const Value& v) {
  Value out = Value::table();
  if (v.isTable()) v.tablePtr()->forEach([&](const Value& k, const Value& item) { out.set(k, item); });
  return out;
}

// Lays `over` on `base` field by field, nested records merged the same way.
void mergeInto(const Value& base, const Value& over) {
  // `over` must be a table, as its pointer is used unchecked. Tables are handles, so the recursion
  // writes straight into the nested tables of `base`, which is why callers pass a deep copy. With
  // base {fb: {uid: 1, uname: A}} and over {fb: {uname: B}} the result is {fb: {uid: 1, uname:
  // B}}.
  over.tablePtr()->forEach([&](const Value& k, const Value& item) {
    const Value existing = base.get(k);
    if (item.isTable() && existing.isTable()) {
      mergeInto(existing, item);
    } else {
      base.set(k, item);
    }
  });
}

// The colony figures of a friends-list entry, numbers only.
Value colonyInfoOf(const Value& entry) {
  // Both figures must be finite numbers, else the result is nil; a half-filled record is never
  // returned.
  const Value info = entry["colonyInfo"];
  if (!info.isTable()) return {};
  const Value size = info["colony_size"];
  const Value resources = info["total_resources"];
  if (!finite(size) || !finite(resources)) return {};
  return Value::record({{"colony_size", size}, {"total_resources", resources}});
}
}  // namespace

// --- friends --------------------------------------------------------------------------------------

Value FriendManager::cleanSocialInfo(const Value& info) {
  Value out = Value::table();
  if (!info.isTable()) return out;
  // Copying by this fixed list, instead of walking the incoming table, is what keeps foreign keys
  // out of the friend record.
  for (const char* network : {"fb", "gc", "gp", "kg"}) {
    const Value record = info[network];
    if (!record.isTable()) continue;
    Value kept = Value::table();
    const Value uid = record["uid"];
    if (uid.isString() && !uid.asString().empty()) kept.set("uid", kelmora::shownText(uid.asString(), MAX_ID_BYTES));
    const Value uname = record["uname"];
    if (uname.isString()) kept.set("uname", kelmora::shownText(uname.asString(), MAX_NAME_BYTES));
    const Value image = record["image"];
    if (image.isString()) kept.set("image", kelmora::shownText(image.asString(), MAX_IMAGE_BYTES));
    // A network without one usable field is left out, so the later merge does not touch what is
    // already known for it.
    if (kept.tablePtr()->empty()) continue;
    out.set(network, kept);
  }
  return out;
}

void FriendManager::refreshFriends() {
  // Listeners get the known friends before the connection is checked, so they have something to
  // show offline or while the answer is awaited.
  kelmora::Events::instance().fire(FRIENDS_REFRESH, _friends);
  auto* requests = sync();
  if (!requests || !requests->isOnline()) return;
  // The answer may come after this manager has been replaced by a load. The token dies with the
  // manager, so a failed lock tells the callback not to use `this`.
  std::weak_ptr<bool> alive = _alive;
  requests->getFriends([this, alive](const Value& list) {
    if (alive.lock()) onFriendsList(list);
  });
}

void FriendManager::onFriendsList(const Value& list) {
  if (!list.isTable()) return;
  Value entries = Value::table();
  Value ids = Value::table();
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value entry = list[static_cast<int>(i)];
    auto id = idText(entry["userid"]);
    if (!id) {
      flog->warn("A friend without a usable user id is dropped");
      continue;
    }
    // An id listed twice is requested once, but its last entry wins: the list A, B, A asks for A
    // and B and keeps the third entry for A.
    if (entries[*id].isNil()) ids.append(Value(*id));
    entries.set(*id, entry);
  }
  // Friends missing from the new list leave _friends, even when no states request follows. _backup
  // is not touched, so getFriend can still answer for them.
  for (const auto& [id, record] : _friends.tablePtr()->entries()) {
    if (entries.get(id).isNil()) _friends.set(id, Value());
  }
  if (ids.len() == 0) {
    kelmora::Events::instance().fire(NO_FRIENDS);
    return;
  }
  // With a request started at 100, a list arriving at 130 stops here, while one at 160 or later
  // starts a new request and replaces the remembered entries.
  if (_fetching && now() - _fetchStarted < FETCH_TIMEOUT) return;
  auto* requests = sync();
  if (!requests) return;
  std::weak_ptr<bool> alive = _alive;
  // The entries and the flag are set before the call, because onPlayerStates ignores an answer
  // that finds _fetching false or its id not among the entries.
  _requestedEntries = entries;
  _fetching = true;
  _fetchStarted = now();
  const bool sent = requests->getPlayerStates(ids, Value::list({PLAYERDATA_FILTER_PATH}), [this, alive](const Value& states) {
    if (alive.lock()) onPlayerStates(states);
  });
  // Nothing is on its way, so the next list need not wait for the timeout.
  if (!sent) _fetching = false;
}

void FriendManager::onPlayerStates(const Value& states) {
  // A repeated answer, or one to a request made before deserialize reset the flag, ends here.
  if (!_fetching) return;
  _fetching = false;
  const Value entries = _requestedEntries;
  _requestedEntries = Value();
  if (states.isTable() && entries.isTable()) {
    for (const auto& [key, state] : states.tablePtr()->entries()) {
      auto id = idText(key);
      // Only the players asked for.
      if (!id || entries[*id].isNil()) continue;
      // A state without a social-info record (the server answers every id asked for, with an
      // empty record when it has nothing to show) still keeps the friend with its figures.
      const Value info = cleanSocialInfo(state["data"].path(PLAYERDATA_FILTER_PATH));
      // cleanSocialInfo keeps network records only, so the user id is put back from the key that
      // was checked above.
      info.set("userid", Value(*id));
      const Value existing = _friends[*id];
      // Merging into a copy keeps records handed out earlier unchanged. Fields that the answer
      // does not bring, such as `gifts`, survive from the existing record.
      Value merged = existing.isTable() ? deepCopy(existing) : Value::table();
      mergeInto(merged, info);
      // The figures are replaced and not merged: an entry without usable ones clears the old ones.
      merged.set("colonyInfo", colonyInfoOf(entries[*id]));
      _friends.set(*id, merged);
      // The backup gets its own outer table, while nested records are shared with the one in
      // _friends.
      _backup.set(*id, shallowCopy(merged));
    }
  }
  if (!_friends.tablePtr()->empty()) {
    kelmora::Events::instance().fire(FRIENDS_REFRESH, _friends);
  } else {
    kelmora::Events::instance().fire(NO_FRIENDS);
  }
}

Value FriendManager::getFriend(const std::string& userId) const {
  Value found = _friends[userId];
  return found.isNil() ? _backup[userId] : found;
}

// Walks all friends and keeps the first match. The result is the server's user id, not the
// Facebook id, and there is no index to keep up to date.
std::optional<std::string> FriendManager::getUserIdFromFBId(const std::string& facebookId) const {
  std::optional<std::string> found;
  _friends.tablePtr()->forEach([&](const Value& id, const Value& record) {
    if (!found && id.isString() && record["fb"]["uid"] == Value(facebookId)) found = id.asString();
  });
  return found;
}

// --- gifts ----------------------------------------------------------------------------------------

double FriendManager::giftAge(const Value& notification) const { return now() - notification["date_ts"].asNumber(); }

void FriendManager::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != GIFT_EVENT) return;
  const Value notification = args.empty() ? Value() : args[0];
  const auto id = idText(notification["id"]);
  const auto sender = idText(notification["originid"]);
  const Value friendRecord = sender ? _friends[*sender] : Value();
  if (id && friendRecord.isTable()) {
    // The copy lets the date below be filled in without writing into the event's own table.
    Value kept = shallowCopy(notification);
    // A gift without a usable date counts as sent now and so lives for the full reload time.
    if (!finite(kept["date_ts"])) kept.set("date_ts", now());
    // friendRecord is a handle on the stored record, so a gifts table created here also appears in
    // _friends.
    Value gifts = friendRecord["gifts"];
    if (!gifts.isTable()) {
      gifts = Value::table();
      friendRecord.set("gifts", gifts);
    }
    gifts.set(*id, true);
    _giftNotifications.set(*id, kept);
  }
  // Fired even when the notification was not kept, so listeners must not take it as proof of a new
  // gift.
  kelmora::Events::instance().fire(EVENTS::MANAGED_GIFTS);
}

// With a reload time of 21600, a gift sent at 1000 counts at 22599 and no longer at 22600.
int FriendManager::getUnclaimedGiftsCount() const {
  int n = 0;
  const double reload = giftReloadTime();
  _giftNotifications.tablePtr()->forEach([&](const Value&, const Value& notification) {
    if (giftAge(notification) < reload) ++n;
  });
  return n;
}

// The age is not checked here; an expired gift still gives its payload until it is cleaned or
// dismissed.
Value FriendManager::getGiftFromNotification(const std::string& notificationId) const {
  return _giftNotifications[notificationId]["payload"];
}

bool FriendManager::cleanGiftNotifications(const Value& friendRecord) {
  const Value gifts = friendRecord["gifts"];
  Value dropped = Value::table();
  if (gifts.isTable()) {
    const double reload = giftReloadTime();
    for (const auto& [id, mark] : gifts.tablePtr()->entries()) {
      const Value notification = _giftNotifications.get(id);
      if (notification.isNil() || giftAge(notification) > reload) {
        dropped.append(id);
        _giftNotifications.set(id, Value());
        // Writes through to the record the caller passed, so its marks and _giftNotifications stay
        // in step.
        gifts.set(id, Value());
      }
    }
  }
  kelmora::Events::instance().fire(EVENTS::MANAGED_GIFTS);
  if (dropped.len() == 0) return false;
  // All dropped ids go out in one request. Without SyncRequests the local removal stands.
  if (auto* requests = sync()) requests->dismissNotifications(dropped);
  return true;
}

// Removes the notification only. The mark in the sender's `gifts` stays, which is why claimGift
// clears it itself.
void FriendManager::dismissNotification(const std::string& notificationId) {
  if (auto* requests = sync()) requests->dismissNotifications(Value::list({Value(notificationId)}));
  _giftNotifications.set(notificationId, Value());
  kelmora::Events::instance().fire(EVENTS::MANAGED_GIFTS);
}

Value FriendManager::claimGift(const std::string& userId, const std::string& notificationId) {
  const Value friendRecord = _friends[userId];
  const Value gifts = friendRecord["gifts"];
  const Value notification = _giftNotifications[notificationId];
  // The mark must be on this very friend, so a notification id paired with another user's id
  // yields nothing.
  if (!gifts.isTable() || gifts[notificationId].isNil() || notification.isNil() ||
      giftAge(notification) >= giftReloadTime()) {
    return {};
  }
  const Value goods = notification["payload"];
  // Mark and notification are both gone before the goods are returned, so a second claim of the
  // same id gives nil.
  gifts.set(notificationId, Value());
  dismissNotification(notificationId);
  return goods;
}

// --- invitations ----------------------------------------------------------------------------------

int FriendManager::inviteFriends(const Value& facebookIds) {
  int invited = 0;
  if (!facebookIds.isTable()) return 0;
  const auto& player = GameWorld::instance().getPlayer();
  for (std::size_t i = 1; i <= facebookIds.len(); ++i) {
    auto id = idText(facebookIds[static_cast<int>(i)]);
    // Any recorded state skips the id, which limits the credits to one payment per id. For {a, a,
    // b}, with b already a friend's Facebook id, a is paid once, b becomes Playing without pay,
    // and the result is 1.
    if (!id || !_invited[*id].isNil()) continue;
    if (getUserIdFromFBId(*id)) {
      _invited.set(*id, FRIEND_STATE::Playing);
      continue;
    }
    _invited.set(*id, FRIEND_STATE::Invited);
    ++invited;
    if (player) player->addCredits(kelmora::config()["credits_per_invite"].asNumber(1));
    kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"]["invite_friend"],
                                                Value::record({{"label", "Invite friend"}}));
  }
  return invited;
}

// True for an invited id that has since turned up among the friends. Only the state Invited
// qualifies, so an id already rewarded does not count again.
bool FriendManager::isNewPlayer(const Value& facebookId, const Value& state) const {
  return state == Value(FRIEND_STATE::Invited) && facebookId.isString() && getUserIdFromFBId(facebookId.asString());
}

// Invited and InvitedAndPlaying both count; ids that were already playing when picked do not.
int FriendManager::getInvitedFriendsCount() const {
  int n = 0;
  _invited.tablePtr()->forEach([&](const Value&, const Value& state) {
    if (state != Value(FRIEND_STATE::Playing)) ++n;
  });
  return n;
}

int FriendManager::getNewPlayerCount() const {
  int n = 0;
  _invited.tablePtr()->forEach([&](const Value& id, const Value& state) {
    if (isNewPlayer(id, state)) ++n;
  });
  return n;
}

void FriendManager::rewardInvitedFriends() {
  const auto& player = GameWorld::instance().getPlayer();
  const double credits = kelmora::config()["credits_per_playing"].asNumber(5);
  for (const auto& [id, state] : _invited.tablePtr()->entries()) {
    if (!isNewPlayer(id, state)) continue;
    // The new state makes isNewPlayer false, so calling this again does not pay the same friend
    // twice.
    _invited.set(id, FRIEND_STATE::InvitedAndPlaying);
    if (player) player->addCredits(credits);
    kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"]["reward_for_invite"],
                                                Value::record({{"label", "Invite friend reward"}, {"value", credits}}));
  }
}

// --- saving ---------------------------------------------------------------------------------------

Value FriendManager::serialize() { return Value::record({{"friends", _friends}, {"invited_friends", _invited}}); }

void FriendManager::deserialize(const Value& data, const Value& /*parent*/) {
  _friends = Value::table();
  _invited = Value::table();
  const Value friends = data["friends"];
  if (friends.isTable()) {
    // Ids and record types are checked again on loading, since the rest of the class uses these
    // records as tables without further care.
    friends.tablePtr()->forEach([&](const Value& id, const Value& record) {
      if (idText(id) && record.isTable()) _friends.set(id, record);
    });
  }
  const Value invited = data["invited_friends"];
  if (invited.isTable()) {
    invited.tablePtr()->forEach([&](const Value& id, const Value& state) {
      if (idText(id) && (state.isNumber() || state == Value(true))) _invited.set(id, state);
    });
  }
  // A separate outer table, so that friends removed from _friends later remain in the backup.
  _backup = shallowCopy(_friends);
  _giftNotifications = Value::table();
  // An answer to a request made before the load now finds no fetch under way and is ignored.
  _fetching = false;
  _requestedEntries = Value();
}

}  // namespace korvane
