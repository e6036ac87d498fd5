// The game server under load, beside a small Node "socket.io" server that answers the same calls
// the same way (tests/interop/node-game-server.js). Each flow is one device: it connects,
// registers, logs in, pushes a 100 kB state, pulls it back and closes.
//
// Both servers are black boxes to this program: their own processes on ephemeral loopback ports,
// driven by the same client code. Every run starts with a warm-up round that is not counted, and
// the two servers take turns going first. Runs:
// - fixed rate: flows start on a schedule (200 and 1,000 a second); a flow's time counts from when
//   it was due, so a server that falls behind is not flattered by a client that waits for it;
// - saturating: a fixed number of devices run flows back to back;
// - the game server with its SQLite file (WAL, synchronous FULL) and in memory; the Node server
//   keeps memory only; plain WebSocket and TLS.
// Reported: flows per second, connect time, call latency and whole-flow latency (p50, p99), and a
// summary against the goals. The JSON figure decodes and encodes the 137 kB push frame against
// Node's JSON on the same text. The PvP figure times, inside the server over its SQLite file, a
// "getPlayersShips" of seven players whose states are the flows' 100 kB pushes.
//
// The Node side needs the npm packages that the interoperability tests install (build/interop-node)
// and is skipped without them. KEL_SOURCE_DIR overrides where the sources are looked for. The smoke
// run (bench/Smoke.h) drives the game server alone, for a fraction of a second a run, and fails a
// run in which no flow completes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "GameServer.h"
#include "Smoke.h"
#include "SqliteStorage.h"
#include "platform/core/Json.h"
#include "platform/net/SocketIoClient.h"
#include "platform/net/SocketIoCodec.h"
#include "platform/os/Crypto.h"

using namespace kelmora;
using platform::net::SocketIoClient;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kStateBytes = 100 * 1024;
constexpr int kDrivers = 8;
const double kRunSeconds = kelbench::smoke() ? 0.3 : 3.0;
const double kWarmUpSeconds = kelbench::smoke() ? 0.1 : 1.0;

fs::path exeDir() { return fs::canonical("/proc/self/exe").parent_path(); }
fs::path sourceDir() {
  if (const char* s = std::getenv("KEL_SOURCE_DIR")) return s;
  return exeDir().parent_path().parent_path();  // build/bin -> the source tree
}
fs::path nodeModules() { return exeDir().parent_path() / "interop-node/node_modules"; }

