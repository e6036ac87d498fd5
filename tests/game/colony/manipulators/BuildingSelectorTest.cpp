// Selection on a real colony map with its fog: taps on explored and fogged cells, the tutorial
// restriction, fake objects by their box of cells, unbuilt mines by their picture, the blink and
// its end in a battle, the long press on the device clock (simulated and measured pressure), and
// the misc selector's taps on objects that answer them.
#include "game/colony/manipulators/BuildingSelector.h"

#include <gtest/gtest.h>

#include "fakes/FakeBuildings.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/MapController.h"
#include "game/buildings/UnbuiltMine.h"
#include "game/colony/manipulators/MiscSelector.h"
#include "game/colony/view/ExplorationFog.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/WorldTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Stage.h"
#include "support/TestFolders.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Touch;
using kelmora::Value;

// A building that notes its selection.
class Picked : public fakes::FakeBuilding {
 public:
  using FakeBuilding::FakeBuilding;
  // Both overrides write to the one call log inherited from the fake, so a test can compare the
  // order of selecting and deselecting as a single list.
  void onSelected() override { calls.record("onSelected"); }
  void onDeselected() override { calls.record("onDeselected"); }
  // Deliberately not white: the blink test ends by expecting 0.9 and 0.8, which a colour left over
  // from a blink towards white could not give.
  std::array<double, 4> getDefaultColor() const override { return {0.9, 0.8, 0.7, 1}; }
};

using fakes::FakeBoxedBuilding;
using fakes::FakeCrate;

// Stands in for the selection panel and logs each request in order. The long press test reads
// "info" from here to learn that the details were opened.
struct Hud : BuildingSelector::SelectionController {
  void show() override { calls.record("show"); }
  void hide() override { calls.record("hide"); }
  void _onInfoButton() override { calls.record("info"); }
  void _onCustomizeShip() override { calls.record("customizeShip"); }
  CallLog calls;
};

class SelectorTest : public test::ColonyTest {
 protected:
  // GTEST_SKIP returns from SetUp and the test body is then not run, so the pointers below stay
  // null without harm when the fog texture is absent.
  void SetUp() override {
    if (!kelmora::test::bundleHas("fog/FOW_cutter.png")) GTEST_SKIP() << "the bundle is not assembled";
    kelmora::test::useGeneratedBundle();
    kelmora::platform::gfx::Stage::instance();  // advances the colour fades
    kelmora::config().set("exploration_fog", Value::record({{"resolution", 64}, {"extra_radius", 3}}));
    controller = std::make_shared<MapController>();
    map = controller->getMap();
    map->initMapObjectGrid({}, {40, 80}, {128, 96}, kelmora::MapBox{{0, 40}, {120, 120}}, 5, BuildingMap::TILES::Buildable);
    map->initGrid();
    game().setMapController(controller);
    map->getFog()->initialize(map->getObjectLayer(), *map);
    // The viewport and the camera must be in place before a touch is built, because touchAtWorld
    // turns world points into window points through this layer.
    map->getObjectLayer()->setViewport(kelmora::platform::gfx::Viewport::pixels(800, 600));
    auto camera = std::make_shared<kelmora::platform::gfx::Camera>();
    camera->setLoc(map->getWorldPosFromCell({10, 50}).x, map->getWorldPosFromCell({10, 50}).y);
    map->getObjectLayer()->setCamera(camera);
    // Explored: around (10, 50); the rest lies under the fog.
    map->getFog()->cutCell({10, 50}, 6, true);
    selector = controller->getBuildingSelector();
    selector->initSelectionController(hud);
    recordEvents();
  }

  // Builds a Picked unless another type is named; further arguments go on to the constructor after
  // the id and the cell. The object is registered with the game, so map lookups find it, and the
  // returned pointer lets the test read its log.
  template <typename T = Picked, typename... A>
  std::shared_ptr<T> put(const std::string& id, MapPair cell, A&&... more) {
    auto object = std::make_shared<T>(id, cell, std::forward<A>(more)...);
    game().addMapObject(object);
    return object;
  }
  // A touch event at the middle of a cell (or at a world point).
  std::shared_ptr<Touch> touchAtWorld(MapPair world, int type) {
    const auto screen = map->getObjectLayer()->worldToWnd(world.x, world.y);
    return std::make_shared<Touch>(1, kelmora::TouchPoint{screen.x, screen.y}, type);
  }
  std::shared_ptr<Touch> touchAt(MapPair cell, int type) { return touchAtWorld(map->getWorldPosFromCell(cell), type); }
  // Sends only the Up event. Selecting by tap therefore needs no earlier Down, and no long press
  // is started by this helper.
  bool tap(MapPair cell) { return selector->handleTouch(touchAt(cell, Touch::TYPE::Up)); }
  // One frame of `dt` seconds on the device clock and the engine.
  void frame(double dt) {
    // The press is timed by the device clock while the fades run on the engine, so both advance by
    // the same step. Moving only one would let them drift apart.
    deviceClock->advance(dt);
    kelmora::Engine::get().step(dt);
  }
  // Runs whole frames of 0.02 s: hold(0.1) makes five. The 1e-9 keeps a rounding error in the
  // summed time from adding a sixth.
  void hold(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 0.02) frame(0.02);
  }
  // The bar's vertical scale; the tests read zero as "not showing".
  double indicatorHeight() const { return selector->getPressIndicator()->prop->getScl().y; }

  std::shared_ptr<MapController> controller;
  std::shared_ptr<BuildingMap> map;
  std::shared_ptr<BuildingSelector> selector;
  // GoogleTest builds a new fixture for every test, so this log starts empty each time.
  std::shared_ptr<Hud> hud = std::make_shared<Hud>();
};

