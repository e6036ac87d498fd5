// The map's draw order: y-based priorities, the graph passes over objects and cells, queued
// passes sliced over frames, and cell priorities made on demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kelmora/map/CellPrioritySetter.h"
#include "kelmora/map/MapTestSupport.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/foundation/tools/Graph.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"

using namespace kelmora;
using ZA = Map::ZOrderAlgorithm;

namespace {

// Every reading moves the device clock past a slice, so every yield point of a sliced pass
// gives up the frame.
class TickingClock : public Clock {
 public:
  double now() const override { return t += 0.02; }
  mutable double t = 0;
};

// A block that records every priority it is given, and in which order the blocks were given one.
class CountedBlock : public test::Block {
 public:
  CountedBlock(std::string id, MapPair size, std::vector<const CountedBlock*>& log)
      : Block(std::move(id), size), log_(log) {}
  void setPriority(double priority, bool) override {
    priorities.push_back(priority);
    log_.push_back(this);
  }
  std::vector<double> priorities;

 private:
  std::vector<const CountedBlock*>& log_;
};

}  // namespace

TEST(MapDrawOrder, TheYLocPassOrdersEveryObjectOnTheMapOnceInTheOrderTheObjectMapMeetsThem) {
  // Objects on the first and the last tile, runs of neighbouring tiles, large footprints, cells
  // off the grid, and one without a footprint (the object map never meets it): each object the
  // map holds gets its priority once, ordered by its first tile, then by its first index off the
  // grid. 7 x 13 tiles: the last tiles do not fill a run of eight.
  test::OrderMap map(ZA::YLoc);
  map.grid(7, 13);
  std::vector<const CountedBlock*> log;
  std::vector<std::shared_ptr<CountedBlock>> blocks;
  auto place = [&](double w, double h, const MapPair& at) {
    auto b = std::make_shared<CountedBlock>("b" + std::to_string(blocks.size()), MapPair{w, h}, log);
    ASSERT_TRUE(map.addMapObject(b, at, true, true)) << at.x << "," << at.y;
    blocks.push_back(b);
  };
  place(1, 1, map.getGridToCellCoords(7, 13));
  place(1, 1, map.getGridToCellCoords(1, 1));
  for (int gx = 1; gx <= 7; ++gx) place(1, 1, map.getGridToCellCoords(gx, 6));
  place(1, 1, map.getGridToCellCoords(6, 13));
  place(2, 3, map.getGridToCellCoords(4, 9));
  place(3, 2, map.getGridToCellCoords(3, 2));
  place(1, 1, {40, 2});
  place(2, 2, {-30, -4});
  place(0, 0, map.getGridToCellCoords(2, 11));

  // Where the object map first meets each block: its lowest tile slot, else its lowest index.
  struct Met {
    bool onGrid;
    MapIndex at;
    const CountedBlock* block;
  };
  std::vector<Met> expected;
  for (const auto& b : blocks) {
    bool onGrid = false, any = false;
    MapIndex first = 0;
    for (const MapPair& c : map.getCellIndices(b->getCellPos(), b->getCellSize())) {
      const MapIndex index = map.getObjectMapIndexFromCell(c);
      const std::int64_t slot = map.getTileSlot(index);
      const bool tile = slot >= 0;
      const MapIndex key = tile ? slot : index;
      if (!any || (tile && !onGrid) || (tile == onGrid && key < first)) {
        first = key;
        onGrid = tile;
      }
      any = true;
    }
    if (any) expected.push_back({onGrid, first, b.get()});
  }
  std::sort(expected.begin(), expected.end(), [](const Met& a, const Met& b) {
    if (a.onGrid != b.onGrid) return a.onGrid;
    return a.at < b.at;
  });
  ASSERT_EQ(expected.size(), blocks.size() - 1);

  for (const auto& b : blocks) b->priorities.clear();
  log.clear();
  map.recalculateZOrder();
  ASSERT_EQ(log.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(log[i], expected[i].block) << "place " << i;
    ASSERT_EQ(expected[i].block->priorities.size(), 1u);
    EXPECT_EQ(expected[i].block->priorities[0], map._getYLocPriorityForObject(*expected[i].block));
  }
  EXPECT_TRUE(blocks.back()->priorities.empty());
}

