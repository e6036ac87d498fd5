// The server connection on a scripted socket client and the engine's manual device clock: the
// address and timeout it takes, one report per attempt, the drop of a long-lived connection
// reported as a timeout, refusals while its pump is stopped, and the debug lines of messages.
#include "kelmora/foundation/system/SIOConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelmora/foundation/system/ScriptedSocketClient.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

constexpr const char* kLogger = "kelmora.system.SIOConnection";

// One frame of a quarter second: the pump runs once and the device clock moves on.
void frame(double dt = 0.25) { Engine::get().step(dt); }
// The loop runs whole quarter-second frames, so a span that is not a multiple of 0.25 is rounded
// up: seconds(0.3) runs two frames. The 1e-9 slack keeps a rounding error in the argument from
// adding a frame, and seconds(0) runs none.
void seconds(double s) {
  for (double t = 0; t < s - 1e-9; t += 0.25) frame();
}

struct Report {
  bool failed;
  std::string message;
};

// The socket is shared between the test and the connection, so scripting it here drives the very
// client the connection uses. Both callbacks capture the fixture, and what they record lives as
// long as the running test.
struct SIOConnectionTest : ::testing::Test {
  std::shared_ptr<ScriptedSocketClient> socket = std::make_shared<ScriptedSocketClient>();
  std::vector<Report> reports;
  int disconnects = 0;

  // The client is taken from the member at the moment of the call, so a test that wants a fresh
  // socket must replace the member before it calls this. The default of 10 seconds is what the
  // frame counts in the tests rest on.
  std::shared_ptr<SIOConnection> make(const Value& timeout = 10) {
    auto c = SIOConnection::create("wss://game.example:8001", timeout, socket);
    c->setOnDisconnectCb([this] { ++disconnects; });
    return c;
  }
  SIOConnection::ConnectCallback recorder() {
    return [this](bool failed, const std::string& message) { reports.push_back({failed, message}); };
  }
};

TEST_F(SIOConnectionTest, TheAddressAndTheTimeoutItTakes) {
  struct Case {
    const char* name;
    Value url;
    Value timeout;
    const char* address;
    double seconds;
  };
  const Case cases[] = {
      {"no address, no timeout", Value(), Value(), "", 30},
      {"the game's timeout", Value("wss://game.example:8001"), Value(10), "wss://game.example:8001", 10},
      {"the empty address is this machine's", Value(""), Value(10), "ws://127.0.0.1:8000", 10},
      {"a number is no address", Value(42), Value("10"), "", 30},
      {"a record is no address", Value::record({{"url", "x"}}), Value(true), "", 30},
  };
  // Only a number counts as a timeout: nil, the text "10" and true each end up at 30 seconds. Only
  // text counts as an address, and the empty text differs from no address: it selects the local
  // default, while nil, 42 and a record leave the address empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto connection = SIOConnection::create(c.url, c.timeout, socket);
    EXPECT_EQ(connection->getUrl(), c.address);
    EXPECT_EQ(connection->getConnectionTimeout(), c.seconds);
    connection->setUrl(Value(7));
    EXPECT_EQ(connection->getUrl(), c.address) << "a later number leaves the address";
  }
}

TEST_F(SIOConnectionTest, ConnectTakesItsAddressAndCallbackInEitherOrder) {
  for (bool urlFirst : {true, false}) {
    SCOPED_TRACE(urlFirst ? "address first" : "callback first");
    // Each order gets its own socket and an empty report list; otherwise the second pass could
    // succeed on the address and report left by the first.
    socket = std::make_shared<ScriptedSocketClient>();
    reports.clear();
    auto c = make();
    if (urlFirst) {
      c->connect("ws://10.0.0.1:9000", recorder());
    } else {
      c->connect(recorder(), std::string("ws://10.0.0.1:9000"));
    }
    EXPECT_EQ(socket->url(), "ws://10.0.0.1:9000");
    socket->acceptConnection();
    frame();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].failed);
    EXPECT_EQ(reports[0].message, "");
    EXPECT_TRUE(c->isConnected());
  }
}

