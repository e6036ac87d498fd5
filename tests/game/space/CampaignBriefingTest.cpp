// The mission briefing on the bundle's placeholder skeletons and the campaign's own data: the
// miniature ships of its enemy list, the watch-ad button of the not-enough-space-food dialog
// through taps on the stacks, and a headless picture of a briefing as a player sees it
// (build/screenshots/space/briefing.png).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeAdServices.h"
#include "game/core/AdsController.h"
#include "game/core/Tapjoy.h"
#include "game/core/config/ConfigFiles.h"
#include "game/core/config/ShipCatalogue.h"
#include "game/space/CampaignMissionConfirmationWindow.h"
#include "game/space/CampaignMissionController.h"
#include "game/space/CombatController.h"
#include "game/space/SpaceTestSupport.h"
#include "game/space/Station.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/popups/NotEnoughPopup.h"
#include "game/ui/popups/Popup.h"
#include "game/ui/popups/WatchAdButton.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "game/space/ScreenTestSupport.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/Unpacker.h"
#include "platform/core/Engine.h"
#include "support/BundleFonts.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// The battle world with the ad controller a phone has.
class BriefingWorld : public BattleWorld {
 public:
  // Both members belong to the base world and are filled here so that the not-enough dialog can
  // find the ads through the world. Which ads are ready is decided by the offer wall a test
  // installs with readyOfferWall().
  BriefingWorld() {
    _tapjoy = std::make_shared<Tapjoy>();
    _adsController = std::make_shared<AdsController>();
  }
};

// SetUp loads the bundle's real data into the global config, then builds the world, its window
// stacks and a combat; TearDown undoes this in the opposite spirit, game objects before config. A
// test opens a briefing with open(), taps slots of its skeletons, and reads the result from the
// campaign, the player or the shown popups.
struct Briefing : ::testing::Test {
  // The screen size is used for the stacks' viewports, for turning a slot into a touch position
  // and for looking up pixels in the picture. The three have to agree, or taps and samples land
  // beside their slots.
  static constexpr int W = 1136, H = 640;
  void SetUp() override {
    // A skip here still runs TearDown, which therefore has to cope with a world that was not
    // built.
    if (!kelmora::test::bundleHas("ui/multiplayer/level_info.json")) GTEST_SKIP() << "the bundle is not assembled";
    useBundledSpaceScreens(W, H);
    kelmora::config().set("space_qualities", kelmora::test::bundleConfig("settings/collectables")["space_qualities"]);
    Value spaceMap = kelmora::test::bundleConfig("space_map");
    // The data's titles and lines as the game reads them: live texts.
    spaceMap.set("campaign_levels", configfiles::registerTexts(kelmora::test::bundleConfig("campaign_levels")));
    kelmora::config().set("space_map", spaceMap);
    kelmora::config().set("tapjoy", kelmora::test::bundleConfig("settings/advertising")["tapjoy"]);
    kelmora::config().set("low_ship_health_percentage", 0.6);
    kelmora::test::useBundleFonts();
    // The button maker is static state of AdsController: without it the dialog has no means to
    // build its watch-ad button, and TearDown clears it again.
    AdsController::setButtonMaker(WatchAdButton::create);
    world = std::make_shared<BriefingWorld>();
    // The window stacks have to exist before the loop below gives their layers a viewport.
    world->useWindowStack();
    world->getPlayer()->getShip()->initialize(Value::record({{"shipId", "adventurer_10"}, {"level", 10}}), 1);
    layer = kelmora::RenderService::instance().createLayer();
    combat = std::make_shared<CombatController>();
    combat->setLayer(layer);
    combat->setHost({[] {}, [] {}});
    world->setCombat(combat);
    for (const auto& stack : {world->getWindowController(), world->getPopupController()}) {
      stack->getLayer()->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
    }
    // shownPopup() returns the first popup of its type, so one left by another test would be taken
    // for this test's dialog.
    Popup::shown().clear();
  }
  void TearDown() override {
    // After a skipped SetUp there is no world and no combat, and the lines below would go through
    // null pointers.
    if (!world) return;
    world->campaign().clean();
    // The loop runs over a copy of the list, so a popup that leaves the list as it closes does not
    // upset the iteration.
    for (const auto& popup : std::vector<std::shared_ptr<Popup>>(Popup::shown())) popup->close();
    Popup::shown().clear();
    if (combat->isLoaded()) combat->close();
    // A launch switches touches off for its warp-out. The test of the watched ad ends in the
    // middle of one, so they are switched on again for whatever runs next.
    kelmora::TouchInputService::instance().setHandleTouches(true);
    AdsController::setButtonMaker({});
    for (const char* key : {"ships", "space_items", "space_qualities", "space_map", "tapjoy", "low_ship_health_percentage"}) {
      kelmora::config().set(key, Value());
    }
    kelmora::test::dropBundleFonts();
  }

