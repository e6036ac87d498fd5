/*
 * Plays a socket client from a queue filled by hand. The test's calls set connected_ at once but
 * only queue the matching notice, which executeQueue() later hands to the stored callbacks.
 * connect() and close() empty the queue and move generation_ on, so what was scripted earlier
 * never reaches a later attempt.
 */
#include "kelmora/foundation/system/ScriptedSocketClient.h"

#include <utility>

namespace kelmora {

void ScriptedSocketClient::acceptConnection() {
  connected_ = true;
  queue_.push_back({Kind::Connected, {}, {}});
}

void ScriptedSocketClient::refuseConnection(const std::string& message) {
  connected_ = false;
  queue_.push_back({Kind::Error, message, {}});
}

void ScriptedSocketClient::drop(bool notice) {
  connected_ = false;
  if (notice) queue_.push_back({Kind::Disconnected, {}, {}});
}

void ScriptedSocketClient::deliver(const std::string& event, const Value& record) {
  queue_.push_back({Kind::Event, event, record});
}

std::vector<Value> ScriptedSocketClient::sentOf(const std::string& name) const {
  std::vector<Value> out;
  for (const auto& m : sent) {
    if (m.name == name) out.push_back(m.payload);
  }
  return out;
}

void ScriptedSocketClient::connect(const std::string& url, ErrorCallback onError) {
  ++connects_;
  ++generation_;
  url_ = url;
  onError_ = std::move(onError);
  connected_ = false;
  // Anything queued before connect() is lost, so script the answer after it. Bound handlers stay.
  queue_.clear();
}

void ScriptedSocketClient::close() {
  ++closes_;
  ++generation_;
  connected_ = false;
  queue_.clear();
}

void ScriptedSocketClient::emit(const std::string& event, const Value& record) {
  sent.push_back({event, record.isNil() ? Value::table() : record});
}

void ScriptedSocketClient::on(const std::string& event, EventHandler handler) {
  // An empty handler unbinds the event.
  if (handler) {
    handlers_[event] = std::move(handler);
  } else {
    handlers_.erase(event);
  }
}

std::size_t ScriptedSocketClient::executeQueue() {
  // What is queued now; what the callbacks queue waits for the next call, as on the network.
  std::deque<Item> items;
  items.swap(queue_);
  std::size_t n = 0;
  const unsigned generation = generation_;
  for (auto& item : items) {
    // If the first of three callbacks calls close(), the loop ends here: the other two items are
    // discarded and the result is 1.
    if (generation != generation_) break;
    // Counts items taken up, including those that find no callback or handler.
    ++n;
    switch (item.kind) {
      case Kind::Connected:
        if (Notice cb = onConnect_) cb();
        break;
      case Kind::Disconnected:
        if (Notice cb = onDisconnect_) cb();
        break;
      case Kind::Error:
        if (ErrorCallback cb = onError_) cb(true, item.name);
        break;
      case Kind::Event: {
        auto it = handlers_.find(item.name);
        if (it != handlers_.end()) {
          // A copy, because the handler may rebind or unbind its own event while it runs.
          EventHandler h = it->second;
          h(item.payload);
        }
        break;
      }
    }
  }
  return n;
}

}  // namespace kelmora
