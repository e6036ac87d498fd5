// The platform client against the platform server on loopback: plain and TLS, events both ways,
// failed attempts, and bad input that must end one connection and nothing else.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <fcntl.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <regex>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/CoreLog.h"
#include "platform/core/Json.h"
#include "platform/net/SocketIoClient.h"
#include "platform/net/SocketIoCodec.h"
#include "platform/net/SocketIoServer.h"
#include "platform/net/TestNet.h"

using namespace kelmora;
using namespace kelmora::platform::net;
using namespace std::chrono_literals;

namespace {

// A server that answers every event "x" with "x.echo" carrying the same record, and counts
// connects and disconnects.
struct EchoServer {
  explicit EchoServer(SocketIoServer::Options o = {}) {
    o.port = 0;
    o.threads = 2;
    SocketIoServer::Handlers h;
    h.onConnect = [this](const SocketIoServer::ConnectionPtr&) { ++connects; };
    h.onDisconnect = [this](const SocketIoServer::ConnectionPtr&) { ++disconnects; };
    h.onEvent = [this](const SocketIoServer::ConnectionPtr& c, const std::string& ev, const Value& rec) {
      {
        std::lock_guard lock(m);
        events.push_back(ev);
      }
      if (ev == "bye") return c->close();
      if (ev == "admit") c->admit(true);
      if (ev == "hold") {
        std::lock_guard lock(m);
        holds.push_back(c->hold());
        return c->emit("held", Value::table());
      }
      c->emit(ev + ".echo", rec);
    };
    server = std::make_unique<SocketIoServer>(o, std::move(h));
    std::string error;
    started = server->start(&error);
    EXPECT_TRUE(started) << error;
  }
  // The server stops before the members its handlers write to go away.
  ~EchoServer() { server.reset(); }
  std::string url(bool tls = false) const { return (tls ? "wss://127.0.0.1:" : "ws://127.0.0.1:") + std::to_string(server->port()); }

  std::unique_ptr<SocketIoServer> server;
  bool started = false;
  std::atomic<int> connects{0};
  std::atomic<int> disconnects{0};
  std::mutex m;
  std::vector<std::string> events;
  std::vector<std::shared_ptr<void>> holds;
};

// Every line logged while it lives, from any thread.
struct LogLines {
  LogLines() {
    tap = addLogTap([this](LogLevel, std::string_view logger, std::string_view message) {
      std::lock_guard lock(m);
      lines.push_back(std::string(logger) + ": " + std::string(message));
    });
  }
  ~LogLines() { removeLogTap(tap); }
  std::size_t count(const std::string& text) {
    std::lock_guard lock(m);
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }
  std::vector<std::string> matching(const std::string& text) {
    std::lock_guard lock(m);
    std::vector<std::string> out;
    for (auto& l : lines)
      if (l.find(text) != std::string::npos) out.push_back(l);
    return out;
  }
  std::size_t longest() {
    std::lock_guard lock(m);
    std::size_t n = 0;
    for (auto& l : lines) n = std::max(n, l.size());
    return n;
  }
  int tap = 0;
  std::mutex m;
  std::vector<std::string> lines;
};

struct Probe {
  int connected = 0;
  int disconnected = 0;
  std::vector<std::string> errors;
  std::vector<Value> echoes;
  void attach(SocketIoClient& c) {
    c.setOnConnect([this] { ++connected; });
    c.setOnDisconnect([this] { ++disconnected; });
    c.on("ping.echo", [this](const Value& r) { echoes.push_back(r); });
  }
  SocketIoClient::ErrorCallback onError() {
    return [this](bool failed, const std::string& msg) {
      EXPECT_TRUE(failed);
      errors.push_back(msg);
    };
  }
};

}  // namespace

