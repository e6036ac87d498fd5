#pragma once
// The embedded store: one SQLite database file in WAL mode with full synchronous commits, so an
// acknowledged push survives a crash or a power cut. Statements are prepared once and bound, never
// built from input. One connection, serialised by a mutex.

#include <memory>
#include <mutex>
#include <string>

#include "Storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace korvane::server {

class SqliteStorage : public Storage {
 public:
  // Opens (creating when needed) the database at `path` (":memory:" for a private in-memory one).
  // Nothing when it cannot be opened; the reason goes to `error`.
  static std::unique_ptr<SqliteStorage> open(const std::string& path, std::string* error = nullptr);
  ~SqliteStorage() override;

  bool createAccount(const Account& account) override;
  std::optional<Account> findAccount(const std::string& userId, bool* failed = nullptr) override;
  bool putState(const std::string& userId, const StoredState& state) override;
  std::optional<StoredState> getState(const std::string& userId, bool* failed = nullptr) override;

  // Operator action: the device takes the server's state at its next login.
  bool setOverrideOnLogin(const std::string& userId, bool on) override;

 private:
  SqliteStorage() = default;
  bool prepare(std::string* error);
  void logError(const char* what);

  std::mutex m_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insertAccount_ = nullptr;
  sqlite3_stmt* selectAccount_ = nullptr;
  sqlite3_stmt* upsertState_ = nullptr;
  sqlite3_stmt* selectState_ = nullptr;
  sqlite3_stmt* setOverride_ = nullptr;
};

}  // namespace korvane::server
