#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "support/LogCapture.h"

using namespace kelmora;

TEST(Value, TruthinessKeepsNilFalseZeroAndEmptyApart) {
  struct Case {
    Value v;
    bool truthy;
    Type type;
  } cases[] = {
      {Value(), false, Type::Nil},         {Value(false), false, Type::Boolean},
      {Value(true), true, Type::Boolean},  {Value(0), true, Type::Number},
      {Value(""), true, Type::String},     {Value::table(), true, Type::Table},
      {Value(nullptr), false, Type::Nil},  {Value(TablePtr()), false, Type::Nil},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.truthy(), c.truthy) << c.v.toString();
    EXPECT_EQ(c.v.type(), c.type) << c.v.toString();
  }
  EXPECT_NE(Value(), Value(false));
  EXPECT_NE(Value(0), Value(false));
  EXPECT_NE(Value(0), Value("0"));
}

TEST(Value, TablesAreSharedByReference) {
  Value all = Value::record({{"size_multipliers", Value::table()}});
  Value game = Value::table();
  game.set("size_multipliers", all["size_multipliers"]);
  all["size_multipliers"].set("ui", 0.5);
  EXPECT_EQ(game.path("size_multipliers.ui"), Value(0.5));
  Value copy = all;
  copy.set("new", true);
  EXPECT_TRUE(all["new"].truthy());
  EXPECT_NE(Value::table(), Value::table()) << "two tables are two identities";
}

TEST(Value, ArrayPartIsOneBasedWithHolesAndMigration) {
  Value t = Value::table();
  t.set(3, "c");  // ahead of the array part: waits in the hash part
  EXPECT_EQ(t.len(), 0u);
  t.set(1, "a");
  EXPECT_EQ(t.len(), 1u);
  t.set(2, "b");  // fills the gap: 3 joins the array part
  EXPECT_EQ(t.len(), 3u);
  EXPECT_EQ(t[3], Value("c"));
  EXPECT_TRUE(t.tablePtr()->isSequence());

  t.set(2, Value());  // a hole in the middle keeps the border
  EXPECT_EQ(t.len(), 3u);
  EXPECT_FALSE(t.tablePtr()->isSequence());
  EXPECT_TRUE(t.tablePtr()->hasArrayHoles());
  EXPECT_EQ(t.tablePtr()->count(), 2u);
  t.set(3, Value());  // removing the last entry drops trailing holes
  EXPECT_EQ(t.len(), 1u);
  EXPECT_EQ(t.tablePtr()->count(), 1u);

  // Every way a nil gets inside the array part is seen by counts, sequences and hole checks.
  Table inserted;
  inserted.append(1);
  inserted.append(2);
  EXPECT_FALSE(inserted.hasArrayHoles());
  inserted.insert(1, Value());
  EXPECT_TRUE(inserted.hasArrayHoles());
  EXPECT_FALSE(inserted.isSequence());
  EXPECT_EQ(inserted.count(), 2u);
  Table raw;
  raw.appendRaw(1);
  raw.appendRaw(Value());
  raw.appendRaw(3);
  EXPECT_TRUE(raw.hasArrayHoles());
  EXPECT_EQ(raw.count(), 2u);
  raw.clear();
  raw.append(1);
  EXPECT_FALSE(raw.hasArrayHoles());
  EXPECT_TRUE(raw.isSequence());
  EXPECT_EQ(raw.count(), 1u);
  Value popped = Value::list({1, 2, 3});
  popped.set(3, Value());  // a trailing nil is dropped, not left as a hole
  EXPECT_FALSE(popped.tablePtr()->hasArrayHoles());
  EXPECT_TRUE(popped.tablePtr()->isSequence());
  EXPECT_EQ(popped.tablePtr()->count(), 2u);
  EXPECT_TRUE(Value::list({1, Value(), 3}).tablePtr()->hasArrayHoles());

  Value keys = Value::table();
  keys.set(1.5, "x");
  keys.set(-1, "y");
  keys.set(0, "z");
  keys.set(-0.0, "zz");
  EXPECT_EQ(keys.len(), 0u);
  EXPECT_EQ(keys[0], Value("zz"));
  EXPECT_EQ(keys.tablePtr()->count(), 3u);
}