// A scratch folder for the database and the certificate, removed at the end.
const fs::path& scratch() {
  static fs::path dir = [] {
    fs::path d = exeDir().parent_path() / ("bench-server-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// A self-signed certificate for 127.0.0.1, made once.
bool certificate() {
  static bool ok = [] {
    std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=localhost "
                      "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
                      (scratch() / "key.pem").string() + "' -out '" + (scratch() / "cert.pem").string() + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }();
  return ok;
}

// A server process whose first output line names its port; ended when this object goes (and
// when the benchmark dies, through the parent-death signal).
class ServerProcess {
 public:
  ServerProcess(std::vector<std::string> argv, std::vector<std::string> env) {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // Standard input stays open while this object lives: the Node server ends at its end.
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(out[0]);
      close(in[1]);
      for (auto& e : env) putenv(e.data());
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(out[1]);
    close(in[0]);
    in_ = in[1];
    FILE* f = fdopen(out[0], "r");
    char line[512];
    std::regex re("listening on (?:\\S*:)?(\\d+)");
    while (f && std::fgets(line, sizeof line, f)) {
      std::cmatch m;
      if (std::regex_search(line, m, re)) {
        port_ = std::stoi(m[1]);
        break;
      }
    }
    out_ = f;
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 300 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(10000);
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    if (out_) std::fclose(out_);
    if (in_ >= 0) close(in_);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  FILE* out_ = nullptr;
  int in_ = -1;
};

enum class Server { GameFile, GameMemory, Node };
const char* serverName(Server s) {
  switch (s) {
    case Server::GameFile: return "game server, SQLite file";
    case Server::GameMemory: return "game server, memory";
    case Server::Node: return "Node socket.io, memory";
  }
  return "";
}

std::unique_ptr<ServerProcess> startServer(Server s, bool tls) {
  fs::path src = sourceDir();
  fs::path cert = scratch() / "cert.pem", key = scratch() / "key.pem";
  if (s == Server::Node) {
    std::vector<std::string> argv{"node", (src / "tests/interop/node-game-server.js").string(), "0"};
    if (tls) argv.insert(argv.end(), {cert.string(), key.string()});
    return std::make_unique<ServerProcess>(argv, std::vector<std::string>{"NODE_PATH=" + nodeModules().string()});
  }
  std::string db = ":memory:";
  if (s == Server::GameFile) {
    static int n = 0;
    db = (scratch() / ("bench-" + std::to_string(++n) + ".db")).string();
  }
  // The default thread counts: what a deployment gets.
  std::vector<std::string> argv{(exeDir() / "korvane-server").string(), "--port", "0", "--database", db, "--config",
                                (src / "server/config/server-config.json").string(), "--items",
                                (src / "bundle/config/items.json").string()};
  if (tls) argv.insert(argv.end(), {"--cert", cert.string(), "--key", key.string()});
  return std::make_unique<ServerProcess>(argv, std::vector<std::string>{"KORVANE_SERVER_LOG_LEVEL=40"});
}

struct Load {
  double rate = 0;      // flows started a second; 0: saturating
  int concurrency = 0;  // devices running flows back to back (saturating)
  double seconds = kRunSeconds;
};

struct Result {
  int completed = 0;
  int failed = 0;
  double seconds = 0;
  std::vector<double> connectMs, callMs, flowMs;
  void add(const Result& o) {
    completed += o.completed;
    failed += o.failed;
    connectMs.insert(connectMs.end(), o.connectMs.begin(), o.connectMs.end());
    callMs.insert(callMs.end(), o.callMs.begin(), o.callMs.end());
    flowMs.insert(flowMs.end(), o.flowMs.begin(), o.flowMs.end());
  }
};

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

// One device running one flow.
struct Flow {
  std::unique_ptr<SocketIoClient> client;
  Clock::time_point due, sent;
  int stage = 0;  // 0 connecting, 1..4 the calls, 5 done, -1 failed
};

// One driver thread's share of the load: it owns its devices and delivers their queues.
void drive(const std::string& url, const SocketIoClient::Options& options, const std::string& state, const Load& load,
           int share, Result& r) {
  std::vector<std::unique_ptr<Flow>> active;
  auto start = Clock::now();
  auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(load.seconds));
  long started = 0;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  auto launch = [&](Clock::time_point due) {
    auto f = std::make_unique<Flow>();
    Flow* p = f.get();
    p->due = due;
    p->client = SocketIoClient::create(options);
    auto call = [&r, p](const char* name, Value record) {
      p->sent = Clock::now();
      ++p->stage;
      p->client->emit(name, record);
    };
    auto answered = [&r, p, ms] { r.callMs.push_back(ms(Clock::now() - p->sent)); };
    p->client->setOnConnect([&r, p, ms, call] {
      r.connectMs.push_back(ms(Clock::now() - p->sent));
      call("register", Value::record({{"deviceid", "bench"}, {"platform", "ios"}}));
    });
    p->client->on("credentials", [p, answered, call](const Value& c) {
      answered();
      call("login", Value::record({{"userid", c["userid"]}, {"secret", c["secret"]}}));
    });
    p->client->on("loggedIn", [&state, answered, call](const Value&) {
      answered();
      call("pushState", Value::record({{"data", Value(state)}, {"checksum", "bench"}}));
    });
    p->client->on("statePushed", [answered, call](const Value&) {
      answered();
      call("pullState", Value::table());
    });
    p->client->on("state", [&r, &state, p, answered, ms](const Value& s) {
      answered();
      p->stage = s["data"].asString() == state ? 5 : -1;
      if (p->stage == 5) r.flowMs.push_back(ms(Clock::now() - p->due));
    });
    p->client->on("error", [p](const Value&) { p->stage = -1; });
    p->sent = Clock::now();
    p->client->connect(url, [p](bool, const std::string&) { p->stage = -1; });
    active.push_back(std::move(f));
    ++started;
  };
  auto deadline = end + std::chrono::seconds(30);
  for (;;) {
    auto now = Clock::now();
    if (load.rate > 0) {
      // Flow k of this driver is due at (k * drivers + share) / rate.
      for (;;) {
        auto due = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>((static_cast<double>(started) * kDrivers + share) / load.rate));
        if (due > now || due >= end) break;
        launch(due);
      }
    } else if (now < end) {
      while (static_cast<int>(active.size()) < load.concurrency) launch(Clock::now());
    }
    std::size_t delivered = 0;
    for (auto& f : active) delivered += f->client->executeQueue();
    for (auto it = active.begin(); it != active.end();) {
      Flow& f = **it;
      if (f.stage == 5 || f.stage < 0 || now > deadline) {
        if (f.stage == 5) ++r.completed;
        else ++r.failed;
        f.client->close();
        it = active.erase(it);
      } else {
        ++it;
      }
    }
    if (now >= end && active.empty()) break;
    if (delivered == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
}

Result runLoad(int port, bool tls, const std::string& state, Load load) {
  SocketIoClient::Options options;
  if (tls) options.caFile = (scratch() / "cert.pem").string();
  std::string url = (tls ? "wss://127.0.0.1:" : "ws://127.0.0.1:") + std::to_string(port);
  std::vector<Result> parts(kDrivers);
  Load share = load;
  share.concurrency = std::max(1, load.concurrency / kDrivers);
  std::vector<std::thread> drivers;
  for (int i = 0; i < kDrivers; ++i) drivers.emplace_back([&, i] { drive(url, options, state, share, i, parts[i]); });
  for (auto& t : drivers) t.join();
  Result r;
  // Flows per second from the first start to the last flow's end: a server that falls behind
  // pays for its backlog.
  for (auto& p : parts) {
    r.add(p);
    r.seconds = std::max(r.seconds, p.seconds);
  }
  return r;
}

// A pushed state: the player's ship and station beside the rest of the colony, 100 kB of JSON.
std::string makeState() {
  Value fitted = Value::record({{"id", "plasma_cannon"}, {"level", 12}, {"quality", "epic"}});
  Value ship = Value::record({{"shipId", "ship_3"}, {"level", 7}, {"name", "Aurora"}, {"health", 1840},
                              {"items", Value::list({fitted, false, fitted, fitted, false, fitted})}});
  Value station = Value::record({{"shipId", "station_2"}, {"level", 3}, {"items", Value::list({fitted, fitted, false, fitted})}});
  Value player = Value::record({{"credits", 120}, {"ships", Value::record({{"ship", ship}, {"spaceStation", station}})}});
  Value doc = Value::record({{"timestamp", 1766830000},
                             {"gameController", Value::record({{"colonyAge", 100}, {"player", player}, {"blob", ""}})}});
  std::size_t rest = json::encode(doc).size();
  doc["gameController"].set("blob", Value(std::string(kStateBytes > rest ? kStateBytes - rest : 0, 'b')));
  return platform::base64Encode(json::encode(doc));
}

// The figures of every run, for the summary against the goals.
struct Figures {
  double flowsPerS = 0, flowP99 = 0, callP99 = 0;
  int failed = 0;
};
std::map<std::string, Figures>& figures() {
  static std::map<std::string, Figures> f;
  return f;
}

std::string loadName(const Load& l) {
  return l.rate > 0 ? "rate " + std::to_string(static_cast<int>(l.rate)) + "/s"
                    : "saturating, " + std::to_string(l.concurrency) + " devices";
}

void BM_Flows(benchmark::State& st, Server server, bool tls, Load load) {
  if (server == Server::Node && !fs::exists(nodeModules() / "socket.io"))
    return st.SkipWithError("npm packages missing: run the interop tests first");
  if (tls && !certificate()) return st.SkipWithError("openssl could not make a certificate");
  auto process = startServer(server, tls);
  if (!process->port()) return st.SkipWithError("the server did not start");
  std::string state = makeState();
  // The warm-up round: connections, JIT, caches and the database file's first pages.
  Load warm = load;
  warm.seconds = kWarmUpSeconds;
  runLoad(process->port(), tls, state, warm);
  for (auto _ : st) {
    Result r = runLoad(process->port(), tls, state, load);
    st.SetIterationTime(r.seconds);
    if (kelbench::smoke() && r.completed == 0) return st.SkipWithError("no flow completed");
    st.counters["flows_per_s"] = r.completed / r.seconds;
    st.counters["failed"] = r.failed;
    st.counters["connect_p50_ms"] = percentile(r.connectMs, 0.5);
    st.counters["connect_p99_ms"] = percentile(r.connectMs, 0.99);
    st.counters["call_p50_ms"] = percentile(r.callMs, 0.5);
    st.counters["call_p99_ms"] = percentile(r.callMs, 0.99);
    st.counters["flow_p50_ms"] = percentile(r.flowMs, 0.5);
    st.counters["flow_p99_ms"] = percentile(r.flowMs, 0.99);
    figures()[std::string(serverName(server)) + (tls ? ", TLS" : ", plain") + " | " + loadName(load)] =
        Figures{r.completed / r.seconds, percentile(r.flowMs, 0.99), percentile(r.callMs, 0.99), r.failed};
  }
  if (server == Server::GameFile && load.rate >= 1000) st.SetLabel("goal: >= 1000 flows/s, call p99 <= 100 ms");
}

// The 137 kB push as the server reads it, and Node's JSON on the same text.
double nodeJsonMs(const std::string& frame) {
  fs::path text = scratch() / "frame.json";
  std::ofstream(text) << frame.substr(2);
  fs::path out = scratch() / "node-json.txt";
  std::string script =
      "const t=require('fs').readFileSync(process.argv[1],'utf8');let v;for(let i=0;i<50;i++)v=JSON.parse(t);"
      "const n=500,s=process.hrtime.bigint();for(let i=0;i<n;i++)v=JSON.parse(t);"
      "const d=Number(process.hrtime.bigint()-s)/1e6/n;"
      "const e0=process.hrtime.bigint();for(let i=0;i<n;i++)JSON.stringify(v);"
      "console.log(d+' '+Number(process.hrtime.bigint()-e0)/1e6/n)";
  std::string cmd = "node -e \"" + script + "\" '" + text.string() + "' > '" + out.string() + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return -1;
  double decode = -1;
  std::ifstream(out) >> decode;
  return decode;
}

void BM_JsonPushFrame(benchmark::State& st) {
  std::string frame = platform::net::encodeEvent("pushState", Value::record({{"data", Value(makeState())}, {"checksum", "bench"}}));
  Value record;
  for (auto _ : st) {
    auto f = platform::net::decodeFrame(frame);
    benchmark::DoNotOptimize(f);
    record = f->payload;
  }
  auto t0 = Clock::now();
  constexpr int kEncodes = 200;
  for (int i = 0; i < kEncodes; ++i) benchmark::DoNotOptimize(platform::net::encodeEvent("pushState", record));
  double encodeMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kEncodes;
  st.counters["frame_bytes"] = static_cast<double>(frame.size());
  st.counters["encode_ms"] = encodeMs;
  double node = kelbench::smoke() ? -1 : nodeJsonMs(frame);
  if (node > 0) st.counters["node_decode_ms"] = node;
  st.SetLabel("goal: decode within 2x of Node");
}

// A peer inside the server: its answers are encoded for the wire, as the transport does, and kept.
class EncodingPeer : public korvane::server::Peer {
 public:
  explicit EncodingPeer(std::uint64_t id) : id_(id) {}
  std::uint64_t id() const override { return id_; }
  void send(std::string_view event, const Value& record) override {
    last = record;
    frame = platform::net::encodeEvent(event, record);
  }
  Value last;
  std::string frame;

 private:
  std::uint64_t id_;
};

double playersShipsP99 = -1;

// "getPlayersShips" of seven opponents, as the space map asks for its six markers and the
// player's own row, timed at the server: the reads of their states from the SQLite file, their
// decoding, the ratings and ranks, and the answer's encoding.
void BM_PlayersShips(benchmark::State& st) {
  using namespace korvane::server;
  auto storage = SqliteStorage::open((scratch() / "ships.db").string());
  auto config = ServerConfig::fromJson(R"({"custom":{}})");
  if (!storage || !config) return st.SkipWithError("the store did not open");
  GameServer server(*storage, *config);
  std::string state = makeState();
  std::vector<std::shared_ptr<EncodingPeer>> peers;
  Value ids = Value::table();
  for (std::uint64_t i = 0; i < 8; ++i) {
    auto p = std::make_shared<EncodingPeer>(i + 1);
    server.connected(p);
    server.handle(p, "register", Value::record({{"deviceid", "bench"}, {"platform", "ios"}}));
    Value creds = p->last;
    server.handle(p, "login", Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}}));
    server.handle(p, "pushState", Value::record({{"data", Value(state)}, {"checksum", "bench"}}));
    server.handle(p, "setPvpReady", Value::record({{"is_ready", true}}));
    if (i > 0) ids.append(creds["userid"]);
    peers.push_back(p);
  }
  Value request = Value::record({{"userids", ids}});
  std::vector<double> ms;
  for (auto _ : st) {
    auto t0 = Clock::now();
    server.handle(peers[0], "getPlayersShips", request);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  if (peers[0]->last["list"].len() != 7) return st.SkipWithError("the answer does not hold seven players");
  st.counters["p50_ms"] = percentile(ms, 0.5);
  st.counters["p99_ms"] = percentile(ms, 0.99);
  st.counters["answer_bytes"] = static_cast<double>(peers[0]->frame.size());
  st.SetLabel("goal: p99 <= 10 ms at the server");
  playersShipsP99 = percentile(ms, 0.99);
}

// What the database file's disk takes in with a sync after every few megabytes, as a group commit
// writes: each durable push is written twice (the log, then the database), which bounds the
// durable flows per second whatever the server does.
double syncedMBps = 0;
void BM_DiskSyncedWrites(benchmark::State& st) {
  fs::path file = scratch() / "disk-probe";
  std::string chunk(4u << 20, 'd');
  double mbps = 0;
  for (auto _ : st) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return st.SkipWithError("cannot write the scratch folder");
    auto t0 = Clock::now();
    const int kChunks = kelbench::smoke() ? 1 : 24;
    for (int i = 0; i < kChunks; ++i) {
      if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) break;
      ::fdatasync(fd);
    }
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    ::close(fd);
    mbps = kChunks * 4.0 / s;
    st.SetIterationTime(s);
  }
  fs::remove(file);
  syncedMBps = mbps;
  st.counters["synced_MB_per_s"] = mbps;
  // A flow writes its 137 kB state to the log and again to the database.
  st.counters["durable_flows_per_s_bound"] = mbps / (2 * 0.1367);
}

