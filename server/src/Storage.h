#pragma once
// What the game server keeps: accounts and each account's save state. One interface, so that the
// embedded SQLite store can be swapped for another database without touching the protocol.
//
// Implementations are safe to call from several threads at once. Every write is durable when it
// returns true.

#include <cstdint>
#include <optional>
#include <string>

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
};

}  // namespace korvane::server
