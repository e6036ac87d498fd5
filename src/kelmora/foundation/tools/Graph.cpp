#include "kelmora/foundation/tools/Graph.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/YieldHelper.h"
#include "platform/core/StackTrace.h"

namespace kelmora {

namespace {
LoggerHandle graphLog("kelmora.tools.Graph");
}  // namespace

Logger& Graph::logger() { return graphLog.get(); }

Graph::Graph() = default;

bool Graph::isNode(const Value& node) const {
  return !node.isNil() && _adjacencyList.tablePtr()->has(node);
}

std::string Graph::toString() const {
  std::string out;
  _adjacencyList.tablePtr()->forEach([&](const Value& node, const Value& successors) {
    std::string line = node.toString() + " ->   ";
    for (const auto& s : successors.tablePtr()->arrayPart()) line += s.toString() + ", ";
    line.resize(line.size() - 2);
    out += line + "\n";
  });
  return out;
}

Value Graph::getNode(const Value& node) const {
  if (node.isNil()) return {};
  return _adjacencyList.tablePtr()->rawGet(node);
}

void Graph::addNode(const Value& node) {
  if (node.isNil()) {
    graphLog->warn("a graph node cannot be nil");
    return;
  }
  _adjacencyList.set(node, Value::table());
  _edgeCount.set(node, 0);
}

void Graph::removeNode(const Value& node) {
  if (!isNode(node)) return;
  // Every edge the node holds, so that no incoming count is left too high.
  Value successors = getNode(node);
  while (successors.len() > 0) removeEdge(node, successors[1]);
  _adjacencyList.set(node, Value());
  _edgeCount.set(node, Value());
}

bool Graph::getEdge(const Value& from, const Value& to) const {
  Value successors = getNode(from);
  if (!successors.isTable()) return false;
  for (const auto& s : successors.tablePtr()->arrayPart()) {
    if (s == to) return true;
  }
  return false;
}

void Graph::addEdge(const Value& from, const Value& to) {
  if (!isNode(from) || !isNode(to)) {
    graphLog->warn("an edge needs two nodes of the graph:", from, to);
    return;
  }
  getNode(from).append(to);
  _edgeCount.set(to, _edgeCount[to].asNumber() + 1);
}

void Graph::removeEdge(const Value& from, const Value& to) {
  if (from.isNil() || to.isNil() || !isNode(from) || !_edgeCount.tablePtr()->has(to)) {
    graphLog->warn("Theoretically this shouldnt happen. Please investigate: Node1:", from, ",node2:, ", to,
                   ",trace:", [] { return stackTrace(); });
    return;
  }
  Table& successors = *getNode(from).tablePtr();
  const auto& list = successors.arrayPart();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == to) {
      successors.remove(i + 1);
      _edgeCount.set(to, _edgeCount[to].asNumber() - 1);
      return;
    }
  }
}

bool Graph::doesNodeHaveIncomingEdges(const Value& node) const {
  if (node.isNil()) return false;
  return _edgeCount.tablePtr()->rawGet(node).asNumber() > 0;
}

bool Graph::doEdgesExist() const {
  bool any = false;
  _adjacencyList.tablePtr()->forEach([&](const Value&, const Value& successors) {
    if (successors.len() > 0) any = true;
  });
  return any;
}

Value Graph::getNodes() const {
  Value nodes = Value::table();
  _adjacencyList.tablePtr()->forEach([&](const Value& node, const Value&) { nodes.append(node); });
  return nodes;
}

void Graph::removeAllEdges() {
  for (const auto& [node, successors] : _adjacencyList.tablePtr()->entries()) {
    _adjacencyList.set(node, Value::table());
    _edgeCount.set(node, 0);
  }
}

Value Graph::topologicalSort(bool multiframe) {
  Table& L = *_L.tablePtr();
  Table& Q = *_Q.tablePtr();
  L.clear();
  Q.clear();
  _adjacencyList.tablePtr()->forEach([&](const Value& node, const Value&) {
    if (!doesNodeHaveIncomingEdges(node)) Q.append(node);
  });

  auto onQueue = [&](const Value& node) {
    for (const auto& q : Q.arrayPart()) {
      if (q == node) return true;
    }
    return false;
  };

  YieldHelper& slicer = YieldHelper::instance();
  slicer.start(multiframe);
  while (Q.length() > 0) {
    slicer.yield(multiframe);
    Value n = Q.removeLast();
    L.append(n);
    Value successorsValue = getNode(n);
    Table* successors = successorsValue.tablePtr();
    while (successors && successors->length() > 0) {
      slicer.yield(multiframe);
      Value m = successors->get(Value(1));
      if (!isNode(m)) {
        // An edge into a node that was removed: nothing waits on it, so it just goes.
        successors->remove(1);
        continue;
      }
      removeEdge(n, m);
      if (!doesNodeHaveIncomingEdges(m) && !onQueue(m)) Q.append(m);
    }
  }

  if (doEdgesExist()) {
    graphLog->error("A loop exists in self DAG");
    return Value::table();
  }
  return _L;
}

}  // namespace kelmora
