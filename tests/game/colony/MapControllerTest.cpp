// The colony map controller's touch routing, driven through the touch service's chain with the
// map controller before a camera that takes whatever reaches it. Which tool a gesture went to is
// read from what the tools did with it: the crate under the finger opened, the large building
// whose box of cells the finger is on selected or pressed, the placement's preview grabbed, a road
// drawn.
#include "game/colony/MapController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeBuildings.h"
#include "game/colony/ColonyTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Touch;
using kelmora::TouchInputService;
using kelmora::Value;
using T = BuildingMap::TILES;

// The last receiver of the chain: notes every event that reaches it.
struct Camera : kelmora::TouchReceiver {
  bool handleTouch(const std::shared_ptr<Touch>& touch) override {
    seen.push_back(touch->getType());
    return true;
  }
  std::vector<int> seen;
};

struct MapControllerTest : test::ColonyTest {
  std::shared_ptr<MapController> controller = std::make_shared<MapController>();
  std::shared_ptr<BuildingMap> map = controller->getMap();
  std::shared_ptr<Camera> camera = std::make_shared<Camera>();
  TouchInputService& touches = TouchInputService::instance();
  // A large building whose box of cells holds every point the fingers go down and lift at on
  // the middle row of the screen.
  std::shared_ptr<fakes::FakeBoxedBuilding> hangar;

  MapControllerTest() {
    // A record the placement can make its preview of, with a picture to grab.
    const Value picture = Value::record({{"texture", "debug.png"}, {"size", Value::list({256, 192})}});
    kelmora::config().set("buildings", Value::record({{"warehouse", Value::record({{"rotations", Value::list({Value::record(
                                           {{"size", Value::list({2, 2})}, {"layers", Value::list({picture})}})})}})}}));
    // Ground that takes buildings and roads everywhere; the screen's middle over the grid's.
    map->initMapObjectGrid({}, {40, 40}, {128, 96}, kelmora::MapBox{{0, 20}, {80, 80}}, 5, T::Buildable);
    map->initGrid();
    game().setMapController(controller);
    const auto& layer = map->getObjectLayer();
    layer->setViewport(kelmora::platform::gfx::Viewport::pixels(800, 600));
    auto view = std::make_shared<kelmora::platform::gfx::Camera>();
    const auto middle = map->getWorldPosFromCell(map->getGridToCellCoords(20, 20));
    view->setLoc(middle.x, middle.y);
    layer->setCamera(view);
    const MapPair from = cellAt(400, 300), to = cellAt(600, 300);
    hangar = std::make_shared<fakes::FakeBoxedBuilding>(
        "hangar", map->getGridToCellCoords(20, 20),
        FakeSelectable::CellBox{{{std::min(from.x, to.x) - 1, std::max(from.x, to.x) + 1},
                                 {std::min(from.y, to.y) - 1, std::max(from.y, to.y) + 1}}});
    controller->getBuildingSelector()->addFakeObject(hangar);
    touches.addTouchReceiver(controller);
    touches.addTouchReceiver(camera);
  }
  void down(int finger, double x = 400, double y = 300) { touches.onTouch(Touch::TYPE::Down, finger, {x, y}); }
  void move(int finger, double x, double y = 300) { touches.onTouch(Touch::TYPE::Move, finger, {x, y}); }
  void up(int finger, double x, double y = 300) { touches.onTouch(Touch::TYPE::Up, finger, {x, y}); }
  // The world point and the cell under a point of the screen.
  MapPair worldAt(double x, double y) {
    const auto world = Touch(Value(0), kelmora::TouchPoint{x, y}, Touch::TYPE::Down).getWorldPosition(map->getObjectLayer(), true);
    return {world.x, world.y};
  }
  MapPair cellAt(double x, double y) { return map->getCellPosFromWorld(worldAt(x, y)); }
  bool selected() { return controller->getBuildingSelector()->getSelected() == hangar; }
  bool pressed() { return controller->getBuildingSelector()->getPressedObject() == hangar; }
  void setKind(const MapPair& cell, int kind) {
    const MapPair g = map->getCellToGridCoords(cell.x, cell.y);
    map->setObjectGridValue(g.x, g.y, kind, true);
  }
};

