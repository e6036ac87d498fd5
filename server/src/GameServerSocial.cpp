// GameServer's social calls: social identities and the relogin into the account that holds one,
// reported social friends and the links they make, other players' states, and gifts.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "GameServer.h"
#include "ServerRecords.h"
#include "platform/core/CoreLog.h"
#include "platform/core/Json.h"
#include "platform/os/Crypto.h"

namespace korvane::server {

using kelmora::LogLevel;
using kelmora::coreLog;
namespace json = kelmora::json;
namespace platform = kelmora::platform;
using namespace records;

namespace {

constexpr const char* kLog = "korvane.server.GameServer";

// The request limits below stand again as plain digits in the error messages of the handlers, so
// changing one here means changing its message there too.
constexpr std::size_t kMaxSocialTextBytes = 128;
// Tokens of the networks run to a few kilobytes at most.
constexpr std::size_t kMaxProofBytes = 8192;
constexpr std::size_t kMaxReportedIds = 5000;
// The friends one answer lists, and the players one states request may name.
constexpr int kMaxFriends = 500;
constexpr std::size_t kMaxStatesRequested = 500;
constexpr std::size_t kMaxFilterPaths = 16;
constexpr std::size_t kMaxPathBytes = 256;
constexpr std::size_t kMaxPayloadBytes = 1024;
constexpr std::size_t kMaxGiftKinds = 4;
constexpr int kMaxNotificationsListed = 100;
constexpr std::size_t kMaxDismissed = 500;
// A notification nobody dismissed goes after a month.
constexpr double kNotificationKeptSeconds = 30 * 86400.0;
// Further devices' secrets kept per account; the oldest go first.
constexpr int kKeptDeviceSecrets = 8;
// Proofs checked at once: each holds a call thread while the network answers.
constexpr int kMaxChecksInFlight = 16;

// The match is exact and case-sensitive. Linking an identity and reporting friends both go through
// it, so they accept the same names.
bool isNetwork(const Value& v) {
  static const std::set<std::string> networks = {"fb", "gc", "gp", "kg"};
  return v.isString() && networks.count(v.asString()) > 0;
}

// The elements of a list of texts; nothing when it is not one or is longer than `max`.
std::optional<std::vector<std::string>> texts(const Value& v, std::size_t max) {
  if (!isTextList(v)) return std::nullopt;
  const auto& list = v.tablePtr()->arrayPart();
  // The length is tested before an element is copied, and `max` itself is still allowed: with 500,
  // a list of 500 passes and one of 501 gives nothing.
  if (list.size() > max) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const Value& e : list) out.push_back(e.asString());
  return out;
}

// The gift as the server keeps it (canonical JSON), or what is wrong with it.
std::optional<std::string> readGift(const std::string& text, const SocialSettings& s, std::string& problem) {
  // Text that does not decode to a table leaves a null pointer here and is refused with the same
  // message as a wrong shape. A list such as [1,2] fails on its length, {} on being empty, and a
  // map of five items on the count.
  Value gift = json::decode(text);
  const kelmora::Table* t = gift.tablePtr();
  if (!t || t->length() != 0 || t->empty() || t->count() > kMaxGiftKinds) {
    problem = "payload must be the JSON text of a map of 1 to 4 item ids to counts";
    return std::nullopt;
  }
  // Filled only with pairs that passed the checks, then encoded again, so what is stored and later
  // handed to the receiver is the server's own text and not the sender's spelling of it.
  Value canonical = Value::table();
  bool ok = true;
  t->forEach([&](const Value& key, const Value& count) {
    // The walk goes on after a failure, so later pairs are skipped here and the first problem
    // found is the one reported.
    if (!ok) return;
    if (!key.isString() || !s.giftItems.count(key.asString())) {
      problem = "payload names an item that cannot be given";
      ok = false;
    } else if (!count.isNumber() || !std::isfinite(count.asNumber()) || std::floor(count.asNumber()) != count.asNumber() ||
               count.asNumber() < 1 || count.asNumber() > s.giftMaxCount) {
      problem = "payload counts must be whole numbers from 1 to " + kelmora::formatNumber(s.giftMaxCount);
      ok = false;
    } else {
      // With a maximum of 5, the counts 1 and 5 get here, while 0, 6 and 2.5 were turned away
      // above.
      canonical.set(key, count);
    }
  });
  if (!ok) return std::nullopt;
  return json::encode(canonical);
}

// A number the game wrote for others to read, when it is one.
std::optional<double> number(const Value& v) {
  // Friends' figures come from documents their own games wrote, so a value may be missing or of
  // another type. Infinity and NaN count as no number, too.
  Value n = kelmora::toNumber(v);
  if (!n.isNumber() || !std::isfinite(n.asNumber())) return std::nullopt;
  return n.asNumber();
}

}  // namespace