void printSummary() {
  auto& f = figures();
  if (playersShipsP99 >= 0)
    std::printf("\ngetPlayersShips of 7 players over 100 kB states, at the server: p99 %.2f ms (goal <= 10 ms): %s\n",
                playersShipsP99, playersShipsP99 <= 10 ? "met" : "NOT met");
  std::printf("\nSummary (goals: the file database at 1000 flows/s with call p99 <= 100 ms; at equal offered load "
              "p99 no worse than Node's; saturating, >= 3x Node's flows/s with whole-flow p99 no worse)\n");
  for (auto& [name, v] : f)
    std::printf("  %-70s %8.1f flows/s  call p99 %7.1f ms  flow p99 %7.1f ms  failed %d\n", name.c_str(), v.flowsPerS,
                v.callP99, v.flowP99, v.failed);
  auto find = [&](const std::string& k) -> const Figures* {
    auto it = f.find(k);
    return it == f.end() ? nullptr : &it->second;
  };
  auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
  if (auto* g = find("game server, SQLite file, plain | rate 1000/s"))
    std::printf("  durable throughput: %.0f flows/s, call p99 %.1f ms: %s (the disk's synced writes bound it at %.0f "
                "flows/s)\n",
                g->flowsPerS, g->callP99, verdict(g->flowsPerS >= 950 && g->callP99 <= 100 && g->failed == 0),
                syncedMBps / (2 * 0.1367));
  if (auto* g = find("game server, SQLite file, TLS | rate 1000/s"))
    std::printf("  durable throughput over TLS: %.0f flows/s, call p99 %.1f ms: %s\n", g->flowsPerS, g->callP99,
                verdict(g->flowsPerS >= 950 && g->callP99 <= 100 && g->failed == 0));
  for (const char* tr : {"plain", "TLS"}) {
    for (const char* load : {"rate 200/s", "rate 1000/s"}) {
      auto* g = find(std::string("game server, SQLite file, ") + tr + " | " + load);
      auto* n = find(std::string("Node socket.io, memory, ") + tr + " | " + load);
      if (g && n)
        std::printf("  %s, %s: flow p99 %.1f ms vs Node %.1f ms: %s\n", tr, load, g->flowP99, n->flowP99,
                    verdict(g->flowP99 <= n->flowP99 && g->failed <= n->failed));
    }
    for (const char* db : {"SQLite file", "memory"}) {
      std::string sat = " | saturating, 400 devices";
      auto* g = find(std::string("game server, ") + db + ", " + tr + sat);
      auto* n = find(std::string("Node socket.io, memory, ") + tr + sat);
      if (g && n)
        std::printf("  %s, saturating, %s: %.0f flows/s (%.1fx Node's %.0f), flow p99 %.1f ms vs %.1f ms: %s\n", tr, db,
                    g->flowsPerS, g->flowsPerS / n->flowsPerS, n->flowsPerS, g->flowP99, n->flowP99,
                    verdict(g->flowsPerS >= 3 * n->flowsPerS && g->flowP99 <= n->flowP99));
    }
  }
}

