#pragma once
// A one-shot HTTP server on the loopback interface for tests: accepts one connection, reads the
// request head and its body (by Content-Length), answers with a fixed reply and closes. A server
// made with answer = false never answers: it holds the connection until the client gives up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace kelmora::test {

class LoopbackServer {
 public:
  explicit LoopbackServer(std::string reply, bool answer = true) : reply_(std::move(reply)), answer_(answer) {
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
  ~LoopbackServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Waits until the one exchange is over; then head() and body() hold the request.
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  const std::string& head() const { return head_; }
  const std::string& body() const { return body_; }
  // The request line's target ("/path?query").
  std::string target() const {
    auto a = head_.find(' ');
    auto b = head_.find(' ', a + 1);
    return a == std::string::npos || b == std::string::npos ? std::string() : head_.substr(a + 1, b - a - 1);
  }

  static std::string reply(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

 private:
  void serve() {
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    std::string data;
    char buf[4096];
    std::size_t end = std::string::npos;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      data.append(buf, std::size_t(n));
    }
    if (end != std::string::npos) {
      head_ = data.substr(0, end);
      body_ = data.substr(end + 4);
      std::size_t want = 0;
      for (const char* key : {"Content-Length:", "content-length:"}) {
        auto p = head_.find(key);
        if (p != std::string::npos) want = std::strtoul(head_.c_str() + p + 15, nullptr, 10);
      }
      while (body_.size() < want) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        body_.append(buf, std::size_t(n));
      }
      if (answer_) {
        ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      } else {
        while (::recv(c, buf, sizeof buf, 0) > 0) {
        }
      }
    }
    ::close(c);
  }
  std::string reply_;
  bool answer_ = true;
  int fd_ = -1;
  int port_ = 0;
  std::string head_;
  std::string body_;
  std::thread thread_;
};

}  // namespace kelmora::test
