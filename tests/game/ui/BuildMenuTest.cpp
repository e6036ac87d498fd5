// The build menu's side of a placement on the real colony map: the shop's rollout of what may be
// built, a pick starting the placement, the bubble over the preview at its height and enabled by
// the placement test, "Slow construction", the saved placement reopened or cleared, and the short
// tips.
#include "support/Rotations.h"
#include "game/ui/hud/BuildMenuController.h"

#include <gtest/gtest.h>

#include "game/core/config/ConfigFiles.h"
#include "game/ui/story/DynamicTipController.h"
#include "game/core/EconomyData.h"
#include "game/ui/UiTestSupport.h"
#include "game/core/Player.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/MapController.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/colony/roads/RoadDesigner.h"
#include "game/core/player/TechTree.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Engine.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/popups/Popup.h"

namespace korvane::test {
namespace {

using kelmora::MapPair;
using kelmora::Value;

using kelmora::test::rotation;

// Tests start from a hand-written building config on a small buildable map and take the menu from
// the game's own HUD, so a pick runs through the real shop, buyer and map. The three members stay
// null when the base set-up skips.
struct BuildMenuTest : ShellTest {
  std::shared_ptr<MapController> controller;
  std::shared_ptr<HudController> hud;
  std::shared_ptr<BuildMenuController> menu;