TEST_F(SIOConnectionTest, AnUnansweredAttemptTimesOutOnceOnTheDeviceClock) {
  auto c = make();
  test::LogCapture log;
  c->connect(recorder());
  // 9.75 seconds are 39 frames, so the attempt is still open; the fortieth frame brings the device
  // clock to 10 and the report is due.
  seconds(9.75);
  EXPECT_TRUE(reports.empty()) << "a quarter second before the timeout";
  frame();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].failed);
  EXPECT_EQ(reports[0].message, "Connection timed out");
  EXPECT_TRUE(log.containsFrom(kLogger, "Connection timed out", LogLevel::Error));
  // A timeout ends the attempt but not the pump, so these 240 further frames would show a repeated
  // report if the attempt were still being timed.
  seconds(60);
  EXPECT_EQ(reports.size(), 1u) << "never again for that attempt";
  EXPECT_TRUE(c->isLoopRunning()) << "the owner decides what follows";

  // A new attempt is timed from zero, on the pump that already runs.
  c->connect();
  // The second connect passes no callback, yet the report count below still rises to 2: the
  // recorder given to the first connect stays in place. The count of 10 seconds starts at this
  // connect, not at the first one.
  EXPECT_EQ(socket->connects(), 2);
  seconds(9.75);
  EXPECT_EQ(reports.size(), 1u);
  frame();
  EXPECT_EQ(reports.size(), 2u);
}

TEST_F(SIOConnectionTest, ASecondConnectDuringAnAttemptRestartsTheCountWithoutASecondPump) {
  auto c = make();
  test::LogCapture log;
  c->connect(recorder());
  seconds(8);
  c->connect();
  EXPECT_EQ(socket->connects(), 2);
  // At this point 16 seconds have passed since the first attempt. Had its count gone on, a report
  // would have come at 10, so the empty list shows that the second connect replaced the start
  // time.
  seconds(8);
  EXPECT_TRUE(reports.empty()) << "16 s after the first attempt, 8 s after the second";
  seconds(2);
  EXPECT_EQ(reports.size(), 1u);
  std::size_t runs = 0;
  // The comparison adds 1 for a matching line and 0 for others. Two matches would mean two pumps
  // at work on one connection, with each frame handled twice.
  for (const auto& line : log.lines()) runs += line.message == "SIO Loop run";
  EXPECT_EQ(runs, 1u);
}

