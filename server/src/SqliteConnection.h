#pragma once
// SqliteStorage's inner parts, shared by the files that implement it: one connection with its
// statements, and the binding helpers. Not for other users.

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/core/CoreLog.h"

#include "SqliteStorage.h"

namespace korvane::server::sqlite {

// Resets a statement when the scope ends, whatever path it leaves by.
struct Reset {
  sqlite3_stmt* s;
  ~Reset() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
};

inline void bindText(sqlite3_stmt* s, int i, const std::string& v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}
inline void bindOptional(sqlite3_stmt* s, int i, const std::optional<double>& v) {
  if (v) sqlite3_bind_double(s, i, *v);
  else sqlite3_bind_null(s, i);
}
inline std::string columnText(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
}
inline std::optional<double> columnOptional(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_double(s, i);
}

}  // namespace korvane::server::sqlite

namespace korvane::server {

// One SQLite connection with its statements.
class SqliteStorage::Connection {
 public:
  // Opens the database; `create` also makes it (and the tables that are missing).
  static std::unique_ptr<Connection> open(const std::string& path, bool create, std::string* error);
  ~Connection();

  void logError(const char* what);
  bool exec(const char* sql);
  // The statement of a constant SQL text, prepared on this connection at its first use; nothing
  // (logged) when it does not prepare.
  sqlite3_stmt* statement(const char* sql);

  sqlite3* db = nullptr;
  sqlite3_stmt* insertAccount = nullptr;
  sqlite3_stmt* selectAccount = nullptr;
  sqlite3_stmt* upsertState = nullptr;
  sqlite3_stmt* selectState = nullptr;
  sqlite3_stmt* setOverride = nullptr;

 private:
  Connection() = default;
  bool prepare(std::string* error);
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};


template <typename F>
auto SqliteStorage::read(F&& f) {
  if (shared_) {
    std::lock_guard lock(writerMutex_);
    return f(*writer_);
  }
  std::unique_ptr<Connection> c;
  {
    std::lock_guard lock(readersMutex_);
    if (!idleReaders_.empty()) {
      c = std::move(idleReaders_.back());
      idleReaders_.pop_back();
    }
  }
  if (!c) {
    std::string error;
    c = Connection::open(path_, false, &error);
    if (!c) {
      kelmora::coreLog(kelmora::LogLevel::Error, "korvane.server.SqliteStorage", error);
      // The writer's connection reads too, waiting for a commit under way.
      std::lock_guard lock(writerMutex_);
      return f(*writer_);
    }
  }
  auto result = f(*c);
  std::lock_guard lock(readersMutex_);
  idleReaders_.push_back(std::move(c));
  return result;
}

namespace sqlite {

// Runs `steps` inside a savepoint of their own: all of them or none.
template <typename F>
bool atomically(SqliteStorage::Connection& c, F&& steps) {
  if (!c.exec("SAVEPOINT steps")) return false;
  if (steps()) return c.exec("RELEASE steps");
  // Some failures end the whole transaction; then there is no savepoint left to undo.
  if (!sqlite3_get_autocommit(c.db)) {
    c.exec("ROLLBACK TO steps");
    c.exec("RELEASE steps");
  }
  return false;
}

// Steps a statement that answers no rows; false (logged) when it fails.
inline bool done(SqliteStorage::Connection& c, sqlite3_stmt* s, const char* what) {
  if (sqlite3_step(s) == SQLITE_DONE) return true;
  c.logError(what);
  return false;
}

}  // namespace sqlite

}  // namespace korvane::server