TEST(MapDrawOrder, YLocPriorityIsFullHeightMinusTheCentre) {
  auto layer = test::layer();
  test::OrderMap map(ZA::YLoc);
  map.grid(128, 128);
  EXPECT_EQ(map.getFullSize().y, 128.0 * 128);
  EXPECT_EQ(map.getYLocPriorityForWorldPos(500), 128.0 * 128 - 500);
  auto back = test::mapObject(layer, "back", 2, 2);
  auto front = test::mapObject(layer, "front");
  ASSERT_TRUE(map.addMapObject(back, {20, 30}));
  ASSERT_TRUE(map.addMapObject(front, {20, 10}));
  const double centreY = map.getWorldPosFromCell(back->getCenterCellPos()).y;
  EXPECT_EQ(back->getPriority(), 128.0 * 128 - centreY);
  EXPECT_GT(front->getPriority(), back->getPriority());  // lower on the screen covers
  EXPECT_EQ(map.getObjectPriority(*front), 128.0 * 128 - front->prop->getLoc().y);

  back->prop->setPriority(0);
  map.setYLocBasePriority(1000);
  map.recalculateZOrder();
  EXPECT_EQ(back->getPriority(), 128.0 * 128 - centreY + 1000);
  EXPECT_EQ(map.getZOrderStatus(), Map::ZOrderStatus::Idle);
  EXPECT_EQ(map.getHighestPriority(), 0);
  EXPECT_FALSE(map.getCellPriority({1, 1}));
}

TEST(MapDrawOrder, GraphPassPutsObjectsBehindFirst) {
  for (ZA algorithm : {ZA::None, ZA::DynamicCells, ZA::CellPrioritySetters}) {
    auto layer = test::layer();
    test::OrderMap map(algorithm);
    map.grid(8, 16);
    auto a = test::mapObject(layer, "A");
    auto b = test::mapObject(layer, "B");
    auto far = test::mapObject(layer, "far");
    // Placed front first, so only the behind test can order them.
    ASSERT_TRUE(map.addMapObject(b, {3, 4}));
    ASSERT_TRUE(map.addMapObject(a, {3, 5}));
    ASSERT_TRUE(map.addMapObject(far, {-2, 14}));
    EXPECT_TRUE(map._isABehindB(*a, *b));
    EXPECT_FALSE(map._isABehindB(*b, *a));
    map.recalculateZOrder();
    EXPECT_LT(a->getPriority(), b->getPriority()) << int(algorithm);
    EXPECT_EQ(map.getZOrderStatus(), Map::ZOrderStatus::Idle);
    double n = 3;
    if (algorithm == ZA::CellPrioritySetters) n += 8 * 16;
    EXPECT_EQ(map.getHighestPriority(), map.getBackgroundGridFinalPriority() + 264 + 64 * n);
    EXPECT_GE(a->getPriority(), 264);
  }
}

TEST(MapDrawOrder, BehindTestGrowsTheFootprintByTheVerticalSize) {
  auto layer = test::layer();
  test::OrderMap map(ZA::None);
  map.grid(8, 16);
  struct Case {
    MapPair a, b;
    double vertical;
    bool behind;
  };
  const Case cases[] = {
      {{3, 5}, {3, 4}, 5, true},
      {{3, 9}, {3, 4}, 5, true},   // ay <= by + v
      {{3, 10}, {3, 4}, 5, false},
      {{3, 4}, {3, 5}, 5, false},  // in front
      {{-2, 4}, {3, 4}, 5, true},  // ax >= bx - v
      {{-3, 4}, {3, 4}, 5, false},
      {{3, 5}, {3, 4}, 0, false},
  };
  for (const Case& c : cases) {
    auto a = test::mapObject(layer, "a");
    auto b = test::mapObject(layer, "b", 1, 1, c.vertical);
    a->setCellPos(c.a);
    b->setCellPos(c.b);
    EXPECT_EQ(map._isABehindB(*a, *b), c.behind) << c.a.x << "," << c.a.y << " v" << c.vertical;
  }
}

