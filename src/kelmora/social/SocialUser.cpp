/*
 * Turns the loosely typed records of the network bridges into user objects and runs the dialogs
 * those records carry. BridgeUser::fromValue is the gate: it checks the id once, and the
 * BridgeUser it builds keeps the whole record and reads the other fields on demand. Results of the
 * invite and friends dialogs pass through the same id check before the caller's callback gets
 * them.
 */
#include "kelmora/social/SocialUser.h"

#include <cmath>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Utf8.h"

namespace kelmora {

namespace {
LoggerHandle& log() {
  static LoggerHandle l("kelmora.social.SocialUser");
  return l;
}

// The most bytes of a network's user id, as the game server takes them.
constexpr std::size_t MAX_ID_BYTES = 128;

// Gives the id as text, or nothing when it is unusable. The number 42 is accepted, while 4.5,
// infinity and NaN are not. The bound of 9.0e15 stays below 2^53, up to which a double holds every
// whole number exactly, so two different ids cannot merge.
std::optional<std::string> idOf(const Value& id) {
  std::string text;
  if (id.isString()) {
    text = id.asString();
  } else if (id.isNumber() && std::isfinite(id.asNumber()) && std::floor(id.asNumber()) == id.asNumber() &&
             std::fabs(id.asNumber()) < 9.0e15) {
    text = formatNumber(id.asNumber());
  } else {
    return std::nullopt;
  }
  // A text of 128 bytes passes and one of 129 does not. Text that shownText would alter is refused
  // rather than stored in a changed form.
  if (text.empty() || text.size() > MAX_ID_BYTES || shownText(text, MAX_ID_BYTES) != text) return std::nullopt;
  return text;
}

}  // namespace

const char* BridgeUser::proofKey(const std::string& network) {
  if (network == "fb") return "token";
  if (network == "gc") return "signature";
  if (network == "gp") return "idToken";
  return nullptr;
}

SocialUser::Ptr BridgeUser::fromValue(const Value& user, const std::string& network) {
  // This test comes first so that a bridge may hand over a ready user object, which is then
  // returned without the id check.
  if (auto object = user.as<SocialUser>()) return object;
  if (!user.isTable()) return nullptr;
  auto id = idOf(user["id"]);
  if (!id) {
    log()->warn("A user of the network", network, "without a usable id is dropped");
    return nullptr;
  }
  // The checked id is stored apart from the record, so getId gives text even where the record
  // holds a number.
  return std::make_shared<BridgeUser>(user, *id, network);
}

std::optional<std::string> BridgeUser::text(const char* key) const {
  const Value v = _record[key];
  if (!v.isString()) return std::nullopt;
  return v.asString();
}

// Networks for which proofKey has no field give an empty proof.
std::string BridgeUser::getProof() const {
  const char* key = proofKey(_network);
  return key ? _record[key].asString() : std::string();
}

// True means that the dialog was called, not that anybody was invited; the outcome comes through
// done.
bool BridgeUser::invite(const std::string& message, const std::string& title, const Value& options, InviteDone done) {
  const Value dialog = _record["invite"];
  if (!dialog.isFunction()) return false;
  Value result = Value::function(
      [done](const Args& args) -> Value {
        const Value ids = args.size() > 0 ? args[0] : Value();
        const Value error = args.size() > 1 ? args[1] : Value();
        // Only a list of texts counts as picked friends.
        Value picked;
        if (ids.isTable() && ids.len() > 0) {
          picked = Value::table();
          // Script lists count from 1. Unusable entries are skipped: "a", 4.5, "b" gives a list of
          // "a" and "b".
          for (std::size_t i = 1; i <= ids.len(); ++i) {
            if (auto id = idOf(ids[static_cast<int>(i)])) picked.append(Value(*id));
          }
          // When no entry survives, the caller gets nil, so a list passed to done is never empty.
          if (picked.len() == 0) picked = Value();
        }
        if (done) done(picked, error);
        return {};
      },
      "inviteDone");
  dialog.call({Value(message), Value(title), options, result});
  return true;
}

bool BridgeUser::requestFriends(const Value& options, FriendsDone done) {
  const Value request = _record["requestFriends"];
  if (!request.isFunction()) return false;
  // Copied so that the callback does not depend on this user still existing when the answer
  // arrives.
  const std::string network = _network;
  Value result = Value::function(
      [done, network](const Args& args) -> Value {
        const Value list = args.size() > 0 ? args[0] : Value();
        const Value error = args.size() > 1 ? args[1] : Value();
        if (!done) return {};
        if (!list.isTable()) {
          done(std::nullopt, error);
          return {};
        }
        std::vector<Ptr> friends;
        // Records without a usable id are left out, so the result can be shorter than the list, or
        // empty. An empty result still differs from nullopt, which stands for no list at all.
        for (std::size_t i = 1; i <= list.len(); ++i) {
          if (auto f = fromValue(list[static_cast<int>(i)], network)) friends.push_back(std::move(f));
        }
        done(std::move(friends), error);
        return {};
      },
      "friendsDone");
  request.call({options, result});
  return true;
}

bool BridgeUser::appRequest(const std::string& message, const std::string& title, const Value& options) {
  const Value dialog = _record["appRequest"];
  if (!dialog.isFunction()) return false;
  dialog.call({Value(message), Value(title), options});
  return true;
}

}  // namespace kelmora
