#include "ServerApp.h"

#include <fstream>
#include <sstream>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <mutex>
#include <unordered_map>

#include "platform/core/CoreLog.h"
#include "platform/os/Settings.h"

namespace korvane::server {

using kelmora::net::SocketIoServer;
namespace platform = kelmora::platform;

namespace {

constexpr const char* kLog = "korvane.server.ServerApp";

// The paths of a comma-separated list; nothing when one is empty.
std::optional<std::vector<std::string>> pathList(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    auto first = part.find_first_not_of(' '), last = part.find_last_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    part = part.substr(first, last - first + 1);
    if (part.front() == '.' || part.back() == '.' || part.find("..") != std::string::npos) return std::nullopt;
    out.push_back(part);
  }
  return out;
}

bool toNumber(const std::string& text, unsigned long long max, unsigned long long& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19) return false;
  out = std::stoull(text);
  return out <= max;
}

// A transport connection as the protocol sees it.
class ConnectionPeer : public Peer {
 public:
  explicit ConnectionPeer(SocketIoServer::ConnectionPtr c) : c_(std::move(c)) {}
  std::uint64_t id() const override { return c_->id(); }
  void send(std::string_view event, const Value& record) override { c_->emit(event, record); }
  void admit(bool loggedIn) override { c_->admit(loggedIn); }

 private:
  SocketIoServer::ConnectionPtr c_;
};

}  // namespace

// The peers of the live connections, by connection id.
class ServerApp::Peers {
 public:
  PeerPtr add(const SocketIoServer::ConnectionPtr& c) {
    auto p = std::make_shared<ConnectionPeer>(c);
    std::lock_guard lock(m_);
    map_[c->id()] = p;
    return p;
  }
  PeerPtr find(std::uint64_t id) {
    std::lock_guard lock(m_);
    auto it = map_.find(id);
    return it == map_.end() ? nullptr : it->second;
  }
  void clear() {
    std::lock_guard lock(m_);
    map_.clear();
  }
  PeerPtr remove(std::uint64_t id) {
    std::lock_guard lock(m_);
    auto it = map_.find(id);
    if (it == map_.end()) return nullptr;
    PeerPtr p = it->second;
    map_.erase(it);
    return p;
  }

 private:
  std::mutex m_;
  std::unordered_map<std::uint64_t, PeerPtr> map_;
};