TEST(MapDrawOrder, CellSettersOrderCellsAroundObjects) {
  auto layer = test::layer();
  test::OrderMap map(ZA::CellPrioritySetters);
  map.grid(6, 12);
  auto o = test::mapObject(layer, "o", 2, 2);
  ASSERT_TRUE(map.addMapObject(o, {2, 6}));
  map.recalculateZOrder();
  for (MapPair c : {MapPair{2, 5}, MapPair{0, 8}, MapPair{2, 6}, MapPair{1, 7}}) ASSERT_TRUE(map.getCellPriority(c));
  // A free cell in front of the object is drawn after it, one behind it before.
  EXPECT_GT(*map.getCellPriority({2, 5}), o->getPriority());
  EXPECT_LT(*map.getCellPriority({0, 8}), o->getPriority());
  // Footprint cells on the front edges come after the object, the others before.
  EXPECT_GT(*map.getCellPriority({2, 6}), o->getPriority());
  EXPECT_LT(*map.getCellPriority({1, 7}), o->getPriority());
  auto* setter = map.getCellPrioritySetter({2, 5});
  ASSERT_TRUE(setter);
  EXPECT_EQ(setter->getPriority(), *map.getCellPriority({2, 5}));
  // A second pass keeps the setters.
  map.recalculateZOrder();
  EXPECT_EQ(map.getCellPrioritySetter({2, 5}), setter);
  // One cell on its own: one above the object in front of it, else 30.
  map._generateCellPriority({1, 7});
  EXPECT_EQ(map.getCellPrioritySetter({1, 7})->getPriority(), o->getPriority() + 1);
  map._generateCellPriority({0, 10});
  EXPECT_EQ(map.getCellPrioritySetter({0, 10})->getPriority(), 30);
}

TEST(MapDrawOrder, SetterFilterAndDebugLabels) {
  auto layer = test::layer();
  test::OrderMap map(ZA::CellPrioritySetters);
  map.grid(4, 4);
  map.setCellPrioritySetterFilter([](const MapPair& g) { return g.y == 1; });
  CellPrioritySetter::DEBUG_MODE = true;
  map.initCellPrioritySetters();
  CellPrioritySetter::DEBUG_MODE = false;
  auto* first = map.getCellPrioritySetter(map.getGridToCellCoords(1, 1));
  ASSERT_TRUE(first);
  EXPECT_FALSE(map.getCellPrioritySetter(map.getGridToCellCoords(1, 2)));
  ASSERT_TRUE(first->getTextBox());
  EXPECT_EQ(first->getTextBox()->getColor().r, 1);  // red while still 0
  EXPECT_EQ(first->getTextBox()->getColor().g, 0);
  CellPrioritySetter::DEBUG_MODE = true;
  first->setPriority(300);
  CellPrioritySetter::DEBUG_MODE = false;
  EXPECT_EQ(first->getTextBox()->text(), "300");
  EXPECT_EQ(first->getTextBox()->getColor().g, 1);
}

TEST(MapDrawOrder, DynamicCellsComputePrioritiesOnDemand) {
  auto layer = test::layer();
  test::OrderMap map(ZA::DynamicCells);
  map.grid(8, 16);
  auto o = test::mapObject(layer, "o");
  ASSERT_TRUE(map.addMapObject(o, {4, 4}));
  map.recalculateZOrder();
  const double base = map.getBackgroundGridFinalPriority();
  EXPECT_EQ(*map.getCellPriority({0, 10}), base + 136);
  // (3, 5): the object stands on its front neighbour (x + 1, y - 1).
  EXPECT_EQ(*map.getCellPriority({3, 5}), o->getPriority() + 64);
  o->prop->setPriority(5000);
  EXPECT_EQ(*map.getCellPriority({3, 5}), o->getPriority() - 5000 + 264 + 64);  // kept until the next pass
  map.recalculateZOrder();
  EXPECT_EQ(*map.getCellPriority({3, 5}), o->getPriority() + 64);
}

