/*
 * Checks how a graph stores nodes and edges and how it sorts them topologically. makeGraph builds
 * small letter graphs, the sort uses up their edges, and join turns the resulting list into text
 * to compare. Where log lines matter, a LogRecorder is attached to the graph's logger before the
 * calls that should write them. The last test puts in its own device clock and runs the sort
 * inside an engine task to see it spread over frames.
 */
#include "kelmora/foundation/tools/Graph.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kelmora/foundation/tools/LogRecorder.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"

namespace kelmora {
namespace {

// Value lists count from 1, so the loop includes len() itself; an empty list gives an empty
// string.
std::string join(const Value& list) {
  std::string out;
  for (std::size_t i = 1; i <= list.len(); ++i) out += (i > 1 ? "," : "") + list[static_cast<int>(i)].toString();
  return out;
}

// Nodes given as "abc", edges as "ab bc".
std::unique_ptr<Graph> makeGraph(const std::string& nodes, const std::string& edges) {
  auto g = std::make_unique<Graph>();
  for (char n : nodes) g->addNode(std::string(1, n));
  // An edge takes three characters, two letters and a blank: "ab bc" has size 5 and gives edges at
  // 0 and 3. Testing i + 1 < size() rather than i < size() - 1 keeps an empty string from wrapping
  // the unsigned size.
  for (std::size_t i = 0; i + 1 < edges.size(); i += 3) {
    g->addEdge(std::string(1, edges[i]), std::string(1, edges[i + 1]));
  }
  return g;
}

TEST(Graph, SortsAlongTheEdgesAndConsumesThem) {
  struct Case {
    const char* nodes;
    const char* edges;
    const char* order;
  };
  const Case cases[] = {
      {"abc", "ab bc", "a,b,c"},
      {"cba", "ab bc", "a,b,c"},
      // Roots r and q, q later in the graph's order with the successor s: q, s, r.
      {"rqs", "qs", "q,s,r"},
      // Freed successors come right after the node that freed them.
      {"abcd", "ac bd", "b,d,a,c"},
      {"abc", "ab ab ac", "a,c,b"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    auto g = makeGraph(c.nodes, c.edges);
    Value sorted = g->topologicalSort();
    EXPECT_EQ(join(sorted), c.order) << c.nodes << " / " << c.edges;
    EXPECT_FALSE(g->doEdgesExist());
    EXPECT_EQ(g->getNodes().len(), std::string(c.nodes).size());
  }
}

TEST(Graph, ResultIsTheGraphsOwnListRefilledByTheNextSort) {
  auto g = makeGraph("ab", "ab");
  Value first = g->topologicalSort();
  EXPECT_EQ(join(first), "a,b");
  // The first sort has used up a -> b; were that edge still there, b -> a would close a cycle and
  // the list would come back empty.
  g->addEdge(Value("b"), Value("a"));
  Value second = g->topologicalSort();
  EXPECT_EQ(second.identity(), first.identity());
  // The earlier result now reads b,a, so a caller that needs an order beyond the next sort has to
  // copy it.
  EXPECT_EQ(join(first), "b,a");
}

TEST(Graph, CycleGivesAnEmptyListAndKeepsItsEdges) {
  auto rec = test::LogRecorder::attach(Graph::logger());
  auto g = makeGraph("abc", "ab ba");
  g->addNode(Value("c"));
  Value sorted = g->topologicalSort();
  // c has no edges and could be placed, yet a cycle elsewhere empties the whole result.
  EXPECT_EQ(sorted.len(), 0u);
  EXPECT_TRUE(rec->contains("A loop exists in self DAG", Logger::ERROR));
  EXPECT_TRUE(g->getEdge(Value("a"), Value("b")));
  EXPECT_TRUE(g->getEdge(Value("b"), Value("a")));
}

TEST(Graph, EdgesAndNodes) {
  auto g = makeGraph("abc", "ab ab ac");
  EXPECT_TRUE(g->getEdge(Value("a"), Value("b")));
  EXPECT_FALSE(g->getEdge(Value("b"), Value("a")));
  EXPECT_FALSE(g->getEdge(Value("x"), Value("a")));
  EXPECT_TRUE(g->doesNodeHaveIncomingEdges(Value("b")));
  EXPECT_FALSE(g->doesNodeHaveIncomingEdges(Value("a")));
  EXPECT_TRUE(g->getNode(Value("x")).isNil());
  EXPECT_EQ(join(g->getNode(Value("a"))), "b,b,c");

  g->removeEdge(Value("a"), Value("b"));  // one copy at a time
  EXPECT_EQ(join(g->getNode(Value("a"))), "b,c");
  // Parallel edges count one by one: a second a -> b is left, so b still has an incoming edge.
  EXPECT_TRUE(g->doesNodeHaveIncomingEdges(Value("b")));
  g->removeEdge(Value("a"), Value("b"));
  EXPECT_FALSE(g->doesNodeHaveIncomingEdges(Value("b")));
  g->removeEdge(Value("a"), Value("b"));  // no such edge: nothing changes
  EXPECT_EQ(join(g->getNode(Value("a"))), "c");

  EXPECT_EQ(g->toString(), "a ->   c\nb -> \nc -> \n");

  // Adding a node again resets it.
  g->addNode(Value("a"));
  EXPECT_EQ(g->getNode(Value("a")).len(), 0u);

  g->addEdge(Value("a"), Value("b"));
  g->addEdge(Value("c"), Value("b"));
  g->removeAllEdges();
  EXPECT_FALSE(g->doEdgesExist());
  EXPECT_FALSE(g->doesNodeHaveIncomingEdges(Value("b")));
}

TEST(Graph, RemoveNodeTakesItsEdgesWithIt) {
  auto g = makeGraph("abc", "ab ab ac bc");
  g->removeNode(Value("a"));
  EXPECT_TRUE(g->getNode(Value("a")).isNil());
  EXPECT_EQ(join(g->getNodes()), "b,c");
  EXPECT_FALSE(g->doesNodeHaveIncomingEdges(Value("b")));
  EXPECT_TRUE(g->doesNodeHaveIncomingEdges(Value("c")));
  EXPECT_EQ(join(g->topologicalSort()), "b,c");
}

TEST(Graph, NumberNodesAndAnEdgeIntoARemovedNode) {
  Graph g;
  for (int n : {1, 2, 3}) g.addNode(n);
  g.addEdge(1, 2);
  g.addEdge(3, 2);
  g.removeNode(2);  // the edges of 1 and 3 into it stay behind
  // The edges into 2 are dropped during the sort without 2 turning up in the result; of the two
  // free nodes the later one, 3, goes first.
  EXPECT_EQ(join(g.topologicalSort()), "3,1");
  EXPECT_FALSE(g.doEdgesExist());
}

TEST(Graph, MissingEndsAreWarnedAboutAndChangeNothing) {
  auto rec = test::LogRecorder::attach(Graph::logger());
  auto g = makeGraph("ab", "ab");
  g->removeEdge(Value("x"), Value("b"));
  g->removeEdge(Value("a"), Value("x"));
  g->removeEdge(Value(), Value("b"));
  // One line for each refused call, a nil node included. The recorder listens from DEBUG up, so an
  // extra line of a lower level would break this count too.
  EXPECT_EQ(rec->lines.size(), 3u);
  EXPECT_TRUE(rec->contains("Theoretically this shouldnt happen. Please investigate: Node1: x ,node2:,  b ,trace:",
                            Logger::WARN))
      << (rec->lines.empty() ? "" : rec->lines[0].text);
  EXPECT_TRUE(g->getEdge(Value("a"), Value("b")));
  EXPECT_TRUE(g->doesNodeHaveIncomingEdges(Value("b")));

  g->addEdge(Value("a"), Value("x"));  // not a node: refused
  EXPECT_EQ(join(g->getNode(Value("a"))), "b");
}

// The sort spread over frames: every item costs 3 ms of device time.
class TickingClock : public Clock {
 public:
  double now() const override { return t += 0.003; }
  mutable double t = 0;
};

TEST(Graph, MultiframeSortSpreadsOverFrames) {
  Clocks::setDevice(std::make_shared<TickingClock>());
  Graph g;
  for (int n = 1; n <= 40; ++n) g.addNode(n);
  for (int n = 1; n < 40; ++n) g.addEdge(n, n + 1);
  Value result;
  // The task writes into locals by reference, so g and result must live until it ends; result
  // stays nil until the sort returns, which is what the loop below waits for.
  Engine::startTask([&] { result = g.topologicalSort(true); });
  int frames = 0;
  // The limit of 1000 turns a sort that never ends into a failure instead of a hang.
  while (result.isNil() && frames < 1000) {
    Engine::get().step(1.0 / 60);
    ++frames;
  }
  // At 3 ms an item, 40 items take 120 ms, about seven frames of 16.7 ms.
  EXPECT_GT(frames, 5);
  ASSERT_EQ(result.len(), 40u);
  for (int n = 1; n <= 40; ++n) EXPECT_EQ(result[n], Value(n));

  // Without multiframe the same sort ends at once, even inside a task.
  Graph h;
  for (int n = 1; n <= 40; ++n) h.addNode(n);
  for (int n = 1; n < 40; ++n) h.addEdge(n, n + 1);
  Value direct;
  Engine::startTask([&] { direct = h.topologicalSort(false); });
  Engine::get().step(1.0 / 60);
  EXPECT_EQ(direct.len(), 40u);
}

}  // namespace
}  // namespace kelmora
