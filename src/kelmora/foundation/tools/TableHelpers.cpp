/*
 * Copies, merges, filters, searches and sorts tables held in Value handles. List functions mostly
 * work on a snapshot of positions 1 to length taken by arrayValues, and the sorting ones write it
 * back through writeArray, while map-style functions walk all entries. Tables are shared by
 * reference, so an in-place change is seen by every holder. Values are matched through equals,
 * which lets objects bring their own equality.
 */
#include "kelmora/foundation/tools/TableHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"

namespace kelmora::_ {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The whole-number position a key names, or 0.
std::size_t positionOf(const Value& key) {
  if (!key.isNumber()) return 0;
  double d = key.asNumber();
  // NaN fails the floor comparison and infinity the upper limit, so both give 0. The limit lies
  // below 2^53, where a double still holds every whole number exactly. A key of 3 gives 3, and 2.5
  // gives 0.
  if (d < 1 || d != std::floor(d) || d > 9.0e15) return 0;
  return static_cast<std::size_t>(d);
}

// Values of positions 1..n (holes as nothing).
std::vector<Value> arrayValues(const Value& list) {
  std::vector<Value> out;
  const Table* t = list.tablePtr();
  if (!t) return out;
  std::size_t n = t->length();
  out.reserve(n);
  for (std::size_t i = 1; i <= n; ++i) out.push_back(t->get(Value(i)));
  return out;
}

// The list must be a table, as the pointer is used unchecked; callers test that first. Values are
// moved out of the vector, and positions past its size stay untouched, so a shrinking list needs
// its tail cleared separately.
void writeArray(const Value& list, std::vector<Value>& values) {
  Table* t = list.tablePtr();
  for (std::size_t i = 0; i < values.size(); ++i) t->set(Value(i + 1), std::move(values[i]));
}

// The default for any and all when the caller gives no test.
bool truthyTest(const Value& v, const Value&) { return v.truthy(); }

}  // namespace

bool equals(const Value& a, const Value& b) {
  if (a == b) return true;
  if (a.isObject() && b.isObject()) {
    // Only the left object is asked, so its type decides what counts as equal.
    if (auto* like = dynamic_cast<const ValueLike*>(a.asObject().get())) return like->equalsValue(b);
  }
  return false;
}

// Character order, not numeric order: the text "10" comes before "9".
bool byTextForm(const Value& a, const Value& b) { return a.toString() < b.toString(); }

// ---- Copies, merges and comparisons ---------------------------------------------------------

Value deepcopy(const Value& value) {
  if (value.isObject()) {
    // Objects that implement ValueLike clone themselves; other objects are shared between the
    // original and the copy.
    if (auto* like = dynamic_cast<const ValueLike*>(value.asObject().get())) return like->cloneValue();
    return value;
  }
  const Table* src = value.tablePtr();
  if (!src) return value;
  Value copy = Value::table();
  Table* dst = copy.tablePtr();
  // Keys are copied as well as values. The recursion keeps no record of visited tables: one held
  // in two places becomes two copies, and a table must not contain itself.
  src->forEach([&](const Value& k, const Value& v) { dst->set(deepcopy(k), deepcopy(v)); });
  return copy;
}

bool isSorted(const Value& list, const Compare& cmp) {
  std::vector<Value> items = arrayValues(list);
  // An empty list, or a value that is not a table, counts as not sorted.
  if (items.empty()) return false;
  for (std::size_t i = 1; i < items.size(); ++i) {
    // Each neighbouring pair must satisfy cmp, so with a strict "less than" the list 1, 2, 2 fails
    // at 2 < 2.
    if (!cmp(items[i - 1], items[i])) return false;
  }
  return true;
}

