#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