TEST(Value, InsertionOrderAndRemovalDuringWalk) {
  Value t = Value::table();
  const char* names[] = {"zeta", "alpha", "mid", "beta"};
  for (const char* n : names) t.set(n, n);
  std::vector<std::string> seen;
  t.tablePtr()->forEach([&](const Value& k, const Value&) {
    seen.push_back(k.asString());
    t.set(k, Value());  // clearing while walking is allowed
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"zeta", "alpha", "mid", "beta"}));
  EXPECT_TRUE(t.tablePtr()->empty());

  // Many removals compact the hash part without losing order of the survivors.
  for (int i = 0; i < 200; ++i) t.set("k" + std::to_string(i), i);
  for (int i = 0; i < 200; i += 2) t.set("k" + std::to_string(i), Value());
  std::vector<int> order;
  t.tablePtr()->forEach([&](const Value&, const Value& v) { order.push_back(v.asInt()); });
  ASSERT_EQ(order.size(), 100u);
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<int>(2 * i + 1));
}

TEST(Value, InsertRemoveOnArrayPart) {
  Value t = Value::list({1, 2, 3});
  t.tablePtr()->insert(1, 0);
  t.tablePtr()->insert(5, 4);
  EXPECT_EQ(t.len(), 5u);
  EXPECT_EQ(t[1], Value(0));
  EXPECT_EQ(t.tablePtr()->remove(2), Value(1));
  EXPECT_EQ(t.tablePtr()->removeLast(), Value(4));
  EXPECT_EQ(t.len(), 3u);
  EXPECT_EQ(t.tablePtr()->remove(9), Value());
}

// A table made with room in its own allocation (a decoded record or list) reads, grows past its
// room, removes and compacts as a table built entry by entry does.
TEST(Value, TablesMadeWithRoomBehaveAsPlainTables) {
  // Long texts live outside the value: a move that loses one shows as a wrong or missing text.
  auto text = [](int i) { return "a text long enough to be kept apart " + std::to_string(i); };
  auto walk = [](const Table& t) {
    std::vector<std::string> out;
    t.forEach([&](const Value& k, const Value& v) { out.push_back(k.toString() + "=" + v.toString()); });
    return out;
  };
  struct Case {
    std::size_t room;
    int keys;
  } cases[] = {{1, 0}, {1, 1}, {2, 5}, {4, 4}, {4, 40}, {32, 3}, {3, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.room << " " << c.keys);
    TablePtr roomy = Table::withRoom(c.room);
    TablePtr items = Table::withItems(c.room);
    Table plain, plainItems;
    for (Table* t : {roomy.get(), &plain}) {
      for (int i = 0; i < c.keys; ++i) t->set(text(i), text(-i));
      // Removing most keys leaves enough tombstones for a compaction.
      for (int i = 0; i < c.keys; i += 3) t->set(text(i), Value());
      t->set(7.5, "number");
    }
    for (Table* t : {items.get(), &plainItems}) {
      for (int i = 0; i < c.keys; ++i) t->append(text(i));
      if (c.keys > 2) {
        t->insert(2, "inserted");
        EXPECT_EQ(t->remove(1), Value(text(0)));
      }
      t->set(3.0, Value());
    }
    EXPECT_EQ(walk(*roomy), walk(plain));
    EXPECT_EQ(roomy->count(), plain.count());
    for (int i = 0; i < c.keys; ++i) EXPECT_EQ(roomy->get(text(i)), plain.get(text(i))) << i;
    EXPECT_EQ(walk(*items), walk(plainItems));
    EXPECT_EQ(items->length(), plainItems.length());
    roomy->clear();
    EXPECT_TRUE(roomy->empty());
    roomy->set("again", 1);
    EXPECT_EQ(roomy->get("again"), Value(1));
  }
}

