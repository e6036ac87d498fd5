/*
 * Checks the reader that turns tables carrying an "__id" into live objects and hands each object
 * its record with the nested objects already built. An object comes either from the fill table,
 * which supplies an existing one, or from the creation table, which makes a new one per record.
 * Tests judge a read by the returned tree, by what the objects received, by the log lines and by
 * restoreOrder(), a process-wide list that has to be cleared before a read whose order is checked.
 * Later tests run the same document through both the copying read and the read that takes it by
 * move, and expect no difference.
 */
#include "kelmora/foundation/serialization/Deserializer.h"

#include <gtest/gtest.h>

#include "kelmora/foundation/serialization/SaveFixtures.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/foundation/tools/LogRecorder.h"
#include "platform/core/Assert.h"
#include "platform/core/Json.h"
#include "platform/core/Switches.h"

using namespace kelmora;
using kelmora::test::Crate;
using kelmora::test::LogRecorder;
using kelmora::test::Marker;
using kelmora::test::restoreOrder;
using kelmora::test::Transient;

namespace {

// Reports a literal that does not decode to a table, so a typing slip shows up here and not as a
// puzzling failure further on. It uses EXPECT because the fatal ASSERT macros cannot be used in a
// function that returns a value.
Value parse(const char* text) {
  Value v = json::decode(text);
  EXPECT_TRUE(v.isTable()) << text;
  return v;
}

// GoogleTest builds a new fixture for each test, so tables set on the reader never carry over to
// the next one.
class DeserializerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list is a function-local static that outlives the fixture, so names from an earlier test
    // would still be in it.
    restoreOrder().clear();
    // Colony is left out on purpose of the table: tests that read one must supply it through the
    // fill table.
    reader.setCreationTable(ClassRegistry().add<Crate>().add<Marker>());
  }
  Deserializer reader;
};

}  // namespace

// The parent object is found first, its children are restored next, and its own deserialize() runs
// last. That is why a and b can be given the controller as parent although "root" comes after them
// in the restore order.
TEST_F(DeserializerTest, ChildrenAreRestoredBeforeTheirParentAndReceiveIt) {
  auto controller = std::make_shared<test::Colony>();
  // In list form no ids are given; each object stands for the id of its own class.
  reader.setFillTable(Value::list({controller}));
  Value out = reader.deserialize(parse(R"({"gameController":{"__id":"class test.save.Colony","name":"root",
      "parts":[{"__id":"class test.save.Crate","name":"a"},{"box":{"__id":"class test.save.Crate","name":"b"}}],
      "n":2}})"));

  ASSERT_EQ(out["gameController"].as<test::Colony>(), controller);
  EXPECT_EQ(restoreOrder(), (std::vector<std::string>{"a", "b", "root"}));
  // The outermost object has no object around it, and the plain top-level table does not count as
  // one.
  EXPECT_TRUE(controller->parent.isNil());
  // The id stays in the record that the object receives.
  EXPECT_EQ(controller->received["__id"], Value("class test.save.Colony"));
  EXPECT_EQ(controller->received["n"], Value(2));

  // The received record already holds finished objects in place of the nested records. Lists count
  // from 1, so a is at index 1 and the table with the box at index 2.
  auto a = controller->received["parts"][1].as<Crate>();
  auto b = controller->received["parts"][2]["box"].as<Crate>();
  ASSERT_TRUE(a && b);
  // A record nested in a plain table inside an object's record still gets that object.
  EXPECT_NE(a, controller);
  EXPECT_EQ(a->parent.as<test::Colony>(), controller);
  EXPECT_EQ(b->parent.as<test::Colony>(), controller);
}

