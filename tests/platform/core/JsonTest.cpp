#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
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
  // One writer for many numbers: fractions repeated, changed, between whole numbers and zeros,
  // each still written as its own.
  std::string expected = "[";
  Value list = Value::table();
  for (double d : {0.2, 0.2, 0.5, 0.2, -0.2, 7.0, 0.2, 0.0, 1e-300, 1e-300, 1e300, 0.1 + 0.2, 0.3, 2.5, -2.5}) {
    list.append(d);
    if (expected.size() > 1) expected += ',';
    expected += d == 0 ? "0" : general(d);
  }
  EXPECT_EQ(json::encode(list), expected + "]");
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
                       "{\"a\":1,}",     "\"\xC0\x80\"", "\"\xED\xA0\x80\"",    "\"\xE2\x82\"", "\"abc",
                       // numbers inside lists and records, where whole ones are read in place
                       "[01]",           "{\"a\":-01}",   "[00,1]",             "[-]",     "[1-]",
                       "[1.]",           "[-a]",         "[0x1]",              "[1e]",    "[12345678901234567890x]"};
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
  // Numbers read as the general reader reads them, whole ones of every length included (short
  // ones are summed as they are scanned); only a whole zero loses its sign.
  const char* numbers[] = {"0",  "-0", "7", "-7", "10", "999999999999999", "-999999999999999",
                           "1000000000000000", "9007199254740993", "-9007199254740995",
                           "12345678901234567890", "99999999999999999999999", "0.5", "-1.5e3", "0e0",
                           "-0e0", "-0.0e-2", "123456789012345.5", "1E2", "5e-324",
                           // decimals short enough to be read as digits over a power of ten, and
                           // ones just past that
                           "0.1", "-0.7", "2.675", "0.30000000000000004", "12345678901234.5",
                           "0.00000000000001", "0.000000000000001", "99999999999999.9", "1.0000000000000002",
                           "-0.000", "0.5e1", "3.14159265358979",
                           // whole numbers around the length read in place
                           "123456789", "-123456789", "1234567890", "-1234567890", "9", "-9", "90"};
  for (const char* text : numbers) {
    const std::string body(text);
    const bool whole = body.find_first_of(".eE") == std::string::npos;
    double want = std::strtod(text, nullptr);
    if (whole && want == 0) want = 0;
    const Value got = json::decode(text);
    ASSERT_TRUE(got.isNumber()) << text;
    EXPECT_EQ(got.asNumber(), want) << text;
    EXPECT_EQ(std::signbit(got.asNumber()), std::signbit(want)) << text;
    // Inside a document the number ends at the next delimiter, not at the end of the text.
    EXPECT_EQ(json::decode("[" + body + "," + body + "]")[2], Value(want)) << text;
    EXPECT_EQ(json::decode("{\"n\":" + body + "}")["n"], Value(want)) << text;
  }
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

// Short texts are copied in words that overlap by the length: at every length up to past the
// short limit, as a value, as a key and as a text of two parts, every byte lands in its place,
// and a byte that needs escaping anywhere in it is escaped.
TEST(Json, ShortTextsOfEveryLengthAreWrittenWhole) {
  for (std::size_t n = 0; n <= 80; ++n) {
    std::string plain;
    const std::string kinds = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-:/ {}[]~!#$%&'()*+,;<=>?@^`|\x7f";
    for (std::size_t i = 0; i < n; ++i) plain += kinds[(i * 7 + n) % kinds.size()];
    ASSERT_EQ(plain.find_first_of("\\\""), std::string::npos);
    SCOPED_TRACE(n);
    EXPECT_EQ(json::encode(Value(plain)), "\"" + plain + "\"");
    json::Writer w;
    w.key(plain, false);
    w.key(plain, true);
    w.text(plain.substr(0, n / 3), plain.substr(n / 3));
    EXPECT_EQ(w.take(), "\"" + plain + "\":,\"" + plain + "\":\"" + plain + "\"");
    const std::pair<char, const char*> specials[] = {{'"', "\\\""}, {'\\', "\\\\"}, {'\x01', "\\u0001"}};
    for (const auto& [special, written] : specials) {
      for (std::size_t at = 0; at < n; ++at) {
        std::string quoted = plain;
        quoted[at] = special;
        std::string escaped = plain.substr(0, at) + written + plain.substr(at + 1);
        ASSERT_EQ(json::encode(Value(quoted)), "\"" + escaped + "\"") << at;
        json::Writer k;
        k.key(quoted, true);
        k.text(quoted.substr(0, at), quoted.substr(at));
        ASSERT_EQ(k.take(), ",\"" + escaped + "\":\"" + escaped + "\"") << at;
      }
    }
  }
}