// Where both sides hold a table under a key, the two are merged; otherwise b wins. {x={p=1}, y=2}
// merged with {x={q=3}, y=4} gives {x={p=1, q=3}, y=4}. Neither input is changed, and the result
// takes deep copies from both.
Value merge(const Value& a, const Value& b) {
  if (b.isNil()) return deepcopy(a);
  if (!a.isTable() || !b.isTable()) return deepcopy(b);
  Value result = deepcopy(a);
  Table* r = result.tablePtr();
  const Table* at = a.tablePtr();
  b.tablePtr()->forEach([&](const Value& k, const Value& v) {
    Value mine = at->get(k);
    if (mine.isTable()) {
      r->set(deepcopy(k), merge(mine, v));
    } else {
      r->set(deepcopy(k), deepcopy(v));
    }
  });
  return result;
}

void mergeArrays(const Value& a, const Value& b) {
  if (!a.isTable() || !b.isTable()) return;
  // All entries of b are appended, including those under keys that are not positions; their keys
  // are lost.
  for (const auto& [k, v] : b.tablePtr()->entries()) a.append(v);
}

bool isEqual(const Value& a, const Value& b, const Compare& cmp) {
  if (a.len() != b.len()) return false;
  // Order is ignored by sorting both lists in place, so callers find both reordered once the
  // lengths match. Ties keep each list's own order, so cmp has to tell differing values apart for
  // the pairwise comparison to line up.
  sort(a, cmp);
  sort(b, cmp);
  std::size_t n = a.len();
  for (std::size_t i = 1; i <= n; ++i) {
    if (!equals(a[static_cast<int>(i)], b[static_cast<int>(i)])) return false;
  }
  return true;
}

void remove(const Value& table, const Value& value) {
  Table* t = table.tablePtr();
  if (!t) return;
  Value found;
  bool hit = false;
  t->forEach([&](const Value& k, const Value& v) {
    // The walk goes on after a match, so the flag keeps the first one. The table is changed only
    // after the walk has ended.
    if (!hit && equals(v, value)) {
      found = k;
      hit = true;
    }
  });
  if (!hit) return;
  std::size_t pos = positionOf(found);
  // A match inside the list goes through list removal; one under any other key is simply set to
  // nil.
  if (pos >= 1 && pos <= t->length()) {
    t->remove(pos);
  } else {
    t->set(found, Value());
  }
}

Value reverse(const Value& list) {
  Value out = Value::table();
  std::vector<Value> items = arrayValues(list);
  Table* t = out.tablePtr();
  for (auto it = items.rbegin(); it != items.rend(); ++it) t->appendRaw(*it);
  // Holes at the front of the source land at the end of the result and are trimmed here.
  t->trimTrailingHoles();
  return out;
}

// ---- In-place list and table work -----------------------------------------------------------

Value insertAndShift(const Value& list, std::size_t size, const Value& value) {
  Table* t = list.tablePtr();
  if (!t) return {};
  // At most one item leaves per call: with size 3, the list 1, 2, 3 takes in 4 and becomes 2, 3,
  // 4. A list already longer than size is not cut down to it.
  if (t->count() >= size) t->remove(1);
  t->append(value);
  return list;
}

namespace {
Value filterInto(const Value& source, const Value& target, const Test& test, bool keep) {
  // Clearing comes before the source is read, so source and target must be different tables.
  clear(target);
  std::vector<Value> items = arrayValues(source);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (test(items[i], Value(i + 1)) == keep) target.append(items[i]);
  }
  return target;
}
}  // namespace

// Collects the items for which the test is false; filterValid collects those for which it is true.
Value filterTo(const Value& source, const Value& target, const Test& test) {
  return filterInto(source, target, test, false);
}

Value filterValid(const Value& source, const Value& target, const Test& test) {
  return filterInto(source, target, test, true);
}

Value filterList(const Value& list, const Test& test) {
  if (!list.isTable()) return list;
  std::vector<Value> items = arrayValues(list);
  std::vector<Value> kept;
  kept.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The test runs over all items before the first write, so it sees the list unchanged. It gets
    // the original position, not the new one.
    if (test(items[i], Value(i + 1))) kept.push_back(items[i]);
  }
  Table* t = list.tablePtr();
  // Clears the tail from the end downwards: with 2 of 5 items kept, positions 5, 4 and 3 go, then
  // 1 and 2 are written.
  for (std::size_t i = items.size(); i > kept.size(); --i) t->set(Value(i), Value());
  writeArray(list, kept);
  return list;
}