void registerAll() {
  struct Run {
    bool tls;
    Load load;
    std::vector<Server> servers;
  };
  const std::vector<Server> all = {Server::GameFile, Server::GameMemory, Server::Node};
  const std::vector<Server> fileAndNode = {Server::GameFile, Server::Node};
  std::vector<Run> runs = {
      {false, Load{200, 0}, all},
      {false, Load{1000, 0}, all},
      {false, Load{0, 400}, all},
      {true, Load{200, 0}, fileAndNode},
      {true, Load{1000, 0}, fileAndNode},
      {true, Load{0, 400}, all},
  };
  benchmark::RegisterBenchmark("DiskSyncedWrites", BM_DiskSyncedWrites)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  // The servers take turns going first, so that neither always meets a machine the other warmed.
  bool reverse = false;
  for (auto& run : runs) {
    auto order = run.servers;
    if (reverse) std::reverse(order.begin(), order.end());
    reverse = !reverse;
    for (Server s : order) {
      if (s == Server::Node && kelbench::smoke()) continue;
      std::string name = std::string("Flows/") + (s == Server::Node ? "node" : s == Server::GameFile ? "game_file" : "game_memory") +
                         (run.tls ? "/tls/" : "/plain/") +
                         (run.load.rate > 0 ? "rate" + std::to_string(static_cast<int>(run.load.rate))
                                            : "saturating" + std::to_string(run.load.concurrency));
      benchmark::RegisterBenchmark(name.c_str(), BM_Flows, s, run.tls, run.load)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("JsonPushFrame", BM_JsonPushFrame)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PlayersShips", BM_PlayersShips)->Iterations(kelbench::iterations(2000))->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  // The clients' network work is spread over a few threads, so that the servers, not the
  // clients, are what is measured.
  setenv("KORVANE_NET_CLIENT_THREADS", "8", 0);
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSummary();
  std::error_code ec;
  fs::remove_all(scratch(), ec);
  return 0;
}
