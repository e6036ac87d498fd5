// The server program's object over real sockets, with the platform client as the device.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ServerApp.h"
#include "platform/core/Json.h"
#include "platform/net/SocketIoClient.h"
#include "platform/net/TestNet.h"
#include "platform/os/Crypto.h"
#include "support/TestFolders.h"

using namespace korvane::server;
using namespace kelmora;
using platform::net::SocketIoClient;

namespace {

// A device: one client that records every event it gets.
struct Device {
  // Handlers are set before connect, so no early event can slip by unrecorded. They capture this,
  // so a Device has to stay at its address for as long as its client lives; where many are needed
  // they are held by pointer.
  explicit Device(const std::string& url, SocketIoClient::Options o = {}) : client(SocketIoClient::create(o)) {
    client->setOnConnect([this] { connected = true; });
    client->setOnDisconnect([this] { disconnected = true; });
    // An event missing from this list is not recorded, and a wait for it can end only by a lost
    // connection, a failure or the time limit of pumpUntil. A test that needs a new answer must
    // add its name here.
    for (const char* ev : {"credentials", "loggedIn", "statePushed", "state", "currentTime", "error",
                           "loggedInOtherDevice", "playersStates"}) {
      client->on(ev, [this, ev](const Value& r) { got.push_back({ev, r}); });
    }
    client->connect(url, [this](bool, const std::string& m) { failure = m; });
  }
  // Sends a call and waits for the next event of that name.
  Value call(const std::string& name, const Value& record, const std::string& answer) {
    // The mark is taken before sending, so an earlier answer of the same name is not taken for
    // this one. After one pushState, a second call looks past the first statePushed.
    std::size_t from = got.size();
    client->emit(name, record);
    return waitFor(answer, from);
  }
  // By default this searches from the first event on, so one that arrived during an earlier wait
  // is found at once. An "error" event does not end the wait unless it is the answer asked for.
  // With nothing found the result is a nil Value, which the callers' isString, isTable or text
  // checks then fail.
  Value waitFor(const std::string& answer, std::size_t from = 0) {
    Value found;
    test::pumpUntil(*client, [&] {
      for (std::size_t i = from; i < got.size(); ++i)
        if (got[i].first == answer) {
          found = got[i].second;
          return true;
        }
      return disconnected || !failure.empty();
    });
    return found;
  }
  std::unique_ptr<SocketIoClient> client;
  bool connected = false;
  bool disconnected = false;
  std::string failure;
  std::vector<std::pair<std::string, Value>> got;
};

class ServerEndToEnd : public ::testing::Test {
 protected:
  // Each test gets its own server on a fresh database. KEL_SOURCE_DIR must be set in the
  // environment, since both config paths are built from it. If an ASSERT fails here, the test body
  // is skipped but TearDown still runs.
  void SetUp() override {
    ServerOptions o;
    // With port 0 the system picks a free port, so tests can run side by side. The real number is
    // known only after start, which is why the url is built last.
    o.port = 0;
    o.threads = 2;
    o.database = dir.file("server.db");
    o.configFile = std::string(std::getenv("KEL_SOURCE_DIR")) + "/server/config/server-config.json";
    o.itemsFile = std::string(std::getenv("KEL_SOURCE_DIR")) + "/bundle/config/items.json";
    // This is 1,048,576 bytes. The large save of the first test, 300,000 characters grown to about
    // 400,000 by base64, fits under it; the oversized test sends 2 << 20, twice the limit.
    o.maxMessageBytes = 1 << 20;
    app = std::make_unique<ServerApp>(o);
    std::string error;
    ASSERT_TRUE(app->start(&error)) << error;
    url = "ws://127.0.0.1:" + std::to_string(app->port());
  }
  // Tests that stop the server themselves, such as the TLS one, reach this as well, so stop has to
  // bear a second call.
  void TearDown() override { app->stop(); }

  // Members are destroyed in reverse order, so the server goes before the folder that holds its
  // database.
  test::ScratchDir dir;
  std::unique_ptr<ServerApp> app;
  std::string url;
};

}  // namespace

