// The ground battle's result popup and the missing collectibles notice on the bundle's
// placeholder skeletons: their texts, rows and skins, and their choices under a finger.
// A person looks at build/screenshots/ground_popups/: result.png shows "Battle result" in the
// red "defeat" skin with "You just lost the battle!", the description on the left and the seven
// rows on the right ("Citizens lost 2" ... "Battle time 2:5" ... "Did you win? Hell No");
// missing.png the notice "Missing collectibles" with the collectible's picture, the missing line
// and the buttons "Crates" and "Construct anyway".
#include <gtest/gtest.h>

#include <vector>

#include "fakes/FakeRequests.h"
#include "game/colony/ColonyBundle.h"
#include "game/core/config/GameConfig.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/BattleResultPopup.h"
#include "game/ui/popups/PopupMissingCollectibles.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

// Opens both popups in the shell's test world, steps the engine, and reads their texts, skins and
// animations back from the skeletons. The fixture hands the game a fake ground battle, and a test
// sets its figures before making a result popup, because the popup keeps what it read at that
// point. Choices are made by tapping named controls on the popup's body, and the callbacks and the
// open state are checked after a further step. The last test draws both popups into image files
// instead of comparing texts.
struct GroundPopupsTest : ShellTest {
  std::shared_ptr<fakes::FakeGroundBattle> battle = std::make_shared<fakes::FakeGroundBattle>();
  void SetUp() override {
    ShellTest::SetUp();
    // A skip in the base SetUp only returns from that function, so this one has to stop by itself
    // before it touches the game.
    if (IsSkipped()) return;
    loadGameConfiguration(sourceBundle());
    game().setGroundBattle(battle);
  }
  static std::vector<kelmora::nui::PanelPtr> rows(const std::shared_ptr<BattleResultPopup>& popup) {
    // A view without the list gives an empty vector, so the size check in the test fails instead
    // of a null panel being followed.
    auto list = popup->getView()->find(Value(BattleResultPopup::STATS_LIST)).first;
    return list ? list->getChildren() : std::vector<kelmora::nui::PanelPtr>{};
  }
};

TEST_F(GroundPopupsTest, TheBattleTimeIsWholeMinutesAndSecondsUnpadded) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Fractions are cut and not rounded, so 59.9 gives 0:59. 125 seconds are 2 minutes and 5 seconds
  // with no leading zero, and a negative time counts as zero.
  const Case cases[] = {{125, "2:5"}, {59.9, "0:59"}, {65, "1:5"}, {0, "0:0"}, {600, "10:0"}, {-3, "0:0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(BattleResultPopup::battleTime(c.seconds), c.text);
  }
}

TEST_F(GroundPopupsTest, TheResultShowsTheOutcomesSkinTextsAndTheEndedBattlesRows) {
  // The duration has a fraction that must not show: 125.4 seconds still read "2:5" in the rows.
  battle->figures = {.peepsKilled = 2, .aliensKilled = 7, .weaponsUsed = 3, .participants = 12, .duration = 125.4};
  struct Case {
    bool victory;
    const char* skin;
    const char* subtitle;
    const char* description;
    const char* won;
  };
  const Case cases[] = {
      {true, "victory", "You just won the battle. Congrats!", "You have destroyed the enemy hive and got access to new resources.", "Hell Yeah"},
      {false, "defeat", "You just lost the battle!", "You could not defeat an enemy - resources are still unreachable", "Hell No"},
  };
  // The six rows that are the same for both outcomes, in display order. The seventh row takes its
  // value from the case.
  const std::vector<std::pair<std::string, std::string>> common = {
      {"Citizens lost", "2"}, {"Creeps killed", "7"}, {"Battle time", "2:5"}, {"Blasters used", "3"}, {"Total participants", "12"},
      {"Was it fun?", "Yes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skin);
    auto popup = std::make_shared<BattleResultPopup>(c.victory);
    popup->makePopup().show();
    step();
    auto result = skeletonOf(popup->getBody());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getSkin(), c.skin);
    EXPECT_EQ(text(result, "POPUP_BIG_TITLE"), "Battle result");
    EXPECT_EQ(text(result, "SUBTITLE_YOU_WON"), c.subtitle);
    EXPECT_EQ(text(result, "PRODUCTION_DESCRIPTION_3_LINES"), c.description);
    EXPECT_EQ(text(result, "BOTTOM_TIP_LEFT"), "");
    const auto shown = rows(popup);
    // Six common rows plus the one for the outcome. The loop below treats each row past the common
    // ones as "Did you win?".
    ASSERT_EQ(shown.size(), 7u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      auto row = skeletonOf(shown[i]);
      const std::string label = i < common.size() ? common[i].first : "Did you win?";
      const std::string value = i < common.size() ? common[i].second : c.won;
      EXPECT_EQ(text(row, "POPUP_SHIP_STAT"), label);
      EXPECT_EQ(text(row, "POPUP_SHIP_STAT_VALUE_NUMBER"), value);
      // The skin follows the index counted from zero, so the first row (i = 0) is "odd" and the
      // second is "even_left".
      EXPECT_EQ(row->getSkin(), i % 2 == 0 ? "odd" : "even_left");
    }
    // The rows keep the ended battle's figures.
    battle->figures.peepsKilled = 99;
    // Row names count from 1 and the vector from 0, hence the - 1. The text must still be 2
    // although the battle now says 99.
    EXPECT_EQ(popup->getRows()[BattleResultPopup::CitizensLost - 1].second, "2");
    // Put back because the second case builds its popup from the same battle and expects 2 again.
    battle->figures.peepsKilled = 2;
    tap(popup->getBody(), "cancel");
    step();
    EXPECT_FALSE(popup->isOpen());
    // Closing must also take the popup off the controller's stack, or the next case would start
    // with a window left over.
    EXPECT_TRUE(root->getPopupController()->getWindows().empty());
  }
}

