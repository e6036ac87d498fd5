// The colony map controller's touch routing, driven through the touch service's chain with the
// map controller before a camera that takes whatever reaches it.
#include "game/colony/MapController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/touches/TouchInputService.h"

namespace korvane {
namespace {

using kelmora::Touch;
using kelmora::TouchInputService;
using kelmora::Value;

// The last receiver of the chain: notes every event that reaches it.
struct Camera : kelmora::TouchReceiver {
  bool handleTouch(const std::shared_ptr<Touch>& touch) override {
    seen.push_back(touch->getType());
    return true;
  }
  std::vector<int> seen;
};

struct MapControllerTest : ::testing::Test {
  std::shared_ptr<MapController> controller = std::make_shared<MapController>();
  std::shared_ptr<Camera> camera = std::make_shared<Camera>();
  TouchInputService& touches = TouchInputService::instance();

  MapControllerTest() {
    // A record the placement can make its preview of.
    kelmora::config().set("buildings", kelmora::Value::record({{"warehouse", kelmora::Value::record({{"rotations",
        kelmora::Value::list({kelmora::Value::record({{"size", kelmora::Value::list({2, 2})}, {"layers", kelmora::Value::table()}})})}})}}));
    touches.addTouchReceiver(controller);
    touches.addTouchReceiver(camera);
  }
  void down(int finger, double x = 400, double y = 300) { touches.onTouch(Touch::TYPE::Down, finger, {x, y}); }
  void move(int finger, double x, double y = 300) { touches.onTouch(Touch::TYPE::Move, finger, {x, y}); }
  void up(int finger, double x, double y = 300) { touches.onTouch(Touch::TYPE::Up, finger, {x, y}); }
  void clearCalls() {
    for (CallLog* log : logs()) log->clearCalls();
    camera->seen.clear();
  }
  std::vector<CallLog*> logs() {
    return {controller->getBuildingBuyer().get(), controller->getRoadDesigner().get(), controller->getBattleUI().get(),
            controller->getMiscSelector().get(), controller->getBuildingSelector().get()};
  }
  // What the tools were asked, "tool:operation" in the order of the tools' ranks.
  std::vector<std::string> asked() {
    static const char* names[] = {"buyer", "designer", "battle", "misc", "selector"};
    std::vector<std::string> out;
    auto all = logs();
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (const auto& op : all[i]->operations()) {
        if (op == "handleTouch" || op == "cantHandleTouch") out.push_back(std::string(names[i]) + ":" + op);
      }
    }
    return out;
  }
};

TEST_F(MapControllerTest, ASingleFingerGoesToExactlyOneToolInRankOrder) {
  using Asked = std::vector<std::string>;
  struct Case {
    const char* name;
    bool buying, designing, battle;
    double travel;  // along x before the release, in pixels (the tap distance is 78 at 800 wide)
    Asked asked;    // by the release
    bool consumed;  // the release never reaches the camera
  };
  const Case cases[] = {
      {"a tap offered to both selectors", false, false, false, 10, {"misc:handleTouch", "selector:handleTouch"}, false},
      {"a drag pans the camera", false, false, false, 200, {"selector:cantHandleTouch"}, false},
      {"just within the tap distance", false, false, false, 78, {"misc:handleTouch", "selector:handleTouch"}, false},
      {"just beyond it", false, false, false, 79, {"selector:cantHandleTouch"}, false},
      // A finger that is not on the preview is left to the camera.
      {"placing: the buyer alone", true, false, false, 10, {"buyer:handleTouch"}, false},
      {"placing: a drag beside the preview", true, false, false, 200, {"buyer:handleTouch"}, false},
      // The controller's map has no cells that take roads: the designer passes the touch on.
      {"designing a road", false, true, false, 10, {"designer:handleTouch"}, false},
      {"a battle takes the tap and keeps it from the selectors", false, false, true, 10, {"battle:handleTouch"}, false},
      {"placing outranks the road and the battle", true, true, true, 10, {"buyer:handleTouch"}, false},
      {"the road outranks the battle", false, true, true, 200, {"designer:handleTouch"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.buying) controller->getBuildingBuyer()->start("warehouse");
    if (c.designing) controller->getRoadDesigner()->start("road_basic");
    if (c.battle) controller->getBattleUI()->start(nullptr);
    down(1);
    move(1, 400 + c.travel);
    clearCalls();
    up(1, 400 + c.travel);
    EXPECT_EQ(asked(), c.asked);
    EXPECT_EQ(camera->seen.empty(), c.consumed);
    controller->getBuildingBuyer()->abort();
    controller->getRoadDesigner()->finish();
    controller->getBattleUI()->finish(false);
  }
}

TEST_F(MapControllerTest, TheFirstSingleFingerEventAfterAPinchIsSwallowed) {
  down(1);
  down(2, 500, 300);
  move(1, 380);
  up(2, 520);
  EXPECT_TRUE(asked() == std::vector<std::string>({"misc:handleTouch", "selector:handleTouch"}))
      << "only the first finger's down was routed";
  EXPECT_EQ(camera->seen.size(), 4u) << "every event of the pinch reached the camera";

  clearCalls();
  move(1, 378);
  EXPECT_TRUE(asked().empty()) << "the first event with one finger down again reaches no tool";
  EXPECT_EQ(camera->seen.size(), 1u) << "and is not consumed";

  clearCalls();
  up(1, 378);
  EXPECT_EQ(asked(), std::vector<std::string>({"misc:handleTouch", "selector:handleTouch"}))
      << "the next one is routed again, a tap (22 px travelled)";
}

TEST_F(MapControllerTest, AGestureThatStartsOnABuildingAndDragsAwayNeverSelects) {
  down(1);
  EXPECT_EQ(asked(), std::vector<std::string>({"misc:handleTouch", "selector:handleTouch"}));
  for (double x : {430.0, 470.0, 520.0, 600.0}) move(1, x);
  up(1, 600);
  EXPECT_EQ(controller->getBuildingSelector()->count("handleTouch"), 3u) << "the down and the moves within 78 px";
  EXPECT_EQ(controller->getBuildingSelector()->count("cantHandleTouch"), 3u) << "the moves past 78 px and the release";
  EXPECT_EQ(camera->seen.size(), 6u) << "the camera pans through all of it";
}

TEST_F(MapControllerTest, TheRendererDrawsTheBackgroundBelowTheMapLayersTheCameraMoves) {
  auto layers = controller->getLayers();
  auto mapLayers = controller->getMapLayers();
  ASSERT_EQ(layers.size(), mapLayers.size() + 1);
  EXPECT_EQ(layers.front(), controller->getBgLayer());
  EXPECT_EQ(std::vector(layers.begin() + 1, layers.end()), mapLayers);
  EXPECT_EQ(controller->getBuildingBuyer()->getMap(), controller->getMap());
  EXPECT_EQ(controller->getBuildingDestroyer()->getMap(), controller->getMap());
  EXPECT_EQ(controller->getRoadDesigner()->getMap(), controller->getMap());
}

}  // namespace
}  // namespace korvane