// Going through JSON text proves that nothing in the saved form depends on the live objects it
// came from.
TEST_F(DeserializerTest, RoundTripThroughJsonRebuildsEqualObjects) {
  auto original = std::make_shared<Crate>(Value::record(
      {{"name", "root"}, {"items", Value::list({std::make_shared<Crate>(Value::record({{"name", "x"}, {"n", 5}})),
                                               std::make_shared<Marker>()})}}));
  Serializer writer;
  writer.setSerializationTable(Value::record({{"root", original}}));
  Value out = reader.deserialize(json::decode(json::encode(writer.serialize())));

  auto root = out["root"].as<Crate>();
  ASSERT_TRUE(root);
  // No fill table is set, so the root has to be a new object and not the one that was saved.
  EXPECT_NE(root, original);
  EXPECT_EQ(root->received["name"], Value("root"));
  auto x = root->received["items"][1].as<Crate>();
  ASSERT_TRUE(x);
  EXPECT_EQ(x->received["n"], Value(5));
  auto marker = root->received["items"][2].as<Marker>();
  ASSERT_TRUE(marker);
  // An object that saved nothing is restored from a record that holds only its id.
  EXPECT_EQ(marker->calls, 1);
  EXPECT_EQ(json::encode(marker->received), R"({"__id":"class test.save.Marker"})");
}

// A save writes the full record at every place an object is referenced, so shared identity is
// lost. Code that relies on two fields holding the same object has to join them again after a
// read.
TEST_F(DeserializerTest, AnObjectSavedTwiceComesBackAsTwoObjects) {
  auto shared = std::make_shared<Crate>(Value::record({{"name", "s"}}));
  Serializer writer;
  Value out = reader.deserialize(writer._serializeObjects(Value::record({{"a", shared}, {"b", shared}})));
  ASSERT_TRUE(out["a"].as<Crate>() && out["b"].as<Crate>());
  EXPECT_NE(out["a"].as<Crate>(), out["b"].as<Crate>());
}

// The outer record claims the filled object before its children are read. When the inner record
// asks for the same class, the object is already taken, so that record is logged and left out, and
// deserialize() runs once with "outer".
TEST_F(DeserializerTest, AFilledObjectIsReadFromItsFirstRecordOnlySoItNeverHoldsItself) {
  // Its record nested inside itself: reading both would leave the object inside its own entries.
  auto controller = std::make_shared<test::Colony>();
  reader.setFillTable(Value::list({controller}));
  auto rec = LogRecorder::attach(Deserializer::logger());
  Value out = reader.deserialize(parse(R"({"gameController":{"__id":"class test.save.Colony","name":"outer",
      "inner":{"__id":"class test.save.Colony","name":"inner"}}})"));
  EXPECT_EQ(out["gameController"].as<test::Colony>(), controller);
  EXPECT_EQ(controller->calls, 1);
  EXPECT_EQ(controller->received["name"], Value("outer"));
  EXPECT_TRUE(controller->received["inner"].isNil());
  EXPECT_TRUE(rec->contains("appears twice"));
  // A new read fills it again.
  reader.deserialize(parse(R"({"gameController":{"__id":"class test.save.Colony","name":"again"}})"));
  // The claim lasts for one deserialize() call, not for the life of the reader.
  EXPECT_EQ(controller->calls, 2);
}

// A record that cannot be resolved becomes nil without stopping the read. In a list it leaves a
// hole, so "ok" keeps index 2 and does not move up to 1.
TEST_F(DeserializerTest, UnknownIdsAreLoggedAndSkippedWhileSiblingsAreRead) {
  auto rec = LogRecorder::attach(Deserializer::logger());
  Value out = reader.deserialize(parse(R"({"list":[{"__id":"class nowhere.Gone","name":"g"},
      {"__id":"class test.save.Crate","name":"ok"}],"bad":{"__id":42},"other":{"__id":"class test.save.Crate","name":"o"}})"));
  EXPECT_TRUE(out["list"][1].isNil());
  EXPECT_TRUE(out["list"][2].as<Crate>());
  EXPECT_TRUE(out["bad"].isNil());
  EXPECT_TRUE(out["other"].as<Crate>());
  EXPECT_TRUE(rec->contains("There is no class with the id class nowhere.Gone registered."));
  // An id of the wrong type takes the same path as an unknown one, with the number written into
  // the message.
  EXPECT_TRUE(rec->contains("There is no class with the id 42 registered."));
  EXPECT_EQ(restoreOrder().size(), 2u);
}

