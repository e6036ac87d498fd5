#include "SqliteStorage.h"

#include <sqlite3.h>

#include "platform/core/CoreLog.h"

namespace korvane::server {

namespace {

constexpr const char* kLog = "korvane.server.SqliteStorage";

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
)";

// Resets a statement when the scope ends, whatever path it leaves by.
struct Reset {
  sqlite3_stmt* s;
  ~Reset() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
};

void bindText(sqlite3_stmt* s, int i, const std::string& v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}
void bindOptional(sqlite3_stmt* s, int i, const std::optional<double>& v) {
  if (v) sqlite3_bind_double(s, i, *v);
  else sqlite3_bind_null(s, i);
}
std::string columnText(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
}
std::optional<double> columnOptional(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_double(s, i);
}

}  // namespace

std::unique_ptr<SqliteStorage> SqliteStorage::open(const std::string& path, std::string* error) {
  std::unique_ptr<SqliteStorage> s(new SqliteStorage());
  int rc = sqlite3_open_v2(path.c_str(), &s->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    if (error) *error = std::string("cannot open database ") + path + ": " + (s->db_ ? sqlite3_errmsg(s->db_) : "out of memory");
    return nullptr;
  }
  sqlite3_busy_timeout(s->db_, 5000);
  char* msg = nullptr;
  std::string pragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;";
  if (sqlite3_exec(s->db_, pragmas.c_str(), nullptr, nullptr, &msg) != SQLITE_OK ||
      sqlite3_exec(s->db_, kSchema, nullptr, nullptr, &msg) != SQLITE_OK) {
    if (error) *error = std::string("cannot set up database ") + path + ": " + (msg ? msg : "unknown error");
    sqlite3_free(msg);
    return nullptr;
  }
  if (!s->prepare(error)) return nullptr;
  return s;
}

bool SqliteStorage::prepare(std::string* error) {
  struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } list[] = {
      {&insertAccount_,
       "INSERT INTO accounts (user_id, code, secret_salt, secret_hash, device_id, platform, player_group, created_at) "
       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"},
      {&selectAccount_,
       "SELECT user_id, code, secret_salt, secret_hash, device_id, platform, player_group, created_at "
       "FROM accounts WHERE user_id = ?1"},
      {&upsertState_,
       "INSERT INTO states (user_id, data, checksum, updated_at, override_on_login) "
       "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(user_id) DO UPDATE SET data = excluded.data, "
       "checksum = excluded.checksum, updated_at = excluded.updated_at, override_on_login = excluded.override_on_login"},
      {&selectState_,
       "SELECT data, checksum, updated_at, override_on_login FROM states WHERE user_id = ?1"},
      {&setOverride_, "UPDATE states SET override_on_login = ?2 WHERE user_id = ?1"},
  };
  for (auto& e : list) {
    if (sqlite3_prepare_v3(db_, e.sql, -1, SQLITE_PREPARE_PERSISTENT, e.stmt, nullptr) != SQLITE_OK) {
      if (error) *error = std::string("cannot prepare statement: ") + sqlite3_errmsg(db_);
      return false;
    }
  }
  return true;
}

SqliteStorage::~SqliteStorage() {
  for (auto* s : {insertAccount_, selectAccount_, upsertState_, selectState_, setOverride_}) sqlite3_finalize(s);
  if (db_) sqlite3_close(db_);
}

void SqliteStorage::logError(const char* what) {
  kelmora::coreLog(kelmora::LogLevel::Error, kLog, std::string(what) + ": " + sqlite3_errmsg(db_));
}

bool SqliteStorage::createAccount(const Account& a) {
  std::lock_guard lock(m_);
  Reset r{insertAccount_};
  bindText(insertAccount_, 1, a.userId);
  bindText(insertAccount_, 2, a.code);
  bindText(insertAccount_, 3, a.secretSalt);
  bindText(insertAccount_, 4, a.secretHash);
  bindText(insertAccount_, 5, a.deviceId);
  bindText(insertAccount_, 6, a.platform);
  bindOptional(insertAccount_, 7, a.group);
  sqlite3_bind_double(insertAccount_, 8, a.createdAt);
  int rc = sqlite3_step(insertAccount_);
  if (rc != SQLITE_DONE) {
    if ((rc & 0xff) != SQLITE_CONSTRAINT) logError("cannot create account");
    return false;
  }
  return true;
}

std::optional<Account> SqliteStorage::findAccount(const std::string& userId, bool* failed) {
  if (failed) *failed = false;
  std::lock_guard lock(m_);
  Reset r{selectAccount_};
  bindText(selectAccount_, 1, userId);
  int rc = sqlite3_step(selectAccount_);
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) {
      logError("cannot read account");
      if (failed) *failed = true;
    }
    return std::nullopt;
  }
  Account a;
  a.userId = columnText(selectAccount_, 0);
  a.code = columnText(selectAccount_, 1);
  a.secretSalt = columnText(selectAccount_, 2);
  a.secretHash = columnText(selectAccount_, 3);
  a.deviceId = columnText(selectAccount_, 4);
  a.platform = columnText(selectAccount_, 5);
  a.group = columnOptional(selectAccount_, 6);
  a.createdAt = sqlite3_column_double(selectAccount_, 7);
  return a;
}

bool SqliteStorage::putState(const std::string& userId, const StoredState& st) {
  std::lock_guard lock(m_);
  Reset r{upsertState_};
  bindText(upsertState_, 1, userId);
  bindText(upsertState_, 2, st.data);
  bindText(upsertState_, 3, st.checksum);
  sqlite3_bind_double(upsertState_, 4, st.updatedAt);
  sqlite3_bind_int(upsertState_, 5, st.overrideOnLogin ? 1 : 0);
  if (sqlite3_step(upsertState_) != SQLITE_DONE) {
    logError("cannot store state");
    return false;
  }
  return true;
}

std::optional<StoredState> SqliteStorage::getState(const std::string& userId, bool* failed) {
  if (failed) *failed = false;
  std::lock_guard lock(m_);
  Reset r{selectState_};
  bindText(selectState_, 1, userId);
  int rc = sqlite3_step(selectState_);
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) {
      logError("cannot read state");
      if (failed) *failed = true;
    }
    return std::nullopt;
  }
  StoredState st;
  st.data = columnText(selectState_, 0);
  st.checksum = columnText(selectState_, 1);
  st.updatedAt = sqlite3_column_double(selectState_, 2);
  st.overrideOnLogin = sqlite3_column_int(selectState_, 3) != 0;
  return st;
}

bool SqliteStorage::setOverrideOnLogin(const std::string& userId, bool on) {
  std::lock_guard lock(m_);
  Reset r{setOverride_};
  bindText(setOverride_, 1, userId);
  sqlite3_bind_int(setOverride_, 2, on ? 1 : 0);
  if (sqlite3_step(setOverride_) != SQLITE_DONE) {
    logError("cannot set override");
    return false;
  }
  return sqlite3_changes(db_) > 0;
}

}  // namespace korvane::server