TEST_F(SelectorTest, ATapSelectsAnExploredBuildingAndEmptyOrFoggedGroundDeselects) {
  auto depot = put("warehouse", {10, 50});
  auto hidden = put("farm", {5, 20});
  // Guards the later tap on this cell: were it already explored, the farm would be selected and
  // the fog case would test nothing.
  ASSERT_FALSE(map->getFog()->isCut({5, 20}));

  EXPECT_TRUE(tap({10, 50}));
  EXPECT_EQ(selector->getSelected(), depot);
  EXPECT_EQ(depot->calls.operations(), (std::vector<std::string>{"onSelected"}));
  EXPECT_EQ(hud->calls.operations(), (std::vector<std::string>{"show"}));
  ASSERT_EQ(events->count("selected_building"), 1u);
  EXPECT_EQ(events->fired.back().args, (kelmora::Args{Value("warehouse"), Value(depot)}));

  EXPECT_TRUE(tap({10, 50})) << "a tap on the selection is taken";
  EXPECT_EQ(selector->getSelected(), depot);
  EXPECT_EQ(events->count("selected_building"), 1u) << "and fires nothing";

  // A fogged building is treated like empty ground: the tap is not taken, the current selection is
  // dropped, and the farm hears nothing about it.
  EXPECT_FALSE(tap({5, 20})) << "under the fog";
  EXPECT_FALSE(selector->getSelected());
  EXPECT_EQ(depot->calls.operations(), (std::vector<std::string>{"onSelected", "onDeselected"}));
  EXPECT_TRUE(hidden->calls.operations().empty());

  // Selects the depot again, so that the next tap has a selection to clear.
  tap({10, 50});
  EXPECT_FALSE(tap({12, 50})) << "empty ground";
  EXPECT_FALSE(selector->getSelected());
  // Two selections and two deselections give two pairs. The repeated tap on the selected depot
  // left no extra "show".
  EXPECT_EQ(hud->calls.operations(), (std::vector<std::string>{"show", "hide", "show", "hide"}));
}

TEST_F(SelectorTest, TheRestrictionAndTheSwitchRefuseSelectionsWithoutChangingAnything) {
  auto a = put("a", {10, 50});
  auto b = put("b", {11, 51});
  struct Case {
    const char* what;
    bool enabled;
    std::shared_ptr<Picked> desired;
    std::shared_ptr<Picked> tapped;
    std::shared_ptr<Picked> selected;
  };
  // Each row starts with a selected and then selects the tapped one. In the second row only a is
  // allowed, so b is refused and a stays; in the last the switch is off, with the same result. A
  // refusal never clears what was selected.
  const Case cases[] = {
      {"free", true, nullptr, b, b},
      {"only a: b refused", true, a, b, a},
      {"only a: a taken", true, a, a, a},
      {"switched off", false, nullptr, b, a},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The limits of the previous row are lifted before a is selected. Otherwise a restriction or a
    // switch left off could refuse this starting selection, and the row would begin from the wrong
    // state.
    selector->setDesiredSelectBuilding(nullptr);
    selector->setEnabled(true);
    selector->select(a);
    selector->setDesiredSelectBuilding(c.desired);
    selector->setEnabled(c.enabled);
    selector->select(c.tapped);
    EXPECT_EQ(selector->getSelected(), c.selected);
  }
  // The last row left the selector off. It is switched on again so that the refusal of the rock
  // comes from its type and not from the switch.
  selector->setEnabled(true);
  selector->setDesiredSelectBuilding(nullptr);
  EXPECT_FALSE(selector->_canSelect(std::make_shared<test::Thing>("rock", MapPair{1, 1}))) << "not a building";
  selector->changeBuilding(b);
  EXPECT_EQ(selector->getSelectedBuilding(), b);
  selector->deselect();
  EXPECT_FALSE(selector->getSelectedBuilding());
}

