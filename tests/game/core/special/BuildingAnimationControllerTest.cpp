// The building animation throttle: one frame-time sample a second, stepped on the engine's manual
// clock, against recording map objects of the real registry.
#include "game/core/special/BuildingAnimationController.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/CoreTestSupport.h"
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

struct ThrottleTest : WorldTest {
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

TEST_F(ThrottleTest, SlowSecondsStopAndFastSecondsStartTheAnimationsThroughACountingWindow) {
  struct Case {
    const char* name;
    std::vector<double> fps;  // the rate of the sampled frame, one a second
    std::vector<double> window;
    std::string playing;  // after each second: + playing, - stopped
  };
  const Case cases[] = {
      {"a steady 30 frames a second changes nothing", {30, 30, 30, 30, 30, 30, 30, 30}, {0, 0, 0, 0, 0, 0, 0, 0},
       "++++++++"},
      {"one fast second delays the stop", {20, 20, 20, 20, 60, 20, 20}, {1, 2, 3, 4, 3, 4, 0}, "++++++-"},
      {"five fast seconds start them again; a rate between counts down",
       {20, 20, 20, 20, 20, 60, 60, 30, 60, 60, 60, 60},
       {1, 2, 3, 4, 0, 1, 2, 1, 2, 3, 4, 0},
       "++++-------+"},
      {"slow seconds while stopped count down, never below 0", {20, 20, 20, 20, 20, 20, 60, 20, 20},
       {1, 2, 3, 4, 0, 0, 1, 0, 0}, "++++-----"},
      {"26 frames a second is slow, 28 and 34 neither, 36 fast", {26, 26, 28, 26, 34, 26, 26, 26, 26, 36, 34, 36},
       {1, 2, 1, 2, 1, 2, 3, 4, 0, 1, 0, 1}, "++++++++----"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    throttle()._enableAnimations();
    std::vector<double> window;
    std::string playing;
    for (double fps : c.fps) {
      second(fps);
      window.push_back(throttle().getTimeWindow());
      playing += throttle().canPlayAnimation() ? '+' : '-';
    }
    EXPECT_EQ(window, c.window);
    EXPECT_EQ(playing, c.playing);
  }
}

TEST_F(ThrottleTest, StoppingReachesEveryRegisteredObjectButTheHangarAndStartingReachesAll) {
  auto house = place<Animated>("residence_1", {1, 1});
  auto hangar = place<Animated>("hangar", {4, 4});
  auto mine = place<Animated>("mine_iron", {8, 8});
  stopByFrameRate();
  EXPECT_EQ(house->stops, (std::vector<std::optional<double>>{0.0})) << "stopped at time 0";
  EXPECT_EQ(mine->stops.size(), 1u);
  EXPECT_TRUE(hangar->stops.empty()) << "the hangar keeps animating";

  auto late = place<Animated>("garage", {12, 12});
  for (int i = 0; i < 3; ++i) second(20);
  EXPECT_TRUE(late->stops.empty()) << "an object added while stopped is left to its own checks";

  for (int i = 0; i < 5; ++i) second(60);
  EXPECT_TRUE(throttle().canPlayAnimation());
  for (const auto& object : {house, hangar, mine, late}) EXPECT_EQ(object->starts, 1) << object->getId().toString();
}

}  // namespace
}  // namespace korvane::test
