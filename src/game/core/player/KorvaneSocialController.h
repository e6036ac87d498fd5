#pragma once
// The game's social controller: the framework's logins plus what the game asks of the social
// networks. Owned by the game root, which registers it for "completed_achievement" and
// "startup_event". It reports completed quests and achievements to the store game services,
// opens a network's invitation dialog, reports the player's network friends to the game server,
// logs the player in to the server with each network's account (with the network's proof), and
// keeps the player's social-info record ({uid, uname, image} per network id), which other
// players' clients read to show this player as their friend.
//
// The server is reached through the world's SyncRequests; without them the calls go nowhere.

#include <functional>
#include <optional>
#include <string>

#include "kelmora/foundation/events/Events.h"
#include "kelmora/social/SocialController.h"

namespace korvane {

class KorvaneSocialController : public kelmora::SocialController, public kelmora::EventHandler {
  KEL_CLASS(KorvaneSocialController, "korvane.game.player.KorvaneSocialController", kelmora::SocialController)
 public:
  struct EVENTS {
    static constexpr const char* FriendInvite = "friend_invite";
  };
  // The most bytes of a name kept or sent.
  static constexpr std::size_t MAX_NAME_BYTES = 64;
  // The invitation dialog's title: the game's public title (config.misc.public_title) and " Invite".
  static std::string defaultInviteTitle();

  // Opens the network's invitation dialog while logged in there; the callback gets the picked
  // ids, or nil when the dialog failed. Without a callback the ids are fired as "friend_invite".
  void inviteFriends(const std::string& network, std::function<void(const kelmora::Value& friends)> callback) override;
  // For every network with a stored user: reports its known friends, or asks the network for its
  // friend list once and reports it when it arrives.
  void reportFriends() override;
  // "reportSocFriends" with the ids of the network's known friends (an empty list when none).
  void reportFriendsCall(const std::string& network);
  // Test seam: stores a network's logged-in user as a finished login would.
  void adoptUserForTest(const std::string& network, kelmora::SocialUser::Ptr user) { _users[network] = std::move(user); }
  // "connectSocnet" for every network with a stored user, a name and a proof; true if any went.
  bool sendSocialInfo(bool force = false) override;
  // Stores the social-info record of every network with a stored user on the player.
  void saveSocialInfo() override;
  // Facebook's app-request dialog offering a gift to the friend; nothing for other networks.
  void sendGiftRequest(const std::string& network, const std::string& facebookId);
  // The Facebook picture of a server friend, or none.
  std::optional<std::string> getFriendImageUrl(const std::string& userId) const;
  // "completed_achievement": reported to Game Center and Google Play, and timed for analytics
  // (config.misc.analytics.quest_complete, label "v2_" + id, at the colony's age);
  // "startup_event": every completed quest and achievement reported to both.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

  // The user's name as the game keeps it: first name, else alias, else "".
  static std::string nameOf(const kelmora::SocialUser& user);
};

}  // namespace korvane
