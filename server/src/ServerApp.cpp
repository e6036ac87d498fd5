/*
 * Turns settings and command-line options into a ServerOptions, then builds the server from it,
 * runs it and takes it down. One table of options drives both the parsing and the usage text, so
 * the two stay in step. At start the storage, the configuration and the item catalogue are loaded
 * before the game server that needs them, and the network opens last. An incoming message goes
 * from the transport through the table of peers to a pool thread that runs the game server's
 * handler, and answers return through the peer. Stopping ends the transport first, then the calls
 * under way, then drops the connections.
 */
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

using kelmora::platform::net::SocketIoServer;
namespace platform = kelmora::platform;

namespace {

constexpr const char* kLog = "korvane.server.ServerApp";

// The paths of a comma-separated list; nothing when one is empty.
std::optional<std::vector<std::string>> pathList(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string part;
  // An empty text runs this loop no times and gives an empty list, which is how a caller can allow
  // no path at all.
  while (std::getline(in, part, ',')) {
    // Only spaces around a path are cut: " a.b , c" becomes "a.b" and "c". A part with nothing but
    // spaces has no first character and fails the whole list.
    auto first = part.find_first_not_of(' '), last = part.find_last_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    part = part.substr(first, last - first + 1);
    // ".a", "a." and "a..b" would each hold an empty step between dots, so they are refused.
    if (part.front() == '.' || part.back() == '.' || part.find("..") != std::string::npos) return std::nullopt;
    out.push_back(part);
  }
  return out;
}

// Takes digits only, since stoull itself would accept leading spaces and a sign and would wrap
// "-1" to a huge number. The largest text of 19 digits, 9999999999999999999, is still below 2 to
// the power of 64, so stoull cannot overflow and throw. `out` is written even when the value is
// above `max`, so callers must look at the result first.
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
  // Each peer keeps its connection, which is why stop empties the table of peers before it
  // destroys the transport.
  SocketIoServer::ConnectionPtr c_;
};

}  // namespace

// The peers of the live connections, by connection id.
class ServerApp::Peers {
 public:
  // The object stored here is the one handed to the game server on connecting, so later events and
  // the disconnect reach it as the same peer.
  PeerPtr add(const SocketIoServer::ConnectionPtr& c) {
    auto p = std::make_shared<ConnectionPeer>(c);
    std::lock_guard lock(m_);
    map_[c->id()] = p;
    return p;
  }
  // Returns a shared pointer of the caller's own, so a peer stays usable for a running call even
  // if another thread removes it from the table meanwhile. An unknown id gives null.
  PeerPtr find(std::uint64_t id) {
    std::lock_guard lock(m_);
    auto it = map_.find(id);
    return it == map_.end() ? nullptr : it->second;
  }
  void clear() {
    std::lock_guard lock(m_);
    map_.clear();
  }
  // Looks up and erases under one lock, so a peer is handed out at most once and the game server
  // hears of its disconnect no more than once.
  PeerPtr remove(std::uint64_t id) {
    std::lock_guard lock(m_);
    auto it = map_.find(id);
    if (it == map_.end()) return nullptr;
    PeerPtr p = it->second;
    map_.erase(it);
    return p;
  }

 private:
  // Guards the map, since connections may be served by several event-loop threads.
  std::mutex m_;
  std::unordered_map<std::uint64_t, PeerPtr> map_;
};

