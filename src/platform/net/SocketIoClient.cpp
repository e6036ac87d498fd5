/*
 * Runs one Socket.IO connection on shared network threads and hands the results to the caller
 * through a locked queue. Public calls post work to the client's strand, where an attempt goes
 * through name lookup, TCP, optional TLS, the WebSocket upgrade and the Socket.IO connect, and
 * then reads frame after frame. Notices and events are queued with the attempt's generation
 * number, and executeQueue() runs their callbacks on the calling thread. connect() and close()
 * raise that number first, so what an older attempt still produces is discarded.
 */
#include "platform/net/SocketIoClient.h"

#include <atomic>
#include <condition_variable>
#include <algorithm>
#include <deque>
#include <map>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/core/CoreLog.h"
#include "platform/core/Json.h"
#include "platform/net/SocketIoCodec.h"
#include "platform/net/TlsGroups.h"
#include "platform/os/Settings.h"

namespace kelmora::platform::net {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

constexpr const char* kLog = "kelmora.net.SocketIoClient";

// The network threads of the clients (one, or the setting "net_client_threads" for tools that
// drive many clients); they live while any client does.
class NetWorker {
 public:
  // The static reference is weak, so the threads end when the last client releases its share, and
  // a later client starts a new set. Checking and replacing it under one lock keeps two first
  // clients from each starting threads.
  static std::shared_ptr<NetWorker> acquire() {
    static std::mutex m;
    static std::weak_ptr<NetWorker> current;
    std::lock_guard lock(m);
    auto w = current.lock();
    if (!w) {
      w = std::shared_ptr<NetWorker>(new NetWorker());
      current = w;
    }
    return w;
  }
  ~NetWorker() {
    // The guard keeps run() from returning while there is nothing to do, so it has to go before
    // the joins, which would otherwise wait forever.
    guard_.reset();
    // Every client closed its sockets before letting go, so the loop runs out of work.
    for (auto& t : threads_) t.join();
  }
  asio::io_context& io() { return io_; }

 private:
  NetWorker() : guard_(asio::make_work_guard(io_)) {
    int n = 1;
    try {
      // A number outside the range is clamped: "0" gives 1 thread and "200" gives 64. Text without
      // a leading number, or a number too large for an int, throws and leaves n at 1.
      n = std::clamp(std::stoi(platform::setting("net_client_threads", "1")), 1, 64);
    } catch (...) {
    }
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { run(); });
  }
  // An exception from a handler leaves io_context::run(), which may be entered again without a
  // restart. A normal return means the work has run out, and ends the thread.
  void run() {
    for (;;) {
      try {
        io_.run();
        return;
      } catch (const std::exception& e) {
        coreLog(LogLevel::Error, kLog, std::string("network thread error: ") + e.what());
      }
    }
  }
  // Declared before guard_, which is built from it, and before threads_, which run on it.
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::vector<std::thread> threads_;
};

// One TLS client context per CA choice, shared by every client: loading the trust store is the
// costly part of a context.
std::shared_ptr<ssl::context> clientTlsContext(const std::string& caFile) {
  // The lock is held during the load, so clients asking for the same CA file at once share one
  // load. The cache holds weak references; an expired entry is refilled at the next request.
  static std::mutex m;
  static std::map<std::string, std::weak_ptr<ssl::context>> cache;
  std::lock_guard lock(m);
  if (auto c = cache[caFile].lock()) return c;
  auto c = std::make_shared<ssl::context>(ssl::context::tls_client);
  c->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                 ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  useTlsGroups(*c);
  boost::system::error_code ec;
  if (!caFile.empty()) {
    c->load_verify_file(caFile, ec);
    // An unreadable CA file is logged, with no fallback to the system store.
    if (ec) coreLog(LogLevel::Error, kLog, "cannot read CA file " + caFile + ": " + ec.message());
  } else {
    c->set_default_verify_paths(ec);
  }
  cache[caFile] = c;
  return c;
}

// A heartbeat figure of the server's handshake, in milliseconds. One that is not a number, not
// positive or over a day (where converting it would overflow, and the watch would fire at once)
// gives the protocol's default.
std::chrono::milliseconds heartbeatFigure(const Value& v, long fallback) {
  double ms = v.isNumber() ? v.asNumber() : -1;
  // The range test is negated so that NaN, which fails both comparisons, takes the fallback too. A
  // day is 86,400,000 ms, so a ping interval of 90,000,000 becomes 25,000.
  if (!(ms > 0 && ms <= 24.0 * 3600 * 1000)) ms = static_cast<double>(fallback);
  return std::chrono::milliseconds(static_cast<long>(ms));
}

