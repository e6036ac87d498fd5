// GameServer's PvP calls and PvP boards.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <unordered_map>

#include "GameServer.h"
#include "ServerRecords.h"
#include "platform/core/CoreLog.h"
#include "platform/core/Json.h"
#include "platform/os/Crypto.h"

namespace korvane::server {

using kelmora::LogLevel;
using kelmora::coreLog;
namespace json = kelmora::json;
namespace platform = kelmora::platform;
using namespace records;

namespace {

constexpr const char* kLog = "korvane.server.GameServer";

// The refusal text in onGetPlayersShips spells this limit out as 16, so the two change together.
constexpr std::size_t kMaxShipsRequested = 16;
// A larger ship or station record is not served: no real one comes near it.
constexpr std::size_t kMaxShipRecordBytes = 64 * 1024;
// The refusal text in onSaveBattle gives this limit as 1 MiB.
constexpr std::size_t kMaxBattleRecordBytes = 1024 * 1024;
constexpr std::size_t kMaxNameBytes = 64;
// A larger limit in getEnemies is lowered to this, not refused. With kDrawnFromPerOpponent at 3,
// the draw is made from at most 18 players.
constexpr int kMaxEnemies = 6;
constexpr int kMaxReports = 20;
// The refusal text in readPage spells this limit out as 50.
constexpr int kMaxBoardRows = 50;
// The most a rating can move in one battle. ratingChanges splits it between gain and loss, so a
// larger value makes every battle weigh more.
constexpr double kRatingK = 32;
// Opponents are drawn at random from the players nearest in rating: this many per opponent asked
// for, out of the nearest this many on either side of the caller.
constexpr std::size_t kDrawnFromPerOpponent = 3;
constexpr int kCandidatesPerSide = 50;

// The finite check keeps out infinity, which equals its own floor. Large whole values still pass,
// so the caller bounds them before a cast.
bool isWhole(const Value& v) {
  return v.isNumber() && std::isfinite(v.asNumber()) && std::floor(v.asNumber()) == v.asNumber();
}

// The attacker's rating changes on a win and on a loss, by Elo: whole numbers, the gain and the
// loss together K.
std::pair<double, double> ratingChanges(double attacker, double defender) {
  // The attacker's expected score. An attacker at 1000 against 1400 has 1 / (1 + 10) = 0.09, so a
  // win gives round(32 * 0.91) = 29 and a loss 29 - 32 = -3. Between equals it is 16 and -16.
  double expected = 1 / (1 + std::pow(10.0, (defender - attacker) / 400));
  double win = std::round(kRatingK * (1 - expected));
  // The loss is derived from the rounded gain, not rounded on its own, so the two add up to K
  // exactly.
  return {win, win - kRatingK};
}

// The cell of a position; the meridian 180 is the meridian -180, and the pole lies in the row of
// cells below it.
LocalCell cellOf(double lat, double lng, double size) {
  if (lng >= 180) lng -= 360;
  // The index of the highest row: for cells of 1 degree it is 89. Latitude 90 would give floor(90)
  // = 90, a row of its own holding just the pole, and the min below puts it into row 89.
  auto top = static_cast<std::int64_t>(std::ceil(90 / size)) - 1;
  // Floor, unlike a cast, keeps the cells on both sides of zero apart: with 1 degree, -0.5 lies in
  // cell -1 and 0.5 in cell 0.
  return LocalCell{std::min(static_cast<std::int64_t>(std::floor(lat / size)), top),
                   static_cast<std::int64_t>(std::floor(lng / size))};
}

// The caller's own row goes out without a name, the rows of the list with one.
Value boardRow(const BoardRow& row, bool withName) {
  Value v = Value::record({{"rank", Value(row.rank)}});
  if (withName) v.set("name", Value(row.name));
  v.set("wins", Value(row.wins));
  v.set("rating", Value(row.rating));
  return v;
}

}  // namespace

// The common login gate of the calls in both files. An empty result means that the NotLoggedIn
// answer has already been sent, so the handler must return without sending another.
std::string GameServer::caller(const PeerPtr& peer, std::string_view call) {
  std::string userId = loggedInAs(*peer);
  // Another device of the account logged in between the check and this call.
  if (userId.empty()) sendError(peer, "NotLoggedIn", "log in first", call);
  return userId;
}

// Takes m_ itself and gives a snapshot: the player may log in or out right after it returns. It
// looks only at activePeer_, while sendTo also needs a live session and peer.
bool GameServer::isOnline(const std::string& userId) {
  std::lock_guard lock(m_);
  return activePeer_.count(userId) > 0;
}

// Reads the ship's name out of the player's saved game state. No result means that there was no
// state or that it did not decode to a table; an empty text means that the state was read but
// holds no name. Callers pass that difference on to storage.
std::optional<std::string> GameServer::shipName(const std::string& userId) {
  auto st = storage_.getState(userId);
  if (!st) return std::nullopt;
  Value doc = decodeState(st->data);
  if (!doc.isTable()) return std::nullopt;
  Value name = doc.path("gameController.player.ships.ship.name");
  // The name is the player's own text, so its length is bounded before it is stored or shown.
  return cutText(name.isString() ? name.asString() : std::string(), kMaxNameBytes);
}

// Stores whether the player may be attacked, along with the ship's current name. onStartBattle
// refuses a target whose stored flag is not set.
void GameServer::onSetPvpReady(const PeerPtr& peer, const Value& r) {
  if (!r["is_ready"].isBool()) return sendError(peer, "InvalidData", "is_ready must be a boolean", "setPvpReady", "is_ready");
  std::string userId = caller(peer, "setPvpReady");
  if (userId.empty()) return;
  bool ready = r["is_ready"].asBool();
  if (!storage_.setPvpReady(userId, ready, shipName(userId)))
    return sendError(peer, "ServerError", "readiness could not be stored", "setPvpReady");
  peer->send("pvpReadySet", Value::record({{"status", Value(ready ? 1 : 0)}}));
}

// Suggests opponents near the caller's rating: candidates from storage, minus those online, sorted
// by distance, cut to a pool, shuffled and cut again. With a limit of 2 the nearest 6 form the
// pool and 2 of them are sent. Fewer candidates give a shorter, possibly empty list, which is not
// an error.
void GameServer::onGetEnemies(const PeerPtr& peer, const Value& r) {
  Value limit = r["limit"];
  if (!limit.isNumber() || !std::isfinite(limit.asNumber()))
    return sendError(peer, "InvalidData", "limit must be a number", "getEnemies", "limit");
  std::string userId = caller(peer, "getEnemies");
  if (userId.empty()) return;
  // The limit is fitted to the range rather than refused: 0 becomes 1, 2.9 becomes 2 and 50
  // becomes 6.
  auto wanted = static_cast<std::size_t>(std::clamp(std::floor(limit.asNumber()), 1.0, static_cast<double>(kMaxEnemies)));
  bool failed = false;
  // An empty result alone does not mean an error: a player without a PvP record has none either,
  // and then counts with kStartRating. Only `failed` tells the two apart.
  auto self = storage_.findPvpPlayer(userId, &failed);
  if (failed) return sendError(peer, "ServerError", "the player could not be read", "getEnemies");
  double rating = self ? self->rating : kStartRating;
  auto candidates = storage_.pvpCandidates(userId, rating, clock_(), kCandidatesPerSide, &failed);
  if (failed) return sendError(peer, "ServerError", "opponents could not be read", "getEnemies");
  // Only players who are away can be attacked.
  std::erase_if(candidates, [&](const PvpPlayer& p) { return isOnline(p.userId); });
  // Candidates come from above and below the caller's rating, so they are ordered here by
  // distance. The user id breaks ties, which makes the cut that follows independent of the order
  // storage returned.
  std::sort(candidates.begin(), candidates.end(), [&](const PvpPlayer& a, const PvpPlayer& b) {
    double da = std::abs(a.rating - rating), db = std::abs(b.rating - rating);
    return da != db ? da < db : a.userId < b.userId;
  });
  // This cut has to come after the sort and before the shuffle: otherwise the pool would not be
  // the nearest players, or the draw would not be random.
  if (candidates.size() > wanted * kDrawnFromPerOpponent) candidates.resize(wanted * kDrawnFromPerOpponent);
  // The generator is local and freshly seeded, so calls share no random state and the same
  // candidates can come out differently each time.
  std::string seed = platform::randomBytes(8);
  std::seed_seq seq(seed.begin(), seed.end());
  std::mt19937 random(seq);
  std::shuffle(candidates.begin(), candidates.end(), random);
  if (candidates.size() > wanted) candidates.resize(wanted);
  Value list = Value::table();
  for (const auto& p : candidates) list.append(Value::record({{"userid", Value(p.userId)}}));
  peer->send("enemies", Value::record({{"list", list}}));
}

// Looks up each distinct player once, then answers in the order of the request. `players`, `ranks`
// and `ships` run in parallel, and `index` maps an id to its place in them: for A, B, A there are
// two lookups and three entries. A failed read of PvP data fails the whole call, while a missing
// ship record merely leaves "data" out of that entry.
void GameServer::onGetPlayersShips(const PeerPtr& peer, const Value& r) {
  if (!isTextList(r["userids"])) return sendError(peer, "InvalidData", "userids must be a list of texts", "getPlayersShips", "userids");
  const auto& ids = r["userids"].tablePtr()->arrayPart();
  if (ids.size() > kMaxShipsRequested)
    return sendError(peer, "InvalidData", "at most 16 user ids a call", "getPlayersShips", "userids");
  for (const Value& id : ids)
    if (!isUserId(id)) return sendError(peer, "InvalidData", "a user id is a text of 1 to 64 bytes", "getPlayersShips", "userids");
  std::string userId = caller(peer, "getPlayersShips");
  if (userId.empty()) return;

  // Each player once, whatever the list repeats.
  std::vector<PvpPlayer> players;
  std::unordered_map<std::string, std::size_t> index;
  bool failed = false;
  auto self = storage_.findPvpPlayer(userId, &failed);
  for (const Value& id : ids) {
    // After a failure further lookups are pointless; the error is sent once, after the loop.
    if (failed) break;
    const std::string& who = id.asString();
    if (index.count(who)) continue;
    auto p = storage_.findPvpPlayer(who, &failed);
    // A player without a PvP record still gets an entry, with the default values of PvpPlayer, so
    // that the answer has one for each id asked for.
    if (!p) {
      p = PvpPlayer{};
      p->userId = who;
    }
    index.emplace(who, players.size());
    players.push_back(std::move(*p));
  }
  std::vector<double> ranks;
  if (!failed) ranks = storage_.pvpRanks(players, &failed);
  if (failed) return sendError(peer, "ServerError", "players could not be read", "getPlayersShips");
  double ownRating = self ? self->rating : kStartRating;

  // These start as nil, and an entry that stays nil is what later leaves "data" out.
  std::vector<Value> ships(players.size());
  for (std::size_t i = 0; i < players.size(); ++i) {
    auto st = storage_.getState(players[i].userId);
    if (!st) continue;
    Value doc = decodeState(st->data);
    if (!doc.isTable()) continue;
    Value stored = doc.path("gameController.player.ships");
    Value data = Value::table();
    for (const char* key : {"ship", "spaceStation"}) {
      Value record = stored[key];
      // The size is that of the encoded JSON. The two records are judged separately, so an
      // oversized station does not hide the ship.
      if (record.isTable() && json::encode(record).size() <= kMaxShipRecordBytes) data.set(key, record);
    }
    ships[i] = data;
  }

  Value list = Value::table();
  // This walks the request and not `players`, which keeps its order and repeats. The lookup cannot
  // miss, because a loop cut short by a failure has already returned above.
  for (const Value& id : ids) {
    std::size_t i = index.at(id.asString());
    const PvpPlayer& p = players[i];
    Value entry = Value::record({{"userid", Value(p.userId)}});
    if (!ships[i].isNil()) entry.set("data", ships[i]);
    entry.set("rating", Value(p.rating));
    entry.set("rank", Value(ranks[i]));
    entry.set("wins", Value(p.wins));
    // The caller's stake against that player; none against itself.
    if (p.userId != userId) {
      // These are worked out by the same function as in onStartBattle, so the stake shown matches
      // the one fixed there as long as neither rating changes in between.
      auto [win, lose] = ratingChanges(ownRating, p.rating);
      entry.set("rating_win", Value(win));
      entry.set("rating_lose", Value(lose));
    }
    list.append(entry);
  }
  peer->send("playersShips", Value::record({{"list", list}}));
}

// Checks the target step by step, fixes the rating stakes and the deadline, and has storage open
// the battle. A target that is unknown, online, not ready or the caller itself is refused with the
// same reason, so the caller does not learn which it was.
void GameServer::onStartBattle(const PeerPtr& peer, const Value& r) {
  if (!isUserId(r["userid"])) return sendError(peer, "InvalidData", "userid must be a text of 1 to 64 bytes", "startBattle", "userid");
  std::string userId = caller(peer, "startBattle");
  if (userId.empty()) return;
  const std::string target = r["userid"].asString();
  // The enum value itself goes to the device as the reason, so renumbering StartRefusal changes
  // the messages.
  auto refuse = [&](StartRefusal reason) {
    peer->send("battleStarted", Value::record({{"status", Value(0)}, {"reason", Value(static_cast<int>(reason))}}));
  };
  if (target == userId) return refuse(StartRefusal::TargetUnavailable);
  bool failed = false;
  auto account = storage_.findAccount(target, &failed);
  if (failed) return sendError(peer, "ServerError", "the opponent could not be read", "startBattle");
  if (!account || isOnline(target)) return refuse(StartRefusal::TargetUnavailable);
  auto self = storage_.findPvpPlayer(userId, &failed);
  std::optional<PvpPlayer> opponent;
  // Both reads share `failed`; skipping the second after an error keeps the first failure from
  // being lost.
  if (!failed) opponent = storage_.findPvpPlayer(target, &failed);
  if (failed) return sendError(peer, "ServerError", "the players could not be read", "startBattle");
  if (!opponent || !opponent->ready) return refuse(StartRefusal::TargetUnavailable);

  Battle b;
  // Twelve random bytes make 24 hex digits, which fits the limit of 64 bytes that saveBattle
  // states for a battleid.
  b.battleId = toHex(platform::randomBytes(12));
  b.attacker = userId;
  b.defender = target;
  b.startedAt = clock_();
  // The margin on top of the battle's length leaves time for the result to arrive after the fight
  // has ended.
  b.expiresAt = b.startedAt + pvp_.battleSeconds + pvp_.battleMarginSeconds;
  // A caller without a PvP record fights with kStartRating. The opponent needs no such default,
  // since one without a record was refused above.
  std::tie(b.ratingWin, b.ratingLose) = ratingChanges(self ? self->rating : kStartRating, opponent->rating);
  // Things may have changed since the checks above, so storage can still refuse. An empty optional
  // is a storage failure, None means that the battle was opened, and any other value goes back to
  // the caller as the reason.
  auto outcome = storage_.startBattle(b, b.startedAt, shipName(userId), shipName(target));
  if (!outcome) return sendError(peer, "ServerError", "the battle could not be started", "startBattle");
  if (*outcome != StartRefusal::None) return refuse(*outcome);
  coreLog(LogLevel::Info, kLog, "battle " + b.battleId + ": " + userId + " attacks " + target);
  // The changes fixed now are the only ones the outcome may apply.
  peer->send("battleStarted", Value::record({{"battleid", Value(b.battleId)},
                                             {"status", Value(1)},
                                             {"rating_win", Value(b.ratingWin)},
                                             {"rating_lose", Value(b.ratingLose)}}));
}

// Records the outcome the device reports for a battle opened by onStartBattle. The message carries
// no rating figures, as the stakes were fixed at the start. Storage decides in one call whether
// the battle belongs to the caller, is still open and is in time.
void GameServer::onSaveBattle(const PeerPtr& peer, const Value& r) {
  if (!isUserId(r["battleid"])) return sendError(peer, "InvalidData", "battleid must be a text of 1 to 64 bytes", "saveBattle", "battleid");
  Value result = r["result"];
  // The comparison with exactly 0 and 1 also rejects NaN and fractions, which makes the later
  // casts to int exact.
  if (!result.isNumber() || (result.asNumber() != 0 && result.asNumber() != 1))
    return sendError(peer, "InvalidData", "result must be 0 or 1", "saveBattle", "result");
  if (!isNonEmptyText(r["data"]) || r["data"].asString().size() > kMaxBattleRecordBytes)
    return sendError(peer, "InvalidData", "data must be a text of 1 byte to 1 MiB", "saveBattle", "data");
  std::string userId = caller(peer, "saveBattle");
  if (userId.empty()) return;
  const std::string battleId = r["battleid"].asString();
  // Each refusal has an error code of its own, so the device can tell a repeated save from a late
  // one. A storage failure leaves the switch and gets the general error below.
  switch (storage_.saveBattle(battleId, userId, static_cast<int>(result.asNumber()), r["data"].asString(), clock_())) {
    case SaveOutcome::Saved:
      coreLog(LogLevel::Info, kLog, "battle " + battleId + " saved, result " + std::to_string(static_cast<int>(result.asNumber())));
      return peer->send("battleSaved", Value::record({{"battleid", Value(battleId)}, {"result", result}}));
    case SaveOutcome::Unknown:
      return sendError(peer, "UnknownBattle", "no such battle of this player", "saveBattle", "battleid");
    case SaveOutcome::AlreadySaved:
      return sendError(peer, "BattleAlreadySaved", "the battle is already saved", "saveBattle", "battleid");
    case SaveOutcome::Expired:
      return sendError(peer, "BattleExpired", "the battle ran out before it was saved", "saveBattle", "battleid");
    case SaveOutcome::Failed:
      break;
  }
  sendError(peer, "ServerError", "the battle could not be saved", "saveBattle");
}

// Sends at most kMaxReports battles of the caller. The dismiss flag goes into the same storage
// call as the read, so there is no second step here that could fail after the reports were
// fetched.
void GameServer::onGetBattles(const PeerPtr& peer, const Value& r) {
  if (!r["dismiss"].isNil() && !r["dismiss"].isBool())
    return sendError(peer, "InvalidData", "dismiss must be a boolean", "getBattles", "dismiss");
  std::string userId = caller(peer, "getBattles");
  if (userId.empty()) return;
  auto reports = storage_.battleReports(userId, kMaxReports, r["dismiss"].asBool());
  if (!reports) return sendError(peer, "ServerError", "the battles could not be read", "getBattles");
  Value list = Value::table();
  for (const auto& b : *reports) {
    list.append(Value::record({{"battleid", Value(b.battleId)},
                               {"userid1", Value(b.attacker)},
                               {"start_ts", Value(b.startedAt)},
                               {"result", Value(b.result)},
                               {"replay", Value(b.record)}}));
  }
  peer->send("battles", Value::record({{"list", list}}));
}

namespace {

// Both pointers refer to string literals in readPage, so a Problem owns nothing and can be copied
// or returned freely.
struct Problem {
  const char* property;
  const char* msg;
};

// A board's page from the record: the 0-based offset of `position` and the row count, or what is
// wrong with them.
std::optional<Problem> readPage(const Value& r, std::int64_t& offset, int& limit) {
  Value position = r["position"], rows = r["limit"];
  // The position counts from 1: position 1 gives offset 0 and position 51 gives offset 50.
  if (!isWhole(position) || position.asNumber() < 1) return Problem{"position", "position must be a whole number of 1 or more"};
  if (!isWhole(rows) || rows.asNumber() < 1 || rows.asNumber() > kMaxBoardRows)
    return Problem{"limit", "limit must be a whole number from 1 to 50"};
  // Far beyond any board, and still a number the database takes.
  offset = static_cast<std::int64_t>(std::min(position.asNumber() - 1, 1e15));
  // Offset and limit are written only once both checks have passed; after a Problem they keep the
  // caller's values.
  limit = static_cast<int>(rows.asNumber());
  return std::nullopt;
}

}  // namespace

// The last step of all three PvP boards, which differ only in the rows they read and in `filter`,
// which names the board to the device. The caller's own row is sent as "player", apart from the
// page, so it is there even when the page does not include it.
void GameServer::sendBoard(const PeerPtr& peer, std::string_view filter, const Board& board) {
  Value list = Value::table();
  for (const auto& row : board.rows) list.append(boardRow(row, true));
  peer->send("leaderboard", Value::record({{"filter", Value(filter)}, {"player", boardRow(board.self, false)}, {"list", list}}));
}

// The page is checked before the login, so a malformed request is refused without touching
// storage.
void GameServer::onGetLeaderboard(const PeerPtr& peer, const Value& r) {
  std::int64_t offset = 0;
  int limit = 0;
  if (auto bad = readPage(r, offset, limit)) return sendError(peer, "InvalidData", bad->msg, "getLeaderboard", bad->property);
  std::string userId = caller(peer, "getLeaderboard");
  if (userId.empty()) return;
  // No cell is passed here, where the local board passes one; that is what makes this board the
  // global one.
  auto board = storage_.pvpBoard(userId, std::nullopt, offset, limit);
  if (!board) return sendError(peer, "ServerError", "the board could not be read", "getLeaderboard");
  sendBoard(peer, "global", *board);
}

// Turns the position into a cell, stores the cell if needed and reads the board for it. The order
// matters: with the cell stored first, the caller's record already agrees with the cell the board
// is read for.
void GameServer::onGetLocalLeaderboard(const PeerPtr& peer, const Value& r) {
  std::int64_t offset = 0;
  int limit = 0;
  if (auto bad = readPage(r, offset, limit)) return sendError(peer, "InvalidData", bad->msg, "getLocalLeaderboard", bad->property);
  Value lat = r["lat"], lng = r["lng"];
  // The finite check is needed besides the range, because every comparison with NaN is false and a
  // NaN would pass as being within 90 degrees.
  if (!lat.isNumber() || !std::isfinite(lat.asNumber()) || std::abs(lat.asNumber()) > 90)
    return sendError(peer, "InvalidData", "lat must be a number from -90 to 90", "getLocalLeaderboard", "lat");
  if (!lng.isNumber() || !std::isfinite(lng.asNumber()) || std::abs(lng.asNumber()) > 180)
    return sendError(peer, "InvalidData", "lng must be a number from -180 to 180", "getLocalLeaderboard", "lng");
  std::string userId = caller(peer, "getLocalLeaderboard");
  if (userId.empty()) return;
  // Only the cell is kept, and only when it changed: the position itself is never stored or sent.
  LocalCell cell = cellOf(lat.asNumber(), lng.asNumber(), pvp_.localCellDegrees);
  bool failed = false;
  auto self = storage_.findPvpPlayer(userId, &failed);
  if (failed) return sendError(peer, "ServerError", "the player could not be read", "getLocalLeaderboard");
  // The test for a missing record comes first, as it guards the access to self->cell. If the cell
  // is unchanged the write is skipped.
  if ((!self || self->cell != cell) && !storage_.setPvpCell(userId, cell))
    return sendError(peer, "ServerError", "the position could not be stored", "getLocalLeaderboard");
  auto board = storage_.pvpBoard(userId, cell, offset, limit);
  if (!board) return sendError(peer, "ServerError", "the board could not be read", "getLocalLeaderboard");
  sendBoard(peer, "local", *board);
}

// Takes the same path as the global board, except that the rows come from friendsBoard.
void GameServer::onGetFriendsLeaderboard(const PeerPtr& peer, const Value& r) {
  std::int64_t offset = 0;
  int limit = 0;
  if (auto bad = readPage(r, offset, limit)) return sendError(peer, "InvalidData", bad->msg, "getFriendsLeaderboard", bad->property);
  std::string userId = caller(peer, "getFriendsLeaderboard");
  if (userId.empty()) return;
  // Ranked among the caller and its linked friends.
  auto board = storage_.friendsBoard(userId, offset, limit);
  if (!board) return sendError(peer, "ServerError", "the board could not be read", "getFriendsLeaderboard");
  sendBoard(peer, "friends", *board);
}

}  // namespace korvane::server
