#pragma once
// The game client's colony calls: the colony leaderboard and the log of the colony's goods.
// GameClient includes it; its names join the one vocabulary when a client is built.

#include "platform/core/Value.h"

namespace kelmora {

class ColonyClient {
 public:
  struct CALL {
    static constexpr const char* GET_COLONY_LEADERBOARDS = "getColonyLeaderboard";
    static constexpr const char* LOG_DATA = "logColonyGoods";
  };
  struct EVENT {
    static constexpr const char* COLONY_LEADERBOARDS = "colonyLeaderboard";
    static constexpr const char* DATA_LOGGED = "colonyGoodslogged";
  };

  // Without a period the whole-time list ("all") is asked.
  void getColonyLeaderboard(const Value& pos, const Value& lim, const Value& period = {},
                            const Value& locationType = {}, const Value& locationName = {});
  // Sends the record as given.
  void logColonyGoods(const Value& data);

  static void include();

 protected:
  virtual ~ColonyClient() = default;
  virtual void sendCall(const char* name, Value record) = 0;
};

}  // namespace kelmora