// Keys in the init order are read first, in the order of the list, and the remaining keys follow.
// Here z and m come before a, and "missing", which the document does not have, is passed over.
TEST_F(DeserializerTest, InitOrderKeysAreReadFirstInListOrder) {
  reader.setInitOrder(Value::list({"z", "missing", "m"}));
  reader.deserialize(parse(R"({"a":{"__id":"class test.save.Crate","name":"a"},
      "m":{"__id":"class test.save.Crate","name":"m"},"z":{"__id":"class test.save.Crate","name":"z"}})"));
  EXPECT_EQ(restoreOrder(), (std::vector<std::string>{"z", "m", "a"}));
}

TEST_F(DeserializerTest, FillTableComesBeforeCreationAndAcceptsBothForms) {
  auto byKey = std::make_shared<Crate>();
  auto marker = std::make_shared<Marker>();
  // One entry is keyed by class id. The other has a number for a key, so its id is taken from the
  // object's class, as in the list form.
  reader.setFillTable(Value::record({{"class test.save.Crate", byKey}, {1, marker}}));
  Value out = reader.deserialize(parse(R"({"c":{"__id":"class test.save.Crate","name":"c"},
      "m":{"__id":"class test.save.Marker"}})"));
  // The fixture's creation table also knows both classes, so getting these very objects back shows
  // that the fill table is asked first.
  EXPECT_EQ(out["c"].as<Crate>(), byKey);
  EXPECT_EQ(out["m"].as<Marker>(), marker);
  EXPECT_EQ(byKey->calls, 1);
  EXPECT_EQ(marker->calls, 1);
}

// A factory is called with the record before the object exists, so it can choose what to build
// from the record's fields.
TEST_F(DeserializerTest, FactoriesReceiveTheRawRecord) {
  Value seen;
  ClassRegistry table;
  table.add<Crate>([&](const Value& record) {
    seen = record;
    return std::make_shared<Crate>();
  });
  // An id given as text is matched exactly as written and need not be the class id of the object
  // made: "custom id" yields a Marker.
  table.add("custom id", [](const Value&) { return std::make_shared<Marker>(); });
  reader.setCreationTable(std::move(table));
  Value out = reader.deserialize(parse(R"({"c":{"__id":"class test.save.Crate","name":"raw"},"d":{"__id":"custom id"}})"));
  EXPECT_EQ(seen["name"], Value("raw"));
  EXPECT_TRUE(out["c"].as<Crate>());
  EXPECT_TRUE(out["d"].as<Marker>());
}

TEST_F(DeserializerTest, WithoutATableOfItsOwnItCreatesTheClassesOfTheOneRegistry) {
  // A separate reader is needed, since the fixture's has been given a table in SetUp() and would
  // not fall back to the global registry.
  Deserializer r;
  const Value data = parse(R"({"c":{"__id":"class test.save.Crate"}})");
  EXPECT_TRUE(r.deserialize(data)["c"].isNil()) << "not registered yet";
  // The registry is consulted at each read, not copied when the reader is made, so this
  // registration affects a reader that already exists.
  ClassRegistry::global().add<Crate>();
  EXPECT_TRUE(r.deserialize(data)["c"].as<Crate>()) << "registered after the reader was made";
  // The registry is shared by the whole process, so the class is taken out again to keep it from
  // reaching other tests. Note that remove() is given the bare name here, while has() is asked
  // with the "class " prefix.
  ClassRegistry::global().remove("test.save.Crate");
  EXPECT_FALSE(ClassRegistry::global().has("class test.save.Crate"));
}