struct Url {
  bool tls = false;
  std::string host;
  std::string port;
};

std::optional<Url> parseUrl(std::string_view url, std::string& error) {
  Url u;
  if (url.rfind("wss://", 0) == 0) {
    u.tls = true;
    url.remove_prefix(6);
  } else if (url.rfind("ws://", 0) == 0) {
    url.remove_prefix(5);
  } else {
    error = "unsupported address (expected ws:// or wss://)";
    return std::nullopt;
  }
  auto slash = url.find_first_of("/?#");
  // Without a slash, `slash` is npos and substr() takes all that is left; `colon` works the same
  // way below.
  std::string_view authority = url.substr(0, slash);
  if (authority.empty()) {
    error = "address without a host";
    return std::nullopt;
  }
  if (authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) {
      error = "bad IPv6 address";
      return std::nullopt;
    }
    // Colons inside the brackets belong to the address, so a port is looked for after them:
    // "[::1]:8443" has its "]" at 4 and gives host "::1" and port "8443".
    u.host = std::string(authority.substr(1, close - 1));
    authority.remove_prefix(close + 1);
    if (!authority.empty() && authority.front() == ':') u.port = std::string(authority.substr(1));
  } else {
    auto colon = authority.rfind(':');
    u.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) u.port = std::string(authority.substr(colon + 1));
  }
  if (u.port.empty()) u.port = u.tls ? "443" : "80";
  if (u.host.empty() || u.port.find_first_not_of("0123456789") != std::string::npos) {
    error = "bad host or port in address";
    return std::nullopt;
  }
  return u;
}

}  // namespace

// The network side of one client. Everything but the queue and the atomics runs on the client's
// strand; each attempt has a generation so that late
// completions of an ended one are ignored.
class SocketIoClient::Impl : public std::enable_shared_from_this<SocketIoClient::Impl> {
 public:
  using Strand = asio::strand<asio::io_context::executor_type>;
  enum class Kind { Connected, Disconnected, Error, Event };
  // `gen` is compared in push() and again just before delivery, since a callback that ran in
  // between may have started another attempt.
  struct Item {
    Kind kind;
    std::uint64_t gen;
    std::string name;  // event name, or the error message
    Value payload;
  };

  Impl(asio::io_context& io, Options options)
      : strand_(asio::make_strand(io)),
        options_(std::move(options)),
        resolver_(strand_),
        pingTimer_(strand_),
        deadline_(strand_) {}

  // Every operation of this client runs on its strand.
  const Strand& executor() const { return strand_; }

  // --- any thread ------------------------------------------------------------------------------

  std::uint64_t begin() { return ++gen_; }
  std::uint64_t generation() const { return gen_.load(); }
  bool connected() const { return connected_.load(); }

