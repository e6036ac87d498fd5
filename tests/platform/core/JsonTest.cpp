#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Object.h"
#include "support/LogCapture.h"

using namespace kelmora;

TEST(Json, ShapesOfTables) {
  struct Case {
    Value v;
    const char* json;
  } cases[] = {
      {Value::list({1, 2, 3}), "[1,2,3]"},
      {Value::table(), "{}"},
      {Value::record({{"b", 1}, {"a", Value::list({true, false})}}), R"({"b":1,"a":[true,false]})"},
      {Value::record({{2, "x"}}), R"({"2":"x"})"},  // keys not exactly 1..n
      {Value::record({{1, "x"}, {"k", "y"}}), R"({"1":"x","k":"y"})"},
      {Value::record({{1.5, "x"}}), R"({"1.5":"x"})"},
      {Value(std::numeric_limits<double>::quiet_NaN()), "0"},
      {Value(std::numeric_limits<double>::infinity()), "0"},
      {Value(3.0), "3"},
      {Value(-0.0), "0"},
      {Value(0.1), "0.1"},
      {Value(1e21), "1e+21"},
      {Value("a\"b\\c\n\x01"), R"("a\"b\\c\n\u0001")"},
      {Value("caf\xC3\xA9"), "\"caf\xC3\xA9\""},
      {Value("bad\xFF"), "\"bad\xEF\xBF\xBD\""},  // invalid UTF-8 still reads back
  };
  for (const auto& c : cases) EXPECT_EQ(json::encode(c.v), c.json);

  Value holes = Value::table();
  holes.set(1, "a");
  holes.set(3, "c");
  EXPECT_EQ(json::encode(holes), R"({"1":"a","3":"c"})");
}

// Whole numbers take a shortcut past the general shortest-form writer; the bytes must be the
// general writer's, including where the exponent form is shorter (100000 is "1e+05").
TEST(Json, WholeNumbersWriteInTheirShortestForm) {
  auto general = [](double d) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
  };
  std::vector<double> numbers;
  for (int i = -250000; i <= 250000; ++i) numbers.push_back(i);
  for (double scale = 1; scale <= 1e17; scale *= 10) {
    for (double lead : {1.0, 2.0, 12.0, 99.0, 105.0, 123456.0}) {
      for (double off : {-1.0, 0.0, 1.0}) {
        numbers.push_back(lead * scale + off);
        numbers.push_back(-(lead * scale + off));
      }
    }
  }
  for (double d : {999999999999999.0, 1e15, 1e15 - 10, 9007199254740991.0, 9007199254740992.0, 4503599627370497.0,
                   123456789012340.0, -999999999999990.0, 0.5, -2.5, 1e300}) {
    numbers.push_back(d);
  }
  for (double d : numbers) {
    if (d == 0) continue;
    ASSERT_EQ(json::encode(Value(d)), general(d)) << general(d);
  }
}

TEST(Json, DecodeGivesTablesAndAbsentForNull) {
  Value v = json::decode(R"({"a":null,"b":[1,null,3],"c":{},"d":[],"e":"\u00e9","n":-2.5e3})");
  ASSERT_TRUE(v.isTable());
  EXPECT_FALSE(v.tablePtr()->has("a"));
  EXPECT_EQ(v.path("b").len(), 3u);
  EXPECT_EQ(v["b"][2], Value());
  EXPECT_EQ(v["b"][3], Value(3));
  EXPECT_TRUE(v["c"].isTable());
  EXPECT_TRUE(v["d"].isTable());
  EXPECT_EQ(v["e"], Value("\xC3\xA9"));
  EXPECT_EQ(v["n"], Value(-2500));
  // Object keys come back as text.
  Value keyed = json::decode(R"({"1":"x","2":"y"})");
  EXPECT_EQ(keyed["1"], Value("x"));
  EXPECT_EQ(keyed[1], Value());
}