TEST_F(DeserializerTest, AFactoryThatGivesNothingStopsDebugBuildsAndIsSkippedOtherwise) {
  ClassRegistry table;
  table.add<Crate>([](const Value&) { return ObjectPtr(); });
  reader.setCreationTable(std::move(table));
  Value data = parse(R"({"c":{"__id":"class test.save.Crate"},"n":1})");

  Assertions::installSwitch();
  {
    // The switch is on only inside these braces, so the same document is read once with debugging
    // and once without.
    ScopedSwitch debug("_DEBUG");
    EXPECT_THROW(reader.deserialize(data), ScriptError);
  }
  auto rec = LogRecorder::attach(Deserializer::logger());
  // The data was passed as an lvalue before, so it is still usable after the read that threw.
  Value out = reader.deserialize(data);
  EXPECT_TRUE(out["c"].isNil());
  EXPECT_EQ(out["n"], Value(1));
  EXPECT_TRUE(rec->contains("gave no object"));
}

// A Transient is an Object but not Serializable. The id resolves through the fill table, and the
// record is dropped only when the object turns out to have no deserialize().
TEST_F(DeserializerTest, ObjectsThatCannotBeRestoredAreLoggedAndSkipped) {
  auto rec = LogRecorder::attach(Deserializer::logger());
  reader.setFillTable(Value::record({{"class test.save.Transient", std::make_shared<Transient>()}}));
  Value out = reader.deserialize(parse(R"({"t":{"__id":"class test.save.Transient"},"k":3})"));
  EXPECT_TRUE(out["t"].isNil());
  EXPECT_EQ(out["k"], Value(3));
  EXPECT_TRUE(rec->contains("class test.save.Transient does not implement deserialize!"));
}

// Some saves wrap a single object in a list. The record inside still reaches the filled object,
// and the list around it stays, so the object is found at index 1.
TEST_F(DeserializerTest, AOneElementListIsReadLikeTheSingleRecord) {
  auto achievements = std::make_shared<Crate>();
  reader.setFillTable(Value::list({achievements}));
  Serializer writer;
  Value saved = writer._serializeObjects(Value::list({std::make_shared<Crate>(Value::record({{"name", "q"}}))}));
  ASSERT_EQ(saved.len(), 1u);
  EXPECT_EQ(saved[1]["__id"], Value("class test.save.Crate"));
  Value out = reader.deserialize(Value::record({{"achievements", saved}}));
  EXPECT_EQ(out["achievements"][1].as<Crate>(), achievements);
  EXPECT_EQ(achievements->received["name"], Value("q"));
}

TEST_F(DeserializerTest, WrongShapesAndDeepNestingNeverCrash) {
  auto rec = LogRecorder::attach(Deserializer::logger());
  // Scalars and lists where records were expected are copied as they are.
  Value out = reader.deserialize(parse(R"({"a":[1,"x",null,false],"b":"text"})"));
  EXPECT_EQ(out["a"][2], Value("x"));
  EXPECT_EQ(out["b"], Value("text"));
  // Even a bare number as the whole document gives back a table, so the result can be indexed
  // without a check.
  EXPECT_TRUE(reader.deserialize(Value(5)).isTable());

  // A tree deeper than any save is cut with an error line.
  Value root = Value::table();
  // Both names refer to the same table, so each pass hangs a new record under the current one and
  // then steps down into it, while root keeps hold of the top.
  Value at = root;
  for (int i = 0; i < 3 * Deserializer::kMaxDepth; ++i) {
    Value next = Value::record({{"__id", "class test.save.Crate"}});
    at.set("in", next);
    at = next;
  }
  // Every level carries a Crate id, so without the depth limit the read would recurse through all
  // 3 * kMaxDepth levels. Only the return and the log line are checked, not what remains of the
  // tree.
  reader.deserialize(root);
  EXPECT_TRUE(rec->contains("nested deeper than"));
}

namespace {
// Its Serializable side sits further from its Object side than a Crate's does.
struct Padding {
  virtual ~Padding() = default;
  double bytes[3] = {1, 2, 3};
};
// The order of the bases matters: Padding sits between the other two, so the step from the Object
// pointer to the Serializable one differs from a Crate's. A reader that reused the step learned
// from a Crate would call deserialize() on the wrong address.
class Wide : public Object, public Padding, public Serializable {
  KEL_CLASS(Wide, "test.save.Wide", Object)
 public:
  Value serialize() override { return Value(); }
  // The prefix shows in the restore order that Wide's own override ran, not a Crate's.
  void deserialize(const Value& data, const Value&) override { restoreOrder().push_back("wide " + data["name"].asString("?")); }
};
}  // namespace