  void push(Item item) {
    {
      std::lock_guard lock(qm_);
      // The check shares its lock with take(). Once begin() has raised the number, an old item is
      // either in the queue already and goes with the caller's take(), or is refused here.
      if (item.gen != gen_.load()) return;
      queue_.push_back(std::move(item));
    }
    qcv_.notify_all();
  }
  std::deque<Item> take() {
    std::lock_guard lock(qm_);
    std::deque<Item> out;
    out.swap(queue_);
    return out;
  }
  bool wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(qm_);
    return qcv_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
  }

  // --- worker thread ---------------------------------------------------------------------------

  void start(std::uint64_t gen, const std::string& url) {
    teardown();
    // From here on, completions of an earlier attempt no longer match cur_. It and the state are
    // set before the address is parsed, because fail() ignores other generations and does nothing
    // in Idle.
    cur_ = gen;
    state_ = State::Connecting;
    std::string error;
    auto u = parseUrl(url, error);
    if (!u) return fail(gen, error + ": " + url);
    url_ = *u;
    if (url_.tls) {
      if (!tls_) tls_ = clientTlsContext(options_.caFile);
      secure_ = std::make_shared<Link<SecureWs>>(strand_, *tls_);
    } else {
      plain_ = std::make_shared<Link<PlainWs>>(strand_);
    }
    // One timer covers everything from name lookup to the server's connect reply, where onFrame()
    // cancels it. The handler still tests the state, since a wait that has already expired can no
    // longer be cancelled.
    deadline_.expires_after(options_.handshakeTimeout);
    deadline_.async_wait([self = shared_from_this(), gen](boost::system::error_code ec) {
      if (!ec && self->cur_ == gen && self->state_ != State::Connected) self->fail(gen, "handshake timed out");
    });
    resolver_.async_resolve(url_.host, url_.port,
                            [self = shared_from_this(), gen](boost::system::error_code ec, tcp::resolver::results_type r) {
                              if (self->cur_ != gen) return;
                              if (ec) return self->fail(gen, "cannot resolve host: " + ec.message());
                              self->onResolved(gen, r);
                            });
  }

  // The strand keeps the order of the posts, so a message emitted after connect() finds start()
  // already run. One made for another generation is dropped, not sent on the newer connection.
  void send(std::uint64_t gen, std::shared_ptr<std::string> text) {
    if (gen != cur_) return;
    if (state_ == State::Connected) {
      write(gen, std::move(text));
    } else if (state_ == State::Connecting || state_ == State::Handshaking) {
      // The server has not yet accepted the Socket.IO connect, so the message waits until
      // onFrame() sees the reply.
      held_.push_back(std::move(text));
    } else {
      coreLog(LogLevel::Debug, kLog, "not connected; message dropped");
    }
  }

  void stop() {
    teardown();
    cur_ = 0;
  }

 private:
  enum class State { Idle, Connecting, Handshaking, Connected };
  using PlainWs = websocket::stream<beast::tcp_stream>;
  using SecureWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
  // A stream with its read buffer; operations keep it alive until they complete.
  template <typename Ws>
  struct Link {
    template <typename... A>
    explicit Link(A&&... a) : ws(std::forward<A>(a)...) {}
    Ws ws;
    beast::flat_buffer buffer;
  };

  // Calls f(link, keepAlive) on the current stream.
  template <typename F>
  void withLink(F&& f) {
    // At most one of the two is set, as start() creates one after teardown() has emptied both.
    // After a teardown f is not called at all.
    if (plain_) f(*plain_, std::shared_ptr<void>(plain_));
    else if (secure_) f(*secure_, std::shared_ptr<void>(secure_));
  }

  void onResolved(std::uint64_t gen, const tcp::resolver::results_type& results) {
    withLink([&](auto& link, std::shared_ptr<void> keep) {
      // The handler's `keep` holds the Link after teardown() has let go of it, and `self` does the
      // same for the Impl.
      beast::get_lowest_layer(link.ws).async_connect(
          results, [self = shared_from_this(), gen, keep](boost::system::error_code ec, const tcp::endpoint&) {
            if (self->cur_ != gen) return;
            if (ec) return self->fail(gen, "cannot connect: " + ec.message());
            self->onTcp(gen);
          });
    });
  }

  void onTcp(std::uint64_t gen) {
    withLink([&](auto& link, std::shared_ptr<void>) {
      // The stream's own timeout is switched off: deadline_ limits the handshakes, and the ping
      // watch limits silence afterwards.
      beast::get_lowest_layer(link.ws).expires_never();
      // Calls go out at once rather than waiting for the previous segment's acknowledgement.
      boost::system::error_code ec;
      beast::get_lowest_layer(link.ws).socket().set_option(tcp::no_delay(true), ec);
    });
    if (secure_) {
      auto& tls = secure_->ws.next_layer();
      boost::system::error_code ec;
      // An error here means that the host is a name: "example" gets the server name below, "::1"
      // does not.
      asio::ip::make_address(url_.host, ec);
      // Server name indication is for names, not address literals.
      if (ec && !SSL_set_tlsext_host_name(tls.native_handle(), url_.host.c_str())) {
        return fail(gen, "cannot set the TLS server name");
      }
      // Both settings must come before the handshake. The first makes it fail on a chain without a
      // trusted CA, the second on a certificate issued for another host.
      tls.set_verify_mode(ssl::verify_peer);
      tls.set_verify_callback(ssl::host_name_verification(url_.host));
      tls.async_handshake(ssl::stream_base::client,
                          [self = shared_from_this(), gen, keep = secure_](boost::system::error_code ec) {
                            if (self->cur_ != gen) return;
                            if (ec) return self->fail(gen, "TLS handshake failed: " + ec.message());
                            self->onTransport(gen);
                          });
      return;
    }
    onTransport(gen);
  }

  void onTransport(std::uint64_t gen) {
    withLink([&](auto& link, std::shared_ptr<void> keep) {
      link.ws.read_message_max(options_.maxMessageBytes);
      // Each message goes out as one frame.
      link.ws.auto_fragment(false);
      link.ws.set_option(websocket::stream_base::decorator([](websocket::request_type& req) {
        req.set(beast::http::field::user_agent, "korvane");
      }));
      link.ws.async_handshake(url_.host + ":" + url_.port, "/socket.io/?EIO=4&transport=websocket",
                              [self = shared_from_this(), gen, keep](boost::system::error_code ec) {
                                if (self->cur_ != gen) return;
                                if (ec) return self->fail(gen, "WebSocket handshake failed: " + ec.message());
                                // The WebSocket is up, but the Socket.IO connect is still to come:
                                // the server's open packet makes onFrame() send it. Emitted
                                // messages stay held until then.
                                self->state_ = State::Handshaking;
                                self->readNext(gen);
                              });
    });
  }

  void readNext(std::uint64_t gen) {
    withLink([&](auto& link, std::shared_ptr<void> keep) {
      // Each read starts from the completion of the one before, as a Beast stream allows one read
      // at a time. Capturing `link` by reference is valid because `keep` owns it.
      link.ws.async_read(link.buffer, [self = shared_from_this(), gen, keep, &link](boost::system::error_code ec, std::size_t) {
        if (self->cur_ != gen) return;
        if (ec) return self->fail(gen, "connection lost: " + ec.message());
        std::string text = beast::buffers_to_string(link.buffer.data());
        // Without this the next message would be appended to this one in the buffer.
        link.buffer.consume(link.buffer.size());
        if (!link.ws.got_text()) return self->fail(gen, "binary message from the server");
        if (!self->onFrame(gen, text)) return;
        self->readNext(gen);
      });
    });
  }

  // False when the frame ended the connection.
  bool onFrame(std::uint64_t gen, const std::string& text) {
    std::string error;
    auto frame = decodeFrame(text, &error);
    if (!frame) {
      // A fixed reason and a byte position: the frame's text is not logged.
      coreLog(LogLevel::Warn, kLog, "malformed frame from the server: " + error);
      return true;
    }
    switch (frame->eio) {
      case EioType::Open: {
        Value hs = json::decode(frame->text);
        pingInterval_ = heartbeatFigure(hs["pingInterval"], 25000);
        pingTimeout_ = heartbeatFigure(hs["pingTimeout"], 20000);
        armPingWatch(gen);
        // This goes through write(), because send() would hold it until the state is Connected,
        // which takes the reply to this very packet. Without data the packet is "40".
        write(gen, std::make_shared<std::string>(encodeConnect()));
        return true;
      }
      case EioType::Ping:
        armPingWatch(gen);
        // The text after the ping's digit is sent back: "2probe" is answered with "3probe".
        write(gen, std::make_shared<std::string>(encodePong() + frame->text));
        return true;
      case EioType::Close:
        fail(gen, "closed by the server");
        return false;
      case EioType::Message:
        break;
      default:
        return true;
    }
    if (frame->nsp != "/") return true;
    switch (frame->sio) {
      case SioType::Connect:
        // A repeated connect packet finds the state already Connected and queues no second notice.
        if (state_ == State::Handshaking) {
          state_ = State::Connected;
          deadline_.cancel();
          // Set before the notice is queued, so that a connect callback asking isConnected() does
          // not see the value from before.
          connected_ = true;
          push({Kind::Connected, gen, {}, {}});
          // Nothing else of this client runs on the strand during this loop, so the held messages
          // go out in the order they were emitted and ahead of later ones.
          for (auto& m : held_) write(gen, std::move(m));
          held_.clear();
        }
        return true;
      case SioType::ConnectError:
        fail(gen, "connection refused by the server: " + frame->payload["message"].asString("no reason"));
        return false;
      case SioType::Disconnect:
        fail(gen, "disconnected by the server");
        return false;
      case SioType::Event:
        if (state_ == State::Connected) push({Kind::Event, gen, frame->event, frame->payload});
        return true;
      case SioType::Ack:
        return true;
    }
    return true;
  }

  // The server pings every interval; silence for an interval plus the timeout means it is gone.
  void armPingWatch(std::uint64_t gen) {
    // A new expiry cancels the wait in progress, whose handler then gets an error and does
    // nothing. With the defaults the limit is 25,000 + 20,000 = 45,000 ms after the latest ping.
    pingTimer_.expires_after(pingInterval_ + pingTimeout_);
    pingTimer_.async_wait([self = shared_from_this(), gen](boost::system::error_code ec) {
      if (!ec && self->cur_ == gen) self->fail(gen, "the server stopped answering");
    });
  }

  void write(std::uint64_t gen, std::shared_ptr<std::string> text) {
    outbox_.push_back(std::move(text));
    // A stream takes one write at a time. While one is under way, its completion fetches the next
    // message from outbox_.
    if (!writing_) writeNext(gen);
  }

  void writeNext(std::uint64_t gen) {
    if (outbox_.empty()) {
      writing_ = false;
      return;
    }
    writing_ = true;
    // The handler holds its own reference to the text, which must outlast the write even when
    // teardown() clears the queue meanwhile.
    auto msg = outbox_.front();
    withLink([&](auto& link, std::shared_ptr<void> keep) {
      link.ws.text(true);
      link.ws.async_write(asio::buffer(*msg), [self = shared_from_this(), gen, msg, keep](boost::system::error_code ec, std::size_t) {
        if (self->cur_ != gen) return;
        if (ec) return self->fail(gen, "cannot send: " + ec.message());
        // A write that completed after a teardown finds its queue emptied.
        if (self->outbox_.empty()) return;
        self->outbox_.pop_front();
        self->writeNext(gen);
      });
    });
  }

  // Ends the attempt or the connection: a failed attempt is reported to the error callback, a
  // lost connection as a disconnect.
  void fail(std::uint64_t gen, const std::string& message) {
    // Closing the socket makes other pending operations fail too; they find Idle here and add no
    // second report.
    if (cur_ != gen || state_ == State::Idle) return;
    // Read before teardown() resets the state, as it decides between a disconnect notice and an
    // error.
    bool wasConnected = state_ == State::Connected;
    teardown();
    if (wasConnected) {
      coreLog(LogLevel::Info, kLog, "disconnected: " + message);
      push({Kind::Disconnected, gen, message, {}});
    } else {
      coreLog(LogLevel::Info, kLog, "connection attempt failed: " + message);
      push({Kind::Error, gen, message, {}});
    }
  }

  // Also the first step of start(), so it must work with nothing open. Closing the socket makes
  // pending operations complete, and their handlers hold the last references to the Link. cur_ and
  // the notice queue are left alone.
  void teardown() {
    state_ = State::Idle;
    connected_ = false;
    held_.clear();
    outbox_.clear();
    writing_ = false;
    boost::system::error_code ec;
    resolver_.cancel();
    pingTimer_.cancel();
    deadline_.cancel();
    withLink([&](auto& link, std::shared_ptr<void>) { beast::get_lowest_layer(link.ws).socket().close(ec); });
    plain_.reset();
    secure_.reset();
  }

  Strand strand_;
  Options options_;
  // Kept between connections, so the cache's weak reference stays valid and a reconnect does not
  // load the trust store again.
  std::shared_ptr<ssl::context> tls_;
  tcp::resolver resolver_;
  asio::steady_timer pingTimer_;
  asio::steady_timer deadline_;
  std::shared_ptr<Link<PlainWs>> plain_;
  std::shared_ptr<Link<SecureWs>> secure_;
  std::deque<std::shared_ptr<std::string>> held_;
  std::deque<std::shared_ptr<std::string>> outbox_;
  bool writing_ = false;
  State state_ = State::Idle;
  Url url_;
  // The attempt the strand is working on, or 0 for none, since begin() counts from 1. It trails
  // gen_, which the caller raises before the strand gets to run start() or stop().
  std::uint64_t cur_ = 0;
  std::chrono::milliseconds pingInterval_{25000};
  std::chrono::milliseconds pingTimeout_{20000};

  std::atomic<std::uint64_t> gen_{0};
  std::atomic<bool> connected_{false};
  std::mutex qm_;
  std::condition_variable qcv_;
  std::deque<Item> queue_;
};

