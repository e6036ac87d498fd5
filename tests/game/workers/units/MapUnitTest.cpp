// Map units on the real map and scene graph: headings, the animation direction picked through
// the frame animation, timed steps along a path, and the draw order kept while the camera sees
// the unit.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "game/workers/units/MapUnit.h"
#include "game/workers/units/UnitTestSupport.h"
#include "platform/gfx/Action.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

// Lets a test set path and speed directly and records what the unit reports: how often a path
// ended and which animation and direction were picked.
class TestUnit : public MapUnit {
 public:
  using MapUnit::MapUnit;
  void walk(kelmora::MapPath path) { setPath(std::move(path)); }
  void setSpeed(double s) { _speed = s; }
  // One id names the controller, the layer and the parts_map entry. They must agree, since
  // _refreshAnimation looks the layer up by that id and does nothing for one it does not find.
  void showFigure() {
    _animController = ANIM_CONTROLLER;
    _currentAnimation = "walk";
    Value layer = Value::record({{"frame_animation", "peeps/peep.json"},
                                 {"id", ANIM_CONTROLLER},
                                 {"size", Value::list({96, 76})}});
    loadConfig("unit", Value::record({{"layers", Value::list({layer})},
                                      {"parts_map", Value::record({{ANIM_CONTROLLER, Value::record({{"parts", Value::list({"male_worker"})}})}})}}));
  }
  void _onFinishedPath() override { ++finished; }
  void _onSetAnimation(const std::string& animation, double direction) override { picks.emplace_back(animation, direction); }
  // Gives -1 when there is no timed move, as 0 is a real duration: a step to the cell the unit
  // already stands in.
  double stepDuration() const {
    auto tween = std::dynamic_pointer_cast<kelmora::platform::gfx::Tween>(_walkAction);
    return tween ? tween->duration() : -1;
  }
  int finished = 0;
  std::vector<std::pair<std::string, double>> picks;
};

class MapUnitTest : public test::WalkingTest {
 protected:
  std::shared_ptr<TestUnit> makeUnit() {
    auto unit = std::make_shared<TestUnit>(ground);
    unit->showFigure();
    return unit;
  }
};

TEST_F(MapUnitTest, HeadingsFollowTheScreenConvention) {
  auto unit = makeUnit();
  struct Case {
    double toX, toY, heading;
  };
  // The heading is the angle of start minus goal plus 90, so up is 0 and left is 90. For (100,
  // 100), atan2(-100, -100) is -135, which gives -45: values are not wrapped here. A move of no
  // length has angle 0 and so heads 90.
  for (const Case& c : std::vector<Case>{{0, 100, 0},
                                         {-100, 0, 90},
                                         {0, -100, 180},
                                         {100, 0, 270},
                                         {100, 100, -45},
                                         {-100, -100, 135},
                                         {0, 0, 90}}) {
    unit->_recalculateDirectionAngle(0, 0, c.toX, c.toY);
    EXPECT_NEAR(unit->getDirectionAngle(), c.heading, 1e-9) << c.toX << ", " << c.toY;
  }
}

TEST_F(MapUnitTest, TheFigureShowsTheDirectionNearestToTheHeading) {
  auto unit = makeUnit();
  auto controller = unit->getAnimationController(MapUnit::ANIM_CONTROLLER);
  ASSERT_TRUE(controller);
  struct Case {
    double fromX, fromY, toX, toY, key;
  };
  // Up and to the right is -45 and wraps to 315; 200 lies nearer 180 than 225.
  const double r200 = 110 * 3.14159265358979323846 / 180;  // a vector at 200 - 90 degrees
  // The 200 degree case goes to about (34, -94): atan2(94, -34) is 110, plus 90 is 200. The last
  // goal gives about -2.9, which wraps to 357.1 and must still pick 0 across the seam, not 315.
  for (const Case& c : std::vector<Case>{{0, 0, 100, 100, 315},
                                         {0, 0, -100, 0, 90},
                                         {0, 0, 0, -100, 180},
                                         {0, 0, -std::cos(r200) * 100, -std::sin(r200) * 100, 180},
                                         {0, 0, 5, 100, 0}}) {
    // Picks are cleared for each case, so the size check proves that one refresh reports exactly
    // one pick. What it reports is the chosen key, not the raw heading.
    unit->picks.clear();
    unit->_recalculateDirectionAngle(c.fromX, c.fromY, c.toX, c.toY);
    unit->_refreshAnimation(MapUnit::ANIM_CONTROLLER);
    ASSERT_TRUE(controller->getCurrentAnimation());
    EXPECT_EQ(controller->getCurrentAnimation()->name(), "walk");
    EXPECT_EQ(controller->getCurrentAnimation()->direction(), c.key) << unit->getDirectionAngle();
    ASSERT_EQ(unit->picks.size(), 1u);
    EXPECT_EQ(unit->picks[0], std::make_pair(std::string("walk"), c.key));
  }
  // A layer id the object does not have changes nothing.
  unit->picks.clear();
  unit->_refreshAnimation("muzzle");
  EXPECT_TRUE(unit->picks.empty());
}

