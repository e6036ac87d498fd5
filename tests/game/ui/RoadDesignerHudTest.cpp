// The road designer with its own bottom HUD on the bundled colony map: the build menu's road pick
// starts it over the colony's bottom HUD, the real buttons, tooltip and materials panel show the
// designer's texts with their colour marks, finger events through the touch chain draw the path,
// and a headless screenshot of a road being drawn.
#include "game/ui/hud/RoadDesignerHud.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeBuildings.h"
#include "game/core/items/ItemFactory.h"
#include "game/colony/BundledColonyTest.h"
#include "game/ui/UiTestSupport.h"
#include "game/colony/MapController.h"
#include "game/colony/roads/RoadController.h"
#include "game/colony/roads/RoadDesigner.h"
#include "game/colony/view/StartingAreas.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"
#include "game/ui/UIController.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"

namespace korvane::test {
namespace {

using kelmora::Touch;
using S = RoadDesigner::STATES;

// Runs the road designer on the bundled colony map together with the real UI root, and checks that
// its buttons, tooltip and materials panel follow the designer's state. A road pick or start()
// puts the designer's container on top of the bottom HUDs, a drag yields a path with its price,
// and build, cancel or finish moves the state on. SetUp makes the window size and the unpacker
// functions first, then the map's contents, then the UI root, and last the camera that the
// cell-to-screen conversions need. The tests that send fingers through the touch service add the
// UI root and the map controller as receivers and remove them at the end.
struct RoadDesignerHudTest : BundledColonyOn<UiTest> {
  // The panels lay themselves out for the screen size the tests run with.
  static constexpr int W = 800, H = 600;

  void SetUp() override {
    BundledColonyOn<UiTest>::SetUp();
    if (IsSkipped()) return;
    kelmora::RenderService::instance().createWindow({double(W), double(H)});
    // One function stands in for all three unpacker functions and answers 0.5 whatever its
    // arguments, so the layout works with a fixed factor.
    auto half = Value::function([](const kelmora::Args&) { return Value(0.5); }, "half");
    kelmora::Unpacker::instance().initFunctions(Value::record({{"default", half}, {"ui", half}, {"popups", half}}));
    // A fixed seed makes random choices repeat from run to run, which matters where pixels are
    // read back.
    kelmora::Random::seed(5);
    unfogStartingAreas(*map);
    // The depot goes eight cells to one side of the centre and the store later eight to the other,
    // while the roads drawn below stay within three cells of it along x.
    place<MainDepot>("main_warehouse", {centre.x - 8, centre.y});
    controller = game().getMapController();
    root = std::make_shared<UIController>(controller);
    hud = root->getHudController();
    // The map's layer looks at the middle of the explored area, as the colony's camera would.
    const auto& layer = map->getObjectLayer();
    // The viewport has the window's size in pixels, so a point from worldToWnd serves both as a
    // touch position and as a pixel in the screenshot.
    layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
    eye = std::make_shared<kelmora::platform::gfx::Camera>();
    const MapPair middle = map->getWorldPosFromCell(centre);
    eye->setLoc(middle.x, middle.y);
    layer->setCamera(eye);
  }

  RoadDesigner& designer() { return *controller->getRoadDesigner(); }
  // Null while the designer has no view, or one of another class, so a test asserts it before
  // relying on it.
  std::shared_ptr<RoadDesignerHud> view() { return std::dynamic_pointer_cast<RoadDesignerHud>(designer().getView()); }
  BuildMenuController& menu() { return *hud->getMainBottomHud()->getBuildMenuController(); }
  std::vector<std::string> buttonIds() {
    std::vector<std::string> out;
    for (const auto& b : view()->getBottomLayout()->getButtons()) out.push_back(b->getId());
    return out;
  }
  // Answers false when the row has no such button, so a caller can tell a missing button from a
  // pressed one.
  bool press(const std::string& id) {
    auto button = view()->getBottomLayout()->getButtonById(id);
    if (button) button->press();
    return static_cast<bool>(button);
  }
  kelmora::TouchPoint screenOf(const MapPair& cell) {
    const MapPair world = map->getWorldPosFromCell(cell);
    return map->getObjectLayer()->worldToWnd(world.x, world.y);
  }
  // A finger on the cells one after another, through the game's touch chain.
  void drag(const std::vector<MapPair>& cells) {
    auto& touches = kelmora::TouchInputService::instance();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const auto p = screenOf(cells[i]);
      touches.onTouch(i == 0 ? Touch::TYPE::Down : Touch::TYPE::Move, 1, {p.x, p.y});
    }
    const auto p = screenOf(cells.back());
    touches.onTouch(Touch::TYPE::Up, 1, {p.x, p.y});
  }
  // Adds n items to what is there and can't take any away: with n at 0 or below the loop doesn't
  // run. The store is made on the first call and kept for later ones.
  void stock(const std::string& type, int n) {
    if (!store) store = place<fakes::FakeWarehouse>("store", {centre.x + 8, centre.y});
    ItemFactory items;
    // A slot is reserved for each item before it is placed, as the warehouse takes the item into
    // that slot.
    for (int i = 0; i < n; ++i) store->placeItem(store->reserveInputSlot(type, true), items.create(type));
    // Brings the economy's counts up to date, as the tests read them back through getNumItems.
    game().getEconomy()->recalculateItems();
  }
  static void step(int frames) {
    for (int i = 0; i < frames; ++i) kelmora::Engine::get().step(1.0 / 60);
  }