// Short keys and texts are made from a fixed-size piece of the document cut to their length:
// at every length, wherever they end (right at the document's end too, where less than the piece
// is left, or in an escaped key's gathered bytes), they read as exactly their bytes.
TEST(Json, ShortKeysAndTextsReadExactlyWhereverTheyEnd) {
  for (std::size_t n = 0; n <= 20; ++n) {
    SCOPED_TRACE(n);
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>('a' + (i * 5 + n) % 26);
    const std::string quoted = '"' + bytes + '"';
    const struct {
      std::string text;
      Value want;
    } cases[] = {
        {quoted, Value(bytes)},
        {"[" + quoted + "]", Value::list({bytes})},
        {"{" + quoted + ":" + quoted + "}", Value::record({{bytes, bytes}})},
        {"{" + quoted + ":1," + quoted + ":" + quoted + "}", Value::record({{bytes, bytes}})},
        {"{\"\\u0041" + bytes + "\":" + quoted + "}", Value::record({{"A" + bytes, bytes}})},
        {"[" + quoted + ",\"" + std::string(40, 'z') + "\"]", Value::list({bytes, std::string(40, 'z')})},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      // The document's own buffer ends where its text does, so no byte past it is read.
      const std::string exact = c.text;
      const Value got = json::decode(std::string_view(exact));
      EXPECT_EQ(json::encode(got), json::encode(c.want));
      const Value& leaf = got.isTable() ? got.tablePtr()->entries()[0].second : got;
      ASSERT_TRUE(leaf.isString());
      EXPECT_EQ(leaf.asString().size(), n);
      EXPECT_EQ(leaf.asString().c_str()[n], '\0');
    }
  }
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

namespace {

// Two trees hold the same entries in the same walk order, with the same array lengths.
::testing::AssertionResult sameTree(const Value& a, const Value& b, const std::string& where = "") {
  if (a.type() != b.type()) return ::testing::AssertionFailure() << where << ": types differ";
  if (!a.isTable()) {
    if (a == b || (a.isNumber() && std::isnan(a.asNumber()) && std::isnan(b.asNumber()))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << where << ": " << a.toString() << " vs " << b.toString();
  }
  const Table& ta = *a.tablePtr();
  const Table& tb = *b.tablePtr();
  if (ta.length() != tb.length()) return ::testing::AssertionFailure() << where << ": lengths differ";
  auto ea = ta.entries();
  auto eb = tb.entries();
  if (ea.size() != eb.size()) return ::testing::AssertionFailure() << where << ": entry counts differ";
  for (std::size_t i = 0; i < ea.size(); ++i) {
    if (!(ea[i].first == eb[i].first)) {
      return ::testing::AssertionFailure() << where << ": key " << i << " is " << ea[i].first.toString() << " vs "
                                           << eb[i].first.toString();
    }
    auto inner = sameTree(ea[i].second, eb[i].second, where + "/" + ea[i].first.toString());
    if (!inner) return inner;
    if (!(tb.rawGet(ea[i].first) == eb[i].second)) return ::testing::AssertionFailure() << where << ": lookup differs";
  }
  return ::testing::AssertionSuccess();
}

// Random JSON text beside the tree the general table operations build from the same members in
// the same order: what decoding must give.
struct Generated {
  std::string text;
  Value tree;
};

Generated generate(RandomStream& r, int depth) {
  auto pick = [&](int lo, int hi) { return static_cast<int>(r.nextInt(lo, hi)); };
  const int kind = depth > 4 ? pick(0, 3) : pick(0, 6);
  switch (kind) {
    case 0: return {"null", Value()};
    case 1: {
      const int n = pick(-300, 300);
      return {std::to_string(n), Value(n)};
    }
    case 2: return {"true", Value(true)};
    case 3: {
      static const char* const kTexts[][2] = {
          {R"("")", ""}, {R"("iron_ore")", "iron_ore"}, {R"("a\"b\\c")", "a\"b\\c"},
          {R"("\u00e9t\u00e9")", "\xC3\xA9t\xC3\xA9"}, {"\"\xC3\xA9t\xC3\xA9\"", "\xC3\xA9t\xC3\xA9"},
          {R"("a long text that runs past the eight-byte steps\n")", "a long text that runs past the eight-byte steps\n"}};
      const auto& t = kTexts[pick(0, 5)];
      return {t[0], Value(t[1])};
    }
    case 4:
    case 5: {
      // An object; keys from a small pool so that repeats, removals by null and re-adds happen,
      // sometimes more keys than a small hash part searches in place.
      Generated out{"{", Value::table()};
      const int pool = pick(0, 1) ? pick(1, 4) : pick(5, 60);
      const int members = pick(0, pool > 8 ? 80 : 8);
      for (int m = 0; m < members; ++m) {
        const int k = pick(0, pool - 1);
        std::string key = k % 7 == 3 ? "k\\u0041" + std::to_string(k) : "k" + std::to_string(k);
        std::string decodedKey = k % 7 == 3 ? "kA" + std::to_string(k) : key;
        if (k == 5) key = decodedKey = std::to_string(k);  // a numeric text stays a text key
        Generated v = generate(r, depth + 1);
        if (m) out.text += ',';
        out.text += '"' + key + "\":" + v.text;
        out.tree.set(Value(decodedKey), v.tree);
      }
      out.text += '}';
      return out;
    }
    default: {
      Generated out{"[", Value::table()};
      const int items = pick(0, 12);
      for (int i = 0; i < items; ++i) {
        Generated v = generate(r, depth + 1);
        if (i) out.text += ',';
        out.text += v.text;
        out.tree.tablePtr()->appendRaw(v.tree);
      }
      out.tree.tablePtr()->trimTrailingHoles();
      out.text += ']';
      return out;
    }
  }
}

}  // namespace

// Objects and arrays are built entry by entry without the general set: they must end as the
// general operations leave them (order, repeats, removal by null, holes, large hash parts), and
// behave the same under later edits.
TEST(Json, DecodedTablesAreTheOnesTheGeneralOperationsBuild) {
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u}) {
    SCOPED_TRACE(seed);
    RandomStream r(seed);
    Generated g = generate(r, 0);
    g.text = "{\"top\":" + g.text + ",\"big\":" + generate(r, 1).text + "}";
    Value expected = Value::table();
    {
      RandomStream again(seed);
      expected.set("top", generate(again, 0).tree);
      expected.set("big", generate(again, 1).tree);
    }
    Value decoded = json::decode(g.text);
    ASSERT_TRUE(sameTree(decoded, expected, "decoded"));
    // Edits after decoding: removal, re-adding and new keys find the same entries.
    std::vector<Value> tables{decoded, expected};
    for (auto& root : tables) {
      root.tablePtr()->forEach([&](const Value&, const Value& v) {
        if (!v.isTable()) return;
        for (int k = 0; k < 60; k += 3) v.set("k" + std::to_string(k), Value());
        for (int k = 0; k < 60; k += 6) v.set("k" + std::to_string(k), k);
        v.set("kA3", "again");
        v.append("tail");
      });
    }
    EXPECT_TRUE(sameTree(decoded, expected, "edited"));
  }
  // The hostile shapes by hand: a key repeated after its removal moves to the end; a repeat of a
  // key keeps its place; null for a key never set adds nothing.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"a":1,"b":2,"a":null,"a":3})", R"({"b":2,"a":3})"},
      {R"({"a":{"x":1},"b":2,"a":[1,2]})", R"({"a":[1,2],"b":2})"},
      {R"({"a":null,"b":null})", R"({})"},
      {R"({"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k2":null,"k10":10,"k2":0})",
       R"({"k1":1,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k2":0})"},
      {R"([[],{},[null,[null]],{"":null}])", R"([{},{},{"2":{}},{}])"},
      // Escaped keys repeated around nested escaped keys.
      {R"({"\u0061":1,"\u0061":{"\u0062":2}})", R"({"a":{"b":2}})"},
      {R"({"\u0061":{"\u0062":1},"\u0061":[{"\u0063":3}],"d\u0065":4})", R"({"a":[{"c":3}],"de":4})"},
      // Escaped keys longer than a short text, so the gathered bytes live on the heap.
      {R"({"a key longer than a short text \u0031":1,"a key longer than a short text \u0031":)"
       R"({"a nested key longer than the first one \u0032":2},"a key longer than a short text \u0033":3})",
       R"({"a key longer than a short text 1":{"a nested key longer than the first one 2":2},)"
       R"("a key longer than a short text 3":3})"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(json::encode(json::decode(in)), out) << in;
  // The same repeats in objects around the size where repeats stop being found in place.
  for (int n : {15, 16, 17, 18, 40}) {
    std::string in = "{", out = "{\"k3\":33";
    for (int i = 1; i <= n; ++i) in += (i > 1 ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    for (int i = 4; i <= n; ++i) out += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
    in += R"(,"k2":null,"k3":33,"k2":0,"k1":null,"k1":1})";
    out += R"(,"k2":0,"k1":1})";
    EXPECT_EQ(json::encode(json::decode(in)), out) << in;
  }
}

// A document cut short or damaged anywhere inside nested objects and arrays, where entries are
// half built, reads as nil with one log line, or as a table when the damage still parses.
TEST(Json, DamagedNestedDocumentsReadAsNilOrAWholeTable) {
  RandomStream r(99);
  std::string text;
  while (text.size() < 400 || text.size() > 4000) text = "{\"a\":" + generate(r, 1).text + "}";
  for (std::size_t cut = 0; cut < text.size(); ++cut) {
    test::LogCapture log;
    EXPECT_TRUE(json::decode(std::string_view(text.data(), cut)).isNil()) << cut;
    EXPECT_EQ(log.lines().size(), 1u) << cut;
  }
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (char c : {'"', ':', ',', '}', ']', '\\', '\x01', '\xC3'}) {
      std::string damaged = text;
      damaged[at] = c;
      test::LogCapture log;
      Value v = json::decode(damaged);
      EXPECT_TRUE(v.isNil() ? log.lines().size() == 1 : v.isTable() && log.lines().empty()) << at << c;
    }
  }
}