TEST_F(MapUnitTest, WalksAPathStepByStepAndFinishesOnce) {
  auto unit = makeUnit();
  unit->setSpeed(1);
  const MapPair start = centre(5, 25);
  unit->prop->setLoc(start.x, start.y);
  unit->walk({index(5, 25), index(6, 25), index(6, 26)});
  const MapPair a = centre(6, 25), b = centre(6, 26);

  std::vector<double> durations;
  std::vector<double> headings;
  int completions = 0;
  // The engine steps first so that a finished move is seen in the same frame. The limit of 400
  // frames, 20 seconds of game time, keeps a unit that never arrives from hanging the test.
  for (int i = 0; i < 400 && unit->finished == 0; ++i) {
    kelmora::Engine::get().step(0.05);
    const auto before = unit->getWalkAction();
    if (unit->_walkNextStep()) ++completions;
    // A changed action marks the start of a new step, the one moment at which its duration and
    // heading are recorded.
    if (unit->getWalkAction() && unit->getWalkAction() != before) {
      durations.push_back(unit->stepDuration());
      headings.push_back(unit->getDirectionAngle());
    }
  }
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(unit->finished, 1);
  EXPECT_FALSE(unit->isWalking());
  EXPECT_EQ(unit->getCurrentPathStep(), 0u);
  ASSERT_EQ(durations.size(), 3u);
  // The first entry is the unit's own cell: a move of length 0.
  EXPECT_EQ(durations[0], 0);
  // At speed 1 a unit covers 100 world units a second, hence the division by 100.
  EXPECT_NEAR(durations[1], std::hypot(a.x - start.x, a.y - start.y) / 100, 1e-9);
  EXPECT_NEAR(durations[2], std::hypot(b.x - a.x, b.y - a.y) / 100, 1e-9);
  EXPECT_NEAR(headings[1], std::atan2(start.y - a.y, start.x - a.x) * 180 / 3.14159265358979323846 + 90, 1e-9);
  EXPECT_NEAR(unit->prop->getLoc().x, b.x, 1e-6);
  EXPECT_NEAR(unit->prop->getLoc().y, b.y, 1e-6);
  // Later calls without a path do nothing.
  EXPECT_FALSE(unit->_walkNextStep());
  EXPECT_EQ(unit->finished, 1);
}

TEST_F(MapUnitTest, AStepLastsItsDistanceOverSpeedTimesAHundred) {
  auto unit = makeUnit();
  unit->setSpeed(2.5);
  const MapPair goal = centre(4, 24);
  // Starting 125 to the left of the goal at speed 2.5, the move takes 125 / 250 = 0.5 seconds and
  // heads right, which is 270.
  unit->prop->setLoc(goal.x - 125, goal.y);
  unit->walk({index(4, 24)});
  EXPECT_FALSE(unit->_walkNextStep());
  EXPECT_DOUBLE_EQ(unit->stepDuration(), 0.5);
  EXPECT_EQ(unit->getDirectionAngle(), 270);

  // While the move runs, a call changes nothing, not even the heading.
  unit->_recalculateDirectionAngle(0, 0, 0, 100);
  const auto action = unit->getWalkAction();
  int frames = 0;
  while (!action->isDone() && frames < 100) {
    EXPECT_FALSE(unit->_walkNextStep());
    EXPECT_EQ(unit->getWalkAction(), action);
    EXPECT_EQ(unit->getDirectionAngle(), 0);
    // The index already points past the step under way, so 1 here means that the only step has
    // been started, not that it is done.
    EXPECT_EQ(unit->getCurrentPathStep(), 1u);
    kelmora::Engine::get().step(0.1);
    ++frames;
  }
  EXPECT_EQ(frames, 5);
  // The end of the timed move does not finish the path by itself: that takes one more call, which
  // finds no step left.
  EXPECT_TRUE(unit->_walkNextStep());
  EXPECT_EQ(unit->finished, 1);
}

TEST_F(MapUnitTest, AnEmptyPathFinishesAtOnceWithoutMoving) {
  auto unit = makeUnit();
  unit->prop->setLoc(10, 20);
  unit->walk({});
  // An empty path still counts as a path and completes with true, unlike a call after the path has
  // ended, which returns false.
  EXPECT_TRUE(unit->_walkNextStep());
  EXPECT_EQ(unit->finished, 1);
  EXPECT_FALSE(unit->getWalkAction());
  EXPECT_EQ(unit->prop->getLoc().x, 10);
  EXPECT_EQ(unit->prop->getLoc().y, 20);
}

TEST_F(MapUnitTest, DrawOrderAndAnimationsFollowTheUnitOnlyWhileTheCameraSeesIt) {
  auto unit = makeUnit();
  auto controller = unit->getAnimationController(MapUnit::ANIM_CONTROLLER);
  unit->_refreshAnimation(MapUnit::ANIM_CONTROLLER);
  unit->prop->setLoc(0, 300);
  unit->update(0.1);
  EXPECT_EQ(unit->getPriority(), map->getYLocPriorityForWorldPos(300));
  EXPECT_NEAR(controller->getTime(), 0.1, 1e-9);

  // Out of sight, update leaves both the priority and the animation time alone, although the unit
  // has moved to y 100.
  camera->answer = false;
  unit->prop->setLoc(0, 100);
  unit->update(0.1);
  EXPECT_EQ(unit->getPriority(), map->getYLocPriorityForWorldPos(300));
  EXPECT_NEAR(controller->getTime(), 0.1, 1e-9);

  camera->answer = true;
  // The first update back in view takes the priority from the current position, so the move made
  // out of sight is caught up with.
  unit->update(0.05);
  EXPECT_EQ(unit->getPriority(), map->getYLocPriorityForWorldPos(100));
  // Lower on the screen draws in front.
  EXPECT_GT(map->getYLocPriorityForWorldPos(100), map->getYLocPriorityForWorldPos(300));
}

}  // namespace
}  // namespace korvane
