#pragma once
// What the framework needs of a Socket.IO client, as one small interface: the connection wrapper
// (SIOConnection) speaks to it, the platform's client implements it, and tests script it
// (ScriptedSocketClient).
//
// The contract is the platform client's (platform/net/SocketIoClient.h):
// - connect, disconnect and error notices and incoming events are delivered only inside
//   executeQueue(), in the order they arrived;
// - a failed attempt reaches connect()'s error callback with failed = true and a message;
// - on() replaces an earlier handler of the same name;
// - emits made while an attempt is under way are held until the connection is up;
// - a closed client delivers nothing further, and close() gives no disconnect notice.
// Records travel as structured JSON records; an event's record is nil when it carried none.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Value.h"

namespace kelmora {

class SocketClient {
 public:
  using ErrorCallback = std::function<void(bool failed, const std::string& message)>;
  using Notice = std::function<void()>;
  using EventHandler = std::function<void(const Value& record)>;

  virtual ~SocketClient() = default;

  virtual void connect(const std::string& url, ErrorCallback onError) = 0;
  virtual void setOnConnect(Notice cb) = 0;
  virtual void setOnDisconnect(Notice cb) = 0;
  virtual bool isConnected() const = 0;
  virtual void close() = 0;
  virtual void emit(const std::string& event, const Value& record) = 0;
  virtual void on(const std::string& event, EventHandler handler) = 0;
  // Delivers what is pending; returns how many notices and events it delivered.
  virtual std::size_t executeQueue() = 0;
  // Waits up to `timeout` until something is pending (for tools and tests that pace their frames
  // by the network); true when something is. A client without a network answers at once.
  virtual bool waitForQueue(std::chrono::milliseconds /*timeout*/) { return false; }

  // The platform's client, with the options of the settings. Its network side is made at the
  // first connect(), so a client that never connects costs nothing.
  static std::shared_ptr<SocketClient> platform();
};

using SocketClientFactory = std::function<std::shared_ptr<SocketClient>()>;

}  // namespace kelmora
