#pragma once
// The game client's PvP calls and events: opponents, readiness, battles and their records, the
// opponents' ships. GameClient includes it; its names join the one vocabulary of ServerCalls and
// ServerEvents and its events are bound when a client is built.

#include "platform/core/Value.h"

namespace kelmora {

class PvpClient {
 public:
  struct CALL {
    static constexpr const char* GET_ENEMIES = "getEnemies";
    static constexpr const char* SET_PVP_READY = "setPvpReady";
    static constexpr const char* SAVE_BATTLE = "saveBattle";
    static constexpr const char* START_BATTLE = "startBattle";
    static constexpr const char* GET_BATTLES = "getBattles";
    static constexpr const char* GET_PLAYER_SHIPS = "getPlayersShips";
  };
  struct EVENT {
    static constexpr const char* ENEMIES = "enemies";
    static constexpr const char* BATTLE_SAVED = "battleSaved";
    static constexpr const char* BATTLE_STARTED = "battleStarted";
    static constexpr const char* BATTLES = "battles";
    static constexpr const char* PLAYER_SHIPS = "playersShips";
    static constexpr const char* PVP_READY = "pvpReadySet";
  };

  // At most `count` opponents.
  void getEnemies(const Value& count);
  void setPvpReady(const Value& ready);
  // result: 1 the attacker won, 0 it lost; replayData: the encoded battle record.
  void saveBattle(const Value& battleId, const Value& result, const Value& replayData);
  void startBattle(const Value& enemyId);
  void getBattles(const Value& dismiss, const Value& debug = {});
  // The user ids are sent sorted.
  void getPlayerShips(const Value& players);

  // Enters the names and the bindings (GameClient's constructor).
  static void include();

 protected:
  virtual ~PvpClient() = default;
  virtual void sendCall(const char* name, Value record) = 0;
};

}  // namespace kelmora
