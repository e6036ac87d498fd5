// A second player on the marketplace, for the scripted runs: the framework's game client on the
// server the run gives (the "server_url" setting, its certificate trusted as the game trusts it).
//   market_client ACCOUNT sell ITEM AMOUNT PRICE   lists the goods at the first shelf position and
//                                                  prints "SLOT <id>"
//   market_client ACCOUNT own                      prints the account's own open offers,
//                                                  "OWN <slot ids>", and the cleaned ones it is
//                                                  told of, "CLEANED <slot ids>" (JSON lists)
// ACCOUNT is a file that keeps the account's credentials: missing, the client registers first.
// Any error answer, or an answer that does not come within 15 s, ends it with exit code 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/network/NetSync.h"
#include "kelmora/foundation/system/SocketClient.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/os/Settings.h"

using kelmora::Value;

namespace {

struct Sink : kelmora::NetSync {
  Value creds, loggedIn, submitted, list, cleaned = Value::table(), error;
  bool connected = false;
  void onConnect(bool success) override { connected = success; }
  void onCreds(const Value& v) override { creds = v; }
  void onLoggedIn(const Value& v) override { loggedIn = v; }
  void onMarketplaceSlotSubmitted(const Value& v) override { submitted = v; }
  void onMarketplaceList(const Value& v) override { list = v; }
  void onMarketplaceSlotCleaned(const Value& v) override { cleaned = v["slotids"]; }
  void onError(const Value& v) override { error = v.isNil() ? Value("error") : v; }
  void onInvalidCreds(const Value& v) override { error = v; }
  void onInvalidLoginData(const Value& v) override { error = v; }
};

int fail(const std::string& why) {
  std::fprintf(stderr, "MARKET CLIENT: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: market_client ACCOUNT sell ITEM AMOUNT PRICE | market_client ACCOUNT own");
  const std::string account = argv[1];
  const std::string action = argv[2];
  if (!(action == "own" || (action == "sell" && argc == 6))) return fail("unknown action " + action);

  kelmora::config()["game"].set("server", Value::record({{"url", kelmora::platform::setting("server_url", "wss://localhost:8001")},
                                                         {"connect_timeout", 10}}));
  Sink sink;
  std::shared_ptr<kelmora::SocketClient> socket;
  auto client = std::make_shared<kelmora::GameClient>(&sink);
  client->setSocketFactory([&socket] { return socket = kelmora::SocketClient::platform(); });
  auto until = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
      if (!sink.error.isNil()) return false;
      if (done()) return true;
      if (socket) socket->waitForQueue(std::chrono::milliseconds(20));
      kelmora::Engine::get().step(1.0 / 60);
    }
    return false;
  };
  auto error = [&](const std::string& step) {
    return fail(step + (sink.error.isNil() ? std::string(": no answer") : ": " + kelmora::json::encode(sink.error)));
  };

  if (!client->connect() || !until([&] { return sink.connected; })) return error("connect");
  Value creds;
  if (std::ifstream in(account); in) {
    std::stringstream text;
    text << in.rdbuf();
    creds = kelmora::json::decode(text.str());
  }
  if (!creds.isTable()) {
    client->registerDevice();
    if (!until([&] { return sink.creds.isTable(); })) return error("register");
    creds = sink.creds;
    std::ofstream(account) << kelmora::json::encode(creds);
  }
  client->login(creds["userid"], creds["secret"]);
  if (!until([&] { return sink.loggedIn.isTable(); })) return error("login");

  if (action == "sell") {
    client->submitMarketplaceSlot(Value(argv[3]), Value(std::atof(argv[5])), Value(std::atof(argv[4])), Value(1));
    if (!until([&] { return sink.submitted.isTable(); })) return error("sell");
    std::printf("SLOT %s\n", sink.submitted["slotid"].asString().c_str());
  } else {
    client->getMarketplaceList(Value(0), Value(), creds["userid"]);
    if (!until([&] { return sink.list.isTable(); })) return error("own listing");
    Value ids = Value::table();
    for (std::size_t i = 1; i <= sink.list["list"].len(); ++i) ids.append(sink.list["list"][static_cast<int>(i)]["slotid"]);
    std::printf("OWN %s\nCLEANED %s\n", kelmora::json::encode(ids).c_str(), kelmora::json::encode(sink.cleaned).c_str());
  }
  std::fflush(stdout);
  client->disconnect();
  return 0;
}