TEST_F(ServerEndToEnd, RegisterLoginPushPull) {
  Device d(url);
  Value creds = d.call("register", Value::record({{"deviceid", "d1"}, {"platform", "ios"}}), "credentials");
  ASSERT_TRUE(creds["userid"].isString()) << d.failure;
  Value login = Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}});
  Value in = d.call("login", login, "loggedIn");
  EXPECT_EQ(in["userData"]["userid"].asString(), creds["userid"].asString());
  EXPECT_TRUE(in["config"]["data"].isString());

  // A large save, as the game pushes it.
  std::string state = platform::base64Encode(json::encode(Value::record({{"timestamp", 12}, {"blob", std::string(300000, 'z')}})));
  // The checksum is plain text to this test: it expects "sum" back as sent, though that is no
  // digest of the state.
  Value pushed = d.call("pushState", Value::record({{"data", Value(state)}, {"checksum", "sum"}}), "statePushed");
  EXPECT_EQ(pushed["checksum"].asString(), "sum");
  Value pulled = d.call("pullState", Value(), "state");
  EXPECT_EQ(pulled["data"].asString(), state);
  EXPECT_GT(d.call("getCurrentTime", Value(), "currentTime")["date_ts"].asNumber(), 1.7e9);

  // Another device takes the account over; the first hears of it.
  Device other(url);
  other.call("login", login, "loggedIn");
  // The first device's queue is pumped only inside its own waits, so the notice is picked up here
  // even if the server sent it before the second login was answered.
  EXPECT_TRUE(d.waitFor("loggedInOtherDevice").isTable());
}

TEST_F(ServerEndToEnd, OversizedMessagesEndOnlyThatConnection) {
  Device d(url);
  Value creds = d.call("register", Value::record({{"deviceid", "d1"}, {"platform", "ios"}}), "credentials");
  d.call("login", Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}}), "loggedIn");
  d.call("pushState", Value::record({{"data", "Z29vZA=="}, {"checksum", "good"}}), "statePushed");

  // Sent with emit, since no answer is expected: the sign of success is the closed connection
  // awaited next.
  d.client->emit("pushState", Value::record({{"data", std::string(2 << 20, 'A')}, {"checksum", "huge"}}));
  EXPECT_TRUE(test::pumpUntil(*d.client, [&] { return d.disconnected; }));

  // The stored state is the last good one, and the server serves on.
  Device again(url);
  again.call("login", Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}}), "loggedIn");
  EXPECT_EQ(again.call("pullState", Value(), "state")["data"].asString(), "Z29vZA==");
  // A wrong type in a normal-sized message is answered with an error and the connection stays
  // open. The unknown call that follows on the same device relies on that.
  Value err = again.call("pushState", Value::record({{"data", true}}), "error");
  EXPECT_EQ(err["type"].asString(), "InvalidData");
  err = again.call("noSuchCall", Value(), "error");
  EXPECT_EQ(err["type"].asString(), "UnknownCall");
}

TEST_F(ServerEndToEnd, ALargeMessageBeforeLoginClosesOnlyThatConnection) {
  Device member(url);
  Value creds = member.call("register", Value::record({{"deviceid", "d1"}, {"platform", "ios"}}), "credentials");
  member.call("login", Value::record({{"userid", creds["userid"]}, {"secret", creds["secret"]}}), "loggedIn");

  Device guest(url);
  // 102,400 bytes are far below maxMessageBytes, yet they end this connection, while the logged-in
  // member gets 204,800 bytes through below. A guest's limit is therefore lower than a member's,
  // and the login message itself falls under the guest's.
  guest.client->emit("login", Value::record({{"userid", creds["userid"]}, {"secret", std::string(100 * 1024, 's')}}));
  EXPECT_TRUE(test::pumpUntil(*guest.client, [&] { return guest.disconnected; }));
  EXPECT_TRUE(member.client->isConnected());

  // Logged in, a device sends large messages as before; a new device still registers.
  std::string state(200 * 1024, 'S');
  EXPECT_EQ(member.call("pushState", Value::record({{"data", Value(state)}, {"checksum", "c"}}), "statePushed")["checksum"].asString(), "c");
  EXPECT_EQ(member.call("pullState", Value(), "state")["data"].asString(), state);
  Device fresh(url);
  EXPECT_TRUE(fresh.call("register", Value::record({{"deviceid", "d2"}, {"platform", "ios"}}), "credentials")["userid"].isString());
  // Logged out, it is a guest again.
  member.client->emit("logout", Value());
  // Both messages leave without a wait between them, so the lower limit has to apply from the
  // logout on. The same state was accepted from this connection a moment ago.
  member.client->emit("pushState", Value::record({{"data", Value(state)}, {"checksum", "again"}}));
  EXPECT_TRUE(test::pumpUntil(*member.client, [&] { return member.disconnected; }));
}

