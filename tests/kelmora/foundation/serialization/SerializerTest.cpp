#include "kelmora/foundation/serialization/Serializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "kelmora/foundation/serialization/SaveFixtures.h"
#include "kelmora/foundation/tools/LogRecorder.h"
#include "platform/core/Json.h"

using namespace kelmora;
using kelmora::test::Crate;
using kelmora::test::LogRecorder;
using kelmora::test::Marker;
using kelmora::test::Transient;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Writes its record straight into the save, entry by entry as serialize() gives it (text keys
// only); `declines` has it leave the record to serialize() after beginning one.
class DirectCrate : public Crate {
  KEL_CLASS(DirectCrate, "test.save.DirectCrate", Crate)
 public:
  using Crate::Crate;
  bool writeSaveRecord(SaveRecordWriter& out) override {
    if (auto t = record.tablePtr()) t->forEach([&](const Value& key, const Value& value) { out.set(key.asString(), value); });
    return !declines;
  }
  bool declines = false;
};

// Writes its record straight into the save with the typed entries where they fit: numbers (an
// entry named "int" as an int), booleans, and lists of up to three numbers.
class TypedCrate : public Crate {
  KEL_CLASS(TypedCrate, "test.save.TypedCrate", Crate)
 public:
  using Crate::Crate;
  bool writeSaveRecord(SaveRecordWriter& out) override {
    if (auto t = record.tablePtr()) t->forEach([&](const Value& key, const Value& value) {
      const std::string name = key.asString();
      const Table* list = value.tablePtr();
      if (name == "int") {
        out.set(name, static_cast<int>(value.asNumber()));
      } else if (value.isNumber()) {
        out.set(name, value.asNumber());
      } else if (value.isBool()) {
        out.set(name, value.asBool());
      } else if (list && list->count() == list->length() && list->length() <= 3 &&
                 std::all_of(list->arrayPart().begin(), list->arrayPart().end(), [](const Value& v) { return v.isNumber(); })) {
        const auto& n = list->arrayPart();
        switch (n.size()) {
          case 0: out.setNumbers(name, {}); break;
          case 1: out.setNumbers(name, {n[0].asNumber()}); break;
          case 2: out.setNumbers(name, {n[0].asNumber(), n[1].asNumber()}); break;
          default: out.setNumbers(name, {n[0].asNumber(), n[1].asNumber(), n[2].asNumber()}); break;
        }
      } else {
        out.set(name, value);
      }
    });
    return true;
  }
};

// Writes its record straight into the save with its tables of text keys as tables of the
// record's own (up to three deep), then two literal entries; nested crates write their own.
class NestingCrate : public Crate {
  KEL_CLASS(NestingCrate, "test.save.NestingCrate", Crate)
 public:
  using Crate::Crate;
  Value serialize() override {
    Value out = Value::table();
    if (auto t = record.tablePtr()) t->forEach([&](const Value& key, const Value& value) { out.set(key, value); });
    out.set("fixed", Value::record({{"a", 1}, {"s", "x"}}));
    out.set("empty", Value::table());
    return out;
  }
  bool writeSaveRecord(SaveRecordWriter& out) override {
    if (auto t = record.tablePtr()) write(*t, out, 0);
    out.setTable("fixed", [](SaveRecordWriter& fixed) {
      fixed.set("a", 1);
      fixed.set("s", Value("x"));
    });
    out.setTable("empty", [](SaveRecordWriter&) {});
    return true;
  }

 private:
  static void write(const Table& t, SaveRecordWriter& out, int nesting) {
    t.forEach([&](const Value& key, const Value& value) {
      const Table* inner = value.tablePtr();
      if (inner && nesting < 3 && !inner->isSequence()) {
        out.setTable(key.asString(), [&](SaveRecordWriter& table) { write(*inner, table, nesting + 1); });
      } else {
        out.set(key.asString(), value);
      }
    });
  }
};

// Writes its record straight into the save with the objects of its "objects" list as a list of
// objects and those of `named` as a table of them (nulls dropped, as the list and the table made
// for serialize() drop them), then the rest.
class ListingCrate : public Crate {
  KEL_CLASS(ListingCrate, "test.save.ListingCrate", Crate)
 public:
  ListingCrate(std::vector<ObjectPtr> objects, Value rest, std::map<std::string, ObjectPtr> named = {})
      : Crate(std::move(rest)), objects(std::move(objects)), named(std::move(named)) {}
  Value serialize() override {
    Value out = Value::table();
    Value list = Value::table();
    for (const auto& object : objects) {
      if (object) list.append(Value(object));
    }
    out.set("objects", list);
    Value table = Value::table();
    for (const auto& [name, object] : named) {
      if (object) table.set(name, Value(object));
    }
    out.set("named", table);
    if (auto t = record.tablePtr()) t->forEach([&](const Value& key, const Value& value) { out.set(key, value); });
    return out;
  }
  bool writeSaveRecord(SaveRecordWriter& out) override {
    out.setObjects("objects", objects);
    out.setObjectTable("named", named);
    if (auto t = record.tablePtr()) t->forEach([&](const Value& key, const Value& value) { out.set(key.asString(), value); });
    return true;
  }
  std::vector<ObjectPtr> objects;
  std::map<std::string, ObjectPtr> named;
};

// Writes its "rows" (tables of text keys) as a list of tables of the record's own and its "names"
// as a list of texts, then the rest; serialize() makes both lists.
class RowsCrate : public Crate {
  KEL_CLASS(RowsCrate, "test.save.RowsCrate", Crate)
 public:
  RowsCrate(std::vector<Value> rows, std::vector<std::string> names, Value rest = Value())
      : Crate(std::move(rest)), rows(std::move(rows)), names(std::move(names)) {}
  Value serialize() override {
    Value out = Value::table();
    Value list = Value::table();
    for (const Value& row : rows) list.append(row);
    out.set("rows", list);
    Value texts = Value::table();
    for (const auto& name : names) texts.append(name);
    out.set("names", texts);
    if (auto t = record.tablePtr()) t->forEach([&](const Value& key, const Value& value) { out.set(key, value); });
    return out;
  }
  bool writeSaveRecord(SaveRecordWriter& out) override {
    out.setTables("rows", rows.size(), [this](std::size_t i, SaveRecordWriter& row) {
      rows[i].tablePtr()->forEach([&](const Value& key, const Value& value) { row.set(key.asString(), value); });
    });
    out.setTexts("names", names);
    if (auto t = record.tablePtr()) t->forEach([&](const Value& key, const Value& value) { out.set(key.asString(), value); });
    return true;
  }
  std::vector<Value> rows;
  std::vector<std::string> names;
};

// A chain of rows records `depth` deep, each holding the next in its second row.
Value rowsChain(int depth) {
  Value v = Value::record({{"end", true}});
  for (int i = 0; i < depth; ++i) {
    v = Value(std::make_shared<RowsCrate>(std::vector<Value>{Value::record({{"i", i}}), Value::record({{"next", v}})},
                                          std::vector<std::string>{"n"}));
  }
  return v;
}

// A chain of listing records `depth` deep, each listing the next among others.
Value listingChain(int depth) {
  ObjectPtr next = std::make_shared<Marker>();
  for (int i = 0; i < depth; ++i) {
    next = std::make_shared<ListingCrate>(std::vector<ObjectPtr>{std::make_shared<Marker>(), next},
                                          Value::record({{"i", i}}));
  }
  return Value(next);
}

// A chain of nesting records `depth` deep, each holding the next in a table of its own.
Value nestingChain(int depth) {
  Value v = Value::record({{"end", true}});
  for (int i = 0; i < depth; ++i) {
    v = Value(std::make_shared<NestingCrate>(Value::record({{"t", Value::record({{"next", v}, {"i", i}})}})));
  }
  return v;
}

// A chain of typed records `depth` deep, each with a pair of numbers.
Value typedChain(int depth) {
  Value v = Value::record({{"end", true}});
  for (int i = 0; i < depth; ++i) {
    v = Value(std::make_shared<TypedCrate>(Value::record({{"pos", Value::list({i, 0.5})}, {"next", v}, {"i", i}})));
  }
  return v;
}

// A class whose name JSON cannot copy as it is (a quote, non-ASCII) and longer than a short text.
class OddlyNamedCrate : public DirectCrate {
  KEL_CLASS(OddlyNamedCrate, "test.save.Oddly \"named\" crate, \xC3\xA9, with a name longer than sixty-four bytes", DirectCrate)
 public:
  using DirectCrate::DirectCrate;
};

// A list holding a list holding ... `depth` deep, with a number beside each.
Value nestedLists(int depth) {
  Value v = Value::list({0});
  for (int i = 1; i < depth; ++i) v = Value::list({v, i});
  return v;
}

// A table whose only key was removed again, inside a record.
Value emptied() {
  Value t = Value::table();
  t.set("gone", 1);
  t.set("gone", Value());
  return Value::record({{"emptied", t}, {"after", 1}});
}

std::shared_ptr<DirectCrate> declining(Value record) {
  auto crate = std::make_shared<DirectCrate>(std::move(record));
  crate->declines = true;
  return crate;
}

// A chain of direct records `depth` deep.
Value directChain(int depth) {
  Value v = Value::record({{"end", true}});
  for (int i = 0; i < depth; ++i) v = Value(std::make_shared<DirectCrate>(Value::record({{"next", v}, {"i", i}})));
  return v;
}
}  // namespace

