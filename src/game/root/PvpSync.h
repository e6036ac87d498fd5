#pragma once
// The PvP and leaderboard side of the sync controller: it asks the server for opponents and their
// ships, turns the answers into opponent records for the space map, starts and stores battles,
// fetches the battles fought against the player and queries the PvP leaderboards; the answers
// pass on as game events and through the space map.
//
// An attack's record must reach the server even when the attack ends offline, since its costs
// and rewards stand: every "saveBattle" is kept in a small document until "battleSaved" comes for
// its battle id, and sent again after each login. A refusal of the server for "saveBattle" (sent
// twice, expired, unknown) drops the kept call with a log line, so a refused battle is never sent
// at every login.
//
// Opponents' ship records come from other players' devices and are sanitised as battle records
// are (PvpBattles::sanitizeShip); an entry without a usable ship or station is left out.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace korvane {

class SyncController;

class PvpSync {
 public:
  struct EVENTS {
    static constexpr const char* BattleFinished = "battleFinished";
    static constexpr const char* BattleStarted = "battleStarted";
    static constexpr const char* LeaderboardsReceived = "leaderboard";
  };
  // The part of another player's save document an opponent needs.
  static const std::vector<std::string>& ENEMYDATA_FILTER_PATH();
  // The document of the "saveBattle" calls not yet confirmed: {list: [{battleid, result, data}]}.
  static constexpr const char* UNSENT_BATTLES = "pvp_unsent_battles.json";
  using Callback = std::function<void(const kelmora::Value& answer)>;

  explicit PvpSync(SyncController& sync) : _sync(&sync) {}
  SyncController& sync() const { return *_sync; }

  // --- requests ---
  void setPvpReady(bool ready);
  void getEnemies(const kelmora::Value& limit);
  void startBattle(const kelmora::Value& enemyId);
  // Keeps the call until the server confirms it, sends it and fires "battleFinished".
  void saveBattle(const kelmora::Value& battleId, const kelmora::Value& result, const kelmora::Value& data);
  void getBattles(const kelmora::Value& dismiss, const kelmora::Value& debug = {});
  // Sorts `ids` in place; the callback waits with any other for exactly these ids.
  void getPlayerShips(kelmora::Value ids, Callback callback);
  void queryLeaderboards(const kelmora::Value& position, const kelmora::Value& limit, const std::string& filter);
  // The kept calls, sent again (after a login).
  void resendUnsentBattles();
  kelmora::Value unsentBattles() const;

  // --- answers ---
  void onEnemies(const kelmora::Value& answer);
  void onEnemyStates(const kelmora::Value& answer);
  void onPlayerShips(const kelmora::Value& answer);
  void onBattleStarted(const kelmora::Value& answer);
  void onBattleSaved(const kelmora::Value& answer);
  void onBattles(const kelmora::Value& answer);
  void onPvpReady(const kelmora::Value& answer);
  void onLeaderboards(const kelmora::Value& answer);
  // A server error of a "saveBattle" call: the kept call is dropped. True when it was one.
  bool onSaveBattleError(const kelmora::Value& error);

  // The opponents of the last "playersShips" answer of the opponent query, by user id.
  const kelmora::Value& getEnemyShips() const { return _enemyShips; }
  std::size_t pendingShipsRequests() const { return _enemyShipsCallbacks.size(); }

 private:
  void writeUnsent(const kelmora::Value& list) const;
  void dropUnsent(const kelmora::Value& battleId) const;

  SyncController* _sync;
  // Pending ships requests: the sorted ids (as JSON text) and their callbacks, in order.
  std::map<std::string, std::vector<Callback>> _enemyShipsCallbacks;
  kelmora::Value _enemyShips = kelmora::Value::table();
};

}  // namespace korvane