  CampaignMissionController& campaign() { return world->campaign(); }
  Player& player() { return *world->getPlayer(); }
  std::shared_ptr<CampaignMissionConfirmationWindow> open(int mission) {
    // The window is created at once, then half a second of frames lets its opening play before a
    // test reads or taps it. The mission is one of chapter 1.
    campaign().createConfirmationWindow(1, mission);
    frames(30);
    return campaign().getConfirmationWindow();
  }
  static void frames(int n) { kelmora::Engine::get().stepFrames(n, 1.0 / 60); }
  static std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const kelmora::nui::PanelPtr& panel) {
    return UIHelper::skeletonOf(panel);
  }
  template <typename T>
  static std::shared_ptr<T> shownPopup() {
    // Searches what is open at this moment and does not wait; null means no popup of that type is
    // shown, which some tests expect.
    for (const auto& p : Popup::shown()) {
      if (auto t = std::dynamic_pointer_cast<T>(p)) return t;
    }
    return nullptr;
  }
  // A finger down and up on the middle of a slot's picture, offered to the stack as the game's
  // touch chain offers it.
  static void tap(const std::shared_ptr<WindowController>& stack, const kelmora::nui::PanelPtr& panel,
                  const std::string& slot) {
    // The touch goes into the given stack only, so the caller picks the one that holds the panel:
    // the window controller for the briefing, the popup controller for the dialog.
    tapSlot(skeletonOf(panel), slot, W, H, [stack](const kelmora::TouchPtr& touch) { return stack->handleTouch(touch); });
  }

  std::shared_ptr<BriefingWorld> world;
  kelmora::platform::gfx::LayerPtr layer;
  std::shared_ptr<CombatController> combat;
};

