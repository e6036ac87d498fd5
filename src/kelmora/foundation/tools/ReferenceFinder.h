#pragma once
// A walker over the plain-data world that finds who holds a value: tables are shared by
// reference, so one record can be reached from several places (a configuration section laid
// into config.game, a description edited by the code that read it), and this answers from where.
// For debugging only; nothing in the program uses it.
//
// The walk is breadth-first from named roots (by default the configuration tree) and follows
// table keys and values; every table is visited once. Each edge goes to the callback with its
// source table, its target, its kind ("key" or "value") and the key under which the target
// lies. Numbers, booleans and nil are not reported; texts, functions and objects are reported
// as targets but not followed (a C++ object's members are not plain data).
//
// The walk sees only what hangs from its roots: values held by C++ members or locals alone are
// invisible to it, so a count is a count of references from the plain-data tree.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

namespace kelmora {

class ReferenceFinder {
 public:
  struct Edge {
    Value source;
    Value target;
    std::string kind;  // "key" or "value"
    Value key;
  };
  using Callback = std::function<void(const Edge& edge)>;
  using Output = std::function<void(const std::string& line)>;
  using Roots = std::vector<std::pair<std::string, Value>>;

  // The roots to walk from; by default {"config": the configuration tree}.
  explicit ReferenceFinder(Roots roots = {});

  void traverse(const Callback& callback) const;
  // The number of edges that lead to the value.
  int countreferences(const Value& value) const;
  // Prints every path by which the value is held, from the value back towards a root: each
  // incoming edge as "from:", "how:" and "value:" lines, then its source's own incoming edges,
  // until a root, a table already printed or a table without sources ends the path with "-----".
  void findallpaths(const Value& obj) const;

  // Where findallpaths prints; standard output when unset.
  void setOutput(Output output) { _output = std::move(output); }

 private:
  std::string describe(const Value& v) const;
  void emit(const std::string& line) const;

  Roots _roots;
  Output _output;
};

}  // namespace kelmora