TEST_F(ServerEndToEnd, NoAnswerPrecedesItsCommit) {
  // What another process sees in the database file when an answer arrives.
  sqlite3* db = nullptr;
  // A second connection to the database sees committed data alone, so a row found through it
  // proves that the server's transaction had ended.
  ASSERT_EQ(sqlite3_open_v2(dir.file("server.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // Gives the first column of the first row, or an empty text when there is no row, which then
  // fails the comparison with the expected id or checksum.
  auto committed = [&](const char* sql, const std::string& userId) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    sqlite3_bind_text(st, 1, userId.c_str(), -1, SQLITE_TRANSIENT);
    std::string out = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    // The text was copied into out beforehand, as the column's memory goes with the statement.
    // Finalizing also ends the read, so the next lookup sees newer commits.
    sqlite3_finalize(st);
    return out;
  };
  // Devices register, log in and push at once, so that their commits share transactions.
  constexpr int kDevices = 12;
  struct Flow {
    std::unique_ptr<Device> d;
    std::string userId;
    int done = 0;
  };
  // Sized once and not grown afterwards, because the handlers below keep references into it.
  std::vector<Flow> flows(kDevices);
  int checked = 0;
  for (int i = 0; i < kDevices; ++i) {
    Flow& f = flows[i];
    f.d = std::make_unique<Device>(url);
    SocketIoClient& c = *f.d->client;
    // The lookup runs inside the handler, at the moment the answer is delivered; a later check
    // could pass even if the commit came after the answer. The index is captured by copy because
    // the loop has ended by the time most answers arrive.
    c.on("credentials", [&, i](const Value& r) {
      f.userId = r["userid"].asString();
      EXPECT_EQ(committed("SELECT user_id FROM accounts WHERE user_id = ?1", f.userId), f.userId);
      ++checked;
      flows[i].d->client->emit("login", Value::record({{"userid", r["userid"]}, {"secret", r["secret"]}}));
    });
    c.on("loggedIn", [&, i](const Value&) {
      flows[i].d->client->emit("pushState", Value::record({{"data", Value(std::string(50000, 'a' + i))}, {"checksum", "sum" + std::to_string(i)}}));
    });
    c.on("statePushed", [&, i](const Value& r) {
      EXPECT_EQ(r["checksum"].asString(), "sum" + std::to_string(i));
      EXPECT_EQ(committed("SELECT checksum FROM states WHERE user_id = ?1", flows[i].userId), "sum" + std::to_string(i));
      ++checked;
      flows[i].done = 1;
    });
    c.emit("register", Value::record({{"deviceid", "d" + std::to_string(i)}, {"platform", "ios"}}));
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Two checks per device, one at the credentials and one at statePushed, make 24 for 12 devices.
  // The deadline turns a lost answer into a failed count instead of a hang.
  while (checked < 2 * kDevices && std::chrono::steady_clock::now() < until) {
    std::size_t n = 0;
    for (auto& f : flows) n += f.d->client->executeQueue();
    // Sleeps only when no client had anything to run. It waits on the first client's queue alone,
    // so the wait is kept to 1 ms for the others' sake.
    if (n == 0) flows.front().d->client->waitForQueue(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(checked, 2 * kDevices);
  // One account and one state per device make 24 writes. Commits may be fewer when writes share a
  // transaction, but sharing depends on timing, so only the upper bound is checked.
  EXPECT_EQ(app->storage().writesCommitted(), 2u * kDevices);
  EXPECT_LE(app->storage().commits(), 2u * kDevices);
  sqlite3_close(db);
}

TEST_F(ServerEndToEnd, TlsWithACertificateFromSettings) {
  app->stop();
  ASSERT_TRUE(test::writeSelfSignedCert(dir.file("cert.pem"), dir.file("key.pem")));
  ServerOptions o;
  const char* argv[] = {"korvane-server", "--port", "0", "--threads", "1", "--cert", nullptr, "--key", nullptr,
                        "--database", nullptr, "--config", nullptr};
  std::string cert = dir.file("cert.pem"), key = dir.file("key.pem"), db = dir.file("tls.db");
  std::string cfg = std::string(std::getenv("KEL_SOURCE_DIR")) + "/server/config/server-config.json";
  // Fills the null places of argv: 6 follows --cert, 8 --key, 10 --database and 12 --config. The
  // strings are named variables so that the pointers stay valid during parse.
  argv[6] = cert.c_str();
  argv[8] = key.c_str();
  argv[10] = db.c_str();
  argv[12] = cfg.c_str();
  std::string error;
  ASSERT_TRUE(ServerOptions::parse(13, const_cast<char**>(argv), o, error)) << error;
  ServerApp tls(o);
  ASSERT_TRUE(tls.start(&error)) << error;
  SocketIoClient::Options trust;
  // The certificate is self-signed, so the client is given that same file as its authority.
  trust.caFile = cert;
  Device d("wss://127.0.0.1:" + std::to_string(tls.port()), trust);
  Value creds = d.call("register", Value::record({{"deviceid", "d1"}, {"platform", "android"}}), "credentials");
  EXPECT_TRUE(creds["secret"].isString()) << d.failure;
}

// --help (or -h) stops before anything is read, a bad setting included, and the usage names every
// option and setting of the settings table in docs/server.md, so neither can drift from the other.
TEST(ServerOptions, HelpWinsAndTheUsageNamesEverySetting) {
  setenv("KORVANE_SERVER_PORT", "not a port", 1);
  for (const char* flag : {"--help", "-h"}) {
    std::vector<const char*> argv = {"korvane-server", "--port", "8002", flag};
    ServerOptions o;
    std::string error;
    EXPECT_TRUE(ServerOptions::parse(static_cast<int>(argv.size()), const_cast<char**>(argv.data()), o, error)) << error;
    EXPECT_TRUE(o.help) << flag;
  }
  // Removed so that the parse below and the other option tests in this process do not read the bad
  // port.
  unsetenv("KORVANE_SERVER_PORT");
  {
    std::vector<const char*> argv = {"korvane-server", "--port", "8002"};
    ServerOptions o;
    std::string error;
    ASSERT_TRUE(ServerOptions::parse(static_cast<int>(argv.size()), const_cast<char**>(argv.data()), o, error)) << error;
    EXPECT_FALSE(o.help);
  }

  const std::string usage = ServerOptions::usage();
  EXPECT_EQ(usage.rfind("Usage: korvane-server", 0), 0u);
  std::ifstream in(test::sourceDir() + "/docs/server.md");
  ASSERT_TRUE(in) << "docs/server.md";
  std::string line;
  bool inTable = false;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.rfind("| Setting | Option |", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    // The table ends at the first line that does not begin with a bar. The dashes under the
    // heading hold no backticks and so add no names.
    if (line.empty() || line[0] != '|') break;
    // The first two cells: settings ("`a`, `_b`" for a network's siblings) and options.
    std::size_t second = line.find('|', 1), third = line.find('|', second + 1);
    // For "| `a` | `--b` | c |" the bars after the first are at 6 and 14, so the cells are
    // characters 1 to 5 and 7 to 13.
    for (auto [from, to] : {std::pair{std::size_t(1), second}, std::pair{second + 1, third}}) {
      std::string cell = line.substr(from, to - from);
      for (std::size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at + 1)) {
        std::size_t end = cell.find('`', at + 1);
        std::string name = cell.substr(at + 1, end - at - 1);
        // Moves to the closing backtick, so the next search starts behind it. In "`a`, `_b`" the
        // names are a and _b; without this step the closing mark of a would open a name ", ". It
        // has to come before the continue below.
        at = end;
        // A network's settings are named once, under <network>.
        if (name.rfind("server_social_", 0) == 0 || name.rfind("_app_", 0) == 0) continue;
        ++rows;
        EXPECT_NE(usage.find(name), std::string::npos) << name << " is missing from the usage";
      }
    }
  }
  // Without this a renamed heading would leave the loop with nothing to check and the test would
  // pass.
  EXPECT_GT(rows, 0) << "the settings table of docs/server.md was not found";
  for (const char* name : {"server_social_<network>_url", "_app_id", "_app_secret"}) {
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  }
}

TEST(ServerOptions, CommandLineErrors) {
  // Each case holds one mistake: a missing value, an unknown option, a number out of range or of
  // the wrong form, or a state path with an empty part. 604801 is one second more than seven days.
  struct Case {
    std::vector<const char*> args;
  } cases[] = {{{"--port"}},
               {{"--port", "70000"}},
               {{"--port", "-1"}},
               {{"--threads", "x"}},
               {{"--what", "1"}},
               {{"--pvp-battle-seconds", "0"}},
               {{"--pvp-battle-margin-seconds", "1.5"}},
               {{"--pvp-local-cell-degrees", "0"}},
               {{"--pvp-local-cell-degrees", "91"}},
               {{"--gift-max-count", "0"}},
               {{"--gift-interval-seconds", "604801"}},
               {{"--state-paths", "gameController..player"}},
               {{"--state-paths", "a,,b"}},
               {{"--state-paths", ".a"}}};
  for (auto& c : cases) {
    std::vector<const char*> argv = {"korvane-server"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ServerOptions o;
    std::string error;
    EXPECT_FALSE(ServerOptions::parse(static_cast<int>(argv.size()), const_cast<char**>(argv.data()), o, error)) << c.args[0];
    EXPECT_FALSE(error.empty());
  }
}