TEST(MapDrawOrder, RequestsBeforeTheGridAreIgnored) {
  test::OrderMap map(ZA::None);
  map.recalculateZOrder();
  EXPECT_FALSE(map.getZOrderStatus());
  EXPECT_EQ(map.getHighestPriority(), 0);
}

TEST(MapDrawOrder, RequestsDuringASlicedPassQueueExactlyOneMore) {
  auto layer = test::layer();
  test::OrderMap map(ZA::None);
  map.grid(8, 16);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(map.addMapObject(test::mapObject(layer, "o"), {double(i), double(i)}));
  auto clock = std::make_shared<TickingClock>();
  Clocks::setDevice(clock);
  int passes = 0;
  Engine::startTask([&] {
    map.recalculateZOrder(true);
    ++passes;
  });
  Engine::get().step(0.016);
  ASSERT_EQ(map.getZOrderStatus(), Map::ZOrderStatus::Calculating);
  map.recalculateZOrder();
  EXPECT_EQ(map.getZOrderStatus(), Map::ZOrderStatus::Queued);
  map.recalculateZOrder();
  EXPECT_EQ(map.getZOrderStatus(), Map::ZOrderStatus::Queued);
  std::vector<Map::ZOrderStatus> seen;
  for (int i = 0; i < 400 && !(passes == 1 && map.getZOrderStatus() == Map::ZOrderStatus::Idle && seen.size() > 1); ++i) {
    Engine::get().step(0.016);
    seen.push_back(*map.getZOrderStatus());
  }
  EXPECT_EQ(passes, 1);
  // The queued pass ran in its own task: the status went back to Calculating once more.
  EXPECT_NE(std::find(seen.begin(), seen.end(), Map::ZOrderStatus::Calculating), seen.end());
  for (int i = 0; i < 400; ++i) Engine::get().step(0.016);
  EXPECT_EQ(map.getZOrderStatus(), Map::ZOrderStatus::Idle);
}

TEST(MapDrawOrder, RemovedObjectsLeaveTheGraph) {
  auto layer = test::layer();
  test::OrderMap map(ZA::None);
  map.grid(8, 16);
  auto a = test::mapObject(layer, "a");
  ASSERT_TRUE(map.addMapObject(a, {2, 2}));
  EXPECT_EQ(map.getObjectGraph()->getNodes().len(), 1u);
  ASSERT_TRUE(map.removeMapObject(a));
  EXPECT_EQ(map.getObjectGraph()->getNodes().len(), 0u);
}

TEST(MapDrawOrder, TheGraphHoldsThePlacedObjectsInOrderWhenEverItIsAskedFor) {
  // Under every algorithm, asked for early or only at the end (the y-based order makes it only
  // when asked): the placed objects in the order they were placed, re-placed ones last.
  struct Case {
    ZA algorithm;
    bool askEarly;
  };
  for (const Case& c : {Case{ZA::None, false}, Case{ZA::YLoc, false}, Case{ZA::YLoc, true}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.algorithm) << (c.askEarly ? " early" : " late"));
    auto layer = test::layer();
    test::OrderMap map(c.algorithm);
    map.grid(8, 16);
    if (c.askEarly) {
      EXPECT_EQ(map.getObjectGraph(), nullptr);
    }
    auto a = test::mapObject(layer, "a");
    auto b = test::mapObject(layer, "b");
    auto d = test::mapObject(layer, "d");
    ASSERT_TRUE(map.addMapObject(a, {2, 2}));
    ASSERT_TRUE(map.addMapObject(b, {4, 4}));
    if (c.askEarly) {
      EXPECT_EQ(map.getObjectGraph()->getNodes().len(), 2u);
    }
    ASSERT_TRUE(map.addMapObject(d, {6, 6}));
    ASSERT_TRUE(map.removeMapObject(a));
    ASSERT_TRUE(map.addMapObject(a, {2, 3}));
    ASSERT_TRUE(map.removeMapObject(d));
    const auto& graph = map.getObjectGraph();
    ASSERT_NE(graph, nullptr);
    const Value nodes = graph->getNodes();
    ASSERT_EQ(nodes.len(), 2u);
    EXPECT_EQ(nodes[1].asObject().get(), b.get());
    EXPECT_EQ(nodes[2].asObject().get(), a.get());
    EXPECT_TRUE(graph->getNode(Value(std::static_pointer_cast<Object>(a))).isTable());
    // Kept from then on.
    ASSERT_TRUE(map.removeMapObject(b));
    EXPECT_EQ(graph->getNodes().len(), 1u);
  }
}