TEST(SocketIoLoopback, PlainEventsBothWaysAndHeldMessages) {
  EchoServer s;
  auto c = SocketIoClient::create();
  Probe p;
  p.attach(*c);
  c->connect(s.url(), p.onError());
  // Sent while the attempt is under way: held and delivered once connected.
  c->emit("ping", Value::record({{"n", 1}}));
  ASSERT_TRUE(test::pumpUntil(*c, [&] { return p.echoes.size() == 1; }));
  EXPECT_EQ(p.connected, 1);
  EXPECT_TRUE(c->isConnected());
  EXPECT_EQ(p.echoes[0]["n"].asNumber(), 1);
  ASSERT_TRUE(c->emitJson("ping", R"({"text":"h\u00e9","list":[1,2]})"));
  ASSERT_TRUE(test::pumpUntil(*c, [&] { return p.echoes.size() == 2; }));
  EXPECT_EQ(p.echoes[1]["text"].asString(), "h\xc3\xa9");
  EXPECT_EQ(p.echoes[1]["list"][2].asNumber(), 2);
  EXPECT_FALSE(c->emitJson("ping", "{broken"));

  // A handler bound again replaces the first: one delivery per event.
  int second = 0;
  c->on("ping.echo", [&](const Value&) { ++second; });
  c->emit("ping", Value());
  ASSERT_TRUE(test::pumpUntil(*c, [&] { return second == 1; }));
  EXPECT_EQ(p.echoes.size(), 2u);
}

TEST(SocketIoLoopback, ServerCloseIsADisconnectAndCloseDeliversNothing) {
  EchoServer s;
  auto c = SocketIoClient::create();
  Probe p;
  p.attach(*c);
  c->connect(s.url(), p.onError());
  ASSERT_TRUE(test::pumpUntil(*c, [&] { return p.connected == 1; }));
  c->emit("bye", Value());
  ASSERT_TRUE(test::pumpUntil(*c, [&] { return p.disconnected == 1; }));
  EXPECT_FALSE(c->isConnected());
  EXPECT_TRUE(p.errors.empty());

  // Reconnect on the same client, then close: no notice comes after close.
  c->connect(s.url(), p.onError());
  ASSERT_TRUE(test::pumpUntil(*c, [&] { return p.connected == 2; }));
  c->emit("ping", Value());
  c->close();
  EXPECT_FALSE(test::pumpUntil(*c, [&] { return p.disconnected > 1 || !p.echoes.empty(); }, 200ms));
  // Messages after close are dropped.
  c->emit("ping", Value());
  EXPECT_EQ(c->executeQueue(), 0u);
}

TEST(SocketIoLoopback, AnOwnerMayDropTheClientInsideItsCallbacks) {
  EchoServer s;
  // Dropped in the disconnect notice, as an owner that clears its connection on a disconnect does.
  auto c = SocketIoClient::create();
  SocketIoClient* raw = c.get();
  bool connected = false;
  c->setOnConnect([&] { connected = true; });
  c->setOnDisconnect([&] { c.reset(); });
  c->connect(s.url(), [](bool, const std::string&) {});
  ASSERT_TRUE(test::pumpUntil(*raw, [&] { return connected; }));
  c->emit("bye", Value());
  // The queue is delivered by hand here: the pump helper would touch the gone client.
  auto until = std::chrono::steady_clock::now() + 10s;
  while (c && std::chrono::steady_clock::now() < until) {
    raw->waitForQueue(100ms);
    raw->executeQueue();
  }
  EXPECT_FALSE(c);

  // Dropped in an event handler, with more events queued behind it.
  auto d = SocketIoClient::create();
  SocketIoClient* rawD = d.get();
  int handled = 0;
  d->on("ping.echo", [&](const Value&) {
    ++handled;
    d.reset();
  });
  d->connect(s.url(), [](bool, const std::string&) {});
  for (int i = 0; i < 5; ++i) d->emit("ping", Value());
  until = std::chrono::steady_clock::now() + 10s;
  while (d && std::chrono::steady_clock::now() < until) {
    rawD->waitForQueue(100ms);
    rawD->executeQueue();
  }
  EXPECT_FALSE(d);
  EXPECT_EQ(handled, 1);
}