namespace {

// Whole numbers up to `max`; the message names the setting or option.
bool wholeNumber(const std::string& name, const std::string& text, unsigned long long max, unsigned long long& out,
                 std::string& error) {
  if (toNumber(text, max, out)) return true;
  error = name + " must be a whole number up to " + std::to_string(max) + ", not \"" + text + "\"";
  return false;
}

// The cast is not checked, so `max` must fit the field's type, as 65535 does for a port. On
// failure the field keeps its former value.
template <class Field>
bool setNumber(const std::string& name, const std::string& text, unsigned long long max, Field& field,
               std::string& error) {
  unsigned long long v = 0;
  if (!wholeNumber(name, text, max, v, error)) return false;
  field = static_cast<Field>(v);
  return true;
}

// Whole seconds, counts and degrees between bounds, kept as doubles.
bool setBounded(const std::string& name, const std::string& text, unsigned long long min, unsigned long long max,
                double& field, std::string& error) {
  unsigned long long v = 0;
  if (!wholeNumber(name, text, max, v, error)) return false;
  // The upper bound was tested above and the lower one is tested here. For a range of 1 to 86400,
  // "90000" fails in wholeNumber and "0" fails at this line, each with a message of its own.
  if (v < min) {
    error = name + " must be at least " + std::to_string(min) + ", not \"" + text + "\"";
    return false;
  }
  field = static_cast<double>(v);
  return true;
}

// Replaces the whole list and does not add to it, so paths given on the command line leave none of
// those from the setting.
bool setPaths(const std::string& name, const std::string& text, std::vector<std::string>& field, std::string& error) {
  auto paths = pathList(text);
  if (!paths) {
    error = name + " must be dotted paths separated by commas, not \"" + text + "\"";
    return false;
  }
  field = *paths;
  return true;
}

// One value the program takes: its option, the setting that gives it before the command line
// (either may be missing), how its value reads in the usage, the usage's line, and how it is kept
// (false with a message naming `name`, the setting or the option that gave the bad text).
struct Option {
  // Null for a value that has only a setting. Such an entry also has a null `value`, so code that
  // reads either must test the flag first.
  const char* flag;
  const char* setting;
  const char* value;
  const char* help;
  // A plain function pointer, so the functions in the table capture nothing and reach the options
  // only through `o`.
  bool (*apply)(ServerOptions& o, const std::string& name, const std::string& text, std::string& error);
};

// Settings are read in this order, then the command line in its own.
const Option kOptions[] = {
    {"--address", "server_address", "HOST", "listen address (default 127.0.0.1)",
     [](ServerOptions& o, const std::string&, const std::string& t, std::string&) { return o.address = t, true; }},
    {"--port", "server_port", "PORT", "listen port (default 8001; 0: any free port)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       return setNumber(n, t, 65535, o.port, e);
     }},
    {"--cert", "server_tls_cert", "FILE", "PEM certificate chain; TLS only with --key too",
     [](ServerOptions& o, const std::string&, const std::string& t, std::string&) { return o.certFile = t, true; }},
    {"--key", "server_tls_key", "FILE", "PEM private key of the certificate",
     [](ServerOptions& o, const std::string&, const std::string& t, std::string&) { return o.keyFile = t, true; }},
    {"--database", "server_database", "FILE", "SQLite database file (default korvane-server.db)",
     [](ServerOptions& o, const std::string&, const std::string& t, std::string&) { return o.database = t, true; }},
    {"--config", "server_config", "FILE",
     "configuration sent at login (default server/config/server-config.json)",
     [](ServerOptions& o, const std::string&, const std::string& t, std::string&) { return o.configFile = t, true; }},
    {"--max-message-bytes", "net_max_message_bytes", "BYTES", "largest message (default 16777216)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       return setNumber(n, t, 1ull << 32, o.maxMessageBytes, e);
     }},
    {"--max-guest-message-bytes", "server_max_guest_message_bytes", "BYTES",
     "largest message before login (default 16384)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       return setNumber(n, t, 1ull << 32, o.maxGuestMessageBytes, e);
     }},
    {"--max-bytes-in-flight", "server_max_bytes_in_flight", "BYTES",
     "bytes received and not yet handled over all connections (default 536870912)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       // The bound is 2 to the power of 40, or 1099511627776 bytes; the two message sizes above
       // stop at 2 to the power of 32.
       return setNumber(n, t, 1ull << 40, o.maxBytesInFlight, e);
     }},
    {"--threads", "server_threads", "N", "event-loop threads (default 0: one per core)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       return setNumber(n, t, 1024, o.threads, e);
     }},
    {"--storage-threads", "server_storage_threads", "N", "threads that run the calls (default 64)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       // 0 is accepted here, and start raises it to one thread.
       return setNumber(n, t, 1024, o.storageThreads, e);
     }},
    {"--pvp-battle-seconds", "server_pvp_battle_seconds", "SECONDS", "battle clock of an attack (1 to 86400, default 200)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       return setBounded(n, t, 1, 86400, o.pvp.battleSeconds, e);
     }},
    {"--pvp-battle-margin-seconds", "server_pvp_battle_margin_seconds", "SECONDS",
     "added before an unsaved battle expires (0 to 86400, default 120)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       return setBounded(n, t, 0, 86400, o.pvp.battleMarginSeconds, e);
     }},
    {"--pvp-local-cell-degrees", "server_pvp_local_cell_degrees", "DEGREES",
     "side of the local board's cells (1 to 90, default 1)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       return setBounded(n, t, 1, 90, o.pvp.localCellDegrees, e);
     }},
    {"--state-paths", "server_state_paths", "PATHS",
     "dotted paths of a friend's state that others may read, comma-separated",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       return setPaths(n, t, o.social.statePaths, e);
     }},
    {"--gift-interval-seconds", "server_gift_interval_seconds", "SECONDS",
     "one gift per sender and receiver within this time (0 to 604800, default 21600)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       // Seven days are 604800 seconds, the figure in the help text, which has to follow a change
       // of this bound.
       return setBounded(n, t, 0, 7 * 86400, o.social.giftIntervalSeconds, e);
     }},
    {"--gift-max-count", "server_gift_max_count", "N", "most of one item a gift may hold (1 to 1000000, default 5)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       return setBounded(n, t, 1, 1000000, o.social.giftMaxCount, e);
     }},
    {"--market-max-slots", "server_market_max_slots", "N", "shelf positions of a seller (1 to 100, default 12)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       // setBounded writes doubles while the slot count is an int, so the value goes through a
       // local. At most 100, it converts exactly.
       double v = 0;
       if (!setBounded(n, t, 1, 100, v, e)) return false;
       o.market.maxSlots = static_cast<int>(v);
       return true;
     }},
    {"--market-max-amount", "server_market_max_amount", "N", "most goods one offer may hold (1 to 1000000000, default 10000)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       return setBounded(n, t, 1, 1000000000, o.market.maxAmount, e);
     }},
    {"--market-max-price", "server_market_max_price", "N", "highest price of an offer (0 to 1000000000, default 1000000)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       return setBounded(n, t, 0, 1000000000, o.market.maxPrice, e);
     }},
    {"--market-offer-seconds", "server_market_offer_seconds", "SECONDS",
     "an offer nobody bought is cleaned after this (60 to 31536000, default 604800)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       return setBounded(n, t, 60, 365 * 86400, o.market.offerSeconds, e);
     }},
    {"--market-notice-seconds", "server_market_notice_seconds", "SECONDS",
     "notices of cleaned offers and sold offers are kept this long (60 to 31536000, default 7776000)",
     [](ServerOptions& o, const std::string& n, const std::string& t, std::string& e) {
       return setBounded(n, t, 60, 365 * 86400, o.market.noticeSeconds, e);
     }},
    {"--items", "server_items", "FILE", "item catalogue naming what gifts may hold (default bundle/config/items.json)",
     [](ServerOptions& o, const std::string&, const std::string& t, std::string&) { return o.itemsFile = t, true; }},
    {"--port-file", nullptr, "FILE", "write the bound port to FILE once listening",
     [](ServerOptions& o, const std::string&, const std::string& t, std::string&) { return o.portFile = t, true; }},
    {nullptr, "net_ca_file", nullptr, "CA certificates the networks' token checks trust (default: the system's)",
     [](ServerOptions& o, const std::string&, const std::string& t, std::string&) { return o.caFile = t, true; }},
};

