// HTTP GET against a one-shot server on the loopback interface: statuses, the user agent, the
// size limit, time-outs and the threaded form.
#include "platform/os/Http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace kelmora::platform::http {
namespace {

// Accepts one connection, reads the request head and answers with `reply` (none: keeps the
// connection open without answering until it is closed by the client).
class OneShotServer {
 public:
  explicit OneShotServer(std::string reply, bool answer = true) : reply_(std::move(reply)), answer_(answer) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 1);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~OneShotServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  std::string url(const std::string& path = "/pic.png") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  const std::string& request() const { return request_; }

 private:
  void serve() {
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    char buf[4096];
    while (request_.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      request_.append(buf, std::size_t(n));
    }
    if (answer_) {
      ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    } else {
      while (::recv(c, buf, sizeof buf, 0) > 0) {
      }
    }
    ::close(c);
  }
  std::string reply_;
  bool answer_;
  int fd_ = -1;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

std::string reply(int status, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

TEST(Http, StatusesAndBodiesComeBackAsAnswered) {
  struct Case {
    int status;
    bool ok;
  };
  for (Case c : {Case{200, true}, Case{201, true}, Case{404, false}, Case{503, false}}) {
    OneShotServer server(reply(c.status, "body-" + std::to_string(c.status)));
    Request r;
    r.url = server.url();
    r.userAgent = "Kelmora Texture Fetcher";
    Response a = get(r);
    EXPECT_TRUE(a.transferred) << c.status;
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.ok(), c.ok);
    EXPECT_EQ(a.body, "body-" + std::to_string(c.status));
    EXPECT_NE(server.request().find("User-Agent: Kelmora Texture Fetcher"), std::string::npos);
  }
}

TEST(Http, OversizedSilentAndRefusedAnswersFail) {
  {
    OneShotServer server(reply(200, std::string(5000, 'x')));
    Request r;
    r.url = server.url();
    r.maxBytes = 1000;
    Response a = get(r);
    EXPECT_FALSE(a.transferred);
    EXPECT_FALSE(a.ok());
    EXPECT_TRUE(a.body.empty());
    EXPECT_NE(a.error.find("larger than 1000"), std::string::npos) << a.error;
  }
  {
    OneShotServer server("", false);
    Request r;
    r.url = server.url();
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
  OneShotServer server(reply(200, "picture"));
  Request r;
  r.url = server.url();
  auto job = AsyncGet::start(r);
  job->wait();
  EXPECT_TRUE(job->done());
  EXPECT_EQ(job->result().body, "picture");
  EXPECT_TRUE(job->result().ok());
}

}  // namespace
}  // namespace kelmora::platform::http
