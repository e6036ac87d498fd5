#pragma once
// The platform's Socket.IO client: one connection to a Socket.IO v5 server (Engine.IO v4 over a
// WebSocket, "ws://" plain or "wss://" with TLS), speaking events of one structured record.
//
// The network work runs on a background thread shared by every client of the process; nothing
// reaches the caller from there. Connect, disconnect and error notices and incoming events are
// queued and delivered only by executeQueue(), on the thread that calls it, in the order they
// arrived. A closed client delivers nothing further, and close() produces no disconnect notice.
//
// Choices that the game relies on:
// - a failed attempt (bad address, refused, TLS or handshake failure, refused namespace) reaches
//   the error callback of connect() with failed = true and a message;
// - messages emitted while an attempt is under way are held and sent once the connection is up;
//   they are dropped when the attempt fails, and messages emitted while not connecting at all are
//   dropped (with a debug log);
// - on() replaces an earlier handler of the same name, so each event reaches one handler once;
// - a new connect() drops whatever the previous attempt or connection still had queued.
//
// Secure connections verify the server certificate and host name against the system store, or
// against the CA file of the setting "net_ca_file" when that is set.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/Value.h"

namespace kelmora::platform::net {

class SocketIoClient {
 public:
  struct Options {
    // CA certificates (PEM) to trust instead of the system store; empty for the system store.
    std::string caFile;
    // Largest incoming message accepted; a larger one closes the connection.
    std::size_t maxMessageBytes = 16u << 20;
    // How long the TCP, TLS, WebSocket and Socket.IO handshakes may take together.
    std::chrono::milliseconds handshakeTimeout{10000};
  };
  // The options from the settings "net_ca_file" and "net_max_message_bytes".
  static Options optionsFromSettings();

  using ErrorCallback = std::function<void(bool failed, const std::string& message)>;
  using Notice = std::function<void()>;
  using EventHandler = std::function<void(const Value& record)>;

  static std::unique_ptr<SocketIoClient> create(Options options = optionsFromSettings());
  ~SocketIoClient();
  SocketIoClient(const SocketIoClient&) = delete;
  SocketIoClient& operator=(const SocketIoClient&) = delete;

  // Starts an attempt to connect to `url` ("ws://host:port" or "wss://host:port"; the Socket.IO
  // path is "/socket.io/"). Ends any earlier attempt or connection first.
  void connect(const std::string& url, ErrorCallback onError);
  void setOnConnect(Notice cb) { onConnect_ = std::move(cb); }
  void setOnDisconnect(Notice cb) { onDisconnect_ = std::move(cb); }
  // The live state of the network side (it may turn false before the queued notice is delivered).
  bool isConnected() const;
  void close();

  // Sends one event with one record (nil sends the empty record).
  void emit(const std::string& event, const Value& record);
  // The same with the record given as JSON text; text that is not JSON is logged and not sent.
  bool emitJson(const std::string& event, std::string_view jsonText);
  void on(const std::string& event, EventHandler handler);
  void off(const std::string& event);

  // Delivers every pending notice and event on the calling thread; returns how many.
  std::size_t executeQueue();
  // Waits up to `timeout` until something is queued (for tools and tests that have no frame
  // loop); true when something is.
  bool waitForQueue(std::chrono::milliseconds timeout);

 private:
  SocketIoClient() = default;
  class Impl;
  // The network thread outlives the connection's last operation.
  std::shared_ptr<void> worker_;
  std::shared_ptr<Impl> impl_;
  ErrorCallback onError_;
  Notice onConnect_;
  Notice onDisconnect_;
  std::unordered_map<std::string, EventHandler> handlers_;
};

}  // namespace kelmora::platform::net