TEST(MapDrawOrder, AnObjectWithoutARootStopsThePriorityPass) {
  auto layer = test::layer();
  test::OrderMap map(ZA::None);
  map.grid(8, 16);
  auto a = test::mapObject(layer, "a");
  ASSERT_TRUE(map.addMapObject(a, {2, 2}));
  a->destroy();
  map.recalculateZOrder();
  EXPECT_EQ(map.getHighestPriority(), map.getBackgroundGridFinalPriority() + 264);
  EXPECT_EQ(map.getZOrderStatus(), Map::ZOrderStatus::Idle);
}

TEST(MapDrawOrder, ObjectsRemovedAndDestroyedDuringASlicedPassAreLeftOut) {
  // Whatever slice the removal falls in, the pass orders the objects still on the map.
  for (int removeAfter = 1; removeAfter <= 40; ++removeAfter) {
    auto layer = test::layer();
    test::OrderMap map(ZA::None);
    map.grid(8, 16);
    std::vector<std::shared_ptr<MapObject>> objects;
    for (int i = 0; i < 4; ++i) {
      objects.push_back(test::mapObject(layer, "o" + std::to_string(i)));
      ASSERT_TRUE(map.addMapObject(objects.back(), {3, 2.0 + i}));
    }
    for (const auto& o : objects) o->setPriority(-1000);  // what a pass that misses them leaves
    Clocks::setDevice(std::make_shared<TickingClock>());
    bool done = false;
    Engine::startTask([&] {
      map.recalculateZOrder(true);
      done = true;
    });
    for (int i = 0; i < removeAfter && !done; ++i) Engine::get().step(0.016);
    const bool removedDuringPass = !done;
    ASSERT_TRUE(map.removeMapObject(objects[1]));
    objects[1]->destroy();
    for (int i = 0; i < 400 && !done; ++i) Engine::get().step(0.016);
    ASSERT_TRUE(done);
    if (!removedDuringPass) break;
    for (int i : {0, 2, 3}) EXPECT_GE(objects[i]->getPriority(), 264) << removeAfter;
  }
}

TEST(MapDrawOrder, ARequestDuringTheQueuedPassQueuesOneMoreAgain) {
  auto layer = test::layer();
  test::OrderMap map(ZA::None);
  map.grid(8, 16);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(map.addMapObject(test::mapObject(layer, "o"), {double(i), double(i)}));
  Clocks::setDevice(std::make_shared<TickingClock>());
  Engine::startTask([&] { map.recalculateZOrder(true); });
  Engine::get().step(0.016);
  ASSERT_EQ(map.getZOrderStatus(), Map::ZOrderStatus::Calculating);
  // Queued stays until the running pass ends; Calculating after it is the queued pass, which a
  // new request queues once more.
  for (int round = 0; round < 2; ++round) {
    map.recalculateZOrder();
    ASSERT_EQ(map.getZOrderStatus(), Map::ZOrderStatus::Queued) << round;
    for (int i = 0; i < 400 && map.getZOrderStatus() == Map::ZOrderStatus::Queued; ++i) Engine::get().step(0.016);
    ASSERT_EQ(map.getZOrderStatus(), Map::ZOrderStatus::Calculating) << round;
  }
  for (int i = 0; i < 400; ++i) Engine::get().step(0.016);
  EXPECT_EQ(map.getZOrderStatus(), Map::ZOrderStatus::Idle);
}