TEST(SocketIoLoopback, FailedAttemptsReachTheErrorCallback) {
  // A port with nothing listening: take one from a server that has gone.
  std::uint16_t deadPort;
  {
    EchoServer gone;
    deadPort = gone.server->port();
  }
  const std::string urls[] = {
      "ws://127.0.0.1:" + std::to_string(deadPort),  // refused
      "http://127.0.0.1:1",                            // not a WebSocket address
      "ws://:80",                                      // no host
      "ws://127.0.0.1:port",                           // bad port
  };
  for (const auto& url : urls) {
    auto c = SocketIoClient::create();
    Probe p;
    p.attach(*c);
    c->connect(url, p.onError());
    ASSERT_TRUE(test::pumpUntil(*c, [&] { return !p.errors.empty(); })) << url;
    EXPECT_EQ(p.connected, 0) << url;
    EXPECT_EQ(p.errors.size(), 1u) << url;
    EXPECT_FALSE(c->isConnected());
  }
}

TEST(SocketIoLoopback, TlsVerifiesTheServerCertificate) {
  test::ScratchDir dir;
  ASSERT_TRUE(test::writeSelfSignedCert(dir.file("cert.pem"), dir.file("key.pem")));
  SocketIoServer::Options o;
  o.certFile = dir.file("cert.pem");
  o.keyFile = dir.file("key.pem");
  EchoServer s(o);
  ASSERT_TRUE(s.server->secure());

  // Trusted through the CA file: connects and talks.
  SocketIoClient::Options trusted;
  trusted.caFile = dir.file("cert.pem");
  auto c = SocketIoClient::create(trusted);
  Probe p;
  p.attach(*c);
  c->connect(s.url(true), p.onError());
  c->emit("ping", Value::record({{"secure", true}}));
  ASSERT_TRUE(test::pumpUntil(*c, [&] { return p.echoes.size() == 1 || !p.errors.empty(); }));
  ASSERT_TRUE(p.errors.empty()) << p.errors[0];
  EXPECT_TRUE(p.echoes[0]["secure"].asBool());

  // The system store does not know the certificate: the attempt fails.
  auto untrusted = SocketIoClient::create(SocketIoClient::Options{});
  Probe q;
  q.attach(*untrusted);
  untrusted->connect(s.url(true), q.onError());
  ASSERT_TRUE(test::pumpUntil(*untrusted, [&] { return !q.errors.empty() || q.connected; }));
  EXPECT_EQ(q.connected, 0);
  EXPECT_NE(q.errors[0].find("TLS"), std::string::npos) << q.errors[0];

  // A plain client cannot talk to the TLS server.
  auto plain = SocketIoClient::create();
  Probe r;
  r.attach(*plain);
  plain->connect(s.url(false), r.onError());
  ASSERT_TRUE(test::pumpUntil(*plain, [&] { return !r.errors.empty() || r.connected; }));
  EXPECT_EQ(r.connected, 0);
}

