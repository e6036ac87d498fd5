#include "platform/net/SocketIoServer.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/core/CoreLog.h"
#include "platform/core/Json.h"
#include "platform/net/SocketIoCodec.h"
#include "platform/net/TlsGroups.h"
#include "platform/os/Crypto.h"

namespace kelmora::platform::net {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

constexpr const char* kLog = "kelmora.net.SocketIoServer";

// The request target of an Engine.IO WebSocket connection.
bool acceptableTarget(std::string_view target) {
  auto q = target.find('?');
  std::string_view path = target.substr(0, q);
  if (path != "/socket.io/" && path != "/socket.io") return false;
  if (q == std::string_view::npos) return false;
  std::string_view query = target.substr(q + 1);
  bool eio = false, ws = false;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view kv = query.substr(0, amp);
    if (kv == "EIO=4") eio = true;
    if (kv == "transport=websocket") ws = true;
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return eio && ws;
}

// A warning that may repeat many times a second goes out at most once a second, with the count of
// the ones left out since the last.
class Throttle {
 public:
  // The text to log now, or nothing.
  std::optional<std::string> next(const std::string& text) {
    std::lock_guard lock(m_);
    auto now = std::chrono::steady_clock::now();
    ++pending_;
    if (logged_ && now - last_ < std::chrono::seconds(1)) return std::nullopt;
    std::string out = text;
    if (pending_ > 1) out += " (" + std::to_string(pending_) + " times in the last second)";
    logged_ = true;
    last_ = now;
    pending_ = 0;
    return out;
  }

 private:
  std::mutex m_;
  bool logged_ = false;
  std::chrono::steady_clock::time_point last_;
  std::size_t pending_ = 0;
};

// How long the accept loop waits when the process or the system is out of descriptors.
constexpr std::chrono::milliseconds kAcceptBackoff{100};

}  // namespace

class SessionBase : public SocketIoServer::Connection {
 public:
  virtual void start() = 0;
  virtual void forceClose() = 0;
};

class SocketIoServer::Impl {
 public:
  Impl(Options o, Handlers h)
      : options(std::move(o)),
        handlers(std::move(h)),
        io(options.threads > 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency())),
        sslCtx(ssl::context::tls_server),
        acceptStrand(asio::make_strand(io)),
        acceptor(acceptStrand),
        acceptRetry(acceptStrand) {}

  bool start(std::string* error);
  void stop();
  void accept();
  void forget(std::uint64_t id) {
    std::lock_guard lock(m);
    sessions.erase(id);
  }
  // Counts `bytes` of new work against the budget; false (and nothing counted) past it.
  bool reserve(std::size_t bytes) {
    std::size_t before = inFlight.fetch_add(bytes);
    if (before + bytes <= options.maxBytesInFlight) return true;
    inFlight.fetch_sub(bytes);
    return false;
  }
  void warn(Throttle& t, const std::string& text) {
    if (auto line = t.next(text)) coreLog(LogLevel::Warn, kLog, *line);
  }

  Options options;
  Handlers handlers;
  asio::io_context io;
  ssl::context sslCtx;
  bool tls = false;
  asio::strand<asio::io_context::executor_type> acceptStrand;
  tcp::acceptor acceptor;
  asio::steady_timer acceptRetry;
  Throttle acceptWarnings;
  Throttle busyWarnings;
  // Bytes of messages received whose work is not finished, and of answers not yet sent.
  std::atomic<std::size_t> inFlight{0};
  std::vector<std::thread> threads;
  std::atomic<std::uint64_t> nextId{1};
  std::atomic<bool> stopping{false};
  std::uint16_t boundPort = 0;
  std::mutex m;
  std::unordered_map<std::uint64_t, std::weak_ptr<SessionBase>> sessions;
};

