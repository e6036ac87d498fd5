// What guides a placement on the HUD: a tutorial's forced cell starting the first main
// warehouse's placement, the confirm bubble's cancel part switched off while a touch filter leaves
// it out, the shortage notice's crates button ending a placement, and the tutorial arrow a bottom
// button carries while it shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/buildings/MapObjectHooks.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/MapController.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "support/Rotations.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/hud/BottomLayout.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/shop/ShopController.h"
#include "game/ui/popups/Popup.h"
#include "game/ui/popups/PopupMissingCollectibles.h"

namespace korvane::test {
namespace {

using kelmora::MapPair;
using kelmora::Value;

using kelmora::test::rotation;

// Drives the colony's building buyer, the build menu's confirm bubble, the shortage notice and a
// row of bottom buttons, and checks what starts, blocks or ends a placement and how long a
// tutorial arrow lives. SetUp writes the building and shop configuration before it makes the
// player, then gives the object layer a viewport and a camera, so a point over the preview has a
// place on the screen. Placements begin through the buyer or the menu, step() lets the panels
// follow, and touches go through one shared service. That service outlives a test, so TearDown
// lifts its filter and takes the UI root off it.
struct PlacementGuidanceTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    // A skip in the base SetUp only returns from that function; without this check the lines below
    // would still run.
    if (IsSkipped()) return;
    kelmora::config().set(
        "buildings", Value::record({
                         {"hut", Value::record({{"name", "Hut"}, {"vertical_size", 1}, {"rotations", rotation(1, 1)}})},
                         {"main_warehouse", Value::record({{"name", "Main warehouse"}, {"type", "main_warehouse"},
                                                           {"rotations", rotation(2, 2)}})},
                     }));
    kelmora::config().set("shop", Value::record({{"resources", Value::list({"hut"})}}));
    player();
    // The map seen through a screen of its own, for taps on the bubble over the preview.
    const auto& objects = colony()->getMap()->getObjectLayer();
    objects->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
    auto view = std::make_shared<kelmora::platform::gfx::Camera>();
    // The camera looks at the cell where the hut is placed later, which keeps the preview and its
    // bubble on the screen for the taps.
    const auto middle = colony()->getMap()->getWorldPosFromCell({8, 18});
    view->setLoc(middle.x, middle.y);
    objects->setCamera(view);
    root->showHud();
    step(2);
  }
  // GoogleTest calls this after a failed test too, so a filter set half way through one can't
  // swallow the touches of the next.
  void TearDown() override {
    kelmora::TouchInputService::instance().resetTouchRestrictions();
    kelmora::TouchInputService::instance().removeTouchReceiver(root);
  }
  // Asked of the colony on each call, since the forced-cell test swaps the map controller and a
  // stored buyer would belong to the old map.
  std::shared_ptr<BuildingBuyer> buyer() { return colony()->getBuildingBuyer(); }
  std::shared_ptr<BuildMenuController> menu() {
    return game().getHudController()->getMainBottomHud()->getBuildMenuController();
  }
  // A finger on a touch region of a panel's skeleton, on whatever layer the panel shows.
  static void tapRegion(const kelmora::nui::PanelPtr& panel, const std::string& region) {
    auto s = skeletonOf(panel);
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with no finger
    // sent.
    ASSERT_TRUE(s && panel->getLayer());
    auto attachment = s->getInternalAttachment(region, std::nullopt, true);
    ASSERT_TRUE(attachment) << region;
    const auto at = attachment->worldLocation();
    const auto screen = panel->getLayer()->worldToWnd(at.x, at.y);
    auto& touches = kelmora::TouchInputService::instance();
    // Down and up share the id 5, which makes them one finger's tap.
    touches.onTouch(kelmora::Touch::TYPE::Down, Value(5), {screen.x, screen.y});
    touches.onTouch(kelmora::Touch::TYPE::Up, Value(5), {screen.x, screen.y});
  }
};