// The groups a handshake settles on, seen from a bare OpenSSL end on loopback. An OpenSSL client
// offers its key share on its first group and the server takes it, so the client's order decides;
// the bare listener puts P-384 first, as some hosts' OpenSSL settings do.
TEST(SocketIoLoopback, TlsOffersX25519FirstAndKeepsTheNistCurves) {
  namespace ssl = boost::asio::ssl;
  using tcp = boost::asio::ip::tcp;
  test::ScratchDir dir;
  const std::string cert = dir.file("cert.pem"), key = dir.file("key.pem");
  ASSERT_TRUE(test::writeSelfSignedCert(cert, key));

  {
    boost::asio::io_context io;
    ssl::context context(ssl::context::tls_server);
    context.use_certificate_chain_file(cert);
    context.use_private_key_file(key, ssl::context::pem);
    ASSERT_EQ(SSL_CTX_set1_groups_list(context.native_handle(), "P-384:P-521:P-256:X25519"), 1);
    tcp::acceptor acceptor(io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    tcp::socket socket(io);
    ssl::stream<tcp::socket&> stream(socket, context);
    std::atomic<int> group{0};
    acceptor.async_accept(socket, [&](boost::system::error_code ec) {
      if (ec) return;
      stream.async_handshake(ssl::stream_base::server, [&](boost::system::error_code hec) {
        group = hec ? -1 : SSL_get_negotiated_group(stream.native_handle());
        boost::system::error_code ignored;
        socket.close(ignored);
      });
    });
    std::thread listener([&] { io.run_for(10s); });
    SocketIoClient::Options trusted;
    trusted.caFile = cert;
    auto client = SocketIoClient::create(trusted);
    Probe p;
    p.attach(*client);
    client->connect("wss://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()), p.onError());
    EXPECT_TRUE(test::pumpUntil(*client, [&] { return group != 0; }));
    listener.join();
    EXPECT_EQ(group, NID_X25519) << "the client offered " << OBJ_nid2sn(group);
  }

  // The server still speaks with a client that knows only a NIST curve.
  SocketIoServer::Options o;
  o.certFile = cert;
  o.keyFile = key;
  EchoServer server(o);
  ASSERT_TRUE(server.started);
  for (auto [groups, expected] : {std::pair{"P-256", NID_X9_62_prime256v1}, std::pair{"X25519", NID_X25519}}) {
    boost::asio::io_context io;
    ssl::context context(ssl::context::tls_client);
    ASSERT_EQ(SSL_CTX_set1_groups_list(context.native_handle(), groups), 1);
    tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), server.server->port()), ec);
    ASSERT_FALSE(ec) << ec.message();
    ssl::stream<tcp::socket&> stream(socket, context);
    stream.handshake(ssl::stream_base::client, ec);
    ASSERT_FALSE(ec) << groups << ": " << ec.message();
    EXPECT_EQ(SSL_get_negotiated_group(stream.native_handle()), expected) << groups;
    socket.close(ec);
  }
}

TEST(SocketIoLoopback, PlainServerOnlyOnLoopback) {
  SocketIoServer::Options o;
  o.address = "0.0.0.0";
  o.port = 0;
  SocketIoServer s(o, {});
  std::string error;
  EXPECT_FALSE(s.start(&error));
  EXPECT_NE(error.find("TLS"), std::string::npos);
}

namespace {

// A raw WebSocket peer that sends whatever frames a test wants.
struct RawPeer {
  boost::asio::io_context io;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws{io};
  bool open(std::uint16_t port, const std::string& target = "/socket.io/?EIO=4&transport=websocket") {
    boost::system::error_code ec;
    ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
    if (ec) return false;
    ws.handshake("127.0.0.1", target, ec);
    return !ec;
  }
  // Opens and joins the default namespace.
  bool join(std::uint16_t port) {
    if (!open(port)) return false;
    read();
    send("40");
    return read().substr(0, 2) == "40";
  }
  std::string read() {
    boost::beast::flat_buffer b;
    boost::system::error_code ec;
    ws.read(b, ec);
    if (ec) return "<closed>";
    return boost::beast::buffers_to_string(b.data());
  }
  void send(const std::string& text, bool binary = false) {
    boost::system::error_code ec;
    ws.binary(binary);
    ws.write(boost::asio::buffer(text), ec);
  }
};

}  // namespace

