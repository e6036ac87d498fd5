#pragma once
// The game server as one object: settings, storage, configuration, protocol and transport. The
// program's main runs one; tests run one in-process on an ephemeral port.
//
// Calls run on threads of their own, not on the event loop: a call that writes waits there for
// its commit (shared with the writes of other connections) and answers only once it is durable.
// A connection's next message is read only when its call is done, so calls of one connection
// still run one at a time and in order.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GameServer.h"
#include "SqliteStorage.h"
#include "platform/net/SocketIoServer.h"

namespace boost::asio {
class thread_pool;
}

namespace korvane::server {

struct ServerOptions {
  std::string address = "127.0.0.1";
  std::uint16_t port = 8001;
  std::string certFile;
  std::string keyFile;
  std::string database = "korvane-server.db";
  std::string configFile = "server/config/server-config.json";
  std::size_t maxMessageBytes = 16u << 20;
  // Largest message before login, and the budget of bytes in flight over all connections.
  std::size_t maxGuestMessageBytes = 16u << 10;
  std::size_t maxBytesInFlight = 512u << 20;
  int threads = 0;
  // Threads that run the calls (and wait for their commits), off the event loop.
  int storageThreads = 64;
  std::string portFile;  // when set, the bound port is written there once listening
  PvpSettings pvp;
  // The paths others may read and the gift limits; the gift items come from `itemsFile`.
  SocialSettings social;
  std::string itemsFile = "bundle/config/items.json";
  // The marketplace's caps and times and the redeem-code limits; the goods that may be offered
  // are the gift items of `itemsFile`.
  MarketSettings market;
  // Each network's token check, by network id; a network without one refuses every proof.
  std::map<std::string, SocialCheck> socialChecks;
  // CA certificates the checks trust instead of the system's, when set.
  std::string caFile;
  // The server's clock; tests step one of their own.
  GameServer::Clock clock = &GameServer::systemTime;
  // Replaces the checks of `socialChecks` (tests hand in their own).
  std::shared_ptr<SocialVerifier> verifier;

  // Set by --help (or -h): the program prints usage() and stops.
  bool help = false;

  // Settings first (each option's setting, such as "server_port", then the networks'
  // "server_social_<network>_url", "_app_id" and "_app_secret"), then the command line (--port,
  // ...; usage() lists them all with their settings). The networks' secrets are settings only,
  // never arguments that other users of the machine could read.
  // False with a message for a bad argument or setting.
  static bool parse(int argc, char** argv, ServerOptions& out, std::string& error);
  // The program's usage: every option with its setting, the settings without an option, and the
  // exit statuses.
  static std::string usage();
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
  std::shared_ptr<boost::asio::thread_pool> calls_;
  std::unique_ptr<kelmora::platform::net::SocketIoServer> net_;
};

}  // namespace korvane::server
