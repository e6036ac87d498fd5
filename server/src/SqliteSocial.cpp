// SqliteStorage's social side: further devices' secrets, proven social identities, reported social
// friends and the links between accounts they make, notifications and the gift limit.
#include <sqlite3.h>

#include <algorithm>

#include "SqliteConnection.h"
#include "platform/os/Crypto.h"

namespace korvane::server {

using namespace sqlite;

namespace {

using Connection = SqliteStorage::Connection;

// The pairs (friend, network, friend's uid, friend's name) that link account ?1 to another: each
// reported the other's identity on that network, and both identities are proven. The identities
// are looked up by their keys and each report by its own, so the cost grows with the caller's
// reports, never with the number of accounts.
constexpr const char* kLinks =
    "SELECT other.user_id, other.network, other.uid, other.name FROM social_ids AS mine "
    "JOIN social_reports AS mine_reported ON mine_reported.user_id = mine.user_id AND mine_reported.network = mine.network "
    "JOIN social_ids AS other ON other.network = mine.network AND other.uid = mine_reported.uid "
    "JOIN social_reports AS other_reported ON other_reported.user_id = other.user_id "
    "AND other_reported.network = mine.network AND other_reported.uid = mine.uid "
    "WHERE mine.user_id = ?1 AND other.user_id <> ?1 ORDER BY other.user_id, other.network";

// Answers for one pair what kLinks lists for all: true when, on some shared network, each account
// reported the other's proven uid. Say account 1 proved uid 7 and account 2 proved uid 9 on one
// network: 1 must have reported 9 and 2 must have reported 7. The final ?1 <> ?2 keeps an account
// from being its own friend, even if it reported its own uid.
constexpr const char* kLinked =
    "SELECT EXISTS (SELECT 1 FROM social_ids AS mine "
    "JOIN social_ids AS other ON other.network = mine.network AND other.user_id = ?2 "
    "JOIN social_reports AS mine_reported ON mine_reported.user_id = ?1 AND mine_reported.network = mine.network "
    "AND mine_reported.uid = other.uid "
    "JOIN social_reports AS other_reported ON other_reported.user_id = ?2 AND other_reported.network = mine.network "
    "AND other_reported.uid = mine.uid "
    "WHERE mine.user_id = ?1 AND ?1 <> ?2)";

// The ranked players among account ?1 and its linked friends, in board order.
constexpr const char* kFriendsRanked =
    "WITH members(user_id) AS ("
    "SELECT other.user_id FROM social_ids AS mine "
    "JOIN social_reports AS mine_reported ON mine_reported.user_id = mine.user_id AND mine_reported.network = mine.network "
    "JOIN social_ids AS other ON other.network = mine.network AND other.uid = mine_reported.uid "
    "JOIN social_reports AS other_reported ON other_reported.user_id = other.user_id "
    "AND other_reported.network = mine.network AND other_reported.uid = mine.uid "
    "WHERE mine.user_id = ?1 UNION SELECT ?1) "
    "SELECT p.user_id, p.name, p.wins, p.rating FROM pvp_players AS p JOIN members ON members.user_id = p.user_id "
    "WHERE p.battles > 0 ORDER BY p.rating DESC, p.wins DESC, p.user_id";

// Rows of a statement into `out`, one `row(s)` each; false (logged) when the query fails.
template <typename F>
bool rows(Connection& c, sqlite3_stmt* s, const char* what, F&& row) {
  // Rows already handed to the callback stay with the caller when a later step fails, so a caller
  // must drop its partial result whenever this returns false. A query without rows counts as
  // success and never calls the callback.
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
  if (rc == SQLITE_DONE) return true;
  c.logError(what);
  return false;
}

}  // namespace

// Adds the secret and then trims the account to its newest `keep`, so the new row takes part in
// the count. With keep = 3 and three rows stored, the insert makes four and the prune deletes the
// oldest. A keep of 0 would delete the new secret as well, and a negative one, being no limit to
// SQLite, deletes nothing.
bool SqliteStorage::addDeviceSecret(const std::string& userId, const DeviceSecret& secret, int keep) {
  return write([&](Connection& c) {
    return atomically(c, [&] {
      sqlite3_stmt* s = c.statement(
          "INSERT INTO device_secrets (user_id, secret_salt, secret_hash, created_at) VALUES (?1, ?2, ?3, ?4)");
      if (!s) return false;
      {
        Reset r{s};
        bindText(s, 1, userId);
        bindText(s, 2, secret.secretSalt);
        bindText(s, 3, secret.secretHash);
        sqlite3_bind_double(s, 4, secret.createdAt);
        if (!done(c, s, "cannot add a device secret")) return false;
      }
      // Two secrets with the same created_at are told apart by rowid, so the prune has one
      // definite order to cut at. The subquery repeats the user_id condition because the limit
      // counts this account's rows alone.
      sqlite3_stmt* prune = c.statement(
          "DELETE FROM device_secrets WHERE user_id = ?1 AND rowid NOT IN "
          "(SELECT rowid FROM device_secrets WHERE user_id = ?1 ORDER BY created_at DESC, rowid DESC LIMIT ?2)");
      if (!prune) return false;
      Reset r{prune};
      bindText(prune, 1, userId);
      sqlite3_bind_int(prune, 2, keep);
      return done(c, prune, "cannot prune device secrets");
    });
  });
}

std::optional<std::vector<DeviceSecret>> SqliteStorage::deviceSecrets(const std::string& userId) {
  // The result and its validity travel apart: the lambda returns the vector, and this flag tells
  // an account without further secrets (an empty vector) from a failed query (nullopt). It stays
  // false when the statement cannot be prepared.
  bool ok = false;
  auto out = read([&](Connection& c) {
    std::vector<DeviceSecret> found;
    sqlite3_stmt* s = c.statement("SELECT secret_salt, secret_hash, created_at FROM device_secrets WHERE user_id = ?1");
    if (!s) return found;
    Reset r{s};
    bindText(s, 1, userId);
    ok = rows(c, s, "cannot read device secrets", [&](sqlite3_stmt* q) {
      found.push_back({columnText(q, 0), columnText(q, 1), sqlite3_column_double(q, 2)});
    });
    return found;
  });
  if (!ok) return std::nullopt;
  return out;
}

// Returns who holds the identity after the call: userId when it was linked, the other account when
// it is taken and `take` is false, nullopt when the database failed. The caller has to compare the
// result with userId, since a value alone doesn't mean the link was made.
std::optional<std::string> SqliteStorage::linkSocialIdentity(const std::string& userId, const SocialIdentity& id, bool take,
                                                             double now) {
  std::string holder;
  bool ok = write([&](Connection& c) {
    return atomically(c, [&] {
      // (network, uid) is the table's primary key, so at most one row comes back, and holder stays
      // empty when nobody has the identity. The lookup runs inside the write, so no other queued
      // write can move the identity between this check and the insert.
      sqlite3_stmt* find = c.statement("SELECT user_id FROM social_ids WHERE network = ?1 AND uid = ?2");
      if (!find) return false;
      {
        Reset r{find};
        bindText(find, 1, id.network);
        bindText(find, 2, id.uid);
        if (!rows(c, find, "cannot read a social identity", [&](sqlite3_stmt* q) { holder = columnText(q, 0); }))
          return false;
      }
      // Refusing to take the identity over changes nothing but still returns true: it is an
      // answer, not a database failure, and holder already names the account to report.
      if (!holder.empty() && holder != userId && !take) return true;
      // An unclaimed identity comes through here too, as holder is then empty. The delete is still
      // needed: the table allows one identity per account and network, and the insert's conflict
      // clause covers only (network, uid), so an earlier identity left in place would make the
      // insert fail.
      if (holder != userId) {
        // The identity leaves its holder, and the account's earlier one on this network goes.
        sqlite3_stmt* drop = c.statement("DELETE FROM social_ids WHERE (network = ?1 AND uid = ?2) OR (network = ?1 AND user_id = ?3)");
        if (!drop) return false;
        Reset r{drop};
        bindText(drop, 1, id.network);
        bindText(drop, 2, id.uid);
        bindText(drop, 3, userId);
        if (!done(c, drop, "cannot move a social identity")) return false;
      }
      // The conflict branch runs when userId already holds the identity. It refreshes the name and
      // leaves linked_at as it was, so linking again doesn't change the time of the first link.
      sqlite3_stmt* put = c.statement(
          "INSERT INTO social_ids (network, uid, user_id, name, linked_at) VALUES (?1, ?2, ?3, ?4, ?5) "
          "ON CONFLICT(network, uid) DO UPDATE SET name = excluded.name");
      if (!put) return false;
      Reset r{put};
      bindText(put, 1, id.network);
      bindText(put, 2, id.uid);
      bindText(put, 3, userId);
      bindText(put, 4, id.name);
      sqlite3_bind_double(put, 5, now);
      // Set before the insert has run, which is harmless to the caller: if the insert or the
      // commit fails, ok is false and nullopt is returned in place of holder.
      holder = userId;
      return done(c, put, "cannot link a social identity");
    });
  });
  if (!ok) return std::nullopt;
  return holder;
}

// Replaces the account's whole list for one network, so a uid missing from the new list is no
// longer reported, and an empty list clears them all. Lists for other networks are untouched.
bool SqliteStorage::reportSocialFriends(const std::string& userId, const std::string& network,
                                        const std::vector<std::string>& uids) {
  // Sorting and removing duplicates makes the digest independent of the order the device sent, and
  // keeps a repeated uid from breaking the primary key (user_id, network, uid) on insert.
  std::vector<std::string> sorted = uids;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // Devices report the same list at every save: a digest of it spares the write when it is the
  // one stored.
  std::string joined;
  // The length before each uid keeps different lists from joining into the same text: "ab", "c"
  // gives 2:ab1:c while "a", "bc" gives 1:a2:bc, where plain joining would give abc for both.
  for (const auto& uid : sorted) joined += std::to_string(uid.size()) + ":" + uid;
  std::string digest = kelmora::platform::sha256Hex(joined);
  bool readOk = false;
  std::string stored = read([&](Connection& c) {
    std::string d;
    sqlite3_stmt* s = c.statement("SELECT digest FROM social_report_digests WHERE user_id = ?1 AND network = ?2");
    if (!s) return d;
    Reset r{s};
    bindText(s, 1, userId);
    bindText(s, 2, network);
    readOk = rows(c, s, "cannot read a report digest", [&](sqlite3_stmt* q) { d = columnText(q, 0); });
    return d;
  });
  // A digest that could not be read is no reason to skip: the call then goes on to the full write,
  // which costs more but gives the same rows.
  if (readOk && stored == digest) return true;
  return write([&](Connection& c) {
    return atomically(c, [&] {
      sqlite3_stmt* clear = c.statement("DELETE FROM social_reports WHERE user_id = ?1 AND network = ?2");
      if (!clear) return false;
      {
        Reset r{clear};
        bindText(clear, 1, userId);
        bindText(clear, 2, network);
        if (!done(c, clear, "cannot clear reported friends")) return false;
      }
      sqlite3_stmt* add = c.statement("INSERT INTO social_reports (user_id, network, uid) VALUES (?1, ?2, ?3)");
      if (!add) return false;
      // One prepared statement serves every uid, so the Reset belongs inside the loop: SQLite
      // refuses new bindings on a statement that has been stepped and not yet reset.
      for (const auto& uid : sorted) {
        Reset r{add};
        bindText(add, 1, userId);
        bindText(add, 2, network);
        bindText(add, 3, uid);
        if (!done(c, add, "cannot store a reported friend")) return false;
      }
      // The digest goes in the same atomic step as the rows it describes. If it were stored on its
      // own and the rows then failed, the next identical report would be skipped and the list
      // would stay wrong.
      sqlite3_stmt* mark = c.statement(
          "INSERT INTO social_report_digests (user_id, network, digest) VALUES (?1, ?2, ?3) "
          "ON CONFLICT(user_id, network) DO UPDATE SET digest = excluded.digest");
      if (!mark) return false;
      Reset r{mark};
      bindText(mark, 1, userId);
      bindText(mark, 2, network);
      bindText(mark, 3, digest);
      return done(c, mark, "cannot store a report digest");
    });
  });
}

// Folds the rows of kLinks, one for each friend and network, into one Friend with several links.
// With max = 2 and rows A/x, A/y, B/x, C/x, the result is A with two links and B with one; the
// walk stops at C. The cap counts friends, not links.
std::optional<std::vector<Friend>> SqliteStorage::friends(const std::string& userId, int max) {
  bool ok = false;
  auto out = read([&](Connection& c) {
    std::vector<Friend> found;
    sqlite3_stmt* s = c.statement(kLinks);
    if (!s) return found;
    Reset r{s};
    bindText(s, 1, userId);
    // Rows come by friend; a friend past the cap ends the walk.
    bool full = false;
    int rc = SQLITE_DONE;
    while (!full && (rc = sqlite3_step(s)) == SQLITE_ROW) {
      std::string who = columnText(s, 0);
      // Comparing with the last friend alone is enough because the query orders by user_id, which
      // puts a friend's rows next to each other. Without that order a friend could appear twice.
      if (found.empty() || found.back().userId != who) {
        if (static_cast<int>(found.size()) >= max) {
          full = true;
          break;
        }
        found.push_back(Friend{who, {}});
      }
      found.back().links.push_back({columnText(s, 1), columnText(s, 2), columnText(s, 3)});
    }
    // When the cap ends the walk, the last step returned SQLITE_ROW, so full has to count as
    // success beside SQLITE_DONE.
    ok = full || rc == SQLITE_DONE;
    if (!ok) c.logError("cannot read friends");
    return found;
  });
  if (!ok) return std::nullopt;
  return out;
}

std::optional<bool> SqliteStorage::areFriends(const std::string& a, const std::string& b) {
  return read([&](Connection& c) -> std::optional<bool> {
    sqlite3_stmt* s = c.statement(kLinked);
    if (!s) return std::nullopt;
    Reset r{s};
    bindText(s, 1, a);
    bindText(s, 2, b);
    // SELECT EXISTS yields one row whether the answer is yes or no, so anything but a row is a
    // failure. It becomes nullopt, which a caller must not read as "not friends".
    if (sqlite3_step(s) != SQLITE_ROW) {
      c.logError("cannot read a friendship");
      return std::nullopt;
    }
    return sqlite3_column_int(s, 0) != 0;
  });
}

std::optional<Board> SqliteStorage::friendsBoard(const std::string& userId, std::int64_t offset, int limit) {
  bool ok = false;
  auto board = read([&](Connection& c) {
    Board b;
    // The player's own name, wins and rating are read apart from the ranking because
    // kFriendsRanked leaves out players without battles. For such a player these fields are filled
    // while the rank keeps its default; with no row at all, all of them do.
    sqlite3_stmt* self = c.statement("SELECT name, wins, rating FROM pvp_players WHERE user_id = ?1");
    if (!self) return b;
    {
      Reset r{self};
      bindText(self, 1, userId);
      bool read = rows(c, self, "cannot read a PvP player", [&](sqlite3_stmt* q) {
        b.self.name = columnText(q, 0);
        b.self.wins = sqlite3_column_double(q, 1);
        b.self.rating = sqlite3_column_double(q, 2);
      });
      if (!read) return b;
    }
    sqlite3_stmt* s = c.statement(kFriendsRanked);
    if (!s) return b;
    Reset r{s};
    bindText(s, 1, userId);
    // A player's friends are few (their reports are capped): rank them all here.
    std::int64_t position = 0;
    // The walk goes through every ranked row, even past the page, since the player's own rank may
    // lie outside it. With offset 2, limit 2 and five ranked players, the page holds positions 3
    // and 4, and a caller in fifth place still gets rank 5.
    ok = rows(c, s, "cannot read the friends board", [&](sqlite3_stmt* q) {
      ++position;
      if (columnText(q, 0) == userId) b.self.rank = static_cast<double>(position);
      if (position > offset && static_cast<std::int64_t>(b.rows.size()) < limit) {
        BoardRow row;
        row.rank = static_cast<double>(position);
        row.name = columnText(q, 1);
        row.wins = sqlite3_column_double(q, 2);
        row.rating = sqlite3_column_double(q, 3);
        b.rows.push_back(std::move(row));
      }
    });
    return b;
  });
  if (!ok) return std::nullopt;
  return board;
}

// Checks the limit, purges the receiver's old notifications, records the sending and stores the
// notification, all in one atomic write. A failure at the last insert, such as a duplicate id,
// must not leave the gift recorded as sent.
PostOutcome SqliteStorage::postGift(const Notification& n, double interval, double keepSeconds) {
  PostOutcome outcome = PostOutcome::Failed;
  bool ok = write([&](Connection& c) {
    return atomically(c, [&] {
      sqlite3_stmt* last = c.statement("SELECT sent_at FROM gifts_sent WHERE sender = ?1 AND receiver = ?2");
      if (!last) return false;
      {
        Reset r{last};
        bindText(last, 1, n.sender);
        bindText(last, 2, n.receiver);
        // No earlier gift to this receiver means no row, and the flag stays false. With an
        // interval of 100 and a last gift at 1000, one at 1099 is too soon and one at 1100 passes.
        // The limit holds for each pair in one direction: a gift back has its own row.
        bool tooSoon = false;
        if (!rows(c, last, "cannot read the last gift",
                  [&](sqlite3_stmt* q) { tooSoon = n.createdAt - sqlite3_column_double(q, 0) < interval; }))
          return false;
        if (tooSoon) {
          outcome = PostOutcome::TooSoon;
          return true;
        }
      }
      // The cutoff is relative to the new notification's own time, and a row exactly keepSeconds
      // old stays. The limit reads gifts_sent, so purging or dismissing a notification doesn't let
      // a sender give again sooner.
      sqlite3_stmt* purge = c.statement("DELETE FROM notifications WHERE receiver = ?1 AND created_at < ?2");
      if (!purge) return false;
      {
        Reset r{purge};
        bindText(purge, 1, n.receiver);
        sqlite3_bind_double(purge, 2, n.createdAt - keepSeconds);
        if (!done(c, purge, "cannot purge old notifications")) return false;
      }
      sqlite3_stmt* mark = c.statement(
          "INSERT INTO gifts_sent (sender, receiver, sent_at) VALUES (?1, ?2, ?3) "
          "ON CONFLICT(sender, receiver) DO UPDATE SET sent_at = excluded.sent_at");
      if (!mark) return false;
      {
        Reset r{mark};
        bindText(mark, 1, n.sender);
        bindText(mark, 2, n.receiver);
        sqlite3_bind_double(mark, 3, n.createdAt);
        if (!done(c, mark, "cannot record a gift")) return false;
      }
      sqlite3_stmt* put = c.statement(
          "INSERT INTO notifications (notification_id, receiver, sender, type, payload, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
      if (!put) return false;
      Reset r{put};
      bindText(put, 1, n.id);
      bindText(put, 2, n.receiver);
      bindText(put, 3, n.sender);
      bindText(put, 4, n.type);
      bindText(put, 5, n.payload);
      sqlite3_bind_double(put, 6, n.createdAt);
      if (!done(c, put, "cannot store a notification")) return false;
      outcome = PostOutcome::Posted;
      return true;
    });
  });
  // The lambda may have set Posted before the shared transaction failed to commit, so outcome
  // counts only when write() reports success.
  return ok ? outcome : PostOutcome::Failed;
}

// Gives the oldest first from `since` on, that moment included. When more than max match, the
// newest are the ones left out. The id settles the order between equal times.
std::optional<std::vector<Notification>> SqliteStorage::notifications(const std::string& receiver, double since, int max) {
  bool ok = false;
  auto out = read([&](Connection& c) {
    std::vector<Notification> found;
    sqlite3_stmt* s = c.statement(
        "SELECT notification_id, sender, type, payload, created_at FROM notifications WHERE receiver = ?1 "
        "AND created_at >= ?3 ORDER BY created_at, notification_id LIMIT ?2");
    if (!s) return found;
    Reset r{s};
    bindText(s, 1, receiver);
    sqlite3_bind_int(s, 2, max);
    sqlite3_bind_double(s, 3, since);
    ok = rows(c, s, "cannot read notifications", [&](sqlite3_stmt* q) {
      Notification n;
      n.id = columnText(q, 0);
      n.receiver = receiver;
      n.sender = columnText(q, 1);
      n.type = columnText(q, 2);
      n.payload = columnText(q, 3);
      n.createdAt = sqlite3_column_double(q, 4);
      found.push_back(std::move(n));
    });
    return found;
  });
  if (!ok) return std::nullopt;
  return out;
}

std::optional<std::vector<std::string>> SqliteStorage::dismissNotifications(const std::string& receiver,
                                                                          const std::vector<std::string>& ids) {
  std::vector<std::string> removed;
  bool ok = write([&](Connection& c) {
    removed.clear();
    return atomically(c, [&] {
      // The receiver condition keeps an account from deleting a notification addressed to another:
      // such an id matches no row.
      sqlite3_stmt* s = c.statement("DELETE FROM notifications WHERE notification_id = ?1 AND receiver = ?2");
      if (!s) return false;
      for (const auto& id : ids) {
        Reset r{s};
        bindText(s, 1, id);
        bindText(s, 2, receiver);
        if (!done(c, s, "cannot dismiss a notification")) return false;
        // An unknown id, another account's or the second copy of a repeated one deletes nothing
        // and is left out of the result without being an error. The count has to be read before
        // the next statement runs, as it covers only the latest change.
        if (sqlite3_changes(c.db) > 0) removed.push_back(id);
      }
      return true;
    });
  });
  if (!ok) return std::nullopt;
  return removed;
}

}  // namespace korvane::server