// The same four names that the social calls accept. A network missing here could not be given a
// token check through settings.
constexpr const char* kNetworks[] = {"fb", "gc", "gp", "kg"};

}  // namespace

// Builds the text from the option table, so a new entry there shows up by itself. The lines added
// by hand further down have no entry and must be kept up by hand.
std::string ServerOptions::usage() {
  std::string text =
      "Usage: korvane-server [options]\n"
      "\n"
      "Every option has a setting, read first from the environment (KORVANE_<NAME>, the\n"
      "name in capitals) or from the settings file that KORVANE_SETTINGS_FILE names\n"
      "(\"name = value\" lines); the option wins over both.\n"
      "\n"
      "Options:\n";
  // The left column, then the text wrapped at 80 columns beside it.
  constexpr std::size_t kColumn = 34, kWidth = 80;
  auto entry = [&](const std::string& left, const std::string& help) {
    std::string line = "  " + left;
    // A left part of up to 33 characters shares its line with the help, with at least one space
    // between. "  --port PORT" has 13 and fits; "  --pvp-battle-margin-seconds SECONDS" has 37, so
    // it gets a line of its own and the help starts below it.
    if (line.size() + 1 > kColumn) {
      text += line + "\n";
      line.clear();
    }
    line.resize(kColumn, ' ');
    std::size_t used = kColumn;
    std::istringstream words(help);
    std::string word;
    bool first = true;
    while (words >> word) {
      // `used` is the column reached so far, and a word may end exactly at column 80. The first
      // word of a line is placed without this test, so one wider than the column cannot produce
      // blank lines without end.
      if (!first && used + 1 + word.size() > kWidth) {
        text += line + "\n";
        line.assign(kColumn, ' ');
        used = kColumn;
        first = true;
      }
      if (!first) {
        line += ' ';
        ++used;
      }
      line += word;
      used += word.size();
      first = false;
    }
    text += line + "\n";
  };
  entry("--help, -h", "print this text and exit");
  for (const Option& option : kOptions) {
    // Entries without an option are left for the second list below, where only the setting's name
    // is printed.
    if (!option.flag) continue;
    std::string help = option.help;
    if (option.setting) help += "; setting " + std::string(option.setting);
    entry(std::string(option.flag) + " " + option.value, help);
  }
  text +=
      "\n"
      "Settings without an option (secrets would show in the process list):\n";
  for (const Option& option : kOptions) {
    if (!option.flag) entry(option.setting, option.help);
  }
  // These names hold a network in the middle and are read by a loop of their own in parse, so the
  // table cannot list them.
  entry("server_social_<network>_url", "a network's token check (https:// only); <network>: fb, gp or kg");
  entry("server_social_<network>_app_id", "the game's id at that network");
  entry("server_social_<network>_app_secret", "the game's secret at that network");
  entry("server_log_level", "lowest level logged to standard error (default 20)");
  entry("document_salt", "the salt of document checksums, shared with the game");
  text +=
      "\n"
      "Exit status: 0 after a stop by SIGINT or SIGTERM (and after --help), 1 when the\n"
      "server cannot start, 2 for a bad option or setting (the message, then this text,\n"
      "on standard error).\n";
  return text;
}

