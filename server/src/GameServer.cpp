/*
 * Answers a device's calls on accounts, logins and save states. A call enters through handle(),
 * which checks its name, its record and, where needed, its login, then runs the matching
 * operation; the answer or refusal leaves through Peer::send. Two maps guarded by m_ hold who is
 * logged in: sessions_ gives each connected peer its user id, activePeer_ gives each account the
 * one peer it is active on, and login, logout and disconnect change them together. A connection
 * must be announced with connected() before a login on it can succeed. Accounts and states live in
 * the storage, which the operations here read and write without holding m_.
 */
#include "GameServer.h"

#include <chrono>
#include <exception>
#include <fstream>
#include <sstream>

#include "ServerRecords.h"
#include "platform/core/CoreLog.h"
#include "platform/core/Json.h"
#include "platform/os/Crypto.h"
#include "platform/os/Settings.h"

namespace korvane::server {

using kelmora::LogLevel;
using kelmora::coreLog;
namespace json = kelmora::json;
namespace platform = kelmora::platform;
using namespace records;

namespace {

constexpr const char* kLog = "korvane.server.GameServer";

// Compares without an early exit, so the time taken tells nothing of where texts differ.
bool constantTimeEquals(std::string_view a, std::string_view b) {
  // Texts of different length start out unequal, and the shorter one is read as if padded with
  // zeros. For "ab" and "abc", diff starts at 1 and three rounds run, so the result is false
  // whatever the bytes say.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    // Differences are gathered with OR, so a later matching byte cannot clear an earlier mismatch.
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

// Colony codes avoid look-alike characters; 32 symbols, so one random byte maps without bias.
std::string randomCode() {
  // I, O, 0 and 1 are left out. The modulus below relies on exactly 32 symbols: each is hit by 8
  // of the 256 byte values, and byte 37, for example, gives 37 % 32 = 5, the letter F.
  static const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string bytes = platform::randomBytes(8);
  std::string code;
  for (unsigned char c : bytes) code += alphabet[c % 32];
  return code;
}

// One step of a dotted path: text keys, or array positions written as digits.
Value step(const Value& node, const std::string& key) {
  // Anything but a table has no children, so a path that runs on past a plain value ends in nil
  // rather than an error.
  const kelmora::Table* t = node.tablePtr();
  if (!t) return Value();
  Value v = t->get(Value(key));
  // The text key wins; only when it is absent is "3" tried as the number 3. The empty check
  // matters because std::stod throws on an empty text, and at most nine digits keeps the number in
  // range and exact.
  if (v.isNil() && !key.empty() && key.size() < 10 && key.find_first_not_of("0123456789") == std::string::npos)
    v = t->get(Value(std::stod(key)));
  return v;
}

// The result holds at least one part, so callers may use back(). Empty parts are kept: "a..b"
// gives "a", "" and "b", and an empty path gives one empty part.
std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    auto dot = path.find('.', start);
    parts.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

// The text is decoded only to check it; what is sent is the original text, byte for byte. Even a
// change of white space therefore gives a new checksum, and devices fetch the configuration again
// at their next login.
std::optional<ServerConfig> ServerConfig::fromJson(std::string_view text, std::string* error) {
  Value v = json::decode(text);
  if (!v.isTable()) {
    if (error) *error = "the server configuration is not a JSON object";
    return std::nullopt;
  }
  ServerConfig c;
  c.data = platform::base64Encode(text);
  // The checksum covers the Base64 text, not the JSON beneath it, so a device can check what it
  // received before decoding it.
  c.checksum = platform::md5Hex(c.data + platform::documentSalt());
  return c;
}

std::optional<ServerConfig> ServerConfig::fromFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read the server configuration " + path;
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  auto c = fromJson(ss.str(), error);
  // fromJson has already written its message to error when it returns nothing, so the path is
  // appended rather than assigned.
  if (!c && error) *error += " (" + path + ")";
  return c;
}

double GameServer::systemTime() {
  using namespace std::chrono;
  // Whole milliseconds are counted first and the cast to double comes before the division, so the
  // fraction survives: 1234567 ms become 1234.567 s.
  return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

// The storage is held by reference and must outlive the server; the other arguments are kept as
// members of its own.
GameServer::GameServer(Storage& storage, ServerConfig config, Clock clock, PvpSettings pvp, SocialSettings social,
                       std::shared_ptr<SocialVerifier> verifier, MarketSettings market)
    : storage_(storage),
      config_(std::move(config)),
      clock_(std::move(clock)),
      pvp_(pvp),
      social_(std::move(social)),
      verifier_(std::move(verifier)),
      market_(std::move(market)) {}

// The salt goes in as its hex text, not as raw bytes, followed by a colon. Stored hashes depend on
// this exact form: after any change to it, existing secrets would no longer match.
std::string GameServer::hashSecret(const std::string& saltHex, const std::string& secret) {
  return platform::sha256Hex(saltHex + ":" + secret);
}

void GameServer::connected(const PeerPtr& peer) {
  std::lock_guard lock(m_);
  // Starts with no user id, which means connected but not logged in. An entry left under the same
  // peer id is replaced. The session holds the peer weakly, so it does not keep a closed
  // connection alive.
  sessions_[peer->id()] = Session{peer, {}};
}

void GameServer::disconnected(const PeerPtr& peer) {
  std::lock_guard lock(m_);
  auto it = sessions_.find(peer->id());
  if (it == sessions_.end()) return;
  if (!it->second.userId.empty()) {
    auto a = activePeer_.find(it->second.userId);
    // The account's entry is removed only while it still points at this peer; otherwise the end of
    // an old connection would log out the device that took the account over.
    if (a != activePeer_.end() && a->second == peer->id()) activePeer_.erase(a);
  }
  sessions_.erase(it);
}

// Takes m_, which is not recursive: calling this with the lock already held would deadlock. An
// unknown peer and one that is not logged in both give "".
std::string GameServer::loggedInAs(const Peer& peer) {
  std::lock_guard lock(m_);
  auto it = sessions_.find(peer.id());
  return it == sessions_.end() ? std::string() : it->second.userId;
}

void GameServer::sendError(const PeerPtr& peer, std::string_view type, std::string_view msg, std::string_view call,
                           std::string_view property) {
  Value e = Value::record({{"type", Value(type)}, {"msg", Value(msg)}, {"call", Value(call)}});
  if (!property.empty()) e.set("property", Value(property));
  peer->send("error", e);
}

// The checks run in a fixed order: name, form of the record, login. An unknown call is thus
// reported as such even to a peer that is not logged in, and a malformed record is refused before
// the login is looked at.
void GameServer::handle(const PeerPtr& peer, const std::string& call, const Value& record) {
  // Built once, at the first call, and only read afterwards, so threads share it without a lock.
  // The flag is the only login check made before an operation runs; a new call that acts for an
  // account must set it to true.
  static const std::unordered_map<std::string, std::pair<Handler, bool>> calls = {
      // call -> (operation, needs a login)
      {"register", {&GameServer::onRegister, false}},
      {"login", {&GameServer::onLogin, false}},
      {"logout", {&GameServer::onLogout, false}},
      {"pushState", {&GameServer::onPushState, true}},
      {"pullState", {&GameServer::onPullState, true}},
      {"getCurrentTime", {&GameServer::onGetCurrentTime, false}},
      {"getPlayersStates", {&GameServer::onGetPlayersStates, true}},
      {"setPvpReady", {&GameServer::onSetPvpReady, true}},
      {"getEnemies", {&GameServer::onGetEnemies, true}},
      {"getPlayersShips", {&GameServer::onGetPlayersShips, true}},
      {"startBattle", {&GameServer::onStartBattle, true}},
      {"saveBattle", {&GameServer::onSaveBattle, true}},
      {"getBattles", {&GameServer::onGetBattles, true}},
      {"getLeaderboard", {&GameServer::onGetLeaderboard, true}},
      {"getLocalLeaderboard", {&GameServer::onGetLocalLeaderboard, true}},
      {"getFriendsLeaderboard", {&GameServer::onGetFriendsLeaderboard, true}},
      {"connectSocnet", {&GameServer::onConnectSocnet, true}},
      {"reportSocFriends", {&GameServer::onReportSocFriends, true}},
      {"getFriends", {&GameServer::onGetFriends, true}},
      {"postNotification", {&GameServer::onPostNotification, true}},
      {"getNotifications", {&GameServer::onGetNotifications, true}},
      {"dismissNotifications", {&GameServer::onDismissNotifications, true}},
      {"getMarketPlaceList", {&GameServer::onGetMarketPlaceList, true}},
      {"submitMarketPlaceSlot", {&GameServer::onSubmitMarketPlaceSlot, true}},
      {"buyMarketPlaceSlot", {&GameServer::onBuyMarketPlaceSlot, true}},
      {"logColonyGoods", {&GameServer::onLogColonyGoods, true}},
      {"getColonyLeaderboard", {&GameServer::onGetColonyLeaderboard, true}},
      {"redeemCode", {&GameServer::onRedeemCode, true}},
      {"registerRemoteNotification", {&GameServer::onRegisterRemoteNotification, true}},
  };
  auto it = calls.find(call);
  if (it == calls.end()) {
    coreLog(LogLevel::Info, kLog, "unknown call " + forLog(call));
    return sendError(peer, "UnknownCall", "unknown call", call);
  }
  if (!record.isNil() && !record.isTable()) {
    // Malformed login data has its own kind: the device registers again.
    return sendError(peer, call == "login" ? "InvalidLoginData" : "InvalidData", "the record is not an object", call);
  }
  // A call without a record gets a fresh empty table, so the operations can look up fields without
  // testing for nil first.
  Value r = record.isNil() ? Value::table() : record;
  if (it->second.second && loggedInAs(*peer).empty()) return sendError(peer, "NotLoggedIn", "log in first", call);
  try {
    (this->*(it->second.first))(peer, r);
  } catch (const std::exception& e) {
    // A failing random source or store, or memory running out: this call fails, the server and
    // the connection go on.
    coreLog(LogLevel::Error, kLog, "call " + call + " failed: " + e.what());
    sendError(peer, "ServerError", "the call failed", call);
  }
}

void GameServer::onRegister(const PeerPtr& peer, const Value& r) {
  for (const char* field : {"deviceid", "platform"}) {
    if (!isNonEmptyText(r[field])) return sendError(peer, "InvalidData", std::string(field) + " must be a non-empty text", "register", field);
  }
  if (!r["isNew"].isNil() && !r["isNew"].isBool())
    return sendError(peer, "InvalidData", "isNew must be a boolean", "register", "isNew");

  // The plain secret exists only here and in the answer to the device; the account keeps the salt
  // and the hash. It cannot be read back later, so a device that loses it cannot be sent it again.
  std::string secret = toHex(platform::randomBytes(32));
  Account a;
  a.secretSalt = toHex(platform::randomBytes(16));
  a.secretHash = hashSecret(a.secretSalt, secret);
  a.deviceId = r["deviceid"].asString();
  a.platform = r["platform"].asString();
  a.createdAt = clock_();
  // Ids and codes are random; a collision (or a transient failure) gets a fresh pair.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Only the id and the code are drawn again on each attempt. The salt and hash do not depend on
    // them and stay valid. Credentials go out only once the storage has accepted the account;
    // after three failures the device gets "ServerError".
    a.userId = toHex(platform::randomBytes(12));
    a.code = randomCode();
    if (storage_.createAccount(a)) {
      coreLog(LogLevel::Info, kLog, "registered " + a.userId + " (" + forLog(a.platform) + ")");
      return peer->send("credentials", Value::record({{"userid", Value(a.userId)}, {"secret", Value(secret)}}));
    }
  }
  sendError(peer, "ServerError", "the account could not be created", "register");
}

// Describes the stored save so that the device can weigh it against its own. Nil means that
// nothing is stored, and onLogin then leaves the signature out of its answer.
Value GameServer::stateSignature(const std::optional<StoredState>& state, bool clientHasState) {
  if (!state) return Value();
  Value sig = Value::table();
  // A device without a save of its own (or one an operator points at the server's state) takes
  // the server's state without asking.
  if (state->overrideOnLogin || !clientHasState) sig.set("override_key", Value(true));
  // Read from the document here rather than at every push: a device pushes every minute and
  // logs in once a session.
  Value doc = decodeState(state->data);
  // The two fields treat a missing number differently: a timestamp that is not one is left out,
  // while the colony age falls back to 0.
  Value ts = kelmora::toNumber(doc["timestamp"]);
  if (ts.isNumber()) sig.set("timestamp", ts);
  Value age = kelmora::toNumber(doc.path("gameController.colonyAge"));
  sig.set("colonyAge", Value(age.isNumber() ? age.asNumber() : 0.0));
  return sig;
}

// Has three outcomes: true, false, and nothing when the further secrets could not be read. onLogin
// must keep the last two apart, since a storage failure reported as wrong credentials would blame
// the device for it.
std::optional<bool> GameServer::secretMatches(const Account& account, const std::string& secret) {
  if (constantTimeEquals(hashSecret(account.secretSalt, secret), account.secretHash)) return true;
  // Devices that proved a social identity of the account hold secrets of their own.
  auto others = storage_.deviceSecrets(account.userId);
  if (!others) return std::nullopt;
  bool found = false;
  // The |= on bool does not short-circuit, so each stored secret is hashed and compared even after
  // a match.
  for (const auto& d : *others) found |= constantTimeEquals(hashSecret(d.secretSalt, secret), d.secretHash);
  return found;
}

// Works in two stages. Checking the fields, reading the account and state, and building the answer
// happen without m_, so a slow read does not hold up other peers. The lock is taken only to move
// the session and send the answer, and until then a refusal leaves the session as it was.
void GameServer::onLogin(const PeerPtr& peer, const Value& r) {
  for (const char* field : {"userid", "secret"}) {
    if (!isNonEmptyText(r[field])) return sendError(peer, "InvalidLoginData", std::string(field) + " must be a non-empty text", "login", field);
  }
  if (!r["isRelogin"].isNil() && !r["isRelogin"].isBool())
    return sendError(peer, "InvalidLoginData", "isRelogin must be a boolean", "login", "isRelogin");
  for (const char* field : {"stateChecksum", "configChecksum"}) {
    if (!r[field].isNil() && !isText(r[field]))
      return sendError(peer, "InvalidLoginData", std::string(field) + " must be a text", "login", field);
  }
  const std::string userId = r["userid"].asString();
  bool failed = false;
  auto account = storage_.findAccount(userId, &failed);
  // "InvalidLoginData" makes the device drop its credentials and register anew: only for an
  // account that is truly not there.
  if (failed) return sendError(peer, "ServerError", "the account could not be read", "login");
  if (!account) return sendError(peer, "InvalidLoginData", "no such account", "login", "userid");
  auto matches = secretMatches(*account, r["secret"].asString());
  if (!matches) return sendError(peer, "ServerError", "the account could not be read", "login");
  if (!*matches) {
    coreLog(LogLevel::Info, kLog, "wrong secret for " + userId);
    return sendError(peer, "InvalidCreds", "wrong credentials", "login", "secret");
  }
  // Read before the session changes hands: a device told "no state" would start afresh and push
  // over the stored colony.
  auto state = storage_.getState(userId, &failed);
  if (failed) return sendError(peer, "ServerError", "the state could not be read", "login");

  Value userData = Value::record({{"userid", Value(account->userId)}, {"code", Value(account->code)}});
  if (account->group) userData.set("group", Value(*account->group));
  Value answer = Value::record({{"userData", userData}, {"current_ts", Value(clock_())}});
  // A non-empty stateChecksum is taken as the sign that the device has a save of its own; its
  // value is not compared here.
  Value sig = stateSignature(state, isNonEmptyText(r["stateChecksum"]));
  if (!sig.isNil()) answer.set("stateSignature", sig);
  // The configuration is sent only when the device's copy differs or it named none; a device with
  // the current checksum is spared the download.
  if (!r["configChecksum"].isString() || r["configChecksum"].asString() != config_.checksum) {
    answer.set("config", Value::record({{"data", Value(config_.data)}, {"checksum", Value(config_.checksum)}}));
  }

  // The session changes hands and both devices are told under one lock: were "loggedIn" sent
  // after it, a login racing on another device could tell this one "loggedInOtherDevice" first,
  // and this device would go on believing it is logged in.
  std::lock_guard lock(m_);
  auto it = sessions_.find(peer->id());
  // Gone while its login was checked: nothing to log in.
  if (it == sessions_.end()) return;
  Session& session = it->second;
  session.peer = peer;
  // The same connection may log in as another account. If peer 7 moves from account A to B, A's
  // entry must go, or activePeer_ would still lead from A to a peer that now acts for B.
  if (!session.userId.empty() && session.userId != userId) {
    auto a = activePeer_.find(session.userId);
    if (a != activePeer_.end() && a->second == peer->id()) activePeer_.erase(a);
  }
  session.userId = userId;
  // try_emplace leaves an existing entry alone, and a points at the entry either way. A repeated
  // login on the same peer therefore changes nothing here and sends no notice to another device.
  auto [a, fresh] = activePeer_.try_emplace(userId, peer->id());
  if (!fresh && a->second != peer->id()) {
    auto old = sessions_.find(a->second);
    if (old != sessions_.end()) {
      // Say account U is active on peer 3 and logs in on peer 8. Session 3 loses its user id, its
      // device is told if still connected, and the entry then changes from 3 to 8. When peer 3
      // disconnects later, its empty user id leaves the new entry untouched.
      old->second.userId.clear();
      if (PeerPtr earlier = old->second.peer.lock()) {
        coreLog(LogLevel::Info, kLog, "account " + userId + " logged in on another device");
        earlier->admit(false);
        earlier->send("loggedInOtherDevice", Value::table());
      }
    }
    a->second = peer->id();
  }
  coreLog(LogLevel::Info, kLog, "logged in " + userId);
  // Admitted before the answer goes out: the device may push its state as soon as it reads
  // "loggedIn", and by then large messages must be allowed.
  peer->admit(true);
  peer->send("loggedIn", answer);
}

void GameServer::onLogout(const PeerPtr& peer, const Value&) {
  // Also the answer of a device that was told of a login elsewhere, whose session already ended:
  // nothing to refuse.
  std::lock_guard lock(m_);
  auto it = sessions_.find(peer->id());
  if (it == sessions_.end() || it->second.userId.empty()) return;
  auto a = activePeer_.find(it->second.userId);
  if (a != activePeer_.end() && a->second == peer->id()) activePeer_.erase(a);
  // Only the user id is cleared. The session stays until the peer disconnects, so the device can
  // log in again on the same connection.
  it->second.userId.clear();
  peer->admit(false);
}

void GameServer::onPushState(const PeerPtr& peer, const Value& r) {
  for (const char* field : {"data", "checksum"}) {
    if (!isNonEmptyText(r[field])) return sendError(peer, "InvalidData", std::string(field) + " must be a non-empty text", "pushState", field);
  }
  std::string userId = loggedInAs(*peer);
  StoredState st;
  st.data = r["data"].asString();
  st.checksum = r["checksum"].asString();
  // The time of arrival by the server's clock, independent of the timestamp inside the document.
  st.updatedAt = clock_();
  if (!storage_.putState(userId, st)) return sendError(peer, "ServerError", "the state could not be stored", "pushState");
  // Sent only after the state is stored. The echoed checksum tells the device which of its pushes
  // was accepted.
  peer->send("statePushed", Value::record({{"checksum", Value(st.checksum)}}));
}

void GameServer::onPullState(const PeerPtr& peer, const Value&) {
  std::string userId = loggedInAs(*peer);
  bool failed = false;
  auto st = storage_.getState(userId, &failed);
  // A failed read must not pass for "NoState", which would tell the device that it has no colony
  // on the server.
  if (failed) return sendError(peer, "ServerError", "the state could not be read", "pullState");
  if (!st) return sendError(peer, "NoState", "no state stored", "pullState");
  if (st->overrideOnLogin) {
    // The device is taking the server's state, as asked; the next login needs no override. Only
    // the flag is written: writing back the whole state read here would undo a push that landed
    // in between.
    storage_.setOverrideOnLogin(userId, false);
  }
  peer->send("state", Value::record({{"data", Value(st->data)},
                                     {"updated_at", Value(st->updatedAt)},
                                     {"checksum", Value(st->checksum)}}));
}

void GameServer::onGetCurrentTime(const PeerPtr& peer, const Value&) {
  peer->send("currentTime", Value::record({{"date_ts", Value(clock_())}}));
}

// For the document {a: {b: 1, c: 2}, d: 3} and the paths "a.b" and "x", the result is {a: {b: 1}}.
// Entries that are not texts or are empty are skipped, and without a list or a document table the
// result is an empty table.
Value GameServer::reduceDocument(const Value& document, const Value& paths) {
  Value out = Value::table();
  const kelmora::Table* list = paths.tablePtr();
  if (!list || !document.isTable()) return out;
  for (const Value& p : list->arrayPart()) {
    if (!p.isString() || p.asString().empty()) continue;
    auto parts = splitPath(p.asString());
    Value node = document;
    for (const auto& k : parts) {
      node = step(node, k);
      if (node.isNil()) break;
    }
    if (node.isNil()) continue;
    // Copies of a table value share the table, so moving dst down the levels and setting keys on
    // it fills out itself. Paths with a common start meet in the same table: "a.b" and "a.c" both
    // end up under one "a".
    Value dst = out;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      Value next = dst[parts[i]];
      if (!next.isTable()) {
        next = Value::table();
        dst.set(Value(parts[i]), next);
      }
      dst = next;
    }
    // Keys are written as the path spells them, so an array element reached by "list.2" is stored
    // under the text "2", not at array position 2.
    dst.set(Value(parts.back()), node);
  }
  return out;
}

}  // namespace korvane::server
