// What the root installs for the game core's asks, end to end: the merchant's window and ship,
// the system message of an offer-wall payment, the rating popup at the building milestones, the
// finished station clearing the colony map's selection, and the leaderboard report's empty texts
// for an unknown place. (The core's tests see the same asks through recording hooks.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fakes/FakeBuildings.h"
#include "game/buildings/Building.h"
#include "game/colony/MapController.h"
#include "game/root/GameTestSupport.h"
#include "game/core/Merchant.h"
#include "game/core/Tapjoy.h"
#include "fakes/FakeAdServices.h"
#include "game/core/UiHooks.h"
#include "game/root/GameController.h"
#include "game/root/SyncController.h"
#include "game/ui/popups/Popup.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Json.h"
#include "platform/os/Files.h"

namespace korvane::test {
namespace {

using kelmora::config;

// Asking for the game in the constructor builds the root before a test body runs. A body that
// swaps a hook, as the merchant test does with pushPopup, therefore replaces what the root has
// already installed.
struct CoreHooksTest : GameTest {
  CoreHooksTest() { game(); }
};

TEST_F(CoreHooksTest, TheMerchantsWindowIsAPopupPushedOnceBuiltAndKept) {
  // KEL_SOURCE_DIR names the directory that holds bundle/; without it the path is relative to the
  // working directory. If the file cannot be read, the section becomes an empty Value.
  const char* src = std::getenv("KEL_SOURCE_DIR");
  auto body = kelmora::platform::files::readText(std::string(src ? src : ".") + "/bundle/config/merchant.json");
  config().set("merchant", body ? kelmora::json::decode(*body) : Value());
  std::vector<std::shared_ptr<kelmora::Object>> pushed;
  // The recorder holds a reference to the local list, so the hook may only fire while this test
  // body runs.
  UiHooks::get().pushPopup = [&](const std::shared_ptr<kelmora::Object>& popup) { pushed.push_back(popup); };
  auto& merchant = *game().getMerchant();
  merchant.show();
  merchant.show();
  // Each show pushes again, so two pushes are expected, but both carry the same pointer.
  ASSERT_EQ(pushed.size(), 2u);
  EXPECT_EQ(pushed[0], pushed[1]) << "built once and kept";
  EXPECT_EQ(std::string(pushed[0]->className()), "korvane.ui.popups.Popup");
}

TEST_F(CoreHooksTest, TheMerchantShipLandsOnItsCellWhenTheQuestIsDone) {
  colony();
  // The position has to be in the config before the quest event fires, because the ship is placed
  // during that event: the list {4, 5} becomes cell (4, 5).
  config().set("buildings", Value::record({{"merchant_ship", Value::record({{"position", Value::list({4, 5})}})}}));
  auto& events = kelmora::Events::instance();
  events.fire("completed_quest", Value::record({{"_id", "mission_fusion_cells"}}));
  ASSERT_EQ(game().getMapObjects().size(), 1u);
  auto ship = game().getMapObjects()[0];
  EXPECT_EQ(std::string(ship->className()), "korvane.game.map.objects.MerchantShip");
  EXPECT_EQ(ship->getCellPos(), (MapPair{4, 5}));
}

TEST_F(CoreHooksTest, AnOfferWallPaymentShowsOneSystemMessage) {
  auto tapjoy = fakes::readyOfferWall();
  // Adding the negative balance brings the player to 0, so the 15 read below is the payment alone.
  player()->addCredits(-player()->getCredits());
  // The refresh only asks for the balance. The credits and the message follow when the fake offer
  // wall answers with 15.
  player()->updateRefreshTapjoyBalance();
  tapjoy->answerBalance(15);
  EXPECT_EQ(player()->getCredits(), 15);
  ASSERT_EQ(Popup::shown().size(), 1u);
  auto popup = Popup::shown().back();
  EXPECT_EQ(popup->getLayer(), "system");
  EXPECT_EQ(popup->getContent()->get(), "You got\ncredits (15) reward.");
  EXPECT_EQ(popup->getButtons().size(), 1u);
  popup->close();
}

TEST_F(CoreHooksTest, UnansweredTheRatingPopupAsksAgainAtEveryMilestone) {
  player();
  auto& events = kelmora::Events::instance();
  std::vector<int> askedAt;
  // Creating the player comes first, so that only popups caused by the building events are
  // counted.
  Popup::shown().clear();
  for (int n = 1; n <= 46; ++n) {
    // Every building takes cell (1, 1), which works because the line after takes it off the map
    // again. The milestones thus follow the number of built events, not the buildings still
    // standing.
    events.fire(Building::EVENT_BUILDING_BUILT, Value(place<fakes::FakeWarehouse>("block_" + std::to_string(n), {1, 1})));
    game().removeMapObject(game().getMapObjects().back());
    // The popup is dropped from the list without a button press, so the player never answers and
    // stays open to being asked. Building 46 shows that passing 45 does not bring a popup for each
    // further building.
    if (!Popup::shown().empty()) askedAt.push_back(n);
    Popup::shown().clear();
  }
  EXPECT_EQ(askedAt, (std::vector<int>{30, 45}));
}

TEST_F(CoreHooksTest, TheFinishedStationDropsTheColonyMapsSelection) {
  // With a build time of 2, the first update(1) leaves the timer running and the second one
  // finishes the station.
  config().set("misc", Value::record({{"spacestation_build_time", 2}}));
  auto selector = colony()->getBuildingSelector();
  auto shipyard = place<fakes::FakeBuilding>("shipyard", {3, 3});
  selector->select(shipyard);
  player()->setPermanentTrigger("spacestation_started_building");
  player()->update(1);
  EXPECT_EQ(selector->getSelected(), shipyard) << "the selection stands while the timer runs";
  player()->update(1);
  EXPECT_TRUE(player()->getPermanentTrigger("spacestation_built"));
  EXPECT_FALSE(selector->getSelected());
}

TEST_F(CoreHooksTest, TheLeaderboardReportSendsAnUnknownPlaceAsEmptyTexts) {
  auto server = online();
  // The last two arguments are the place, passed as empty Values; they must arrive as "" and not
  // as missing fields.
  game().getSyncController()->logColonyGoods("Aurora", 202603, 202611, 1, 0, 0, Value(), Value());
  const auto sent = server->sentOf("logColonyGoods");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["colony_name"], Value("Aurora"));
  EXPECT_EQ(sent[0]["date_month"], Value(202603));
  EXPECT_EQ(sent[0]["city"], Value(""));
  EXPECT_EQ(sent[0]["country"], Value(""));
}

}  // namespace
}  // namespace korvane::test