// A new key read from the table's own entries stays whole when adding it moves the entries.
TEST(Value, NewKeyTakenFromTheTablesOwnKeysSurvivesItsGrowth) {
  const std::string longKey = "a key long enough to live outside the value itself";
  for (std::size_t room : {1, 2}) {
    SCOPED_TRACE(room);
    TablePtr t = Table::withRoom(room);
    t->set(longKey, 1);
    if (room == 2) t->set("second", 2);
    std::string_view own;
    t->forEach([&](const Value& k, const Value&) {
      if (k.asString() == longKey) own = k.asString();
    });
    t->set(own.substr(0, 20), 3);
    EXPECT_EQ(t->get(longKey.substr(0, 20)), Value(3));
    EXPECT_EQ(t->get(longKey), Value(1));
  }
}

TEST(Value, BadKeysAndNonTablesAreLoggedNotFatal) {
  test::LogCapture log;
  Value t = Value::table();
  t.set(Value(), 1);
  t.set(std::numeric_limits<double>::quiet_NaN(), 1);
  EXPECT_TRUE(t.tablePtr()->empty());
  Value n = 5;
  n.set("x", 1);
  EXPECT_EQ(n["x"], Value());
  EXPECT_EQ(Value("text").call(), Value());
  EXPECT_GE(log.count(LogLevel::Error), 4u);
}

TEST(Value, NumbersPrintLikePercent14g) {
  struct Case {
    double d;
    const char* text;
  } cases[] = {{1, "1"},          {-3, "-3"},         {0.5, "0.5"},           {1e15, "1e+15"},
               {123456789012345.0, "1.2345678901234e+14"}, {0.1 + 0.2, "0.3"}, {1e100, "1e+100"}};
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.d), c.text);
  EXPECT_EQ(Value(2.0).toString(), "2");
  EXPECT_EQ(Value(true).toString(), "true");
  EXPECT_EQ(Value().toString(), "nil");
}

TEST(Value, ToNumberIsLenient) {
  struct Case {
    Value in;
    Value out;
  } cases[] = {{Value(12), Value(12)},     {Value("42"), Value(42)},     {Value(" 1.5 "), Value(1.5)},
               {Value("1e3"), Value(1000)}, {Value("0x10"), Value(16)},  {Value("-7"), Value(-7)},
               {Value("abc"), Value()},     {Value("12abc"), Value()},   {Value(""), Value()},
               {Value(true), Value()},      {Value(), Value()}};
  for (const auto& c : cases) EXPECT_EQ(toNumber(c.in), c.out) << c.in.toString();
}

TEST(Value, FunctionsLiveInTheTree) {
  Value multipliers = Value::table();
  multipliers.set("ui", Value::function([](const Args&) { return Value(0.5); }, "ui"));
  multipliers.set("twice", Value::function([](const Args& a) { return Value(a.at(0).asNumber() * 2); }));
  EXPECT_EQ(multipliers["ui"].call(), Value(0.5));
  EXPECT_EQ(multipliers["twice"].call({21}), Value(42));
  EXPECT_EQ(multipliers["ui"].asFunction()->name, "ui");
}