// Walks the catalogue and keeps the ids whose category is not excluded. Entries that are not
// tables are passed over without an error, so a catalogue may yield an empty set, with which
// readGift refuses all gifts. `error` may be null.
std::optional<std::set<std::string>> SocialSettings::giftItemsOf(std::string_view catalogueJson, std::string* error) {
  // As the game's friends window: currencies and the like are never gifts, so a device that
  // sent them would make them from nothing.
  static const std::set<std::string> notGifts = {"special", "global", "collectable", "transport"};
  Value catalogue = json::decode(catalogueJson);
  const kelmora::Table* t = catalogue.tablePtr();
  if (!t || t->length() != 0) {
    if (error) *error = "the item catalogue is not a JSON object of items";
    return std::nullopt;
  }
  std::set<std::string> items;
  t->forEach([&](const Value& id, const Value& item) {
    if (id.isString() && item.isTable() && !notGifts.count(item["category"].asString())) items.insert(id.asString());
  });
  return items;
}

// Reads the whole file into memory and leaves the judging to giftItemsOf. The path is added to
// that function's message here, since it sees only the text; the message for an unreadable file
// already has it.
std::optional<std::set<std::string>> SocialSettings::giftItemsFromFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read the item catalogue " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto items = giftItemsOf(text.str(), error);
  if (!items && error) *error += " (" + path + ")";
  return items;
}

// A path is readable when it equals an allowed one or lies below it. With "a.b" allowed, "a.b" and
// "a.b.c" pass, but "a.bc" fails on the dot test and "a" is too short. The length test also keeps
// the index of that dot inside the text. With no allowed paths nothing is readable.
bool GameServer::mayRead(const std::string& path) const {
  for (const auto& allowed : social_.statePaths)
    if (path == allowed || (path.size() > allowed.size() && path.compare(0, allowed.size(), allowed) == 0 &&
                            path[allowed.size()] == '.'))
      return true;
  return false;
}