TEST(Serializer, ObjectsBecomeRecordsTaggedWithTheirClass) {
  auto child = std::make_shared<Crate>(Value::record({{"name", "child"}, {"hp", 3}}));
  auto root = std::make_shared<Crate>(
      Value::record({{"name", "root"}, {"parts", Value::list({child, "text", true})}, {"pos", Value::record({{"x", 1.5}})}}));
  Serializer s;
  s.setSerializationTable(Value::record({{"gameController", root}, {"version", 7}}));
  Value out = s.serialize();

  EXPECT_EQ(json::encode(out),
            R"({"gameController":{"__id":"class test.save.Crate","name":"root","parts":[{"__id":"class test.save.Crate",)"
            R"("name":"child","hp":3},"text",true],"pos":{"x":1.5}},"version":7})");
  // The records are new tables: the objects' own records are not changed.
  EXPECT_TRUE(root->record["__id"].isNil());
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
  EXPECT_EQ(std::count_if(rec->lines.begin(), rec->lines.end(), [](const auto& l) { return l.level >= Logger::ERROR; }), 2);
}

// Keeps the text of its record, written from its whole record as the fields; counts the records
// it wrote anew.
class KeepingCrate : public Crate {
  KEL_CLASS(KeepingCrate, "test.save.KeepingCrate", Crate)
 public:
  using Crate::Crate;
  bool writeSaveRecord(SaveRecordWriter& out) override {
    const std::string fields = json::encode(record);
    if (out.putKept(kept, fields)) return true;
    ++written;
    if (auto t = record.tablePtr()) t->forEach([&](const Value& key, const Value& value) { out.set(key.asString(), value); });
    out.keep(kept, fields);
    return true;
  }
  KeptSaveRecord kept;
  int written = 0;
};

