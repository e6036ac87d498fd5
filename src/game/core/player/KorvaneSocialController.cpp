/*
 * Connects the logged-in network users held by the base class with the game server, the player's
 * record and the achievement services. _users maps a network to its user, and _friends maps a
 * network to that user's friends keyed by network id. reportFriends fills _friends and
 * getFriendImageUrl later reads it, so pictures are found only after a friend list has arrived.
 * Callbacks hold the base's alive token, because a network may answer after the controller is
 * gone.
 */
#include "game/core/player/KorvaneSocialController.h"

#include "game/core/GameEvents.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/core/player/FriendManager.h"
#include "kelmora/achievements/Achievement.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"
#include "platform/core/Utf8.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle slog("korvane.game.player.KorvaneSocialController");

SyncRequests* sync() { return GameWorld::instance().getSyncRequests(); }
}  // namespace

// Without a configured public title this gives "Korvane Invite".
std::string KorvaneSocialController::defaultInviteTitle() {
  return kelmora::config()["misc"]["public_title"].asString("Korvane") + " Invite";
}

// The alias is tried only when there is no first name at all. An empty result makes sendSocialInfo
// skip the network.
std::string KorvaneSocialController::nameOf(const kelmora::SocialUser& user) {
  std::optional<std::string> name = user.getFirstName();
  if (!name) name = user.getAlias();
  return name ? kelmora::shownText(*name, MAX_NAME_BYTES) : std::string();
}

// --- quests and achievements ----------------------------------------------------------------------

void KorvaneSocialController::handleEvent(const std::string& event, const kelmora::Args& args) {
  // The startup event reports everything completed so far and returns, as it carries no single
  // achievement for the code below.
  if (event == GameEvents::STARTUP) {
    reportAllToGameCenter();
    reportAllToGooglePlay();
    return;
  }
  if (event != kelmora::AchievementService::EVENTS::CompletedAchievement) return;
  // An event whose first argument is no achievement is dropped before anything is reported.
  auto achievement = args.empty() ? nullptr : args[0].as<kelmora::Achievement>();
  if (!achievement) return;
  slog->info("completed_achievement", achievement->getId());
  reportToGameCenter(achievement);
  reportToGooglePlay(achievement);
  // Without a world there is no colony age, so the timing is sent as 0.
  const double age = GameWorld::exists() ? GameWorld::instance().getColonyAge() : 0;
  kelmora::Analytics::instance().sendTimingsByConfig(
      kelmora::config()["misc"]["analytics"]["quest_complete"],
      Value::record({{"label", Value("v2_" + achievement->getId())}, {"timing", Value(age)}}));
}

// --- invitations ----------------------------------------------------------------------------------

void KorvaneSocialController::inviteFriends(const std::string& network, std::function<void(const Value& friends)> callback) {
  // When the player is not logged in, or no user is stored, the callback is not called at all; nil
  // reaches it only after a dialog was opened and failed. Callers must not wait for it
  // unconditionally.
  if (!isLoggedIn(network)) return;
  auto user = getUser(network);
  if (!user) return;
  const std::string message = kelmora::_T("SOCIAL_INVITE_MESSAGE", "Come join the fun!")->get();
  const std::string title = kelmora::_T("SOCIAL_INVITE_TITLE", defaultInviteTitle())->get();
  std::weak_ptr<bool> alive = aliveToken();
  user->invite(message, title, Value::table(), [alive, callback](const Value& ids, const Value& error) {
    if (!alive.lock()) return;
    // Only nil means failure. An empty list of ids is passed on like any other.
    if (ids.isNil()) {
      slog->warn("The invitation ended without friends:", error);
      if (callback) callback(Value());
      return;
    }
    if (callback) {
      callback(ids);
    } else {
      kelmora::Events::instance().fire(EVENTS::FriendInvite, ids);
    }
  });
}

void KorvaneSocialController::sendGiftRequest(const std::string& network, const std::string& facebookId) {
  // The request goes out through the Facebook user alone, so the id must be a Facebook id and not
  // a server user id.
  if (network != NETWORKS::Facebook || !isLoggedIn(network)) return;
  auto user = getUser(network);
  if (!user) return;
  user->appRequest(kelmora::_T("SOCIAL_GIFT_MESSAGE", "Gift just for you!")->get(),
                   kelmora::_T("SOCIAL_GIFT_TITLE", "Korvane gift")->get(),
                   Value::record({{"frictionless", "1"}, {"to", Value(facebookId)}}));
}