SocketIoClient::Options SocketIoClient::optionsFromSettings() {
  Options o;
  o.caFile = platform::setting("net_ca_file", "");
  std::string max = platform::setting("net_max_message_bytes", "");
  if (!max.empty()) {
    try {
      o.maxMessageBytes = static_cast<std::size_t>(std::stoull(max));
    } catch (...) {
      coreLog(LogLevel::Warn, kLog, "setting net_max_message_bytes is not a number: " + max);
    }
  }
  return o;
}

std::unique_ptr<SocketIoClient> SocketIoClient::create(Options options) {
  std::unique_ptr<SocketIoClient> c(new SocketIoClient());
  auto worker = NetWorker::acquire();
  // Impl uses the worker's io_context without owning it, so the client holds the worker too.
  // worker_ is declared before impl_ and is therefore released after it.
  c->impl_ = std::make_shared<Impl>(worker->io(), std::move(options));
  c->worker_ = worker;
  return c;
}

SocketIoClient::~SocketIoClient() { close(); }

void SocketIoClient::connect(const std::string& url, ErrorCallback onError) {
  onError_ = std::move(onError);
  // Raising the number comes before emptying the queue; the other way round, an old attempt could
  // queue an item between the two.
  std::uint64_t gen = impl_->begin();
  impl_->take();
  asio::post(impl_->executor(), [impl = impl_, gen, url] { impl->start(gen, url); });
}

