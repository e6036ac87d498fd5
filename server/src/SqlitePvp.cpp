// SqliteStorage's PvP side: players' readiness, ratings and cells, battles and their reports.
#include <sqlite3.h>

#include "SqliteConnection.h"

namespace korvane::server {

using namespace sqlite;

namespace {

// An unsaved battle is purged this long after it expired; until then a late save of it is told
// that it expired, afterwards that it is unknown.
constexpr double kExpiredKeptSeconds = 86400;

using Connection = SqliteStorage::Connection;

// The one number a query answers; nothing (logged) on a failure.
std::optional<double> single(Connection& c, sqlite3_stmt* s, const char* what) {
  // No row at all also counts as a failure. That fits the COUNT and EXISTS queries used here,
  // which answer with exactly one row.
  if (sqlite3_step(s) != SQLITE_ROW) {
    c.logError(what);
    return std::nullopt;
  }
  return sqlite3_column_double(s, 0);
}

// playerFrom reads these columns by number, so this list and those of the two candidate queries
// have to change together.
constexpr const char* kSelectPlayer =
    "SELECT user_id, ready, rating, wins, battles, name, cell_lat, cell_lng FROM pvp_players WHERE user_id = ?1";
// Opponents rated at or above ?2, nearest first. Players defending an open battle at time ?3 are
// left out, since startBattle would refuse them.
constexpr const char* kCandidatesAbove =
    "SELECT user_id, ready, rating, wins, battles, name, cell_lat, cell_lng FROM pvp_players AS p "
    "WHERE ready = 1 AND rating >= ?2 AND user_id <> ?1 AND NOT EXISTS "
    "(SELECT 1 FROM battles WHERE defender = p.user_id AND saved = 0 AND expires_at > ?3) "
    "ORDER BY rating, user_id LIMIT ?4";
// The other side, strictly below ?2 and nearest first. A player rated exactly ?2 belongs to
// kCandidatesAbove, so nobody is found twice.
constexpr const char* kCandidatesBelow =
    "SELECT user_id, ready, rating, wins, battles, name, cell_lat, cell_lng FROM pvp_players AS p "
    "WHERE ready = 1 AND rating < ?2 AND user_id <> ?1 AND NOT EXISTS "
    "(SELECT 1 FROM battles WHERE defender = p.user_id AND saved = 0 AND expires_at > ?3) "
    "ORDER BY rating DESC, user_id DESC LIMIT ?4";
// Ranked players ahead of one: a higher rating, then more wins, then the lower user id.
constexpr const char* kAhead =
    "SELECT COUNT(*) FROM pvp_players WHERE battles > 0 AND rating >= ?1 AND "
    "(rating > ?1 OR wins > ?2 OR (wins = ?2 AND user_id < ?3))";
// "rating >= ?1" outside the brackets is needed: "wins > ?2" alone would also count lower-rated
// players with more wins. For a player b with rating 1000 and 3 wins, 1000 with 4 wins is ahead,
// and so is player a with an equal record, while 990 with 9 wins is not.
constexpr const char* kAheadLocal =
    "SELECT COUNT(*) FROM pvp_players WHERE battles > 0 AND cell_lat = ?4 AND cell_lng = ?5 AND rating >= ?1 AND "
    "(rating > ?1 OR wins > ?2 OR (wins = ?2 AND user_id < ?3))";
// The ORDER BY has to match the comparison in kAhead, or a player's own rank would differ from its
// place on the page. Both page queries keep ?1 and ?2 for offset and limit, so pvpBoard binds them
// alike.
constexpr const char* kPage =
    "SELECT name, wins, rating FROM pvp_players WHERE battles > 0 "
    "ORDER BY rating DESC, wins DESC, user_id LIMIT ?2 OFFSET ?1";
constexpr const char* kPageLocal =
    "SELECT name, wins, rating FROM pvp_players WHERE battles > 0 AND cell_lat = ?3 AND cell_lng = ?4 "
    "ORDER BY rating DESC, wins DESC, user_id LIMIT ?2 OFFSET ?1";
// A battle is open while it is unsaved and expires later than now. At the very moment of expiry it
// is closed, just as saveBattle then calls it expired.
constexpr const char* kDefending =
    "SELECT EXISTS (SELECT 1 FROM battles WHERE defender = ?1 AND saved = 0 AND expires_at > ?2)";
constexpr const char* kAttacking =
    "SELECT EXISTS (SELECT 1 FROM battles WHERE attacker = ?1 AND saved = 0 AND expires_at > ?2)";
// Oldest save first, so when there are more than ?2 the longest waiting reports go out first.
constexpr const char* kReports =
    "SELECT battle_id, attacker, started_at, result, record FROM battles WHERE defender = ?1 AND saved = 1 "
    "ORDER BY saved_at, battle_id LIMIT ?2";

PvpPlayer playerFrom(sqlite3_stmt* s) {
  PvpPlayer p;
  p.userId = columnText(s, 0);
  p.ready = sqlite3_column_int(s, 1) != 0;
  p.rating = sqlite3_column_double(s, 2);
  p.wins = sqlite3_column_double(s, 3);
  p.battles = sqlite3_column_double(s, 4);
  p.name = columnText(s, 5);
  // A cell needs both coordinates; with either one NULL the player has none. Reading a NULL as an
  // integer would give 0, which looks like a real cell.
  if (sqlite3_column_type(s, 6) != SQLITE_NULL && sqlite3_column_type(s, 7) != SQLITE_NULL)
    p.cell = LocalCell{sqlite3_column_int64(s, 6), sqlite3_column_int64(s, 7)};
  return p;
}

// Nothing returned with `failed` untouched means that there is no such player. The flag is only
// ever set here, never cleared, so a caller can pass the same one through several calls.
std::optional<PvpPlayer> findPlayer(Connection& c, const std::string& userId, bool& failed) {
  sqlite3_stmt* s = c.statement(kSelectPlayer);
  if (!s) {
    failed = true;
    return std::nullopt;
  }
  Reset r{s};
  bindText(s, 1, userId);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return playerFrom(s);
  if (rc != SQLITE_DONE) {
    c.logError("cannot read a PvP player");
    failed = true;
  }
  return std::nullopt;
}

// The player's rank among the ranked players (of one cell, when given); 0 when it is not one of them.
double rankOf(Connection& c, const PvpPlayer& p, const std::optional<LocalCell>& cell, bool& failed) {
  // Players without a battle are unranked. A player with no cell, or another one, compares unequal
  // to the cell asked for and has no rank in it.
  if (p.battles <= 0 || (cell && p.cell != cell)) return 0;
  sqlite3_stmt* s = c.statement(cell ? kAheadLocal : kAhead);
  if (!s) {
    failed = true;
    return 0;
  }
  Reset r{s};
  sqlite3_bind_double(s, 1, p.rating);
  sqlite3_bind_double(s, 2, p.wins);
  bindText(s, 3, p.userId);
  if (cell) {
    sqlite3_bind_int64(s, 4, cell->lat);
    sqlite3_bind_int64(s, 5, cell->lng);
  }
  auto ahead = single(c, s, "cannot rank a PvP player");
  if (!ahead) {
    failed = true;
    return 0;
  }
  // Nobody ahead makes rank 1, so 0 stays free for "not ranked". It is also what a failure
  // returns, which is why callers need the flag.
  return *ahead + 1;
}

// Whether an open battle has the user on the given side.
std::optional<bool> inOpenBattle(Connection& c, const char* sql, const std::string& userId, double now) {
  sqlite3_stmt* s = c.statement(sql);
  if (!s) return std::nullopt;
  Reset r{s};
  bindText(s, 1, userId);
  sqlite3_bind_double(s, 2, now);
  auto found = single(c, s, "cannot read open battles");
  if (!found) return std::nullopt;
  return *found != 0;
}

// No name is a success that changes nothing. For a user without a row, a name creates one.
bool rename(Connection& c, const std::string& userId, const std::optional<std::string>& name) {
  if (!name) return true;
  sqlite3_stmt* s = c.statement(
      "INSERT INTO pvp_players (user_id, name) VALUES (?1, ?2) ON CONFLICT(user_id) DO UPDATE SET name = excluded.name");
  if (!s) return false;
  Reset r{s};
  bindText(s, 1, userId);
  bindText(s, 2, *name);
  return done(c, s, "cannot name a PvP player");
}

// One side's share of a saved battle.
bool applyOutcome(Connection& c, const std::string& userId, double ratingChange, int won) {
  // An existing player moves by the change, and one without a row starts at kStartRating plus the
  // change. With a change of 12, a rating of 1010 becomes 1022 and a new player gets kStartRating
  // + 12, with one battle either way.
  sqlite3_stmt* s = c.statement(
      "INSERT INTO pvp_players (user_id, rating, wins, battles) VALUES (?1, ?4, ?3, 1) ON CONFLICT(user_id) DO UPDATE "
      "SET rating = rating + ?2, wins = wins + ?3, battles = battles + 1");
  if (!s) return false;
  Reset r{s};
  bindText(s, 1, userId);
  sqlite3_bind_double(s, 2, ratingChange);
  sqlite3_bind_int(s, 3, won);
  sqlite3_bind_double(s, 4, kStartRating + ratingChange);
  return done(c, s, "cannot move a PvP rating");
}

}  // namespace

// A caller that passes no `failed` pointer can't tell a missing player from a failed read.
std::optional<PvpPlayer> SqliteStorage::findPvpPlayer(const std::string& userId, bool* failed) {
  bool f = false;
  auto p = read([&](Connection& c) { return findPlayer(c, userId, f); });
  if (failed) *failed = f;
  return p;
}

// The ranks are in the order of `players`, one for each. A rank that could not be read is 0 and
// keeps its place, so the positions still match; `failed` tells it from an unranked player.
std::vector<double> SqliteStorage::pvpRanks(const std::vector<PvpPlayer>& players, bool* failed) {
  bool f = false;
  auto ranks = read([&](Connection& c) {
    std::vector<double> out;
    out.reserve(players.size());
    for (const auto& p : players) out.push_back(rankOf(c, p, std::nullopt, f));
    return out;
  });
  if (failed) *failed = f;
  return ranks;
}

// Without a name, a new row gets an empty one and an existing row keeps its own.
bool SqliteStorage::setPvpReady(const std::string& userId, bool ready, const std::optional<std::string>& name) {
  return write([&](Connection& c) {
    sqlite3_stmt* s = c.statement(
        "INSERT INTO pvp_players (user_id, ready, name) VALUES (?1, ?2, coalesce(?3, '')) ON CONFLICT(user_id) DO UPDATE "
        "SET ready = excluded.ready, name = coalesce(?3, name)");
    if (!s) return false;
    Reset r{s};
    bindText(s, 1, userId);
    sqlite3_bind_int(s, 2, ready ? 1 : 0);
    // Left unbound, ?3 reads as NULL and coalesce falls back. This needs the statement's bindings
    // cleared between uses, as sqlite3_reset by itself keeps them.
    if (name) bindText(s, 3, *name);
    return done(c, s, "cannot set PvP readiness");
  });
}

bool SqliteStorage::setPvpCell(const std::string& userId, const LocalCell& cell) {
  return write([&](Connection& c) {
    sqlite3_stmt* s = c.statement(
        "INSERT INTO pvp_players (user_id, cell_lat, cell_lng) VALUES (?1, ?2, ?3) ON CONFLICT(user_id) DO UPDATE "
        "SET cell_lat = excluded.cell_lat, cell_lng = excluded.cell_lng");
    if (!s) return false;
    Reset r{s};
    bindText(s, 1, userId);
    sqlite3_bind_int64(s, 2, cell.lat);
    sqlite3_bind_int64(s, 3, cell.lng);
    return done(c, s, "cannot set a PvP cell");
  });
}

// Returns up to `perSide` players from each side of the rating: first those at or above it,
// rising, then those below, falling.
std::vector<PvpPlayer> SqliteStorage::pvpCandidates(const std::string& userId, double rating, double now, int perSide,
                                                    bool* failed) {
  bool f = false;
  auto out = read([&](Connection& c) {
    std::vector<PvpPlayer> found;
    for (const char* sql : {kCandidatesAbove, kCandidatesBelow}) {
      sqlite3_stmt* s = c.statement(sql);
      if (!s) {
        f = true;
        break;
      }
      Reset r{s};
      bindText(s, 1, userId);
      sqlite3_bind_double(s, 2, rating);
      sqlite3_bind_double(s, 3, now);
      sqlite3_bind_int(s, 4, perSide);
      int rc;
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) found.push_back(playerFrom(s));
      if (rc != SQLITE_DONE) {
        c.logError("cannot read PvP opponents");
        f = true;
      }
    }
    // All or nothing: one side alone would look like a complete answer.
    if (f) found.clear();
    return found;
  });
  if (failed) *failed = f;
  return out;
}

