// The space map's HUD through synthetic touches on the bundle's placeholder skeletons: its
// buttons (the station before it is built, the leaderboards offline), the health gauge, the
// top bar's counts and stars, the pictures of ship and station; and last a headless picture of
// the HUD over six opponent markers (build/screenshots/space/space_map_hud.png).
#include <gtest/gtest.h>

#include "fakes/FakeSpaceScreens.h"
#include "game/space/CampaignMissionController.h"
#include "game/core/config/GameConfig.h"
#include "game/space/CombatHud.h"
#include "game/space/LeaderboardsPopup.h"
#include "game/space/Ship.h"
#include "game/space/SpaceHud.h"
#include "game/space/SpaceMapTestSupport.h"
#include "game/space/Station.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/Popup.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "game/space/ScreenTestSupport.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// The account's answer steers the HUD: false means the player is online and the button may go on,
// true means the call has dealt with the tap itself. No real popup opens here, so a test reads
// notConnected to see that the offline path ran.
struct Account : AccountOnly {
  bool offline = false;
  int notConnected = 0;
  bool showNotConnectedPopup(const Value& = {}) override {
    if (!offline) return false;
    ++notConnected;
    return true;
  }
};

struct SpaceHudTest : SpaceMapFixture {
  void SetUp() override {
    SpaceMapFixture::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be asked for here
    // before the world and account are touched.
    if (IsSkipped()) return;
    account->credentials->setUserId("me");
    world->account = account;
    // The account, the sync and the screens are in place before the map shows and the HUD is made,
    // so that neither starts without them.
    world->setSync(account);
    world->setScreens(screens);
    world->getSpaceMap()->show();
    hud = std::make_shared<SpaceHud>();
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when hud is still null. A showing HUD is hidden
    // first, while the world, its account and its screens are still there.
    if (hud && hud->isShowing()) hud->hide(true);
    hud.reset();
    if (world) {
      // The test's screens and account are taken out of the world before the base fixture tears it
      // down.
      world->setScreens(nullptr);
      world->setSync(nullptr);
    }
    SpaceMapFixture::TearDown();
  }
  // A finger down and up on the middle of a slot's picture, through the HUD's own touch entry.
  void tap(const kelmora::nui::PanelPtr& panel, const std::string& slot) {
    // A null panel is passed on as a null skeleton. The lambda copies the shared pointer, so the
    // HUD stays alive for as long as the callback does.
    tapSlot(panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr, slot, W, H,
            [hud = hud](const kelmora::TouchPtr& touch) { return hud->handleTouch(touch); });
  }
  std::string topText(const char* tag) const { return text(hud->getTopSkeleton(), tag); }
  // The last message popup opened and still open.
  static std::shared_ptr<Popup> topPopup() {
    // Only the newest entry counts: if that popup has closed, the result is null even when an
    // older one in the list is still open.
    const auto& shown = Popup::shown();
    return shown.empty() || !shown.back()->isOpen() ? nullptr : shown.back();
  }

  std::shared_ptr<Account> account = std::make_shared<Account>();
  std::shared_ptr<fakes::FakeSpaceScreens> screens = std::make_shared<fakes::FakeSpaceScreens>();
  std::shared_ptr<SpaceHud> hud;
};

TEST_F(SpaceHudTest, TheStationButtonOpensTheDesignerOnlyOnceTheStationIsBuilt) {
  // The button shows while the station is still being built.
  world->getPlayer()->setPermanentTrigger("show_spacestation");
  hud->show(true);
  tap(hud->getBottomPanel(), "station_click");
  EXPECT_TRUE(screens->designerOpenings.empty()) << "no designer before the station";
  auto popup = topPopup();
  ASSERT_TRUE(popup) << "a message popup instead";
  EXPECT_EQ(popup->getTitle()->toString(), "Spacestation");
  ASSERT_FALSE(world->getPopupController()->getWindows().empty());
  EXPECT_EQ(world->getPopupController()->getWindows().back(), popup->getView()) << "on the popup stack";
  // The message is cancelled before the second half, which taps the same button with the station
  // built.
  popup->pressCancel();
  world->getPlayer()->setPermanentTrigger("spacestation_built");
  tap(hud->getBottomPanel(), "station_click");
  tap(hud->getBottomPanel(), "spacecraft_click");
  // Comparing the whole list checks order and number at once: the tap before the station was built
  // left no entry, and the two later taps left one each.
  EXPECT_EQ(screens->designerOpenings, (std::vector<std::string>{"station:nil", "ship:nil"}));
}

