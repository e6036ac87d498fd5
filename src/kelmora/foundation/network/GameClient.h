#pragma once
// The game's client of the game server, reached through the sync controller. Until the socket
// connection arrives it is never connected: a call made meanwhile is dropped (logged), as the real
// client drops calls while its socket is down. Tests may mark it connected; then every call is kept
// in `sent`, in order, with its wire name and payload.

#include <string>
#include <vector>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class GameClient : public Object {
  KEL_CLASS(GameClient, "kelmora.network.GameClient", Object)
 public:
  struct Message {
    std::string name;
    Value payload;
  };

  bool isConnected() const { return _connected; }
  void setConnected(bool connected) { _connected = connected; }

  // Asks for a marketplace listing of a kind (own, friends, other players').
  void getMarketplaceList(const Value& type, const Value& amount, const Value& userid) {
    send("getMarketPlaceList", Value::record({{"userid", userid}, {"amount", amount}, {"type", type}}));
  }
  void buyMarketplaceSlot(const Value& slotid, const Value& position) {
    send("buyMarketPlaceSlot", Value::record({{"slotid", slotid}, {"position", position}}));
  }

  // What went out while connected.
  std::vector<Message> sent;

 private:
  void send(const std::string& name, Value payload) {
    if (!_connected) {
      static LoggerHandle log("kelmora.network.GameClient");
      log->warn("Not connected, dropping", name);
      return;
    }
    sent.push_back({name, std::move(payload)});
  }

  bool _connected = false;
};

}  // namespace kelmora