// Small hash parts are searched in place and larger ones through an index; both must keep order,
// removal, re-adding, -0 as 0 and the hand-over of waiting keys to the array part alike.
TEST(Value, HashPartOfEverySizeKeepsItsRules) {
  auto key = [](int i) { return Value("k" + std::to_string(i)); };
  for (int n : {3, 8, 9, 16, 17, 40, 200}) {
    SCOPED_TRACE(n);
    Table t;
    for (int i = 0; i < n; ++i) t.set(key(i), i);
    t.set(-0.0, "zero");
    for (int i = 0; i < n; i += 2) t.set(key(i), Value());
    for (int i = 0; i < n; i += 4) t.set(key(i), i + 1000);
    EXPECT_EQ(t.get(0.0), Value("zero"));
    std::vector<std::string> order;
    t.forEach([&](const Value& k, const Value&) { order.push_back(k.toString()); });
    std::vector<std::string> expected;
    for (int i = 1; i < n; i += 2) expected.push_back("k" + std::to_string(i));
    // The zero key was set after the first n keys and was never removed.
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(n / 2), "0");
    for (int i = 0; i < n; i += 4) expected.push_back("k" + std::to_string(i));
    EXPECT_EQ(order, expected);
    for (int i = 0; i < n; ++i) {
      Value want = i % 4 == 0 ? Value(i + 1000) : i % 2 == 0 ? Value() : Value(i);
      EXPECT_EQ(t.get(key(i)), want) << i;
      // A removed key's slot is no stored value.
      const Value* stored = t.findStored("k" + std::to_string(i));
      EXPECT_EQ(stored != nullptr, !want.isNil()) << i;
      if (stored) EXPECT_EQ(*stored, want) << i;
    }
    EXPECT_EQ(t.findStored("0"), nullptr);  // the number key is no text key
    EXPECT_EQ(t.count(), expected.size());
    // Numeric keys waiting in the hash part move to the array part once it reaches them.
    for (int i = n; i >= 2; --i) t.set(i, i);
    EXPECT_EQ(t.length(), 0u);
    t.set(1, 1);
    EXPECT_EQ(t.length(), static_cast<std::size_t>(n));
    EXPECT_EQ(t.count(), expected.size() + static_cast<std::size_t>(n));
    EXPECT_EQ(t.get(key(1)), n > 1 ? Value(1) : Value());
  }
}

// Every way of naming a text key reaches the same entry, in tables searched in place and in
// indexed ones alike, and a text key never meets a number key.
TEST(Value, TextKeysAgreeWhateverTheirForm) {
  const std::string longKey = "a_key_longer_than_fifteen_characters";
  const std::string withNul("nul\0inside", 10);
  for (int filler : {0, 3, 20}) {
    SCOPED_TRACE(filler);
    Value t = Value::table();
    for (int i = 0; i < filler; ++i) t.set("filler" + std::to_string(i), i);
    t.set("short", 1);
    t.set(longKey, 2);
    t.set(std::string_view(withNul), 3);
    t.set("", 4);
    t.set(0, "zero");
    t.set(Value("7"), "text seven");
    struct Case {
      std::string key;
      Value want;
    } cases[] = {{"short", Value(1)}, {longKey, Value(2)}, {withNul, Value(3)},
                 {"", Value(4)},      {"7", Value("text seven")}, {"missing", Value()},
                 {"nul", Value()},    {"shor", Value()}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.key);
      const Table& table = *t.tablePtr();
      std::string_view view = c.key;
      EXPECT_EQ(t[c.key], c.want);
      EXPECT_EQ(t[view], c.want);
      EXPECT_EQ(t[Value(c.key)], c.want);
      EXPECT_EQ(t.get(c.key), c.want);
      EXPECT_EQ(t.get(view), c.want);
      EXPECT_EQ(table.get(view), c.want);
      EXPECT_EQ(table.get(c.key), c.want);
      EXPECT_EQ(table.rawGet(view), c.want);
      EXPECT_EQ(table.rawGet(Value(c.key)), c.want);
      EXPECT_EQ(table.has(view), !c.want.isNil());
      EXPECT_EQ(table.has(Value(c.key)), !c.want.isNil());
      if (c.key.find('\0') == std::string::npos) {
        EXPECT_EQ(t[c.key.c_str()], c.want);
      }
    }
    EXPECT_EQ(t[0], Value("zero")) << "a literal 0 is the number key";
    EXPECT_EQ(t.get(0), Value("zero"));
    EXPECT_EQ(t[7], Value());
    const char* none = nullptr;
    EXPECT_EQ(t[none], Value(4)) << "a null text reads as the empty text";
    EXPECT_EQ(t.tablePtr()->count(), static_cast<std::size_t>(filler) + 6);

    // Text writes find the existing entry instead of adding a second one.
    std::uint64_t before = t.tablePtr()->version();
    t.set(std::string("short"), 10);
    t.tablePtr()->set(std::string_view(longKey), 20);
    t.set("", Value());
    EXPECT_NE(t.tablePtr()->version(), before);
    EXPECT_EQ(t["short"], Value(10));
    EXPECT_EQ(t[longKey], Value(20));
    EXPECT_FALSE(t.tablePtr()->has(""));
    EXPECT_EQ(t.tablePtr()->count(), static_cast<std::size_t>(filler) + 5);
  }
}