TEST_F(SpaceHudTest, TheLeaderboardsButtonOpensTheLeaderboardsOnlyWhileOnline) {
  hud->show(true);
  // The account goes offline after the HUD is up, so the check has to happen at the tap and not
  // when the panel is built.
  account->offline = true;
  tap(hud->getLeaderboardsPanel(), "leaderboards_click");
  EXPECT_EQ(account->notConnected, 1);
  EXPECT_FALSE(hud->getLeaderboardsPopup());
  EXPECT_TRUE(world->getPopupController()->getWindows().empty());
  account->offline = false;
  tap(hud->getLeaderboardsPanel(), "leaderboards_click");
  ASSERT_TRUE(hud->getLeaderboardsPopup());
  ASSERT_FALSE(world->getPopupController()->getWindows().empty());
  EXPECT_EQ(world->getPopupController()->getWindows().back(), hud->getLeaderboardsPopup());
  EXPECT_EQ(hud->getLeaderboardsPopup()->getTab(), "global");
}

TEST_F(SpaceHudTest, ButtonStatesApplyOnlyOnceBuiltAndTheStationButtonFollowsItsTrigger) {
  // Both calls come before there is any skeleton to animate. They must do no harm, and they must
  // not build the HUD as a side effect.
  hud->hideHomeButton();
  hud->showLeaderboardsButton();
  EXPECT_FALSE(hud->isBuilt()) << "nothing to hide before the first show";
  int refreshes = 0;
  // The refresher itself calls hideHomeButton, so by the time it runs the skeleton has to be ready
  // to take an animation.
  hud->setUIStateRefresher([&] {
    ++refreshes;
    hud->hideHomeButton();
  });
  hud->show(true);
  EXPECT_EQ(refreshes, 1) << "the saved state is applied when the HUD is built";
  auto bottom = hud->getSpaceHudSkeleton();
  // This state comes from the refresher during the show, as the hideHomeButton call above came
  // before the HUD was built.
  EXPECT_EQ(bottom->getCurrentAnimation(SpaceHud::HOME_TRACK), "home_hidden");
  EXPECT_EQ(bottom->getCurrentAnimation(SpaceHud::SPACESTATION_TRACK), "spacestation_hidden");
  EXPECT_FALSE(hud->getSpaceStation()) << "no station picture without show_spacestation";
  ASSERT_TRUE(hud->getShip());
  // With the HUD built, the same kind of call takes effect at once, without another show.
  hud->hideLeaderboardsButton();
  EXPECT_EQ(hud->getLeaderboardsSkeleton()->getCurrentAnimation(1), "leaderboards_hidden");

  // Hiding drops the ship and station pictures but keeps the skeletons: the pointer in bottom is
  // read again after the next show and must still be the HUD's own.
  hud->hide(false);
  EXPECT_FALSE(hud->getShip()) << "the pictures go at every hide";
  // The station gets its data and its trigger while the HUD is hidden, so the next show has to
  // read both afresh to switch the track and make the picture.
  world->getPlayer()->getSpaceStation()->initialize(Value::record({{"shipId", "space_station_1"}, {"level", 1}}), 1);
  world->getPlayer()->setPermanentTrigger("show_spacestation");
  hud->show(false);
  EXPECT_EQ(refreshes, 1) << "built once";
  EXPECT_EQ(bottom->getCurrentAnimation(SpaceHud::SPACESTATION_TRACK), "spacestation_visible");
  ASSERT_TRUE(hud->getSpaceStation());
  EXPECT_EQ(hud->getSpaceStation()->getSpine()->getCurrentAnimation(2), "idle_rotation");
}

