/*
 * Moves the player's account data between memory and three documents. The credentials go through
 * FileHandler's protected calls, while the configuration and the colony code are ordinary
 * documents. Apart from load, which fills the user code, the functions here are static and leave
 * the fields in memory untouched.
 */
#include "game/core/player/Credentials.h"

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Json.h"

namespace korvane {

using kelmora::FileHandler;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.player.Credentials");

// Looks the name up in the configuration at each call; the fallback serves when the key holds no
// text.
std::string dataName(const char* key, const char* fallback) { return kelmora::config()["data"][key].asString(fallback); }
}  // namespace

std::string Credentials::credentialsName() { return dataName("credentials", "credentials.json"); }
std::string Credentials::configName() { return dataName("config", "config.json"); }
std::string Credentials::colonyCodeName() { return dataName("colony_code", "colony_code.json"); }

void Credentials::load() {
  const Value record = FileHandler::instance().readJsonFile(colonyCodeName(), FileHandler::PATH_TYPE::Documents);
  const Value code = record["user_code"];
  // Without a stored code, one that is already set stays.
  if (!code.isNil()) setUserCode(code);
}

Value Credentials::readCredentials() {
  auto text = FileHandler::instance().readProtectedDocument(credentialsName());
  if (!text) return {};
  // Decoded quietly: a failure's message could carry part of the text.
  Value record = kelmora::json::decode(*text, nullptr);
  // Text that fails to decode ends here too, as does valid JSON that is no table, such as a bare
  // number.
  if (!record.isTable()) {
    log->error("The stored credentials are no record");
    return {};
  }
  return record;
}

bool Credentials::writeCredentials(const Value& record) {
  if (!record.isTable()) return false;
  return FileHandler::instance().writeProtectedDocument(credentialsName(), kelmora::json::encode(record));
}

void Credentials::writeServerConfig(const Value& config) {
  const Value data = config["data"];
  const Value checksum = config["checksum"];
  // Both texts are checked before either is written, so an incomplete answer leaves the stored
  // pair as it was.
  if (!data.isString() || !checksum.isString()) return;
  auto& files = FileHandler::instance();
  files.writeFile(configName(), data.asString(), FileHandler::PATH_TYPE::Documents);
  // Has to follow writeFile: it replaces the checksum kept for the file with the server's own.
  files.setChecksum(configName(), checksum.asString(), FileHandler::PATH_TYPE::Documents);
}

std::optional<std::string> Credentials::serverConfigChecksum() {
  return FileHandler::instance().getChecksum(configName(), FileHandler::PATH_TYPE::Documents);
}

void Credentials::writeColonyCode(const Value& code) {
  // The key must match the one load reads.
  FileHandler::instance().writeJsonFile(colonyCodeName(), Value::record({{"user_code", code}}),
                                        FileHandler::PATH_TYPE::Documents);
}

}  // namespace korvane
