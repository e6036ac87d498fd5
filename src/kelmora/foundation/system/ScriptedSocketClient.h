#pragma once
// A socket client that a test scripts in place of the network, keeping the platform client's
// contract (SocketClient.h): what the test makes happen (a connection accepted, refused or
// dropped, an event from the server) is queued and reaches the code only at its next
// executeQueue(), that is in the connection's next pump step. It records what the code did.
//
//   auto socket = std::make_shared<ScriptedSocketClient>();
//   client.setSocketFactory([socket] { return socket; });
//   client.connect();
//   socket->acceptConnection();        // the connect notice, delivered in the next frame
//   socket->deliver("loggedIn", record);

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "kelmora/foundation/system/SocketClient.h"

namespace kelmora {

class ScriptedSocketClient : public SocketClient {
 public:
  struct Message {
    std::string name;
    Value payload;
  };

  // --- what the test makes happen ---
  // The attempt succeeds: connected from now on, the connect notice queued.
  void acceptConnection();
  // The attempt fails: the error (true, message) queued.
  void refuseConnection(const std::string& message);
  // The connection goes down: not connected from now on; the disconnect notice queued unless
  // `notice` is false (a drop the client has not noticed yet).
  void drop(bool notice = true);
  // An event from the server, handed to the handler bound under its name when it is delivered.
  void deliver(const std::string& event, const Value& record);

  // --- what the code did ---
  // Every emit, in order, whether or not a connection was up.
  std::vector<Message> sent;
  // The emits of one name, in order.
  std::vector<Value> sentOf(const std::string& name) const;
  int connects() const { return connects_; }
  int closes() const { return closes_; }
  const std::string& url() const { return url_; }
  bool hasHandler(const std::string& event) const { return handlers_.count(event) > 0; }
  std::size_t handlerCount() const { return handlers_.size(); }

  // --- SocketClient ---
  void connect(const std::string& url, ErrorCallback onError) override;
  void setOnConnect(Notice cb) override { onConnect_ = std::move(cb); }
  void setOnDisconnect(Notice cb) override { onDisconnect_ = std::move(cb); }
  bool isConnected() const override { return connected_; }
  void close() override;
  void emit(const std::string& event, const Value& record) override;
  void on(const std::string& event, EventHandler handler) override;
  std::size_t executeQueue() override;

 private:
  enum class Kind { Connected, Disconnected, Error, Event };
  struct Item {
    Kind kind;
    std::string name;
    Value payload;
  };
  std::deque<Item> queue_;
  std::unordered_map<std::string, EventHandler> handlers_;
  ErrorCallback onError_;
  Notice onConnect_;
  Notice onDisconnect_;
  std::string url_;
  bool connected_ = false;
  int connects_ = 0;
  int closes_ = 0;
  // Moves on with every connect and close, so a queue being delivered stops when a callback
  // starts a new attempt or closes the client.
  unsigned generation_ = 0;
};

}  // namespace kelmora
