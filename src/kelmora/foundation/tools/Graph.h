#pragma once
// A directed graph with a topological sort that can spread its work over frames.
//
// Nodes are plain values (section ids, names). The node order is the graph's own: the
// adjacency table's walk order (whole-number keys from 1 upwards, then the others in the order
// they were first added). An edge may be added more than once; each copy counts.
//
// The sort (Kahn's algorithm) consumes the edges: after a successful sort every node is still
// there and no edge is left. Ready nodes wait on a stack, so the nodes a node frees come right
// after it, before nodes that were ready earlier. With multiframe the sort offers a pause to the
// shared time slicer (YieldHelper) between items, so it must then run inside a cooperative task.

#include <string>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class Logger;

class Graph : public Object {
  KEL_CLASS(Graph, "kelmora.tools.Graph", Object)
 public:
  Graph();

  // One line per node: "node ->   a, b"; each line ends with a newline.
  std::string toString() const override;

  // The node's successor list, or nil for a node that is not in the graph.
  Value getNode(const Value& node) const;
  // Gives the node no successors and no incoming edges (adding a node again resets both).
  void addNode(const Value& node);
  // Drops the node with every edge it holds. Edges other nodes hold into it stay; remove a node
  // only when none leads into it.
  void removeNode(const Value& node);
  bool getEdge(const Value& from, const Value& to) const;
  // Both ends must be nodes.
  void addEdge(const Value& from, const Value& to);
  // Removes the first such edge; a missing end is logged as a warning and changes nothing.
  void removeEdge(const Value& from, const Value& to);
  bool doesNodeHaveIncomingEdges(const Value& node) const;
  bool doEdgesExist() const;
  // A new list of all nodes, in the graph's order.
  Value getNodes() const;
  // The node-to-successors table itself.
  const Value& getAdjacencyList() const { return _adjacencyList; }
  void removeAllEdges();
  // The nodes in an order in which every edge leads forward: the graph's own result list, emptied
  // and refilled by the next sort. A cycle is logged as an error and gives a new empty list; the
  // cycle's edges stay.
  Value topologicalSort(bool multiframe = false);

  static Logger& logger();

 private:
  bool isNode(const Value& node) const;

  Value _adjacencyList = Value::table();  // node -> list of successors
  Value _edgeCount = Value::table();      // node -> number of edges into it
  Value _Q = Value::table();              // scratch stack of ready nodes
  Value _L = Value::table();              // result of the last sort
};

}  // namespace kelmora