namespace {

template <bool Secure>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Secure>> {
  using Ws = std::conditional_t<Secure, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                websocket::stream<beast::tcp_stream>>;

 public:
  Session(SocketIoServer::Impl& server, tcp::socket socket)
      : server_(server),
        id_(server.nextId++),
        ws_(makeWs(server, std::move(socket))),
        timer_(ws_.get_executor()),
        deadline_(ws_.get_executor()) {
    boost::system::error_code ec;
    auto ep = beast::get_lowest_layer(ws_).socket().remote_endpoint(ec);
    if (!ec) remote_ = ep.address().to_string() + ":" + std::to_string(ep.port());
  }

  std::uint64_t id() const override { return id_; }
  std::string remoteAddress() const override { return remote_; }

  void start() override {
    auto self = this->shared_from_this();
    deadline_.expires_after(server_.options.handshakeTimeout);
    deadline_.async_wait([self](boost::system::error_code ec) {
      if (!ec && !self->sioConnected_) self->forceClose();
    });
    asio::dispatch(ws_.get_executor(), [self] {
      if constexpr (Secure) {
        self->ws_.next_layer().async_handshake(ssl::stream_base::server, [self](boost::system::error_code ec) {
          if (ec) return self->finish("TLS handshake failed: " + ec.message());
          self->readRequest();
        });
      } else {
        self->readRequest();
      }
    });
  }

  void emit(std::string_view event, const Value& record) override {
    auto text = std::make_shared<std::string>(encodeEvent(event, record));
    asio::post(ws_.get_executor(), [self = this->shared_from_this(), text] { self->write(text); });
  }

  void close() override {
    asio::post(ws_.get_executor(), [self = this->shared_from_this()] { self->closeGracefully(); });
  }

  void forceClose() override {
    asio::post(ws_.get_executor(), [self = this->shared_from_this()] { self->finish("closed"); });
  }

  void admit(bool admitted) override { admitted_ = admitted; }

  std::shared_ptr<void> hold() override {
    holds_.fetch_add(1);
    return std::shared_ptr<void>(nullptr, [self = this->shared_from_this()](void*) { self->release(); });
  }

 private:
  static Ws makeWs(SocketIoServer::Impl& server, tcp::socket socket) {
    if constexpr (Secure) {
      return Ws(std::move(socket), server.sslCtx);
    } else {
      (void)server;
      return Ws(std::move(socket));
    }
  }

  auto& httpStream() { return ws_.next_layer(); }

  void readRequest() {
    parser_.emplace();
    parser_->header_limit(16 * 1024);
    parser_->body_limit(0);
    http::async_read(httpStream(), httpBuffer_, *parser_,
                     [self = this->shared_from_this()](boost::system::error_code ec, std::size_t) {
                       if (ec) return self->finish("bad HTTP request: " + ec.message());
                       self->onRequest();
                     });
  }

  void onRequest() {
    auto& req = parser_->get();
    if (!websocket::is_upgrade(req) || !acceptableTarget(std::string_view(req.target().data(), req.target().size()))) {
      auto res = std::make_shared<http::response<http::string_body>>(http::status::bad_request, req.version());
      res->set(http::field::content_type, "application/json");
      res->body() = R"({"code":0,"message":"Transport unknown"})";
      res->prepare_payload();
      res->keep_alive(false);
      http::async_write(httpStream(), *res, [self = this->shared_from_this(), res](boost::system::error_code, std::size_t) {
        self->finish("not a Socket.IO WebSocket request");
      });
      return;
    }
    // A message goes out as one frame: split into small ones, a large answer waits on delayed
    // acknowledgements frame after frame.
    ws_.auto_fragment(false);
    websocket::stream_base::timeout t{};
    t.handshake_timeout = server_.options.handshakeTimeout;
    t.idle_timeout = websocket::stream_base::none();
    t.keep_alive_pings = false;
    ws_.set_option(t);
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
      res.set(http::field::server, "korvane");
    }));
    ws_.async_accept(req, [self = this->shared_from_this()](boost::system::error_code ec) {
      if (ec) return self->finish("WebSocket handshake failed: " + ec.message());
      self->onOpen();
    });
  }

  void onOpen() {
    open_ = true;
    std::string sid = platform::base64Encode(platform::randomBytes(15));
    for (auto& c : sid) {
      if (c == '+') c = '-';
      if (c == '/') c = '_';
    }
    sid_ = sid;
    Value hs = Value::record({{"sid", Value(sid)},
                              {"upgrades", Value::table()},
                              {"pingInterval", Value(static_cast<double>(server_.options.pingInterval.count()))},
                              {"pingTimeout", Value(static_cast<double>(server_.options.pingTimeout.count()))},
                              {"maxPayload", Value(static_cast<double>(server_.options.maxMessageBytes))}});
    // An empty "upgrades" table encodes as {}; Engine.IO clients expect a list.
    std::string open = encodeOpen(hs);
    auto pos = open.find("\"upgrades\":{}");
    if (pos != std::string::npos) open.replace(pos, 13, "\"upgrades\":[]");
    write(std::make_shared<std::string>(open));
    schedulePing();
    readNext();
  }

  void schedulePing() {
    timer_.expires_after(server_.options.pingInterval);
    timer_.async_wait([self = this->shared_from_this()](boost::system::error_code ec) {
      if (ec || self->done_) return;
      self->awaitingPong_ = true;
      self->write(std::make_shared<std::string>(encodePing()));
      self->timer_.expires_after(self->server_.options.pingTimeout);
      // The pong cancels this wait and schedules the next ping.
      self->timer_.async_wait([self](boost::system::error_code ec2) {
        if (ec2 || self->done_ || !self->awaitingPong_) return;
        self->finish("heartbeat timed out");
      });
    });
  }

  void readNext() {
    const auto& o = server_.options;
    bool admitted = admitted_;
    ws_.read_message_max(admitted ? o.maxMessageBytes : std::min(o.maxGuestMessageBytes, o.maxMessageBytes));
    ws_.async_read(buffer_, [self = this->shared_from_this(), admitted](boost::system::error_code ec, std::size_t) {
      if (ec) {
        if (ec == websocket::error::message_too_big)
          coreLog(LogLevel::Warn, kLog,
                  std::string(admitted ? "message over the size limit" : "message over the size limit before admission") +
                      " from " + self->remote_ + "; closing");
        return self->finish(ec == websocket::error::closed ? "closed by the client" : "read failed: " + ec.message());
      }
      if (!self->ws_.got_text()) {
        coreLog(LogLevel::Warn, kLog, "binary message from " + self->remote_ + "; closing");
        return self->closeGracefully();
      }
      std::size_t size = self->buffer_.size();
      if (!self->server_.reserve(size)) {
        self->dropBuffer();
        self->server_.warn(self->server_.busyWarnings, "bytes in flight over the budget; refusing messages");
        if (self->sioConnected_) {
          self->write(std::make_shared<std::string>(encodeEvent(
              "error", Value::record({{"type", "ServerBusy"}, {"msg", "the server is busy; try again"}}))));
        }
        return self->readNext();
      }
      std::string text = beast::buffers_to_string(self->buffer_.data());
      self->dropBuffer();
      // The handler's work holds the connection, and its bytes stay counted, until it is done;
      // this callback is a hold of its own.
      self->heldBytes_ = size;
      self->holds_.store(1);
      self->onFrame(text);
      self->release();
    });
  }

  void dropBuffer() {
    buffer_.consume(buffer_.size());
    // A connection that sent one large message does not keep its room between messages.
    if (buffer_.capacity() > (64u << 10)) buffer_.shrink_to_fit();
  }

  // The last hold gone: the message's bytes leave the budget and the next message is read.
  void release() {
    if (holds_.fetch_sub(1) != 1) return;
    asio::dispatch(ws_.get_executor(), [self = this->shared_from_this()] {
      self->server_.inFlight.fetch_sub(self->heldBytes_);
      self->heldBytes_ = 0;
      if (!self->done_ && !self->closing_) self->readNext();
    });
  }

  void onFrame(const std::string& text) {
    std::string error;
    auto frame = decodeFrame(text, &error);
    if (!frame) {
      // The reason is the codec's fixed text and a byte position, never the frame's text.
      coreLog(LogLevel::Warn, kLog, "malformed frame from " + remote_ + ": " + error);
      if (sioConnected_) {
        write(std::make_shared<std::string>(encodeEvent(
            "error", Value::record({{"type", "InvalidMessage"}, {"msg", Value("malformed message: " + error)}}))));
      }
      return;
    }
    switch (frame->eio) {
      case EioType::Pong:
        if (awaitingPong_) {
          awaitingPong_ = false;
          timer_.cancel();
          schedulePing();
        }
        return;
      case EioType::Ping:
        write(std::make_shared<std::string>(encodePong() + frame->text));
        return;
      case EioType::Close:
        return closeGracefully();
      case EioType::Message:
        break;
      default:
        return;
    }
    switch (frame->sio) {
      case SioType::Connect:
        if (frame->nsp != "/") {
          write(std::make_shared<std::string>(encodeConnectError("Invalid namespace", frame->nsp)));
          return;
        }
        if (!sioConnected_) {
          sioConnected_ = true;
          deadline_.cancel();
          write(std::make_shared<std::string>(encodeConnect(Value::record({{"sid", Value(sid_)}}))));
          if (server_.handlers.onConnect) server_.handlers.onConnect(this->shared_from_this());
        }
        return;
      case SioType::Disconnect:
        if (frame->nsp == "/") closeGracefully();
        return;
      case SioType::Event:
        if (!sioConnected_ || frame->nsp != "/") return;
        if (server_.handlers.onEvent) server_.handlers.onEvent(this->shared_from_this(), frame->event, frame->payload);
        return;
      default:
        return;
    }
  }

  void write(std::shared_ptr<std::string> text) {
    if (done_ || closing_ || !open_) return;
    queuedBytes_ += text->size();
    server_.inFlight.fetch_add(text->size());
    // A client that does not read its answers may not make the server hold them without end.
    if (queuedBytes_ > 2 * server_.options.maxMessageBytes + (1u << 20)) {
      coreLog(LogLevel::Warn, kLog, "client " + remote_ + " is not reading; closing");
      return finish("send queue overflow");
    }
    outbox_.push_back(std::move(text));
    if (!writing_) writeNext();
  }

  void writeNext() {
    if (outbox_.empty() || done_) {
      writing_ = false;
      if (closing_ && !done_) sendClose();
      return;
    }
    writing_ = true;
    auto msg = outbox_.front();
    ws_.text(true);
    ws_.async_write(asio::buffer(*msg), [self = this->shared_from_this(), msg](boost::system::error_code ec, std::size_t) {
      if (ec) return self->finish("write failed: " + ec.message());
      // A write that completed while the connection was ending finds its queue emptied by finish.
      if (self->done_ || self->outbox_.empty()) return;
      self->queuedBytes_ -= msg->size();
      self->server_.inFlight.fetch_sub(msg->size());
      self->outbox_.pop_front();
      self->writeNext();
    });
  }

  void closeGracefully() {
    if (done_ || closing_) return;
    if (!open_) return finish("closed");
    closing_ = true;
    if (!writing_) sendClose();
  }

  void sendClose() {
    ws_.async_close(websocket::close_code::normal, [self = this->shared_from_this()](boost::system::error_code) {
      self->finish("closed");
    });
  }

  void finish(const std::string& why) {
    if (done_) return;
    done_ = true;
    coreLog(LogLevel::Debug, kLog, "connection " + std::to_string(id_) + " ended: " + why);
    boost::system::error_code ec;
    timer_.cancel();
    deadline_.cancel();
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws_).socket().close(ec);
    outbox_.clear();
    server_.inFlight.fetch_sub(queuedBytes_);
    queuedBytes_ = 0;
    server_.forget(id_);
    if (sioConnected_ && server_.handlers.onDisconnect) server_.handlers.onDisconnect(this->shared_from_this());
  }

  SocketIoServer::Impl& server_;
  std::uint64_t id_;
  std::string remote_;
  std::string sid_;
  Ws ws_;
  asio::steady_timer timer_;
  asio::steady_timer deadline_;
  beast::flat_buffer httpBuffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<std::string>> outbox_;
  std::size_t queuedBytes_ = 0;
  std::atomic<bool> admitted_{false};
  std::atomic<int> holds_{0};
  std::size_t heldBytes_ = 0;
  bool writing_ = false;
  bool open_ = false;
  bool closing_ = false;
  bool done_ = false;
  bool sioConnected_ = false;
  bool awaitingPong_ = false;
};

}  // namespace

