#pragma once
// The game server as one object: settings, storage, configuration, protocol and transport. The
// program's main runs one; tests run one in-process on an ephemeral port.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameServer.h"
#include "SqliteStorage.h"
#include "platform/net/SocketIoServer.h"

namespace korvane::server {

struct ServerOptions {
  std::string address = "127.0.0.1";
  std::uint16_t port = 8001;
  std::string certFile;
  std::string keyFile;
  std::string database = "korvane-server.db";
  std::string configFile = "server/config/server-config.json";
  std::size_t maxMessageBytes = 16u << 20;
  int threads = 0;
  std::string portFile;  // when set, the bound port is written there once listening

  // Settings first ("server_address", "server_port", "server_tls_cert", "server_tls_key",
  // "server_database", "server_config", "net_max_message_bytes", "server_threads"), then the
  // command line (--address, --port, --cert, --key, --database, --config, --max-message-bytes,
  // --threads, --port-file). False with a message for a bad argument.
  static bool parse(int argc, char** argv, ServerOptions& out, std::string& error);
};

class ServerApp {
 public:
  explicit ServerApp(ServerOptions options);
  ~ServerApp();
  // Opens the storage, reads the configuration and starts listening.
  bool start(std::string* error = nullptr);
  void stop();
  std::uint16_t port() const;
  GameServer& game() { return *game_; }
  SqliteStorage& storage() { return *storage_; }

 private:
  class Peers;
  ServerOptions options_;
  std::unique_ptr<SqliteStorage> storage_;
  std::unique_ptr<GameServer> game_;
  std::shared_ptr<Peers> peers_;
  std::unique_ptr<kelmora::net::SocketIoServer> net_;
};

}  // namespace korvane::server
