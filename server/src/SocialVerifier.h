#pragma once
// Whether a device holds the identity it claims on a social network: the device sends the proof
// the network gave it at its login (a token), and the network's own token check, over HTTPS, says
// whose it is. One check per network; a network without one refuses every proof.
//
// Proofs and the server's credentials with the networks are secrets: they go into the request and
// nowhere else, never into a log line or the store.

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "platform/os/Http.h"

namespace korvane::server {

enum class ProofCheck {
  Proven,
  Refused,        // the network says the proof is not the identity's (or not for this game)
  NotConfigured,  // the server has no check for the network
  Unavailable,    // the check could not be asked or gave no answer it understands; nothing is known
};

class SocialVerifier {
 public:
  virtual ~SocialVerifier() = default;
  // Blocks for the network's answer. Called on several threads at once.
  virtual ProofCheck check(const std::string& network, const std::string& uid, const std::string& proof) = 0;
};

// One network's check, from the server settings.
struct SocialCheck {
  std::string url;        // the HTTPS address of the network's token check
  std::string appId;      // the game's id with the network, which a token must have been issued to
  std::string appSecret;  // the game's secret with the network, when its check asks for one
};

// The networks' own token checks:
// - "fb": Facebook's token inspection (GET url?input_token=PROOF&access_token=APP_ID|APP_SECRET):
//   `data.is_valid` true, `data.app_id` the game's, `data.user_id` the uid;
// - "gp": Google's ID-token check (GET url?id_token=PROOF): `aud` the game's client id, `sub` the
//   uid, `exp` not passed;
// - "kg": Kongregate's authentication (GET url?user_id=UID&game_auth_token=PROOF&api_key=APP_SECRET):
//   `success` true and `user_id` the uid.
// Game Center ("gc") proves a player by a signature, not by a token that an address can check, so
// it has no check here and its proofs are refused.
class HttpsSocialVerifier : public SocialVerifier {
 public:
  using Clock = std::function<double()>;
  // `caFile`: CA certificates to trust instead of the system's, when set.
  HttpsSocialVerifier(std::map<std::string, SocialCheck> checks, std::string caFile, Clock clock);

  ProofCheck check(const std::string& network, const std::string& uid, const std::string& proof) override;

  // What is wrong with a network's settings ("" when nothing is).
  static std::string problem(const std::string& network, const SocialCheck& check);
  // The request that asks the network about a proof.
  static std::string requestUrl(const std::string& network, const SocialCheck& check, const std::string& uid,
                                const std::string& proof);
  // What the network's answer says of the uid, at server time `now`.
  static ProofCheck judge(const std::string& network, const SocialCheck& check, const std::string& uid,
                          const kelmora::platform::http::Response& answer, double now);

 private:
  std::map<std::string, SocialCheck> checks_;
  std::string caFile_;
  Clock clock_;
};

}  // namespace korvane::server