Value filterHashmap(const Value& table, const Test& test) {
  Table* t = table.tablePtr();
  if (!t) return table;
  for (const auto& [k, v] : t->entries()) {
    if (!test(v, k)) t->set(k, Value());
  }
  return table;
}

Value compactArray(const Value& list) { return compactArray(list, static_cast<double>(list.len())); }

Value compactArray(const Value& list, double n) {
  Table* t = list.tablePtr();
  // Written as a negation so that NaN is refused too. A count of zero gives nil here, not the
  // list, which also holds for the one-argument form on an empty list.
  if (!t || !(n > 0)) return {};
  std::size_t last = static_cast<std::size_t>(std::min(n, 9.0e15));
  // The next position to fill. For a, nil, nil, b with n = 4, a stays, w becomes 2, and b moves
  // from 4 to 2. Passing n explicitly lets the scan reach past holes whatever length the table
  // reports.
  std::size_t w = 1;
  for (std::size_t i = 1; i <= last; ++i) {
    Value v = t->get(Value(i));
    if (!v.truthy()) continue;
    if (w < i) {
      t->set(Value(w), v);
      t->set(Value(i), Value());
    }
    ++w;
  }
  return list;
}

Value clear(const Value& table) {
  if (Table* t = table.tablePtr()) t->clear();
  return table;
}

std::size_t countArray(const Value& list, double n) {
  const Table* t = list.tablePtr();
  if (!t || !(n >= 1)) return 0;
  // A fraction is dropped, so 2.9 looks at positions 1 and 2; the cap keeps a huge n within range
  // for the conversion.
  std::size_t last = static_cast<std::size_t>(std::min(n, 9.0e15));
  std::size_t c = 0;
  for (std::size_t i = 1; i <= last; ++i) {
    if (t->get(Value(i)).truthy()) ++c;
  }
  return c;
}

std::size_t countOf(const Value& table, const Value& value) {
  const Table* t = table.tablePtr();
  if (!t) return 0;
  std::size_t c = 0;
  t->forEach([&](const Value&, const Value& v) {
    if (equals(v, value)) ++c;
  });
  return c;
}

std::size_t count(const Value& table) {
  const Table* t = table.tablePtr();
  return t ? t->count() : 0;
}

Pick pickRandom(const Value& table) {
  Pick pick;
  const Table* t = table.tablePtr();
  if (!t) return pick;
  pick.count = t->count();
  if (pick.count == 0) return pick;
  // One draw picks the ordinal of an entry, and the walk below counts up to it. Entries under any
  // key take part, and an empty table uses up no random number.
  std::size_t r = static_cast<std::size_t>(Random::nextInt(1, static_cast<std::int64_t>(pick.count)));
  std::size_t i = 0;
  t->forEach([&](const Value& k, const Value& v) {
    if (++i == r) {
      pick.value = v;
      pick.key = k;
    }
  });
  return pick;
}

Value getFirstKey(const Value& table) {
  const Table* t = table.tablePtr();
  if (!t) return {};
  Value first;
  t->forEach([&](const Value& k, const Value&) {
    if (first.isNil()) first = k;
  });
  return first;
}

Value find(const Value& table, const Test& test) {
  const Table* t = table.tablePtr();
  if (!t) return {};
  Value found;
  bool hit = false;
  t->forEach([&](const Value& k, const Value& v) {
    // The flag also keeps the test from being called again after the first match.
    if (!hit && test(v, k)) {
      found = v;
      hit = true;
    }
  });
  return found;
}

bool any(const Value& table, const Test& test) {
  const Table* t = table.tablePtr();
  if (!t) return false;
  // An empty std::function throws when called, hence the default. The const reference keeps the
  // temporary alive until the function returns.
  const Test& check = test ? test : Test(truthyTest);
  bool hit = false;
  t->forEach([&](const Value& k, const Value& v) {
    if (!hit && check(v, k)) hit = true;
  });
  return hit;
}

