// Workers walking their task stack on the real map: to the nearest reachable cell around the
// task's building, fulfilling there, waiting between two tasks of one kind, keeping a task whose
// building cannot be reached, parking one cell inside a garage, and jumping to a safe cell when
// they stand off the reached area.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "fakes/TaskSites.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Assert.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

// A frame of a whole binary fraction of a second, so delays count down exactly.
constexpr double kDt = 1.0 / 16;

using test::ParkingGarage;
using test::Site;

class DelayedTask : public test::HeldTask {
 public:
  DelayedTask(const std::shared_ptr<kelmora::MapObject>& building, double delay) : HeldTask(building) {
    _defaultDelay = delay;
  }
  kelmora::Value getStatusText() const override { return Value("Delivering"); }
};

class PeepTaskWalkTest : public test::WalkingTest {
 protected:
  template <typename B = Site>
  std::shared_ptr<B> place(const MapPair& anchor, double w = 2, double h = 2) {
    auto b = std::make_shared<B>(map->getObjectLayer());
    Value rotation = Value::record({{"size", Value::list({w, h})},
                                    {"layers", Value::list({Value::record({{"texture", "x.png"},
                                                                           {"size", Value::list({64, 64})}})})}});
    b->loadConfig("site", Value::record({{"rotations", Value::list({rotation})}}));
    EXPECT_TRUE(map->addMapObject(b, anchor));
    return b;
  }
  void around(Building& b, const Value& cells) {
    if (auto* site = dynamic_cast<Site*>(&b)) site->cells = cells;
    if (auto* garage = dynamic_cast<ParkingGarage*>(&b)) garage->cells = cells;
  }
  Value cellsAround(std::initializer_list<std::pair<MapPair, int>> cells) {
    Value t = Value::table();
    for (const auto& [cell, reachable] : cells) t.set(Value(index(cell.x, cell.y)), reachable);
    return t;
  }
  std::shared_ptr<Peep> worker(const MapPair& cell) {
    auto p = std::make_shared<Peep>(ground, nullptr);
    p->generateIdentity("worker");
    p->loadConfig("worker", Value::record({{"speed", 5}}));
    const MapPair c = centre(cell.x, cell.y);
    p->prop->setLoc(c.x, c.y);
    return p;
  }
  // Frames until done, or a limit.
  int walkUntil(Peep& p, const std::function<bool()>& done, int limit = 400) {
    int frames = 0;
    while (!done() && frames < limit) {
      frame(p, kDt);
      ++frames;
    }
    return frames;
  }
};

TEST_F(PeepTaskWalkTest, AWorkerWalksToTheNearestReachableCellAndFulfilsThere) {
  auto site = place({10, 30});  // covers x 9..10, y 30..31
  site->cells = cellsAround({{{12, 30}, 0}, {{11, 31}, 1}, {{8, 30}, 1}});
  auto p = worker({14, 30});
  auto later = std::make_shared<DelayedTask>(site, 0.5);
  auto first = std::make_shared<DelayedTask>(site, 0.5);
  p->getTasks() = {later, first};
  later->start(p);
  first->start(p);

  frame(*p, kDt);
  EXPECT_EQ(p->getCurrentTask(), first);
  ASSERT_TRUE(p->isWalking());
  EXPECT_EQ(p->getPath()->back(), index(11, 31));
  EXPECT_EQ(p->getStatusText(), "Delivering");

  walkUntil(*p, [&] { return first->getReserved() == 0; });
  EXPECT_EQ(first->getCount(), 0);
  EXPECT_EQ(p->getCellPos(), (MapPair{11, 31}));
  EXPECT_EQ(p->getTasks(), (std::vector<TaskPtr>{later}));
  // The next task of the same kind waits its delay before the worker moves on.
  EXPECT_TRUE(later->isDelayed());
  frame(*p, kDt);
  EXPECT_EQ(p->getCurrentTask(), later);
  const int waited = walkUntil(*p, [&] { return !later->isDelayed(); });
  EXPECT_EQ(waited, 8);
  walkUntil(*p, [&] { return later->getReserved() == 0; });
  EXPECT_TRUE(p->getTasks().empty());
  EXPECT_EQ(p->getStatusText(), "Delivering");
  frame(*p, kDt);
  EXPECT_EQ(p->getStatusText(), "Idling");
}

TEST_F(PeepTaskWalkTest, ATaskWhoseBuildingCannotBeReachedIsKeptAndTriedAgain) {
  auto site = place({10, 30});
  site->cells = cellsAround({{{11, 30}, 0}, {{8, 31}, 0}});
  auto p = worker({14, 30});
  auto task = std::make_shared<DelayedTask>(site, 0);
  p->getTasks() = {task};
  for (int i = 0; i < 3; ++i) {
    frame(*p, kDt);
    EXPECT_EQ(p->getCurrentTask(), task);
    EXPECT_FALSE(p->isWalking());
    EXPECT_EQ(p->getStatusText(), "Delivering");
  }
  site->cells = cellsAround({{{11, 30}, 1}});
  frame(*p, kDt);
  EXPECT_TRUE(p->isWalking());
}

TEST_F(PeepTaskWalkTest, AWalkToAGarageEndsOneCellInsideButTheCachedPathDoesNot) {
  auto garage = place<ParkingGarage>({10, 30});
  garage->cells = cellsAround({{{11, 30}, 1}});
  auto p = worker({15, 30});
  auto task = std::make_shared<DelayedTask>(garage, 0);
  p->getTasks() = {task};
  task->start(p);
  frame(*p, kDt);
  ASSERT_TRUE(p->isWalking());
  EXPECT_EQ(p->getPath()->back(), index(9, 31));
  EXPECT_EQ(p->getPath()->at(p->getPath()->size() - 2), index(11, 30));
  auto cached = pathCache->getPath(Value(index(15, 30)), Value(index(11, 30)));
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->back(), index(11, 30));
  EXPECT_EQ(cached->size() + 1, p->getPath()->size());
  walkUntil(*p, [&] { return task->getReserved() == 0; });
  EXPECT_EQ(p->getCellPos(), (MapPair{9, 31}));
}

TEST_F(PeepTaskWalkTest, AWorkerOffTheReachedAreaJumpsNextToItsHomeBeforeSearching) {
  auto home = place({10, 30});
  home->randomCell = MapPair{11, 31};
  auto p = worker({16, 40});
  p->setResidence(home);
  ground->unreached.insert(index(16, 40));
  auto path = p->_createPathTo({12, 33});
  EXPECT_EQ(p->getCellPos(), (MapPair{11, 31}));
  ASSERT_TRUE(path);
  EXPECT_EQ(path->front(), index(11, 31));
  // Without a home cell or a main warehouse the worker stays (the assertion is off here).
  kelmora::Assertions::installSwitch();
  home->randomCell.reset();
  ground->unreached.insert(index(11, 31));
  p->checkStuck();
  EXPECT_EQ(p->getCellPos(), (MapPair{11, 31}));
}

}  // namespace
}  // namespace korvane
