#include "kelmora/foundation/tools/QuadTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include <memory>
#include <string>

namespace kelmora {
namespace {

struct Thing {
  std::array<double, 2> pos;
  std::array<double, 2> getCellPos() const { return pos; }
};
using ThingPtr = std::shared_ptr<Thing>;

ThingPtr at(double x, double y) { return std::make_shared<Thing>(Thing{{x, y}}); }

// A box from (0, 0) to (8, 8).
std::unique_ptr<QuadTree<ThingPtr>> tree() { return std::make_unique<QuadTree<ThingPtr>>(AABB({4, 4}, {4, 4})); }

TEST(QuadTree, FullNodeSplitsAndThenFillsItselfAgain) {
  auto qp = tree();
  auto& q = *qp;
  EXPECT_STREQ(q.className(), "kelmora.tools.QuadTree");
  // Five objects, one in each quarter but two in the north-east.
  ThingPtr five[] = {at(1, 7), at(7, 7), at(1, 1), at(7, 1), at(6, 5)};
  for (auto& t : five) EXPECT_TRUE(q.insert(t));
  EXPECT_EQ(q.getObjects().size(), 5u);
  EXPECT_EQ(q.getChild(0), nullptr);

  ThingPtr sixth = at(2, 2);
  EXPECT_TRUE(q.insert(sixth));
  EXPECT_TRUE(q.getObjects().empty());
  ASSERT_NE(q.getChild(0), nullptr);
  EXPECT_EQ(q.getChild(0)->getObjects(), (std::vector<ThingPtr>{five[0]}));
  EXPECT_EQ(q.getChild(1)->getObjects(), (std::vector<ThingPtr>{five[1], five[4]}));
  EXPECT_EQ(q.getChild(2)->getObjects(), (std::vector<ThingPtr>{five[2], sixth}));
  EXPECT_EQ(q.getChild(3)->getObjects(), (std::vector<ThingPtr>{five[3]}));
  EXPECT_EQ(q.getChild(1)->getBoundary().toString(), "{6,6} [2,2]");
  EXPECT_EQ(q.getChild(2)->getBoundary().toString(), "{2,2} [2,2]");

  ThingPtr seventh = at(5, 3);
  EXPECT_TRUE(q.insert(seventh));
  EXPECT_EQ(q.getObjects(), (std::vector<ThingPtr>{seventh}));
  EXPECT_EQ(q.toString(), "QuadTree. Bounds: {4,4} [4,4], num objects: 1");
}

TEST(QuadTree, InsertRespectsTheBoxEdges) {
  auto qp = tree();
  auto& q = *qp;
  EXPECT_TRUE(q.insert(at(0, 0)));   // low edge inside
  EXPECT_FALSE(q.insert(at(8, 4)));  // high edge outside
  EXPECT_FALSE(q.insert(at(-1, 4)));
}

TEST(QuadTree, QueryRangeAndRemove) {
  QuadTree<ThingPtr> q(AABB({4, 4}, {4, 4}), 2);
  std::vector<ThingPtr> all;
  for (int x = 0; x < 8; x += 2) {
    for (int y = 0; y < 8; y += 2) {
      all.push_back(at(x, y));
      ASSERT_TRUE(q.insert(all.back()));
    }
  }
  // The cells (0..3, 0..3): x and y in {0, 2}.
  auto found = q.queryRange(AABB({2, 2}, {2, 2}));
  EXPECT_EQ(found.size(), 4u);
  for (const auto& t : found) {
    EXPECT_LT(t->pos[0], 4);
    EXPECT_LT(t->pos[1], 4);
  }
  std::vector<ThingPtr> into{all[0]};
  EXPECT_EQ(&q.queryRange(AABB({20, 20}, {1, 1}), into), &into);
  EXPECT_EQ(into.size(), 1u);
  EXPECT_EQ(q.queryRange(AABB({4, 4}, {4, 4})).size(), 16u);

  EXPECT_TRUE(q.remove(all[5]));
  EXPECT_FALSE(q.remove(all[5]));
  EXPECT_FALSE(q.remove(at(20, 20)));
  EXPECT_FALSE(q.remove(at(0, 0)));  // the same place, another object
  EXPECT_EQ(q.queryRange(AABB({4, 4}, {4, 4})).size(), 15u);
}

// visitRange walks what queryRange lists, in its order: every point the range holds (low edges in,
// high edges out), on every level of a tree split several times over.
TEST(QuadTree, VisitRangeMeetsWhatQueryRangeListsInItsOrder) {
  QuadTree<int> q(AABB({8, 8}, {8, 8}), 2, [](const int& n) { return AABB::Pair{double(n % 17), double(n / 17)}; });
  std::vector<int> kept;
  for (int n = 0; n < 17 * 17; n += 3) {
    if (q.insert(n)) kept.push_back(n);
  }
  ASSERT_NE(q.getChild(0), nullptr);
  ASSERT_NE(q.getChild(0)->getChild(0), nullptr);
  const AABB ranges[] = {
      AABB({8, 8}, {8, 8}),    AABB({4, 4}, {2, 2}),     AABB({0, 0}, {1, 1}),      AABB({15.5, 15.5}, {0.5, 0.5}),
      AABB({8, 3}, {8, 0.5}),  AABB({50, 50}, {1, 1}),   AABB({8, 8}, {0, 0}),      AABB({3, 12}, {1.5, 4}),
  };
  for (const AABB& range : ranges) {
    SCOPED_TRACE(range.toString());
    std::vector<int> visited;
    q.visitRange(range, [&](const int& n) { visited.push_back(n); });
    EXPECT_EQ(visited, q.queryRange(range));
    std::vector<int> expected;
    for (int n : kept) {
      if (range.containsPoint(n % 17, n / 17)) expected.push_back(n);
    }
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, expected);
  }
  // Taken out of a deep node, an object is visited no more.
  ASSERT_TRUE(q.remove(kept.back()));
  bool met = false;
  q.visitRange(AABB({8, 8}, {8, 8}), [&](const int& n) { met = met || n == kept.back(); });
  EXPECT_FALSE(met);
}

// A tree of values passes over nodes whose positions lie away from the range. Two tight clusters
// leave most of each node's box empty; ranges that end exactly on a cluster's outermost points
// (low edges in, high edges out), removals and later insertions must all be seen as before.
TEST(QuadTree, VisitRangeAroundClustersAfterRemovalsAndInsertions) {
  // n < 1000: a cluster from (1, 1) to (2, 2); below 2000 one from (13, 9) to (14, 10); then one
  // from (14.25, 10.25), overlapping the second and reaching past it; steps of 0.25.
  auto place = [](const int& n) {
    const int k = n % 1000;
    const double x = (k % 5) * 0.25, y = (k / 5) * 0.25;
    if (n < 1000) return AABB::Pair{1 + x, 1 + y};
    return n < 2000 ? AABB::Pair{13 + x, 9 + y} : AABB::Pair{14.25 + x, 10.25 + y};
  };
  QuadTree<int> q(AABB({8, 8}, {8, 8}), 2, place);
  std::vector<int> kept;
  for (int k = 0; k < 25; ++k) {
    for (int n : {k, 1000 + k}) {
      ASSERT_TRUE(q.insert(n));
      kept.push_back(n);
    }
  }
  const AABB ranges[] = {
      AABB({8, 8}, {8, 8}),           // everything
      AABB({0.5, 0.5}, {0.5, 0.5}),   // ends at (1, 1), the first point: high edge, not met
      AABB({2.5, 2.5}, {0.5, 0.5}),   // starts at (2, 2), the last point: low edge, met
      AABB({12.5, 9.5}, {0.5, 0.5}),  // ends at x = 13
      AABB({14.5, 10.5}, {0.5, 0.5}), // starts at (14, 10)
      AABB({7, 7}, {4, 4}),           // between the clusters, in boxes that hold both
      AABB({1.5, 1.5}, {0.1, 0.1}),   // inside a cluster between points
      AABB({13.5, 5}, {0.5, 4}),      // below the second cluster up to its lowest row
      AABB({1.5, 1.5}, {0, 0}),       // empty
      AABB({15, 11}, {0.5, 0.5}),     // past the second cluster, where the third comes
      AABB({1.5, 1.5}, {1, 1}),       // the first cluster's place
  };
  auto check = [&](const char* when) {
    for (const AABB& range : ranges) {
      SCOPED_TRACE(std::string(when) + " " + range.toString());
      std::vector<int> visited;
      q.visitRange(range, [&](const int& n) { visited.push_back(n); });
      EXPECT_EQ(visited, q.queryRange(range));
      // The sorted index, made at the first call after each change, meets them in the same order.
      std::vector<int> sorted;
      q.visitRangeSorted(range, [&](const int& n) { sorted.push_back(n); });
      EXPECT_EQ(sorted, visited);
      std::vector<int> expected;
      for (int n : kept) {
        const AABB::Pair p = place(n);
        if (range.containsPoint(p[0], p[1])) expected.push_back(n);
      }
      std::sort(visited.begin(), visited.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(visited, expected);
    }
  };
  check("filled");
  // Emptied of its first cluster, then given a third reaching past the second, then the first back.
  for (int k = 0; k < 25; ++k) ASSERT_TRUE(q.remove(k));
  kept.erase(std::remove_if(kept.begin(), kept.end(), [](int n) { return n < 1000; }), kept.end());
  check("emptied");
  for (int k = 0; k < 25; ++k) {
    ASSERT_TRUE(q.insert(2000 + k));
    kept.push_back(2000 + k);
  }
  check("grown");
  for (int k : {24, 0, 12}) {
    ASSERT_TRUE(q.insert(k));
    kept.push_back(k);
  }
  check("refilled");
}

TEST(QuadTree, ValuePositionsAndACustomAccessor) {
  struct Cell {
    Value getCellPos() const { return Value::list({x, y}); }
    double x, y;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
  };
  QuadTree<Cell> cells(AABB({0, 0}, {10, 10}), 1);
  EXPECT_TRUE(cells.insert(Cell{1, 1}));
  EXPECT_TRUE(cells.insert(Cell{-5, -5}));
  EXPECT_FALSE(cells.insert(Cell{10, 0}));
  EXPECT_EQ(cells.queryRange(AABB({-5, -5}, {1, 1})).size(), 1u);

  QuadTree<int> numbers(AABB({50, 50}, {50, 50}), 5, [](const int& n) { return AABB::Pair{double(n), double(n)}; });
  for (int n = 0; n < 100; n += 7) EXPECT_TRUE(numbers.insert(n));
  EXPECT_EQ(numbers.queryRange(AABB({10, 10}, {10, 10})), (std::vector<int>{0, 7, 14}));
  std::vector<int> a{1}, b{2, 3};
  EXPECT_EQ(QuadTree<int>::_tableConcat(a, b), (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace kelmora

namespace kelmora {
namespace {

// The tree as its comment describes it, node by node: a node takes an object while it holds
// fewer than its capacity; a full node splits once into quarters (north-west, north-east,
// south-west, south-east, each holding [lo, hi) of its own box) and hands the object to the
// first quarter that holds it.
struct ModelNode {
  double cx, cy, hx, hy;
  std::vector<ThingPtr> objects;
  std::vector<ModelNode> quarters;
  bool holds(const std::array<double, 2>& p) const {
    return cx - hx <= p[0] && p[0] < cx + hx && cy - hy <= p[1] && p[1] < cy + hy;
  }
  bool insert(const ThingPtr& t, std::size_t capacity) {
    if (objects.size() < capacity) {
      objects.push_back(t);
      return true;
    }
    if (quarters.empty()) {
      const double w = hx / 2, h = hy / 2;
      quarters = {{cx - w, cy + h, w, h, {}, {}}, {cx + w, cy + h, w, h, {}, {}}, {cx - w, cy - h, w, h, {}, {}},
                  {cx + w, cy - h, w, h, {}, {}}};
      std::vector<ThingPtr> moving;
      moving.swap(objects);
      for (const ThingPtr& o : moving) {
        bool placed = false;
        for (ModelNode& q : quarters) {
          if (q.holds(o->pos) && q.insert(o, capacity)) {
            placed = true;
            break;
          }
        }
        if (!placed) objects.push_back(o);
      }
    }
    for (ModelNode& q : quarters) {
      if (q.holds(t->pos) && q.insert(t, capacity)) return true;
    }
    return false;
  }
};

void expectSameShape(const QuadTree<ThingPtr>& tree, const ModelNode& model, const std::string& path) {
  ASSERT_EQ(tree.getObjects(), model.objects) << "node " << path;
  ASSERT_EQ(tree.getChild(0) != nullptr, !model.quarters.empty()) << "node " << path;
  for (int i = 0; i < 4 && !model.quarters.empty(); ++i) {
    expectSameShape(*tree.getChild(i), model.quarters[static_cast<std::size_t>(i)], path + std::to_string(i));
  }
}

TEST(QuadTree, DeepClustersAndPointsOnEveryQuarterLineLandWhereTheSplitRulesPutThem) {
  // Clusters that force deep splits, and points on the lines between quarters at every depth
  // (a point on a line belongs to the quarter east or north of it).
  // Each position once: a capacity of one could never part two objects at one point.
  std::vector<ThingPtr> points;
  std::set<std::array<double, 2>> taken;
  auto add = [&](double x, double y) {
    if (taken.insert({x, y}).second) points.push_back(at(x, y));
  };
  for (int i = 0; i < 60; ++i) add(5 + (i % 8) * 0.125, 5 + (i / 8) * 0.125);
  for (double line : {4.0, 2.0, 6.0, 1.0, 3.0, 5.0, 7.0, 5.5, 5.25, 5.125}) {
    for (double along : {0.0, 1.5, 4.0, 5.125, 7.75}) {
      add(line, along);
      add(along, line);
    }
  }
  for (int i = 0; i < 40; ++i) add((i * 37 % 64) / 8.0, (i * 23 % 64) / 8.0);
  for (std::size_t capacity : {std::size_t{1}, std::size_t{3}, std::size_t{5}}) {
    SCOPED_TRACE(testing::Message() << "capacity " << capacity);
    QuadTree<ThingPtr> tree(AABB({4, 4}, {4, 4}), capacity);
    ModelNode model{4, 4, 4, 4, {}, {}};
    for (const ThingPtr& t : points) {
      ASSERT_EQ(tree.insert(t), model.insert(t, capacity));
    }
    expectSameShape(tree, model, "root");
    EXPECT_EQ(tree.queryRange(AABB({4, 4}, {4, 4})).size(), points.size());
  }
}

}  // namespace
}  // namespace kelmora

namespace kelmora {
namespace {

// Every node's own objects, the walk's order (a node, then its quarters), with the node's depth
// and quarter path, so two trees compare node by node.
void layoutOf(const QuadTree<ThingPtr>& node, const std::string& path, std::vector<std::string>& out) {
  std::string line = path + ":";
  for (const auto& t : node.getObjects()) line += " " + std::to_string(t->pos[0]) + "," + std::to_string(t->pos[1]);
  out.push_back(line);
  for (int i = 0; i < 4; ++i) {
    if (const QuadTree<ThingPtr>* child = node.getChild(i)) layoutOf(*child, path + char('0' + i), out);
  }
}
std::vector<std::string> layoutOf(const QuadTree<ThingPtr>& q) {
  std::vector<std::string> out;
  layoutOf(q, "r", out);
  return out;
}

// Held removals end with the tree the removals one by one make: same nodes, each with the same
// objects in the same order, whichever objects go (first placed, last placed, a whole deep
// cluster, all of them, an object entered twice once or twice, one never entered), and whether
// the held removals are dropped by a release, by an insertion, before a query or by a sweep of
// everything.
TEST(QuadTree, HeldRemovalsLeaveTheTreeAsRemovalsOneByOne) {
  struct Case {
    const char* name;
    std::vector<int> gone;  // indices into the objects below; -1: an object never entered
    const char* dropBy;     // "release", "insert", "query" or "clear" (once all are gone)
  };
  // 40 objects over a box of 8 by 8, a dense cluster near (1, 1) making a deep corner; the
  // object at index 3 is entered twice.
  std::vector<ThingPtr> things;
  for (int i = 0; i < 24; ++i) things.push_back(at((i * 5) % 8 + 0.5, (i * 3) % 8 + 0.25));
  for (int i = 0; i < 16; ++i) things.push_back(at(1 + (i % 4) * 0.125, 1 + (i / 4) * 0.125));
  std::vector<int> cluster;
  for (int i = 24; i < 40; ++i) cluster.push_back(i);
  std::vector<int> every;
  for (int i = 0; i < 40; ++i) every.push_back(i);
  std::vector<int> everyAndTwice = every;
  everyAndTwice.push_back(3);
  const Case cases[] = {
      {"none", {}, "release"},
      {"first placed", {0, 1, 2}, "release"},
      {"last placed first", {39, 38, 37, 36, 30}, "release"},
      {"the cluster", cluster, "insert"},
      {"everything", every, "release"},
      {"everything, the double twice", everyAndTwice, "release"},
      {"everything, swept", everyAndTwice, "clear"},
      {"the double once", {3}, "query"},
      {"one never entered", {-1, 5}, "insert"},
      {"mixed", {17, 33, 3, 0, 25, 12}, "query"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuadTree<ThingPtr> oneByOne(AABB({4, 4}, {4, 4}), 2), held(AABB({4, 4}, {4, 4}), 2);
    for (QuadTree<ThingPtr>* q : {&oneByOne, &held}) {
      for (const auto& t : things) ASSERT_TRUE(q->insert(t));
      ASSERT_TRUE(q->insert(things[3]));
    }
    const ThingPtr stranger = at(2, 2);
    held.holdRemovals();
    EXPECT_TRUE(held.holdsRemovals());
    for (int i : c.gone) {
      const ThingPtr& t = i < 0 ? stranger : things[static_cast<std::size_t>(i)];
      oneByOne.remove(t);
      EXPECT_TRUE(held.remove(t));
    }
    const ThingPtr late = at(1.0625, 1.0625);  // into the deep corner
    const std::string drop = c.dropBy;
    if (drop == "insert") {
      ASSERT_TRUE(oneByOne.insert(late));
      ASSERT_TRUE(held.insert(late));
      EXPECT_TRUE(held.holdsRemovals());  // still holding later removals
    } else if (drop == "query") {
      held.flushHeld();
      const AABB range({2, 2}, {2, 2});
      EXPECT_EQ(held.queryRange(range), oneByOne.queryRange(range));
    } else if (drop == "clear") {
      held.clearObjects();
    }
    held.releaseHeld();
    EXPECT_FALSE(held.holdsRemovals());
    EXPECT_EQ(layoutOf(held), layoutOf(oneByOne));
    EXPECT_EQ(held.queryRange(AABB({4, 4}, {4, 4})), oneByOne.queryRange(AABB({4, 4}, {4, 4})));
    // Released, removals are immediate again.
    ASSERT_TRUE(oneByOne.insert(stranger));
    ASSERT_TRUE(held.insert(stranger));
    EXPECT_TRUE(oneByOne.remove(stranger));
    EXPECT_TRUE(held.remove(stranger));
    EXPECT_FALSE(held.remove(stranger));
    EXPECT_EQ(layoutOf(held), layoutOf(oneByOne));
  }
}

// What a tree lets go of at the release is freed then, not kept alive by the tree.
TEST(QuadTree, ReleasedRemovalsFreeTheirObjects) {
  QuadTree<ThingPtr> q(AABB({4, 4}, {4, 4}), 2);
  std::weak_ptr<Thing> watched;
  {
    ThingPtr t = at(3, 3);
    watched = t;
    ASSERT_TRUE(q.insert(t));
    q.holdRemovals();
    q.remove(t);
  }
  EXPECT_FALSE(watched.expired());  // held: still in its node
  q.releaseHeld();
  EXPECT_TRUE(watched.expired());
  EXPECT_TRUE(q.getObjects().empty());
}

// A reset tree takes objects as a new one does: the same nodes, each with the same objects,
// whatever quarters its earlier objects had made; a hold started before stays.
TEST(QuadTree, AResetTreeFillsAsANewOne) {
  std::vector<ThingPtr> before, after;
  for (int i = 0; i < 30; ++i) before.push_back(at((i * 7) % 8 + 0.5, (i * 5) % 8 + 0.5));
  for (int i = 0; i < 9; ++i) after.push_back(at(1 + (i % 3) * 0.25, 6 + (i / 3) * 0.25));
  QuadTree<ThingPtr> reused(AABB({4, 4}, {4, 4}), 2), fresh(AABB({4, 4}, {4, 4}), 2);
  for (const auto& t : before) ASSERT_TRUE(reused.insert(t));
  ASSERT_NE(reused.getChild(0), nullptr);
  reused.holdRemovals();
  reused.remove(before[0]);
  reused.reset();
  EXPECT_TRUE(reused.holdsRemovals());
  EXPECT_EQ(reused.getChild(0), nullptr);
  EXPECT_TRUE(reused.queryRange(AABB({4, 4}, {4, 4})).empty());
  for (const auto& t : after) {
    ASSERT_TRUE(reused.insert(t));
    ASSERT_TRUE(fresh.insert(t));
  }
  reused.releaseHeld();
  EXPECT_EQ(layoutOf(reused), layoutOf(fresh));
}

// A reset keeps its emptied nodes for the next splits; whatever fills the tree next (where the
// old nodes were, elsewhere, deeper, or nothing), the reused nodes hold and answer exactly what
// a new tree's nodes would, and a second reset takes them all back.
TEST(QuadTree, NodesKeptByAResetServeTheNextFillingAsNewOnes) {
  auto points = [](int n, double x0, double y0, double step) {
    std::vector<ThingPtr> out;
    for (int i = 0; i < n; ++i) out.push_back(at(x0 + (i % 4) * step, y0 + (i / 4) * step));
    return out;
  };
  struct Case {
    const char* name;
    std::vector<ThingPtr> first, next;
  };
  const std::vector<Case> cases = {
      {"same places", points(30, 0.5, 0.5, 0.9), points(30, 0.5, 0.5, 0.9)},
      {"another corner", points(30, 0.5, 0.5, 0.9), points(20, 5, 5, 0.5)},
      {"deeper than before", points(12, 0.5, 0.5, 2), points(40, 6, 1, 0.0625)},
      {"fewer nodes", points(40, 6, 1, 0.0625), points(3, 1, 1, 1)},
      {"nothing", points(30, 0.5, 0.5, 0.9), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuadTree<ThingPtr> reused(AABB({4, 4}, {4, 4}), 2), fresh(AABB({4, 4}, {4, 4}), 2);
    for (const auto& t : c.first) ASSERT_TRUE(reused.insert(t));
    reused.reset();
    const std::size_t kept = reused.spareNodes();
    EXPECT_GT(kept, 0u);
    for (const auto& t : c.next) {
      ASSERT_TRUE(reused.insert(t));
      ASSERT_TRUE(fresh.insert(t));
    }
    EXPECT_EQ(layoutOf(reused), layoutOf(fresh));
    for (const AABB& range : {AABB({4, 4}, {4, 4}), AABB({1, 1}, {1, 1}), AABB({6.1, 1.1}, {0.1, 0.1})}) {
      EXPECT_EQ(reused.queryRange(range), fresh.queryRange(range));
    }
    reused.reset();
    EXPECT_GE(reused.spareNodes(), kept);
    EXPECT_EQ(reused.getChild(0), nullptr);
  }
}

// A reset frees its objects at once and in the order it always has: the root's own first, then
// each quarter (north-west to south-east) as dropping it frees them (its quarters last to first,
// then its own objects), whether its nodes are kept for later or not.
TEST(QuadTree, AResetFreesItsObjectsInTheOrderOfDroppingItsQuarters) {
  struct Noted {
    Noted(std::array<double, 2> p, int i, std::vector<int>* f) : pos(p), id(i), freed(f) {}
    std::array<double, 2> pos;
    int id;
    std::vector<int>* freed;
    std::array<double, 2> getCellPos() const { return pos; }
    ~Noted() { freed->push_back(id); }
  };
  using Tree = QuadTree<std::shared_ptr<Noted>>;
  auto fill = [](Tree& q, std::vector<int>& freed) {
    for (int i = 0; i < 40; ++i) {
      const double x = (i * 5) % 8 + 0.25 * (i % 3), y = (i * 3) % 8 + 0.125 * (i % 5);
      ASSERT_TRUE(q.insert(std::make_shared<Noted>(std::array<double, 2>{x, y}, i, &freed)));
    }
  };
  auto dropped = [](auto& self, const Tree& node, std::vector<int>& out) -> void {
    for (int i = 3; i >= 0; --i) {
      if (const Tree* child = node.getChild(i)) self(self, *child, out);
    }
    for (const auto& o : node.getObjects()) out.push_back(o->id);
  };
  std::vector<int> freed, twinFreed, expected;
  Tree q(AABB({4, 4}, {4, 4}), 2), twin(AABB({4, 4}, {4, 4}), 2);
  fill(q, freed);
  fill(twin, twinFreed);
  for (const auto& o : twin.getObjects()) expected.push_back(o->id);
  for (int i = 0; i < 4; ++i) {
    if (const Tree* child = twin.getChild(i)) dropped(dropped, *child, expected);
  }
  ASSERT_EQ(expected.size(), 40u);
  q.reset();
  EXPECT_EQ(freed, expected);
  // Refilled and reset again, the kept nodes free theirs the same way.
  freed.clear();
  fill(q, freed);
  q.reset();
  EXPECT_EQ(freed, expected);
}

// A tree of values keeps its sorted index right through a reset and a refilling by reused nodes.
TEST(QuadTree, AResetTreeOfValuesSortsItsRefillingAsANewOne) {
  QuadTree<int> reused(AABB({50, 50}, {50, 50}), 2, [](const int& n) { return AABB::Pair{double(n % 97), double(n % 89)}; });
  QuadTree<int> fresh(AABB({50, 50}, {50, 50}), 2, [](const int& n) { return AABB::Pair{double(n % 97), double(n % 89)}; });
  for (int n = 0; n < 300; n += 7) ASSERT_TRUE(reused.insert(n));
  std::vector<int> seen;
  reused.visitRangeSorted(AABB({50, 50}, {50, 50}), [&](const int& n) { seen.push_back(n); });
  reused.reset();
  for (int n = 3; n < 200; n += 11) {
    ASSERT_TRUE(reused.insert(n));
    ASSERT_TRUE(fresh.insert(n));
  }
  for (const AABB& range : {AABB({50, 50}, {50, 50}), AABB({20, 20}, {15, 30})}) {
    std::vector<int> a, b;
    reused.visitRangeSorted(range, [&](const int& n) { a.push_back(n); });
    fresh.visitRangeSorted(range, [&](const int& n) { b.push_back(n); });
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, fresh.queryRange(range));
  }
}

}  // namespace
}  // namespace kelmora
