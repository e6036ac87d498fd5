#pragma once
// The game client's PvP leaderboard calls (global, friends, local) and their one answer.
// GameClient includes it; its names join the one vocabulary when a client is built.

#include "platform/core/Value.h"

namespace kelmora {

class LeaderboardsClient {
 public:
  struct CALL {
    static constexpr const char* GET_LEADERBOARDS = "getLeaderboard";
    static constexpr const char* GET_FRIENDS_LEADERBOARDS = "getFriendsLeaderboard";
    static constexpr const char* GET_LOCAL_LEADERBOARDS = "getLocalLeaderboard";
  };
  struct EVENT {
    static constexpr const char* LEADERBOARDS = "leaderboard";
  };

  // From rank `pos`, `lim` rows.
  void getLeaderboard(const Value& pos, const Value& lim);
  void getFriendsLeaderboard(const Value& pos, const Value& lim);
  void getLocalLeaderboard(const Value& pos, const Value& lim, const Value& lat, const Value& lng);

  static void include();

 protected:
  virtual ~LeaderboardsClient() = default;
  virtual void sendCall(const char* name, Value record) = 0;
};

}  // namespace kelmora
