#pragma once
// The connection to the game server: one address, a connection attempt that times out, and every
// message framed as an event name with one JSON record. Everything that arrives (the result of an
// attempt, a disconnect, server events) is delivered on the game thread by the pump, an engine
// task that runs one step per frame while an attempt or a connection is live.
//
// One pump step: while not connected and an attempt is being timed, the device time since the
// last count is added to the count, and the attempt is reported as failed ("Connection timed
// out") once the count reaches the timeout; while connected the count is 0; then the socket
// client's queue is delivered. Every connect() times its attempt from zero and from now; after
// that the time of the last count moves only while counting, so the first step that sees a
// connection down counts the whole time since the attempt began: a connection that was up for at
// least the timeout is reported as timed out in that step, before its disconnect notice (the
// game's login reconnects through that report).
//
// While the pump is stopped (before the first connect, after a disconnect notice or disconnect())
// nothing is delivered, handlers are not bound (on() gives false) and messages are dropped
// (emit() gives false); nothing is queued for later.
//
// The debug lines of every message, "<<<" for an incoming and ">>>" for an outgoing one, are
// built only when the logger writes debug lines, and leave out the value of every field that
// carries an account secret, a social-login proof or a push token, at any depth (privateFields);
// the message itself travels unchanged.
//
// Made with create() (the pump holds the connection only weakly and keeps it alive through each
// of its steps, so an owner may drop it from inside a callback).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kelmora/foundation/system/SocketClient.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"
#include "platform/core/Value.h"

namespace kelmora {

class SIOConnection : public Object {
  KEL_CLASS(SIOConnection, "kelmora.system.SIOConnection", Object)
 public:
  // The address taken when the empty address is set: a plain WebSocket on this machine.
  static constexpr const char* URL = "ws://127.0.0.1:8000";
  // Seconds an attempt may take when the owner gives no timeout.
  static constexpr double DEFAULT_CONNECTION_TIMEOUT = 30;
  static constexpr const char* TIMED_OUT = "Connection timed out";

  // The result of an attempt: (false, "") on success, (true, message) on a failure or a timeout.
  using ConnectCallback = std::function<void(bool failed, const std::string& message)>;
  using DisconnectCallback = std::function<void()>;
  using Handler = std::function<void(const Value& record)>;

  // The address as setUrl takes it; the timeout in seconds when it is a number, else 30. The
  // client is the platform's unless one is given.
  static std::shared_ptr<SIOConnection> create(const Value& url = {}, const Value& connectTimeout = {},
                                               std::shared_ptr<SocketClient> client = nullptr);
  SIOConnection(const Value& url, const Value& connectTimeout, std::shared_ptr<SocketClient> client);
  ~SIOConnection() override;

  // Only a text is taken: "" selects URL, any other text becomes the address.
  void setUrl(const Value& url);
  const std::string& getUrl() const { return _url; }
  double getConnectionTimeout() const { return _connectionTimeout; }
  // An empty callback is ignored and the previous one stays. The defaults only log.
  void setOnConnectCb(ConnectCallback cb);
  void setOnDisconnectCb(DisconnectCallback cb);

  bool isConnected() const;
  bool isLoopRunning() const { return _isLoopRun; }

  // Starts an attempt. Each argument, in any order, is offered as the address (a text) and as
  // the connect callback (a callable): connect(url, cb) and connect(cb, url) do the same.
  template <typename... A>
  void connect(A&&... args) {
    (offer(std::forward<A>(args)), ...);
    startAttempt();
  }
  // Closes the socket client and stops the pump.
  void disconnect();

  // Binds the handler for one incoming event; false (and nothing bound) while the pump is stopped.
  bool on(const std::string& event, Handler cb);
  // Sends one message (nil sends the empty record); false (and nothing sent) while the pump is
  // stopped. While an attempt is under way the message goes to the socket client all the same.
  bool emit(const std::string& event, const Value& data = {});

  // The names of the fields whose values the debug lines leave out.
  static const std::vector<std::string>& privateFields();
  // The record as JSON text without those fields' values (a debug line's text).
  static std::string loggableJson(const Value& record);

  // One pump step (the pump's task runs it every frame).
  void pumpStep();

 private:
  template <typename A>
  void offer(A&& a) {
    using T = std::decay_t<A>;
    if constexpr (std::is_convertible_v<T, std::string_view> || std::is_same_v<T, Value>) {
      offerValue(Value(a));
    } else if constexpr (std::is_invocable_v<T, bool, const std::string&>) {
      setOnConnectCb(ConnectCallback(std::forward<A>(a)));
    } else {
      static_assert(sizeof(T) == 0, "connect takes an address and a connect callback");
    }
  }
  // A text sets the address, a function value the connect callback; anything else is ignored.
  void offerValue(const Value& v);
  void startAttempt();
  void startLoop();
  void stopLoop();
  void report(bool failed, const std::string& message);
  void onDisconnectNotice();

  std::string _url;
  double _connectionTimeout = DEFAULT_CONNECTION_TIMEOUT;
  std::shared_ptr<SocketClient> _client;
  TaskPtr _loop;
  bool _isLoopRun = false;
  std::optional<double> _connectionTimeoutTimer;
  double _connectionTimeoutTimerLastUpdate = 0;
  ConnectCallback _onConnectCb;
  DisconnectCallback _onDisconnectCb;
  // Lets the socket client's callbacks tell whether this connection still lives.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kelmora