TEST(SocketIoLoopback, BadFramesGetAnErrorOrAClosedConnection) {
  SocketIoServer::Options o;
  o.maxMessageBytes = 1024;
  EchoServer s(o);

  RawPeer bad;
  ASSERT_TRUE(bad.open(s.server->port()));
  EXPECT_EQ(bad.read().substr(0, 1), "0");  // the Engine.IO handshake
  bad.send("40");
  EXPECT_EQ(bad.read().substr(0, 2), "40");
  // Malformed frames: an "error" event each, and the connection goes on.
  for (const char* f : {"42[\"a\",{]", "4", "9zz", "42[7]", "45-[\"x\"]"}) {
    bad.send(f);
    auto reply = decodeFrame(bad.read());
    ASSERT_TRUE(reply) << f;
    EXPECT_EQ(reply->event, "error") << f;
    EXPECT_EQ(reply->payload["type"].asString(), "InvalidMessage") << f;
  }
  bad.send(R"(42["ok",{"still":true}])");
  auto echo = decodeFrame(bad.read());
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->event, "ok.echo");
  // Over the size limit: the connection is closed.
  bad.send("42[\"big\",{\"x\":\"" + std::string(2000, 'a') + "\"}]");
  EXPECT_EQ(bad.read(), "<closed>");

  // Binary messages close too.
  RawPeer bin;
  ASSERT_TRUE(bin.open(s.server->port()));
  bin.read();
  bin.send("40");
  bin.read();
  bin.send("\x01\x02", true);
  EXPECT_EQ(bin.read(), "<closed>");

  // Other namespaces are refused; polling and other paths are not upgraded.
  RawPeer nsp;
  ASSERT_TRUE(nsp.open(s.server->port()));
  nsp.read();
  nsp.send("40/admin,");
  EXPECT_EQ(nsp.read().substr(0, 9), "44/admin,");
  RawPeer polling;
  EXPECT_FALSE(polling.open(s.server->port(), "/socket.io/?EIO=4&transport=polling"));
  RawPeer other;
  EXPECT_FALSE(other.open(s.server->port(), "/elsewhere"));

  // The server still serves a well-behaved client.
  auto c = SocketIoClient::create();
  Probe p;
  p.attach(*c);
  c->connect(s.url(), p.onError());
  c->emit("ping", Value::record({{"n", 5}}));
  ASSERT_TRUE(test::pumpUntil(*c, [&] { return p.echoes.size() == 1; }));
}

TEST(SocketIoLoopback, HeartbeatKeepsAQuietConnectionAndDropsADeadOne) {
  SocketIoServer::Options o;
  o.pingInterval = 100ms;
  o.pingTimeout = 400ms;
  EchoServer s(o);
  auto c = SocketIoClient::create();
  Probe p;
  p.attach(*c);
  c->connect(s.url(), p.onError());
  ASSERT_TRUE(test::pumpUntil(*c, [&] { return p.connected == 1; }));
  // Several ping rounds pass while the client answers them on its network thread.
  EXPECT_FALSE(test::pumpUntil(*c, [&] { return p.disconnected > 0; }, 700ms));

  // A peer that never answers the pings is dropped.
  RawPeer mute;
  ASSERT_TRUE(mute.open(s.server->port()));
  mute.read();
  mute.send("40");
  mute.read();
  std::string got;
  while ((got = mute.read()) == "2") {
  }
  EXPECT_EQ(got, "<closed>");
}

