/*
 * Keeps accounts and pushed states in SQLite, and runs the connections, the write queue and the
 * checkpoint thread that the other stored data relies on too. Each change goes through write(),
 * which queues it; one of the waiting callers then runs commit() for the whole queue, so several
 * changes share one transaction and one wait for the disk. A caller learns its result only after
 * that transaction has ended. For a database on disk, a hook on the writer wakes a second thread
 * that copies the write-ahead log into the database over a connection of its own. States are
 * compressed before they are queued and expanded again when read.
 */
#include "SqliteStorage.h"

#include "SqliteConnection.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/CoreLog.h"
#include "platform/os/Crypto.h"

namespace korvane::server {

using namespace sqlite;

namespace {

constexpr const char* kLog = "korvane.server.SqliteStorage";

// Runs at each opening of the writer, so each statement has to tolerate what already exists; an
// edited column here doesn't reach a table that is already there. SQLite uses a partial index only
// for queries whose condition implies the index's own, such as battles > 0 for pvp_ranked.
// market_open_position lets a seller have one unsold offer at a position, and frees the position
// once buyer is set.
const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS accounts (
  user_id TEXT PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  secret_salt TEXT NOT NULL,
  secret_hash TEXT NOT NULL,
  device_id TEXT NOT NULL,
  platform TEXT NOT NULL,
  player_group REAL,
  created_at REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS states (
  user_id TEXT PRIMARY KEY REFERENCES accounts(user_id),
  data TEXT NOT NULL,
  checksum TEXT NOT NULL,
  updated_at REAL NOT NULL,
  override_on_login INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS pvp_players (
  user_id TEXT PRIMARY KEY REFERENCES accounts(user_id),
  ready INTEGER NOT NULL DEFAULT 0,
  rating REAL NOT NULL DEFAULT 1000,
  wins INTEGER NOT NULL DEFAULT 0,
  battles INTEGER NOT NULL DEFAULT 0,
  name TEXT NOT NULL DEFAULT '',
  cell_lat INTEGER,
  cell_lng INTEGER
);
CREATE INDEX IF NOT EXISTS pvp_ready ON pvp_players(rating, user_id) WHERE ready = 1;
CREATE INDEX IF NOT EXISTS pvp_ranked ON pvp_players(rating DESC, wins DESC, user_id) WHERE battles > 0;
CREATE INDEX IF NOT EXISTS pvp_ranked_local ON pvp_players(cell_lat, cell_lng, rating DESC, wins DESC, user_id) WHERE battles > 0;
CREATE TABLE IF NOT EXISTS battles (
  battle_id TEXT PRIMARY KEY,
  attacker TEXT NOT NULL REFERENCES accounts(user_id),
  defender TEXT NOT NULL REFERENCES accounts(user_id),
  started_at REAL NOT NULL,
  expires_at REAL NOT NULL,
  rating_win REAL NOT NULL,
  rating_lose REAL NOT NULL,
  saved INTEGER NOT NULL DEFAULT 0,
  result INTEGER,
  record TEXT,
  saved_at REAL
);
CREATE INDEX IF NOT EXISTS battles_open_defender ON battles(defender, expires_at) WHERE saved = 0;
CREATE INDEX IF NOT EXISTS battles_open_attacker ON battles(attacker, expires_at) WHERE saved = 0;
CREATE INDEX IF NOT EXISTS battles_open_expiry ON battles(expires_at) WHERE saved = 0;
CREATE INDEX IF NOT EXISTS battles_reports ON battles(defender, saved_at, battle_id) WHERE saved = 1;
CREATE TABLE IF NOT EXISTS device_secrets (
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  secret_salt TEXT NOT NULL,
  secret_hash TEXT NOT NULL,
  created_at REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS device_secrets_user ON device_secrets(user_id, created_at);
CREATE TABLE IF NOT EXISTS social_ids (
  network TEXT NOT NULL,
  uid TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  name TEXT NOT NULL,
  linked_at REAL NOT NULL,
  PRIMARY KEY (network, uid),
  UNIQUE (user_id, network)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS social_reports (
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  network TEXT NOT NULL,
  uid TEXT NOT NULL,
  PRIMARY KEY (user_id, network, uid)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS social_report_digests (
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  network TEXT NOT NULL,
  digest TEXT NOT NULL,
  PRIMARY KEY (user_id, network)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS notifications (
  notification_id TEXT PRIMARY KEY,
  receiver TEXT NOT NULL REFERENCES accounts(user_id),
  sender TEXT NOT NULL REFERENCES accounts(user_id),
  type TEXT NOT NULL,
  payload TEXT NOT NULL,
  created_at REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS notifications_receiver ON notifications(receiver, created_at, notification_id);
CREATE TABLE IF NOT EXISTS gifts_sent (
  sender TEXT NOT NULL REFERENCES accounts(user_id),
  receiver TEXT NOT NULL REFERENCES accounts(user_id),
  sent_at REAL NOT NULL,
  PRIMARY KEY (sender, receiver)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS market_offers (
  slot_id TEXT PRIMARY KEY,
  seller TEXT NOT NULL REFERENCES accounts(user_id),
  seller_name TEXT NOT NULL,
  item TEXT NOT NULL,
  amount REAL NOT NULL,
  price REAL NOT NULL,
  position INTEGER NOT NULL,
  created_at REAL NOT NULL,
  buyer TEXT REFERENCES accounts(user_id),
  sold_at REAL
);
CREATE UNIQUE INDEX IF NOT EXISTS market_open_position ON market_offers(seller, position) WHERE buyer IS NULL;
CREATE INDEX IF NOT EXISTS market_open_age ON market_offers(created_at) WHERE buyer IS NULL;
CREATE INDEX IF NOT EXISTS market_sold_age ON market_offers(sold_at) WHERE buyer IS NOT NULL;
CREATE TABLE IF NOT EXISTS market_cleaned (
  seller TEXT NOT NULL REFERENCES accounts(user_id),
  slot_id TEXT NOT NULL,
  cleaned_at REAL NOT NULL,
  PRIMARY KEY (seller, slot_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS market_cleaned_age ON market_cleaned(cleaned_at);
CREATE TABLE IF NOT EXISTS colony_goods (
  user_id TEXT PRIMARY KEY REFERENCES accounts(user_id),
  colony_name TEXT NOT NULL,
  city TEXT NOT NULL,
  country TEXT NOT NULL,
  month_key REAL NOT NULL,
  week_key REAL NOT NULL,
  goods_total REAL NOT NULL,
  goods_month REAL NOT NULL,
  goods_week REAL NOT NULL,
  updated_at REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS colony_total ON colony_goods(goods_total DESC, user_id);
CREATE INDEX IF NOT EXISTS colony_month ON colony_goods(month_key, goods_month DESC, user_id);
CREATE INDEX IF NOT EXISTS colony_week ON colony_goods(week_key, goods_week DESC, user_id);
CREATE TABLE IF NOT EXISTS redeem_codes (
  code TEXT PRIMARY KEY,
  reward TEXT NOT NULL,
  uses_left REAL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS redemptions (
  code TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  redeemed_at REAL NOT NULL,
  PRIMARY KEY (code, user_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS redeem_refusals (
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  refused_at REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS redeem_refusals_user ON redeem_refusals(user_id, refused_at);
CREATE TABLE IF NOT EXISTS push_tokens (
  user_id TEXT NOT NULL REFERENCES accounts(user_id),
  device_id TEXT NOT NULL,
  platform TEXT NOT NULL,
  token TEXT NOT NULL,
  updated_at REAL NOT NULL,
  PRIMARY KEY (user_id, device_id)
) WITHOUT ROWID;
)";

// A state is stored as the pushed text (a TEXT value, as every row written before this form), or,
// when that text is canonical Base64, as a BLOB: a tag byte, then the decoded bytes deflated. A
// 137 kB push then costs the disk its JSON compressed instead of its Base64 twice (log and
// database), which is what bounds durable pushes. The BLOB is used only when expanding it gives
// back the very same text, so a pull always answers what was pushed.
constexpr char kDeflatedBase64 = 1;
// Far above the largest message a device may send; a corrupt row cannot make a larger one.
constexpr std::size_t kMaxStateBytes = 256u << 20;

// Returns nullopt whenever the text should be stored unchanged, which is a normal outcome and no
// error. An empty text ends that way too.
std::optional<std::string> compactState(const std::string& text) {
  auto raw = kelmora::platform::base64Decode(text);
  // The decoder also takes unpadded text and line breaks: those are kept as they came.
  if (!raw || kelmora::platform::base64Encode(*raw) != text) return std::nullopt;
  // The fastest level: most of the gain is dropping Base64, and the call waits for this.
  std::string packed = kelmora::platform::deflate(*raw, 1);
  // The extra 1 is the tag byte. A text of 400 characters decodes to 300 bytes; deflated to 250 it
  // takes 251 and is used, while a result of 399 or more would save nothing.
  if (packed.empty() || packed.size() + 1 >= text.size()) return std::nullopt;
  return kDeflatedBase64 + packed;
}

// Takes only what compactState made: an empty value or another first byte gives nullopt, as does
// data that doesn't inflate. The size limit applies to the decoded bytes, and the Base64 returned
// is about a third longer.
std::optional<std::string> expandState(std::string_view stored) {
  if (stored.empty() || stored[0] != kDeflatedBase64) return std::nullopt;
  auto raw = kelmora::platform::inflate(stored.substr(1), kMaxStateBytes);
  if (!raw) return std::nullopt;
  return kelmora::platform::base64Encode(*raw);
}

}  // namespace

std::unique_ptr<SqliteStorage::Connection> SqliteStorage::Connection::open(const std::string& path, bool create,
                                                                       std::string* error) {
  // The object owns the handle before the database is opened, because sqlite3_open_v2 usually
  // hands one out even on failure. Each early return below thus closes it through the destructor.
  std::unique_ptr<Connection> c(new Connection());
  // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use one
  // Connection at the same time; commit() holds writerMutex_ for that while it uses the writer.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &c->db, flags, nullptr);
  if (rc != SQLITE_OK) {
    if (error) *error = std::string("cannot open database ") + path + ": " + (c->db ? sqlite3_errmsg(c->db) : "out of memory");
    return nullptr;
  }
  // Waits up to 5 seconds for a lock held by another connection before a statement fails as busy.
  sqlite3_busy_timeout(c->db, 5000);
  char* msg = nullptr;
  // These two settings belong to a connection and not to the database file, so each connection
  // sets them. Without foreign_keys=ON, SQLite would ignore the REFERENCES clauses of the schema.
  std::string setup = "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;";
  // A new database takes pages of 16 kB (a pushed state spans a few, not dozens), and the
  // writer a cache that holds a whole group of states until its commit. The tables an older
  // database lacks are added; the ones it has are read as they are.
  if (create) setup = "PRAGMA page_size=16384; PRAGMA journal_mode=WAL; PRAGMA cache_size=-65536; " + setup + kSchema;
  // The order within the setup text matters: page_size stands before journal_mode=WAL because
  // SQLite can't change the page size once a database is in WAL mode. The negative cache_size
  // counts KiB, so 65536 means 64 MiB.
  if (sqlite3_exec(c->db, setup.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
    if (error) *error = std::string("cannot set up database ") + path + ": " + (msg ? msg : "unknown error");
    sqlite3_free(msg);
    return nullptr;
  }
  // Comes after the schema, since preparing a statement fails when its table doesn't exist. A
  // connection opened without `create` therefore needs a database that already has the tables.
  if (!c->prepare(error)) return nullptr;
  return c;
}

// Statements go before the handle because sqlite3_close refuses to close a connection that still
// has some. Finalizing null does nothing, which covers a connection whose setup stopped halfway.
SqliteStorage::Connection::~Connection() {
  for (auto* s : {insertAccount, selectAccount, upsertState, selectState, setOverride}) sqlite3_finalize(s);
  for (auto& [sql, s] : statements_) sqlite3_finalize(s);
  if (db) sqlite3_close(db);
}

void SqliteStorage::Connection::logError(const char* what) {
  kelmora::coreLog(kelmora::LogLevel::Error, kLog, std::string(what) + ": " + sqlite3_errmsg(db));
}

bool SqliteStorage::Connection::exec(const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  logError(sql);
  return false;
}

// Prepares a statement at its first use and hands out the same one afterwards. The connection
// keeps ownership, so a caller resets it but must not finalize it. Entries stay until the
// connection closes: values belong in parameters, as SQL text built anew for each call would make
// the cache grow. A failed preparation isn't remembered, so the next call tries again.
sqlite3_stmt* SqliteStorage::Connection::statement(const char* sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
    logError("cannot prepare statement");
    sqlite3_finalize(s);
    return nullptr;
  }
  statements_.emplace(sql, s);
  return s;
}

bool SqliteStorage::Connection::prepare(std::string* error) {
  struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } list[] = {
      {&insertAccount,
       "INSERT INTO accounts (user_id, code, secret_salt, secret_hash, device_id, platform, player_group, created_at) "
       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"},
      {&selectAccount,
       "SELECT user_id, code, secret_salt, secret_hash, device_id, platform, player_group, created_at "
       "FROM accounts WHERE user_id = ?1"},
      {&upsertState,
       "INSERT INTO states (user_id, data, checksum, updated_at, override_on_login) "
       "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(user_id) DO UPDATE SET data = excluded.data, "
       "checksum = excluded.checksum, updated_at = excluded.updated_at, override_on_login = excluded.override_on_login"},
      {&selectState, "SELECT data, checksum, updated_at, override_on_login FROM states WHERE user_id = ?1"},
      {&setOverride, "UPDATE states SET override_on_login = ?2 WHERE user_id = ?1"},
  };
  // Stops at the first statement that fails and leaves those already prepared to the destructor. A
  // table lacking one of the named columns thus shows up when the database is opened, not at the
  // first request.
  for (auto& e : list) {
    if (sqlite3_prepare_v3(db, e.sql, -1, SQLITE_PREPARE_PERSISTENT, e.stmt, nullptr) != SQLITE_OK) {
      if (error) *error = std::string("cannot prepare statement: ") + sqlite3_errmsg(db);
      return false;
    }
  }
  return true;
}

// One caller's place in the queue. It lives on that caller's stack inside write(), and the queue
// holds a bare pointer to it, so write() must not return before done is set.
struct SqliteStorage::Write {
  const std::function<bool(Connection&)>* apply;
  // Set and read under queueMutex_, after ok has its final value.
  bool done = false;
  // Provisional while the batch runs: a write that succeeded is set back to false when the shared
  // transaction doesn't commit.
  bool ok = false;
};

// Pages of write-ahead log after which the checkpoint thread copies it into the database.
constexpr int kCheckpointPages = 2048;

std::unique_ptr<SqliteStorage> SqliteStorage::open(const std::string& path, std::string* error) {
  std::unique_ptr<SqliteStorage> s(new SqliteStorage());
  s->path_ = path;
  // Another connection to a private in-memory (or temporary) database would be another database.
  s->shared_ = path.empty() || path == ":memory:";
  // The writer comes first because it creates the file and the tables; the checkpoint connection
  // opens without SQLITE_OPEN_CREATE and would fail on a missing file.
  s->writer_ = Connection::open(path, true, error);
  if (!s->writer_) return nullptr;
  if (!s->shared_) {
    s->checkpointer_ = Connection::open(path, false, error);
    if (!s->checkpointer_) return nullptr;
    // The hook replaces the automatic checkpoint that the committing connection would run.
    sqlite3_wal_hook(
        s->writer_->db,
        [](void* self, sqlite3*, const char*, int pages) {
          // Runs on the committing thread, so it only raises a flag and leaves the copying to the
          // other thread. With pages of 16 kB the threshold of 2048 is 32 MiB of log. Setting
          // wal_autocheckpoint on this connection later would replace the hook.
          if (pages >= kCheckpointPages) {
            auto* storage = static_cast<SqliteStorage*>(self);
            {
              std::lock_guard lock(storage->checkpointMutex_);
              storage->checkpointDue_ = true;
            }
            storage->checkpointWanted_.notify_one();
          }
          // Any other value would be reported as an error of the statement that committed,
          // although its commit has already happened.
          return SQLITE_OK;
        },
        s.get());
    // Started last, once checkpointer_ is set, because the thread uses it without checking.
    s->checkpointThread_ = std::thread([p = s.get()] { p->checkpoints(); });
  }
  return s;
}

// The thread has to end before the members it uses are destroyed. A private in-memory database
// never started one, and neither did an open() that failed early, hence the joinable check.
SqliteStorage::~SqliteStorage() {
  if (checkpointThread_.joinable()) {
    {
      // Setting the flag under the mutex keeps the wake-up from being lost between the thread's
      // check of the condition and its going to sleep.
      std::lock_guard lock(checkpointMutex_);
      stopping_ = true;
    }
    checkpointWanted_.notify_one();
    checkpointThread_.join();
  }
}

void SqliteStorage::checkpoints() {
  std::unique_lock lock(checkpointMutex_);
  for (;;) {
    // The condition also catches a request made while the thread was busy copying. Several
    // requests in that time merge into one more round.
    checkpointWanted_.wait(lock, [&] { return checkpointDue_ || stopping_; });
    if (stopping_) return;
    // Cleared before the copying starts, so a commit that crosses the threshold meanwhile raises
    // it again and gets its own round.
    checkpointDue_ = false;
    // The mutex is free during the copying; otherwise the hook, and with it the committing caller,
    // would wait for the disk work of the checkpoint.
    lock.unlock();
    // Passive: copies what no reader still needs, and never holds a writer up.
    int rc = sqlite3_wal_checkpoint_v2(checkpointer_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // A busy result isn't logged: the log stays, and the next commit that leaves it at 2048 pages
    // or more asks again.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) checkpointer_->logError("checkpoint failed");
    lock.lock();
  }
}

// Blocks until the change is committed or has failed. `apply` may run on another caller's thread,
// and what it captures by reference stays valid because its own caller is waiting here. It must
// not call write() itself: committing_ is set while it runs, so the inner call would wait for the
// outer one forever.
bool SqliteStorage::write(const std::function<bool(Connection&)>& apply) {
  Write w{&apply};
  std::unique_lock lock(queueMutex_);
  queue_.push_back(&w);
  // If B and C arrive while A commits, both wait; afterwards the first to wake takes both into one
  // transaction, and the other finds its write done. A woken caller therefore checks done again
  // before it tries to commit.
  while (!w.done) {
    if (committing_) {
      committed_.wait(lock);
      continue;
    }
    // No commit under way: this caller commits everything queued, its own write among it.
    committing_ = true;
    std::vector<Write*> batch;
    batch.swap(queue_);
    lock.unlock();
    commit(batch);
    lock.lock();
    committing_ = false;
    // All waiters have to wake: some return with their result, and one of those queued since must
    // take over the next batch. Waking a single one could pick a caller that just returns, leaving
    // the rest asleep.
    committed_.notify_all();
  }
  return w.ok;
}

// Runs the batch in queue order in one transaction. A write that returns false doesn't stop the
// others, and nothing here undoes what it had already changed before COMMIT; a write of several
// statements has to see to that itself, which is what the callers use atomically for.
void SqliteStorage::commit(std::vector<Write*>& batch) {
  std::size_t ok = 0;
  {
    std::lock_guard lock(writerMutex_);
    Connection& c = *writer_;
    // Settles the results once the transaction's fate is known. Without a commit none of the
    // writes succeeded, whatever they returned.
    auto finish = [&](bool committed) {
      for (Write* w : batch) {
        if (!committed) w->ok = false;
        if (w->ok) ++ok;
      }
    };
    // Takes the write lock at the start, so waiting for another connection happens here and not
    // halfway through the batch.
    if (!c.exec("BEGIN IMMEDIATE")) {
      finish(false);
    } else {
      bool alive = true;
      for (Write* w : batch) {
        w->ok = (*w->apply)(c);
        // Some failures (a full disk, an I/O error) roll the whole transaction back: what the
        // writes before did is gone too.
        if (sqlite3_get_autocommit(c.db)) {
          // The writes still to come must not run: outside a transaction each statement would
          // commit by itself, while finish(false) reports the whole batch as failed.
          alive = false;
          break;
        }
      }
      if (alive && c.exec("COMMIT")) {
        finish(true);
      } else {
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail. When
        // SQLite has already rolled back, there is nothing left to end.
        if (!sqlite3_get_autocommit(c.db)) c.exec("ROLLBACK");
        finish(false);
      }
    }
  }
  std::lock_guard lock(queueMutex_);
  // Counts each batch, also one that was rolled back, while the next line adds only the writes
  // that succeeded. Three writes of which one is refused add 1 here and 2 there.
  ++commits_;
  writesCommitted_ += ok;
  for (Write* w : batch) w->done = true;
}

std::size_t SqliteStorage::commits() const {
  std::lock_guard lock(queueMutex_);
  return commits_;
}

std::size_t SqliteStorage::writesCommitted() const {
  std::lock_guard lock(queueMutex_);
  return writesCommitted_;
}

bool SqliteStorage::createAccount(const Account& a) {
  return write([&](Connection& c) {
    sqlite3_stmt* s = c.insertAccount;
    Reset r{s};
    bindText(s, 1, a.userId);
    bindText(s, 2, a.code);
    bindText(s, 3, a.secretSalt);
    bindText(s, 4, a.secretHash);
    bindText(s, 5, a.deviceId);
    bindText(s, 6, a.platform);
    bindOptional(s, 7, a.group);
    sqlite3_bind_double(s, 8, a.createdAt);
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) {
      // The low byte is the primary result code: a unique violation may come as 2067, and 2067 &
      // 0xff is 19, SQLITE_CONSTRAINT. A user id or code already in use is an ordinary refusal and
      // stays out of the log. It undoes only this insert, so the rest of the batch goes on.
      if ((rc & 0xff) != SQLITE_CONSTRAINT) c.logError("cannot create account");
      return false;
    }
    return true;
  });
}

// No such account and a failed read both give nullopt; only `failed` tells them apart, so a caller
// that passes null can't distinguish them.
std::optional<Account> SqliteStorage::findAccount(const std::string& userId, bool* failed) {
  if (failed) *failed = false;
  return read([&](Connection& c) -> std::optional<Account> {
    sqlite3_stmt* s = c.selectAccount;
    Reset r{s};
    bindText(s, 1, userId);
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW) {
      if (rc != SQLITE_DONE) {
        c.logError("cannot read account");
        if (failed) *failed = true;
      }
      return std::nullopt;
    }
    Account a;
    a.userId = columnText(s, 0);
    a.code = columnText(s, 1);
    a.secretSalt = columnText(s, 2);
    a.secretHash = columnText(s, 3);
    a.deviceId = columnText(s, 4);
    a.platform = columnText(s, 5);
    a.group = columnOptional(s, 6);
    a.createdAt = sqlite3_column_double(s, 7);
    return a;
  });
}

// Replaces the account's whole row, the override flag included, so a flag set through
// setOverrideOnLogin lasts only until the next push brings its own value.
bool SqliteStorage::putState(const std::string& userId, const StoredState& st) {
  // Compressed on the caller's thread, before it joins a commit; a private in-memory database
  // writes no disk and keeps the text, sparing the calls that work.
  std::optional<std::string> compact = shared_ ? std::nullopt : compactState(st.data);
  return write([&](Connection& c) {
    sqlite3_stmt* s = c.upsertState;
    Reset r{s};
    bindText(s, 1, userId);
    // SQLITE_STATIC makes SQLite read the buffer without copying it. That holds because compact
    // belongs to this function, which waits in write() until the statement has run, even when
    // another thread runs it.
    if (compact) sqlite3_bind_blob(s, 2, compact->data(), static_cast<int>(compact->size()), SQLITE_STATIC);
    else bindText(s, 2, st.data);
    bindText(s, 3, st.checksum);
    sqlite3_bind_double(s, 4, st.updatedAt);
    sqlite3_bind_int(s, 5, st.overrideOnLogin ? 1 : 0);
    if (sqlite3_step(s) != SQLITE_DONE) {
      c.logError("cannot store state");
      return false;
    }
    return true;
  });
}

std::optional<StoredState> SqliteStorage::getState(const std::string& userId, bool* failed) {
  if (failed) *failed = false;
  return read([&](Connection& c) -> std::optional<StoredState> {
    sqlite3_stmt* s = c.selectState;
    Reset r{s};
    bindText(s, 1, userId);
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW) {
      if (rc != SQLITE_DONE) {
        c.logError("cannot read state");
        if (failed) *failed = true;
      }
      return std::nullopt;
    }
    StoredState st;
    // The column's type tells the two stored forms apart, so older text rows and compressed ones
    // can stand side by side in the table.
    if (sqlite3_column_type(s, 0) == SQLITE_BLOB) {
      const void* blob = sqlite3_column_blob(s, 0);
      std::string_view stored(static_cast<const char*>(blob), blob ? static_cast<std::size_t>(sqlite3_column_bytes(s, 0)) : 0);
      auto text = expandState(stored);
      // A row that doesn't expand is reported as a failure and not as a missing state, so the
      // caller can't take the account for one that never pushed.
      if (!text) {
        kelmora::coreLog(kelmora::LogLevel::Error, kLog, "the stored state of " + userId + " does not decode");
        if (failed) *failed = true;
        return std::nullopt;
      }
      st.data = std::move(*text);
    } else {
      st.data = columnText(s, 0);
    }
    st.checksum = columnText(s, 1);
    st.updatedAt = sqlite3_column_double(s, 2);
    st.overrideOnLogin = sqlite3_column_int(s, 3) != 0;
    return st;
  });
}

bool SqliteStorage::setOverrideOnLogin(const std::string& userId, bool on) {
  return write([&](Connection& c) {
    sqlite3_stmt* s = c.setOverride;
    Reset r{s};
    bindText(s, 1, userId);
    sqlite3_bind_int(s, 2, on ? 1 : 0);
    if (sqlite3_step(s) != SQLITE_DONE) {
      c.logError("cannot set override");
      return false;
    }
    // False also means that the account has no stored state to mark. SQLite counts the rows an
    // update matched, so setting the value it already had still gives true.
    return sqlite3_changes(c.db) > 0;
  });
}

}  // namespace korvane::server