TEST_F(SIOConnectionTest, ARefusedAttemptIsReportedOnceAndNotTimedAfterwards) {
  auto c = make();
  c->connect(recorder());
  seconds(3);
  socket->refuseConnection("connection refused");
  frame();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].failed);
  EXPECT_EQ(reports[0].message, "connection refused");
  // With the 3 seconds before the refusal this goes far past the 10-second timeout, so a refusal
  // that left the attempt open would show up as a second report.
  seconds(30);
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(SIOConnectionTest, ADropIsATimeoutOnlyAfterTheConnectionWasUpForTheTimeout) {
  struct Case {
    const char* name;
    double up;  // seconds from the attempt to the drop
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"up briefly: the disconnect notice alone", 4, {"disconnect"}},
      {"up for the timeout: a timeout report first, in the same frame", 10, {"timed out", "disconnect"}},
      {"up for long", 300, {"timed out", "disconnect"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    socket = std::make_shared<ScriptedSocketClient>();
    // Both callbacks write into one list, because the order between the timeout report and the
    // disconnect notice is part of what is checked; two counters could not show it.
    std::vector<std::string> heard;
    auto c = SIOConnection::create("ws://h:1", 10, socket);
    c->setOnDisconnectCb([&] { heard.push_back("disconnect"); });
    c->connect([&](bool failed, const std::string&) { heard.push_back(failed ? "timed out" : "connected"); });
    socket->acceptConnection();
    frame();
    ASSERT_EQ(heard, std::vector<std::string>{"connected"});
    heard.clear();
    // The frame that took the connection up already used 0.25 seconds, so the drop falls exactly
    // at the time in the table: 0.25 + 9.75 = 10 for the second case. That case sits on the limit
    // and shows that reaching the timeout is enough.
    seconds(k.up - 0.25);
    socket->drop();
    frame();
    EXPECT_EQ(heard, k.heard);
    EXPECT_FALSE(c->isLoopRunning()) << "the disconnect notice stops the pump";
    seconds(30);
    EXPECT_EQ(heard, k.heard) << "nothing more once stopped";
  }
}

TEST_F(SIOConnectionTest, WhileThePumpIsStoppedNothingIsBoundSentOrDelivered) {
  auto c = make();
  test::LogCapture log;
  // Before the first connect no pump runs, so both calls give false and leave only a log line; a
  // caller has to connect first and then bind its handlers.
  EXPECT_FALSE(c->on("state", [](const Value&) {}));
  EXPECT_FALSE(c->emit("pullState", Value()));
  EXPECT_TRUE(log.containsFrom(kLogger, "Handler for \"state\" is not registered", LogLevel::Debug));
  EXPECT_TRUE(log.containsFrom(kLogger, "Event # pullState cannot be sent", LogLevel::Info));

  c->connect();
  socket->acceptConnection();
  frame();
  int delivered = 0;
  EXPECT_TRUE(c->on("state", [&](const Value&) { ++delivered; }));
  EXPECT_TRUE(c->emit("pullState"));
  c->disconnect();
  EXPECT_EQ(socket->closes(), 1);
  EXPECT_FALSE(c->isLoopRunning());
  EXPECT_FALSE(c->emit("pushState", Value::record({{"data", "x"}})));
  EXPECT_FALSE(c->on("statePushed", [](const Value&) {}));
  // The handler for this event was bound while the pump ran. The delivery comes after disconnect,
  // and the frames that follow must not hand it over, since the owner has already let go.
  socket->deliver("state", Value::table());
  seconds(1);
  EXPECT_EQ(delivered, 0);
  ASSERT_EQ(socket->sent.size(), 1u) << "only the message sent while the pump ran";
  EXPECT_EQ(socket->sent[0].name, "pullState");
  EXPECT_TRUE(socket->sent[0].payload.isTable()) << "a call without data sends the empty record";
  // A refused binding must not reach the socket either, or the handler would come to life on a
  // later connect although the caller was told false.
  EXPECT_FALSE(socket->hasHandler("statePushed"));

  // The same object connects again.
  c->connect();
  EXPECT_TRUE(c->isLoopRunning());
  EXPECT_EQ(socket->connects(), 2);
}

TEST_F(SIOConnectionTest, MessagesGoOutWhileTheAttemptIsUnderWay) {
  auto c = make();
  c->connect();
  // Sending depends on the running pump and not on an accepted connection: connect starts the
  // pump, so a message can be handed to the socket before the server has answered.
  EXPECT_TRUE(c->emit("register", Value::record({{"deviceid", "d"}})));
  ASSERT_EQ(socket->sent.size(), 1u);
  EXPECT_EQ(socket->sent[0].payload["deviceid"], Value("d"));
}

TEST_F(SIOConnectionTest, HandlersGetTheDecodedRecordOrNothing) {
  auto c = make();
  c->connect();
  socket->acceptConnection();
  frame();
  std::vector<Value> got;
  ASSERT_TRUE(c->on("state", [&](const Value& r) { got.push_back(r); }));
  // Five payloads cover the forms a message may take. A record passes as it is and JSON text is
  // decoded; broken JSON, a number and nil each still call the handler, but with nil, so handlers
  // must expect that.
  socket->deliver("state", Value::record({{"data", "abc"}}));
  socket->deliver("state", Value(R"({"data": "as text"})"));
  socket->deliver("state", Value("{not json"));
  socket->deliver("state", Value(12));
  socket->deliver("state", Value());
  frame();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0]["data"], Value("abc"));
  EXPECT_EQ(got[1]["data"], Value("as text"));
  for (std::size_t i = 2; i < got.size(); ++i) EXPECT_TRUE(got[i].isNil()) << i;
}

