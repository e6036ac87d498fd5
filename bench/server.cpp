// The game server under load, beside a small Node "socket.io" server that answers the same calls
// the same way (tests/interop/node-game-server.js): 1,000 concurrent clients on loopback, each
// registering, logging in, pushing a 100 kB state and pulling it back. Reports completed flows per
// second and the median and 99th-percentile latency of a call (from sending it to its answer).
//
// Both servers run as their own processes on ephemeral loopback ports; the Node side needs the npm
// packages that the interoperability tests install (build/interop-node) and is skipped without
// them. KEL_SOURCE_DIR overrides where the sources are looked for.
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
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Json.h"
#include "platform/net/SocketIoClient.h"
#include "platform/os/Crypto.h"

using namespace kelmora;
using net::SocketIoClient;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kClients = 1000;
constexpr std::size_t kStateBytes = 100 * 1024;

fs::path exeDir() { return fs::canonical("/proc/self/exe").parent_path(); }
fs::path sourceDir() {
  if (const char* s = std::getenv("KEL_SOURCE_DIR")) return s;
  return exeDir().parent_path().parent_path();  // build/bin -> the source tree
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

struct Device {
  std::unique_ptr<SocketIoClient> client;
  int stage = 0;  // 0 connecting, 1 register, 2 login, 3 push, 4 pull, 5 done, -1 failed
  Clock::time_point sent;
  Value creds;
};

struct Result {
  int completed = 0;
  double seconds = 0;
  std::vector<double> latenciesMs;
  std::vector<double> byCall[4];  // register, login, pushState, pullState
};

// One driver thread's share of the clients: it owns them and delivers their queues.
void drive(const std::string& url, const std::string& state, int clients, Result& r) {
  std::vector<Device> devices(clients);
  auto next = [&](Device& d, const char* call, Value record) {
    d.sent = Clock::now();
    ++d.stage;
    d.client->emit(call, record);
  };
  auto answered = [&](Device& d) {
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - d.sent).count();
    r.latenciesMs.push_back(ms);
    if (d.stage >= 1 && d.stage <= 4) r.byCall[d.stage - 1].push_back(ms);
  };
  for (auto& d : devices) {
    d.client = SocketIoClient::create(SocketIoClient::Options{});
    Device* p = &d;
    d.client->setOnConnect([&, p] { next(*p, "register", Value::record({{"deviceid", "bench"}, {"platform", "ios"}})); });
    d.client->on("credentials", [&, p](const Value& c) {
      answered(*p);
      p->creds = c;
      next(*p, "login", Value::record({{"userid", c["userid"]}, {"secret", c["secret"]}}));
    });
    d.client->on("loggedIn", [&, p](const Value&) {
      answered(*p);
      next(*p, "pushState", Value::record({{"data", Value(state)}, {"checksum", "bench"}}));
    });
    d.client->on("statePushed", [&, p](const Value&) {
      answered(*p);
      next(*p, "pullState", Value::table());
    });
    d.client->on("state", [&, p](const Value& s) {
      answered(*p);
      p->stage = s["data"].asString() == state ? 5 : -1;
      if (p->stage == 5) ++r.completed;
    });
    d.client->on("error", [p](const Value&) { p->stage = -1; });
    d.client->connect(url, [p](bool, const std::string&) { p->stage = -1; });
  }
  auto deadline = Clock::now() + std::chrono::seconds(120);
  for (;;) {
    std::size_t delivered = 0;
    int open = 0;
    for (auto& d : devices) {
      delivered += d.client->executeQueue();
      if (d.stage >= 0 && d.stage < 5) ++open;
    }
    if (open == 0 || Clock::now() > deadline) break;
    if (delivered == 0) devices.front().client->waitForQueue(std::chrono::milliseconds(1));
  }
  for (auto& d : devices) d.client->close();
}

Result runFlows(int port, const std::string& state) {
  // The clients' network work and their JSON are spread over a few threads, so that the servers,
  // not the clients, are what is measured.
  setenv("KORVANE_NET_CLIENT_THREADS", "8", 0);
  constexpr int kDrivers = 8;
  std::string url = "ws://127.0.0.1:" + std::to_string(port);
  std::vector<Result> parts(kDrivers);
  auto start = Clock::now();
  std::vector<std::thread> drivers;
  for (int i = 0; i < kDrivers; ++i)
    drivers.emplace_back([&, i] { drive(url, state, kClients / kDrivers, parts[i]); });
  for (auto& t : drivers) t.join();
  Result r;
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& p : parts) {
    r.completed += p.completed;
    r.latenciesMs.insert(r.latenciesMs.end(), p.latenciesMs.begin(), p.latenciesMs.end());
    for (int c = 0; c < 4; ++c) r.byCall[c].insert(r.byCall[c].end(), p.byCall[c].begin(), p.byCall[c].end());
  }
  return r;
}

double percentile(std::vector<double>& v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * (v.size() - 1))];
}

void report(benchmark::State& st, Result& r) {
  auto pct = [&](double q) { return percentile(r.latenciesMs, q); };
  st.SetIterationTime(r.seconds);
  st.counters["flows_per_s"] = r.completed / r.seconds;
  st.counters["completed"] = r.completed;
  st.counters["p50_ms"] = pct(0.50);
  st.counters["p99_ms"] = pct(0.99);
  const char* names[] = {"p99_register_ms", "p99_login_ms", "p99_push_ms", "p99_pull_ms"};
  for (int c = 0; c < 4; ++c) st.counters[names[c]] = percentile(r.byCall[c], 0.99);
  if (r.completed != kClients) st.SkipWithError("not every client completed its flow");
}

std::string makeState() {
  Value doc = Value::record({{"timestamp", 1766830000},
                             {"gameController", Value::record({{"colonyAge", 100}, {"blob", std::string(kStateBytes, 'b')}})}});
  return platform::base64Encode(json::encode(doc));
}

void BM_GameServer(benchmark::State& st) {
  fs::path src = sourceDir();
  ServerProcess server({(exeDir() / "korvane-server").string(), "--port", "0", "--threads", "4", "--database", ":memory:", "--config",
                        (src / "server/config/server-config.json").string()},
                       {"KORVANE_SERVER_LOG_LEVEL=40"});
  if (!server.port()) return st.SkipWithError("the game server did not start");
  std::string state = makeState();
  for (auto _ : st) {
    Result r = runFlows(server.port(), state);
    report(st, r);
  }
}

void BM_NodeSocketIoServer(benchmark::State& st) {
  fs::path src = sourceDir();
  fs::path modules = exeDir().parent_path() / "interop-node/node_modules";
  if (!fs::exists(modules / "socket.io")) return st.SkipWithError("npm packages missing: run the interop tests first");
  ServerProcess server({"node", (src / "tests/interop/node-game-server.js").string(), "0"},
                       {"NODE_PATH=" + modules.string()});
  if (!server.port()) return st.SkipWithError("the Node server did not start");
  std::string state = makeState();
  for (auto _ : st) {
    Result r = runFlows(server.port(), state);
    report(st, r);
  }
}

}  // namespace

BENCHMARK(BM_GameServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeSocketIoServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