TEST_F(SpaceHudTest, TheGaugeFollowsTheShipsHealthInTheUiLoop) {
  // The health is set before the first show, so the gauge must start from the current value and
  // not wait for a change.
  world->getPlayer()->getShip()->setShipHealth(0.5, true);
  hud->show(true);
  auto bottom = hud->getSpaceHudSkeleton();
  const auto* track = bottom->track(SpaceHud::HEALTH_TRACK);
  ASSERT_TRUE(track);
  ASSERT_TRUE(track->forcedTime);
  // With forcedFraction set, forcedTime is a share of the animation's length and not seconds, so a
  // health of 0.5 can be compared with it directly.
  EXPECT_TRUE(track->forcedFraction);
  EXPECT_DOUBLE_EQ(*track->forcedTime, 0.5) << "halfway through ship_health_progress";
  world->getPlayer()->getShip()->setShipHealth(0.25, true);
  // No frame loop runs here, so the test updates the UI objects by hand. The gauge moves only if
  // the HUD has put itself into this list.
  for (const auto& object : world->getUIObjects()) {
    if (auto u = std::dynamic_pointer_cast<Updatable>(object)) u->update(1);
  }
  // The track is looked up again after the update instead of reusing the earlier pointer, which
  // may not outlive a change to the track.
  EXPECT_DOUBLE_EQ(*bottom->track(SpaceHud::HEALTH_TRACK)->forcedTime, 0.25);
  hud->hide(true);
  EXPECT_TRUE(std::find(world->getUIObjects().begin(), world->getUIObjects().end(), hud) == world->getUIObjects().end())
      << "out of the UI loop while hidden";
}

TEST_F(SpaceHudTest, TheTopBarCountsResourcesAndFollowsTheirEvents) {
  auto& player = *world->getPlayer();
  // Five cells are added first, so that taking one away below cannot fall short.
  player.addFusionCells(5, true);
  hud->show(true);
  // The later checks are relative to this text, so the test does not depend on how many cells a
  // new player starts with.
  const std::string before = topText("RESOURCE_FUSION_CELLS");
  player.addFusionCells(-1, true);
  EXPECT_EQ(std::stod(topText("RESOURCE_FUSION_CELLS")), std::stod(before) - 1) << "lowered at once through the event";
  EXPECT_EQ(topText("RESOURCE_CREDITS"), Value(player.getCredits()).toString());
  hud->hide(true);
  // One cell is given back while the HUD is hidden. If it still listened, the text would return to
  // the first value; it has to stay one lower.
  player.addFusionCells(1, true);
  EXPECT_EQ(std::stod(topText("RESOURCE_FUSION_CELLS")), std::stod(before) - 1) << "deaf while hidden";
}

TEST_F(SpaceHudTest, TheStarsCountTheCampaignsStoredResults) {
  // Two chapters of three and two levels make five levels, and at three stars each the total shown
  // is 15. It is set before the show, so the HUD finds it from the start.
  kelmora::config()["space_map"].set("campaign_levels", kelmora::json::decode(R"([[{}, {}, {}], [{}, {}]])"));
  struct Case {
    const char* results;
    const char* shown;
  };
  // For example, [[3, null, 2], [3]] gives 3 + 0 + 2 + 3 = 8. The row before it shows 12, so the
  // count has to be able to fall as well as rise.
  const std::vector<Case> cases = {
      {"[]", "0/15"},
      {"[[3, 2], [1]]", "6/15"},
      {"[[3, 2, 1], [3, 3]]", "12/15"},
      // The campaign's load reads a missing result as no stars and a missing chapter as empty.
      {"[[3, null, 2], [3]]", "8/15"},
      {"[null, [3]]", "3/15"},
  };
  hud->show(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.results);
    world->campaign().deserialize(Value::record({{"missionResults", kelmora::json::decode(c.results)}}));
    // Loading the results alone is not what the test relies on: the event tells the showing HUD to
    // count again.
    kelmora::Events::instance().fire("mission_over");
    EXPECT_EQ(topText("STARS_COLLECTED"), c.shown);
  }
}