TEST(Value, FallbackSeesTheTextKeyItMissed) {
  Table t;
  t.set("here", 1);
  std::vector<Value> asked;
  t.setIndexFallback([&](const Table&, const Value& key) {
    asked.push_back(key);
    return Value("fallback");
  });
  EXPECT_EQ(t.get("here"), Value(1));
  EXPECT_EQ(t.get(std::string_view("gone")), Value("fallback"));
  EXPECT_EQ(t.get(Value("also gone")), Value("fallback"));
  EXPECT_EQ(t.rawGet("gone"), Value());
  EXPECT_FALSE(t.has("gone"));
  EXPECT_EQ(t.findStored("gone"), nullptr);
  ASSERT_NE(t.findStored("here"), nullptr);
  EXPECT_EQ(*t.findStored("here"), Value(1));
  EXPECT_EQ(asked, (std::vector<Value>{Value("gone"), Value("also gone")}));
}

// A text made from bytes inside a bigger buffer holds exactly its bytes at every length, whether
// the buffer goes on past them or ends within a short text's length of them.
TEST(Value, TextsMadeInsideABufferHoldExactlyTheirBytes) {
  std::string buffer;
  for (int i = 0; i < 64; ++i) buffer += static_cast<char>(i % 5 == 0 ? '\0' : 'A' + i % 26);
  for (std::size_t n = 0; n <= 40; ++n) {
    for (std::size_t at = 0; at + n <= buffer.size(); ++at) {
      for (std::size_t readable : {buffer.size() - at, n, n + 3}) {
        if (at + readable > buffer.size()) continue;
        const std::string_view bytes(buffer.data() + at, n);
        const Value v(bytes, buffer.data() + at + readable);
        ASSERT_TRUE(v.isString());
        ASSERT_EQ(v.asString(), bytes) << n << " at " << at << ", " << readable << " readable";
        ASSERT_EQ(v.asString().c_str()[n], '\0');
        ASSERT_EQ(v, Value(bytes));
        ASSERT_EQ(v.hash(), Value(bytes).hash());
      }
    }
  }
}

