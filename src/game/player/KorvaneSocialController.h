#pragma once
// The game's social controller: the framework's logins plus what the game asks of the social
// networks. Owned by GameController. Until the online services arrive, becoming active and
// score reports are recorded.

#include "game/CallLog.h"
#include "kelmora/social/SocialController.h"

namespace korvane {

class KorvaneSocialController : public kelmora::SocialController, public CallLog {
  KEL_CLASS(KorvaneSocialController, "korvane.game.player.KorvaneSocialController", kelmora::SocialController)
 public:
  // Tells the social-network bridge that the app became active.
  void handleStart() { record("handleStart"); }
  // Reports the score under the entry's Game Center or Google Play id ({gc, gp}).
  void reportLeaderboardScore(const kelmora::Value& leaderboard, const kelmora::Value& score) {
    record("reportLeaderboardScore", {leaderboard, score});
  }
};

}  // namespace korvane
