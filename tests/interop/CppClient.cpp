// The platform Socket.IO client against a real npm "socket.io" server (node-game-server.js):
// register, log in, push and pull a 100 kB state, echo a structured record, hear of a second login.
//
// Usage: interop_cpp_client <port>   (exits 0 when every step got the expected answer)
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/net/SocketIoClient.h"
#include "platform/os/Crypto.h"
#include "platform/os/Settings.h"

using namespace kelmora;
using platform::net::SocketIoClient;

namespace {

// Checks count failures without stopping the run, so one run can report several failed steps. The
// total decides the exit code.
int failures = 0;
void check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    ++failures;
  }
}

struct Device {
  // The handlers capture this, so a Device has to stay at the address where it was built.
  explicit Device(const std::string& url) : client(SocketIoClient::create(SocketIoClient::Options{})) {
    for (const char* ev : {"credentials", "loggedIn", "statePushed", "state", "echoed", "loggedInOtherDevice", "error"})
      client->on(ev, [this, ev](const Value& r) { got.push_back({ev, r}); });
    client->connect(url, [this](bool, const std::string& m) { failure = m; });
  }
  // Returns the first event called name at index from or later. The list is searched before the
  // failure and the deadline are tested, so an answer that has already arrived still counts on a
  // broken connection. After ten seconds or a connection failure it records a failed check and
  // returns nil.
  Value waitFor(const std::string& name, std::size_t from = 0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      client->executeQueue();
      for (std::size_t i = from; i < got.size(); ++i)
        if (got[i].first == name) return got[i].second;
      if (!failure.empty() || std::chrono::steady_clock::now() > until) {
        check(false, "no \"" + name + "\" (" + failure + ")");
        return Value();
      }
      client->waitForQueue(std::chrono::milliseconds(100));
    }
  }
  Value call(const std::string& name, const Value& record, const std::string& answer) {
    // Taken before the emit, so an older answer with the same name cannot pass for this one.
    std::size_t from = got.size();
    client->emit(name, record);
    return waitFor(answer, from);
  }
  std::unique_ptr<SocketIoClient> client;
  std::vector<std::pair<std::string, Value>> got;
  std::string failure;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <port>\n", argv[0]);
    return 2;
  }
  std::string url = std::string("ws://127.0.0.1:") + argv[1];
  Device a(url);
  Value creds = a.call("register", Value::record({{"deviceid", "cpp-device"}, {"platform", "ios"}}), "credentials");
  check(creds["userid"].isString() && creds["secret"].isString(), "credentials");
  Value login = Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}});
  Value in = a.call("login", login, "loggedIn");
  check(in["userData"]["userid"].asString() == creds["userid"].asString(), "login user id");
  std::string cfg = in["config"]["data"].asString();
  check(in["config"]["checksum"].asString() == platform::md5Hex(cfg + platform::documentSalt()), "config checksum");

  // 102,400 characters of blob grow by a third in base64, so the pushed text is over 136,000
  // characters long.
  std::string state = platform::base64Encode(json::encode(
      Value::record({{"timestamp", 1766830000}, {"blob", std::string(100 * 1024, 'k')}})));
  Value pushed = a.call("pushState", Value::record({{"data", Value(state)}, {"checksum", "c-1"}}), "statePushed");
  check(pushed["checksum"].asString() == "c-1", "push checksum");
  check(a.call("pullState", Value(), "state")["data"].asString() == state, "pulled state is the pushed text");

  // Covers what an encoder may lose: escaped non-ASCII text, a negative fraction, an integer
  // beyond 32 bits, false, a mixed list and an empty record.
  Value rec = json::decode(R"({"text":"colony \u00e9\u4e16","n":-1.5,"big":12345678901,"flag":false,
                               "list":[1,"two",{"three":3}],"nested":{"a":{"b":{}}}})");
  Value echoed = a.call("echo", rec, "echoed");
  check(json::encode(echoed) == json::encode(rec), "echo: " + json::encode(echoed));

  Device b(url);
  // The mark is set before b logs in, so only a notice caused by that login or later is found.
  // b.call pumps b's queue alone; a's queue is pumped in the waitFor below.
  std::size_t from = a.got.size();
  b.call("login", login, "loggedIn");
  a.waitFor("loggedInOtherDevice", from);

  if (failures == 0) std::printf("C++ client against npm socket.io: all steps passed\n");
  return failures == 0 ? 0 : 1;
}