// Copies and assignments between every pair of kinds: nothing shared is lost, texts are copies,
// references keep their identity, and a value assigned from inside what it holds stays whole.
TEST(Value, CopiesAndAssignmentsBetweenEveryKind) {
  auto object = std::make_shared<Object>();
  Value fn = Value::function([](const Args&) { return Value(1); }, "one");
  const std::vector<Value> kinds = {Value(),
                                    Value(false),
                                    Value(true),
                                    Value(-0.0),
                                    Value(1.5),
                                    Value(""),
                                    Value("short"),
                                    Value(std::string(100, 'x')),
                                    Value::list({1, 2}),
                                    Value(object),
                                    fn};
  for (std::size_t a = 0; a < kinds.size(); ++a) {
    for (std::size_t b = 0; b < kinds.size(); ++b) {
      SCOPED_TRACE(kinds[a].toString() + " <- " + kinds[b].toString());
      Value target = kinds[a];
      target = kinds[b];
      EXPECT_EQ(target, kinds[b]);
      EXPECT_EQ(target.type(), kinds[b].type());
      EXPECT_EQ(target.identity(), kinds[b].identity());
      Value source = kinds[b];
      Value moved = kinds[a];
      moved = std::move(source);
      EXPECT_EQ(moved, kinds[b]);
      Value constructed(std::move(moved));
      EXPECT_EQ(constructed, kinds[b]);
      Value& self = constructed;
      constructed = self;
      EXPECT_EQ(constructed, kinds[b]);
    }
  }
  EXPECT_EQ(kinds[7].asString(), std::string(100, 'x')) << "sources are untouched by copies";
  EXPECT_EQ(object.use_count(), 2) << "only the list of kinds still holds the object";

  // The only holder of a table takes a value that lives in that table.
  for (const Value& inner : kinds) {
    SCOPED_TRACE(inner.toString());
    Value holder = Value::list({inner.isNil() ? Value(0) : inner});
    Value want = holder.tablePtr()->arrayPart()[0];
    holder = holder.tablePtr()->arrayPart()[0];
    EXPECT_EQ(holder, want);
    Value mover = Value::list({want});
    mover = std::move(const_cast<Value&>(mover.tablePtr()->arrayPart()[0]));
    EXPECT_EQ(mover, want);
  }
}

// Large hash parts under churn: many keys removed and others added keep every survivor findable,
// with reference and number keys beside text ones.
TEST(Value, IndexedHashPartSurvivesChurn) {
  Table t;
  std::vector<Value> refs;
  for (int i = 0; i < 12; ++i) refs.push_back(Value::table());
  for (int i = 0; i < 12; ++i) t.set(refs[static_cast<std::size_t>(i)], i);
  for (int i = 0; i < 12; ++i) t.set(i + 0.5, -i);
  for (int round = 0; round < 500; ++round) {
    t.set("churn" + std::to_string(round), round);
    if (round >= 3) t.set("churn" + std::to_string(round - 3), Value());
  }
  EXPECT_EQ(t.count(), 12u + 12u + 3u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(t.get(refs[static_cast<std::size_t>(i)]), Value(i));
    EXPECT_EQ(t.get(i + 0.5), Value(-i));
  }
  for (int round = 0; round < 500; ++round) {
    EXPECT_EQ(t.get("churn" + std::to_string(round)), round >= 497 ? Value(round) : Value()) << round;
  }
  std::vector<std::string> tail;
  t.forEach([&](const Value& k, const Value&) {
    if (k.isString()) tail.push_back(k.asString());
  });
  EXPECT_EQ(tail, (std::vector<std::string>{"churn497", "churn498", "churn499"}));
}

