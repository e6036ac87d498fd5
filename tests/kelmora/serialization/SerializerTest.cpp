/*
 * Checks the conversion of live objects into plain tables that can be written as JSON.
 * setSerializationTable names the roots, serialize walks them, and _serializeObjects does the same
 * for a value passed in directly. An object is replaced by a new record made from what its own
 * serialize gives, tagged with its class under "__id", while plain values pass through. Values
 * that can't be saved are logged and dropped without stopping the rest.
 */
#include "kelmora/serialization/Serializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kelmora/serialization/SaveFixtures.h"
#include "kelmora/tools/LogRecorder.h"
#include "platform/core/Json.h"

using namespace kelmora;
using kelmora::test::Crate;
using kelmora::test::LogRecorder;
using kelmora::test::Marker;
using kelmora::test::Transient;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(Serializer, ObjectsBecomeRecordsTaggedWithTheirClass) {
  auto child = std::make_shared<Crate>(Value::record({{"name", "child"}, {"hp", 3}}));
  auto root = std::make_shared<Crate>(
      Value::record({{"name", "root"}, {"parts", Value::list({child, "text", true})}, {"pos", Value::record({{"x", 1.5}})}}));
  Serializer s;
  s.setSerializationTable(Value::record({{"gameController", root}, {"version", 7}}));
  Value out = s.serialize();

  // The tag is written ahead of the object's own fields, at the root and in the nested child
  // alike. "pos" is a plain table and gets no tag.
  EXPECT_EQ(json::encode(out),
            R"({"gameController":{"__id":"class test.save.Crate","name":"root","parts":[{"__id":"class test.save.Crate",)"
            R"("name":"child","hp":3},"text",true],"pos":{"x":1.5}},"version":7})");
  // The records are new tables: the objects' own records are not changed.
  EXPECT_TRUE(root->record["__id"].isNil());
  // The child is still an object in the source list: the walk replaces objects in its output
  // alone.
  EXPECT_TRUE(root->record["parts"][1].isObject());
}

TEST(Serializer, NothingFromSerializeGivesARecordWithTheIdAlone) {
  Serializer s;
  Value out = s._serializeObjects(Value::list({std::make_shared<Marker>()}));
  EXPECT_EQ(json::encode(out), R"([{"__id":"class test.save.Marker"}])");
}

TEST(Serializer, NaNIsWrittenAsZeroAtAnyDepth) {
  auto crate = std::make_shared<Crate>(Value::record({{"v", kNaN}, {"deep", Value::list({kNaN, 2})}}));
  Serializer s;
  // NaN is placed directly in the table, in a plain nested table and inside an object, since these
  // reach the output by different ways.
  s.setSerializationTable(Value::record({{"top", kNaN}, {"plain", Value::record({{"n", kNaN}})}, {"obj", crate}}));
  Value out = s.serialize();
  EXPECT_EQ(out["top"], Value(0));
  EXPECT_EQ(out["plain"]["n"], Value(0));
  EXPECT_EQ(out["obj"]["v"], Value(0));
  EXPECT_EQ(out["obj"]["deep"][1], Value(0));
  EXPECT_EQ(out["obj"]["deep"][2], Value(2));
  // Infinities are left to the JSON writer, which writes them as 0 as well.
  EXPECT_EQ(json::encode(s._serializeObjects(Value::list({std::numeric_limits<double>::infinity()}))), "[0]");
}

TEST(Serializer, FunctionsAndUnsavedObjectsAreLoggedAndLeftOut) {
  // Attached before serialising, because the errors are logged during the walk.
  auto rec = LogRecorder::attach(Serializer::logger());
  Serializer s;
  s.setSerializationTable(Value::record({{"fn", Value::function([](const Args&) { return Value(); }, "f")},
                                         {"transient", std::make_shared<Transient>()},
                                         {"kept", std::make_shared<Crate>(Value::record({{"a", 1}}))},
                                         {"n", 4}}));
  Value out = s.serialize();
  EXPECT_TRUE(out["fn"].isNil());
  EXPECT_TRUE(out["transient"].isNil());
  EXPECT_EQ(out["kept"]["a"], Value(1));
  EXPECT_EQ(out["n"], Value(4));
  EXPECT_TRUE(rec->contains("Impossible to serialize a function pointer! Key, value: fn function:"));
  EXPECT_TRUE(rec->contains("class test.save.Transient does not implement serialize!"));
  // One error for the function and one for the transient object. The two entries after them were
  // still written, so a refused value doesn't end the walk.
  EXPECT_EQ(std::count_if(rec->lines.begin(), rec->lines.end(), [](const auto& l) { return l.level >= Logger::ERROR; }), 2);
}

TEST(Serializer, AnObjectReachedTwiceIsWrittenTwice) {
  auto shared = std::make_shared<Crate>(Value::record({{"name", "s"}}));
  Serializer s;
  Value out = s._serializeObjects(Value::record({{"a", shared}, {"b", Value::list({shared})}}));
  EXPECT_EQ(out["a"]["name"], Value("s"));
  EXPECT_EQ(out["b"][1]["name"], Value("s"));
  // The output is a tree: shared identity is lost, and the two copies can be changed
  // independently.
  EXPECT_NE(out["a"].identity(), out["b"][1].identity());
}

TEST(Serializer, ACycleIsCutInsteadOfOverflowing) {
  auto rec = LogRecorder::attach(Serializer::logger());
  Value loop = Value::table();
  // The table now contains itself, so a walk without a depth limit would never end.
  loop.set("self", loop);
  Serializer s;
  Value out = s._serializeObjects(Value::record({{"loop", loop}}));
  // The output follows the loop for at least these levels, so the cut is made by depth and not at
  // the first repeated table.
  EXPECT_TRUE(out["loop"]["self"]["self"].isTable());
  EXPECT_TRUE(rec->contains("nested deeper than"));
}