// Records of several classes mixed in one list, unknown ones and ones that cannot be restored
// among them, each reach the right object's deserialize(); a reader given a new creation table
// makes that table's classes.
TEST_F(DeserializerTest, MixedClassesInOneListReachTheirOwnObjects) {
  auto rec = LogRecorder::attach(Deserializer::logger());
  // Transient is registered so that its id resolves and an object is made; it then fails at the
  // later step, unlike the unknown id, which fails at lookup.
  reader.setCreationTable(ClassRegistry().add<Crate>().add<Marker>().add<Wide>().add<Transient>());
  const char* text = R"({"l":[{"__id":"class test.save.Crate","name":"c1"},{"__id":"class test.save.Wide","name":"w1"},
      {"__id":"class test.save.Wide","name":"w2"},{"__id":"class nowhere.Gone"},{"__id":"class test.save.Transient"},
      {"__id":"class test.save.Crate","name":"c2"},{"__id":"class test.save.Marker"},{"__id":"class test.save.Wide","name":"w3"},
      {"__id":"class test.save.Transient"},{"__id":"class test.save.Crate","name":"c3"}]})";
  // The first pass keeps the document and reads a copy, the second gives it away by move. The text
  // is parsed anew in each pass because a moved document must not be used again.
  for (bool giveAway : {false, true}) {
    restoreOrder().clear();
    rec->lines.clear();
    Value data = parse(text);
    Value out = giveAway ? reader.deserialize(std::move(data)) : reader.deserialize(data);
    // Six names from ten records: the unknown id and the two Transients are left out, and the
    // Marker is restored but does not add itself to the list.
    EXPECT_EQ(restoreOrder(), (std::vector<std::string>{"c1", "wide w1", "wide w2", "c2", "wide w3", "c3"}));
    EXPECT_TRUE(out["l"][10].as<Crate>());  // left-out records leave holes
    EXPECT_TRUE(out["l"][2].as<Wide>());
    EXPECT_TRUE(out["l"][4].isNil());
    EXPECT_TRUE(out["l"][5].isNil());
    EXPECT_TRUE(out["l"][7].as<Marker>());
    EXPECT_TRUE(rec->contains("There is no class with the id class nowhere.Gone registered."));
    EXPECT_TRUE(rec->contains("class test.save.Transient does not implement deserialize!"));
  }
  // The same reader with another table: the id it just made Crates for now makes Markers.
  reader.setCreationTable(ClassRegistry().add("class test.save.Crate", [](const Value&) { return std::make_shared<Marker>(); }));
  Value out = reader.deserialize(parse(R"({"a":{"__id":"class test.save.Crate"},"b":{"__id":"class test.save.Wide"}})"));
  EXPECT_TRUE(out["a"].as<Marker>());
  // A new creation table replaces the former one and is not merged with it, so Wide is unknown
  // again.
  EXPECT_TRUE(out["b"].isNil());
}

// A record's class is found wherever its record holds it: first (as saves write it), after other
// fields, past the size at which a record's keys are indexed, and next to a list part; a record
// whose id is null is a plain table.
TEST_F(DeserializerTest, TheClassIsFoundWhereverTheRecordHoldsIt) {
  std::string many;
  // With 24 filler fields in front, the id is the 25th field of its record.
  for (int i = 0; i < 24; ++i) many += "\"f" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  const std::string text = R"({"l":[{"__id":"class test.save.Crate","name":"first"},{"name":"later","__id":"class test.save.Crate"},)" +
                           std::string("{") + many + R"("__id":"class test.save.Crate","name":"indexed"},)" +
                           R"({"1":"x","name":"mixed","__id":"class test.save.Crate"},{"__id":null,"name":"plain"}]})";
  for (bool giveAway : {false, true}) {
    SCOPED_TRACE(giveAway);
    restoreOrder().clear();
    Value data = parse(text.c_str());
    Value out = giveAway ? reader.deserialize(std::move(data)) : reader.deserialize(data);
    EXPECT_EQ(restoreOrder(), (std::vector<std::string>{"first", "later", "indexed", "mixed"}));
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(out["l"][i].as<Crate>()) << i;
    // The fifth record was copied as a table, so its name can be read directly and "plain" is
    // missing from the restore order.
    EXPECT_EQ(out["l"][5]["name"], Value("plain"));
  }
}