TEST_F(Briefing, EachEnemyGroupShowsItsCountAndAMiniatureOfItsHullInTheIconSlot) {
  struct Case {
    const char* what;
    int mission;
    // A null record stands for a campaign not begun. In it mission 1 has no result, so its
    // first-time extra is counted: 1 enemy and 1 extra show as "2", and after a win as "1".
    const char* results;  // the campaign record before the briefing opens
    std::vector<std::pair<std::string, std::string>> groups;  // hull, count shown
  };
  const Case cases[] = {
      {"mission 1 never won: its enemy and the first-time extra", 1, nullptr, {{"enemy_adventurer", "2"}}},
      {"mission 1 once won: no extra", 1, R"({"unlockedMissionIDs": [2], "missionResults": [[2]]})",
       {{"enemy_adventurer", "1"}}},
      {"a ship and a station", 5, nullptr, {{"enemy_adventurer", "1"}, {"space_station_1", "1"}}},
      {"ships a trigger spawns", 16, nullptr, {{"enemy_marauder", "1"}, {"enemy_interceptor", "1"}, {"enemy_adventurer", "1"}}},
  };
  const double popups = kelmora::Unpacker::instance().multiplier("popups");
  const auto red = CombatController::teamTint(CombatController::TEAMS::ENEMY);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The progress goes in before the briefing opens, since the briefing reads from it whether the
    // mission was won and so whether the extras are shown.
    campaign().deserialize(c.results ? kelmora::json::decode(c.results) : Value());
    auto briefing = open(c.mission);
    ASSERT_TRUE(briefing);
    EXPECT_NE(briefing->getText("TITLE"), "title not set in config") << "the data's live title is shown";
    const auto& elements = briefing->getEnemyElements();
    const auto& ships = briefing->getMiniatures();
    // Elements, miniatures and groups run in parallel, one per hull in the same order. The sizes
    // are asserted first because the loop indexes all of them by i.
    ASSERT_EQ(elements.size(), c.groups.size());
    ASSERT_EQ(ships.size(), c.groups.size());
    for (std::size_t i = 0; i < c.groups.size(); ++i) {
      const auto& [hull, count] = c.groups[i];
      SCOPED_TRACE(hull);
      auto element = skeletonOf(elements[i]);
      ASSERT_TRUE(element);
      EXPECT_EQ(element->getTextbox("RESOURCE_PRICE")->getString().toString(), count);
      EXPECT_EQ(element->getCurrentAnimation(2), "ship_count_02");
      const auto& ship = ships[i];
      EXPECT_EQ(ship->getConfig(), shipcatalogue::entry(Value(hull))) << "the group's hull";
      EXPECT_EQ(ship->getTeam(), CombatController::TEAMS::ENEMY);
      EXPECT_TRUE(ship->hasWarpedIn()) << "made without its appear animation";
      EXPECT_FALSE(ship->getStatusDisplay() && ship->getStatusDisplay()->isShowing()) << "no bars";
      EXPECT_EQ(ship->prop->getParent(), element->getInternalAttachment("resource_icon")) << "in the icon slot";
      // A higher priority is drawn later. The miniature has to lie between the briefing's picture
      // and its own element's count, with a margin of 10 below it for the parts drawn under the
      // hull.
      const double drawn = ship->getSpine()->getMainProp()->getPriority();
      EXPECT_LT(drawn, elements[i]->getPriority() - 1) << "its element's count is drawn over it";
      EXPECT_GT(drawn - 10, briefing->getPanel()->find(Value("level_info")).first->getPriority())
          << "over the briefing's own picture, thruster flames included";
      const bool station = hull.rfind("space_station_", 0) == 0;
      EXPECT_EQ(ship->isStation(), station);
      // A hull without its own ui_scale counts as 1. With a popup multiplier of 1 such a ship is
      // drawn at 0.85 and a station at 0.85 * 0.26 = 0.221, as station hulls are far larger.
      const double scale = popups * ship->getConfig()["ui_scale"].asNumber(1) * 0.85 * (station ? 0.26 : 1);
      EXPECT_NEAR(ship->prop->getScl().x, scale, 1e-9);
      // Stations and ships carry the team colour in differently named slots, so the tint is read
      // from the one that fits the hull.
      auto tinted = ship->getSpine()->getSlotAction(station ? "station_colour_1" : "ship_colour");
      ASSERT_TRUE(tinted);
      EXPECT_NEAR(tinted->getColor().r, red.r, 1e-6);
      EXPECT_NEAR(tinted->getColor().g, red.g, 1e-6);
      // A group stands for several records but has one miniature, built from its first record. A
      // record without an items table leaves the count at 0.
      std::size_t parts = 0;
      if (const auto* items = briefing->getEnemyGroups()[i].record["items"].tablePtr()) {
        items->forEach([&](const Value&, const Value&) { ++parts; });
      }
      EXPECT_EQ(ship->getItems().size(), parts) << "the first record's parts";
    }
    // A closed briefing takes its miniatures with it.
    const auto kept = ships;
    campaign().closeConfirmationWindow();
    // The copied pointers keep the ships alive after the briefing is gone, so they can still be
    // asked whether they were unloaded.
    for (const auto& ship : kept) EXPECT_FALSE(ship->isLoaded());
  }
}

