/*
 * Runs connection attempts over a SocketClient and passes their results, disconnects and events on
 * to callbacks. connect() takes its arguments through offer(), then startAttempt() arms the timer,
 * starts the pump task and hands the address to the client. From then on pumpStep() does the work:
 * it checks the timeout and empties the client's queue, whose callbacks come back through
 * report(), onDisconnectNotice() and the wrappers bound by on(). _isLoopRun is the state shared by
 * all this, and on() and emit() refuse to work while it is false.
 */
#include "kelmora/foundation/system/SIOConnection.h"

#include <algorithm>
#include <utility>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.system.SIOConnection");

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Names are compared exactly, case included, and a key that is not a string is never private.
bool isPrivate(const Value& key) {
  if (!key.isString()) return false;
  const auto& names = SIOConnection::privateFields();
  return std::find(names.begin(), names.end(), key.asString()) != names.end();
}

// A copy of the record without the private fields, tables copied only as deep as they go (a
// record that refers to itself is cut where it comes round again).
Value withoutPrivateFields(const Value& v, int depth) {
  if (!v.isTable() || depth > json::kMaxDepth) return v;
  Value out = Value::table();
  Table& copy = *out.tablePtr();
  v.tablePtr()->forEach([&](const Value& key, const Value& value) {
    // The whole entry goes, name and value, so a table stored under such a name is left out with
    // all it holds.
    if (isPrivate(key)) return;
    copy.set(key, withoutPrivateFields(value, depth + 1));
  });
  return out;
}

// What a handler receives: the record as decoded. A payload carried as JSON text is decoded; one
// that is no record is absent.
Value decodedRecord(const Value& payload) {
  // A string payload such as "{\"id\":7}" reaches the handler as a table. Text that decodes to a
  // plain number, or any other payload that is no table, gives nil, and the handler is still
  // called.
  if (payload.isTable()) return payload;
  if (payload.isString()) {
    Value decoded = json::decode(payload.asString());
    if (decoded.isTable()) return decoded;
  }
  return {};
}
}  // namespace

const std::vector<std::string>& SIOConnection::privateFields() {
  // The account secret; the proofs a social network gives of its login; the push token.
  static const std::vector<std::string> names = {"secret",     "token",        "proof",     "access_token",
                                                 "accessToken", "auth_token",  "authToken", "id_token",
                                                 "idToken",     "password"};
  return names;
}

std::string SIOConnection::loggableJson(const Value& record) { return json::encode(withoutPrivateFields(record, 0)); }

std::shared_ptr<SIOConnection> SIOConnection::create(const Value& url, const Value& connectTimeout,
                                                     std::shared_ptr<SocketClient> client) {
  return std::make_shared<SIOConnection>(url, connectTimeout, std::move(client));
}

SIOConnection::SIOConnection(const Value& url, const Value& connectTimeout, std::shared_ptr<SocketClient> client)
    : _client(client ? std::move(client) : SocketClient::platform()) {
  if (connectTimeout.isNumber()) _connectionTimeout = connectTimeout.asNumber();
  _onConnectCb = [](bool, const std::string&) { log->info("Default connection callback"); };
  _onDisconnectCb = [] { log->info("Default disconnect callback"); };
  setUrl(url);
}

SIOConnection::~SIOConnection() {
  if (_loop) _loop->stop();
}

void SIOConnection::setUrl(const Value& url) {
  if (!url.isString()) return;
  _url = url.asString().empty() ? URL : url.asString();
}

void SIOConnection::offerValue(const Value& v) {
  setUrl(v);
  if (v.isFunction()) {
    Value fn = v;
    setOnConnectCb([fn](bool failed, const std::string& message) {
      // A script function gets nil as its message on success, where a native callback gets an
      // empty string.
      fn.call({Value(failed), failed ? Value(message) : Value()});
    });
  }
}

void SIOConnection::setOnConnectCb(ConnectCallback cb) {
  if (cb) _onConnectCb = std::move(cb);
}

void SIOConnection::setOnDisconnectCb(DisconnectCallback cb) {
  if (cb) _onDisconnectCb = std::move(cb);
}

bool SIOConnection::isConnected() const { return _client && _client->isConnected(); }

