// The networks' token checks as the shipped server asks them: what each network's answer means,
// the requests, the settings, and the whole exchange over HTTPS with a local stand-in for a
// network, through the server program.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <thread>

#include "ServerApp.h"
#include "SocialVerifier.h"
#include "platform/core/Json.h"
#include "platform/net/TestNet.h"
#include "server/LoopbackPlayers.h"

using namespace korvane::server;
using kelmora::Value;
namespace http = kelmora::platform::http;
namespace json = kelmora::json;

namespace {

// Sets transferred, so judge sees an exchange that completed and goes on to weigh the status and
// body. The "no answer" case passes a bare http::Response{} instead.
http::Response answer(long status, const std::string& body) {
  http::Response r;
  r.transferred = true;
  r.status = status;
  r.body = body;
  return r;
}

// The fields are the URL, the app id and the app secret. Google's check leaves the secret empty
// and Kongregate's leaves the id empty, and the settings test below expects both to be accepted as
// they are.
const SocialCheck kFb{"https://graph.example/debug_token", "1234", "s3cret"};
const SocialCheck kGp{"https://oauth.example/tokeninfo", "game.apps", ""};
const SocialCheck kKg{"https://kong.example/api/authenticate.json", "", "api-key"};
// The clock handed to judge, in seconds, so expiry does not depend on when the test runs: an exp
// of 1766840100 lies 100 s ahead and passes, 1766839999 lies 1 s back and is refused.
constexpr double kNow = 1766840000;

// An HTTPS server on the loopback interface that answers every request through `reply` (the
// request's target in, the whole HTTP answer out) until it goes.
class HttpsStub {
 public:
  using Reply = std::function<std::string(const std::string& target)>;
  // When this returns, the socket is listening and the port is known, so url() can be used at
  // once; a client that connects before the thread reaches accept waits in the backlog. The thread
  // starts last because serve() uses the context, the socket and the reply.
  HttpsStub(const std::string& cert, const std::string& key, Reply reply) : reply_(std::move(reply)) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(ctx_, cert.c_str());
    SSL_CTX_use_PrivateKey_file(ctx_, key.c_str(), SSL_FILETYPE_PEM);
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Loopback only, and the port stays 0, so the system picks a free one and parallel runs do not
    // collide.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    // getsockname writes the address really bound over addr, which is where the chosen port comes
    // from.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // Shutting the listening socket down makes the blocked accept fail, which ends serve(). The
  // context is freed only after the join, since a connection still being answered uses it.
  ~HttpsStub() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    SSL_CTX_free(ctx_);
  }
  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  // Hands out a copy made under the lock, because the serving thread may append while the test
  // reads.
  std::vector<std::string> targets() {
    std::lock_guard lock(m_);
    return targets_;
  }

 private:
  // Runs on the stub's own thread and takes one connection at a time, with one request on each,
  // which matches the "Connection: close" that httpReply sends. A handshake that fails leaves no
  // target behind and gets no answer.
  void serve() {
    for (;;) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, c);
      if (SSL_accept(ssl) == 1) {
        std::string head;
        char buf[4096];
        // A request may arrive in several pieces, so reading goes on until the blank line that
        // ends the headers. A body would not be waited for.
        while (head.find("\r\n\r\n") == std::string::npos) {
          int n = SSL_read(ssl, buf, sizeof buf);
          if (n <= 0) break;
          head.append(buf, static_cast<std::size_t>(n));
        }
        // For "GET /moved HTTP/1.1" a is 3 and b is 10, so the target is the 6 characters from
        // position 4, "/moved". A head without two spaces gives an empty target.
        auto a = head.find(' '), b = head.find(' ', a + 1);
        std::string target = a == std::string::npos || b == std::string::npos ? "" : head.substr(a + 1, b - a - 1);
        {
          std::lock_guard lock(m_);
          // Recorded before the answer is written, so a client that holds its answer can count on
          // targets() listing the request. The lock is released before reply_ runs.
          targets_.push_back(target);
        }
        std::string out = reply_(target);
        SSL_write(ssl, out.data(), static_cast<int>(out.size()));
        SSL_shutdown(ssl);
      }
      // SSL_free does not close a descriptor given through SSL_set_fd, so the socket needs its own
      // close afterwards.
      SSL_free(ssl);
      ::close(c);
    }
  }
  Reply reply_;
  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex m_;
  std::vector<std::string> targets_;
};