TEST(Serializer, AKeptRecordServesWhileItsFieldsStayTheSame) {
  auto crate = std::make_shared<KeepingCrate>(Value::record({{"a", 1}, {"s", "t"}}));
  auto empty = std::make_shared<KeepingCrate>();
  const Value tree = Value::list({crate, empty, crate});
  Serializer writer;
  writer.setSerializationTable(tree);
  const std::string first = writer.serializeToJson();
  EXPECT_EQ(first, json::encode(writer.serialize()));
  EXPECT_EQ(crate->written, 1);  // the second place in the list copies the first one's text
  EXPECT_EQ(writer.serializeToJson(), first);
  EXPECT_EQ(crate->written, 1);
  EXPECT_EQ(empty->written, 1);
  // A changed field writes the record anew, once.
  crate->record.set("a", 2);
  const std::string changed = writer.serializeToJson();
  EXPECT_EQ(changed, json::encode(writer.serialize()));
  EXPECT_NE(changed, first);
  EXPECT_EQ(crate->written, 2);
  // Forgotten, the record is written again.
  crate->kept.clear();
  EXPECT_EQ(writer.serializeToJson(), changed);
  EXPECT_EQ(crate->written, 3);
}

// A kept record's fields and text share one block: fields that grow, shrink, empty or that end
// as the old text begins must never be read as matching, and a change back must not revive a
// stale text.
TEST(Serializer, AKeptRecordTellsFieldsOfAnyLengthApart) {
  auto crate = std::make_shared<KeepingCrate>(Value::record({{"a", 1}}));
  Serializer writer;
  writer.setSerializationTable(Value::list({crate}));
  const std::string first = writer.serializeToJson();
  struct Case {
    const char* what;
    Value record;
  };
  const Case cases[] = {
      {"longer", Value::record({{"a", 1}, {"b", "a much longer text than before"}})},
      {"shorter", Value::record({{"a", 2}})},
      {"empty", Value::table()},
      {"fields ending as the text began", Value::record({{"a", "{"}})},
      {"back to the first", Value::record({{"a", 1}})},
  };
  for (const auto& c : cases) {
    crate->record = c.record;
    const int before = crate->written;
    const std::string text = writer.serializeToJson();
    EXPECT_EQ(text, json::encode(writer.serialize())) << c.what;
    EXPECT_EQ(crate->written, before + 1) << c.what;  // written anew, not copied
    EXPECT_EQ(writer.serializeToJson(), text) << c.what;
    EXPECT_EQ(crate->written, before + 1) << c.what;  // copied now
  }
  EXPECT_EQ(writer.serializeToJson(), first);
}

