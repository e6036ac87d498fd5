#pragma once
// What the game server keeps: accounts with their devices' secrets, each account's save state,
// the PvP side (players' readiness and ratings, battles and their reports), the social side
// (proven social identities, reported social friends, notifications and the gift limit), the
// marketplace (offers and the notices of cleaned ones), the colony goods log and its boards,
// redeem codes and push tokens. One
// interface, so that the embedded SQLite store can be swapped for another database without
// touching the protocol.
//
// Implementations are safe to call from several threads at once. Every write is durable when it
// returns true.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

// A secret issued to a further device of an account (a social relogin); kept as a hash like the
// first device's, which stays in the account.
struct DeviceSecret {
  std::string secretSalt;
  std::string secretHash;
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

// An identity on a social network ("fb", "gc", "gp", "kg") that a device proved: one account holds
// it, and an account holds at most one per network.
struct SocialIdentity {
  std::string network;
  std::string uid;
  std::string name;  // as the device sent it with its proof
};

// Another account linked to one as a friend, with the identities through which the two are linked
// (each reported the other's identity on that network, and both are proven).
struct Friend {
  std::string userId;
  std::vector<SocialIdentity> links;
};

struct Notification {
  std::string id;
  std::string receiver;
  std::string sender;
  std::string type;
  std::string payload;  // JSON text
  double createdAt = 0;
};

enum class PostOutcome { Posted, TooSoon, Failed };

// An offer on a seller's shelf. Open until a buyer takes it; a sold one is kept a while, then
// forgotten (the seller's game learns of the sale from its absence in the own listing).
struct MarketOffer {
  std::string slotId;
  std::string seller;
  std::string sellerName;  // the ship's name when the offer was made
  std::string item;
  double amount = 0;
  double price = 0;
  double position = 0;  // 1 to the slot maximum
  double createdAt = 0;
};

enum class SubmitOutcome { Submitted, PositionTaken, Failed };

// Whose offers a listing shows.
enum class ShelfKind { Own, Friends, Random };

struct BuyOutcome {
  enum Kind { Bought, Rejected, Failed } kind = Failed;
  MarketOffer offer;  // when Bought
};

// A seller's open offers that went stale: removed, with a notice kept for the seller.
struct CleanedOffers {
  std::string seller;
  std::vector<std::string> slotIds;
};

// A colony's figures as its game last logged them.
struct ColonyGoods {
  std::string userId;
  std::string colonyName;
  std::string city;
  std::string country;
  double monthKey = 0;  // year * 100 + month
  double weekKey = 0;   // year * 100 + week
  double goodsTotal = 0;
  double goodsMonth = 0;
  double goodsWeek = 0;
  double updatedAt = 0;
};

enum class ColonyPeriod { Total, Month, Week };
enum class ColonyPlace { World, Country, City };

struct ColonyBoardQuery {
  ColonyPeriod period = ColonyPeriod::Total;
  ColonyPlace place = ColonyPlace::World;
  std::string placeName;  // the country or city
  // The month or week ranked when the caller logged none of its own.
  double monthKey = 0;
  double weekKey = 0;
};

struct ColonyRow {
  double rank = 0;  // 0: not on this board
  std::string colonyName;
  double goods = 0;
};

struct ColonyBoard {
  ColonyRow self;
  std::vector<ColonyRow> rows;
};

struct RedeemOutcome {
  enum Kind { Redeemed, Unknown, AlreadyUsed, UsedUp, TooManyRefusals, Failed } kind = Failed;
  std::string reward;  // JSON text, when Redeemed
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
  // Adds a secret of a further device, keeping the newest `keep` of them (the account's own secret
  // is not among them and stays).
  virtual bool addDeviceSecret(const std::string& userId, const DeviceSecret& secret, int keep) = 0;
  // Nothing on a storage failure.
  virtual std::optional<std::vector<DeviceSecret>> deviceSecrets(const std::string& userId) = 0;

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
  // The same among `userId` and its linked friends, ranked within them.
  virtual std::optional<Board> friendsBoard(const std::string& userId, std::int64_t offset, int limit) = 0;

  // Social side. Reads give nothing on a storage failure; writes return false (or nothing, or
  // Failed) on one and change nothing.

