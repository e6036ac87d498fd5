#pragma once
// The game's social controller: the framework's logins plus what the game asks of the social
// networks. Owned by the game root, which registers it for "completed_achievement". Until the
// online services arrive, becoming active and score reports are recorded, and a completed
// achievement is logged, reported only to the networks logged in to (none without their
// bridges), and timed for analytics.

#include "game/core/CallLog.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/social/SocialController.h"

namespace korvane {

class KorvaneSocialController : public kelmora::SocialController, public kelmora::EventHandler, public CallLog {
  KEL_CLASS(KorvaneSocialController, "korvane.game.player.KorvaneSocialController", kelmora::SocialController)
 public:
  // Tells the social-network bridge that the app became active.
  void handleStart() { record("handleStart"); }
  // Reports the score under the entry's Game Center or Google Play id ({gc, gp}).
  void reportLeaderboardScore(const kelmora::Value& leaderboard, const kelmora::Value& score) {
    record("reportLeaderboardScore", {leaderboard, score});
  }
  // Stores each logged-in network's user id, name and picture on the player; none is logged in
  // until the networks' bridges arrive (recorded meanwhile).
  void saveSocialInfo() { record("saveSocialInfo"); }
  // Reports the networks' friends to the server; nothing without a logged-in network (recorded
  // meanwhile).
  void reportFriends() { record("reportFriends"); }
  // Sends the login of every network with a stored user to the server (SyncRequests::socialLogin);
  // none is stored until the networks' bridges arrive.
  void sendSocialInfo(bool force = false) { record("sendSocialInfo", {force}); }
  // Fires "social_login" once for every network logged in to.
  void attemptReportLoginEvent() {}
  // "completed_achievement" with the achievement: 100 per cent done on Game Center and unlocked
  // on Google Play under its external ids, each while logged in there (a missing id is a
  // warning), and the timing "v2_" + id at the colony's age.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
};

}  // namespace korvane