TEST(Json, RoundTripKeepsBytes) {
  const char* docs[] = {R"({"gameController":{"b":[1,2,{"x":0.125}],"a":"t"},"timestamp":1700000000})",
                        R"([[],{},[[1]],"s",true,false,1.7976931348623157e+308])"};
  for (const char* d : docs) {
    Value v = json::decode(d);
    std::string once = json::encode(v);
    EXPECT_EQ(json::encode(json::decode(once)), once);
  }
  EXPECT_EQ(json::encode(json::decode(R"({"z":1,"a":2,"m":3})")), R"({"z":1,"a":2,"m":3})");
  double tricky = 0.1 + 0.2;
  EXPECT_EQ(json::decode(json::encode(Value(tricky))).asNumber(), tricky);
}

TEST(Json, BadInputGivesNilAndALogLine) {
  const std::string deep(100000, '[');
  const char* bad[] = {"", "{", "[1,2", "{\"a\":}", "nul", "[1] x", "\"\xFF\"", "{\"a\" 1}", "01"};
  for (const char* b : bad) {
    test::LogCapture log;
    std::string err;
    EXPECT_TRUE(json::decode(b, &err).isNil()) << b;
    EXPECT_FALSE(err.empty()) << b;
    EXPECT_GE(log.count(LogLevel::Warn), 1u) << b;
  }
  test::LogCapture log;
  EXPECT_TRUE(json::decode(deep).isNil());
  EXPECT_TRUE(log.contains("nested too deeply"));
}

TEST(Json, MoreBadInputIsRefused) {
  const char* bad[] = {R"("\ud800")",    R"("\udc00")", R"("\ud800\u0041")", R"("\x")", R"("\u12g4")",
                       "1.",             "-",            "+1",                 ".5",      "1e",
                       "[1,]",           "{,}",          "\"a\tb\"",          "tru",     "[1 2]",
                       "{\"a\":1,}",     "\"\xC0\x80\"", "\"\xED\xA0\x80\"",    "\"\xE2\x82\"", "\"abc"};
  for (const char* b : bad) {
    test::LogCapture log;
    EXPECT_TRUE(json::decode(b).isNil()) << b;
    EXPECT_TRUE(log.contains("JSON decode failed at byte", LogLevel::Warn)) << b;
  }
  // Nesting up to the limit still reads.
  std::string deepest = std::string(json::kMaxDepth, '[') + std::string(json::kMaxDepth, ']');
  EXPECT_TRUE(json::decode(deepest).isTable());
}

TEST(Json, DecodeEdgeCases) {
  EXPECT_EQ(json::decode(R"("\ud83d\ude00")"), Value("\xF0\x9F\x98\x80"));
  EXPECT_EQ(json::decode(R"("a\u0000b\/")"), Value(std::string("a\0b/", 4)));
  EXPECT_EQ(json::decode("\xEF\xBB\xBF [1]").len(), 1u);  // a byte-order mark is skipped
  EXPECT_FALSE(std::signbit(json::decode("-0").asNumber()));
  EXPECT_TRUE(std::signbit(json::decode("-0.0").asNumber()));
  EXPECT_EQ(json::decode("18446744073709551616").asNumber(), 18446744073709551616.0);
  EXPECT_EQ(json::decode("-9007199254740993").asNumber(), -9007199254740992.0);
  EXPECT_EQ(json::decode("1e400").asNumber(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(json::decode("-1e-400").asNumber(), 0.0);
  // A repeated key keeps its first place and its last value; null removes it.
  EXPECT_EQ(json::encode(json::decode(R"({"a":1,"b":2,"a":3})")), R"({"a":3,"b":2})");
  EXPECT_EQ(json::encode(json::decode(R"({"a":1,"b":2,"a":null})")), R"({"b":2})");
  EXPECT_EQ(json::encode(json::decode(R"([null,1,null,null])")), R"({"2":1})");
}

// A malformed frame's log line must not quote what it read: a login carries the player's secret.
TEST(Json, DecodeFailureNamesOnlyThePositionAndAReason) {
  const std::string secret = "hunter2-correct-horse";
  const std::string frames[] = {
      R"({"op":"login","secret":")" + secret,            // unterminated text
      R"({"op":"login","secret":")" + secret + R"(" x})",  // garbage after it
      R"({"op":"login","secret":")" + secret + "\x01\"}",  // a control character inside it
      R"({"secret":")" + secret + R"("})" + " trailing",
  };
  for (const auto& f : frames) {
    test::LogCapture log;
    std::string err;
    EXPECT_TRUE(json::decode(f, &err).isNil()) << f;
    ASSERT_EQ(log.lines().size(), 1u) << f;
    EXPECT_EQ(log.lines()[0].message.find("hunter2"), std::string::npos) << log.lines()[0].message;
    EXPECT_EQ(err.find("hunter2"), std::string::npos) << err;
    EXPECT_EQ(err.rfind("at byte ", 0), 0u) << err;
    EXPECT_LT(log.lines()[0].message.size(), 100u);
  }
  test::LogCapture log;
  std::string err;
  json::decode(R"({"a":1 "b"})", &err);
  EXPECT_EQ(err, "at byte 7: expected ',' or '}'");
}