// No value means a failure; otherwise the reason for refusing, or None when the battle was stored.
// The checks and the insert share one atomically call; apart, two starts could both find the
// target free.
std::optional<StartRefusal> SqliteStorage::startBattle(const Battle& b, double now,
                                                       const std::optional<std::string>& attackerName,
                                                       const std::optional<std::string>& defenderName) {
  StartRefusal outcome = StartRefusal::None;
  bool ok = write([&](Connection& c) {
    return atomically(c, [&] {
      // Runs before any refusal, so refused starts clear old battles too. A battle that expired at
      // 1000 goes once now is past 87400. Saved battles stay, as they are the defender's reports.
      sqlite3_stmt* purge = c.statement("DELETE FROM battles WHERE saved = 0 AND expires_at < ?1");
      if (!purge) return false;
      {
        Reset r{purge};
        sqlite3_bind_double(purge, 1, now - kExpiredKeptSeconds);
        if (!done(c, purge, "cannot purge expired battles")) return false;
      }
      bool failed = false;
      auto target = findPlayer(c, b.defender, failed);
      if (failed) return false;
      // Only the target has to be ready; the attacker's own readiness is not checked.
      if (!target || !target->ready) {
        outcome = StartRefusal::TargetUnavailable;
        return true;
      }
      // In the order of the reasons' numbers: the first that applies is the one told.
      const std::pair<const char*, const std::string*> checks[] = {
          {kDefending, &b.defender}, {kDefending, &b.attacker}, {kAttacking, &b.attacker}, {kAttacking, &b.defender}};
      const StartRefusal reasons[] = {StartRefusal::TargetDefending, StartRefusal::CallerDefending,
                                      StartRefusal::CallerAttacking, StartRefusal::TargetAttacking};
      // `checks` and `reasons` are matched by index, so an entry moved in one must move in the
      // other. A target that is both defending and attacking is reported as TargetDefending.
      for (std::size_t i = 0; i < 4; ++i) {
        auto busy = inOpenBattle(c, checks[i].first, *checks[i].second, now);
        if (!busy) return false;
        if (*busy) {
          outcome = reasons[i];
          return true;
        }
      }
      sqlite3_stmt* s = c.statement(
          "INSERT INTO battles (battle_id, attacker, defender, started_at, expires_at, rating_win, rating_lose) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
      if (!s) return false;
      {
        Reset r{s};
        bindText(s, 1, b.battleId);
        bindText(s, 2, b.attacker);
        bindText(s, 3, b.defender);
        sqlite3_bind_double(s, 4, b.startedAt);
        sqlite3_bind_double(s, 5, b.expiresAt);
        sqlite3_bind_double(s, 6, b.ratingWin);
        sqlite3_bind_double(s, 7, b.ratingLose);
        if (!done(c, s, "cannot start a battle")) return false;
      }
      outcome = StartRefusal::None;
      // Names are stored only for a battle that was started, and a failure to store one fails the
      // whole start.
      return rename(c, b.attacker, attackerName) && rename(c, b.defender, defenderName);
    });
  });
  if (!ok) return std::nullopt;
  return outcome;
}

// Marks the battle as saved and moves both players' ratings in one atomically call, so a battle
// can't count for one side only. The refusals return true from the body, since false is reserved
// for database failures.
SaveOutcome SqliteStorage::saveBattle(const std::string& battleId, const std::string& attacker, int result,
                                      const std::string& record, double now) {
  SaveOutcome outcome = SaveOutcome::Failed;
  bool ok = write([&](Connection& c) {
    return atomically(c, [&] {
      sqlite3_stmt* s = c.statement(
          "SELECT attacker, defender, expires_at, saved, rating_win, rating_lose FROM battles WHERE battle_id = ?1");
      if (!s) return false;
      std::string defender;
      double change = 0;
      {
        Reset r{s};
        bindText(s, 1, battleId);
        int rc = sqlite3_step(s);
        // SQLITE_DONE means that there is no such battle; anything else besides a row is an error
        // and must not be told as Unknown.
        if (rc != SQLITE_ROW) {
          if (rc != SQLITE_DONE) {
            c.logError("cannot read a battle");
            return false;
          }
          outcome = SaveOutcome::Unknown;
          return true;
        }
        // Another player's battle is not this caller's to know of.
        if (columnText(s, 0) != attacker) {
          outcome = SaveOutcome::Unknown;
          return true;
        }
        // Checked before the expiry, so a client that repeats a save late still hears that it went
        // through. It also keeps the ratings from moving twice.
        if (sqlite3_column_int(s, 3) != 0) {
          outcome = SaveOutcome::AlreadySaved;
          return true;
        }
        if (sqlite3_column_double(s, 2) <= now) {
          outcome = SaveOutcome::Expired;
          return true;
        }
        // Copied now because column values don't outlive the statement's reset.
        defender = columnText(s, 1);
        // The attacker's change, added as it stands, so rating_lose costs points only when
        // negative. A win with rating_win 15 gives the attacker +15 and the defender -15; a loss
        // with rating_lose -10 gives -10 and +10. `result` has to be 0 or 1, because it and 1 -
        // result are added to the two sides' wins.
        change = sqlite3_column_double(s, result == 1 ? 4 : 5);
      }
      sqlite3_stmt* u = c.statement("UPDATE battles SET saved = 1, result = ?2, record = ?3, saved_at = ?4 WHERE battle_id = ?1");
      if (!u) return false;
      {
        Reset r{u};
        bindText(u, 1, battleId);
        sqlite3_bind_int(u, 2, result);
        bindText(u, 3, record);
        sqlite3_bind_double(u, 4, now);
        if (!done(c, u, "cannot save a battle")) return false;
      }
      // What the attacker gains the defender loses.
      if (!applyOutcome(c, attacker, change, result) || !applyOutcome(c, defender, -change, 1 - result)) return false;
      outcome = SaveOutcome::Saved;
      return true;
    });
  });
  // `outcome` may already say Saved when the write as a whole fails, so `ok` decides first.
  return ok ? outcome : SaveOutcome::Failed;
}

// Reads first and deletes in a separate write, so two calls can read the same reports. Dismissing
// removes the battle's row, and with it the record; the ratings moved by saveBattle stay.
std::optional<std::vector<BattleReport>> SqliteStorage::battleReports(const std::string& defender, int max, bool dismiss) {
  bool failed = false;
  auto reports = read([&](Connection& c) {
    std::vector<BattleReport> out;
    sqlite3_stmt* s = c.statement(kReports);
    if (!s) {
      failed = true;
      return out;
    }
    Reset r{s};
    bindText(s, 1, defender);
    sqlite3_bind_int(s, 2, max);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      BattleReport b;
      b.battleId = columnText(s, 0);
      b.attacker = columnText(s, 1);
      b.startedAt = sqlite3_column_double(s, 2);
      b.result = sqlite3_column_int(s, 3);
      b.record = columnText(s, 4);
      out.push_back(std::move(b));
    }
    if (rc != SQLITE_DONE) {
      c.logError("cannot read battle reports");
      failed = true;
    }
    return out;
  });
  if (failed) return std::nullopt;
  // Without `dismiss` the same reports come back on the next call.
  if (!dismiss || reports.empty()) return reports;
  // Each report goes out once: one that another call dismissed meanwhile is left out here.
  std::vector<bool> taken(reports.size(), false);
  bool ok = write([&](Connection& c) {
    sqlite3_stmt* s = c.statement("DELETE FROM battles WHERE battle_id = ?1 AND defender = ?2 AND saved = 1");
    if (!s) return false;
    return atomically(c, [&] {
      for (std::size_t i = 0; i < reports.size(); ++i) {
        // A fresh Reset for each report, as the one statement is bound and stepped again in every
        // round.
        Reset r{s};
        bindText(s, 1, reports[i].battleId);
        bindText(s, 2, defender);
        if (!done(c, s, "cannot dismiss a battle report")) return false;
        // Zero changes mean that the row was already gone. If two calls read reports A and B and
        // the first deletes both, the second marks neither and returns an empty list.
        taken[i] = sqlite3_changes(c.db) > 0;
      }
      return true;
    });
  });
  // Nothing is handed out if the deletion failed, as the reports may still be stored and would
  // then go out a second time.
  if (!ok) return std::nullopt;
  std::vector<BattleReport> out;
  for (std::size_t i = 0; i < reports.size(); ++i)
    if (taken[i]) out.push_back(std::move(reports[i]));
  return out;
}