bool SocketIoServer::Impl::start(std::string* error) {
  auto failWith = [&](const std::string& why) {
    if (error) *error = why;
    coreLog(LogLevel::Error, kLog, why);
    return false;
  };
  boost::system::error_code ec;
  auto address = asio::ip::make_address(options.address, ec);
  if (ec) return failWith("bad listen address: " + options.address);
  tls = !options.certFile.empty() && !options.keyFile.empty();
  if (!tls && !address.is_loopback())
    return failWith("refusing plain WebSocket on " + options.address + ": set a TLS certificate and key");
  if (tls) {
    sslCtx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    useTlsGroups(sslCtx);
    sslCtx.use_certificate_chain_file(options.certFile, ec);
    if (ec) return failWith("cannot read TLS certificate " + options.certFile + ": " + ec.message());
    sslCtx.use_private_key_file(options.keyFile, ssl::context::pem, ec);
    if (ec) return failWith("cannot read TLS key " + options.keyFile + ": " + ec.message());
  }
  tcp::endpoint ep(address, options.port);
  acceptor.open(ep.protocol(), ec);
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(ep, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return failWith("cannot listen on " + options.address + ":" + std::to_string(options.port) + ": " + ec.message());
  boundPort = acceptor.local_endpoint().port();
  accept();
  int n = options.threads > 0 ? options.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([this] {
      for (;;) {
        try {
          io.run();
          return;
        } catch (const std::exception& e) {
          coreLog(LogLevel::Error, kLog, std::string("server thread error: ") + e.what());
        }
      }
    });
  }
  return true;
}