Value map(const Value& table, const Fn& fn) {
  Value out = Value::table();
  const Table* t = table.tablePtr();
  if (!t) return out;
  t->forEach([&](const Value& k, const Value& v) { out.append(fn(v, k)); });
  return out;
}

Value select(const Value& table, const Test& test) {
  Value out = Value::table();
  const Table* t = table.tablePtr();
  if (!t) return out;
  t->forEach([&](const Value& k, const Value& v) {
    if (test(v, k)) out.append(v);
  });
  return out;
}

Value min(const Value& table, const Fn& fn) {
  const Table* t = table.tablePtr();
  // An empty table gives infinity even when fn is set.
  if (!t || t->empty()) return kInf;
  if (fn) {
    double best = kInf;
    Value bestValue;
    t->forEach([&](const Value& k, const Value& v) {
      Value key = fn(v, k);
      // The strict comparison keeps the first of equal keys and passes over NaN. If no key is a
      // number below infinity, the result is nil.
      if (key.isNumber() && key.asNumber() < best) {
        best = key.asNumber();
        bestValue = v;
      }
    });
    return bestValue;
  }
  double best = kInf;
  // Without fn only the list positions count, whereas the branch above walks every entry.
  for (const Value& v : arrayValues(table)) {
    if (v.isNumber() && v.asNumber() < best) best = v.asNumber();
  }
  return best;
}

bool include(const Value& table, const Value& value) {
  const Table* t = table.tablePtr();
  if (!t) return false;
  bool hit = false;
  t->forEach([&](const Value&, const Value& v) {
    if (!hit && equals(v, value)) hit = true;
  });
  return hit;
}

void copyOver(const Value& source, const Value& target) {
  const Table* s = source.tablePtr();
  Table* d = target.tablePtr();
  if (!s || !d) return;
  // A shallow copy: nested tables become shared, and target keys that the source lacks stay.
  for (const auto& [k, v] : s->entries()) d->set(k, v);
}

double getNextDayTime(double time) {
  const double offset = Clocks::timeZoneOffset();
  // Moves one day ahead in local time, so that rounding down gives the next local midnight. With
  // an offset of 3600 and time 100000, local is 190000, rounded down to 172800, and the result is
  // 169200. A time exactly at midnight gives the following midnight.
  const double local = time + 86400 + offset;
  return std::floor(local / 86400) * 86400 - offset;
}

// ---- General collection operations ----------------------------------------------------------

bool all(const Value& list, const Test& test) {
  std::vector<Value> items = arrayValues(list);
  // An empty list gives false, not true. Holes reach the test as nil, so they fail the default
  // one.
  if (items.empty()) return false;
  const Test& check = test ? test : Test(truthyTest);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!check(items[i], Value(i + 1))) return false;
  }
  return true;
}

Value clone(const Value& table) {
  const Table* t = table.tablePtr();
  if (!t) return table;
  Value out = Value::table();
  Table* o = out.tablePtr();
  // The list part goes first with its holes in place; the walk below then adds only keys that are
  // still absent. Values are shared, not copied.
  for (const Value& v : t->arrayPart()) o->appendRaw(v);
  o->trimTrailingHoles();
  t->forEach([&](const Value& k, const Value& v) {
    if (o->get(k).isNil()) o->set(k, v);
  });
  return out;
}

Value concatArgs(const Args& parts) {
  Value out = Value::table();
  for (const Value& p : parts) {
    if (p.isTable()) {
      // Opens one level only: 1 and {2, {3}} give 1, 2, {3}.
      for (const Value& v : arrayValues(p)) out.append(v);
    } else {
      out.append(p);
    }
  }
  return out;
}