// Number keys outside the array part (fractions, negatives, zero, whole numbers past the array's
// reach or ahead of its end) are found by value, never by their text, and a key is whole only
// when it is exactly whole; alike in hash parts searched in place and in indexed ones.
TEST(Value, NumberKeysOutsideTheArrayPartAreFoundByValue) {
  struct Case {
    Value key;
    Value sameKey;  // another spelling of the same key
    bool inArray;   // whole and next in line: joins the array part
  };
  const double twoTo32 = 4294967296.0;
  const Case cases[] = {
      {1.5, 1.5, false},
      {-1, -1.0, false},
      {0, -0.0, false},
      {1.0000000000000002, 1.0000000000000002, false},
      {twoTo32, twoTo32, false},
      {twoTo32 + 1, twoTo32 + 1, false},
      {4294967295.5, 4294967295.5, false},
      {1e300, 1e300, false},
      {-1e-300, -1e-300, false},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), false},
      {1, 1.0, true},
  };
  for (int filler : {0, 5, 30}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(filler) + " " + c.key.toString());
      Table t;
      // Fillers are number keys too, so the search compares numbers with numbers.
      for (int i = 0; i < filler; ++i) t.set(1000.25 + i, i);
      t.set(c.key, "v");
      t.set(Value(c.key.toString()), "text");
      EXPECT_EQ(t.get(c.sameKey), Value("v"));
      EXPECT_EQ(t.rawGet(c.sameKey), Value("v"));
      EXPECT_TRUE(t.has(c.sameKey));
      EXPECT_EQ(t.get(c.key.toString()), Value("text")) << "the text key is a key of its own";
      EXPECT_EQ(t.length(), c.inArray ? 1u : 0u);
      EXPECT_EQ(t.get(std::nextafter(c.key.asNumber(), 2.0)), Value());
      EXPECT_EQ(t.get(-c.key.asNumber() - 7), Value());
      // Overwriting keeps one entry in its place; nil removes it and leaves the rest alone.
      t.set(c.sameKey, "w");
      EXPECT_EQ(t.get(c.key), Value("w"));
      EXPECT_EQ(t.count(), static_cast<std::size_t>(filler) + 2);
      t.set(c.sameKey, Value());
      EXPECT_FALSE(t.has(c.key));
      EXPECT_EQ(t.get(c.key), Value());
      EXPECT_EQ(t.count(), static_cast<std::size_t>(filler) + 1);
      for (int i = 0; i < filler; ++i) EXPECT_EQ(t.get(1000.25 + i), Value(i)) << i;
      // Read again after the removal: the key comes back at the end of the walk.
      t.set(c.key, "again");
      Value last;
      t.forEach([&](const Value& k, const Value&) { last = k; });
      EXPECT_EQ(last, c.inArray ? Value(c.key.toString()) : c.key);
    }
  }
}

TEST(Value, RecordsAndHasFollowTheSetRules) {
  Value r = Value::record({{1, "a"}, {"x", 1}, {2, "b"}, {"x", 2}, {"gone", Value()}, {-0.0, "z"}});
  EXPECT_EQ(r.len(), 2u);
  EXPECT_EQ(r["x"], Value(2));
  EXPECT_EQ(r[0], Value("z"));
  EXPECT_EQ(r.tablePtr()->count(), 4u);
  std::vector<std::string> keys;
  r.tablePtr()->forEach([&](const Value& k, const Value&) { keys.push_back(k.toString()); });
  EXPECT_EQ(keys, (std::vector<std::string>{"1", "2", "x", "0"}));

  Value holes = Value::list({1, Value(), 3});
  holes.set(5, 5);  // waits in the hash part
  struct Case {
    Value key;
    bool has;
  } cases[] = {{1, true}, {2, false}, {3, true}, {4, false}, {5, true}, {"1", false}, {Value(), false}};
  for (const auto& c : cases) EXPECT_EQ(holes.tablePtr()->has(c.key), c.has) << c.key.toString();
}