bool SocketIoClient::isConnected() const { return impl_->connected(); }

void SocketIoClient::close() {
  // impl_ is still null when create() throws before setting it and the half-made client is
  // destroyed.
  if (!impl_) return;
  impl_->begin();
  impl_->take();
  // Wait for the sockets to close so that nothing outlives the client on the network thread.
  auto done = std::make_shared<std::promise<void>>();
  auto fut = done->get_future();
  // The caller blocks until a network thread has run stop(), so close() must not be called on one
  // of those threads. Callbacks may call it, as they run inside executeQueue(). impl_ stays, so a
  // later connect() works.
  asio::post(impl_->executor(), [impl = impl_, done] {
    impl->stop();
    done->set_value();
  });
  fut.wait();
}

void SocketIoClient::emit(const std::string& event, const Value& record) {
  // Encoded on the caller's thread, so the network side does not touch `record`. The generation is
  // also taken at the call, which ties the message to the current attempt.
  auto text = std::make_shared<std::string>(encodeEvent(event, record));
  asio::post(impl_->executor(), [impl = impl_, gen = impl_->generation(), text] { impl->send(gen, text); });
}

bool SocketIoClient::emitJson(const std::string& event, std::string_view jsonText) {
  std::string error;
  Value record = json::decode(jsonText, &error);
  // A failed decode and JSON null both give nil, and the text tells them apart. "null" is sent as
  // the empty record.
  if (record.isNil() && jsonText != "null") {
    coreLog(LogLevel::Error, kLog, "event " + event + " not sent: its record is not JSON (" + jsonFailure(error) + ")");
    return false;
  }
  emit(event, record);
  return true;
}