TEST(SocketIoLoopback, HeartbeatFiguresOutOfRangeFallBackToTheDefaults) {
  namespace ws = boost::beast::websocket;
  // A server whose handshake carries figures no heartbeat can use, then one event.
  for (const char* figures : {R"("pingInterval":1e300,"pingTimeout":1e300)", R"("pingInterval":-5,"pingTimeout":-5)",
                              R"("pingInterval":"soon","pingTimeout":null)"}) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    std::uint16_t port = acceptor.local_endpoint().port();
    std::thread server([&] {
      boost::system::error_code ec;
      ws::stream<boost::asio::ip::tcp::socket> s(io);
      acceptor.accept(s.next_layer(), ec);
      if (ec) return;
      s.accept(ec);
      if (ec) return;
      s.text(true);
      s.write(boost::asio::buffer(std::string(R"(0{"sid":"s","upgrades":[],)") + figures + "}"), ec);
      boost::beast::flat_buffer b;
      s.read(b, ec);  // the client's Socket.IO connect
      s.write(boost::asio::buffer(std::string(R"(40{"sid":"x"})")), ec);
      s.write(boost::asio::buffer(std::string(R"(42["hello",{}])")), ec);
      b.consume(b.size());
      s.read(b, ec);  // until the client goes
    });
    auto c = SocketIoClient::create();
    Probe p;
    p.attach(*c);
    int hellos = 0;
    c->on("hello", [&](const Value&) { ++hellos; });
    c->connect("ws://127.0.0.1:" + std::to_string(port), p.onError());
    EXPECT_TRUE(test::pumpUntil(*c, [&] { return hellos == 1; })) << figures;
    // Still connected a little later: no heartbeat timer fired at once.
    EXPECT_FALSE(test::pumpUntil(*c, [&] { return p.disconnected > 0; }, 200ms)) << figures;
    EXPECT_TRUE(c->isConnected()) << figures;
    c->close();
    c.reset();
    server.join();
  }
}

TEST(SocketIoLoopback, UndecodableFramesAreLoggedByPositionAndAFixedReasonOnly) {
  const std::string secret = "5ec7e75ec7e75ec7e75ec7e75ec7e75e";
  SocketIoServer::Options o;
  o.maxGuestMessageBytes = 2u << 20;
  EchoServer s(o);
  LogLines log;
  RawPeer peer;
  ASSERT_TRUE(peer.join(s.server->port()));
  // Broken logins that carry the secret, and a huge unterminated string.
  const std::string frames[] = {
      R"(42["login",{"userid":"u1","secret":")" + secret,
      R"(42["login",{"userid":"u1","secret":")" + secret + R"(" "x":1}])",
      R"(42["login",{"secret":")" + secret + R"(",}])",
      R"(42["push",{"data":")" + std::string(1u << 20, 'Q'),
  };
  for (const auto& f : frames) {
    peer.send(f);
    auto reply = decodeFrame(peer.read());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->payload["type"].asString(), "InvalidMessage");
    std::string msg = reply->payload["msg"].asString();
    EXPECT_EQ(msg.find(secret), std::string::npos) << msg;
    EXPECT_NE(msg.find("at byte "), std::string::npos) << msg;
  }
  EXPECT_EQ(log.count("malformed frame"), 4u);
  EXPECT_EQ(log.count(secret), 0u);
  EXPECT_EQ(log.count("QQQQ"), 0u);
  EXPECT_LT(log.longest(), 400u);
  // The position counts from the frame's start: the stray "]" is its ninth byte.
  std::string why;
  EXPECT_FALSE(decodeFrame(R"(42["a",{]})", &why));
  EXPECT_TRUE(why == "invalid JSON at byte 8" || why == "invalid JSON at byte 9") << why;

  // The client's refusal of a record that is not JSON keeps the text out of the log too.
  auto c = SocketIoClient::create();
  EXPECT_FALSE(c->emitJson("login", R"({"secret":")" + secret));
  EXPECT_EQ(log.count(secret), 0u);
}

TEST(SocketIoLoopback, GuestsSendOnlySmallMessagesUntilAdmitted) {
  SocketIoServer::Options o;
  o.maxGuestMessageBytes = 1024;
  o.maxMessageBytes = 64 * 1024;
  EchoServer s(o);
  const std::string big = "42[\"x\",{\"d\":\"" + std::string(4096, 'a') + "\"}]";
  RawPeer guest, other, admitted;
  for (RawPeer* p : {&guest, &other, &admitted}) ASSERT_TRUE(p->join(s.server->port()));
  guest.send(R"(42["small",{}])");
  EXPECT_EQ(decodeFrame(guest.read())->event, "small.echo");
  guest.send(big);
  EXPECT_EQ(guest.read(), "<closed>");
  // Only that connection ended.
  other.send(R"(42["still",{}])");
  EXPECT_EQ(decodeFrame(other.read())->event, "still.echo");
  admitted.send(R"(42["admit",{}])");
  EXPECT_EQ(decodeFrame(admitted.read())->event, "admit.echo");
  admitted.send(big);
  auto echo = decodeFrame(admitted.read());
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->payload["d"].asString().size(), 4096u);
}

