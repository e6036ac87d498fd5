// The road designer on the real colony map: touches that start, drag, place and swap a path, the
// ends' test with its red flags and tooltips, the four-neighbour path and the green preview, the
// priced materials in their colours, building through the road network, the refusal's quick tip,
// and leaving the mode.
#include "game/colony/roads/RoadDesigner.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fakes/FakeBuildings.h"
#include "game/colony/buildings/HouseTestSupport.h"
#include "game/colony/roads/RoadController.h"
#include "game/colony/special/ReachController.h"
#include "kelmora/map/GameObject.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"

namespace korvane::test {
namespace {

using kelmora::Touch;

// What the designer asked its view to show.
class RecordingView : public RoadDesignerView {
 public:
  void show() override { ++shown; }
  void hide() override {
    // Dropping the row along with the panel means press finds no button and returns false until
    // setButtons brings a new row.
    ++hidden;
    buttons.clear();
  }
  void setButtons(const std::vector<Button>& b) override {
    buttons = b;
    // The skins start over from the new row, so an id from an earlier row is not left behind. A
    // later setButtonSkin changes this map and not the copies in buttons, so the tests read skins
    // from here.
    skins.clear();
    for (const auto& button : b) skins[button.id] = button.skin;
    ++rows;
  }
  void setButtonSkin(const std::string& id, const std::string& skin) override { skins[id] = skin; }
  // Keeps the key and not the translated text, so the checks do not depend on a language. A null
  // text is kept as an empty string.
  void setTooltip(const kelmora::LocalizedStringPtr& text) override { tooltip = text ? text->getKey() : ""; }
  void showStats(bool s) override { statsShown = s; }
  void setStatsText(const std::string& slot, const Value& text) override { texts[slot] = text.toString(); }
  void setStatsIcon(const std::string& attachment, const std::string& texture) override { icons[attachment] = texture; }
  std::vector<std::string> buttonIds() const {
    std::vector<std::string> out;
    for (const auto& b : buttons) out.push_back(b.id);
    return out;
  }
  // Runs the callback of the first button with this id whatever its skin, so a button skinned as
  // disabled can still be pressed. False means the current row has no such button.
  bool press(const std::string& id) {
    for (const auto& b : buttons) {
      if (b.id == id) {
        b.callback();
        return true;
      }
    }
    return false;
  }
  int shown = 0, hidden = 0, rows = 0;
  std::vector<Button> buttons;
  std::map<std::string, std::string> skins;
  std::string tooltip;
  bool statsShown = false;
  std::map<std::string, std::string> texts;
  std::map<std::string, std::string> icons;
};

class RoadDesignerTest : public HouseTest {
 protected:
  void SetUp() override {
    HouseTest::SetUp();
    // A skip raised in the base's SetUp returns from that function alone, so without this check
    // the lines below would run on a fixture that was never finished.
    if (IsSkipped()) return;
    // Touches come in screen pixels: the map's layer needs a viewport and a camera to turn them
    // back into world points.
    map().getObjectLayer()->setViewport(kelmora::platform::gfx::Viewport::pixels(800, 600));
    auto eye = std::make_shared<kelmora::platform::gfx::Camera>();
    const MapPair middle = map().getWorldPosFromCell(cell(20, 22));
    eye->setLoc(middle.x, middle.y);
    map().getObjectLayer()->setCamera(eye);
    view = std::make_shared<RecordingView>();
    // This has to come before start, which already shows the view. The maker hands out the same
    // recorder whenever it is called, so a test can drive the designer and then read what it was
    // told from view.
    designer().setViewMaker([this] { return view; });
    recordEvents();
  }
  RoadDesigner& designer() { return *game().getMapController()->getRoadDesigner(); }
  // Goes from the cell to a world point to window pixels, the reverse of the way the designer
  // takes, so a test can name cells while the designer gets an ordinary screen touch.
  std::shared_ptr<Touch> touchAt(MapPair c, int type) {
    const MapPair world = map().getWorldPosFromCell(c);
    const auto screen = map().getObjectLayer()->worldToWnd(world.x, world.y);
    return std::make_shared<Touch>(1, kelmora::TouchPoint{screen.x, screen.y}, type);
  }
  // The result tells whether the designer consumed the touch; false leaves it to the camera.
  bool touch(MapPair c, int type) { return designer().handleTouch(touchAt(c, type)); }
  // The cells of the preview (tile 1), by object-map index.
  std::vector<kelmora::MapIndex> preview() {
    // A copy, so that a preview taken before a touch can be compared with the one after it.
    std::vector<kelmora::MapIndex> out;
    for (auto index : designer().getPreviewPath()) out.push_back(index);
    return out;
  }
  void setKind(MapPair c, int kind) {
    // Tile kinds are stored by grid position, which differs from the cell position, so the cell is
    // converted first.
    const MapPair g = map().getCellToGridCoords(c.x, c.y);
    map().setObjectGridValue(g.x, g.y, kind);
  }
  // Stock in a warehouse of the colony, recounted.
  void stockUp(const std::string& type, int n) {
    // The warehouse is placed on the first call and reused later, so repeated calls add to one
    // stock. n is the number of items to add, not the level to reach.
    if (!store) store = place<fakes::FakeWarehouse>("store", cell(4, 4));
    ItemFactory items;
    for (int i = 0; i < n; ++i) {
      SlotPtr slot = store->reserveInputSlot(type, true);
      store->placeItem(slot, items.create(type));
    }
    // The ledger's counts are refreshed here, after the last item, so that prices checked next see
    // the new stock.
    ledger().recalculateItems();
  }
  // A flag counts as red when its tint has no green left. A flag without a prop is not red.
  static bool red(const kelmora::GameObject& flag) { return flag.prop && flag.prop->getColor().g == 0; }
  std::shared_ptr<RecordingView> view;
  std::shared_ptr<fakes::FakeWarehouse> store;
};

TEST_F(RoadDesignerTest, StartingWaitsForAPathWithFinishAndItsTooltip) {
  designer().start("sand_road");
  EXPECT_TRUE(designer().isDesigning());
  EXPECT_EQ(designer().getState(), RoadDesigner::STATES::WaitingForPlacing);
  EXPECT_EQ(view->shown, 1);
  EXPECT_EQ(view->buttonIds(), std::vector<std::string>{"finish"});
  EXPECT_EQ(view->skins["finish"], "destroy");
  EXPECT_EQ(view->tooltip, "ROAD_DESIGNER_TOOLTIP_START_DRAGGING");
  EXPECT_FALSE(view->statsShown);
  // The flag exists as soon as the mode starts but stays hidden, since no end has been set yet.
  ASSERT_TRUE(designer().getStartFlag());
  EXPECT_FALSE(designer().getStartFlag()->isVisible());
}

TEST_F(RoadDesignerTest, TouchesStartDragPlaceAndPassTheRestToTheCamera) {
  struct Step {
    const char* name;
    MapPair at;
    int type;
    bool consumed;
    int state;
  };
  const MapPair a = cell(20, 20), b = cell(20, 24), away = cell(30, 30);
  setKind(cell(10, 10), BuildingMap::TILES::Unbuildable);
  const std::vector<Step> steps = {
      {"down on a cell that takes no roads while waiting", cell(10, 10), Touch::TYPE::Down, false, RoadDesigner::STATES::WaitingForPlacing},
      {"down on a cell that takes roads", a, Touch::TYPE::Down, true, RoadDesigner::STATES::Dragging},
      {"the finger moves", b, Touch::TYPE::Move, true, RoadDesigner::STATES::Dragging},
      {"the finger lifts", b, Touch::TYPE::Up, true, RoadDesigner::STATES::Placed},
      {"down away from both ends", away, Touch::TYPE::Down, false, RoadDesigner::STATES::Placed},
      {"a move while placed", away, Touch::TYPE::Move, false, RoadDesigner::STATES::Placed},
      {"down on the end", b, Touch::TYPE::Down, true, RoadDesigner::STATES::Dragging},
  };
  designer().start("sand_road");
  // The steps share one designer, so each runs from the state the one before it left. Moving or
  // removing a step changes what the later ones test: the two touches at the far cell pass through
  // only because the path is already placed.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(touch(s.at, s.type), s.consumed);
    EXPECT_EQ(designer().getState(), s.state);
  }
  // Picking the path up at b in the last step drags the end, so the start is still where the first
  // touch put it.
  EXPECT_EQ(designer().getStartCell(), a);
  EXPECT_EQ(view->buttonIds(), (std::vector<std::string>{"build", "cancel"}));
  // The designer is dragging here, and in that state a move is consumed, as the third step shows.
  // The refusal can therefore come only from the handled mark.
  auto handled = touchAt(b, Touch::TYPE::Move);
  handled->setHandled(true);
  EXPECT_FALSE(designer().handleTouch(handled)) << "a handled touch is refused";
}

TEST_F(RoadDesignerTest, APathGoesOverFourNeighboursOnlyAndThePreviewShowsIt) {
  designer().start("sand_road");
  const MapPair a = cell(20, 20);
  touch(a, Touch::TYPE::Down);
  // Lifting without a move leaves both ends on the same cell, and that still counts as a path.
  touch(a, Touch::TYPE::Up);
  ASSERT_TRUE(designer().getPath());
  EXPECT_EQ(designer().getPath()->size(), 1u) << "a one-cell path";
  EXPECT_TRUE(designer().getStartFlag()->isVisible());
  const MapPair diagonal{a.x + 1, a.y + 1};
  touch(a, Touch::TYPE::Down);
  touch(diagonal, Touch::TYPE::Move);
  ASSERT_TRUE(designer().getPath());
  const auto& path = *designer().getPath();
  // From (x, y) to (x + 1, y + 1) the path must pass one of the two cells between them, which
  // makes three cells with the ends.
  ASSERT_EQ(path.size(), 3u) << "two side steps, no diagonal";
  for (std::size_t i = 1; i < path.size(); ++i) {
    MapPair p, q;
    map().getCellFromObjectMapIndex(path[i - 1], p);
    map().getCellFromObjectMapIndex(path[i], q);
    // The differences in x and y add up to 1 for a side step and would add up to 2 for a diagonal
    // one.
    EXPECT_DOUBLE_EQ(std::abs(p.x - q.x) + std::abs(p.y - q.y), 1);
  }
  int lit = 0;
  for (int t : designer().getPreviewTiles()) lit += t == 1;
  EXPECT_EQ(lit, 3);
  const auto& grid = designer().getPreviewGrid();
  ASSERT_TRUE(grid);
  EXPECT_DOUBLE_EQ(grid->getPriority(), BuildingMap::TOP_PRIORITY - 1000);
  EXPECT_EQ(grid->getColor().r, 0);
  EXPECT_EQ(grid->getColor().g, 1);
}

TEST_F(RoadDesignerTest, AnEndOnACellWithoutRoadsTurnsItsFlagRedAndKeepsTheLastPath) {
  designer().start("sand_road");
  const MapPair a = cell(20, 20), b = cell(20, 22), blocked = cell(20, 26);
  setKind(blocked, BuildingMap::TILES::Unbuildable);
  touch(a, Touch::TYPE::Down);
  touch(b, Touch::TYPE::Move);
  // Taken while both ends are legal, so there is a real path to compare with once the end moves
  // onto the blocked cell.
  const auto last = preview();
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(view->tooltip, "ROAD_DESIGNER_TOOLTIP_MODIFY");
  touch(blocked, Touch::TYPE::Move);
  EXPECT_TRUE(red(*designer().getEndFlag()));
  EXPECT_FALSE(red(*designer().getStartFlag()));
  EXPECT_EQ(view->tooltip, "ROAD_DESIGNER_TOOLTIP_ILLEGAL_POSITION");
  EXPECT_EQ(preview(), last) << "the preview keeps the last path";
  EXPECT_EQ(view->skins["build"], "disable");
  // Lifting over the blocked cell still places the path, so the build button can be pressed
  // although it is skinned as disabled. The refusal comes from the build callback: one quick tip,
  // no build_road event, and the state stays Placed.
  touch(blocked, Touch::TYPE::Up);
  view->press("build");
  const auto& tips = *game().tips;
  ASSERT_EQ(tips.operations(), std::vector<std::string>{"showQuickTip"}) << "refused with the tip";
  EXPECT_EQ(tips.calls()[0].args[0], Value("not_enough_materials"));
  EXPECT_EQ(designer().getState(), RoadDesigner::STATES::Placed);
  EXPECT_EQ(events->count("build_road"), 0u);
}

TEST_F(RoadDesignerTest, EndsWithNoPathBetweenThemKeepTheLastPathAndRefuseToBuild) {
  // A wall of unbuildable cells across a whole grid row between the two ends (a side step always
  // changes the grid row by one, so no path crosses it).
  designer().start("sand_road");
  const MapPair a = cell(20, 20);
  touch(a, Touch::TYPE::Down);
  touch(cell(20, 22), Touch::TYPE::Move);
  const auto last = preview();
  const int w = map().getSize().first;
  // The wall goes up after the first drag, so a path already exists to be kept. It runs past both
  // sides of the grid, from -1 to w + 1, to leave no gap at the edges.
  for (int gx = -1; gx <= w + 1; ++gx) map().setObjectGridValue(gx, 24, BuildingMap::TILES::Unbuildable);
  touch(cell(20, 30), Touch::TYPE::Move);
  // The path and the preview part ways here: a failed search leaves no path, which is what blocks
  // building, while the preview goes on showing the last one found.
  EXPECT_FALSE(designer().getPath());
  EXPECT_EQ(preview(), last);
  EXPECT_FALSE(designer().canBuild());
}

TEST_F(RoadDesignerTest, ThePriceShowsEachMaterialInWhiteWhenTheStockCoversItElseInRed) {
  struct Case {
    const char* name;
    int dust;
    const char* colour;
  };
  const std::vector<Case> cases = {{"no dust in stock", 0, "F00"}, {"too little", 2, "F00"}, {"enough", 3, "FFF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stock carries over from case to case, so only the difference is added: 2 for the second
    // case and 1 for the third. The cases must stay in rising order, because nothing here takes
    // dust away.
    if (c.dust > 0) stockUp("dust", c.dust - static_cast<int>(ledger().getNumItems("dust")));
    designer().start("sand_road");
    touch(cell(20, 20), Touch::TYPE::Down);
    touch(cell(21, 20), Touch::TYPE::Move);
    // These two cells give a path of three cells, and sand road takes one dust for each, hence the
    // 3 in every price below.
    ASSERT_EQ(designer().getPath()->size(), 3u);
    EXPECT_TRUE(view->statsShown);
    EXPECT_EQ(view->texts["MATERIALS_NEEDED_FOR_X_TILES"], "Materials needed for 3 tiles");
    EXPECT_EQ(view->texts["MATERIAL_REQUIRED_1"], std::string("<c:") + c.colour + ">3</>");
    // The stock is written after a slash in the same colour as the price, so with 2 dust the two
    // texts are "<c:F00>3</>" and "<c:F00>/2</>".
    EXPECT_EQ(view->texts["YOUR_MATERIALS_1"], std::string("<c:") + c.colour + ">/" + std::to_string(c.dust) + "</>");
    EXPECT_EQ(view->icons["resource_icon_1"], kelmora::config()["items"]["dust"]["texture"].asString(""));
    EXPECT_EQ(view->texts["MATERIAL_REQUIRED_2"], "");
    EXPECT_EQ(view->icons["resource_icon_3"], "");
    // Cancel drops the path and its preview but stays in the mode without paying, so the next case
    // begins with the same stock and no path.
    view->press("cancel");
    EXPECT_EQ(designer().getState(), RoadDesigner::STATES::WaitingForPlacing);
    EXPECT_TRUE(designer().getPreviewPath().empty());
  }
}

TEST_F(RoadDesignerTest, BuildLaysThePathPaysAndWaitsForTheNextOne) {
  stockUp("dust", 5);
  designer().start("sand_road");
  touch(cell(20, 20), Touch::TYPE::Down);
  touch(cell(21, 20), Touch::TYPE::Move);
  touch(cell(21, 20), Touch::TYPE::Up);
  EXPECT_NE(view->skins["build"], "") << "a skin set from the build check";
  ASSERT_TRUE(view->press("build"));
  EXPECT_EQ(events->count("build_road"), 1u);
  // The three cells cost three of the five dust.
  EXPECT_DOUBLE_EQ(ledger().getNumItems("dust"), 2);
  EXPECT_EQ(designer().getState(), RoadDesigner::STATES::WaitingForPlacing);
  EXPECT_EQ(view->buttonIds(), std::vector<std::string>{"finish"});
  EXPECT_TRUE(map().getRoadController()->isRoadOnCell(cell(20, 20).x, cell(20, 20).y));
  // Over the road just built the path costs nothing: no materials panel.
  touch(cell(20, 20), Touch::TYPE::Down);
  touch(cell(21, 20), Touch::TYPE::Move);
  EXPECT_FALSE(view->statsShown);
  EXPECT_TRUE(designer().canBuild());
  EXPECT_EQ(view->skins["build"], "enable");
  ASSERT_TRUE(view->press("build"));
  // The event is sent for a path with a price of zero as well, so build_road events do not tell
  // how many materials were spent.
  EXPECT_EQ(events->count("build_road"), 2u) << "a free path is built too";
  EXPECT_DOUBLE_EQ(ledger().getNumItems("dust"), 2) << "and costs nothing";
}

TEST_F(RoadDesignerTest, APlacedPathIsPickedUpAtEitherEndAndTheStartSwapsTheEnds) {
  const MapPair a = cell(20, 20), b = cell(20, 23);
  // The flag's cloth hangs above and beside its cell, over another cell.
  const MapPair clothOffset{25, 80};
  struct Case {
    const char* name;
    bool atStart;   // else at the end
    bool onCloth;   // else on the cell
  };
  const Case cases[] = {
      {"on the start cell", true, false},
      {"on the start flag's cloth", true, true},
      {"on the end cell", false, false},
      {"on the end flag's cloth", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    designer().start("sand_road");
    touch(a, Touch::TYPE::Down);
    touch(b, Touch::TYPE::Move);
    touch(b, Touch::TYPE::Up);
    kelmora::Engine::get().step(1.0 / 60);  // the flags' skeletons take their pose
    const auto before = preview();
    // The touch is built by hand because touchAt can aim only at a cell's own point, not at the
    // cloth beside it.
    MapPair world = map().getWorldPosFromCell(c.atStart ? a : b);
    if (c.onCloth) world = {world.x + clothOffset.x, world.y + clothOffset.y};
    const auto screen = map().getObjectLayer()->worldToWnd(world.x, world.y);
    const MapPair touched = map().getCellPosFromWorld(world);
    if (c.onCloth) {
      ASSERT_NE(touched, c.atStart ? a : b) << "the cloth lies over another cell";
    }
    EXPECT_TRUE(designer().handleTouch(std::make_shared<Touch>(1, kelmora::TouchPoint{screen.x, screen.y}, Touch::TYPE::Down)));
    EXPECT_EQ(designer().getState(), RoadDesigner::STATES::Dragging);
    // A drag moves the end. Picking up the start therefore swaps the roles: b becomes the start,
    // and the end becomes the cell under the finger, which for the cloth is not a. Picking up the
    // end keeps both cells, so on its cloth the end stays b and does not jump to the touched cell.
    if (c.atStart) {
      EXPECT_EQ(designer().getStartCell(), b) << "the former end stays";
      EXPECT_EQ(designer().getEndCell(), touched) << "the finger holds the other end";
    } else {
      EXPECT_EQ(designer().getStartCell(), a);
      EXPECT_EQ(designer().getEndCell(), b);
    }
    EXPECT_EQ(preview(), before) << "picking an end up does not look for a new path yet";
    designer().handleTouch(std::make_shared<Touch>(1, kelmora::TouchPoint{screen.x, screen.y}, Touch::TYPE::Up));
    EXPECT_EQ(designer().getState(), RoadDesigner::STATES::Placed);
    EXPECT_EQ(preview(), before) << "lifting without moving keeps the path";
    view->press("cancel");
  }
}

TEST_F(RoadDesignerTest, FinishLeavesTheModeAndFloodsForThePathCosts) {
  auto main = place<MainDepot>("main_warehouse", cell(6, 6));
  const MapPair beside = cell(6, 8);
  // Access cells are keyed by object-map index, and 0 marks this one as not reached yet.
  main->surroundingCells.set(static_cast<double>(map().getObjectMapIndexFromCell(beside.x, beside.y)), 0);
  designer().start("sand_road");
  ASSERT_TRUE(view->press("finish"));
  EXPECT_FALSE(designer().isDesigning());
  EXPECT_EQ(view->hidden, 1);
  // No frame has been stepped since the press, so the flood that finish started is still under
  // way.
  EXPECT_TRUE(map().getReachController()->isFlooding());
  EXPECT_FALSE(touch(cell(20, 20), Touch::TYPE::Down)) << "no longer designing";
}

}  // namespace
}  // namespace korvane::test
