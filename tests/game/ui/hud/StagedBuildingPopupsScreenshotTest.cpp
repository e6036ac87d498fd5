// Headless pictures of the expedition centre's, the construction site's, the main ship's and the
// wonder's popups over the colony, their texts drawn (build/screenshots/info_popups/).
#include <gtest/gtest.h>

#include "fakes/Deliveries.h"
#include "game/colony/buildings/ExpeditionCenter.h"
#include "game/colony/buildings/MainWarehouse.h"
#include "game/colony/buildings/Wonder.h"
#include "game/core/Player.h"
#include "game/ui/hud/InfoPopupFixture.h"
#include "game/ui/hud/buildings/PopupExpedition.h"
#include "game/ui/hud/buildings/PopupFoundation.h"
#include "game/ui/hud/buildings/PopupShip.h"
#include "game/ui/hud/buildings/PopupWonder.h"
#include "kelmora/foundation/events/Events.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

// Every test puts a building into a chosen state, opens its popup and hands it to picture, which
// draws, saves and closes it. Beyond a few assertions that the state was reached, the result is a
// file for a person to look at.
struct StagedBuildingPopupsScreenshotTest : InfoPopupFixture {
  template <typename P>
  void picture(const std::shared_ptr<P>& popup, const char* file) {
    // A failed assertion leaves only this helper, not the calling test; the file name in the
    // message tells which picture is missing.
    ASSERT_TRUE(popup) << file;
    step(120);
    // The update brings the popup's texts up to the building's state, and the two steps after it
    // let that reach the layers before they are drawn.
    popup->update(1);
    step(2);
    kelmora::test::drawOnce(root->getLayers());
    EXPECT_TRUE(kelmora::test::keepScreenshot("info_popups", file));
    // Closed and stepped on so that a test taking a second picture starts without the first popup
    // on the screen.
    popup->pressCancel();
    step(30);
  }
};

TEST_F(StagedBuildingPopupsScreenshotTest, TheExpeditionCentresSelection) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("info_popups", W, H));
  kelmora::Events::instance().fire("peep_born", Value("worker"));
  auto centre = build<colony::ExpeditionCenter>("expedition_center");
  auto expedition = open<PopupExpedition>(centre);
  ASSERT_TRUE(expedition);
  // Changes the difficulty first, so the picture shows a selection the player has moved.
  tap(expedition->getMainPanel(), "difficulty_down_click");
  picture(expedition, "expedition_popup.png");
}

TEST_F(StagedBuildingPopupsScreenshotTest, TheExpeditionCentreWaitingForItsExpeditioners) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("info_popups", W, H));
  kelmora::Events::instance().fire("peep_born", Value("worker"));
  kelmora::Events::instance().fire("peep_born", Value("engineer"));
  auto centre = build<colony::ExpeditionCenter>("expedition_center");
  centre->selectExpedition("medium");
  for (const auto& [type, count] : {std::pair{"beer", 20}, {"bread", 20}, {"meat", 20}}) fakes::deliverItems(*centre, type, count);
  // The popup looks different in each state, so the test stops here if the chosen expedition and
  // the deliveries did not lead to the waiting one, instead of saving a misleading picture.
  ASSERT_EQ(centre->getState(), colony::ExpeditionCenter::STATES::WaitingForExpeditioners);
  picture(open<PopupExpedition>(centre), "expedition_waiting_popup.png");
}

TEST_F(StagedBuildingPopupsScreenshotTest, TheConstructionSitesOffers) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("info_popups", W, H));
  player()->setPermanentTrigger("merchant_was_presented");
  auto foundation = site("coffee_farm");
  fakes::deliverItems(*foundation, "building_block", 12);
  picture(open<PopupFoundation>(foundation), "construction_site_popup.png");
}

TEST_F(StagedBuildingPopupsScreenshotTest, TheMainShipsStocksAndStatistics) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("info_popups", W, H));
  auto warehouse = build<colony::MainWarehouse>("main_warehouse");
  picture(open<PopupShip>(warehouse), "main_ship_popup.png");
  // The first picture closed its popup, so the statistics need a newly opened one, which gets its
  // frames before the tap.
  auto stats = open<PopupShip>(warehouse);
  ASSERT_TRUE(stats);
  step(60);
  tap(stats->getMainPanel(), "stats");
  picture(stats, "main_ship_stats_popup.png");
}

TEST_F(StagedBuildingPopupsScreenshotTest, TheWondersStages) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("info_popups", W, H));
  auto wonder = build<colony::Wonder>("intergalactic_transmitter");
  // A quarter or so of the first stage, 500 of 2010 units, so the progress bar is visibly part
  // full.
  fakes::deliverItems(*wonder, "dust", 500);
  picture(open<PopupWonder>(wonder), "wonder_popup.png");
}

}  // namespace
}  // namespace korvane::test