TEST(SocketIoLoopback, HeldWorkWaitsForItsReleaseAndCountsAgainstTheBudget) {
  SocketIoServer::Options o;
  o.maxGuestMessageBytes = 1u << 20;
  o.maxBytesInFlight = 64 * 1024;
  EchoServer s(o);
  const std::string payload(40 * 1024, 'h');
  RawPeer a, b;
  ASSERT_TRUE(a.join(s.server->port()));
  ASSERT_TRUE(b.join(s.server->port()));
  a.send("42[\"hold\",{\"d\":\"" + payload + "\"}]");
  EXPECT_EQ(decodeFrame(a.read())->event, "held");
  // A's next call waits for the hold; B's large call finds the budget spent.
  a.send(R"(42["next",{}])");
  const std::string large = "42[\"x\",{\"d\":\"" + payload + "\"}]";
  b.send(large);
  auto busy = decodeFrame(b.read());
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->event, "error");
  EXPECT_EQ(busy->payload["type"].asString(), "ServerBusy");
  b.send(R"(42["small",{}])");
  EXPECT_EQ(decodeFrame(b.read())->event, "small.echo");
  {
    std::lock_guard lock(s.m);
    EXPECT_EQ(std::count(s.events.begin(), s.events.end(), "next"), 0);
    s.holds.clear();
  }
  EXPECT_EQ(decodeFrame(a.read())->event, "next.echo");
  b.send(large);
  EXPECT_EQ(decodeFrame(b.read())->event, "x.echo");
}

TEST(SocketIoLoopback, RunningOutOfDescriptorsWaitsAndServesOnceTheyReturn) {
  EchoServer s;
  LogLines log;
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  std::size_t open = 0;
  for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, ++open;
  rlimit low = old;
  low.rlim_cur = std::min<rlim_t>(old.rlim_cur, open + 64);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  RawPeer peer;  // its event loop's descriptors first
  peer.ws.next_layer().open(boost::asio::ip::tcp::v4());
  // Every descriptor taken: the server has none left for the peer's connection.
  std::vector<int> fillers;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
  boost::system::error_code ec;
  peer.ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), s.server->port()}, ec);
  ASSERT_FALSE(ec) << ec.message();
  // One line a second, and the second one tells how often accept was tried meanwhile: a few
  // times, not the thousands of a loop that retries at once.
  auto until = std::chrono::steady_clock::now() + 10s;
  while (log.count("accept failed") < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  auto lines = log.matching("accept failed");
  for (int fd : fillers) ::close(fd);
  ASSERT_EQ(lines.size(), 2u);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(lines[1], m, std::regex("\\((\\d+) times in the last second\\)"))) << lines[1];
  EXPECT_LE(std::stoi(m[1]), 20) << lines[1];
  setrlimit(RLIMIT_NOFILE, &old);

  // Descriptors back: the waiting peer is served, and so is a new client.
  peer.ws.handshake("127.0.0.1", "/socket.io/?EIO=4&transport=websocket", ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(peer.read().substr(0, 1), "0");
  peer.send("40");
  EXPECT_EQ(peer.read().substr(0, 2), "40");
  auto c = SocketIoClient::create();
  Probe p;
  p.attach(*c);
  c->connect(s.url(), p.onError());
  c->emit("ping", Value::record({{"n", 1}}));
  EXPECT_TRUE(test::pumpUntil(*c, [&] { return p.echoes.size() == 1; }));
}