// Records of one class made in a row, around records of filled objects: each made record gets
// a new object, a filled class stays filled (its second record left out), and a class the reader
// made in one read is filled in the next once the fill table holds it.
TEST_F(DeserializerTest, ClassesMadeInARowNeverStandInForFilledObjects) {
  auto rec = LogRecorder::attach(Deserializer::logger());
  const char* text = R"({"l":[{"__id":"class test.save.Crate","name":"c1"},{"__id":"class test.save.Crate","name":"c2"},
      {"__id":"class test.save.Marker"},{"__id":"class test.save.Crate","name":"c3"},{"__id":"class test.save.Marker"}]})";
  for (bool giveAway : {false, true}) {
    // A new Marker for each pass, so that its call count below starts from zero.
    auto marker = std::make_shared<Marker>();
    reader.setFillTable(Value::list({marker}));
    rec->lines.clear();
    Value data = parse(text);
    Value out = giveAway ? reader.deserialize(std::move(data)) : reader.deserialize(data);
    auto c1 = out["l"][1].as<Crate>();
    auto c2 = out["l"][2].as<Crate>();
    auto c3 = out["l"][4].as<Crate>();
    ASSERT_TRUE(c1 && c2 && c3);
    EXPECT_NE(c1, c2);
    EXPECT_NE(c2, c3);
    EXPECT_EQ(out["l"][3].as<Marker>(), marker);
    EXPECT_TRUE(out["l"][5].isNil());
    EXPECT_EQ(marker->calls, 1);
    EXPECT_TRUE(rec->contains("The record of class test.save.Marker appears twice; only the first is read"));

    auto crate = std::make_shared<Crate>();
    // The reader has just made three Crates by creation, yet the next Crate record must go to this
    // object. In the second pass the fill table goes back to a Marker, so Crates have to be
    // created again as well.
    reader.setFillTable(Value::list({crate}));
    Value again = reader.deserialize(parse(R"({"c":{"__id":"class test.save.Crate","name":"filled"}})"));
    EXPECT_EQ(again["c"].as<Crate>(), crate);
    EXPECT_EQ(crate->calls, 1);
  }
}

TEST(Deserializer, StripDeserializationRemovesEveryIdInPlace) {
  Value data = json::decode(R"({"__id":"class a","p":{"__id":"class b","q":[{"__id":"class c","v":1}]},"keep":2})");
  // A second handle on the nested table, kept to show afterwards that it was changed in place and
  // not replaced by a copy.
  Value inner = data["p"];
  Deserializer::stripDeserialization(data);
  // The ids are gone at all three depths. None of these classes is registered, so stripping does
  // not depend on any table of classes.
  EXPECT_EQ(json::encode(data), R"({"p":{"q":[{"v":1}]},"keep":2})");
  EXPECT_EQ(data["p"].identity(), inner.identity());
  Deserializer::stripDeserialization(Value(3));  // not a table: nothing happens
}

// A document the caller gives away is rebuilt in place; the result, the restore order and the
// log lines must be those of the copying read, on every shape that makes the in-place read fall
// back: left-out records, holes, a fill object read twice, ids of the wrong kind, deep nesting.
namespace {
// Writes a result as text, because two reads create different objects and comparing pointers would
// always fail. Only received is followed: a child's parent leads back to the object whose record
// holds the child, and following it would never end.
std::string describe(const Value& v) {
  if (auto crate = v.as<Crate>()) return std::string(crate->getClass().text()) + "(" + describe(crate->received) + ")";
  if (auto marker = v.as<Marker>()) return "marker(" + describe(marker->received) + ")";
  auto t = v.tablePtr();
  if (!t) return v.toString();
  // The length goes in as well, so tables with the same entries but a different list length, as
  // holes can cause, do not compare as equal.
  std::string out = "{#" + std::to_string(t->length());
  t->forEach([&](const Value& key, const Value& value) { out += " " + key.toString() + "=" + describe(value); });
  return out + "}";
}
}  // namespace