  void SetUp() override {
    ShellTest::SetUp();
    // A skip in the base set-up only returns from that function, so this one has to ask and leave
    // by itself; otherwise the lines below would run without a prepared game.
    if (IsSkipped()) return;
    // The records differ in what stops or diverts a purchase: the hut is plain and costs 2 blocks,
    // the tower may exist once, the lab wants a tech, the shrine costs 2 gems and the sand road is
    // of type road.
    kelmora::config().set(
        "buildings",
        Value::record({
            {"hut", Value::record({{"name", "Hut"}, {"vertical_size", 1}, {"rotations", rotation(1, 1)}, {"materials", Value::record({{"block", 2}})}})},
            {"tower", Value::record({{"name", "Tower"}, {"rotations", rotation(1, 1)}, {"maximum_buildings", 1}})},
            {"locked_lab", Value::record({{"name", "Lab"}, {"rotations", rotation(1, 1)}, {"required_tech", Value::list({"lab_tech"})}})},
            {"shrine", Value::record({{"name", Value(kelmora::_T("BUILDING_SHRINE_NAME", "Shrine"))},
                                      {"rotations", rotation(1, 1)},
                                      {"materials", Value::record({{"gem", 2}})}})},
            {"sand_road", Value::record({{"name", "Sand road"}, {"type", "road"}})},
        }));
    // The collectable category is what makes a shortage of gems bring up a popup when the shrine
    // is picked.
    kelmora::config().set("items", Value::record({{"gem", Value::record({{"category", "collectable"}, {"singular", "Gem"}})}}));
    // The id "gone" has no building record, to show that the shop skips it. The shrine and the
    // sand road are not on sale here, so their test starts them by id.
    kelmora::config().set("shop", Value::record({{"resources", Value::list({"hut", "tower", "locked_lab", "gone"})}}));
    // The limit is inclusive: with 4, three sites under construction pass and the fourth brings
    // the question.
    kelmora::config().set("misc", Value::record({{"warn_construction_limit", 4}}));
    player();
    controller = colony();
    auto& map = *controller->getMap();
    map.initMapObjectGrid({}, {20, 20}, {128, 96}, kelmora::MapBox{{0, 20}, {40, 40}}, 5, BuildingMap::TILES::Buildable);
    map.initGrid();
    hud = game().getHudController();
    menu = hud->getMainBottomHud()->getBuildMenuController();
  }
  std::shared_ptr<BuildingBuyer> buyer() { return controller->getBuildingBuyer(); }
};

TEST_F(BuildMenuTest, TheRolloutListsWhatMayBeBuiltAndAPickStartsItsPlacement) {
  auto tower = buyer()->getBuildingFactory()->create("tower");
  game().addMapObject(tower, MapPair{10, 20});
  // The economy is told of the finished tower by hand, because its count is what meets the tower's
  // maximum of 1.
  game().getPlayer()->getEconomy()->handleEvent("building_built", {Value(std::static_pointer_cast<kelmora::Object>(tower))});
  // The rollout opens on the last saved tab, so this must be set before the tap on "build";
  // "resources" is the one tab the config has.
  menu->getShopController()->setLastSavedTab("resources");
  tap(menu->getButtonsPanel(), "build");
  ASSERT_TRUE(menu->isRolledOut());
  const auto shop = menu->getShopController();
  EXPECT_EQ(hud->getBottomHuds().back(), std::static_pointer_cast<kelmora::Object>(shop));
  const auto& cards = shop->getCards();
  ASSERT_EQ(cards.size(), 1u) << "the tower is at its maximum, the lab locked, the unknown id left out";
  EXPECT_EQ(cards[0]->getId(), Value("hut"));
  auto s = skeletonOf(cards[0]);
  EXPECT_EQ(s->getTextbox("ITEM_NAME")->getString(), Value("Hut"));
  // The price is a panel nested in the card under the id "item"; its "2" comes from the hut's two
  // blocks.
  auto price = cards[0]->find(Value("item")).first;
  ASSERT_TRUE(price);
  EXPECT_EQ(skeletonOf(price)->getTextbox("RESOURCE_PRICE")->getString(), Value("2"));
  // The card has to be through its entrance before it is tapped, so track 1 is ended by hand and
  // checked to have reached "idle".
  step(7);
  s->finishAnimation(1);
  ASSERT_EQ(s->getCurrentAnimation(1), "idle");
  tap(cards[0], "background");
  EXPECT_FALSE(menu->isRolledOut());
  EXPECT_EQ(hud->getBottomHuds().size(), 1u);
  EXPECT_TRUE(game().getPlayer()->hasSeenBuilding("hut"));
  ASSERT_TRUE(buyer()->isBuying());
  EXPECT_EQ(buyer()->getBuilding()->getId(), Value("hut"));
  EXPECT_TRUE(menu->isConfirmShowing());
  // The tower has no card to tap, so the pick is made directly; the hut's running placement must
  // survive it.
  menu->_startBuying("tower");
  EXPECT_EQ(buyer()->getBuilding()->getId(), Value("hut")) << "no second pick while placing";
}

TEST_F(BuildMenuTest, TheSpaceButtonAsksForTheSpaceMap) {
  menu->showSpaceButton();
  ASSERT_TRUE(menu->getSpaceMapButton()->isShowing());
  // The menu passes on a request and changes no map itself. The test game counts the requests, so
  // one tap must leave the counter at 1.
  tap(menu->getSpaceMapButton(), "space_click");
  EXPECT_EQ(game().spaceMapToggles, 1) << "the switch itself is the root's";
}

TEST_F(BuildMenuTest, TheBubbleRidesAboveThePreviewAndFollowsThePlacementTest) {
  struct Height {
    double verticalSize;
    double height;
  };
  // The heights do not grow evenly with the building's vertical size: sizes 3 and 4 share 650, and
  // the step from 2 to 3 is 200 while the one from 1 to 2 is 50.
  for (const Height h : {Height{1, 400}, Height{2, 450}, Height{3, 650}, Height{4, 650}, Height{5, 700}}) {
    EXPECT_EQ(BuildMenuController::confirmHeight(h.verticalSize), h.height) << h.verticalSize;
  }
  // Entering purchase mode directly skips the shop and fixes the cell; the null argument means the
  // placement has no owner building.
  menu->_enterPurchaseMode("hut", nullptr, MapPair{8, 18});
  ASSERT_TRUE(buyer()->isBuying());
  EXPECT_TRUE(menu->isConfirmEnabled());
  const auto at = buyer()->getBuilding()->getRootLocation();
  // The bubble's scale follows the camera's zoom. At a zoom of 1 it is 0.45, which puts the bubble
  // 400 * 0.45 * 0.7 = 126 above the hut's root and makes it 225 by 117.
  const double s = 0.45 * kelmora::Nikon::instance().getTrueZoom();
  const auto pos = menu->getConfirmPosition();
  EXPECT_NEAR(pos.x, at.x, 1e-6);
  EXPECT_NEAR(pos.y, at.y + 400 * s * 0.7, 1e-6);
  // Its touch box is the scaled picture's, so every part of it takes a finger at any zoom.
  auto bubble = kelmora::nui::NUI::Globals()["confirm"].as<kelmora::nui::Panel>();
  ASSERT_TRUE(bubble);
  EXPECT_NEAR(bubble->getSize().first, 500 * s, 1e-6);
  EXPECT_NEAR(bubble->getSize().second, 260 * s, 1e-6);
  // The preview moves onto a cell that takes nothing: the next frame disables the construct part.
  auto blocker = buyer()->getBuildingFactory()->create("hut");
  game().addMapObject(blocker, MapPair{9, 18});
  // The preview stood at {8, 18} while the blocker was added, so the blocker's cell was free at
  // that time. Moving the preview does not refresh the bubble by itself, hence the frame stepped
  // before the check.
  buyer()->getMap()->setObjectCellPos(*buyer()->getBuilding(), {9, 18});
  kelmora::Engine::get().step(1.0 / 60);
  EXPECT_FALSE(menu->isConfirmEnabled());
  buyer()->abort();
  kelmora::Engine::get().step(1.0 / 60);
  EXPECT_FALSE(menu->isConfirmShowing()) << "the bubble goes with the placement";
}

TEST_F(BuildMenuTest, ManySitesUnderConstructionAskFirst) {
  struct Case {
    int underConstruction;
    bool asks;
  };
  // The economy's count carries over from one case to the next and the loop below can only raise
  // it, so the cases must stand in rising order.
  for (const Case c : {Case{3, false}, Case{4, true}}) {
    SCOPED_TRACE(c.underConstruction);
    // The cells come out as {11, 18} and {12, 18}, so the second hut does not land on the one
    // placed by the first case.
    const MapPair cell{8.0 + c.underConstruction, 18};
    auto& economy = *game().getPlayer()->getEconomy();
    while (economy.getTotalNumInConstructionBuildings() < c.underConstruction) economy.handleEvent("placed_on_map", {Value("hut")});
    ASSERT_EQ(economy.getTotalNumInConstructionBuildings(), c.underConstruction);
    menu->_enterPurchaseMode("hut", nullptr, cell);
    ASSERT_TRUE(buyer()->isBuying());
    // The list of shown popups is shared, so it is emptied here to let the size check count what
    // this confirm brings up.
    Popup::shown().clear();
    menu->confirm();
    // A placement still running after the confirm means the popup holds it back; below the limit
    // the purchase is finished at once.
    EXPECT_EQ(buyer()->isBuying(), c.asks);
    if (!c.asks) continue;
    ASSERT_EQ(Popup::shown().size(), 1u);
    auto popup = Popup::shown().back();
    EXPECT_EQ(popup->getTitle()->get(), "Slow construction");
    EXPECT_FALSE(popup->hasCancelButton());
    popup->press("ok");
    EXPECT_FALSE(buyer()->isBuying()) << "OK confirms";
  }
}

TEST_F(BuildMenuTest, ASavedPlacementReopensOrIsCleared) {
  struct Case {
    const char* name;
    Value state;
    bool reopens;
  };
  // This hut stands on {4, 12} to serve as the owner in the second case. The fourth case names {6,
  // 14}, where the test puts nothing.
  auto farm = buyer()->getBuildingFactory()->create("hut");
  game().addMapObject(farm, MapPair{4, 12});
  const Case cases[] = {
      {"a plain placement", Value::record({{"id", "building_buyer"}, {"buildingId", "hut"}, {"cellPos", Value::list({8, 18})}}), true},
      {"an owner on its cell", Value::record({{"id", "building_buyer"}, {"buildingId", "hut"}, {"cellPos", Value::list({8, 18})},
                                              {"buildingOwner", Value::list({4, 12})}}), true},
      {"a building id with no record", Value::record({{"id", "building_buyer"}, {"buildingId", "gone"}, {"cellPos", Value::list({8, 18})}}), false},
      {"an owner that is gone", Value::record({{"id", "building_buyer"}, {"buildingId", "hut"}, {"cellPos", Value::list({8, 18})},
                                               {"buildingOwner", Value::list({6, 14})}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handle is taken before the clear and filled after it, so the test counts on the player
    // still using the same table when it restores.
    Value state = game().getPlayer()->getMenuState();
    game().getPlayer()->clearMenuState();
    c.state.tablePtr()->forEach([&](const Value& k, const Value& v) { state.set(k, v); });
    game().getPlayer()->restoreMenuState();
    EXPECT_EQ(buyer()->isBuying(), c.reopens);
    if (c.reopens) {
      EXPECT_EQ(buyer()->getPreviewCell(), (MapPair{8, 18}));
      // The owner is saved as a cell and must come back as the building on it; without that entry
      // the placement has to reopen with no owner.
      EXPECT_EQ(buyer()->getBuildingOwner() != nullptr, c.state["buildingOwner"].isTable());
      // The placement is dropped so that the next case starts with an idle buyer.
      buyer()->abort();
    } else {
      // A record that cannot be reopened is removed from the player's state, so it is not tried
      // again at the next restore.
      EXPECT_TRUE(game().getPlayer()->getMenuState()["id"].isNil()) << "cleared";
    }
  }
}

TEST_F(BuildMenuTest, AShortCollectableAsksFirstAndARoadGoesToTheRoadDesigner) {
  struct Case {
    const char* name;
    const char* press;  // "construct_click", or empty for the cancel control
    bool places;
  };
  for (const Case c : {Case{"cancel", "", false}, Case{"construct anyway", "construct_click", true}}) {
    SCOPED_TRACE(c.name);
    Popup::shown().clear();
    // The shrine costs 2 gems and the test hands out none, so the pick stops at the popup instead
    // of starting a placement.
    menu->_startBuying("shrine");
    EXPECT_FALSE(buyer()->isBuying()) << "nothing starts before the popup is answered";
    ASSERT_EQ(Popup::shown().size(), 1u);
    auto popup = Popup::shown().back();
    EXPECT_EQ(popup->getTitle()->get(), "Missing collectibles");
    EXPECT_NE(popup->getContent()->get().find("missing <c:954219>Gem</c> to build <c:954219>Shrine</c>"), std::string::npos)
        << "the item's and the building's display names, the building's a localised text: " << popup->getContent()->get();
    if (c.press[0]) {
      popup->press(c.press);
    } else {
      popup->pressCancel();
    }
    EXPECT_EQ(buyer()->isBuying(), c.places);
    EXPECT_EQ(menu->isConfirmShowing(), c.places);
    // The mission tech is granted when the shortage comes up, whatever the answer: the first case
    // cancels and must have it too.
    EXPECT_TRUE(game().getPlayer()->getTechTree()->haveMissionTech("short_on_collectible"));
    // The bubble leaves on the frame after an abort, so a step follows before the next pick.
    if (buyer()->isBuying()) buyer()->abort();
    step(1);
  }
  Popup::shown().clear();
  // The record's type sends the pick to the road designer and leaves the buyer idle.
  menu->_startBuying("sand_road");
  ASSERT_TRUE(controller->getRoadDesigner());
  EXPECT_TRUE(controller->getRoadDesigner()->isDesigning());
  EXPECT_FALSE(buyer()->isBuying());
  EXPECT_FALSE(menu->isConfirmShowing()) << "no bubble for a road";
}

TEST_F(BuildMenuTest, TheTutorialsTouchFilterDisablesTheBubblesCancelPart) {
  menu->_enterPurchaseMode("hut", nullptr, MapPair{8, 18});
  ASSERT_TRUE(buyer()->isBuying());
  auto bubble = skeletonOf(menu->getConfirmView());
  EXPECT_EQ(bubble->getCurrentAnimation(3), "cancel_enable");
  // Only touches labelled "approve" pass from here on. The bubble reads the filter on a frame, so
  // its cancel part changes its look after the step.
  kelmora::TouchInputService::instance().setFilterLabels(Value::list({"approve"}));
  step(1);
  EXPECT_EQ(bubble->getCurrentAnimation(3), "cancel_disable");
  tap(menu->getConfirmView(), "cancel");
  EXPECT_TRUE(buyer()->isBuying()) << "the filter refuses the cancel part";
  // An empty value lifts the filter. The touch service is shared by the whole process, so a filter
  // left in place would reach later tests.
  kelmora::TouchInputService::instance().setFilterLabels(Value());
  step(1);
  EXPECT_EQ(bubble->getCurrentAnimation(3), "cancel_enable");
  tap(menu->getConfirmView(), "cancel");
  EXPECT_FALSE(buyer()->isBuying());
  step(1);
  EXPECT_FALSE(menu->isConfirmShowing());
}

TEST_F(BuildMenuTest, OneShortTipShowsAtATimeForThreeSeconds) {
  auto tips = game().getDynamicTipController();
  ASSERT_TRUE(tips);
  const char* src = std::getenv("KEL_SOURCE_DIR");
  // The tips come from the bundle's own file, so the text expected below is the shipped one;
  // without the variable the path starts from the working directory.
  kelmora::config().set("dynamic_tips", configfiles::read(std::string(src ? src : ".") + "/bundle/config/", "dynamic_tips.json"));
  tips->showQuickTip("cant_build_mine");
  // A second tip is dropped rather than queued: the first stays, and nothing follows once it has
  // gone.
  tips->showQuickTip("not_enough_materials");
  EXPECT_EQ(tips->getQuickTip(), "cant_build_mine");
  EXPECT_EQ(tips->getQuickTipText(), "Can't build here without nearby logistics support");
  // 170 frames are about 2.83 s, still inside the tip's 3 s; the 20 after them bring it to about
  // 3.17 s.
  for (int i = 0; i < 170; ++i) kelmora::Engine::get().step(1.0 / 60);
  EXPECT_EQ(tips->getQuickTip(), "cant_build_mine");
  for (int i = 0; i < 20; ++i) kelmora::Engine::get().step(1.0 / 60);
  EXPECT_EQ(tips->getQuickTip(), "") << "gone after 3 s";
  tips->showQuickTip("not_enough_materials");
  tips->closeQuickTip();
  EXPECT_EQ(tips->getQuickTip(), "") << "a tap closes it";
}

}  // namespace
}  // namespace korvane::test
