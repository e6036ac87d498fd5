// HTTP GET against a one-shot server on the loopback interface: statuses, the user agent, the
// size limit, time-outs and the threaded form.
#include "platform/os/Http.h"
#include "platform/os/LoopbackServer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace kelmora::platform::http {
namespace {

using test::LoopbackServer;

std::string reply(int status, const std::string& body) { return LoopbackServer::reply(status, body); }

TEST(Http, StatusesAndBodiesComeBackAsAnswered) {
  struct Case {
    int status;
    bool ok;
  };
  // The 404 and 503 rows separate two ideas: transferred says that an answer arrived, ok() also
  // looks at its status. Their bodies must still be delivered.
  for (Case c : {Case{200, true}, Case{201, true}, Case{404, false}, Case{503, false}}) {
    LoopbackServer server(reply(c.status, "body-" + std::to_string(c.status)));
    Request r;
    r.url = server.url("/pic.png");
    r.userAgent = "Kelmora Texture Fetcher";
    Response a = get(r);
    EXPECT_TRUE(a.transferred) << c.status;
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.ok(), c.ok);
    EXPECT_EQ(a.body, "body-" + std::to_string(c.status));
    EXPECT_NE(server.head().find("User-Agent: Kelmora Texture Fetcher"), std::string::npos);
  }
}

TEST(Http, OversizedSilentAndRefusedAnswersFail) {
  {
    LoopbackServer server(reply(200, std::string(5000, 'x')));
    Request r;
    r.url = server.url("/pic.png");
    // The body has 5000 bytes against a limit of 1000. The transfer must then count as failed with
    // an empty body, not succeed with the first 1000 bytes.
    r.maxBytes = 1000;
    Response a = get(r);
    EXPECT_FALSE(a.transferred);
    EXPECT_FALSE(a.ok());
    EXPECT_TRUE(a.body.empty());
    EXPECT_NE(a.error.find("larger than 1000"), std::string::npos) << a.error;
  }
  {
    // This server reads the request and then only waits. The client's 0.3 second limit has to end
    // the exchange; once the client closes, the server's read returns and its destructor can join
    // the thread.
    LoopbackServer server("", false);
    Request r;
    r.url = server.url("/pic.png");
    r.timeoutSeconds = 0.3;
    Response a = get(r);
    EXPECT_FALSE(a.transferred);
    EXPECT_FALSE(a.error.empty());
  }
  Request other;
  other.url = "ftp://127.0.0.1/x";  // only http and https
  EXPECT_FALSE(get(other).transferred);
}

TEST(Http, AsyncGetRunsOffTheCallingThread) {
  LoopbackServer server(reply(200, "picture"));
  Request r;
  r.url = server.url("/pic.png");
  auto job = AsyncGet::start(r);
  job->wait();
  EXPECT_TRUE(job->done());
  // The result is read twice, here and in the next line, so result() must not empty the job on the
  // first read.
  EXPECT_EQ(job->result().body, "picture");
  EXPECT_TRUE(job->result().ok());
}

}  // namespace
}  // namespace kelmora::platform::http