// Keys and items are made in their slots as the table grows: tables of one level that grow,
// shrink and pass the size where a key index is built must still read whole.
// Records of different kinds side by side at one level, told apart by their first key (plain,
// escaped, empty, null-valued or repeated), and lists by how their first item starts.
TEST(Json, RecordsAndListsOfMixedKindsAtOneLevelReadWhole) {
  struct Kind {
    const char* firstKeyText;  // as written
    const char* firstKey;      // as read
    const char* firstValue;    // as written; "null" adds nothing
    bool repeatFirst;          // the first key again at the end, with a new value
  };
  const Kind kinds[] = {
      {"id", "id", "1", false},     {"cell", "cell", "[1,2]", false},     {"\\u0061b", "ab", "\"x\"", false},
      {"", "", "true", false},      {"gone", "gone", "null", false},      {"id", "id", "{\"id\":0}", true},
      {"k\\n", "k\n", "2.5", true},
  };
  const int sizes[] = {1, 9, 2, 40, 5, 0, 17, 3, 33, 8};
  std::string text = "[";
  Value expected = Value::table();
  int round = 0;
  for (int n : sizes) {
    for (const Kind& k : kinds) {
      ++round;
      std::string r = std::string("{\"") + k.firstKeyText + "\":" + k.firstValue;
      Value record = Value::table();
      if (std::string_view(k.firstValue) != "null") record.set(k.firstKey, json::decode(k.firstValue));
      for (int i = 0; i < n; ++i) {
        r += ",\"f" + std::to_string(i) + "\":" + std::to_string(i + round);
        record.set("f" + std::to_string(i), i + round);
      }
      if (k.repeatFirst) {
        r += std::string(",\"") + k.firstKeyText + "\":" + std::to_string(-round);
        record.set(k.firstKey, -round);
      }
      r += "}";
      // A list of n + 1 items starting with a number, a text, a record or a hole.
      const char* firsts[] = {"7", "\"t\"", "{}", "null"};
      const char* first = firsts[round % 4];
      std::string l = std::string("[") + first;
      Value list = Value::table();
      Table& lt = *list.tablePtr();
      lt.appendRaw(json::decode(first));
      for (int i = 0; i < n; ++i) {
        l += "," + std::to_string(i);
        lt.appendRaw(i);
      }
      l += "]";
      lt.trimTrailingHoles();
      text += (text.size() > 1 ? "," : "") + r + "," + l;
      expected.append(record);
      expected.append(list);
    }
  }
  text += "]";
  Value decoded = json::decode(text);
  ASSERT_TRUE(sameTree(decoded, expected));
  EXPECT_EQ(json::encode(decoded), json::encode(expected));
}