TEST(Value, BuilderNumberKeysEndAsTheGeneralSetLeavesThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Step {
    double key;
    Value value;
  };
  std::vector<Step> many;  // past the size where the hash part gets an index, then repeats
  for (int i = 0; i < 24; ++i) many.push_back({700.0 + 3 * i, i});
  many.push_back({703, "again"});
  many.push_back({760, Value()});
  many.push_back({799, "new"});
  std::vector<Step> spread;  // more keys than classes: some share one, some repeat
  for (int i = 0; i < 40; ++i) spread.push_back({1000.0 + 37 * i, i});
  for (int i = 0; i < 40; i += 5) spread.push_back({1000.0 + 37 * i, "dup"});
  // As many keys as a hash part holds unindexed, one past it, and the most with one key twice.
  std::vector<Step> full, pastFull, fullWithRepeat;
  for (int i = 0; i < 16; ++i) full.push_back({2000.0 + 11 * i, i});
  pastFull = full;
  pastFull.push_back({3000, 16});
  for (int i = 0; i < 15; ++i) fullWithRepeat.push_back({-50.0 - 13 * i, i});
  fullWithRepeat.push_back({-50.0 - 13 * 7, "again"});
  const std::vector<std::vector<Step>> cases = {
      {{5022, 0}, {5023, 0}, {4022, 0}, {4021, 0}, {6022, 1}, {5021, 0}, {4020, 0}, {6021, 0}},
      {{9, 0}, {12, 0}, {9, 1}, {12, "b"}, {15, true}},
      {{3, "c"}, {2, "b"}, {1, "a"}, {4, "d"}, {7, "g"}},  // 1 joins the array part, and the rest after it
      {{-0.0, "z"}, {0, "zero"}, {-3.5, "neg"}, {1e300, "big"}},
      {{8, 1}, {nan, 2}, {8, Value()}, {9, 3}, {8, 4}},  // NaN refused; nil removes
      {{2, "two"}, {1, "one"}, {2, "again"}},
      many,
      spread,
      full,
      pastFull,
      fullWithRepeat,
      {{0.5, "half"}, {1.5, "between"}, {-1, "minus"}, {1, "one"}, {2, "two"}},  // 1, then 2, join the array part
  };
  test::LogCapture log;
  for (bool prefilled : {false, true})
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(std::to_string(c) + (prefilled ? " after a text key" : ""));
    Table general, built;
    if (prefilled) {
      general.set("name", 1);
      built.set("name", 1);
    }
    {
      TableBuilder build(built);
      build.reserveKeys(4);
      for (const auto& s : cases[c]) {
        general.set(Value(s.key), s.value);
        build.setNumberKey(s.key, s.value);
      }
    }
    std::vector<std::tuple<double, bool, Value>> want, got;
    general.forEach([&](const Value& k, const Value& v) { want.emplace_back(k.asNumber(-1), std::signbit(k.asNumber()), v); });
    built.forEach([&](const Value& k, const Value& v) { got.emplace_back(k.asNumber(-1), std::signbit(k.asNumber()), v); });
    EXPECT_EQ(got, want);
    EXPECT_EQ(built.length(), general.length());
    // Later reads and writes find the same entries.
    for (const auto& s : cases[c]) {
      if (std::isnan(s.key)) continue;
      EXPECT_EQ(built.rawGet(s.key), general.rawGet(s.key)) << s.key;
      built.set(s.key, "later");
      general.set(s.key, "later");
      EXPECT_EQ(built.get(s.key), Value("later")) << s.key;
    }
    EXPECT_EQ(built.count(), general.count());
  }
  // The same keys at once, one value for all (a ring of cells): as setting them one by one.
  for (const Value& value : {Value(0), Value("all"), Value()})
  for (bool prefilled : {false, true})
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(std::to_string(c) + " at once to " + value.toString() + (prefilled ? " after a text key" : ""));
    Table general, built;
    if (prefilled) {
      general.set("name", 1);
      built.set("name", 1);
    }
    std::vector<double> keys;
    for (const auto& s : cases[c]) keys.push_back(s.key);
    {
      TableBuilder build(built);
      // Room for a few, or for all as a ring reserves.
      build.reserveKeys(prefilled ? 4 : keys.size() + 1);
      build.setNumberKeys(keys.data(), keys.size(), value);
    }
    for (double key : keys) general.set(Value(key), value);
    std::vector<std::tuple<double, bool, Value>> want, got;
    general.forEach([&](const Value& k, const Value& v) { want.emplace_back(k.asNumber(-1), std::signbit(k.asNumber()), v); });
    built.forEach([&](const Value& k, const Value& v) { got.emplace_back(k.asNumber(-1), std::signbit(k.asNumber()), v); });
    EXPECT_EQ(got, want);
    EXPECT_EQ(built.length(), general.length());
    for (double key : keys) {
      if (std::isnan(key)) continue;
      EXPECT_EQ(built.rawGet(key), general.rawGet(key)) << key;
    }
  }
}