// Applies the settings first and the command line after them, so an option overwrites its setting.
// On failure `o` may be partly filled and should not be used; `error` then names the setting or
// option at fault.
bool ServerOptions::parse(int argc, char** argv, ServerOptions& o, std::string& error) {
  // Help wins over everything else, a bad setting included.
  for (int i = 1; i < argc; ++i) {
    // The scan looks at all arguments, also those standing where a value would, so "--address
    // --help" prints the help. Nothing else has been read by then.
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
      return true;
    }
  }
  for (const Option& option : kOptions) {
    if (!option.setting) continue;
    // A setting set to nothing leaves the default.
    std::string text = platform::setting(option.setting, "");
    if (text.empty()) continue;
    // The setting's name is passed on, so the message names the setting and not the option that
    // shares its entry.
    if (!option.apply(o, option.setting, text, error)) return false;
  }
  for (const char* network : kNetworks) {
    std::string prefix = std::string("server_social_") + network + "_";
    SocialCheck c{platform::setting(prefix + "url", ""), platform::setting(prefix + "app_id", ""),
                  platform::setting(prefix + "app_secret", "")};
    // A network with none of its three settings is simply not configured. As soon as one of them
    // is given, the set is judged as a whole and a fault stops the program's start.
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
    const Option* option = nullptr;
    for (const Option& candidate : kOptions) {
      // The null test comes first because comparing a string with a null pointer is undefined, and
      // the table has an entry without an option.
      if (candidate.flag && a == candidate.flag) option = &candidate;
    }
    if (!option) {
      error = "unknown option " + a;
      return false;
    }
    // The next argument is taken as the value whatever it looks like: in "--port --cert" the port
    // is given "--cert" and refuses it as no number.
    if (i + 1 >= argc) {
      error = "missing value after " + a;
      return false;
    }
    // The increment steps over the value, so the loop goes on at the next option. An option given
    // twice is applied twice, and the later one stands.
    if (!option->apply(o, a, argv[++i], error)) return false;
  }
  return true;
}

// Opens nothing yet. The table of peers is made here and not in start because stop uses it without
// a null test, and the destructor calls stop even if start never ran.
ServerApp::ServerApp(ServerOptions options) : options_(std::move(options)), peers_(std::make_shared<Peers>()) {}

ServerApp::~ServerApp() { stop(); }