TEST_F(GroundPopupsTest, TheMissingCollectiblesNoticeShowsTheItemAndRunsEachChoiceInItsOrder) {
  struct Case {
    const char* control;
    std::vector<std::string> order;
  };
  // Construct runs its callback before the notice closes, cancel runs its own after it, and crates
  // calls neither of the two.
  const Case cases[] = {
      {PopupMissingCollectibles::CONSTRUCT, {"construct while open", "hidden"}},
      {PopupMissingCollectibles::CRATES, {"hidden"}},
      {PopupMissingCollectibles::CANCEL, {"cancel while closed", "hidden"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    std::vector<std::string> order;
    // Declared before it is made, because both callbacks capture it by reference and ask it
    // whether it is open at the moment they run.
    std::shared_ptr<PopupMissingCollectibles> notice;
    notice = std::make_shared<PopupMissingCollectibles>(
        "exoskeleton", "Exoskeleton", "Hut",
        [&] { order.push_back(notice->isOpen() ? "construct while open" : "construct while closed"); },
        [&] { order.push_back(notice->isOpen() ? "cancel while open" : "cancel while closed"); });
    notice->makePopup();
    notice->show();
    step();
    auto s = skeletonOf(notice->getBody());
    ASSERT_TRUE(s);
    EXPECT_EQ(text(s, "POPUP_NOT_ENOUGH_TITLE"), "Missing collectibles");
    EXPECT_EQ(text(s, "MISSING_COLLECTIBLES"), "You're missing <c:954219>Exoskeleton</c> to build <c:954219>Hut</c>");
    EXPECT_EQ(text(s, "YOU_CAN_GET_CRATES"), "You can find them in expeditions, resource crates and in space.");
    EXPECT_EQ(text(s, "CRATES"), "Crates");
    EXPECT_EQ(text(s, "CONSTRUCT_ANYWAY"), "Construct anyway");
    EXPECT_EQ(s->getCurrentAnimation(2), "collectible_1");
    tap(notice->getBody(), c.control);
    step();
    // Added by the test and not by a callback, so a choice that left the notice open would give a
    // shorter list and fail.
    if (!notice->isOpen()) order.push_back("hidden");
    EXPECT_EQ(order, c.order);
    notice.reset();
  }
}

TEST_F(GroundPopupsTest, BothLookLikeGameScreens) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("ground_popups", W, H));
  battle->figures = {.peepsKilled = 2, .aliensKilled = 7, .weaponsUsed = 3, .participants = 12, .duration = 125};
  auto result = std::make_shared<BattleResultPopup>(false);
  result->makePopup().show();
  step(30);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("ground_popups", "result.png"));
  // Closed first so that the result popup is not in the second picture as well.
  result->close();
  // Both callbacks may be null here, since no control is tapped.
  auto notice = std::make_shared<PopupMissingCollectibles>("exoskeleton", "Exoskeleton", "Hut", nullptr, nullptr);
  notice->makePopup();
  notice->show();
  step(30);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("ground_popups", "missing.png"));
}

}  // namespace
}  // namespace korvane::test