TEST_F(SelectorTest, FakeObjectsAreFoundByTheirBoxAndASecondOneWithTheSameIdIsRefused) {
  auto port = std::make_shared<FakeBoxedBuilding>("hangar", MapPair{30, 20}, FakeSelectable::CellBox{{{28, 32}, {18, 22}}});
  selector->addFakeObject(port);
  // Its box is far from the first one's, so only the equal id can be the reason that the list
  // keeps a single entry.
  selector->addFakeObject(std::make_shared<FakeBoxedBuilding>("hangar", MapPair{0, 0}, FakeSelectable::CellBox{{{0, 1}, {0, 1}}}));
  ASSERT_EQ(selector->getFakeObjects().size(), 1u);
  // Both ends of each range belong to the box: x 28 to 32 and y 18 to 22. The corners (28, 18) and
  // (32, 22) are inside, while x 27 and y 23 are each one cell out.
  const std::pair<MapPair, bool> cells[] = {
      {{28, 18}, true}, {{32, 22}, true}, {{30, 20}, true}, {{27, 20}, false}, {{30, 23}, false}};
  for (const auto& [cell, inside] : cells) {
    EXPECT_EQ(BuildingSelector::isInBounds(cell, *port), inside) << cell.x << ", " << cell.y;
  }
  // The port was never added to the map as an object, only to the selector, so this hit comes from
  // the box alone.
  EXPECT_TRUE(tap({29, 21})) << "the box counts even under the fog";
  EXPECT_EQ(selector->getSelected(), port);
  selector->removeFakeObject(port);
  EXPECT_FALSE(tap({29, 21}));
}

TEST_F(SelectorTest, ATapNextToAnUnbuiltMineWhosePictureReachesThereSelectsIt) {
  auto mine = std::make_shared<UnbuiltMine>(map->getObjectLayer());
  // The picture is 600 wide while the mine takes one cell. The tap 200 to the side can thus hit
  // the picture without hitting the cell, and the one 700 away is beyond its whole width.
  const Value picture = Value::record({{"texture", "debug.png"}, {"size", Value::list({600, 300})}});
  mine->loadConfig("titanium_mine", Value::record({{"rotations", Value::list({Value::record(
                                                                     {{"size", Value::list({1, 1})},
                                                                      {"layers", Value::list({picture})}})})}}));
  mine->setCellPos({10, 50});
  mine->setCellSize({1, 1});
  game().addMapObject(mine);
  const MapPair centre = map->getWorldPosFromCell({10, 50});
  // Two cells to the right on screen: no object on that cell, but inside the picture.
  MapPair beside{centre.x + 200, centre.y};
  // With no object on the tapped cell, the lookup by cell cannot explain the selection that
  // follows; only the picture can.
  ASSERT_FALSE(map->getObjectOnCell(map->getCellPosFromWorld(beside)));
  EXPECT_TRUE(selector->handleTouch(touchAtWorld(beside, Touch::TYPE::Up)));
  EXPECT_EQ(selector->getSelected(), mine);
  EXPECT_FALSE(selector->handleTouch(touchAtWorld({centre.x + 700, centre.y}, Touch::TYPE::Up)));
  EXPECT_FALSE(selector->getSelected());
}

TEST_F(SelectorTest, TheSelectionBlinksUntilABattleStartsAndThenTakesItsDefaultColour) {
  auto depot = put("warehouse", {10, 50});
  selector->select(depot);
  // Down to white at 0.75 in 0.35 s, then back up in as long.
  double lowest = 1;
  std::vector<double> alphas;
  // Forty frames make 0.8 s, a little more than one full blink of 0.7 s. Entry i is stored after
  // its frame, so alphas[16] belongs to 17 frames, 0.34 s, and alphas[34] to 35 frames, 0.70 s.
  for (int i = 0; i < 40; ++i) {
    frame(0.02);
    alphas.push_back(depot->prop->getColor().a);
    lowest = std::min(lowest, alphas.back());
  }
  EXPECT_NEAR(lowest, 0.75, 0.01);
  EXPECT_NEAR(alphas[16], 0.75, 0.05) << "at 0.34 s";
  EXPECT_GT(alphas[34], 0.95) << "at 0.70 s";
  game().battleScreen->inBattle = true;
  // Longer than a whole blink, so one that was under way when the battle began has time to finish
  // before the colour is read.
  hold(0.8);
  const auto c = depot->prop->getColor();
  EXPECT_NEAR(c.r, 0.9, 1e-6);
  EXPECT_NEAR(c.g, 0.8, 1e-6);
  EXPECT_NEAR(c.a, 1, 1e-6);
}