// Without a cell the board covers all ranked players, with one only those of that cell.
std::optional<Board> SqliteStorage::pvpBoard(const std::string& userId, const std::optional<LocalCell>& cell,
                                             std::int64_t offset, int limit) {
  bool failed = false;
  auto board = read([&](Connection& c) {
    Board b;
    if (auto self = findPlayer(c, userId, failed)) {
      // On a local board this is 0 for a caller from another cell, while the name, wins and rating
      // are still filled in.
      b.self.rank = rankOf(c, *self, cell, failed);
      b.self.name = self->name;
      b.self.wins = self->wins;
      b.self.rating = self->rating;
    }
    sqlite3_stmt* s = c.statement(cell ? kPageLocal : kPage);
    if (!s) {
      failed = true;
      return b;
    }
    Reset r{s};
    sqlite3_bind_int64(s, 1, offset);
    sqlite3_bind_int(s, 2, limit);
    if (cell) {
      sqlite3_bind_int64(s, 3, cell->lat);
      sqlite3_bind_int64(s, 4, cell->lng);
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      BoardRow row;
      // Uses the rows gathered so far: with an offset of 20 and two rows already there, the next
      // is 20 + 2 + 1 = 23.
      row.rank = static_cast<double>(offset) + static_cast<double>(b.rows.size()) + 1;
      row.name = columnText(s, 0);
      row.wins = sqlite3_column_double(s, 1);
      row.rating = sqlite3_column_double(s, 2);
      b.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
      c.logError("cannot read a PvP board");
      failed = true;
    }
    return b;
  });
  // A failure while reading the caller's own row discards the page as well, so a board is never
  // half filled.
  if (failed) return std::nullopt;
  return board;
}

}  // namespace korvane::server