Value difference(const Value& list, const Args& others) {
  Value out = Value::table();
  for (const Value& v : arrayValues(list)) {
    bool elsewhere = false;
    for (const Value& o : others) {
      // The other tables are searched through all their entries, not just their list positions.
      // Order and duplicates of the first list are kept.
      if (include(o, v)) {
        elsewhere = true;
        break;
      }
    }
    if (!elsewhere) out.append(v);
  }
  return out;
}

void each(const Value& table, const std::function<void(const Value&, const Value&)>& fn) {
  const Table* t = table.tablePtr();
  if (!t) return;
  for (const auto& [k, v] : t->entries()) fn(v, k);
}

Value findWhere(const Value& list, const Value& record) {
  const Table* r = record.tablePtr();
  for (const Value& v : arrayValues(list)) {
    if (!v.isTable()) continue;
    bool match = true;
    // A record that is empty or not a table sets no condition, so the first table in the list
    // matches.
    if (r) {
      r->forEach([&](const Value& k, const Value& want) {
        if (match && !equals(v.get(k), want)) match = false;
      });
    }
    if (match) return v;
  }
  return {};
}

namespace {
void flattenInto(const Value& list, const Value& out) {
  for (const Value& v : arrayValues(list)) {
    if (v.isTable()) {
      // Descends to any depth, so no list may contain itself. Entries of nested tables outside
      // their list positions are left out.
      flattenInto(v, out);
    } else {
      out.append(v);
    }
  }
}
}  // namespace

Value flatten(const Value& list) {
  Value out = Value::table();
  flattenInto(list, out);
  return out;
}

std::size_t indexOf(const Value& list, const Value& value) {
  std::vector<Value> items = arrayValues(list);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Positions count from 1, which leaves 0 free to mean absent.
    if (equals(items[i], value)) return i + 1;
  }
  return 0;
}

bool isArray(const Value& value) {
  const Table* t = value.tablePtr();
  // Only position 1 is looked at: an empty table counts as an array, and so does a list that also
  // carries named keys.
  return t && (t->empty() || !t->get(Value(1)).isNil());
}

bool isEmpty(const Value& value) {
  // Nil and false count as empty.
  if (!value.truthy()) return true;
  if (value.isTable()) return value.tablePtr()->empty();
  if (value.isString()) return value.asString().empty();
  return false;
}

bool isFunction(const Value& value) { return value.isFunction(); }

std::string join(const Value& list, std::string_view separator) {
  std::string out;
  bool first = true;
  for (const Value& v : arrayValues(list)) {
    if (!first) out.append(separator);
    first = false;
    out += v.toString();
  }
  return out;
}

Value keys(const Value& table) {
  Value out = Value::table();
  if (const Table* t = table.tablePtr()) t->forEach([&](const Value& k, const Value&) { out.append(k); });
  return out;
}

Value values(const Value& table) {
  Value out = Value::table();
  if (const Table* t = table.tablePtr()) t->forEach([&](const Value&, const Value& v) { out.append(v); });
  return out;
}

Value last(const Value& list) {
  std::size_t n = list.len();
  return n ? list.get(Value(n)) : Value();
}

Value max(const Value& list, const Fn& fn) {
  if (fn) {
    double best = -kInf;
    Value bestValue;
    std::vector<Value> items = arrayValues(list);
    for (std::size_t i = 0; i < items.size(); ++i) {
      Value key = fn(items[i], Value(i + 1));
      if (key.isNumber() && key.asNumber() > best) {
        best = key.asNumber();
        bestValue = items[i];
      }
    }
    // Unlike min, falls back to minus infinity when no item wins.
    return bestValue.isNil() ? Value(-kInf) : bestValue;
  }
  double best = -kInf;
  for (const Value& v : arrayValues(list)) {
    if (v.isNumber() && v.asNumber() > best) best = v.asNumber();
  }
  return best;
}

Value pluck(const Value& list, const Value& field) {
  Value out = Value::table();
  for (const Value& v : arrayValues(list)) out.append(v.get(field));
  return out;
}

Value pop(const Value& list) {
  Table* t = list.tablePtr();
  return t ? t->removeLast() : Value();
}