TEST_F(PlacementGuidanceTest, AForcedCellStartsTheFirstMainWarehouseOnlyBeforeAnyPlacementAndWithoutOne) {
  struct Case {
    const char* name;
    std::function<void(PlacementGuidanceTest&)> before;
    const char* placing;  // the preview's id afterwards, "" for none
  };
  const Case cases[] = {
      {"a new colony", [](PlacementGuidanceTest&) {}, "main_warehouse"},
      {"a main warehouse stands",
       [](PlacementGuidanceTest& t) {
         // Added to the map directly and not through the buyer, so no placement has run and only
         // the standing warehouse can hold the forced cell back.
         auto main = t.buyer()->getBuildingFactory()->create("main_warehouse");
         t.game().addMapObject(main, MapPair{4, 12});
       },
       ""},
      {"a placement ran before",
       [](PlacementGuidanceTest& t) {
         // After the abort nothing is being placed and no main warehouse stands; what remains is
         // the buyer's memory of having placed.
         t.buyer()->start("hut", nullptr, MapPair{9, 18});
         t.buyer()->abort();
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A colony map of its own for each case: the buyer remembers whether it ever placed.
    game().clearMap();
    auto controller = std::make_shared<MapController>();
    controller->getMap()->initMapObjectGrid({}, {20, 20}, {128, 96}, kelmora::MapBox{{0, 20}, {40, 40}}, 5,
                                            BuildingMap::TILES::Buildable);
    controller->getMap()->initGrid();
    game().setMapController(controller);
    c.before(*this);
    // Setting the cell is itself the trigger: in the first case the buyer is already placing when
    // this returns. The cell is kept in the other two cases as well, where it starts nothing.
    buyer()->setForceBuildCoordinates(8, 18);
    ASSERT_TRUE(buyer()->getForceBuildCoordinates());
    EXPECT_EQ(*buyer()->getForceBuildCoordinates(), (MapPair{8, 18}));
    EXPECT_EQ(buyer()->isBuying() ? buyer()->getBuilding()->getId().asString("") : "", c.placing);
    if (buyer()->isBuying()) {
      EXPECT_TRUE(menu()->isConfirmShowing()) << "started through the build menu, with its bubble";
      buyer()->abort();
    }
    buyer()->resetForceBuildCoordinates();
  }
}

TEST_F(PlacementGuidanceTest, TheCancelPartIsOffAndUntouchableWhileATouchFilterLeavesItOut) {
  // Goes through the menu and not straight to the buyer, because the test needs the bubble the
  // menu puts up.
  menu()->_enterPurchaseMode("hut", nullptr, MapPair{8, 18});
  ASSERT_TRUE(buyer()->isBuying());
  step(1);
  const auto& bubble = menu()->getConfirmView();
  auto skeleton = skeletonOf(bubble);
  ASSERT_TRUE(skeleton);
  // Track 3 of the bubble's skeleton plays the cancel part's state and track 2 the confirm part's,
  // so each can be read alone.
  EXPECT_EQ(skeleton->getCurrentAnimation(3), "cancel_enable");
  EXPECT_EQ(skeleton->getCurrentAnimation(2), "confirm_enable");

  // The list names what may still be touched. Cancel isn't in it, so its part turns off on the
  // following step.
  kelmora::TouchInputService::instance().setFilterLabels(Value::list({"approve"}));
  step(1);
  EXPECT_EQ(skeleton->getCurrentAnimation(3), "cancel_disable");
  tapRegion(bubble, "cancel");
  EXPECT_TRUE(buyer()->isBuying()) << "the filtered cancel part takes no finger";

  kelmora::TouchInputService::instance().resetTouchRestrictions();
  step(1);
  EXPECT_EQ(skeleton->getCurrentAnimation(3), "cancel_enable");
  // The same tap as under the filter, now ending the placement, which proves that the earlier one
  // missed because of the filter and not because of its position.
  tapRegion(bubble, "cancel");
  EXPECT_FALSE(buyer()->isBuying());
}

TEST_F(PlacementGuidanceTest, TheShortageNoticesCratesButtonEndsAPlacementUnderWay) {
  struct Case {
    const char* name;
    bool placing;
  };
  for (const Case c : {Case{"a placement under way", true}, Case{"nothing placed", false}}) {
    SCOPED_TRACE(c.name);
    if (c.placing) buyer()->start("hut", nullptr, MapPair{8, 18});
    int constructed = 0, cancelled = 0;
    auto notice = std::make_shared<PopupMissingCollectibles>("onyx", "Onyx", "Hut", [&] { ++constructed; },
                                                             [&] { ++cancelled; });
    notice->makePopup();
    notice->show();
    ASSERT_TRUE(notice->press("crates_click"));
    EXPECT_FALSE(buyer()->isBuying());
    // Both counters only go up, so a sum of 0 means that neither callback ran.
    EXPECT_EQ(constructed + cancelled, 0) << "neither the building nor a plain cancel";
    EXPECT_FALSE(notice->isShowing());
    // The shop rolls out on its crates.
    EXPECT_TRUE(menu()->isRolledOut());
    ASSERT_TRUE(menu()->getShopController());
    EXPECT_EQ(menu()->getShopController()->getLastSavedTab(), ShopController::_stringToTabId(Value("crates")));
    // Rolled back in for the second case, whose rollout check would otherwise pass on the shop
    // left open by the first.
    menu()->rolloutDisappear();
  }
}

TEST_F(PlacementGuidanceTest, ABottomButtonsArrowRidesOnItUntilItsPanelStopsShowing) {
  BottomLayout row(game().getHudController()->getLayers().front());
  auto first = row.addButton(2000, "Recharge", "info", [] {}, "recharge_bots");
  row.addButton(2000, "Info", "info", [] {});
  row.show(game().getHudController()->getLayers().front(), game().getHudController().get());
  step(1);
  // A building's hint reaches the button as the selection hands it over: a plain value.
  auto* target = dynamic_cast<ArrowTarget*>(Value(std::static_pointer_cast<kelmora::Object>(first)).asObject().get());
  ASSERT_TRUE(target);
  target->createArrowPointer();
  step(1);
  auto arrow = first->getArrow();
  ASSERT_TRUE(arrow);
  EXPECT_TRUE(arrow->isShowing());
  EXPECT_EQ(arrow->getProp()->getParent(), first->getLayout()->getProp()) << "it moves with the button";
  EXPECT_GT(arrow->getProp()->getLoc().y, 0) << "above the button";
  ASSERT_TRUE(skeletonOf(arrow));
  EXPECT_EQ(skeletonOf(arrow)->getCurrentAnimation(1), "appear");

  // The button's panel stops showing: the arrow goes for good.
  first->getLayout()->hide();
  step(1);
  EXPECT_FALSE(first->getArrow());
  EXPECT_FALSE(first->hasArrowPointer());
  // Showing the panel again must not revive the arrow: the request went with it, and a new one has
  // to be made.
  first->getLayout()->show(game().getHudController()->getLayers().front());
  step(2);
  EXPECT_FALSE(first->getArrow());

  // Clearing the row takes a shown arrow with it.
  first->createArrowPointer();
  step(1);
  ASSERT_TRUE(first->getArrow() && first->getArrow()->isShowing());
  // Held here so that the panel can still be asked about its end once the button has let go of it.
  auto shown = first->getArrow();
  row.clear();
  EXPECT_FALSE(first->getArrow());
  EXPECT_TRUE(shown->isDestroyedPanel());
}

}  // namespace
}  // namespace korvane::test
