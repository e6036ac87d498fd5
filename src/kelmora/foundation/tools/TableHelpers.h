#pragma once
// The collection helpers every module calls as `_::count`, `_::deepcopy`, `_::find` and so on.
//
// They work on the tables of the dynamic Value (platform/core/Value.h). The traversal order is
// the table's own: array positions 1..n (holes skipped), then the other keys in insertion order.
// Helpers that visit "every entry" really do: keys that are not positions and positions after a
// hole are visited too.
//
// Equality is the runtime's equality (same number, same text, same reference), except for
// objects that implement ValueLike (Vector), which compare by content.
//
// No helper keeps state. A missing table where one is required gives the neutral result
// (nothing, 0, false) rather than a crash. Tests and functions handed to the walking helpers may
// change existing entries of the table being walked but must not add keys to it (`each` walks a
// snapshot and allows anything).
//
// The namespace is reopened by other headers: the text helpers (StringHelpers.h), the number and
// time formatting (FormatHelpers.h) and the tool helpers each add their own functions.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "platform/core/Value.h"

namespace kelmora {

// An object that behaves as a plain value inside tables: compared by content and copied by
// `_::deepcopy` (Vector is one).
class ValueLike {
 public:
  virtual ~ValueLike() = default;
  virtual bool equalsValue(const Value& other) const = 0;
  virtual Value cloneValue() const = 0;
};

namespace _ {

// A test on one entry: (value, key). Keys of array positions are numbers.
using Test = std::function<bool(const Value& value, const Value& key)>;
// A function of one entry: (value, key).
using Fn = std::function<Value(const Value& value, const Value& key)>;
// A comparison: true when `a` goes before `b`.
using Compare = std::function<bool(const Value& a, const Value& b)>;

// The runtime's equality, with content equality for ValueLike objects.
bool equals(const Value& a, const Value& b);
// The default order of sorts and sort tests: by text form.
bool byTextForm(const Value& a, const Value& b);

// ---- Copies, merges and comparisons ---------------------------------------------------------

// Nothing for nothing; any value that is not a table comes back unchanged (ValueLike objects come
// back as copies); a table yields a new table whose keys and values are deep copies. Cycles are
// not detected: pass plain data trees.
Value deepcopy(const Value& value);
// True when cmp(previous, next) holds for every pair of neighbours of positions 1..n; false for an
// empty list. The default compares text forms, so equal neighbours make a list unsorted.
bool isSorted(const Value& list, const Compare& cmp = byTextForm);
// A new table: a deep copy of a with every entry of b laid over it; where a holds a table under a
// key and b a table too, the two merge recursively; everything else from b is deep-copied (a value
// of b that is not a table replaces a's table). Neither argument changes; the result shares no
// table with either.
Value merge(const Value& a, const Value& b);
// Appends every value of b (traversal order) to the array a, in place.
void mergeArrays(const Value& a, const Value& b);
// False when the array lengths differ; otherwise sorts both lists in place (cmp, default by text
// form) and tells whether they hold equal elements position by position.
bool isEqual(const Value& a, const Value& b, const Compare& cmp = byTextForm);
// Removes the first entry equal to value: an array position is removed with the later elements
// moving down one place, any other key is cleared.
void remove(const Value& table, const Value& value);
// A new array of positions 1..n in reverse order; the list stays unchanged.
Value reverse(const Value& list);

// ---- In-place list and table work -----------------------------------------------------------

// Appends value; when the list already holds `size` entries or more, drops the first one before.
// Returns the list (nothing for no list).
Value insertAndShift(const Value& list, std::size_t size, const Value& value);
// Empties target, then appends each element of source (array order) for which test is false.
Value filterTo(const Value& source, const Value& target, const Test& test);
// The same, appending the elements for which the test is true.
Value filterValid(const Value& source, const Value& target, const Test& test);
// Removes in place every element for which test(value, position) is false, keeping the order of
// the others. The test sees each element's position before any removal.
Value filterList(const Value& list, const Test& test);
// Clears every entry for which test(value, key) is false.
Value filterHashmap(const Value& table, const Test& test);
// Moves the values of positions 1..n (n defaults to the length) that are neither nothing nor false
// down to close the gaps, in order; false entries are skipped and stay unless overwritten.
// Nothing for a missing list or n <= 0.
Value compactArray(const Value& list);
Value compactArray(const Value& list, double n);
// Removes every entry in place; returns the same table.
Value clear(const Value& table);
// How many of positions 1..n hold a value that is neither nothing nor false.
std::size_t countArray(const Value& list, double n);
// How many entries equal the value.
std::size_t countOf(const Value& table, const Value& value);
// The number of entries under all keys (not the array length).
std::size_t count(const Value& table);

struct Pick {
  Value value;
  Value key;
  std::size_t count = 0;
};
// A uniformly random entry of the table (the shared random source); an empty or missing table
// gives nothing, nothing and 0.
Pick pickRandom(const Value& table);
// The first key in traversal order; nothing for an empty table.
Value getFirstKey(const Value& table);
// The first value (traversal order) for which test(value, key) holds; otherwise nothing.
Value find(const Value& table, const Test& test);
inline Value detect(const Value& table, const Test& test) { return find(table, test); }
// Appends every further value, in order; returns the list.
template <typename... A>
Value push(const Value& list, const A&... values) {
  (list.append(Value(values)), ...);
  return list;
}
// False for an empty or missing table; otherwise whether test holds for some entry (the default
// test: the value is neither nothing nor false). Stops at the first success.
bool any(const Value& table, const Test& test = {});
// A new array of fn(value, key) for every entry; results of nothing leave no hole.
Value map(const Value& table, const Fn& fn);
// A new array of the values for which test(value, key) holds.
Value select(const Value& table, const Test& test);
inline Value filter(const Value& table, const Test& test) { return select(table, test); }
// Positive infinity for an empty or missing table. With fn: the value whose fn(value, key) is the
// smallest (strictly, so the first of equals wins); nothing when no result lies below infinity.
// Without fn: the smallest of the numbers at the array positions.
Value min(const Value& table, const Fn& fn = {});
// Whether some entry equals the value.
bool include(const Value& table, const Value& value);
inline bool contains(const Value& table, const Value& value) { return include(table, value); }
// Copies every entry of source into target (shallow, overwriting).
void copyOver(const Value& source, const Value& target);
// The start of the next local calendar day after `time` (UTC seconds), in the local time zone of
// Clocks::timeZoneOffset().
double getNextDayTime(double time);

// ---- General collection operations ----------------------------------------------------------

// True when test holds for every element of the array; false for an empty list.
bool all(const Value& list, const Test& test = {});
// A shallow copy of a table (an array copied by position, holes kept).
Value clone(const Value& table);
// One new array of the elements of the arguments; arrays are flattened one level.
template <typename... A>
Value concat(const A&... parts);
Value concatArgs(const Args& parts);
// The elements of the first array not contained in the others.
Value difference(const Value& list, const Args& others);
// Calls fn with (value, key) for each entry, in traversal order.
void each(const Value& table, const std::function<void(const Value& value, const Value& key)>& fn);
// The first element whose fields equal every field of the record.
Value findWhere(const Value& list, const Value& record);
// One array of every element of nested arrays, depth first.
Value flatten(const Value& list);
// The position of a value in the array, 0 when absent.
std::size_t indexOf(const Value& list, const Value& value);
// A table whose first position holds a value, or an empty table.
bool isArray(const Value& value);
// True for nothing, false, an empty table or an empty text.
bool isEmpty(const Value& value);
bool isFunction(const Value& value);
// The text forms of the array's elements joined with the separator.
std::string join(const Value& list, std::string_view separator = {});
// A new array of the table's keys / values (traversal order).
Value keys(const Value& table);
Value values(const Value& table);
// The last element of the array (nothing for an empty one).
Value last(const Value& list);
// The largest number of the array; minus infinity for an empty one.
Value max(const Value& list, const Fn& fn = {});
// A new array of one field of each element.
Value pluck(const Value& list, const Value& field);
// Removes and returns the last / first element.
Value pop(const Value& list);
Value shift(const Value& list);
// A new array with the elements in uniformly random order (the shared random source).
Value shuffle(const Value& list);
// The array length of an array, the entry count of another table, the byte length of a text.
std::size_t size(const Value& value);
// A new array of the elements from position `from` to `to` (1-based, inclusive; to the end when
// `to` is 0).
Value slice(const Value& list, std::size_t from, std::size_t to = 0);
// Sorts positions 1..n in place (default: by text form) and returns the list. The sort is stable.
Value sort(const Value& list, const Compare& cmp = byTextForm);
// Sorts in place by a key function, ascending (numbers by value, anything else by text form).
Value sortBy(const Value& list, const Fn& key);
// The elements without repeats, first occurrences in order.
Value uniq(const Value& list);
// Inserts the values at the front, in the order given; returns the list.
Value unshift(const Value& list, const Args& values);
// A new array without any element equal to one of the values.
Value without(const Value& list, const Args& values);

template <typename... A>
Value concat(const A&... parts) {
  return concatArgs(Args{Value(parts)...});
}

}  // namespace _
}  // namespace kelmora
