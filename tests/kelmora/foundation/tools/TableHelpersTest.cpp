/*
 * Fixes the behaviour of the table helpers, above all which ones change their argument and which
 * build a new table. Tables compare by identity with EXPECT_EQ, so such a check on a returned
 * table proves that the same object came back, while contents are compared through their JSON
 * text. Many cases use arrays with holes, since a walk over consecutive positions would miss what
 * lies behind the gap. Positions count from 1, and nil and false are the values treated as untrue.
 * Tests that need random numbers seed the shared source first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "kelmora/foundation/tools/TableHelpers.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"

using namespace kelmora;

namespace {
std::string js(const Value& v) { return json::encode(v); }
const Value nil;
constexpr double kInf = std::numeric_limits<double>::infinity();

// An array with a hole at 2 and a value stored after the hole.
Value withHole() {
  // Only 1, 3 and "name" hold values, so a helper that counts up from 1 and stops at the first nil
  // would see just "a".
  Value t = Value::table();
  t.set(1, "a");
  t.set(3, "after-gap");
  t.set("name", "keyed");
  return t;
}
}  // namespace

TEST(TableHelpers, CountCountsEveryKeyNotTheArrayLength) {
  Value t = Value::list({1, 2});
  t.set("x", 3);
  EXPECT_EQ(_::count(t), 3u);
  EXPECT_EQ(_::count(withHole()), 3u);
  EXPECT_EQ(_::count(Value::table()), 0u);
  EXPECT_EQ(_::count(nil), 0u);
}

TEST(TableHelpers, WalkingHelpersVisitKeysAfterAGap) {
  Value t = withHole();
  auto isAfterGap = [](const Value& v, const Value&) { return v == Value("after-gap"); };
  EXPECT_EQ(_::find(t, isAfterGap), Value("after-gap"));
  EXPECT_EQ(_::detect(t, isAfterGap), Value("after-gap"));
  EXPECT_TRUE(_::include(t, "after-gap"));
  EXPECT_TRUE(_::contains(t, "keyed"));
  EXPECT_FALSE(_::include(t, "missing"));
  EXPECT_TRUE(_::any(t, isAfterGap));
  // "a" has length 1 and is dropped; the two values kept are packed into positions 1 and 2 and
  // lose their original keys.
  EXPECT_EQ(js(_::select(t, [](const Value& v, const Value&) { return v.asString().size() > 1; })),
            R"(["after-gap","keyed"])");
  EXPECT_EQ(js(_::map(t, [](const Value&, const Value& k) { return k; })), R"([1,3,"name"])");
  EXPECT_TRUE(_::find(t, [](const Value&, const Value&) { return false; }).isNil());
}

TEST(TableHelpers, MapLeavesNoHoleForNothing) {
  // The callback gives nil for 2, and that result is skipped without using up a position, so 30
  // lands at position 2 and the length is 2.
  Value r = _::map(Value::list({1, 2, 3}), [](const Value& v, const Value&) {
    return v == Value(2) ? Value() : Value(v.asNumber() * 10);
  });
  EXPECT_EQ(js(r), "[10,30]");
  EXPECT_EQ(r.len(), 2u);
}

TEST(TableHelpers, AnyDefaultsToTruthAndStopsAtFirstSuccess) {
  EXPECT_FALSE(_::any(Value::table()));
  EXPECT_FALSE(_::any(nil));
  EXPECT_FALSE(_::any(Value::list({false, false})));
  // Zero counts as true; only the false before it is passed over.
  EXPECT_TRUE(_::any(Value::list({false, 0})));
  int calls = 0;
  EXPECT_TRUE(_::any(Value::list({1, 2, 3}), [&](const Value& v, const Value&) {
    ++calls;
    return v == Value(2);
  }));
  EXPECT_EQ(calls, 2);
}

TEST(TableHelpers, MinWithAndWithoutFunction) {
  // Without a function, an empty or nil list gives positive infinity, so callers must not take the
  // result for an entry of the list.
  EXPECT_EQ(_::min(Value::table()), Value(kInf));
  EXPECT_EQ(_::min(nil), Value(kInf));
  EXPECT_EQ(_::min(Value::list({4, -2, 7})), Value(-2));
  auto byCost = [](const Value& v, const Value&) { return v["cost"]; };
  Value a = Value::record({{"cost", 3}});
  Value b = Value::record({{"cost", 1}});
  Value c = Value::record({{"cost", 1}});
  // b and c have equal contents but are different tables, so this comparison really tells which of
  // the two was returned.
  EXPECT_EQ(_::min(Value::list({a, b, c}), byCost), b) << "the first of equal keys wins";
  Value far = Value::record({{"cost", kInf}});
  // No cost is smaller than infinity, so no entry gets chosen and the result is nil, not one of
  // the entries.
  EXPECT_TRUE(_::min(Value::list({far, far}), byCost).isNil());
}

TEST(TableHelpers, PickRandomCoversEveryEntry) {
  _::Pick none = _::pickRandom(Value::table());
  EXPECT_TRUE(none.value.isNil());
  EXPECT_TRUE(none.key.isNil());
  EXPECT_EQ(none.count, 0u);

  Random::seed(7);
  Value t = withHole();
  std::map<std::string, int> seen;
  for (int i = 0; i < 300; ++i) {
    _::Pick p = _::pickRandom(t);
    ASSERT_EQ(p.count, 3u);
    // The key and value of a pick must belong together, also for the entry behind the gap and the
    // one with a text key.
    EXPECT_EQ(t.get(p.key), p.value);
    ++seen[p.value.asString()];
  }
  EXPECT_EQ(seen.size(), 3u);
  // With 300 draws over three entries about 100 are expected for each, so a floor of 60 leaves
  // room for chance but catches an entry that is strongly disfavoured.
  for (const auto& [v, n] : seen) EXPECT_GT(n, 60) << v;
}

TEST(TableHelpers, ReverseMakesANewArray) {
  Value list = Value::list({1, 2, 3});
  Value r = _::reverse(list);
  EXPECT_EQ(js(r), "[3,2,1]");
  EXPECT_EQ(js(list), "[1,2,3]");
  EXPECT_NE(r, list);
  EXPECT_EQ(js(_::reverse(Value::table())), "{}");
}

TEST(TableHelpers, IsEqualSortsBothListsInPlace) {
  Value a = Value::list({3, 1, 2});
  Value b = Value::list({1, 2, 3});
  // The answer does not depend on the order of the items, but a is left reordered from [3,1,2] to
  // [1,2,3]. Callers that still need the old order have to pass a copy.
  EXPECT_TRUE(_::isEqual(a, b));
  EXPECT_EQ(js(a), "[1,2,3]");

  Value shortList = Value::list({2, 1});
  Value longList = Value::list({3, 2, 1});
  EXPECT_FALSE(_::isEqual(shortList, longList));
  EXPECT_EQ(js(shortList), "[2,1]") << "different lengths give false without sorting";
  EXPECT_FALSE(_::isEqual(Value::list({1, 2}), Value::list({1, 3})));
}

TEST(TableHelpers, IsSortedByTextForm) {
  struct Case {
    Value list;
    bool sorted;
  } cases[] = {
      {Value::table(), false},          {Value::list({5}), true},
      {Value::list({1, 1}), false},     {Value::list({1, 2, 3}), true},
      {Value::list({10, 9}), true},     {Value::list({9, 10}), false},
      {Value::list({"a", "b"}), true},  {Value::list({"b", "a"}), false},
  };
  // Neighbours must be strictly increasing as text: "10" sorts before "9", so {10, 9} passes and
  // {9, 10} fails, and the equal pair {1, 1} fails too. An empty list is reported as unsorted, a
  // single item as sorted.
  for (const auto& c : cases) EXPECT_EQ(_::isSorted(c.list), c.sorted) << js(c.list);
  auto numeric = [](const Value& a, const Value& b) { return a.asNumber() <= b.asNumber(); };
  // A custom comparison decides about equal neighbours itself; with <= the two tens pass.
  EXPECT_TRUE(_::isSorted(Value::list({9, 10, 10}), numeric));
}

TEST(TableHelpers, RemoveTakesOnlyTheFirstMatch) {
  Value list = Value::list({1, 2, 3, 2});
  // The second argument is a value, not a position. Later items move down to close the gap, so
  // [1,2,3,2] becomes [1,3,2] and the last 2 stays.
  _::remove(list, 2);
  EXPECT_EQ(js(list), "[1,3,2]");

  Value t = Value::record({{"a", 1}, {"b", 2}});
  _::remove(t, 2);
  EXPECT_EQ(js(t), R"({"a":1})");

  Value gap = withHole();
  _::remove(gap, "after-gap");
  // The entry at 3 is cleared, while "a" at 1 and the one under "name" are untouched.
  EXPECT_EQ(_::count(gap), 2u);
  EXPECT_TRUE(gap[3].isNil());
  _::remove(gap, "missing");
  EXPECT_EQ(_::count(gap), 2u);
}

TEST(TableHelpers, InsertAndShiftKeepsTheLastSamples) {
  struct Case {
    Value list;
    std::size_t size;
    std::string after;
  } cases[] = {
      {Value::list({1, 2}), 3, "[1,2,9]"},
      {Value::list({1, 2, 3}), 3, "[2,3,9]"},
      {Value::table(), 2, "[9]"},
  };
  // The loop takes a reference since the list is changed in place. A full list loses its oldest
  // sample: [1,2,3] with size 3 drops 1 and ends as [2,3,9], while [1,2] still has room and simply
  // grows.
  for (auto& c : cases) {
    EXPECT_EQ(_::insertAndShift(c.list, c.size, 9), c.list);
    EXPECT_EQ(js(c.list), c.after);
  }
  EXPECT_TRUE(_::insertAndShift(nil, 3, 1).isNil());
}

TEST(TableHelpers, CompactArrayClosesGapsUpToN) {
  Value list = Value::list({1, nil, 3});
  // The list is compacted in place and returned, so 3 moves from position 3 into the hole at 2.
  EXPECT_EQ(_::compactArray(list, 3), list);
  EXPECT_EQ(js(list), "[1,3]");
  // An n of 0 gives nil, not the list, so the result cannot be used unchecked.
  EXPECT_TRUE(_::compactArray(Value::list({1, nil, 3}), 0).isNil());
  EXPECT_TRUE(_::compactArray(nil).isNil());
  EXPECT_TRUE(_::compactArray(Value::table()).isNil()) << "the default n of an empty list is 0";

  // Falses are passed over and stay unless a later value moves onto them.
  Value quests = Value::list({false, nil, "q3", false, "q5"});
  // "q3" moves to 1, over the false there, and "q5" moves to 2. Their old places 3 and 5 become
  // nil, and the false at 4 stays because nothing was moved onto it.
  _::compactArray(quests, 5);
  EXPECT_EQ(quests[1], Value("q3"));
  EXPECT_EQ(quests[2], Value("q5"));
  EXPECT_TRUE(quests[3].isNil());
  EXPECT_EQ(quests[4], Value(false));
  EXPECT_TRUE(quests[5].isNil());

  // Positions past n are left alone.
  Value partial = Value::list({nil, 2, nil, 4});
  // Only positions 1 and 2 are examined: 2 moves down to 1, and the 4 behind the limit keeps its
  // place.
  _::compactArray(partial, 2);
  EXPECT_EQ(partial[1], Value(2));
  EXPECT_TRUE(partial[2].isNil());
  EXPECT_EQ(partial[4], Value(4));
}

TEST(TableHelpers, MergeDeepCopiesAndLeavesBothArgumentsAlone) {
  Value a = Value::record({{"x", Value::record({{"p", 1}})}});
  Value b = Value::record({{"x", Value::record({{"q", 2}})}, {"y", 3}});
  Value m = _::merge(a, b);
  EXPECT_EQ(js(m), R"({"x":{"p":1,"q":2},"y":3})");
  EXPECT_EQ(js(a), R"({"x":{"p":1}})");
  EXPECT_EQ(js(b), R"({"x":{"q":2},"y":3})");
  // The nested table exists in both arguments, so the merged one has to be a third table; sharing
  // either would let a change to the result reach an input.
  EXPECT_NE(m["x"], a["x"]);
  EXPECT_NE(m["x"], b["x"]);

  // Tables taken only from b are copies too.
  Value c = Value::record({{"list", Value::list({1, 2})}});
  Value m2 = _::merge(Value::table(), c);
  EXPECT_NE(m2["list"], c["list"]);
  m2["list"].set(1, 99);
  EXPECT_EQ(c["list"][1], Value(1));

  // b's scalars replace a's, arrays merge by position, a value that is not a table replaces one.
  Value over = _::merge(Value::record({{"n", 1}, {"arr", Value::list({1, 2, 3})}, {"t", Value::table()}}),
                        Value::record({{"n", 2}, {"arr", Value::list({9})}, {"t", false}}));
  // Position 1 of "arr" becomes 9, while 2 and 3 survive because the other array has nothing
  // there. The false under "t" is a real value and replaces the table.
  EXPECT_EQ(js(over), R"({"n":2,"arr":[9,2,3],"t":false})");
  EXPECT_EQ(js(_::merge(a, nil)), js(a));
}

TEST(TableHelpers, DeepcopyCopiesEveryTable) {
  EXPECT_TRUE(_::deepcopy(nil).isNil());
  EXPECT_EQ(_::deepcopy(5), Value(5));
  EXPECT_EQ(_::deepcopy("text"), Value("text"));
  Value inner = Value::list({1, 2});
  Value tree = Value::record({{"a", inner}, {"b", Value::record({{"c", inner}})}});
  Value copy = _::deepcopy(tree);
  EXPECT_EQ(js(copy), js(tree));
  // inner is reachable by two paths, "a" and "b.c", and neither path of the copy may lead back to
  // it.
  EXPECT_NE(copy["a"], inner);
  EXPECT_NE(copy.path("b.c"), inner);
  copy["a"].set(1, 100);
  EXPECT_EQ(inner[1], Value(1));
}

TEST(TableHelpers, PushAppendsInOrder) {
  Value list = Value::list({1});
  EXPECT_EQ(_::push(list, "a", "b"), list);
  EXPECT_EQ(js(list), R"([1,"a","b"])");
}

TEST(TableHelpers, FilterListRemovesNeighbouringFailures) {
  Value list = Value::list({1, 2, 3, 4, 5});
  std::vector<double> positions;
  // 2 and 3 are neighbours, so removing 2 must not make the walk skip 3. The callback is given the
  // original positions 1 to 5, not positions in the shrinking list.
  _::filterList(list, [&](const Value& v, const Value& pos) {
    positions.push_back(pos.asNumber());
    return !(v == Value(2) || v == Value(3));
  });
  EXPECT_EQ(js(list), "[1,4,5]");
  EXPECT_EQ(list.len(), 3u);
  EXPECT_EQ(positions, (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(TableHelpers, FilterToAndFilterValidEmptyTheTargetFirst) {
  auto even = [](const Value& v, const Value&) { return static_cast<int>(v.asNumber()) % 2 == 0; };
  Value source = Value::list({1, 2, 3, 4});
  Value target = Value::record({{"stale", true}, {"1", 0}});
  // filterTo collects the items for which the function returns false, here 1 and 3; filterValid
  // below collects those for which it returns true. Both clear the target first, so the stale
  // entries, including the text key "1", are gone.
  EXPECT_EQ(_::filterTo(source, target, even), target);
  EXPECT_EQ(js(target), "[1,3]");
  _::filterValid(source, target, even);
  EXPECT_EQ(js(target), "[2,4]");
}

TEST(TableHelpers, FilterHashmapClearsFailingEntries) {
  Value t = Value::record({{"a", 1}, {"b", 2}, {"c", 3}});
  _::filterHashmap(t, [](const Value& v, const Value&) { return v.asNumber() != 2; });
  EXPECT_EQ(js(t), R"({"a":1,"c":3})");
}

TEST(TableHelpers, SmallCountsAndCopies) {
  // Counts the values within the first n positions that are neither nil nor false: 1 and 4 here.
  // The hole does not end the count.
  EXPECT_EQ(_::countArray(Value::list({1, false, nil, 4}), 4), 2u);
  EXPECT_EQ(_::countArray(Value::list({1, 2, 3}), 2), 2u);
  EXPECT_EQ(_::countOf(Value::record({{"a", 1}, {"b", 1}, {"c", 2}}), 1), 2u);
  Value t = Value::table();
  t.set("x", 1);
  EXPECT_EQ(_::clear(t), t);
  EXPECT_EQ(_::count(t), 0u);
  EXPECT_TRUE(_::getFirstKey(Value::table()).isNil());
  EXPECT_EQ(_::getFirstKey(withHole()), Value(1));
  EXPECT_EQ(_::getFirstKey(Value::record({{"k", 1}})), Value("k"));

  Value target = Value::record({{"a", 1}, {"b", 2}});
  // The source comes first and the target second; "b" is overwritten and "a" is kept.
  _::copyOver(Value::record({{"b", 3}, {"c", 4}}), target);
  EXPECT_EQ(js(target), R"({"a":1,"b":3,"c":4})");

  Value a = Value::list({1});
  // The values are appended and their keys dropped, so "x" and "y" become positions 2 and 3.
  _::mergeArrays(a, Value::record({{"x", 2}, {"y", 3}}));
  EXPECT_EQ(js(a), "[1,2,3]");
}

TEST(TableHelpers, NextDayStartsAtLocalMidnight) {
  struct Case {
    int zone;
    double time;
    double next;
  } cases[] = {
      {0, 0, 86400},
      {0, 86399, 86400},
      {0, 86400, 172800},
      {3600, 0, 86400 - 3600},           // 01:00 local on day 0 -> midnight of local day 1
      {3600, 86400 - 3600, 2 * 86400 - 3600},  // local midnight exactly -> the next one
      {-5 * 3600, 0, 86400 + 5 * 3600 - 86400},  // 19:00 the day before
  };
  for (const auto& c : cases) {
    // The offset is in seconds and is shared state, so the zone of the last case remains set after
    // the loop.
    Clocks::setTimeZoneOffset(c.zone);
    // The next midnight is found in local time and then converted back. With zone 3600 and time 0
    // the local time is 3600, the next local midnight is 86400, and the result is 86400 - 3600 =
    // 82800. A time exactly at midnight moves on a full day.
    EXPECT_EQ(_::getNextDayTime(c.time), c.next) << c.zone << " " << c.time;
  }
}

TEST(TableHelpers, LibraryOperations) {
  Value list = Value::list({3, 1, 2, 3});
  EXPECT_TRUE(_::all(Value::list({1, 2})));
  // An empty list gives false here, not the true that "all" yields in many libraries.
  EXPECT_FALSE(_::all(Value::table()));
  EXPECT_FALSE(_::all(Value::list({1, false})));
  // Table arguments are opened one level only, so the inner [4] is added as a table.
  EXPECT_EQ(js(_::concat(Value::list({1, 2}), 3, Value::list({Value::list({4})}))), "[1,2,3,[4]]");
  EXPECT_EQ(js(_::difference(list, {Value::list({3})})), "[1,2]");
  EXPECT_EQ(js(_::flatten(Value::list({1, Value::list({2, Value::list({3})}), 4}))), "[1,2,3,4]");
  EXPECT_EQ(_::indexOf(list, 2), 3u);
  // Since positions start at 1, 0 is free to mean that nothing was found.
  EXPECT_EQ(_::indexOf(list, 9), 0u);
  EXPECT_EQ(_::join(Value::list({"a", 1, true}), ","), "a,1,true");
  EXPECT_EQ(js(_::uniq(list)), "[3,1,2]");
  EXPECT_EQ(js(_::without(list, {3})), "[1,2]");
  EXPECT_EQ(_::last(list), Value(3));
  EXPECT_EQ(_::max(list), Value(3));
  EXPECT_EQ(_::max(Value::table()), Value(-kInf));
  // Both bounds are included, so 2 to 3 takes two items; without an end the slice runs to the last
  // item.
  EXPECT_EQ(js(_::slice(list, 2, 3)), "[1,2]");
  EXPECT_EQ(js(_::slice(list, 3)), "[2,3]");
  EXPECT_EQ(js(_::keys(Value::record({{"a", 1}, {"b", 2}}))), R"(["a","b"])");
  EXPECT_EQ(js(_::values(Value::record({{"a", 1}, {"b", 2}}))), "[1,2]");
  EXPECT_EQ(js(_::pluck(Value::list({Value::record({{"n", 1}}), Value::record({{"n", 2}})}), "n")), "[1,2]");
  EXPECT_EQ(_::findWhere(Value::list({Value::record({{"a", 1}, {"b", 1}}), Value::record({{"a", 1}, {"b", 2}})}),
                         Value::record({{"b", 2}}))["b"],
            Value(2));

  struct SizeCase {
    Value v;
    std::size_t size;
    bool empty;
  } sizes[] = {
      {nil, 0, true},           {Value(false), 0, true},     {Value(""), 0, true},
      {Value("abc"), 3, false}, {Value::table(), 0, true},   {Value::list({1, 2}), 2, false},
      {Value::record({{"a", 1}}), 1, false},                 {Value(0), 0, false},
  };
  for (const auto& c : sizes) {
    EXPECT_EQ(_::size(c.v), c.size) << js(c.v);
    // Size 0 and emptiness are not the same: the number 0 has size 0 but is not empty, while false
    // is.
    EXPECT_EQ(_::isEmpty(c.v), c.empty) << js(c.v);
  }
  EXPECT_TRUE(_::isArray(Value::table()));
  EXPECT_TRUE(_::isArray(Value::list({1})));
  EXPECT_FALSE(_::isArray(Value::record({{"a", 1}})));

  Value q = Value::list({1, 2, 3});
  EXPECT_EQ(_::pop(q), Value(3));
  EXPECT_EQ(_::shift(q), Value(1));
  // The new items go to the front in the order given, before the 2 left over from pop and shift.
  _::unshift(q, {"x", "y"});
  EXPECT_EQ(js(q), R"(["x","y",2])");

  Value s = Value::list({10, 9, 100});
  _::sort(s);
  EXPECT_EQ(js(s), "[10,100,9]") << "the default order is by text form";
  // The key function returns the numbers themselves, so they are ordered by value and 9 comes
  // before 10.
  _::sortBy(s, [](const Value& v, const Value&) { return v; });
  EXPECT_EQ(js(s), "[9,10,100]");

  Random::seed(3);
  Value shuffled = _::shuffle(Value::list({1, 2, 3, 4, 5}));
  // Both lists are sorted with this numeric comparison before they are compared, so the check is
  // that shuffling lost or repeated nothing, whatever order came out.
  EXPECT_TRUE(_::isEqual(shuffled, Value::list({1, 2, 3, 4, 5}), [](const Value& a, const Value& b) {
    return a.asNumber() < b.asNumber();
  }));
  Value c = _::clone(withHole());
  EXPECT_EQ(js(c), js(withHole()));
}
