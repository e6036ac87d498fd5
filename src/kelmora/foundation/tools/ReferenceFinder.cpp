/*
 * Walks plain-data tables breadth-first from named roots and hands each edge to a callback.
 * Counting and path printing both rest on that one walk: counting compares targets, while path
 * printing first gathers the incoming edges of each target and then follows them backwards from
 * the value. No result is kept between calls, so each call sees the tables as they are at that
 * moment.
 */
#include "kelmora/foundation/tools/ReferenceFinder.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "kelmora/foundation/config/Config.h"

namespace kelmora {

namespace {

bool reported(const Value& v) { return !(v.isNil() || v.isNumber() || v.isBool()); }

}  // namespace

ReferenceFinder::ReferenceFinder(Roots roots) : _roots(std::move(roots)) {
  if (_roots.empty()) _roots.emplace_back("config", config());
}

void ReferenceFinder::traverse(const Callback& callback) const {
  std::unordered_set<Value, ValueHash> seen;
  std::deque<Value> queue;
  for (const auto& [name, root] : _roots) {
    // Tables are marked when queued, not when taken out, so one reachable twice is queued once and
    // cycles end.
    if (root.isTable() && seen.insert(root).second) queue.push_back(root);
  }
  while (!queue.empty()) {
    Value table = queue.front();
    queue.pop_front();
    for (const auto& [key, value] : table.tablePtr()->entries()) {
      for (const auto& [target, kind] : {std::pair{key, "key"}, std::pair{value, "value"}}) {
        if (!reported(target)) continue;
        // Reported before the seen test: a table held in two places gives two edges, though its
        // entries are walked once.
        callback(Edge{table, target, kind, key});
        if (target.isTable() && seen.insert(target).second) queue.push_back(target);
      }
    }
  }
}

int ReferenceFinder::countreferences(const Value& value) const {
  int count = 0;
  traverse([&](const Edge& e) {
    if (e.target == value) ++count;
  });
  return count;
}

std::string ReferenceFinder::describe(const Value& v) const {
  for (const auto& [name, root] : _roots) {
    if (root == v) return name;
  }
  return v.toString();
}

void ReferenceFinder::emit(const std::string& line) const {
  if (_output) {
    _output(line);
  } else {
    std::fputs((line + "\n").c_str(), stdout);
  }
}

void ReferenceFinder::findallpaths(const Value& obj) const {
  std::unordered_map<Value, std::vector<Edge>, ValueHash> incoming;
  traverse([&](const Edge& e) { incoming[e.target].push_back(e); });
  auto isRoot = [&](const Value& v) {
    for (const auto& [name, root] : _roots) {
      if (root == v) return true;
    }
    return false;
  };

  // Starting with the value itself stops a cycle that leads back to it.
  std::unordered_set<Value, ValueHash> printed{obj};
  std::function<void(const Value&)> from = [&](const Value& target) {
    auto it = incoming.find(target);
    if (it == incoming.end()) return;
    for (const auto& e : it->second) {
      emit("from: " + describe(e.source));
      emit("how: " + e.kind);
      emit("value: " + e.key.toString());
      // The insert comes last, so roots and tables without sources are not marked as printed.
      if (isRoot(e.source) || !incoming.count(e.source) || !printed.insert(e.source).second) {
        emit("-----");
      } else {
        from(e.source);
      }
    }
  };
  if (!incoming.count(obj)) {
    emit("-----");
    return;
  }
  from(obj);
}

}  // namespace kelmora
