#pragma once
// The player's server account in memory: the user id and the secret the server issued when the
// device registered, and the colony code the server gives the player (shown on the loading
// screen and in the settings). The sync controller owns the one instance.
//
// Beside it, the three account documents among the documents, each with its checksum sidecar,
// named by config.data:
// - "credentials.json" (`credentials`): the JSON of the credentials record as the server sent it
//   (at least `userid` and `secret`). It holds the secret, so it is a protected document
//   (FileHandler: the platform's protected storage, or a file only its owner may read); one left
//   among the ordinary documents is still read, and moved.
// - "config.json" (`config`): the server configuration's Base64 text as received, its sidecar
//   overwritten with the checksum the server sent; it verifies only when that checksum follows
//   the sidecar rule.
// - "colony_code.json" (`colony_code`): {user_code: the colony code}.
// The secret is never written to a log: nothing here logs a document's text or a field of it.

#include <optional>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class Credentials : public kelmora::Object {
  KEL_CLASS(Credentials, "korvane.game.player.Credentials", kelmora::Object)
 public:
  // Takes the colony code from "colony_code.json" when it holds one; the user id and the secret
  // are set by the login, not here.
  void load();

  const kelmora::Value& getUserId() const { return _userId; }
  void setUserId(kelmora::Value userId) { _userId = std::move(userId); }
  const kelmora::Value& getSecret() const { return _secret; }
  void setSecret(kelmora::Value secret) { _secret = std::move(secret); }
  const kelmora::Value& getUserCode() const { return _userCode; }
  void setUserCode(kelmora::Value code) { _userCode = std::move(code); }

  // The documents' names (config.data).
  static std::string credentialsName();
  static std::string configName();
  static std::string colonyCodeName();

  // The stored credentials record; nil when it is missing, fails its checksum or is no record.
  static kelmora::Value readCredentials();
  // Stores the record as the server sent it; false when it could not be stored.
  static bool writeCredentials(const kelmora::Value& record);
  // Stores the login answer's configuration record {data, checksum}: the text as received, the
  // sidecar the server's checksum. Nothing for a record without both texts.
  static void writeServerConfig(const kelmora::Value& config);
  // The stored configuration's checksum when it verifies.
  static std::optional<std::string> serverConfigChecksum();
  // Stores {user_code: code}.
  static void writeColonyCode(const kelmora::Value& code);

 private:
  kelmora::Value _userId;
  kelmora::Value _secret;
  kelmora::Value _userCode;
};

}  // namespace korvane