// Long texts move in runs between the characters that need escapes; every run length and every
// position of an escape against the eight-byte steps must come out right both ways.
TEST(Json, LongTextsEncodeAndDecodeInBulk) {
  struct Piece {
    const char* raw;
    const char* encoded;
    const char* decoded;
  } pieces[] = {
      {"plain words ", "plain words ", "plain words "}, {"x", "x", "x"},
      {"\"", "\\\"", "\""},                             {"\\", "\\\\", "\\"},
      {"\n", "\\n", "\n"},                               {"\x01", "\\u0001", "\x01"},
      {"\x1f", "\\u001f", "\x1f"},                         {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, {"\xFF", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"\x7f~ ", "\x7f~ ", "\x7f~ "},
  };
  constexpr std::size_t kPieces = sizeof pieces / sizeof pieces[0];
  std::string raw, encoded = "\"", decoded;
  std::uint32_t seed = 12345;
  while (raw.size() < 200000) {
    seed = seed * 1103515245u + 12345u;
    const Piece& p = pieces[(seed >> 16) % kPieces];
    raw += p.raw;
    encoded += p.encoded;
    decoded += p.decoded;
  }
  encoded += '"';
  EXPECT_EQ(json::encode(Value(raw)), encoded);
  EXPECT_EQ(json::decode(encoded), Value(decoded));
  // Solidus and other short escapes read back in the middle of long runs too.
  std::string longRun(1000, 'a');
  EXPECT_EQ(json::decode("\"" + longRun + "\\/\\t" + longRun + "\""), Value(longRun + "/\t" + longRun));
}

namespace {
class Thing : public Object {
  KEL_CLASS(Thing, "test.Thing", Object)
};
}  // namespace

TEST(Json, ObjectsAndFunctionsAreLeftOut) {
  test::LogCapture log;
  Value v = Value::record({{"o", Value(std::make_shared<Thing>())},
                           {"f", Value::function([](const Args&) { return Value(); })},
                           {"k", 1}});
  EXPECT_EQ(json::encode(v), R"({"k":1})");
  EXPECT_EQ(log.count(LogLevel::Error), 2u);
  Value cyc = Value::table();
  cyc.set("self", cyc);
  EXPECT_FALSE(json::encode(cyc).empty());  // a cycle ends at the depth limit
}

TEST(Json, PrettyPrinting) {
  Value v = Value::record({{"a", Value::list({1, 2})}, {"b", Value::table()}});
  EXPECT_EQ(json::encode(v, {.pretty = true}), "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {}\n}");
}