TEST_F(SIOConnectionTest, DebugLinesLeaveOutSecretsProofsAndTokensAtAnyDepth) {
  auto c = make();
  c->connect();
  socket->acceptConnection();
  frame();
  test::LogCapture log;
  Value login = Value::record({{"userid", "u7"}, {"secret", "s3cr3t-login"}});
  ASSERT_TRUE(c->emit("login", login));
  ASSERT_TRUE(c->emit("registerRemoteNotification", Value::record({{"deviceid", "d"}, {"token", "push-t0ken"}})));
  ASSERT_TRUE(c->emit("connectSocnet", Value::record({{"type", "fb"}, {"uid", "42"}, {"proof", Value::record({{"access_token", "fb-acc3ss"}})}})));
  Value answer;
  ASSERT_TRUE(c->on("reloginSocnet", [&](const Value& r) { answer = r; }));
  // The secret sits at two depths, inside a nested record and inside a record within a list, so a
  // filter that looked only at the top level would let it through to the log.
  socket->deliver("reloginSocnet", Value::record({{"userid", "u8"},
                                                  {"credentials", Value::record({{"userid", "u8"}, {"secret", "n3sted-s3cret"}})},
                                                  {"list", Value::list({Value::record({{"secret", "in-a-l1st"}})})}}));
  frame();

  for (const char* hidden : {"s3cr3t-login", "push-t0ken", "fb-acc3ss", "n3sted-s3cret", "in-a-l1st"}) {
    EXPECT_FALSE(log.contains(hidden)) << hidden;
  }
  // The hidden keys are left out altogether rather than masked. In the reloginSocnet line the
  // record in the list loses its only key and is printed as an empty one.
  EXPECT_TRUE(log.containsFrom(kLogger, R"(>>> # login -> {"userid":"u7"})", LogLevel::Debug));
  EXPECT_TRUE(log.containsFrom(kLogger, R"(>>> # connectSocnet -> {"type":"fb","uid":"42"})", LogLevel::Debug));
  EXPECT_TRUE(log.containsFrom(kLogger, R"(<<< "reloginSocnet" {"userid":"u8","credentials":{"userid":"u8"},"list":[{}]})",
                               LogLevel::Debug));
  // The messages themselves travel whole.
  EXPECT_EQ(socket->sent[0].payload["secret"], Value("s3cr3t-login"));
  // The filter may touch only what is logged. If it worked on the message itself, the server would
  // get a login without its secret and the handler an answer without credentials.
  EXPECT_EQ(socket->sent[1].payload["token"], Value("push-t0ken"));
  EXPECT_EQ(answer["credentials"]["secret"], Value("n3sted-s3cret"));
  EXPECT_EQ(login["secret"], Value("s3cr3t-login")) << "the caller's record is untouched";
}

TEST_F(SIOConnectionTest, WithoutCallbacksThePumpStillRunsAndTimesOut) {
  auto c = SIOConnection::create("ws://h:1", 2, socket);
  test::LogCapture log;
  c->connect();
  seconds(2);
  EXPECT_TRUE(log.containsFrom(kLogger, "Connection timed out", LogLevel::Error));
  EXPECT_TRUE(log.containsFrom(kLogger, "Default connection callback", LogLevel::Info));
  // The attempt has already timed out, but the pump goes on, so a late acceptance followed by a
  // drop still reaches the default disconnect callback.
  socket->acceptConnection();
  frame();
  socket->drop();
  frame();
  EXPECT_TRUE(log.containsFrom(kLogger, "Default disconnect callback", LogLevel::Info));
}

TEST_F(SIOConnectionTest, AnOwnerMayDropTheConnectionFromItsOwnCallback) {
  std::shared_ptr<SIOConnection> held = make();
  std::weak_ptr<SIOConnection> watch = held;
  // The callback drops the last owning pointer while the connection is in the middle of calling
  // it. Whatever makes the call must therefore hold its own reference, or leave the object alone
  // once the callback returns.
  held->connect([&](bool, const std::string&) {
    held->disconnect();
    held.reset();
  });
  socket->refuseConnection("no");
  frame();
  // An expired pointer after the frame shows that neither the scheduler nor a stored callback
  // keeps the connection alive in a cycle.
  EXPECT_TRUE(watch.expired());
  seconds(1);
  EXPECT_EQ(Engine::get().scheduler().size(), 0u) << "the pump ended with it";
}

}  // namespace
}  // namespace kelmora
