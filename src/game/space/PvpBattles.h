#pragma once
// The battles between players: an attack on another player's ship and station, fought in real
// time and recorded, and the replay of such a battle on the defender's device. At an attack's end
// it judges the outcome, works out both sides' scrap rewards and sends the whole battle, the
// battle record, to the server.
//
// The battle record is a battle configuration for a PvP battle plus the two sides, the outcome and
// the replay events. Stored as JSON, deflated, in Base64; each ship's `items` keeps `false` for
// every empty slot of its hull so the list holds one element per slot. `cam_ease` lives in memory
// only. The record carries MD5 checksums of the ship and ship-part catalogues (without their
// presentation keys, with the document salt) that nobody compares today.
//
// Records and opponents' ships come from other players' devices, so decoding is total and capped:
// a text above MAX_STORED_BYTES, or inflating above MAX_INFLATED_BYTES, gives nothing; ships with
// an unknown id or a level outside 1-50 are dropped, and a record without its three ships gives
// nothing; parts with an unknown id or quality, a level outside 1-50, or a slot beyond the hull
// are dropped; non-finite numbers are dropped; names are cut to MAX_NAME_BYTES of valid UTF-8;
// replay events that are no list starting with a known type, a time and a ship index are dropped.
// Each drop is logged.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/space/PvpController.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Engine.h"
#include "platform/core/Value.h"

namespace korvane {

class CampaignMissionFinishedPopup;

class PvpBattles : public PvpController, public kelmora::EventHandler {
  KEL_CLASS(PvpBattles, "korvane.game.space.PvpBattles", PvpController)
 public:
  struct EVENTS {
    static constexpr const char* Victory = "pvp_win_battle";
  };
  static constexpr std::size_t MAX_STORED_BYTES = 4u << 20;
  static constexpr std::size_t MAX_INFLATED_BYTES = 16u << 20;
  static constexpr std::size_t MAX_NAME_BYTES = 64;
  static constexpr std::size_t MAX_REPLAY_EVENTS = 200000;
  static constexpr double MIN_LEVEL = 1, MAX_LEVEL = 50;
  // The wait after the ship warps out before the screen fades to black.
  static constexpr double WARP_OUT_DELAY = 1.3;
  static constexpr double BATTLE_TIME = 200;

  // --- the record ---
  // The record of an attack of the player's ship on the opponent, without replay and outcome.
  // `attackerShip` is deep-copied; `pvpStats` is the player's PvP statistics {elo, leaderboard, wins}.
  static kelmora::Value buildRecord(const kelmora::Value& opponent, const kelmora::Value& battleId,
                                    const kelmora::Value& attackerShip, const kelmora::Value& attackerUserId,
                                    const kelmora::Value& pvpStats);
  // Marks every ship's empty slots with false (in place) and gives the stored text.
  static std::string encodeConfig(const kelmora::Value& record);
  // The record of a stored text, sanitised as above; nil when it gives none.
  static kelmora::Value decodeConfig(std::string_view text);
  // A stored ship record from another player, sanitised; nil when it is unusable. `false` slot
  // marks are removed.
  static kelmora::Value sanitizeShip(const kelmora::Value& ship);
  // A name from another player: valid UTF-8 of at most MAX_NAME_BYTES.
  static std::string sanitizeName(const kelmora::Value& name);
  // The replay events that are well formed.
  static kelmora::Value sanitizeReplay(const kelmora::Value& events);
  static std::string _calcChecksum(const kelmora::Value& catalogue);
  static kelmora::Value _removeUnrequiredEntries(const kelmora::Value& record);
  // Whether the record was made with this replay format and these catalogues (a replay runs
  // whatever the answer).
  static bool isReplayCompatible(const kelmora::Value& record);
  // The scrap reward of a won battle (see the configuration's pvp_scrap_* keys).
  static double getScrapRewardForCombat(double level, const kelmora::Value& rating, const kelmora::Value& opponentRating);

  // --- the battles ---
  // The server agreed to the battle: charges the fusion cells, builds the record, warps the
  // ship out and, after a fade to black, loads the battle.
  void startPvp(const kelmora::Value& opponent, const kelmora::Value& battleId);
  // Plays a decoded record back.
  void startReplay(const kelmora::Value& record);
  bool isInPvp() const { return _isInPvp; }
  bool isInPvpBattle() const override { return _isInPvp; }
  // The record of the current or last attack.
  const kelmora::Value& getConfig() const { return _combatCfg; }
  const kelmora::Value& getReplayData() const { return _replayData; }
  const kelmora::Value& getBattleId() const { return _battleId; }
  void replayRecorded(const kelmora::Value& events);
  void setReplayEvents(const kelmora::Value& events) override { replayRecorded(events); }
  // While in combat: finishes the battle once a team has no ship alive.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  void onCombatFinished() override;
  void onReplayFinished() override;
  // The result window's button: closes the battle and shows the space map again.
  void closeResultsWindow();
  // What the result window shows ({victory, pvp, replay, reward, figures}); nil while none shows.
  const kelmora::Value& getResultsWindow() const { return _resultsWindow; }

 private:
  std::shared_ptr<kelmora::EventHandler> selfHandler();
  void loadBattle(const kelmora::Value& record, const kelmora::Value& title);
  void stopListening();
  void showResults(bool victory, const kelmora::Value& reward);

  bool _isInPvp = false;
  kelmora::Value _combatCfg;
  kelmora::Value _battleId;
  kelmora::Value _replayData;
  kelmora::Value _resultsWindow;
  kelmora::TimerPtr _warpTimer;
  std::shared_ptr<CampaignMissionFinishedPopup> _window;
};

}  // namespace korvane