TEST_F(Briefing, AWatchedAdPaysTheMissingFoodAndLaunchesWithoutTheDialog) {
  auto ads = fakes::readyOfferWall();
  // Adding the negated balance brings food and credits to exactly 0. Full health keeps the
  // damaged-ship warning from opening in place of the food dialog.
  player().addSpaceFood(-player().getSpaceFood(), true);
  player().addCredits(-player().getCredits());
  player().getShip()->setShipHealth(1, true);
  const double price = campaign().getRequiredSpaceFood();
  ASSERT_GT(price, 0);

  // No ad ready: the dialog has no watch-ad button.
  auto briefing = open(1);
  ASSERT_TRUE(briefing);
  tap(world->getWindowController(), briefing->getPanel()->find(Value("level_info")).first, "attack_click");
  auto dialog = shownPopup<NotEnoughPopup>();
  ASSERT_TRUE(dialog) << "too little food opens the dialog";
  // Since the attack closes the briefing, the second half of the test has to open a new one before
  // it can tap again.
  EXPECT_FALSE(campaign().getConfirmationWindow()) << "the briefing closed as it opened";
  EXPECT_FALSE(dialog->getView()->find(Value(WatchAdButton::ID)).first);
  dialog->close();

  // An ad ready for the placement: the button, at 0.9.
  ads->statuses = {kelmora::config()["tapjoy"]["placements"]["not_enough_food"].asString()};
  briefing = open(1);
  tap(world->getWindowController(), briefing->getPanel()->find(Value("level_info")).first, "attack_click");
  dialog = shownPopup<NotEnoughPopup>();
  ASSERT_TRUE(dialog);
  auto button = dialog->getView()->find(Value(WatchAdButton::ID)).first;
  ASSERT_TRUE(button) << "the watch-ad button is offered";
  EXPECT_NEAR(button->getProp()->getScl().x, 0.9, 1e-9);
  frames(30);
  tap(world->getPopupController(), button, "refresh_click");
  ASSERT_EQ(ads->placements(), std::vector<std::string>{"Not enough food"});
  EXPECT_FALSE(campaign().isDoingMission()) << "nothing before the ad has run";
  // The offer wall reports in two steps, first that the request was answered, then that the ad was
  // closed. Payment, launch and the dialog's closing are checked after both.
  ads->answerRequest(true);
  ads->closeRequest();
  // The balance went from 0 to the price and is still whole although the mission is already
  // starting: the launch takes the food later than this moment.
  EXPECT_EQ(player().getSpaceFood(), price) << "the price in food, nothing else";
  EXPECT_EQ(player().getCredits(), 0);
  EXPECT_TRUE(campaign().isDoingMission()) << "the launch attempt ran again";
  EXPECT_FALSE(dialog->isOpen());
  EXPECT_FALSE(shownPopup<NotEnoughPopup>());
}

TEST_F(Briefing, ABriefingDrawnHeadless) {
  campaign().deserialize(kelmora::json::decode(R"({"unlockedMissionIDs": [5], "missionResults": [[3, 3, 2, 1]]})"));
  // Brings the food to exactly 100 whatever the player began with, so that the picture does not
  // depend on the starting balance.
  player().addSpaceFood(100 - player().getSpaceFood(), true);
  kelmora::test::LogCapture logs;
  auto briefing = open(5);
  ASSERT_TRUE(briefing);
  // A further second of frames lets the animations settle before the log is read and the picture
  // drawn.
  frames(60);
  for (const auto& line : logs.lines()) {
    // Each reward's picture goes into its slot under the attachment name the art has.
    EXPECT_LT(line.level, kelmora::LogLevel::Error) << line.logger << ": " << line.message;
  }
  EXPECT_EQ(briefing->getText("TITLE"), "Frontier");
  EXPECT_EQ(briefing->getText("ATTACK_ENABLED"), "Attack");
  ASSERT_EQ(briefing->getMiniatures().size(), 2u);
  const auto picture = kelmora::test::drawOnce({world->getWindowController()->getLayer()}, {0.02f, 0.03f, 0.08f, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("space", "briefing.png"));
  // Each miniature is drawn where its element's icon slot is: not the slot's flat grey.
  for (const auto& ship : briefing->getMiniatures()) {
    // The ship's location has its origin in the middle of the screen with y upwards, the picture
    // in its top left corner with y downwards. A ship at (100, 50) is therefore sampled at pixel
    // (668, 270).
    const auto at = ship->prop->worldLoc();
    const auto c = picture.at(static_cast<int>(at.x + W / 2.0), static_cast<int>(H / 2.0 - at.y));
    // The check fails only if all three parts hold: the pixel is grey, and its red is near 0x6a /
    // 255, about 0.416. A pixel of (0.42, 0.42, 0.42) fails, while (0.42, 0.2, 0.2) passes as part
    // of a ship.
    EXPECT_FALSE(std::abs(c.r - c.g) < 0.02 && std::abs(c.g - c.b) < 0.02 && std::abs(c.r - 0x6a / 255.0) < 0.03)
        << "the icon's placeholder shows instead of the ship";
  }
}

}  // namespace
}  // namespace korvane::test