// Checks the request's form first, then the caller's login, then the proof, and touches storage
// only after the network has confirmed the identity. The answer is connectedSocnet when the
// caller's account ends up holding the identity, or reloginSocnet with credentials when another
// account holds it.
void GameServer::onConnectSocnet(const PeerPtr& peer, const Value& r) {
  const char* call = "connectSocnet";
  if (!isNetwork(r["type"])) return sendError(peer, "InvalidData", "type must be fb, gc, gp or kg", call, "type");
  for (const char* field : {"uid", "uname"})
    if (!isShortText(r[field], kMaxSocialTextBytes))
      return sendError(peer, "InvalidData", std::string(field) + " must be UTF-8 text of 1 to 128 bytes", call, field);
  // The flag may be left out. Whether it was sent matters again at the end, where the answer
  // repeats it only if the request had it.
  if (!r["force"].isNil() && !r["force"].isBool()) return sendError(peer, "InvalidData", "force must be a boolean", call, "force");
  if (!isNonEmptyText(r["proof"]) || r["proof"].asString().size() > kMaxProofBytes)
    return sendError(peer, "InvalidData", "proof must be a text of 1 to 8192 bytes", call, "proof");
  std::string userId = caller(peer, call);
  if (userId.empty()) return;
  const std::string network = r["type"].asString();
  const std::string uid = r["uid"].asString();
  const bool force = r["force"].asBool();

  // Without a verifier this value stands, so the switch below refuses the request instead of
  // linking an identity nobody checked.
  ProofCheck verdict = ProofCheck::NotConfigured;
  if (verifier_) {
    // Each check holds a call thread until the network answers: a few at a time, the rest later.
    if (checksInFlight_.fetch_add(1) >= kMaxChecksInFlight) {
      // The call has already counted itself and must take that back before leaving, or the slot
      // would be lost for good. fetch_add gives the count from before the addition: the sixteenth
      // call sees 15 and goes on, the seventeenth sees 16 and is turned away.
      checksInFlight_.fetch_sub(1);
      return sendError(peer, "ServerBusy", "too many proofs are being checked; send again later", call);
    }
    // Gives the slot back when the enclosing block ends, also when the check throws. The slot
    // therefore covers the network's answer alone and not the storage work that follows.
    struct Release {
      std::atomic<int>& n;
      ~Release() { n.fetch_sub(1); }
    } release{checksInFlight_};
    verdict = verifier_->check(network, uid, r["proof"].asString());
  }
  // Only a proven identity leaves this switch; the other verdicts answer the peer and return. A
  // refusal and an unreachable network get different codes, so the device can tell a bad proof
  // from a check worth repeating.
  switch (verdict) {
    case ProofCheck::Proven:
      break;
    case ProofCheck::NotConfigured:
      return sendError(peer, "InvalidSocialProof", "this server takes no proofs of " + network, call, "type");
    case ProofCheck::Refused:
      coreLog(LogLevel::Info, kLog, "a " + network + " proof of " + userId + " was refused");
      return sendError(peer, "InvalidSocialProof", "the network did not confirm the identity", call, "proof");
    case ProofCheck::Unavailable:
      return sendError(peer, "ServerError", "the network's check could not be asked", call);
  }

  SocialIdentity identity{network, uid, r["uname"].asString()};
  // The result names the account that holds the identity after the call, which separates the two
  // outcomes below. No value means that storage failed.
  auto holder = storage_.linkSocialIdentity(userId, identity, force, clock_());
  if (!holder) return sendError(peer, "ServerError", "the identity could not be linked", call);
  if (*holder == userId) {
    coreLog(LogLevel::Info, kLog, "account " + userId + " holds its " + network + " identity");
    Value answer = Value::record({{"type", Value(network)}, {"uid", Value(uid)}});
    // Present only when the request carried it, so a request without the flag gets an answer
    // without it.
    if (r["force"].isBool()) answer.set("force", Value(force));
    return peer->send("connectedSocnet", answer);
  }

  // Another account holds the identity: this device proved it, so it may log in there, with a
  // secret of its own beside the account's other devices'.
  bool failed = false;
  // Read before a secret is made, so a failed read leaves no unused device secret behind. `failed`
  // separates an error from an account that has no state yet; the latter still logs in, and its
  // answer has no stateSignature.
  auto state = storage_.getState(*holder, &failed);
  if (failed) return sendError(peer, "ServerError", "the account's state could not be read", call);
  // 32 random bytes become 64 hex digits. Storage receives only the salt and the hash, so this
  // answer is the one time the secret can be handed out.
  std::string secret = toHex(platform::randomBytes(32));
  DeviceSecret device;
  device.secretSalt = toHex(platform::randomBytes(16));
  device.secretHash = hashSecret(device.secretSalt, secret);
  device.createdAt = clock_();
  // The secret must be stored before it is sent, or the device would switch to credentials the
  // server does not know.
  if (!storage_.addDeviceSecret(*holder, device, kKeptDeviceSecrets))
    return sendError(peer, "ServerError", "the device could not be added", call);
  coreLog(LogLevel::Info, kLog, "account " + userId + " proved the " + network + " identity of account " + *holder);
  // The same id and secret go out twice, at the top level of the answer and under credentials, and
  // the two copies have to agree.
  Value credentials = Value::record({{"userid", Value(*holder)}, {"secret", Value(secret)}});
  Value answer = Value::record({{"userid", Value(*holder)},
                                {"secret", Value(secret)},
                                {"type", Value(network)},
                                {"uid", Value(uid)},
                                {"uname", r["uname"]},
                                {"force", Value(false)}});
  if (state) {
    Value sig = stateSignature(state, true);
    sig.set("checksum", Value(state->checksum));
    answer.set("stateSignature", sig);
  }
  answer.set("credentials", credentials);
  peer->send("reloginSocnet", answer);
}

// Everything is checked before anything is stored, so one uid of a wrong length refuses the whole
// list. The answer names only the network and does not say which friends were found; getFriends
// lists those.
void GameServer::onReportSocFriends(const PeerPtr& peer, const Value& r) {
  const char* call = "reportSocFriends";
  if (!isNetwork(r["type"])) return sendError(peer, "InvalidData", "type must be fb, gc, gp or kg", call, "type");
  auto uids = texts(r["uids"], kMaxReportedIds);
  if (!uids) return sendError(peer, "InvalidData", "uids must be a list of at most 5000 texts", call, "uids");
  for (const auto& uid : *uids)
    if (!isShortText(Value(uid), kMaxSocialTextBytes))
      return sendError(peer, "InvalidData", "each uid must be UTF-8 text of 1 to 128 bytes", call, "uids");
  std::string userId = caller(peer, call);
  if (userId.empty()) return;
  if (!storage_.reportSocialFriends(userId, r["type"].asString(), *uids))
    return sendError(peer, "ServerError", "the friends could not be stored", call);
  peer->send("socFriendsReported", Value::record({{"type", r["type"]}}));
}