TEST_F(SelectorTest, HoldingAFingerShowsTheBarSelectsAndThenOpensTheDetails) {
  auto depot = put("warehouse", {10, 50});
  struct Moment {
    double at;  // seconds since the finger went down
    bool barShows;
    bool selected;
    bool opened;
  };
  // The times lie on both sides of each change: the bar appears between 0.6 and 0.7 s, the
  // building is selected between 0.96 and 1.04 s, and the details open between 1.38 and 1.46 s,
  // when the bar goes away.
  const Moment moments[] = {{0.3, false, false, false}, {0.6, false, false, false}, {0.7, true, false, false},
                            {0.96, true, false, false}, {1.04, true, true, false},  {1.38, true, true, false},
                            {1.46, false, true, true}};
  auto touch = touchAt({10, 50}, Touch::TYPE::Down);
  EXPECT_FALSE(selector->handleTouch(touch)) << "a touch down is never consumed";
  double now = 0;
  for (const auto& m : moments) {
    SCOPED_TRACE(m.at);
    // The table holds times since the touch, so only the difference is played: from 0.6 to 0.7
    // that is 0.1 s, or five frames.
    hold(m.at - now);
    now = m.at;
    EXPECT_EQ(indicatorHeight() > 0, m.barShows);
    EXPECT_EQ(selector->getSelected() == depot, m.selected);
    EXPECT_EQ(hud->calls.called("info"), m.opened);
  }
  // No Up event was sent, so the press ended by itself on reaching its full length.
  EXPECT_FALSE(selector->isPressing());
  EXPECT_EQ(selector->getPressValue(), 0);
}

TEST_F(SelectorTest, DraggingOrLiftingBeforeTheFullPressCancelsIt) {
  auto depot = put("warehouse", {10, 50});
  struct Case {
    const char* what;
    bool measured;  // the screen reports a pressure of 0.6
    bool drag;      // else the finger lifts
    bool selectedAfter;
  };
  // A simulated press depends on the finger resting, so a drag or a lift ends it. A measured one
  // goes by the reported pressure, and at 0.6 it selects and keeps the bar up.
  const Case cases[] = {
      {"a drag cancels a simulated press", false, true, false},
      {"lifting on empty ground ends it too", false, false, false},
      {"a measured press survives the drag", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    selector->deselect();
    selector->setForceTouchSupported(false);
    auto touch = touchAt({10, 50}, Touch::TYPE::Down);
    if (c.measured) touch->setPressure(0.6);
    selector->handleTouch(touch);
    // Stops at 0.4 s, before a simulated press shows its bar or selects anything, so the
    // cancelling comes while the press is still building up.
    hold(0.4);
    if (c.drag) {
      selector->cantHandleTouch();
    } else {
      // This second touch only supplies the screen point of the empty cell. The lift is put on the
      // original touch object, so it belongs to the finger that went down.
      const auto away = touchAt({12, 50}, Touch::TYPE::Up);
      touch->update(Touch::TYPE::Up, away->getPosition());
      EXPECT_FALSE(selector->handleTouch(touch));
    }
    // Together with the first 0.4 s this makes 1.6 s, beyond the 1.46 s by which an uncancelled
    // simulated press has selected and opened the details.
    hold(1.2);
    EXPECT_EQ(selector->getSelected() == depot, c.selectedAfter);
    EXPECT_EQ(indicatorHeight() > 0, c.selectedAfter);
    // Lifts the finger over other ground to end a press that is still held, as in the measured
    // row, before the next row begins.
    selector->handleTouch(touchAt({40, 40}, Touch::TYPE::Up));
    hold(0.1);
  }
}

TEST_F(SelectorTest, TheMiscSelectorOpensWhatAnswersATapWithoutLookingAtTheFog) {
  auto crate = put<FakeCrate>("crate", {5, 20});
  auto depot = put("warehouse", {10, 50});
  auto misc = controller->getMiscSelector();
  EXPECT_FALSE(misc->handleTouch(touchAt({5, 20}, Touch::TYPE::Down)));
  EXPECT_TRUE(misc->handleTouch(touchAt({5, 20}, Touch::TYPE::Up))) << "under the fog";
  EXPECT_EQ(crate->opened, 1);
  // This cell is explored, so the refusal is due to the kind of object and not to the fog.
  EXPECT_FALSE(misc->handleTouch(touchAt({10, 50}, Touch::TYPE::Up))) << "buildings are the building selector's";
  // The building selector's switch governs the misc selector too: the same tap that opened the
  // crate before is now refused and the count stays at 1.
  selector->setEnabled(false);
  EXPECT_FALSE(misc->handleTouch(touchAt({5, 20}, Touch::TYPE::Up)));
  EXPECT_EQ(crate->opened, 1);
  EXPECT_FALSE(selector->getSelected());
  (void)depot;
}

}  // namespace
}  // namespace korvane