// Saves its record's one entry "table" through a kept table text.
class KeptTableCrate : public Crate {
  KEL_CLASS(KeptTableCrate, "test.save.KeptTableCrate", Crate)
 public:
  using Crate::Crate;
  bool writeSaveRecord(SaveRecordWriter& out) override {
    out.setKeptTable("table", record["table"], kept);
    return true;
  }
  KeptSaveTable kept;
};

TEST(Serializer, AKeptTableTextFollowsEveryChangeOfTheTable) {
  Value table = Value::record({{"sex", "f"}, {"id", 3}, {"on", true}});
  auto crate = std::make_shared<KeptTableCrate>(Value::record({{"table", table}}));
  Serializer writer;
  writer.setSerializationTable(Value::list({crate, crate}));
  std::vector<std::string> texts;
  auto save = [&] {
    texts.push_back(writer.serializeToJson());
    EXPECT_EQ(texts.back(), json::encode(writer.serialize())) << "save " << texts.size();
  };
  save();
  save();  // copied this time
  EXPECT_EQ(texts[1], texts[0]);
  table.set("id", 4);  // in place
  save();
  EXPECT_NE(texts.back(), texts[0]);
  // Nested, the table is not flat: a change inside its inner table alone shows too.
  Value inner = Value::list({1});
  table.set("inner", inner);
  save();
  inner.set(1, 2);
  save();
  EXPECT_NE(texts.back(), texts[texts.size() - 2]);
  // Another table in its place, made the same way, once the owner cleared the text.
  crate->record.set("table", Value::record({{"sex", "m"}, {"id", 3}, {"on", true}}));
  crate->kept.clear();
  save();
  // No table, no entry.
  crate->record.set("table", Value());
  save();
  EXPECT_EQ(texts.back(), R"([{"__id":"class test.save.KeptTableCrate"},{"__id":"class test.save.KeptTableCrate"}])");
}

TEST(Serializer, AnObjectReachedTwiceIsWrittenTwice) {
  auto shared = std::make_shared<Crate>(Value::record({{"name", "s"}}));
  Serializer s;
  Value out = s._serializeObjects(Value::record({{"a", shared}, {"b", Value::list({shared})}}));
  EXPECT_EQ(out["a"]["name"], Value("s"));
  EXPECT_EQ(out["b"][1]["name"], Value("s"));
  EXPECT_NE(out["a"].identity(), out["b"][1].identity());
}