void GameServer::onGetFriends(const PeerPtr& peer, const Value&) {
  std::string userId = caller(peer, "getFriends");
  if (userId.empty()) return;
  // No value is a storage failure and is answered as an error. An account without friends gives an
  // empty list, which is a normal answer.
  auto found = storage_.friends(userId, kMaxFriends);
  if (!found) return sendError(peer, "ServerError", "the friends could not be read", "getFriends");
  Value list = Value::table();
  for (const auto& f : *found) {
    Value entry = Value::record({{"userid", Value(f.userId)}});
    // The figures the friend's game wrote for others; both or neither, as the game takes them.
    if (auto st = storage_.getState(f.userId)) {
      // A friend whose state is missing, or lacks one of the two figures, loses only colonyInfo
      // and is still listed.
      Value player = decodeState(st->data).path("gameController.player");
      auto size = number(player["colony_size"]), resources = number(player["total_resources"]);
      if (size && resources)
        entry.set("colonyInfo", Value::record({{"colony_size", Value(*size)}, {"total_resources", Value(*resources)}}));
    }
    // Only the networks the two are linked through, and only those the game's friend record has.
    for (const auto& link : f.links)
      if (link.network != "kg")
        entry.set(Value(link.network), Value::record({{"uid", Value(link.uid)}, {"uname", Value(link.name)}}));
    list.append(entry);
  }
  peer->send("friends", Value::record({{"list", list}}));
}

// Checks the request in full, then answers with a record keyed by user id. Naming somebody who is
// not a friend is not an error.
void GameServer::onGetPlayersStates(const PeerPtr& peer, const Value& r) {
  const char* call = "getPlayersStates";
  auto ids = texts(r["userids"], kMaxStatesRequested);
  if (!ids) return sendError(peer, "InvalidData", "userids must be a list of at most 500 texts", call, "userids");
  for (const auto& id : *ids)
    if (!isUserId(Value(id))) return sendError(peer, "InvalidData", "a user id is a text of 1 to 64 bytes", call, "userids");
  auto paths = texts(r["filter"], kMaxFilterPaths);
  if (!paths) return sendError(peer, "InvalidData", "filter must be a list of at most 16 texts", call, "filter");
  Value allowed = Value::table();
  for (const auto& p : *paths) {
    if (p.size() > kMaxPathBytes) return sendError(peer, "InvalidData", "a path is at most 256 bytes", call, "filter");
    // Paths others may not read are left out, as paths that lead nowhere are.
    if (mayRead(p)) allowed.append(Value(p));
  }
  std::string userId = caller(peer, call);
  if (userId.empty()) return;
  // Who counts as a friend is decided by the same capped list that getFriends sends, so the two
  // calls agree.
  auto found = storage_.friends(userId, kMaxFriends);
  if (!found) return sendError(peer, "ServerError", "the friends could not be read", call);
  std::set<std::string> friends;
  for (const auto& f : *found) friends.insert(f.userId);

  // Every requested id is answered, so the device's request never waits for one left out: with
  // the reduced state of a friend, else an empty record (not a friend, unknown, or no readable
  // state alike).
  Value answer = Value::table();
  for (const auto& id : *ids) {
    // An id named twice has its entry already, so its state is not read and encoded a second time.
    if (answer[id].isTable()) continue;
    Value entry = Value::table();
    if (friends.count(id)) {
      if (auto st = storage_.getState(id)) {
        Value doc = decodeState(st->data);
        // `doc` holds the friend's whole state; only the part under the allowed paths goes out, as
        // JSON wrapped in base64.
        if (doc.isTable()) entry.set("data", Value(platform::base64Encode(json::encode(reduceDocument(doc, allowed)))));
      }
    }
    answer.set(Value(id), entry);
  }
  peer->send("playersStates", answer);
}