// The length is counted from the body. Whatever is passed as extra must be whole header lines,
// each with its own line end, because the blank line that closes the headers follows directly.
std::string httpReply(int status, const std::string& body, const std::string& extra = "") {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

}  // namespace

// Feeds ready-made answers to judge, with no connection involved. Refused means the network spoke
// against the proof, as with a 400 or a wrong user; Unavailable means it gave no verdict, as with
// a 429, a 503, a redirect or a body that does not parse.
TEST(SocialVerifier, WhatEachNetworksAnswerMeans) {
  struct Case {
    const char* what;
    const char* network;
    http::Response answer;
    // The id the player claims, as text. Kongregate answers with a number, so 123 has to match
    // "123", while 124 and 123.5 must not.
    const char* uid;
    ProofCheck verdict;
  } cases[] = {
      {"fb valid", "fb", answer(200, R"({"data":{"is_valid":true,"app_id":"1234","user_id":"ann"}})"), "ann", ProofCheck::Proven},
      {"fb app id as a number", "fb", answer(200, R"({"data":{"is_valid":true,"app_id":1234,"user_id":"ann"}})"), "ann",
       ProofCheck::Proven},
      {"fb token of another app", "fb", answer(200, R"({"data":{"is_valid":true,"app_id":"999","user_id":"ann"}})"), "ann",
       ProofCheck::Refused},
      {"fb token of another user", "fb", answer(200, R"({"data":{"is_valid":true,"app_id":"1234","user_id":"bob"}})"), "ann",
       ProofCheck::Refused},
      {"fb token not valid", "fb", answer(200, R"({"data":{"is_valid":false,"app_id":"1234","user_id":"ann"}})"), "ann",
       ProofCheck::Refused},
      {"fb validity as text", "fb", answer(200, R"({"data":{"is_valid":"true","app_id":"1234","user_id":"ann"}})"), "ann",
       ProofCheck::Refused},
      {"fb without data", "fb", answer(200, R"({"is_valid":true,"app_id":"1234","user_id":"ann"})"), "ann", ProofCheck::Refused},
      {"a client error", "fb", answer(400, R"({"error":{"message":"bad token"}})"), "ann", ProofCheck::Refused},
      {"a server error", "fb", answer(503, ""), "ann", ProofCheck::Unavailable},
      {"too many requests", "fb", answer(429, ""), "ann", ProofCheck::Unavailable},
      {"a redirection", "fb", answer(302, ""), "ann", ProofCheck::Unavailable},
      {"an answer that is no JSON", "fb", answer(200, "<html>"), "ann", ProofCheck::Unavailable},
      {"no answer", "fb", http::Response{}, "ann", ProofCheck::Unavailable},
      {"gp valid", "gp", answer(200, R"({"aud":"game.apps","sub":"ann","exp":"1766840100"})"), "ann", ProofCheck::Proven},
      {"gp expired", "gp", answer(200, R"({"aud":"game.apps","sub":"ann","exp":1766839999})"), "ann", ProofCheck::Refused},
      {"gp without expiry", "gp", answer(200, R"({"aud":"game.apps","sub":"ann"})"), "ann", ProofCheck::Refused},
      {"gp for another game", "gp", answer(200, R"({"aud":"other.apps","sub":"ann","exp":1766840100})"), "ann", ProofCheck::Refused},
      {"gp of another user", "gp", answer(200, R"({"aud":"game.apps","sub":"bob","exp":1766840100})"), "ann", ProofCheck::Refused},
      {"kg valid", "kg", answer(200, R"({"success":true,"user_id":123,"username":"ann"})"), "123", ProofCheck::Proven},
      {"kg refused", "kg", answer(200, R"({"success":false,"user_id":123})"), "123", ProofCheck::Refused},
      {"kg of another user", "kg", answer(200, R"({"success":true,"user_id":124})"), "123", ProofCheck::Refused},
      {"kg id not whole", "kg", answer(200, R"({"success":true,"user_id":123.5})"), "123", ProofCheck::Refused},
  };
  for (const auto& c : cases) {
    // Any name other than fb and gp falls through to Kongregate's settings, so rows for a further
    // network need a branch here.
    const SocialCheck& check = std::string(c.network) == "fb" ? kFb : std::string(c.network) == "gp" ? kGp : kKg;
    EXPECT_EQ(HttpsSocialVerifier::judge(c.network, check, c.uid, c.answer, kNow), c.verdict) << c.what;
  }
}