  // Gives the identity to `userId` when nobody holds it, or when `take` is set (it leaves its
  // holder); the account's earlier identity on that network goes. The name is refreshed when the
  // account holds it afterwards. Answers who holds it afterwards.
  virtual std::optional<std::string> linkSocialIdentity(const std::string& userId, const SocialIdentity& identity,
                                                        bool take, double now) = 0;
  // Replaces the ids the account reported as its friends on the network.
  virtual bool reportSocialFriends(const std::string& userId, const std::string& network,
                                   const std::vector<std::string>& uids) = 0;
  // The account's linked friends in order of user id, at most `max`.
  virtual std::optional<std::vector<Friend>> friends(const std::string& userId, int max) = 0;
  virtual std::optional<bool> areFriends(const std::string& a, const std::string& b) = 0;
  // Stores the gift unless its sender gave its receiver one less than `interval` seconds before
  // its time (checked and recorded at once, so two gifts cannot both pass). Notifications older
  // than `keepSeconds` of the receiver are dropped.
  virtual PostOutcome postGift(const Notification& gift, double interval, double keepSeconds) = 0;
  // The receiver's oldest notifications posted at or after `since`, at most `max`.
  virtual std::optional<std::vector<Notification>> notifications(const std::string& receiver, double since, int max) = 0;
  // Removes those of the ids that are the receiver's; answers the ones removed.
  virtual std::optional<std::vector<std::string>> dismissNotifications(const std::string& receiver,
                                                                       const std::vector<std::string>& ids) = 0;

  // Marketplace. Reads give nothing on a storage failure; writes return Failed (or false, or
  // nothing) on one and change nothing.

  // Stores an open offer unless the seller has another open one at its position (checked and
  // stored at once).
  virtual SubmitOutcome submitOffer(const MarketOffer& offer) = 0;
  // Open offers made at or after `since`: the seller's own (`max` ignored), those of its linked
  // friends, or those of other sellers from a random place on.
  virtual std::optional<std::vector<MarketOffer>> shelf(const std::string& userId, ShelfKind kind, double since,
                                                        int max) = 0;
  // The slot ids of the seller's cleaned offers whose notices are kept.
  virtual std::optional<std::vector<std::string>> cleanedNotices(const std::string& seller) = 0;
  // Sells the open offer (made at or after `since`, at `position` when one is given) to `buyer`,
  // who is not its seller; of two buyers at once only one gets it.
  virtual BuyOutcome buyOffer(const std::string& slotId, const std::optional<double>& position,
                              const std::string& buyer, double since, double now) = 0;
  // Whether an open offer was made before `before` (cheap: asked at every marketplace call).
  virtual std::optional<bool> hasStaleOffers(double before) = 0;
  // Removes open offers made before `before` (at most `max`), keeping a notice for their sellers,
  // and forgets notices and sold offers older than `forgetBefore`. Answers the cleaned ones by
  // seller.
  virtual std::optional<std::vector<CleanedOffers>> cleanStaleOffers(double before, double forgetBefore, int max,
                                                                     double now) = 0;

  // Colony goods log and boards.

  // Replaces the colony's figures.
  virtual bool logColonyGoods(const ColonyGoods& goods) = 0;
  // A page of colonies by goods from `offset` (0-based), with the caller's row ranked on the same
  // board (rank 0 when its colony is not on it).
  virtual std::optional<ColonyBoard> colonyBoard(const std::string& userId, const ColonyBoardQuery& query,
                                                 std::int64_t offset, int limit) = 0;

  // Redeem codes.

  // Adds or replaces a code (the text as players type it, upper case) with its reward (JSON
  // text); `uses` caps the accounts that may redeem it (none: no cap).
  virtual bool putRedeemCode(const std::string& code, const std::string& reward, const std::optional<double>& uses) = 0;
  // Redeems the code once for the account unless it was refused `maxRefusals` times since
  // `refusalsSince`; an unknown, used or used-up code is a refusal, counted at once.
  virtual RedeemOutcome redeemCode(const std::string& userId, const std::string& code, double now,
                                   double refusalsSince, int maxRefusals) = 0;

  // Push tokens, by account and device; an account keeps its `keep` newest devices.
  virtual bool putPushToken(const std::string& userId, const std::string& deviceId, const std::string& platform,
                            const std::string& token, double now, int keep) = 0;
  // The account's tokens by device id (for the sender of pushes, and tests).
  virtual std::optional<std::vector<std::pair<std::string, std::string>>> pushTokens(const std::string& userId) = 0;
};

}  // namespace korvane::server