// An empty handler removes the entry. handlers_ has no lock, so on(), off() and executeQueue()
// belong on one thread.
void SocketIoClient::on(const std::string& event, EventHandler handler) {
  if (handler) handlers_[event] = std::move(handler);
  else handlers_.erase(event);
}

void SocketIoClient::off(const std::string& event) { handlers_.erase(event); }

std::size_t SocketIoClient::executeQueue() {
  std::size_t n = 0;
  // Callbacks may connect, close or even destroy this client. Each callback runs from a copy, and
  // after it only the local reference to the network side is touched: a new attempt, a close or
  // the destructor (which closes) changes the generation and ends the loop. The network threads
  // are held too, so that the network side never outlives them.
  std::shared_ptr<void> worker = worker_;
  std::shared_ptr<Impl> impl = impl_;
  // take() empties the queue in one step, so whatever arrives while the callbacks run waits for
  // the next call.
  for (auto& item : impl->take()) {
    if (item.gen != impl->generation()) break;
    // Events without a handler are counted too.
    ++n;
    switch (item.kind) {
      case Impl::Kind::Connected:
        if (Notice cb = onConnect_) cb();
        break;
      case Impl::Kind::Disconnected:
        if (Notice cb = onDisconnect_) cb();
        break;
      case Impl::Kind::Error:
        if (ErrorCallback cb = onError_) cb(true, item.name);
        break;
      case Impl::Kind::Event: {
        auto it = handlers_.find(item.name);
        if (it != handlers_.end()) {
          EventHandler h = it->second;
          h(item.payload);
        }
        break;
      }
    }
  }
  return n;
}

bool SocketIoClient::waitForQueue(std::chrono::milliseconds timeout) { return impl_->wait(timeout); }

}  // namespace kelmora::platform::net
