/*
 * Forwards the SocketClient interface to a platform Socket.IO client that is built on demand.
 * Calls that must leave something on the client (connecting and the registrations) create it,
 * while the rest do nothing, or answer false or 0, as long as none exists.
 */
#include "kelmora/foundation/system/SocketClient.h"

#include <utility>

#include "platform/net/SocketIoClient.h"

namespace kelmora {

namespace {

class PlatformSocketClient : public SocketClient {
 public:
  void connect(const std::string& url, ErrorCallback onError) override {
    client().connect(url, std::move(onError));
  }
  void setOnConnect(Notice cb) override { client().setOnConnect(std::move(cb)); }
  void setOnDisconnect(Notice cb) override { client().setOnDisconnect(std::move(cb)); }
  bool isConnected() const override { return client_ && client_->isConnected(); }
  void close() override {
    if (client_) client_->close();
  }
  void emit(const std::string& event, const Value& record) override {
    if (client_) client_->emit(event, record);
  }
  void on(const std::string& event, EventHandler handler) override { client().on(event, std::move(handler)); }
  std::size_t executeQueue() override { return client_ ? client_->executeQueue() : 0; }
  bool waitForQueue(std::chrono::milliseconds timeout) override { return client_ && client_->waitForQueue(timeout); }

 private:
  // The one place that creates the client, so handlers registered before connect() sit on the same
  // object that later connects. The const isConnected() tests the pointer instead.
  platform::net::SocketIoClient& client() {
    if (!client_) client_ = platform::net::SocketIoClient::create();
    return *client_;
  }
  std::unique_ptr<platform::net::SocketIoClient> client_;
};

}  // namespace

std::shared_ptr<SocketClient> SocketClient::platform() { return std::make_shared<PlatformSocketClient>(); }

}  // namespace kelmora
