#pragma once
// What the game server keeps: accounts, each account's save state, and the PvP side (players'
// readiness and ratings, battles and their reports). One interface, so that the embedded SQLite
// store can be swapped for another database without touching the protocol.
//
// Implementations are safe to call from several threads at once. Every write is durable when it
// returns true.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::server {

struct Account {
  std::string userId;
  std::string code;        // the colony code shown to the player
  std::string secretSalt;  // random bytes, hex
  std::string secretHash;  // hex SHA-256 of salt + secret; the secret itself is never stored
  std::string deviceId;
  std::string platform;
  std::optional<double> group;  // the player's configuration group, when one is assigned
  double createdAt = 0;
};

struct StoredState {
  std::string data;      // the save document exactly as pushed (Base64 of its JSON)
  std::string checksum;  // the checksum pushed with it
  double updatedAt = 0;  // server time of the push, seconds
  // Set by an operator to make the device take the server's state at its next login.
  bool overrideOnLogin = false;
};

// A player's PvP standing. Players without a row stand at the start rating, unranked.
constexpr double kStartRating = 1000;

// A square of the globe (whole multiples of the cell size in degrees): the local boards group
// players by the cell of the last position they sent, and only the cell is kept.
struct LocalCell {
  std::int64_t lat = 0;
  std::int64_t lng = 0;
  bool operator==(const LocalCell&) const = default;
};

struct PvpPlayer {
  std::string userId;
  bool ready = false;  // may be offered as an opponent and attacked
  double rating = kStartRating;
  double wins = 0;     // saved battles won, attacking or defending
  double battles = 0;  // saved battles fought on either side; a player is ranked from the first
  std::string name;    // shown on the boards: the ship's name when it was last read
  std::optional<LocalCell> cell;
};

// A battle as it starts: the attacker's rating changes are fixed here and are the only ones its
// outcome may apply.
struct Battle {
  std::string battleId;
  std::string attacker;
  std::string defender;
  double startedAt = 0;
  double expiresAt = 0;  // after this an unsaved battle frees both players and can no longer be saved
  double ratingWin = 0;
  double ratingLose = 0;
};

// Why a battle may not start, by the number the game shows for it.
enum class StartRefusal {
  None = 0,
  TargetDefending = 1,  // the opponent is being attacked
  CallerDefending = 2,  // the attacker is being attacked
  CallerAttacking = 3,  // the attacker is already attacking someone
  TargetAttacking = 4,  // the opponent is attacking
  TargetUnavailable = 5,
};

enum class SaveOutcome { Saved, Unknown, AlreadySaved, Expired, Failed };

// A saved battle as reported to its defender.
struct BattleReport {
  std::string battleId;
  std::string attacker;
  double startedAt = 0;
  int result = 0;  // 1: the attacker won
  std::string record;
};

struct BoardRow {
  double rank = 0;  // 0: unranked
  std::string name;
  double wins = 0;
  double rating = kStartRating;
};

struct Board {
  BoardRow self;
  std::vector<BoardRow> rows;
};

class Storage {
 public:
  virtual ~Storage() = default;
  // False when the user id or colony code is taken, or on a storage failure.
  virtual bool createAccount(const Account& account) = 0;
  // Nothing when there is no such account, or on a storage failure, which also sets *failed: a
  // caller must not tell a device that its account is gone when the store merely failed.
  virtual std::optional<Account> findAccount(const std::string& userId, bool* failed = nullptr) = 0;
  // Replaces the account's state. False on a storage failure (the old state is then kept).
  virtual bool putState(const std::string& userId, const StoredState& state) = 0;
  // Nothing when no state is stored, or on a storage failure, which also sets *failed.
  virtual std::optional<StoredState> getState(const std::string& userId, bool* failed = nullptr) = 0;
  // Sets or clears the state's override flag alone, leaving a state pushed meanwhile as it is.
  // False when there is no state, or on a storage failure.
  virtual bool setOverrideOnLogin(const std::string& userId, bool on) = 0;

  // PvP. Reads give nothing (or an empty list) on a storage failure and set *failed; writes
  // return false (or Failed, or nothing) on one and change nothing.

  // Nothing when the player has no row yet.
  virtual std::optional<PvpPlayer> findPvpPlayer(const std::string& userId, bool* failed = nullptr) = 0;
  // Global ranks of the players, in order (0: unranked or no row).
  virtual std::vector<double> pvpRanks(const std::vector<PvpPlayer>& players, bool* failed = nullptr) = 0;
  // Sets readiness, creating the row at the start rating; `name` when known replaces the shown one.
  virtual bool setPvpReady(const std::string& userId, bool ready, const std::optional<std::string>& name) = 0;
  virtual bool setPvpCell(const std::string& userId, const LocalCell& cell) = 0;
  // Ready players other than `userId` that defend no battle open at `now`: up to `perSide` at or
  // above `rating` and up to `perSide` below it, nearest first on each side.
  virtual std::vector<PvpPlayer> pvpCandidates(const std::string& userId, double rating, double now, int perSide,
                                               bool* failed = nullptr) = 0;
  // Starts the battle unless a refusal applies at `now` (checked and recorded at once, so two
  // starts cannot both pass); the names known now replace the shown ones. Nothing on a failure.
  virtual std::optional<StartRefusal> startBattle(const Battle& battle, double now,
                                                  const std::optional<std::string>& attackerName,
                                                  const std::optional<std::string>& defenderName) = 0;
  // Saves an open battle of `attacker` once, and moves both ratings by the change fixed at its
  // start (`result` 1: the attacker won). A battle of another attacker is Unknown.
  virtual SaveOutcome saveBattle(const std::string& battleId, const std::string& attacker, int result,
                                 const std::string& record, double now) = 0;
  // The oldest saved battles against `defender`, at most `max`; dismissed ones are forgotten.
  virtual std::optional<std::vector<BattleReport>> battleReports(const std::string& defender, int max, bool dismiss) = 0;
  // A page of ranked players by rating from `offset` (0-based), all of them or those of one
  // cell, with the row of `userId` ranked within the same set.
  virtual std::optional<Board> pvpBoard(const std::string& userId, const std::optional<LocalCell>& cell,
                                        std::int64_t offset, int limit) = 0;
};

}  // namespace korvane::server