void SIOConnection::startAttempt() {
  // The pump has to run for any result to arrive, and the timer is set before the client begins to
  // connect.
  startLoop();
  if (!_client) return;
  // The client is shared and may outlive this object. The callbacks hold a raw `this`, so each
  // first checks that _alive still exists.
  std::weak_ptr<bool> alive = _alive;
  _client->setOnConnect([this, alive] {
    if (alive.lock()) report(false, {});
  });
  _client->setOnDisconnect([this, alive] {
    if (alive.lock()) onDisconnectNotice();
  });
  _client->connect(_url, [this, alive](bool failed, const std::string& message) {
    // Only failures are taken from here. Success comes through setOnConnect, so it is not reported
    // twice.
    if (alive.lock() && failed) report(true, message);
  });
}

void SIOConnection::disconnect() {
  if (!_client) return;
  _client->close();
  stopLoop();
}

bool SIOConnection::on(const std::string& event, Handler cb) {
  if (!_client) return false;
  if (!_isLoopRun) {
    log->debug("Handler for", quoted(event), "is not registered");
    return false;
  }
  // The client gets a wrapper, never the bare handler. An empty cb therefore does not unbind the
  // event: its messages are logged and otherwise ignored.
  _client->on(event, [event, cb = std::move(cb)](const Value& payload) {
    Value record = decodedRecord(payload);
    log->debug("<<<", quoted(event), [&record] { return loggableJson(record); });
    if (cb) cb(record);
  });
  log->info("Handler for #", event, " registered");
  return true;
}

bool SIOConnection::emit(const std::string& event, const Value& data) {
  if (!_client) return false;
  if (!_isLoopRun) {
    log->info("Event #", event, "cannot be sent");
    return false;
  }
  const Value record = data.isNil() ? Value::table() : data;
  log->debug(">>> #", event, "->", [&record] { return loggableJson(record); });
  _client->emit(event, record);
  return true;
}

void SIOConnection::startLoop() {
  // Every attempt is timed from zero and from now, also when the pump already runs: a pump that
  // idled after a report would otherwise count its idle time into the new attempt.
  _connectionTimeoutTimer = 0.0;
  _connectionTimeoutTimerLastUpdate = Clocks::device().now();
  if (!_client || _isLoopRun) return;
  _isLoopRun = true;
  // Needs an object owned by a shared_ptr, as create() makes it. Otherwise the weak pointer is
  // empty and the task ends at its first step.
  std::weak_ptr<Object> weak = weak_from_this();
  log->info("SIO Loop run");
  _loop = Engine::startTask(
      [weak] {
        for (;;) {
          {
            // The strong pointer lives only in this inner block. Held across the yield, it would
            // keep the connection alive for as long as the pump runs.
            auto self = std::static_pointer_cast<SIOConnection>(weak.lock());
            if (!self) return;
            self->pumpStep();
          }
          Scheduler::yield();
        }
      },
      "SIOConnection");
}

void SIOConnection::stopLoop() {
  log->info("stopping SIO Loop");
  if (!_isLoopRun) return;
  if (_loop) _loop->stop();
  _loop.reset();
  _isLoopRun = false;
}

void SIOConnection::pumpStep() {
  if (!_client) return;
  const bool connected = _client->isConnected();
  // An empty timer means the attempt was already reported and nothing is counted. With a timeout
  // of 30, a count of 29.99 and a step of 0.02 seconds give 30.01, and the attempt fails in this
  // step.
  if (!connected && _connectionTimeoutTimer) {
    const double now = Clocks::device().now();
    *_connectionTimeoutTimer += now - _connectionTimeoutTimerLastUpdate;
    _connectionTimeoutTimerLastUpdate = now;
    if (*_connectionTimeoutTimer >= _connectionTimeout) {
      log->error(TIMED_OUT);
      report(true, TIMED_OUT);
    }
  }
  if (connected) _connectionTimeoutTimer = 0.0;
  // Also runs in a step that has just reported a timeout.
  _client->executeQueue();
}

void SIOConnection::report(bool failed, const std::string& message) {
  // One report per attempt: nothing more is timed until the next connect.
  _connectionTimeoutTimer.reset();
  // Called through a copy, as the callback may replace _onConnectCb while it runs.
  ConnectCallback cb = _onConnectCb;
  if (cb) cb(failed, failed ? message : std::string());
}

void SIOConnection::onDisconnectNotice() {
  // Copied for the same reason as in report().
  DisconnectCallback cb = _onDisconnectCb;
  if (cb) cb();
  stopLoop();
}

}  // namespace kelmora
