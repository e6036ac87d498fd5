#pragma once
// A Socket.IO v5 server (Engine.IO v4, WebSocket transport only) on Boost.Beast.
//
// It accepts WebSocket upgrades on "/socket.io/?EIO=4&transport=websocket", runs the Engine.IO
// handshake and heartbeat, accepts the default namespace "/" and turns every event into one call
// of the application's event handler with the event name and its first argument (nil when the
// event has none). The application answers through its Connection, from any thread.
//
// Transport security: with a certificate and key it speaks TLS only. Without them it serves plain
// WebSocket, which it allows only on a loopback address (development); start() refuses a plain
// server on any other address.
//
// Threads: `threads` threads (0: one per core) run the event loop. Handlers of one connection are
// called one at a time and in order; handlers of different connections may run at once.
//
// Bad input never ends the server: a frame that does not decode gets an "error" event of type
// "InvalidMessage" (its log line names only the byte position and a fixed reason, never the text,
// which may hold a player's secret) and the connection goes on; a message over the size limit, a
// binary message, a namespace other than "/" or silence past the heartbeat closes that connection.
//
// Limits: a connection that the application has not admitted (see Connection::admit) may send
// only messages up to `maxGuestMessageBytes`. Bytes in flight (messages received whose work is
// not finished, answers not yet sent) are counted over all connections; a message that would take
// them past `maxBytesInFlight` is not handled and gets an "error" event of type "ServerBusy".
// When descriptors run out, the accept loop waits and retries instead of spinning.
//
// Each message goes out as one WebSocket frame, and sockets send without delay (no Nagle).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace kelmora::platform::net {

class SocketIoServer {
 public:
  struct Options {
    std::string address = "127.0.0.1";
    std::uint16_t port = 8001;  // 0 picks a free port (see port())
    std::string certFile;       // PEM certificate chain; TLS when both files are set
    std::string keyFile;        // PEM private key
    std::size_t maxMessageBytes = 16u << 20;
    // Largest message of a connection not admitted yet (register and login records are small).
    std::size_t maxGuestMessageBytes = 16u << 10;
    // Budget of bytes in flight over all connections.
    std::size_t maxBytesInFlight = 256u << 20;
    int threads = 0;
    std::chrono::milliseconds pingInterval{25000};
    std::chrono::milliseconds pingTimeout{20000};
    // Time allowed from the TCP accept to the Socket.IO connect.
    std::chrono::milliseconds handshakeTimeout{10000};
  };

  // One client, as the application sees it. emit() and close() may be called from any thread.
  class Connection {
   public:
    virtual ~Connection() = default;
    virtual std::uint64_t id() const = 0;
    virtual std::string remoteAddress() const = 0;
    virtual void emit(std::string_view event, const Value& record) = 0;
    virtual void close() = 0;
    // Lets the connection send messages up to maxMessageBytes (true) or only guest-sized ones
    // (false); it holds from the next message read.
    virtual void admit(bool admitted) = 0;
    // Work on the current message goes on after onEvent returns: the connection reads its next
    // message only once every hold is released, and the message counts against the budget of
    // bytes in flight until then. Taken during onEvent; released from any thread.
    virtual std::shared_ptr<void> hold() = 0;
  };
  using ConnectionPtr = std::shared_ptr<Connection>;

  struct Handlers {
    std::function<void(const ConnectionPtr&)> onConnect;
    std::function<void(const ConnectionPtr&, const std::string& event, const Value& record)> onEvent;
    std::function<void(const ConnectionPtr&)> onDisconnect;
  };

  SocketIoServer(Options options, Handlers handlers);
  ~SocketIoServer();
  SocketIoServer(const SocketIoServer&) = delete;
  SocketIoServer& operator=(const SocketIoServer&) = delete;

  // Binds, listens and starts the threads. False (and the reason) when it cannot.
  bool start(std::string* error = nullptr);
  // The bound port (after start).
  std::uint16_t port() const;
  bool secure() const;
  // Closes every connection and joins the threads. Idempotent.
  void stop();

  // For a server program: block SIGINT and SIGTERM in this thread and the threads it starts
  // later (call first in main), then wait for one of them.
  static void blockStopSignals();
  static int waitForStopSignal();

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelmora::platform::net