TEST(Serializer, ACycleIsCutInsteadOfOverflowing) {
  auto rec = LogRecorder::attach(Serializer::logger());
  Value loop = Value::table();
  loop.set("self", loop);
  Serializer s;
  Value out = s._serializeObjects(Value::record({{"loop", loop}}));
  EXPECT_TRUE(out["loop"]["self"]["self"].isTable());
  EXPECT_TRUE(rec->contains("nested deeper than"));
}

// The bytes of a save must not move: a tree with the shapes that decide the order and form of a
// document, written and read back, against the bytes this system has always written.
namespace {
Value goldenTree() {
  auto inner = std::make_shared<Crate>(Value::record({{"name", "inner"}, {"__id", "own id"}, {2, "two"}, {1, "one"}}));
  auto marker = std::make_shared<Marker>();
  Value holes = Value::table();
  holes.set(1, "a");
  holes.set(3, "c");
  holes.set("k", -0.0);
  Value mixed = Value::list({10, 20});
  mixed.set("tag", "t");
  mixed.set(2.5, "half");
  mixed.set(true, "yes");
  auto outer = std::make_shared<Crate>(Value::record({
      {"name", "outer \"quoted\"\n\xC3\xA9\x01"},
      {"inner", inner},
      {"list", Value::list({inner, marker, Value::table(), Value::list({1, Value::list({2, 3})})})},
      {"holes", holes},
      {"mixed", mixed},
      {"numbers", Value::list({0.1, 1e21, 123456789012.0, -2.5e-7, kNaN, 1.7976931348623157e308})},
  }));
  outer->record.set(1, "first");
  return Value::record({{"gameController", outer}, {"timestamp", 1700000000}, {"flags", Value::list({true, false})}});
}
}  // namespace

TEST(Serializer, GoldenDocumentBytes) {
  const std::string golden =
      R"({"gameController":{"1":"first","__id":"class test.save.Crate","name":"outer \"quoted\"\né\u0001",)"
      R"("inner":{"1":"one","2":"two","__id":"own id","name":"inner"},"list":[{"1":"one","2":"two",)"
      R"("__id":"own id","name":"inner"},{"__id":"class test.save.Marker"},{},[1,[2,3]]],"holes":{"1":"a",)"
      R"("3":"c","k":0},"mixed":{"1":10,"2":20,"tag":"t","2.5":"half","true":"yes"},"numbers":[0.1,)"
      R"(1e+21,123456789012,-2.5e-07,0,1.7976931348623157e+308]},"timestamp":1.7e+09,"flags":[true,)"
      R"(false]})";
  Serializer s;
  s.setSerializationTable(goldenTree());
  std::string text = json::encode(s.serialize());
  EXPECT_EQ(text, golden);
  EXPECT_EQ(s.serializeToJson(), golden);
  // Written over the bytes of an earlier text, longer or shorter, none of them shows through.
  for (std::size_t stale : {std::size_t{0}, std::size_t{7}, golden.size() - 1, golden.size() * 3}) {
    SCOPED_TRACE(stale);
    EXPECT_EQ(s.serializeToJson(std::string(stale, '#')), golden);
  }
  EXPECT_EQ(json::encode(json::decode(text)), golden);
  EXPECT_EQ(json::encode(json::decode(text), {.pretty = true}), json::encode(json::decode(golden), {.pretty = true}));
}