TEST_F(MapControllerTest, ASingleFingerGoesToExactlyOneToolInRankOrder) {
  struct Case {
    const char* name;
    bool buying, designing, battle;
    double travel;     // along x before the release, in pixels (the tap distance is 78 at 800 wide)
    bool crate;        // a crate lies where the finger lifts
    bool onPreview;    // the finger goes down on the placement's preview, else it stands far off
    bool roadGround;   // the cell the finger goes down on takes roads
    const char* took;  // the tool that acted on the gesture, "" for none: then the camera has it all
  };
  const Case cases[] = {
      {"a tap goes to the misc selector first", false, false, false, 10, true, false, true, "misc"},
      {"a tap it does not take goes to the building selector", false, false, false, 10, false, false, true, "selector"},
      {"a drag pans the camera", false, false, false, 200, true, false, true, ""},
      {"a drag that ends on no crate selects nothing either", false, false, false, 200, false, false, true, ""},
      {"just within the tap distance", false, false, false, 78, false, false, true, "selector"},
      {"just beyond it", false, false, false, 79, false, false, true, ""},
      {"placing: the buyer alone", true, false, false, 10, true, true, true, "buyer"},
      // A finger that is not on the preview is left to the camera.
      {"placing: a drag beside the preview", true, false, false, 200, true, false, true, ""},
      // The crate would stand on the road's first cell.
      {"designing a road", false, true, false, 10, false, false, true, "designer"},
      {"designing: a cell that takes no road passes the touch on", false, true, false, 10, true, false, false, ""},
      {"a battle takes the tap and keeps it from the selectors", false, false, true, 10, true, false, true, ""},
      {"placing outranks the road and the battle", true, true, true, 10, true, true, true, "buyer"},
      {"the road outranks the battle", false, true, true, 200, true, false, true, "designer"},
  };
  const auto& buyer = controller->getBuildingBuyer();
  const auto& designer = controller->getRoadDesigner();
  const auto& battle = game().battleScreen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string took = c.took;
    const double lift = 400 + c.travel;
    std::shared_ptr<fakes::FakeCrate> crate;
    if (c.crate) {
      crate = std::make_shared<fakes::FakeCrate>("crate", cellAt(lift, 300));
      game().addMapObject(crate);
    }
    if (!c.roadGround) setKind(cellAt(400, 300), T::Unbuildable);
    if (c.buying) {
      buyer->start("warehouse", nullptr, c.onPreview ? cellAt(400, 300) : map->getGridToCellCoords(35, 5));
      ASSERT_EQ(buyer->getBuilding()->intersects(worldAt(400, 300).x, worldAt(400, 300).y), c.onPreview);
    }
    if (c.designing) designer->start("road_basic");
    battle->inBattle = c.battle;
    camera->seen.clear();

    down(1);
    move(1, lift);
    EXPECT_EQ(buyer->isMoving(), took == "buyer") << "the preview follows the finger";
    up(1, lift);
    EXPECT_EQ(crate && crate->opened == 1, took == "misc");
    EXPECT_EQ(selected(), took == "selector");
    EXPECT_EQ(designer->getState() == RoadDesigner::STATES::Placed, took == "designer");
    if (took == "designer") EXPECT_EQ(designer->getStartCell(), cellAt(400, 300));
    // A down and a move within the tap distance are never the selectors' to take.
    const bool releaseSeen = !camera->seen.empty() && camera->seen.back() == Touch::TYPE::Up;
    EXPECT_EQ(releaseSeen, took.empty()) << "a release a tool takes does not reach the camera";
    EXPECT_EQ(camera->seen.empty(), took == "buyer" || took == "designer")
        << "the preview and the road keep the whole gesture from the camera";

    buyer->abort();
    designer->finish();
    battle->inBattle = false;
    controller->getBuildingSelector()->deselect();
    setKind(cellAt(400, 300), T::Buildable);
    if (crate) {
      game().removeMapObject(crate);
      crate->destroy();
    }
  }
}

TEST_F(MapControllerTest, TheFirstSingleFingerEventAfterAPinchIsSwallowed) {
  // The second finger goes down on empty ground beside the building.
  const double apartX = 60, apartY = 40;
  ASSERT_FALSE(BuildingSelector::isInBounds(cellAt(apartX, apartY), *hangar));
  down(1);
  ASSERT_TRUE(pressed()) << "the first finger's down was routed: the press on the building starts";
  down(2, apartX, apartY);
  move(1, 380);
  up(2, apartX, apartY);
  EXPECT_TRUE(pressed()) << "the second finger's down was not routed: it would have ended the press";
  EXPECT_EQ(camera->seen.size(), 4u) << "every event of the pinch reached the camera";

  camera->seen.clear();
  up(1, 378);
  EXPECT_FALSE(selected()) << "the first event with one finger down again reaches no tool: the tap selects nothing";
  EXPECT_EQ(camera->seen.size(), 1u) << "and is not consumed";

  camera->seen.clear();
  down(1);
  move(1, 380);
  up(1, 378);
  EXPECT_TRUE(selected()) << "the next gesture is routed again, a tap (22 px travelled)";
  EXPECT_EQ(camera->seen.size(), 2u) << "the selection takes only the release";
}

TEST_F(MapControllerTest, AGestureThatStartsOnABuildingAndDragsAwayNeverSelects) {
  down(1);
  EXPECT_TRUE(pressed()) << "the selector was given the down";
  for (double x : {430.0, 470.0}) {
    move(1, x);
    EXPECT_TRUE(pressed()) << x << " px: within 78 px the press goes on";
  }
  for (double x : {520.0, 600.0}) {
    move(1, x);
    EXPECT_FALSE(pressed()) << x << " px: beyond 78 px the selector is told it cannot select";
  }
  up(1, 600);
  EXPECT_FALSE(controller->getBuildingSelector()->getSelected());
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
