// The building animation throttle as the root drives it: the space map's switches and the
// building-animation loop, stepped on the engine's manual clock.
#include "game/core/special/BuildingAnimationController.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/root/GameController.h"
#include "game/root/GameTestSupport.h"
#include "game/space/SpaceMap.h"
#include "kelmora/foundation/system/Steps.h"
#include "platform/core/Engine.h"

namespace korvane::test {
namespace {

using kelmora::Engine;

// A map object that notes the stop and start requests it is given.
class Animated : public Thing {
  KEL_CLASS(Animated, "tests.game.Animated", Thing)
 public:
  using Thing::Thing;
  void stopAnimations(std::optional<double> time) override {
    stops.push_back(time);
    Thing::stopAnimations(time);
  }
  void startAnimations() override {
    ++starts;
    Thing::startAnimations();
  }
  std::vector<std::optional<double>> stops;
  int starts = 0;
};

struct ThrottleTest : GameTest {
  ThrottleTest() {
    // Frame gaps come from the engine's clock, which its frames advance.
    Engine::resetForTest();
    kelmora::Clocks::setWall(wall);
    kelmora::Steps::instance();
    colony();
  }
  BuildingAnimationController& throttle() { return *game().getBuildingAnimationController(); }
  // One second of the building-animation loop whose last frame ran at the rate.
  void second(double fps) {
    Engine::get().step(1 / fps);
    throttle().update(1);
  }
  void stopByFrameRate() {
    for (int i = 0; i < 5; ++i) second(20);
    ASSERT_FALSE(throttle().canPlayAnimation());
  }
};

TEST_F(ThrottleTest, NothingIsMeasuredWhileTheSpaceMapShowsAndClosingItRestartsEverything) {
  auto house = place<Animated>("residence_1", {1, 1});
  for (int i = 0; i < 3; ++i) second(20);
  game().getSpaceMap()->enable();
  for (int i = 0; i < 6; ++i) second(20);
  EXPECT_EQ(throttle().getTimeWindow(), 3) << "the window keeps its value";
  EXPECT_TRUE(throttle().canPlayAnimation());
  game().getSpaceMap()->hide();
  second(20);
  EXPECT_TRUE(throttle().canPlayAnimation()) << "a hide before a battle keeps the stay";
  game().getSpaceMap()->hide(true);
  second(20);
  second(20);
  ASSERT_FALSE(throttle().canPlayAnimation()) << "counting goes on once the space map is gone";

  second(20);
  game().closeSpaceMap();
  EXPECT_TRUE(throttle().canPlayAnimation()) << "even while frames stay slow";
  EXPECT_EQ(throttle().getTimeWindow(), 0);
  EXPECT_EQ(house->starts, 1);
}

TEST_F(ThrottleTest, TheBuildingAnimationLoopSamplesOnceASecond) {
  auto house = place<Animated>("residence_1", {1, 1});
  game().startUpdates();
  Engine::get().stepSeconds(4.5, 1.0 / 20);
  EXPECT_TRUE(throttle().canPlayAnimation());
  EXPECT_EQ(throttle().getTimeWindow(), 4);
  Engine::get().stepSeconds(1, 1.0 / 20);
  EXPECT_FALSE(throttle().canPlayAnimation()) << "five slow seconds through the loop";
  EXPECT_EQ(house->stops.size(), 1u);
  Engine::get().stepSeconds(10, 1.0 / 60);
  EXPECT_TRUE(throttle().canPlayAnimation());
}

}  // namespace
}  // namespace korvane::test
