/*
 * Asks a social network's token check whether a proof belongs to the claimed uid, and turns the
 * reply into a ProofCheck. check() finds the network's settings, builds the address with
 * requestUrl(), makes one blocking request and hands the reply to judge(). Those two helpers and
 * problem() are static and work from their arguments alone, so they run without a connection.
 * Calls on several threads share the settings and the clock, which are set at construction and
 * only read afterwards.
 */
#include "SocialVerifier.h"

#include <cmath>

#include "ServerRecords.h"
#include "platform/core/CoreLog.h"
#include "platform/core/Json.h"

namespace korvane::server {

using kelmora::LogLevel;
using kelmora::Value;
using kelmora::coreLog;
namespace http = kelmora::platform::http;

namespace {

constexpr const char* kLog = "korvane.server.SocialVerifier";
// A token check answers in a few hundred bytes; a call waits for it on a thread of the pool.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
constexpr double kTimeoutSeconds = 10;
constexpr double kConnectTimeoutSeconds = 5;

// An id as the networks write it: text, or a whole number (Kongregate's user ids).
std::string idText(const Value& v) {
  if (v.isString()) return v.asString();
  // The bound stays below 2^53, up to which a double holds every whole number exactly, so two
  // different ids cannot round to the same text. 1.5, NaN and 1e15 itself all end as the empty
  // text.
  if (v.isNumber() && std::isfinite(v.asNumber()) && std::floor(v.asNumber()) == v.asNumber() &&
      std::abs(v.asNumber()) < 1e15)
    return kelmora::formatNumber(v.asNumber());
  return {};
}

bool sameId(const Value& v, const std::string& expected) {
  std::string text = idText(v);
  // Empty means the field was missing or no id at all, so it must not match even when the expected
  // id is empty too.
  return !text.empty() && text == expected;
}

// The reason a transfer failed, unless it repeats a secret of the request.
std::string reasonFor(const std::string& error, const std::string& proof, const SocialCheck& check) {
  // An empty secret is skipped because find("") succeeds on any text and would withhold every
  // reason.
  for (const std::string* secret : {&proof, &check.appSecret})
    if (!secret->empty() && error.find(*secret) != std::string::npos) return "(reason withheld)";
  return records::forLog(error);
}

}  // namespace

// Takes the settings as given: problem() is not run here or in check(), so a caller that wants
// them validated runs it first.
HttpsSocialVerifier::HttpsSocialVerifier(std::map<std::string, SocialCheck> checks, std::string caFile, Clock clock)
    : checks_(std::move(checks)), caFile_(std::move(caFile)), clock_(std::move(clock)) {}

std::string HttpsSocialVerifier::problem(const std::string& network, const SocialCheck& c) {
  if (network == "gc") return "Game Center proves players by signature; it has no token check over HTTPS";
  if (network != "fb" && network != "gp" && network != "kg") return "unknown social network " + network;
  if (c.url.rfind("https://", 0) != 0 || c.url.size() <= 8) return "the " + network + " check needs an https:// address";
  if ((network == "fb" || network == "gp") && c.appId.empty()) return "the " + network + " check needs the game's app id";
  if ((network == "fb" || network == "kg") && c.appSecret.empty()) return "the " + network + " check needs the game's app secret";
  return {};
}

std::string HttpsSocialVerifier::requestUrl(const std::string& network, const SocialCheck& c, const std::string& uid,
                                            const std::string& proof) {
  std::string query;
  if (network == "fb") {
    // The id and the secret are joined before encoding, so they travel as one parameter value.
    query = "input_token=" + http::urlEncode(proof) + "&access_token=" + http::urlEncode(c.appId + "|" + c.appSecret);
  } else if (network == "gp") {
    query = "id_token=" + http::urlEncode(proof);
  } else if (network == "kg") {
    query = "user_id=" + http::urlEncode(uid) + "&game_auth_token=" + http::urlEncode(proof) +
            "&api_key=" + http::urlEncode(c.appSecret);
  }
  // An address that already carries a query, such as one ending in "?v=2", is continued with "&".
  return c.url + (c.url.find('?') == std::string::npos ? "?" : "&") + query;
}

ProofCheck HttpsSocialVerifier::judge(const std::string& network, const SocialCheck& c, const std::string& uid,
                                      const http::Response& answer, double now) {
  if (!answer.transferred) return ProofCheck::Unavailable;
  // The checks answer a bad token with a client error; an overloaded or failing one is no verdict.
  if (answer.status >= 500 || answer.status == 429) return ProofCheck::Unavailable;
  // The order matters: 429 was taken out above, so it stays Unavailable while 400 or 401 is a
  // refusal.
  if (answer.status >= 400) return ProofCheck::Refused;
  if (!answer.ok()) return ProofCheck::Unavailable;
  Value body = kelmora::json::decode(answer.body);
  // A body that is not a JSON object or list is no verdict, so a garbled reply is not held against
  // the player.
  if (!body.isTable()) return ProofCheck::Unavailable;
  // Stays false for a network without a branch below, which then ends as Refused.
  bool proven = false;
  if (network == "fb") {
    Value data = body["data"];
    // A token issued to another app proves nothing to this game.
    proven = data["is_valid"].isBool() && data["is_valid"].asBool() && sameId(data["app_id"], c.appId) &&
             sameId(data["user_id"], uid);
  } else if (network == "gp") {
    // The expiry may come as text, hence the conversion. It is in Unix seconds, so `now` must be
    // too; a token with exp 1000 is already refused at now 1000.
    Value expires = kelmora::toNumber(body["exp"]);
    proven = sameId(body["aud"], c.appId) && sameId(body["sub"], uid) && expires.isNumber() && expires.asNumber() > now;
  } else if (network == "kg") {
    proven = body["success"].isBool() && body["success"].asBool() && sameId(body["user_id"], uid);
  }
  return proven ? ProofCheck::Proven : ProofCheck::Refused;
}

ProofCheck HttpsSocialVerifier::check(const std::string& network, const std::string& uid, const std::string& proof) {
  auto it = checks_.find(network);
  if (it == checks_.end()) return ProofCheck::NotConfigured;
  const SocialCheck& c = it->second;
  http::Request request;
  request.url = requestUrl(network, c, uid, proof);
  request.userAgent = "korvane-server";
  request.timeoutSeconds = kTimeoutSeconds;
  request.connectTimeoutSeconds = kConnectTimeoutSeconds;
  request.maxBytes = kMaxAnswerBytes;
  // An answer comes from the address configured, never from one it redirects to.
  request.followRedirects = false;
  request.caFile = caFile_;
  http::Response answer = http::perform(request);
  if (!answer.transferred) {
    coreLog(LogLevel::Warn, kLog, "the " + network + " check could not be asked: " + reasonFor(answer.error, proof, c));
    return ProofCheck::Unavailable;
  }
  // The clock is read after the reply, so a token that expired during the wait counts as expired.
  ProofCheck verdict = judge(network, c, uid, answer, clock_());
  if (verdict == ProofCheck::Unavailable)
    coreLog(LogLevel::Warn, kLog, "the " + network + " check answered status " + std::to_string(answer.status) +
                                      " without a verdict");
  else if (verdict == ProofCheck::Refused)
    coreLog(LogLevel::Info, kLog, "the " + network + " check refused a proof (status " + std::to_string(answer.status) + ")");
  return verdict;
}

}  // namespace korvane::server
