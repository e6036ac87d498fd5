/*
 * Pins down the text framing in both directions, with no socket involved. decodeFrame yields an
 * optional packet: the first digit is the Engine.IO type, and after a 4 come the Socket.IO type
 * digit, an optional namespace, an optional ack id and JSON. The encode functions are compared
 * with exact strings, so a change in spacing, key order or separators fails here.
 */
#include <gtest/gtest.h>

#include "platform/core/Json.h"
#include "platform/net/SocketIoCodec.h"
#include "support/LogCapture.h"

using namespace kelmora;
using namespace kelmora::platform::net;

TEST(SocketIoCodec, DecodesEnginePackets) {
  auto open = decodeFrame(R"(0{"sid":"abc","pingInterval":25000})");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->eio, EioType::Open);
  // Engine-level packets keep their body as raw text, so the test parses the JSON itself.
  EXPECT_EQ(json::decode(open->text)["sid"].asString(), "abc");
  auto ping = decodeFrame("2probe");
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->eio, EioType::Ping);
  EXPECT_EQ(ping->text, "probe");
  EXPECT_EQ(decodeFrame("3")->eio, EioType::Pong);
  EXPECT_EQ(decodeFrame("1")->eio, EioType::Close);
}

TEST(SocketIoCodec, DecodesSocketIoPackets) {
  // With no namespace before the bracket the packet belongs to "/", and with no digits there it
  // has no ack id.
  auto ev = decodeFrame(R"(42["login",{"userid":"u1","secret":"s"}])");
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->sio, SioType::Event);
  EXPECT_EQ(ev->nsp, "/");
  EXPECT_EQ(ev->event, "login");
  EXPECT_EQ(ev->payload["userid"].asString(), "u1");
  EXPECT_FALSE(ev->ackId);

  // The comma ends the namespace, so 17 is read as the ack id and not as part of "/admin".
  auto withAck = decodeFrame(R"(42/admin,17["x",{}])");
  ASSERT_TRUE(withAck);
  EXPECT_EQ(withAck->nsp, "/admin");
  EXPECT_EQ(withAck->ackId, std::optional<std::uint64_t>(17));
  EXPECT_TRUE(withAck->payload.isTable());

  auto noArg = decodeFrame(R"(42["pullState"])");
  ASSERT_TRUE(noArg);
  // A missing argument stays nil, distinct from the empty table that {} gives above.
  EXPECT_TRUE(noArg->payload.isNil());

  auto connect = decodeFrame(R"(40{"sid":"x"})");
  ASSERT_TRUE(connect);
  EXPECT_EQ(connect->sio, SioType::Connect);
  EXPECT_EQ(connect->payload["sid"].asString(), "x");
  EXPECT_EQ(decodeFrame("40")->sio, SioType::Connect);
  auto disc = decodeFrame("41/chat");
  ASSERT_TRUE(disc);
  EXPECT_EQ(disc->sio, SioType::Disconnect);
  EXPECT_EQ(disc->nsp, "/chat");
  auto err = decodeFrame(R"(44{"message":"Invalid namespace"})");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->sio, SioType::ConnectError);
  EXPECT_EQ(err->payload["message"].asString(), "Invalid namespace");
}

TEST(SocketIoCodec, RejectsMalformedFrames) {
  test::LogCapture quiet;
  // The ack id in the last entry has 19 digits and would still fit in 64 bits, so its refusal
  // needs a limit stricter than overflow.
  const char* bad[] = {
      "",                       // nothing
      "9",                      // unknown Engine.IO type
      "4",                      // message without a Socket.IO packet
      "47[]",                   // unknown Socket.IO type
      "45-[\"a\",{}]",          // binary event
      "42",                     // event without arguments
      "42[]",                   // event without a name
      "42[1,{}]",               // name not text
      "42{\"a\":1}",            // arguments not a list
      "42[\"a\",{]",            // broken JSON
      "42[\"a\"]trailing",      // trailing garbage
      "40\"text\"",             // connect data not a record
      "43",                     // ack without arguments
      "421234567890123456789[\"a\"]",  // absurd ack id
  };
  for (const char* f : bad) {
    // Fresh for each frame, so a reason left by the previous one cannot satisfy the check.
    std::string why;
    EXPECT_FALSE(decodeFrame(f, &why)) << f;
    EXPECT_FALSE(why.empty()) << f;
  }
}

TEST(SocketIoCodec, EncodesWhatItDecodes) {
  Value rec = Value::record({{"data", "QUJD"}, {"checksum", "c"}, {"n", 3}});
  std::string text = encodeEvent("pushState", rec);
  // Keys keep the order they were given in; sorted, "checksum" would come first.
  EXPECT_EQ(text, R"(42["pushState",{"data":"QUJD","checksum":"c","n":3}])");
  auto back = decodeFrame(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->event, "pushState");
  EXPECT_EQ(back->payload["n"].asNumber(), 3);
  // A call without data sends the empty record.
  EXPECT_EQ(encodeEvent("pullState", Value()), R"(42["pullState",{}])");
  EXPECT_EQ(encodeConnect(), "40");
  EXPECT_EQ(encodeConnect(Value::record({{"sid", "s"}})), R"(40{"sid":"s"})");
  // A namespace needs its comma only when data follows, as the bare "41/x" below shows.
  EXPECT_EQ(encodeConnectError("no", "/x"), R"(44/x,{"message":"no"})");
  EXPECT_EQ(encodeDisconnect(), "41");
  EXPECT_EQ(encodeDisconnect("/x"), "41/x");
  EXPECT_EQ(encodeEvent("e", Value::table(), "/x"), R"(42/x,["e",{}])");
}