// Reserved characters in a value must be escaped: a bare & in "to&ken=" would end the token early
// and start another parameter. The bar that joins app id and secret becomes %7C, and a space
// becomes %20.
TEST(SocialVerifier, RequestsCarryTheProofAndTheGamesCredentialsEncoded) {
  EXPECT_EQ(HttpsSocialVerifier::requestUrl("fb", kFb, "ann", "to&ken="),
            "https://graph.example/debug_token?input_token=to%26ken%3D&access_token=1234%7Cs3cret");
  EXPECT_EQ(HttpsSocialVerifier::requestUrl("gp", kGp, "ann", "a.b.c"), "https://oauth.example/tokeninfo?id_token=a.b.c");
  EXPECT_EQ(HttpsSocialVerifier::requestUrl("kg", kKg, "12 3", "tok"),
            "https://kong.example/api/authenticate.json?user_id=12%203&game_auth_token=tok&api_key=api-key");
  // A URL that already has a query is continued with & instead of a second question mark.
  SocialCheck withQuery = kGp;
  withQuery.url += "?alt=json";
  EXPECT_EQ(HttpsSocialVerifier::requestUrl("gp", withQuery, "ann", "t"), "https://oauth.example/tokeninfo?alt=json&id_token=t");
}

TEST(SocialVerifier, SettingsOfEachNetwork) {
  struct Case {
    const char* network;
    SocialCheck check;
    // Whether problem() should return an empty text. Facebook needs both id and secret, Google the
    // id, Kongregate the secret, and the URL must be https with a host; gc and tw are turned down
    // even with every field filled.
    bool fine;
  } cases[] = {
      {"fb", kFb, true},
      {"gp", kGp, true},
      {"kg", kKg, true},
      {"fb", {"http://graph.example/debug_token", "1234", "s"}, false},
      {"fb", {"https://", "1234", "s"}, false},
      {"fb", {"https://graph.example", "", "s"}, false},
      {"fb", {"https://graph.example", "1234", ""}, false},
      {"gp", {"https://oauth.example", "", "x"}, false},
      {"kg", {"https://kong.example", "id", ""}, false},
      {"gc", {"https://gc.example", "id", "s"}, false},
      {"tw", {"https://tw.example", "id", "s"}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HttpsSocialVerifier::problem(c.network, c.check).empty(), c.fine) << c.network << " " << c.check.url;

  // From the server's settings, which refuse a network they cannot check.
  setenv("KORVANE_SERVER_SOCIAL_GC_URL", "https://gc.example", 1);
  ServerOptions o;
  std::string error;
  // Only the program name, so the social settings come from the environment and not from the
  // command line.
  const char* argv[] = {"korvane-server"};
  EXPECT_FALSE(ServerOptions::parse(1, const_cast<char**>(argv), o, error));
  EXPECT_NE(error.find("server_social_gc_"), std::string::npos) << error;
  // The environment belongs to the whole process: left set, this would make the next parse fail
  // too.
  unsetenv("KORVANE_SERVER_SOCIAL_GC_URL");
  setenv("KORVANE_SERVER_SOCIAL_FB_URL", "https://graph.example/debug_token", 1);
  setenv("KORVANE_SERVER_SOCIAL_FB_APP_ID", "1234", 1);
  setenv("KORVANE_SERVER_SOCIAL_FB_APP_SECRET", "s3cret", 1);
  ServerOptions fb;
  EXPECT_TRUE(ServerOptions::parse(1, const_cast<char**>(argv), fb, error)) << error;
  for (const char* name : {"KORVANE_SERVER_SOCIAL_FB_URL", "KORVANE_SERVER_SOCIAL_FB_APP_ID", "KORVANE_SERVER_SOCIAL_FB_APP_SECRET"})
    unsetenv(name);
  // Asserted before the lookup below, since operator[] would quietly add an empty entry for a
  // missing network.
  ASSERT_EQ(fb.socialChecks.count("fb"), 1u);
  EXPECT_EQ(fb.socialChecks["fb"].appSecret, "s3cret");
  EXPECT_EQ(fb.socialChecks.count("gp"), 0u);
}

TEST(SocialVerifier, ProofsCheckedOverHttpsThroughTheServer) {
  kelmora::test::ScratchDir dir;
  std::string cert = dir.file("cert.pem"), key = dir.file("key.pem");
  ASSERT_TRUE(kelmora::test::writeSelfSignedCert(cert, key));
  // Facebook's token inspection as the stand-in answers it: one good token, of user "ann".
  HttpsStub network(cert, key, [](const std::string& target) {
    // The trailing & makes the token match whole, and the second test makes the answer depend on
    // the app's credentials arriving encoded.
    bool good = target.find("input_token=good-token&") != std::string::npos &&
                target.find("access_token=1234%7Cs3cret") != std::string::npos;
    if (target.find("/moved") == 0) return httpReply(302, "", "Location: http://127.0.0.1:1/debug_token\r\n");
    // A bad token also gets status 200, so its refusal has to come from is_valid.
    return httpReply(200, std::string(R"({"data":{"app_id":"1234","user_id":"ann","is_valid":)") + (good ? "true" : "false") + "}}");
  });

  loopback::ServerLogs logs;
  ServerOptions o;
  o.port = 0;
  o.threads = 1;
  o.storageThreads = 2;
  o.database = dir.file("server.db");
  std::string source = std::getenv("KEL_SOURCE_DIR");
  o.configFile = source + "/server/config/server-config.json";
  o.itemsFile = source + "/bundle/config/items.json";
  o.socialChecks["fb"] = {network.url("/debug_token"), "1234", "s3cret"};
  o.socialChecks["gp"] = {network.url("/moved"), "game.apps", ""};
  o.caFile = cert;
  ServerApp app(o);
  std::string error;
  ASSERT_TRUE(app.start(&error)) << error;
  loopback::Player p("ws://127.0.0.1:" + std::to_string(app.port()));
  auto prove = [&](const char* type, const char* proof) {
    return p.call("connectSocnet", Value::record({{"type", type}, {"uid", "ann"}, {"uname", "Ann"}, {"proof", proof}}),
                  "connectedSocnet|reloginSocnet");
  };
  loopback::Reply bad = prove("fb", "bad-token");
  EXPECT_EQ(bad.record["type"].asString(), "InvalidSocialProof") << json::encode(bad.record);
  EXPECT_EQ(prove("fb", "good-token").event, "connectedSocnet");
  // An answer that points elsewhere is not followed: no verdict.
  EXPECT_EQ(prove("gp", "good-token").record["type"].asString(), "ServerError");
  // Kongregate has no entry in socialChecks, so the proof is refused without a request going out.
  EXPECT_EQ(prove("kg", "good-token").record["type"].asString(), "InvalidSocialProof");
  app.stop();
  // Two Facebook checks and one Google check. A retry, or a request for Kongregate, would raise
  // the count.
  EXPECT_EQ(network.targets().size(), 3u);
  // The Facebook request URL contains both the token and the app secret, so logging that URL would
  // fail here.
  for (const auto& line : logs.lines())
    for (const char* secret : {"good-token", "bad-token", "s3cret"})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;

  // A network that the certificates trusted do not vouch for gives no verdict.
  HttpsSocialVerifier untrusted({{"fb", {network.url("/debug_token"), "1234", "s3cret"}}}, "", [] { return kNow; });
  // The token and settings are those that succeeded above, so trust alone makes the difference.
  // The result is Unavailable and not Refused, because nothing was learned about the token.
  EXPECT_EQ(untrusted.check("fb", "ann", "good-token"), ProofCheck::Unavailable);
}