void SocketIoServer::Impl::accept() {
  acceptor.async_accept(asio::make_strand(io), [self = this](boost::system::error_code ec, tcp::socket socket) {
    if (self->stopping) return;
    if (!ec) {
      // Answers go out at once rather than waiting for the previous segment's acknowledgement.
      boost::system::error_code optionError;
      socket.set_option(tcp::no_delay(true), optionError);
      std::shared_ptr<SessionBase> s;
      if (self->tls) s = std::make_shared<Session<true>>(*self, std::move(socket));
      else s = std::make_shared<Session<false>>(*self, std::move(socket));
      {
        std::lock_guard lock(self->m);
        self->sessions[s->id()] = s;
      }
      s->start();
    } else if (ec == asio::error::operation_aborted) {
      return;
    } else if (ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system) {
      // The pending connection stays in the backlog and the listener stays readable: retrying at
      // once would spin. Wait for descriptors to come back.
      self->warn(self->acceptWarnings, "accept failed: " + ec.message() + "; retrying every " +
                                           std::to_string(kAcceptBackoff.count()) + " ms");
      self->acceptRetry.expires_after(kAcceptBackoff);
      self->acceptRetry.async_wait([self](boost::system::error_code waitError) {
        if (!waitError && !self->stopping) self->accept();
      });
      return;
    } else {
      self->warn(self->acceptWarnings, "accept failed: " + ec.message());
    }
    self->accept();
  });
}