Value shift(const Value& list) {
  Table* t = list.tablePtr();
  return t ? t->remove(1) : Value();
}

Value shuffle(const Value& list) {
  std::vector<Value> items = arrayValues(list);
  // Fisher-Yates with the shared source, so a seed gives the same order everywhere.
  for (std::size_t i = items.size(); i > 1; --i) {
    // The range includes i - 1 itself, so an item may stay where it is; without that, not every
    // order could come up.
    std::size_t j = static_cast<std::size_t>(Random::nextInt(0, static_cast<std::int64_t>(i - 1)));
    std::swap(items[i - 1], items[j]);
  }
  return Value::list(std::move(items));
}

std::size_t size(const Value& value) {
  if (value.isString()) return value.asString().size();
  const Table* t = value.tablePtr();
  if (!t) return 0;
  // {1, 2, x=3} counts as an array and gives 2, leaving out x; {x=3, y=4} has no position 1, so
  // its entries are counted. For text the size is in bytes.
  return isArray(value) ? t->length() : t->count();
}

Value slice(const Value& list, std::size_t from, std::size_t to) {
  Value out = Value::table();
  std::size_t n = list.len();
  // A "to" of 0 means up to the end: from 3 and to 0 on four items gives the last two. A "from"
  // beyond "to" gives an empty table.
  if (to == 0 || to > n) to = n;
  if (from < 1) from = 1;
  for (std::size_t i = from; i <= to; ++i) out.tablePtr()->appendRaw(list.get(Value(i)));
  out.tablePtr()->trimTrailingHoles();
  return out;
}

Value sort(const Value& list, const Compare& cmp) {
  if (!list.isTable()) return list;
  std::vector<Value> items = arrayValues(list);
  // Equal items keep their order. cmp must be a strict ordering that is false for equal values,
  // and it has to cope with nil where the list has holes. The list is written only afterwards, so
  // an exception from cmp leaves it unchanged.
  std::stable_sort(items.begin(), items.end(), [&](const Value& a, const Value& b) { return cmp(a, b); });
  writeArray(list, items);
  return list;
}

Value sortBy(const Value& list, const Fn& key) {
  if (!list.isTable()) return list;
  std::vector<Value> items = arrayValues(list);
  std::vector<std::pair<Value, std::size_t>> keyed;
  keyed.reserve(items.size());
  // Each key is computed once, before any comparison, and paired with the index of its item.
  for (std::size_t i = 0; i < items.size(); ++i) keyed.emplace_back(key(items[i], Value(i + 1)), i);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    // Two numbers compare as numbers, so 9 comes before 10; any other pair compares by text form.
    if (a.first.isNumber() && b.first.isNumber()) return a.first.asNumber() < b.first.asNumber();
    return a.first.toString() < b.first.toString();
  });
  std::vector<Value> sorted;
  sorted.reserve(items.size());
  for (const auto& k : keyed) sorted.push_back(items[k.second]);
  writeArray(list, sorted);
  return list;
}

Value uniq(const Value& list) {
  Value out = Value::table();
  for (const Value& v : arrayValues(list)) {
    // The first of several equal items stays, at its place in the order.
    if (!include(out, v)) out.append(v);
  }
  return out;
}

Value unshift(const Value& list, const Args& values) {
  Table* t = list.tablePtr();
  if (!t) return list;
  // Inserting from the last value to the first keeps their order: 1 and 2 put before 3 go in as 2,
  // then 1, giving 1, 2, 3. Nil values are skipped.
  for (std::size_t i = values.size(); i > 0; --i) {
    if (!values[i - 1].isNil()) t->insert(1, values[i - 1]);
  }
  return list;
}

Value without(const Value& list, const Args& values) {
  Value out = Value::table();
  for (const Value& v : arrayValues(list)) {
    bool drop = false;
    // Every occurrence of a listed value is dropped, and the source list stays as it was.
    for (const Value& x : values) drop = drop || equals(v, x);
    if (!drop) out.append(v);
  }
  return out;
}

}  // namespace kelmora::_