// The direct writer against the tree's encoding, on the shapes where it takes each of its ways:
// left-out entries that move later keys to the hash part, records with array parts or an "__id"
// of their own, keys that cannot be written, and a cycle cut at the depth limit.
TEST(Serializer, DirectJsonIsTheTreesEncoding) {
  auto rec = LogRecorder::attach(Serializer::logger());
  const Value fn = Value::function([](const Args&) { return Value(); }, "f");
  Value loop = Value::table();
  loop.set("self", loop);
  Value tableKey = Value::table();
  tableKey.set(Value::table(), "unwritable key");
  tableKey.set("kept", 1);
  Value gaps = Value::list({"a", fn, "c", std::make_shared<Transient>(), "e"});
  gaps.set("x", 1);
  Value afterHole = Value::table();
  afterHole.set(2, "two");
  afterHole.set(3, "three");
  const std::vector<Value> trees = {
      Value::table(),
      Value::list({fn, 1, 2}),
      Value::list({1, fn}),
      gaps,
      afterHole,
      tableKey,
      Value::record({{"loop", loop}}),
      Value::record({{"crate", std::make_shared<Crate>(Value::list({fn, "b"}))}}),
      Value::record({{"crate", std::make_shared<Crate>(Value::record({{"__id", fn}, {"a", 1}}))}}),
      Value::record({{"crate", std::make_shared<Crate>(Value::record({{"__id", 5}, {"a", 1}}))}}),
      Value::record({{"crate", std::make_shared<Crate>(Value::record({{"f", fn}, {"m", std::make_shared<Marker>()}}))}}),
      Value::list({Value::table(), Value::record({{"n", kNaN}, {"z", -0.0}}), true, "t"}),
      goldenTree(),
      // Records written straight from their objects, holding every kind of entry.
      Value::list({std::make_shared<DirectCrate>(),
                   std::make_shared<DirectCrate>(Value::record({{"n", kNaN}, {"s", "t\"\n\xC3\xA9"}, {"b", false},
                                                                {"f", fn}, {"m", std::make_shared<Marker>()},
                                                                {"gone", std::make_shared<Transient>()},
                                                                {"list", Value::list({1, fn, std::make_shared<Marker>()})},
                                                                {"inner", std::make_shared<DirectCrate>(Value::record({{"x", 1}}))},
                                                                {"crate", std::make_shared<Crate>(Value::list({"a"}))}})),
                   declining(Value::record({{"a", 1}, {"b", Value::list({2})}})), declining(Value())}),
      Value::record({{"chain", directChain(Serializer::kMaxDepth + 8)}}),
      // Lists of records and lists of lists down past the depth limit; a table emptied again.
      Value::list({std::make_shared<Marker>(), std::make_shared<DirectCrate>(Value::record({{"x", 1}})),
                   std::make_shared<Crate>(Value::list({1.5, "b"}))}),
      nestedLists(Serializer::kMaxDepth + 8),
      emptied(),
      // Typed entries: numbers of every kind, booleans, lists of numbers, and a chain of them cut
      // at the depth limit.
      Value::list({std::make_shared<TypedCrate>(Value::record(
                       {{"int", 7}, {"neg", -3}, {"half", 0.5}, {"nan", kNaN}, {"inf", std::numeric_limits<double>::infinity()},
                        {"zero", -0.0}, {"big", 1e21}, {"tiny", 2.5e-7}, {"yes", true}, {"no", false},
                        {"none", Value::table()}, {"one", Value::list({kNaN})}, {"pair", Value::list({1.5, -2})},
                        {"three", Value::list({100000, 123456789012.0, 0.1})}, {"text", "t"}})),
                   std::make_shared<TypedCrate>()}),
      Value::record({{"chain", typedChain(Serializer::kMaxDepth + 8)}}),
      // Records of several classes in turn, each tagged with its own.
      Value::list({std::make_shared<OddlyNamedCrate>(Value::record({{"x", 1}})), std::make_shared<DirectCrate>(),
                   std::make_shared<OddlyNamedCrate>(), std::make_shared<Marker>(), std::make_shared<Crate>(),
                   std::make_shared<DirectCrate>(Value::record({{"inner", std::make_shared<OddlyNamedCrate>()}})),
                   declining(Value::record({{"a", std::make_shared<OddlyNamedCrate>()}}))}),
      // Records with tables of their own: nested, emptied, holding records, lists, a function
      // (left out), a first entry left out; and a chain of them past the depth limit.
      Value::list({std::make_shared<NestingCrate>(Value::record(
                       {{"t", Value::record({{"u", Value::record({{"v", Value::record({{"w", Value::record({{"x", 1}})}})}})},
                                             {"n", 2}})},
                        {"objects", Value::record({{"crate", std::make_shared<DirectCrate>(Value::record({{"x", 1}}))},
                                                   {"marker", std::make_shared<Marker>()}})},
                        {"list", Value::list({1, Value::record({{"k", "v"}})})},
                        {"gone", Value::record({{"f", Value::function([](const Args&) { return Value(); }, "f")},
                                                {"kept", 3}})},
                        {"quote\"d", Value::record({{"tab\tkey", 1}})}})),
                   std::make_shared<NestingCrate>()}),
      Value::record({{"chain", nestingChain(Serializer::kMaxDepth + 8)}}),
      // Lists of objects written from the objects: empty, only nulls, nulls among records that list
      // their own, an object that cannot be saved (left out and logged, the rest kept), and a
      // chain of them past the depth limit.
      Value::list({std::make_shared<ListingCrate>(std::vector<ObjectPtr>{}, Value()),
                   std::make_shared<ListingCrate>(std::vector<ObjectPtr>{nullptr, nullptr}, Value::record({{"a", 1}})),
                   std::make_shared<ListingCrate>(
                       std::vector<ObjectPtr>{nullptr, std::make_shared<DirectCrate>(Value::record({{"x", 1}})), nullptr,
                                              std::make_shared<ListingCrate>(std::vector<ObjectPtr>{std::make_shared<Marker>()},
                                                                             Value::record({{"f", fn}})),
                                              std::make_shared<Crate>(Value::list({1, "b"}))},
                       Value::record({{"after", "t"}})),
                   std::make_shared<ListingCrate>(std::vector<ObjectPtr>{std::make_shared<Marker>(),
                                                                         std::make_shared<Transient>(),
                                                                         std::make_shared<DirectCrate>(Value::record({{"x", 2}}))},
                                                  Value()),
                   // Tables of objects by name: nulls, one that cannot be saved, names to escape.
                   std::make_shared<ListingCrate>(
                       std::vector<ObjectPtr>{}, Value(),
                       std::map<std::string, ObjectPtr>{{"gone", nullptr},
                                                        {"lost", std::make_shared<Transient>()},
                                                        {"m", std::make_shared<Marker>()},
                                                        {"quote\"d", std::make_shared<DirectCrate>(Value::record({{"x", 3}}))},
                                                        {"\xC3\xA9", std::make_shared<Crate>(Value::list({1}))}})}),
      Value::record({{"chain", listingChain(Serializer::kMaxDepth + 8)}}),
      // Lists of tables and of texts written from the writer: empty, an empty row, rows holding
      // records, lists, a function (left out), texts to escape; and a chain past the depth limit.
      Value::list({std::make_shared<RowsCrate>(std::vector<Value>{}, std::vector<std::string>{}),
                   std::make_shared<RowsCrate>(
                       std::vector<Value>{Value::table(),
                                          Value::record({{"f", fn}, {"crate", std::make_shared<DirectCrate>(Value::record({{"x", 1}}))}}),
                                          Value::record({{"list", Value::list({1, "b"})}, {"n", kNaN}, {"m", std::make_shared<Marker>()}})},
                       std::vector<std::string>{"a", "quote\"d", "", "\xC3\xA9"}, Value::record({{"after", 2}}))}),
      Value::record({{"chain", rowsChain(Serializer::kMaxDepth + 8)}}),
      // Keys of direct records that are not plain names: escapes, non-ASCII, longer than short.
      Value::list({std::make_shared<DirectCrate>(Value::record({{"quote\"d", 1},
                                                                {"tab\tkey", 2},
                                                                {"\xC3\xA9t\xC3\xA9", 3},
                                                                {"bad\xFF", 4},
                                                                {std::string(80, 'k'), 5},
                                                                {"", 6}}))}),
  };
  for (std::size_t i = 0; i < trees.size(); ++i) {
    Serializer s;
    s.setSerializationTable(trees[i]);
    rec->lines.clear();
    const std::string expected = json::encode(s.serialize());
    const auto expectedLines = rec->lines.size();
    rec->lines.clear();
    EXPECT_EQ(s.serializeToJson(), expected) << "tree " << i;
    EXPECT_EQ(rec->lines.size(), expectedLines) << "tree " << i;
  }
  loop.set("self", Value());
}