// --- friends --------------------------------------------------------------------------------------

void KorvaneSocialController::reportFriendsCall(const std::string& network) {
  Value uids = Value::table();
  // Uses find and not operator[], since an entry created here would make reportFriends believe the
  // network's list had already been fetched.
  auto known = _friends.find(network);
  if (known != _friends.end()) {
    for (const auto& [id, user] : known->second) uids.append(Value(id));
  }
  if (auto* requests = sync()) requests->reportSocFriends(network, uids);
}

void KorvaneSocialController::reportFriends() {
  // A copy: a network's answer may come at once and change what is stored.
  const Users users = _users;
  std::weak_ptr<bool> alive = aliveToken();
  for (const auto& [network, user] : users) {
    // A network that already has an entry is reported from memory and not asked again.
    if (_friends.count(network)) {
      reportFriendsCall(network);
      continue;
    }
    // The loop's name refers into the local copy of the users, which is gone when a late answer
    // arrives, so the lambda needs a string of its own.
    const std::string net = network;
    user->requestFriends(Value::table(), [this, alive, net](std::optional<std::vector<kelmora::SocialUser::Ptr>> friends,
                                                            const Value& error) {
      if (!alive.lock()) return;
      auto& known = _friends[net];
      known.clear();
      if (!friends) {
        slog->warn("The friend list of", net, "did not come:", error);
        return;
      }
      // Keyed by the network's own id, the same value a friend record keeps as fb.uid;
      // getFriendImageUrl relies on this match.
      for (const auto& f : *friends) known[f->getId()] = f;
      reportFriendsCall(net);
    });
  }
}

// Goes from the server user id to the friend record, from its fb.uid to the stored Facebook
// friend, and from there to the picture. Any missing link gives no picture. getFriend also looks
// in the backup, so a friend who has left the list can still be found.
std::optional<std::string> KorvaneSocialController::getFriendImageUrl(const std::string& userId) const {
  auto facebook = _friends.find(NETWORKS::Facebook);
  if (facebook == _friends.end()) return std::nullopt;
  const auto& player = GameWorld::instance().getPlayer();
  const auto& manager = player ? player->getFriendManager() : nullptr;
  if (!manager) return std::nullopt;
  const Value uid = manager->getFriend(userId)["fb"]["uid"];
  if (!uid.isString()) return std::nullopt;
  auto found = facebook->second.find(uid.asString());
  if (found == facebook->second.end()) return std::nullopt;
  auto image = found->second->getImageUrl();
  if (!image || image->empty()) return std::nullopt;
  return image;
}

// --- the server's social login and the social-info record ------------------------------------------

bool KorvaneSocialController::sendSocialInfo(bool force) {
  bool sent = false;
  const Users users = _users;
  for (const auto& [network, user] : users) {
    const std::string name = nameOf(*user);
    slog->debug("sending socialLogin as", network, "with:", user->getId(), name, force);
    // A missing name or proof skips this network only; the others are still logged in.
    if (name.empty()) {
      slog->warn("No name on", network, "to log in to the server with");
      continue;
    }
    const std::string proof = user->getProof();
    if (proof.empty()) {
      slog->warn("No proof of the login on", network, "to log in to the server with");
      continue;
    }
    auto* requests = sync();
    if (!requests) continue;
    requests->socialLogin(network, Value(user->getId()), Value(name), force, Value(proof));
    // True means that at least one login was handed to SyncRequests, not that the server accepted
    // it. With two networks of which one lacks a proof, one login goes out and the result is true.
    sent = true;
  }
  return sent;
}

void KorvaneSocialController::saveSocialInfo() {
  const auto& player = GameWorld::instance().getPlayer();
  if (!player) return;
  // Unlike sendSocialInfo, this asks for neither proof nor name: the record is stored even with an
  // empty uname.
  for (const auto& [network, user] : _users) {
    Value info = Value::record({{"uid", Value(user->getId())}, {"uname", Value(nameOf(*user))}});
    // An empty picture address is left out, so a record with an `image` field has something to
    // load.
    if (auto image = user->getImageUrl(); image && !image->empty()) info.set("image", Value(*image));
    player->setSocialInfo(network, info);
  }
}

}  // namespace korvane