  std::shared_ptr<MapController> controller;
  std::shared_ptr<UIController> root;
  std::shared_ptr<HudController> hud;
  std::shared_ptr<kelmora::platform::gfx::Camera> eye;
  std::shared_ptr<fakes::FakeWarehouse> store;
};

TEST_F(RoadDesignerHudTest, ARoadPickStartsTheDesignerWhoseHudReplacesTheColonysUntilFinish) {
  // The colony's own bottom HUD is the one entry; the designer's container joins it as the last.
  ASSERT_EQ(hud->getBottomHuds().size(), 1u);
  menu()._enterPurchaseMode("cement_road");
  ASSERT_TRUE(designer().isDesigning());
  EXPECT_EQ(designer().getRoadType(), "cement_road");
  EXPECT_FALSE(controller->getBuildingBuyer()->isBuying()) << "a road is no building to place";
  ASSERT_TRUE(view()) << "the UI shell's view";
  EXPECT_EQ(hud->getBottomHuds().back(), view()->getContainer());
  EXPECT_TRUE(view()->getContainer()->isShowing());
  EXPECT_FALSE(menu().isShowing()) << "the colony's bottom HUD is hidden below";
  EXPECT_EQ(buttonIds(), std::vector<std::string>{"finish"});
  auto finish = view()->getBottomLayout()->getButtonById("finish");
  EXPECT_EQ(finish->getText(), "Finish");
  EXPECT_EQ(finish->getSkin(), "destroy");
  EXPECT_EQ(view()->getBottomLayout()->getAppearAnimation(), "appear_1");
  EXPECT_EQ(view()->getTooltipText(), "Start dragging anywhere on an empty space on the map to draw a path");
  EXPECT_FALSE(view()->getStats()->isShowing());

  // A finger on the Finish button, through the game's touch chain.
  step(2);
  auto& touches = kelmora::TouchInputService::instance();
  touches.addTouchReceiver(root);
  touches.addTouchReceiver(controller);
  auto skeleton = kelmora::nui::extendedSkeleton(finish->getLayout()->getSpine());
  ASSERT_TRUE(skeleton);
  auto slot = skeleton->getInternalAttachment("button_bottom", std::nullopt, true);
  ASSERT_TRUE(slot);
  const auto at = slot->worldLocation();
  // The slot's position counts from the middle of the screen with y upward, a touch from the top
  // left with y downward. A slot at (100, -200) becomes (100 + 400, 300 + 200), or (500, 500).
  touches.onTouch(Touch::TYPE::Down, 7, {at.x + W / 2.0, H / 2.0 - at.y});
  touches.onTouch(Touch::TYPE::Up, 7, {at.x + W / 2.0, H / 2.0 - at.y});
  // The touch service is shared between tests, so both receivers are taken off before the fixture
  // lets go of them.
  touches.removeTouchReceiver(controller);
  touches.removeTouchReceiver(root);
  EXPECT_FALSE(designer().isDesigning());
  EXPECT_EQ(hud->getBottomHuds().size(), 1u);
  EXPECT_TRUE(menu().isShowing()) << "the colony's bottom HUD is back";
  EXPECT_FALSE(view()->getContainer()->isShowing());
  EXPECT_TRUE(view()->getBottomLayout()->getButtons().empty());

  // Still there after finishing: the designer keeps its view, and the next road pick puts the same
  // container back on the stack.
  const auto first = view();
  menu()._enterPurchaseMode("sand_road");
  EXPECT_EQ(view(), first) << "the view is made once";
  EXPECT_EQ(hud->getBottomHuds().back(), first->getContainer());
  EXPECT_EQ(hud->getBottomHuds().size(), 2u);
}

TEST_F(RoadDesignerHudTest, AFingerOnTheMapDrawsThePathAndTheHudShowsItsPriceInColour) {
  // tech_road: one building_block and one cable for each of the three paying cells.
  struct Case {
    const char* name;
    int blocks, cables;
    const char* block;  // "MATERIAL_REQUIRED_1" / "YOUR_MATERIALS_1"
    const char* blockStock;
    const char* cable;
    const char* cableStock;
    const char* build;
  };
  // Each material is coloured alone: with 3 blocks and 2 cables against a need of 3 each, the
  // blocks show white and the cables red. One shortage is enough to give the build button its
  // disabled skin.
  const Case cases[] = {
      {"nothing in stock", 0, 0, "<c:F00>3</>", "<c:F00>/0</>", "<c:F00>3</>", "<c:F00>/0</>", "disable"},
      {"cables short", 3, 2, "<c:FFF>3</>", "<c:FFF>/3</>", "<c:F00>3</>", "<c:F00>/2</>", "disable"},
      {"both covered", 3, 3, "<c:FFF>3</>", "<c:FFF>/3</>", "<c:FFF>3</>", "<c:FFF>/3</>", "enable"},
  };
  auto& touches = kelmora::TouchInputService::instance();
  touches.addTouchReceiver(root);
  touches.addTouchReceiver(controller);
  const MapPair a{centre.x + 1, centre.y - 3}, b{centre.x + 3, centre.y - 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Tops up by the difference only, since the stock carries over between cases: blocks go 0, 3,
    // 3 and cables 0, 2, 3. The cases must keep rising, because stock() can't remove items.
    stock("building_block", c.blocks - static_cast<int>(game().getEconomy()->getNumItems("building_block")));
    stock("cable", c.cables - static_cast<int>(game().getEconomy()->getNumItems("cable")));
    designer().start("tech_road");
    drag({a, {a.x + 1, a.y}, b});
    ASSERT_EQ(designer().getState(), S::Placed);
    ASSERT_TRUE(designer().getPath());
    EXPECT_EQ(designer().getPath()->size(), 3u);
    EXPECT_EQ(buttonIds(), (std::vector<std::string>{"build", "cancel"}));
    EXPECT_EQ(view()->getBottomLayout()->getAppearAnimation(), "appear_2");
    EXPECT_EQ(view()->getTooltipText(), "Tap and drag road ends to choose the best route");
    EXPECT_TRUE(view()->getStats()->isShowing());
    EXPECT_EQ(view()->getStatsText("MATERIALS_NEEDED_FOR_X_TILES"), "Materials needed for 3 tiles");
    // The price table yields its items in the catalogue's order.
    EXPECT_EQ(view()->getStatsText("MATERIAL_REQUIRED_1"), c.block);
    EXPECT_EQ(view()->getStatsText("YOUR_MATERIALS_1"), c.blockStock);
    EXPECT_EQ(view()->getStatsText("MATERIAL_REQUIRED_2"), c.cable);
    EXPECT_EQ(view()->getStatsText("YOUR_MATERIALS_2"), c.cableStock);
    EXPECT_EQ(view()->getStatsText("MATERIAL_REQUIRED_3"), "");
    EXPECT_EQ(view()->getStatsIcon("resource_icon_1"), kelmora::config()["items"]["building_block"]["texture"].asString());
    EXPECT_EQ(view()->getStatsIcon("resource_icon_3"), "");
    EXPECT_EQ(view()->getBottomLayout()->getButtonById("build")->getSkin(), c.build);
    // Cancel drops the path but doesn't leave the designer: it waits for the next drag, and the
    // next case starts it again from there.
    ASSERT_TRUE(press("cancel"));
    EXPECT_EQ(designer().getState(), S::WaitingForPlacing);
    EXPECT_FALSE(view()->getStats()->isShowing());
  }
  designer().start("tech_road");
  // Only the two ends are touched here; the designer fills in the cell between. The 3 cables left
  // from the last case drop to 0, which shows that three cells were paid for.
  drag({a, b});
  ASSERT_TRUE(press("build"));
  EXPECT_TRUE(controller->getMap()->getRoadController()->isRoadOnCell(b.x, b.y));
  EXPECT_DOUBLE_EQ(game().getEconomy()->getNumItems("cable"), 0);
  EXPECT_EQ(buttonIds(), std::vector<std::string>{"finish"});
  touches.removeTouchReceiver(controller);
  touches.removeTouchReceiver(root);
}

TEST_F(RoadDesignerHudTest, ARoadBeingDrawnShowsItsGreenPathFlagsAndHud) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("roads", W, H));
  stock("dust", 4);
  designer().start("sand_road");
  // An L: three cells along x, then up along y past the flag of the start.
  const MapPair a{centre.x - 2, centre.y - 2};
  std::vector<MapPair> cells{a};
  for (int i = 1; i <= 3; ++i) cells.push_back({a.x + i, a.y});
  for (int i = 1; i <= 3; ++i) cells.push_back({a.x + 3, a.y + i});
  // Given to the designer directly and without a lift, so it is still dragging when the picture is
  // taken. The start cell and two legs of three make the 7 cells checked below.
  for (std::size_t i = 0; i < cells.size(); ++i) designer().handleTouch(std::make_shared<Touch>(
      Value(1), screenOf(cells[i]), i == 0 ? Touch::TYPE::Down : Touch::TYPE::Move));
  ASSERT_EQ(designer().getState(), S::Dragging);
  ASSERT_TRUE(designer().getPath());
  EXPECT_EQ(designer().getPath()->size(), 7u);
  step(30);
  // The map's layer comes first and the UI's layers after it, so the HUD is drawn over the ground.
  std::vector<kelmora::platform::gfx::LayerPtr> layers{map->getObjectLayer()};
  for (const auto& l : root->getLayers()) layers.push_back(l);
  const kelmora::platform::gfx::Image img = kelmora::test::drawOnce(layers);
  EXPECT_TRUE(kelmora::test::keepScreenshot("roads", "road_designer.png"));
  // The path shows green over the ground; cells beside it do not.
  auto greenAt = [&](const MapPair& cell) {
    const auto p = screenOf(cell);
    const auto c = img.at(static_cast<int>(p.x), static_cast<int>(p.y));
    // Green has to lead both other channels by more than 0.15. A grey of 0.5 in each fails, while
    // red 0.2, green 0.6, blue 0.3 passes.
    return c.g > c.r + 0.15 && c.g > c.b + 0.15;
  };
  // A copy, so that it can be compared with the designer's preview after the finger has moved on.
  const kelmora::MapPath path = *designer().getPath();
  // The flags stand on the two ends.
  for (std::size_t i = 1; i + 1 < path.size(); ++i) {
    MapPair c;
    map->getCellFromObjectMapIndex(path[i], c);
    EXPECT_TRUE(greenAt(c)) << c.x << "," << c.y;
  }
  // The cell in the inner corner of the L and the one just before its start both touch the path,
  // so a path drawn too wide or too long would show here.
  EXPECT_FALSE(greenAt({a.x + 2, a.y + 1}));
  EXPECT_FALSE(greenAt({a.x - 1, a.y}));

  // The end dragged onto rock: its flag turns red and the tooltip says why, over the last path.
  const MapPair rock{a.x + 4, a.y + 3};
  // The object grid has coordinates of its own, so the cell is converted before its tile is
  // overwritten.
  const MapPair grid = map->getCellToGridCoords(rock.x, rock.y);
  map->setObjectGridValue(grid.x, grid.y, BuildingMap::TILES::Unbuildable);
  designer().handleTouch(std::make_shared<Touch>(Value(1), screenOf(rock), Touch::TYPE::Move));
  EXPECT_EQ(view()->getTooltipText(),
            "One of the ends of the path are in unreachable location. Fix it to continue drawing the path");
  // The refused cell isn't added: the preview still equals the 7 cells copied before the move.
  EXPECT_EQ(designer().getPreviewPath(), path);
  step(1);
  const kelmora::platform::gfx::Image refused = kelmora::test::drawOnce(layers);
  EXPECT_TRUE(kelmora::test::keepScreenshot("roads", "road_designer_illegal_end.png"));
  const auto pole = screenOf(rock);
  // Reads a point 25 pixels right of the cell and 78 above it, where the cloth hangs, since y
  // grows downward in the image. For a cell at (400, 300) that is (425, 222).
  const auto cloth = refused.at(static_cast<int>(pole.x) + 25, static_cast<int>(pole.y) - 78);
  EXPECT_GT(cloth.r, 0.8);
  EXPECT_LT(cloth.g, 0.2) << "the end flag's cloth shows red";
}

}  // namespace
}  // namespace korvane::test
