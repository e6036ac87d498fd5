// HTTP POST against a one-shot server on the loopback interface.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/Http.h"
#include "platform/os/LoopbackServer.h"

namespace kelmora::platform::http {
namespace {

TEST(HttpPost, SendsTheBodyWithItsTypeAndGetsTheAnswer) {
  test::LoopbackServer server(test::LoopbackServer::reply(201, "thanks"));
  Request r;
  // The path carries a query string so that the request-line check below shows the query is sent
  // with the POST.
  r.url = server.url("/report?a=1");
  // Large enough that a client would otherwise wait for "100 Continue".
  std::string body(5000, 'x');
  body += "\nline two";
  r.postBody = body;
  auto job = AsyncGet::start(r);
  job->wait();
  // The server's thread fills head() and body(), so it must have ended before they are read.
  server.join();
  Response answer = job->result();
  EXPECT_TRUE(answer.ok());
  EXPECT_EQ(answer.status, 201);
  EXPECT_EQ(answer.body, "thanks");
  // rfind with position 0 can match only at the start, so a result of 0 means the request begins
  // with this line.
  EXPECT_EQ(server.head().rfind("POST /report?a=1 HTTP/1.1", 0), 0u) << server.head();
  EXPECT_NE(server.head().find("Content-Type: text/plain; charset=utf-8"), std::string::npos);
  EXPECT_EQ(server.body(), body);
}

TEST(HttpPost, ARefusedConnectionIsAFailedTransfer) {
  std::string url;
  {
    // The server exists only to obtain a port. Its destructor closes the listening socket at the
    // end of this block, so the request below meets a port where nothing listens.
    test::LoopbackServer gone(test::LoopbackServer::reply(200, ""));
    url = gone.url("/");
  }
  Request r;
  r.url = url;
  r.postBody = "x";
  Response answer = perform(r);
  EXPECT_FALSE(answer.transferred);
  EXPECT_FALSE(answer.error.empty());
}

}  // namespace
}  // namespace kelmora::platform::http

namespace kelmora::platform::http {
namespace {

TEST(HttpPost, UrlEncodeKeepsOnlyUnreservedCharacters) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"iOS", "iOS"},
      {"wss://game.example:8001/a b", "wss%3A%2F%2Fgame.example%3A8001%2Fa%20b"},
      {"1.2-3_4~", "1.2-3_4~"},
      {"a&b=c?d#e+f", "a%26b%3Dc%3Fd%23e%2Bf"},
      {"\xC3\xA9", "%C3%A9"},
      {"", ""},
  };
  // Encoding goes byte by byte: the two UTF-8 bytes C3 A9 become %C3%A9, and a space becomes %20,
  // not a plus sign.
  for (const auto& c : cases) EXPECT_EQ(urlEncode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kelmora::platform::http