bool ServerOptions::parse(int argc, char** argv, ServerOptions& o, std::string& error) {
  o.address = platform::setting("server_address", o.address);
  o.certFile = platform::setting("server_tls_cert", o.certFile);
  o.keyFile = platform::setting("server_tls_key", o.keyFile);
  o.database = platform::setting("server_database", o.database);
  o.configFile = platform::setting("server_config", o.configFile);
  auto setNumber = [&](const std::string& name, const std::string& text, unsigned long long max, auto& field) {
    unsigned long long v = 0;
    if (!toNumber(text, max, v)) {
      error = name + " must be a whole number up to " + std::to_string(max) + ", not \"" + text + "\"";
      return false;
    }
    field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    return true;
  };
  std::string s;
  if (!(s = platform::setting("server_port", "")).empty() && !setNumber("server_port", s, 65535, o.port)) return false;
  if (!(s = platform::setting("net_max_message_bytes", "")).empty() &&
      !setNumber("net_max_message_bytes", s, 1ull << 32, o.maxMessageBytes))
    return false;
  if (!(s = platform::setting("server_max_guest_message_bytes", "")).empty() &&
      !setNumber("server_max_guest_message_bytes", s, 1ull << 32, o.maxGuestMessageBytes))
    return false;
  if (!(s = platform::setting("server_max_bytes_in_flight", "")).empty() &&
      !setNumber("server_max_bytes_in_flight", s, 1ull << 40, o.maxBytesInFlight))
    return false;
  if (!(s = platform::setting("server_threads", "")).empty() && !setNumber("server_threads", s, 1024, o.threads)) return false;
  if (!(s = platform::setting("server_storage_threads", "")).empty() &&
      !setNumber("server_storage_threads", s, 1024, o.storageThreads))
    return false;
  // Whole seconds up to a day, and whole degrees from 1 to 90.
  auto setBounded = [&](const std::string& name, const std::string& text, unsigned long long min, unsigned long long max,
                        double& field) {
    unsigned long long v = 0;
    if (!setNumber(name, text, max, v)) return false;
    if (v < min) {
      error = name + " must be at least " + std::to_string(min) + ", not \"" + text + "\"";
      return false;
    }
    field = static_cast<double>(v);
    return true;
  };
  if (!(s = platform::setting("server_pvp_battle_seconds", "")).empty() &&
      !setBounded("server_pvp_battle_seconds", s, 1, 86400, o.pvp.battleSeconds))
    return false;
  if (!(s = platform::setting("server_pvp_battle_margin_seconds", "")).empty() &&
      !setBounded("server_pvp_battle_margin_seconds", s, 0, 86400, o.pvp.battleMarginSeconds))
    return false;
  if (!(s = platform::setting("server_pvp_local_cell_degrees", "")).empty() &&
      !setBounded("server_pvp_local_cell_degrees", s, 1, 90, o.pvp.localCellDegrees))
    return false;

  auto setPaths = [&](const std::string& name, const std::string& text) {
    auto paths = pathList(text);
    if (!paths) {
      error = name + " must be dotted paths separated by commas, not \"" + text + "\"";
      return false;
    }
    o.social.statePaths = *paths;
    return true;
  };
  if (!(s = platform::setting("server_state_paths", "")).empty() && !setPaths("server_state_paths", s)) return false;
  if (!(s = platform::setting("server_gift_interval_seconds", "")).empty() &&
      !setBounded("server_gift_interval_seconds", s, 0, 7 * 86400, o.social.giftIntervalSeconds))
    return false;
  if (!(s = platform::setting("server_gift_max_count", "")).empty() &&
      !setBounded("server_gift_max_count", s, 1, 1000000, o.social.giftMaxCount))
    return false;
  o.itemsFile = platform::setting("server_items", o.itemsFile);
  o.caFile = platform::setting("net_ca_file", o.caFile);
  for (const char* network : {"fb", "gc", "gp", "kg"}) {
    std::string prefix = std::string("server_social_") + network + "_";
    SocialCheck c{platform::setting(prefix + "url", ""), platform::setting(prefix + "app_id", ""),
                  platform::setting(prefix + "app_secret", "")};
    if (c.url.empty() && c.appId.empty() && c.appSecret.empty()) continue;
    std::string problem = HttpsSocialVerifier::problem(network, c);
    if (!problem.empty()) {
      error = prefix + "*: " + problem;
      return false;
    }
    o.socialChecks[network] = c;
  }

  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) {
      error = "missing value after " + a;
      return false;
    }
    std::string v = argv[++i];
    if (a == "--address") o.address = v;
    else if (a == "--port") { if (!setNumber(a, v, 65535, o.port)) return false; }
    else if (a == "--cert") o.certFile = v;
    else if (a == "--key") o.keyFile = v;
    else if (a == "--database") o.database = v;
    else if (a == "--config") o.configFile = v;
    else if (a == "--max-message-bytes") { if (!setNumber(a, v, 1ull << 32, o.maxMessageBytes)) return false; }
    else if (a == "--max-guest-message-bytes") { if (!setNumber(a, v, 1ull << 32, o.maxGuestMessageBytes)) return false; }
    else if (a == "--max-bytes-in-flight") { if (!setNumber(a, v, 1ull << 40, o.maxBytesInFlight)) return false; }
    else if (a == "--threads") { if (!setNumber(a, v, 1024, o.threads)) return false; }
    else if (a == "--storage-threads") { if (!setNumber(a, v, 1024, o.storageThreads)) return false; }
    else if (a == "--pvp-battle-seconds") { if (!setBounded(a, v, 1, 86400, o.pvp.battleSeconds)) return false; }
    else if (a == "--pvp-battle-margin-seconds") { if (!setBounded(a, v, 0, 86400, o.pvp.battleMarginSeconds)) return false; }
    else if (a == "--pvp-local-cell-degrees") { if (!setBounded(a, v, 1, 90, o.pvp.localCellDegrees)) return false; }
    else if (a == "--state-paths") { if (!setPaths(a, v)) return false; }
    else if (a == "--gift-interval-seconds") { if (!setBounded(a, v, 0, 7 * 86400, o.social.giftIntervalSeconds)) return false; }
    else if (a == "--gift-max-count") { if (!setBounded(a, v, 1, 1000000, o.social.giftMaxCount)) return false; }
    else if (a == "--items") o.itemsFile = v;
    else if (a == "--port-file") o.portFile = v;
    else {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

ServerApp::ServerApp(ServerOptions options) : options_(std::move(options)), peers_(std::make_shared<Peers>()) {}

ServerApp::~ServerApp() { stop(); }

bool ServerApp::start(std::string* error) {
  std::string why;
  storage_ = SqliteStorage::open(options_.database, &why);
  if (!storage_) {
    if (error) *error = why;
    return false;
  }
  auto config = ServerConfig::fromFile(options_.configFile, &why);
  if (!config) {
    if (error) *error = why;
    return false;
  }
  SocialSettings social = options_.social;
  auto items = SocialSettings::giftItemsFromFile(options_.itemsFile, &why);
  if (!items) {
    if (error) *error = why;
    return false;
  }
  social.giftItems = std::move(*items);
  std::shared_ptr<SocialVerifier> verifier = options_.verifier;
  if (!verifier) {
    verifier = std::make_shared<HttpsSocialVerifier>(options_.socialChecks, options_.caFile, options_.clock);
    std::string networks;
    for (const auto& entry : options_.socialChecks) networks += " " + entry.first;
    kelmora::coreLog(kelmora::LogLevel::Info, kLog, "social proofs checked for:" + (networks.empty() ? std::string(" none") : networks));
  }
  game_ = std::make_unique<GameServer>(*storage_, *config, options_.clock, options_.pvp, std::move(social), std::move(verifier));

  SocketIoServer::Options net;
  net.address = options_.address;
  net.port = options_.port;
  net.certFile = options_.certFile;
  net.keyFile = options_.keyFile;
  net.maxMessageBytes = options_.maxMessageBytes;
  net.maxGuestMessageBytes = options_.maxGuestMessageBytes;
  net.maxBytesInFlight = options_.maxBytesInFlight;
  net.threads = options_.threads;
  calls_ = std::make_shared<boost::asio::thread_pool>(static_cast<std::size_t>(std::max(1, options_.storageThreads)));
  SocketIoServer::Handlers h;
  GameServer* game = game_.get();
  auto peers = peers_;
  auto calls = calls_;
  h.onConnect = [game, peers](const SocketIoServer::ConnectionPtr& c) { game->connected(peers->add(c)); };
  h.onEvent = [game, peers, calls](const SocketIoServer::ConnectionPtr& c, const std::string& event, const Value& record) {
    PeerPtr p = peers->find(c->id());
    if (!p) return;
    // The hold keeps the connection from reading its next message until this call has answered.
    boost::asio::post(*calls, [game, p, event, record, hold = c->hold()] { game->handle(p, event, record); });
  };
  h.onDisconnect = [game, peers](const SocketIoServer::ConnectionPtr& c) {
    if (PeerPtr p = peers->remove(c->id())) game->disconnected(p);
  };
  net_ = std::make_unique<SocketIoServer>(net, std::move(h));
  if (!net_->start(&why)) {
    if (error) *error = why;
    return false;
  }
  kelmora::coreLog(kelmora::LogLevel::Info, kLog,
                   "listening on " + options_.address + ":" + std::to_string(net_->port()) +
                       (net_->secure() ? " (TLS)" : " (plain WebSocket, loopback only)"));
  if (!options_.portFile.empty()) {
    std::string tmp = options_.portFile + ".tmp";
    {
      std::ofstream f(tmp);
      f << net_->port() << "\n";
    }
    std::rename(tmp.c_str(), options_.portFile.c_str());
  }
  return true;
}

void ServerApp::stop() {
  // The transport goes first: no handler runs once it has stopped. The connections go before
  // the transport's event loop does.
  if (net_) net_->stop();
  // Calls under way finish (their answers go nowhere) before the transport they hold goes.
  if (calls_) calls_->join();
  calls_.reset();
  peers_->clear();
  net_.reset();
}

std::uint16_t ServerApp::port() const { return net_ ? net_->port() : 0; }

}  // namespace korvane::server
