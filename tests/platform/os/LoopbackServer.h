#pragma once
// A one-shot HTTP server on the loopback interface for tests: accepts one connection, reads the
// request head and its body (by Content-Length), answers with a fixed reply and closes. A server
// made with answer = false never answers: it holds the connection until the client gives up.
// Given a channel maker (LoopbackTls.h) it speaks through that, HTTPS for one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace kelmora::test {

// How one accepted connection's bytes travel.
class LoopbackChannel {
 public:
  virtual ~LoopbackChannel() = default;
  // As recv and send: the byte count, or 0 / less at the end or on an error.
  virtual long read(char* into, std::size_t size) = 0;
  virtual long write(const char* from, std::size_t size) = 0;
};

// Makes the channel of an accepted socket (null: the connection is dropped); with the scheme
// the server's addresses carry.
struct LoopbackTransport {
  std::string scheme = "http";
  std::function<std::unique_ptr<LoopbackChannel>(int socket)> open;
};

class LoopbackServer {
 public:
  explicit LoopbackServer(std::string reply, bool answer = true, LoopbackTransport transport = {})
      : reply_(std::move(reply)), answer_(answer), transport_(std::move(transport)) {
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

  std::string url(const std::string& path = "/") const {
    return transport_.scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }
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
  class PlainChannel : public LoopbackChannel {
   public:
    explicit PlainChannel(int socket) : socket_(socket) {}
    long read(char* into, std::size_t size) override { return ::recv(socket_, into, size, 0); }
    long write(const char* from, std::size_t size) override { return ::send(socket_, from, size, MSG_NOSIGNAL); }

   private:
    int socket_;
  };

  void serve() {
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    std::unique_ptr<LoopbackChannel> channel =
        transport_.open ? transport_.open(c) : std::unique_ptr<LoopbackChannel>(new PlainChannel(c));
    if (channel) exchange(*channel);
    channel.reset();
    ::close(c);
  }
  void exchange(LoopbackChannel& channel) {
    std::string data;
    char buf[4096];
    std::size_t end = std::string::npos;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
      long n = channel.read(buf, sizeof buf);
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
        long n = channel.read(buf, sizeof buf);
        if (n <= 0) break;
        body_.append(buf, std::size_t(n));
      }
      if (answer_) {
        for (std::size_t sent = 0; sent < reply_.size();) {
          long n = channel.write(reply_.data() + sent, reply_.size() - sent);
          if (n <= 0) break;
          sent += std::size_t(n);
        }
      } else {
        while (channel.read(buf, sizeof buf) > 0) {
        }
      }
    }
  }
  std::string reply_;
  bool answer_ = true;
  LoopbackTransport transport_;
  int fd_ = -1;
  int port_ = 0;
  std::string head_;
  std::string body_;
  std::thread thread_;
};

}  // namespace kelmora::test