TEST(Deserializer, AGivenAwayDocumentReadsAsACopiedOne) {
  // Builds a plain chain of kMaxDepth + 4 tables under "d", just past the limit, with one closing
  // brace for each opened one.
  std::string deep = R"({"d":)";
  for (int i = 0; i < Deserializer::kMaxDepth + 4; ++i) deep += R"({"n":)";
  deep += "1";
  for (int i = 0; i < Deserializer::kMaxDepth + 4; ++i) deep += "}";
  deep += "}";
  const std::vector<std::string> texts = {
      R"({"gameController":{"__id":"class test.save.Colony","name":"root","parts":[{"__id":"class test.save.Crate",)"
      R"("name":"a"},{"box":{"__id":"class test.save.Crate","name":"b"}}],"n":2}})",
      R"({"l":[1,{"__id":"class nowhere.Gone"},3,{"__id":"class test.save.Crate","name":"c"}],"after":true})",
      R"({"l":[{"__id":"class nowhere.Gone"},2],"r":{"x":{"__id":7},"y":"kept"}})",
      R"({"h":[1,null,{"__id":"class test.save.Crate","name":"h"}],"k":{"__id":"class test.save.Crate","in":[null,2]}})",
      R"({"a":{"__id":"class test.save.Colony","name":"x"},"b":{"__id":"class test.save.Colony","name":"y"}})",
      R"({"c":{"__id":"class test.save.Crate","name":"outer","in":{"__id":"class test.save.Crate","name":"inner",)"
      R"("m":{"__id":"class test.save.Marker"}}},"e":{},"s":[[],[[1]]]})",
      deep,
      R"({"b":{"__id":"class test.save.Crate","name":"first"},"1":{"__id":"class test.save.Crate","name":"one"},)"
      R"("a":{"__id":"class test.save.Colony","name":"x"},"e":[{"__id":"class test.save.Crate","name":"e"}],"z":0})",
  };
  // Init orders: none, listed keys present and absent, a numeric key, a key listed twice.
  const std::vector<Value> orders = {
      Value(),
      Value::list({"k", "c", "gameController", "b", "nowhere", "l", "a"}),
      Value::list({"after", "s", "h", "r"}),
      Value::list({"b", 1, "e"}),
      Value::list({"a", "b", "a"}),
  };
  auto rec = LogRecorder::attach(Deserializer::logger());
  // Each read gets a new reader, a new Colony and cleared records, so the two reads compared share
  // no state. The text returned joins the result, the restore order and the log lines, so a
  // difference in any of them fails.
  auto read = [&](const std::string& text, const Value& order, bool giveAway) {
    restoreOrder().clear();
    rec->lines.clear();
    Deserializer r;
    r.setFillTable(Value::list({std::make_shared<test::Colony>()}));
    r.setCreationTable(ClassRegistry().add<Crate>().add<Marker>());
    r.setInitOrder(order);
    Value data = json::decode(text);
    Value out = giveAway ? r.deserialize(std::move(data)) : r.deserialize(data);
    std::string d = describe(out);
    for (const auto& name : restoreOrder()) d += " <" + name + ">";
    for (const auto& line : rec->lines) d += " [" + line.text + "]";
    return d;
  };
  // Every order is tried with every text, 5 by 8, which gives 40 pairs of reads. The order can
  // change the outcome: in the text with two Colony records, an order that lists b before a lets
  // b's record "y" fill the one Colony, and a's record is left out.
  for (const auto& order : orders) {
    for (const auto& text : texts) {
      // The text is cut to 60 characters because the deeply nested one would swamp the failure
      // message.
      EXPECT_EQ(read(text, order, true), read(text, order, false)) << json::encode(order) << " " << text.substr(0, 60);
    }
  }
}