TEST_F(SpaceHudTest, TheShipWarpsOutEvenWhenItsPictureWasLost) {
  // The HUD has not been shown yet, so there is no picture to animate and the call has to make one
  // first.
  hud->warpOutShip();
  ASSERT_TRUE(hud->getShip()) << "rebuilt when missing";
  EXPECT_EQ(hud->getShip()->getSpine()->getCurrentAnimation(Ship::TRACKS::APPEAR), "warp_out_space_map");
  hud->show(true);
  auto shown = hud->getShip();
  EXPECT_EQ(shown->getSpine()->getCurrentAnimation(Ship::TRACKS::APPEAR), "appear_space_map");
  hud->warpOutShip();
  // With a picture already there it must be reused: a second one would leave the shown ship
  // standing while another warps out.
  EXPECT_EQ(hud->getShip(), shown);
  EXPECT_EQ(shown->getSpine()->getCurrentAnimation(Ship::TRACKS::APPEAR), "warp_out_space_map");
}

// --- the picture ----------------------------------------------------------------------------------

TEST_F(SpaceHudTest, ScreenshotOfTheSpaceMapHudWithSixOpponents) {
  // The fonts and the rest of the game's configuration.
  loadGameConfiguration(kelmora::test::sourceBundle());
  // The ships go through the catalogue's build step first, while the space items are used as the
  // bundle holds them.
  kelmora::config().set("ships", shipcatalogue::build(kelmora::test::bundleConfig("ships")));
  kelmora::config().set("space_items", kelmora::test::bundleConfig("space_items"));
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("space map", W, H));
  world->getPlayer()->addFusionCells(4, true);
  world->getPlayer()->getSpaceStation()->initialize(Value::record({{"shipId", "space_station_1"}, {"level", 1}}), 1);
  world->getPlayer()->setPermanentTrigger("show_spacestation");
  world->getPlayer()->getShip()->setShipHealth(0.7, true);
  auto map = std::make_shared<FakeOpponentMap>();
  // The whole field of places in view.
  map->layer->setViewport({0, 0, double(W), double(H), W * 2.6, H * 2.6});
  auto controller = EnemyController::create(std::weak_ptr<OpponentMap>(map));
  Value list = Value::table();
  const char* names[] = {"Vex", "Orla", "<b>Kade</b>", "Mira", "Tovin", "Sable"};
  // The ranks run 0, 7, 14 up to 35, so the picture includes a marker of rank 0, which has its own
  // wording. One name carries markup, to show how such a name is drawn.
  for (int i = 0; i < 6; ++i) list.set(std::to_string(i), opponent(std::to_string(i), Value(i * 7), names[i]));
  controller->updateEnemies(list);
  hud->show(true);
  // This covers the longest random wait, the label's delay and some time for the last animations,
  // so no marker is caught halfway.
  wait(Enemy::SHOW_DELAY_MAX + Enemy::APPEAR_DELAY + 0.6);
  for (const auto& [user, enemy] : controller->getEnemies()) EXPECT_TRUE(enemy->isReady()) << user;
  auto hudLayers = world->getHudController()->getLayers();
  // The map's layer goes first and the HUD's layers after it, which puts the HUD over the markers.
  std::vector<kelmora::platform::gfx::LayerPtr> layers = {map->layer};
  layers.insert(layers.end(), hudLayers.begin(), hudLayers.end());
  kelmora::test::drawOnce(layers, {0.02f, 0.03f, 0.08f, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("space", "space_map_hud.png"));
  for (const auto& o : map->objects) o->destroy();
}

}  // namespace
}  // namespace korvane::test