void SocketIoServer::Impl::stop() {
  if (stopping.exchange(true)) return;
  asio::post(acceptStrand, [this] {
    boost::system::error_code ec;
    acceptor.close(ec);
    acceptRetry.cancel();
  });
  std::vector<std::shared_ptr<SessionBase>> live;
  {
    std::lock_guard lock(m);
    for (auto& [id, w] : sessions)
      if (auto s = w.lock()) live.push_back(s);
  }
  for (auto& s : live) s->forceClose();
  live.clear();
  // Every socket is closed: the loop runs out of work once the cancelled operations complete.
  // A peer stuck in a TLS or close handshake does not hold the shutdown for long.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!threads.empty() && !io.stopped() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  io.stop();
  for (auto& t : threads)
    if (t.joinable()) t.join();
  threads.clear();
}

SocketIoServer::SocketIoServer(Options options, Handlers handlers)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handlers))) {}

SocketIoServer::~SocketIoServer() { stop(); }

bool SocketIoServer::start(std::string* error) { return impl_->start(error); }
namespace {
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}
}  // namespace

void SocketIoServer::blockStopSignals() {
  sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int SocketIoServer::waitForStopSignal() {
  sigset_t set = stopSignals();
  int sig = 0;
  sigwait(&set, &sig);
  return sig;
}

std::uint16_t SocketIoServer::port() const { return impl_->boundPort; }
bool SocketIoServer::secure() const { return impl_->tls; }
void SocketIoServer::stop() {
  if (!impl_) return;
  impl_->stop();
}

}  // namespace kelmora::platform::net