// Judges the gift itself before looking at who sends it and to whom. Storage alone then decides
// whether it comes too soon after the last one.
void GameServer::onPostNotification(const PeerPtr& peer, const Value& r) {
  const char* call = "postNotification";
  if (!r["type"].isString() || r["type"].asString() != "Gift")
    return sendError(peer, "InvalidData", "only gifts (type Gift) may be posted", call, "type");
  if (!isUserId(r["receiverid"])) return sendError(peer, "InvalidData", "receiverid must be a text of 1 to 64 bytes", call, "receiverid");
  if (!isNonEmptyText(r["payload"]) || r["payload"].asString().size() > kMaxPayloadBytes)
    return sendError(peer, "InvalidData", "payload must be a JSON text of at most 1024 bytes", call, "payload");
  std::string problem;
  auto payload = readGift(r["payload"].asString(), social_, problem);
  if (!payload) return sendError(peer, "InvalidData", problem, call, "payload");
  std::string userId = caller(peer, call);
  if (userId.empty()) return;
  const std::string receiver = r["receiverid"].asString();
  // Three results are possible: linked, not linked, and no value for a failed read. Starting from
  // false means that a gift to oneself never asks storage and ends as NotAFriend.
  std::optional<bool> linked = false;
  if (receiver != userId) linked = storage_.areFriends(userId, receiver);
  if (!linked) return sendError(peer, "ServerError", "the friendship could not be read", call);
  if (!*linked) return sendError(peer, "NotAFriend", "gifts go to friends only", call, "receiverid");
  // The sender is the logged-in caller, never a field of the request. The id is 12 random bytes,
  // so 24 hex digits.
  Notification gift;
  gift.id = toHex(platform::randomBytes(12));
  gift.receiver = receiver;
  gift.sender = userId;
  gift.type = "Gift";
  gift.payload = *payload;
  gift.createdAt = clock_();
  switch (storage_.postGift(gift, social_.giftIntervalSeconds, kNotificationKeptSeconds)) {
    case PostOutcome::Posted:
      return peer->send("notificationPosted", Value::record({{"receiverid", Value(receiver)}}));
    case PostOutcome::TooSoon:
      return sendError(peer, "GiftTooSoon", "one gift to a friend per interval", call, "receiverid");
    case PostOutcome::Failed:
      // Leaves the switch for the error below it; the other two outcomes have returned by then.
      break;
  }
  sendError(peer, "ServerError", "the gift could not be stored", call);
}

void GameServer::onGetNotifications(const PeerPtr& peer, const Value&) {
  std::string userId = caller(peer, "getNotifications");
  if (userId.empty()) return;
  // The oldest time still listed is 2592000 seconds back: at a clock of 10000000 the cutoff is
  // 7408000. Listing removes nothing here, so a notification can be listed again until it is
  // dismissed or too old.
  auto found = storage_.notifications(userId, clock_() - kNotificationKeptSeconds, kMaxNotificationsListed);
  if (!found) return sendError(peer, "ServerError", "the notifications could not be read", "getNotifications");
  Value list = Value::table();
  for (const auto& n : *found)
    list.append(Value::record({{"id", Value(n.id)},
                               {"type", Value(n.type)},
                               {"originid", Value(n.sender)},
                               {"payload", Value(n.payload)},
                               {"date_ts", Value(n.createdAt)}}));
  peer->send("notifications", Value::record({{"list", list}}));
}

void GameServer::onDismissNotifications(const PeerPtr& peer, const Value& r) {
  const char* call = "dismissNotifications";
  auto ids = texts(r["ids"], kMaxDismissed);
  if (!ids) return sendError(peer, "InvalidData", "ids must be a list of at most 500 texts", call, "ids");
  std::string userId = caller(peer, call);
  if (userId.empty()) return;
  // Ids of other players' notifications, and ids that name none, change nothing.
  std::vector<std::string> wanted;
  // Unfit ids are dropped instead of failing the request. The ids made in onPostNotification have
  // 24 characters and so pass the 1 to 64 byte test.
  for (const auto& id : *ids)
    if (isUserId(Value(id))) wanted.push_back(id);
  auto removed = storage_.dismissNotifications(userId, wanted);
  if (!removed) return sendError(peer, "ServerError", "the notifications could not be dismissed", call);
  Value list = Value::table();
  // The answer lists what was really removed, which may be fewer ids than were sent.
  for (const auto& id : *removed) list.append(Value(id));
  peer->send("notificationsDismissed", Value::record({{"ids", list}}));
}

}  // namespace korvane::server