TEST(Json, TablesOfOneLevelWithChangingSizesReadWhole) {
  const int sizes[] = {7, 7, 3, 40, 1, 12, 0, 5, 33, 32, 2, 16, 17, 16};
  std::string text = "[";
  Value expected = Value::table();
  for (int round = 0; round < 2; ++round) {
    for (int n : sizes) {
      Value record = Value::table();
      Value list = Value::table();
      std::string r = "{", l = "[";
      for (int i = 0; i < n; ++i) {
        r += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
        l += (i ? "," : "") + std::to_string(i);
        record.set("k" + std::to_string(i), i);
        list.append(i);
      }
      text += (text.size() > 1 ? "," : "") + r + "},[" + l + "]]";
      expected.append(record);
      expected.append(Value::list({list}));
    }
  }
  text += "]";
  Value decoded = json::decode(text);
  ASSERT_TRUE(sameTree(decoded, expected));
  EXPECT_EQ(json::encode(decoded), json::encode(expected));
}

// Nulls in decoded arrays leave holes that counts and hole checks see; arrays without them have none.
TEST(Json, DecodedArraysKnowTheirHoles) {
  Value lists = json::decode(R"([[1,null,3],[1,2,null],[null],[1,2,3]])");
  const Table& holed = *lists[1].tablePtr();
  EXPECT_TRUE(holed.hasArrayHoles());
  EXPECT_EQ(holed.count(), 2u);
  EXPECT_FALSE(holed.isSequence());
  for (int i : {2, 4}) {
    const Table& whole = *lists[i].tablePtr();
    EXPECT_FALSE(whole.hasArrayHoles()) << i;
    EXPECT_TRUE(whole.isSequence()) << i;
  }
  EXPECT_EQ(lists[2].tablePtr()->count(), 2u);
  EXPECT_TRUE(lists[3].tablePtr()->empty());
}