// Stops at the first part that fails and passes its message on when `error` is not null. What was
// built before the failure stays in the members until the destructor takes it down.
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
  // A working copy, so the catalogue's items are added without changing the options.
  SocialSettings social = options_.social;
  auto items = SocialSettings::giftItemsFromFile(options_.itemsFile, &why);
  if (!items) {
    if (error) *error = why;
    return false;
  }
  MarketSettings market = options_.market;
  market.items = *items;
  // The market took its copy on the line above, so the set can be moved now. The other way round,
  // the market would copy a set already moved from.
  social.giftItems = std::move(*items);
  // A verifier given in the options is used as it is, and the networks' settings are then not
  // consulted here.
  std::shared_ptr<SocialVerifier> verifier = options_.verifier;
  if (!verifier) {
    verifier = std::make_shared<HttpsSocialVerifier>(options_.socialChecks, options_.caFile, options_.clock);
    std::string networks;
    for (const auto& entry : options_.socialChecks) networks += " " + entry.first;
    kelmora::coreLog(kelmora::LogLevel::Info, kLog, "social proofs checked for:" + (networks.empty() ? std::string(" none") : networks));
  }
  game_ = std::make_unique<GameServer>(*storage_, *config, options_.clock, options_.pvp, std::move(social), std::move(verifier),
                                       std::move(market));

  SocketIoServer::Options net;
  net.address = options_.address;
  net.port = options_.port;
  net.certFile = options_.certFile;
  net.keyFile = options_.keyFile;
  net.maxMessageBytes = options_.maxMessageBytes;
  net.maxGuestMessageBytes = options_.maxGuestMessageBytes;
  net.maxBytesInFlight = options_.maxBytesInFlight;
  net.threads = options_.threads;
  // A pool without threads would accept calls and never run them, so there is always at least one.
  calls_ = std::make_shared<boost::asio::thread_pool>(static_cast<std::size_t>(std::max(1, options_.storageThreads)));
  SocketIoServer::Handlers h;
  // The handlers hold a plain pointer and do not keep the game server alive. This relies on stop
  // ending the handlers and the pool's calls before the game server is destroyed.
  GameServer* game = game_.get();
  auto peers = peers_;
  auto calls = calls_;
  h.onConnect = [game, peers](const SocketIoServer::ConnectionPtr& c) { game->connected(peers->add(c)); };
  h.onEvent = [game, peers, calls](const SocketIoServer::ConnectionPtr& c, const std::string& event, const Value& record) {
    // No peer means the connection has already been removed, and its event is dropped. The posted
    // call takes copies of the event and the record, because the references are not certain to
    // outlive this handler.
    PeerPtr p = peers->find(c->id());
    if (!p) return;
    // The hold keeps the connection from reading its next message until this call has answered.
    boost::asio::post(*calls, [game, p, event, record, hold = c->hold()] { game->handle(p, event, record); });
  };
  h.onDisconnect = [game, peers](const SocketIoServer::ConnectionPtr& c) {
    // A call already on the pool has its own pointer to the peer, so it can still be running when
    // the game server is told of the disconnect.
    if (PeerPtr p = peers->remove(c->id())) game->disconnected(p);
  };
  // The handlers are complete before the transport starts, so the first connection finds them in
  // place.
  net_ = std::make_unique<SocketIoServer>(net, std::move(h));
  if (!net_->start(&why)) {
    if (error) *error = why;
    return false;
  }
  kelmora::coreLog(kelmora::LogLevel::Info, kLog,
                   "listening on " + options_.address + ":" + std::to_string(net_->port()) +
                       (net_->secure() ? " (TLS)" : " (plain WebSocket, loopback only)"));
  if (!options_.portFile.empty()) {
    // Written under another name and then renamed, so a program waiting for the file never reads
    // it half written. The inner block closes the stream, which flushes it, before the rename.
    std::string tmp = options_.portFile + ".tmp";
    {
      std::ofstream f(tmp);
      f << net_->port() << "\n";
    }
    std::rename(tmp.c_str(), options_.portFile.c_str());
  }
  return true;
}

// May be called again, as the destructor does after an explicit stop: both pointers are null by
// then and only the empty table is cleared. The game server and the storage are left for the
// destructor.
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

// Gives 0 before start has made the transport and again after stop. In between it is the
// transport's port, which differs from the option when that was 0.
std::uint16_t ServerApp::port() const { return net_ ? net_->port() : 0; }

}  // namespace korvane::server
