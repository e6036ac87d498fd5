// The while-away report on the bundle's placeholder skeletons, headless: which amounts it lists
// and how, its item card under a finger, and its close control.
// A person looks at build/screenshots/report/report.png: "While you were away" over two rows of
// item widgets, under "Resources produced" three with green "+" counts (one of them "+2.13"),
// under "Food eaten" two with red "-" counts, over the blurred underlay.
#include "game/ui/popups/SimulationPopup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/colony/ColonyBundle.h"
#include "game/core/config/GameConfig.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

// Builds the while-away report from two tables of signed amounts, puts it on the root popup
// controller and checks what it lists, draws and removes. The tests reach the report in two ways:
// through its own accessors for entries and card, and through the skeleton text a player would
// read. Presses go through the shared touch service at the icon's real position, so hit testing is
// covered too. The last test leaves a picture for a person to judge.
struct SimulationPopupTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so it has to be asked for again
    // here before the configuration is loaded.
    if (IsSkipped()) return;
    loadGameConfiguration(sourceBundle());
  }
  std::shared_ptr<SimulationPopup> pushed(const Value& produced, const Value& eaten) {
    auto report = std::make_shared<SimulationPopup>(produced, eaten);
    root->getPopupController()->push(report);
    step();
    return report;
  }
  // A finger going down or up on a widget's icon, through the touch service.
  static void finger(int type, const kelmora::nui::PanelPtr& widget, int id) {
    auto s = skeletonOf(widget);
    // A failed ASSERT leaves this helper, not the calling test, which runs on without the touch
    // having been sent.
    ASSERT_TRUE(s);
    auto at = s->getInternalAttachment("resource_icon", std::nullopt, true)->worldLocation();
    // World coordinates have their origin at the screen centre with y upward, while touches count
    // from the top left with y downward. An icon at world (0, 100) is therefore touched at (W/2,
    // H/2 - 100).
    kelmora::TouchInputService::instance().onTouch(type, Value(id), {at.x + W / 2.0, H / 2.0 - at.y});
  }
  // Keeps the order of the list, so comparing the result checks the order of the entries as well
  // as which ones are there.
  static std::vector<std::string> types(const std::vector<SimulationPopup::Entry>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.itemType);
    return out;
  }
};

TEST_F(SimulationPopupTest, CountsAreSignedWithTwoDecimalsHalfUpInGreenOrRed) {
  struct Case {
    double amount;
    const char* text;
  };
  // 2.125 is exact in binary, so it is a true tie: rounding half to even would print 2.12. Its
  // negative gives -2.13, so the tie goes away from zero. 0.5 shows that no trailing zero is
  // added, 1234.567 that thousands are not separated.
  const Case cases[] = {{12, "<c:B1D923>+12</>"},     {-3, "<c:D63122>-3</>"},       {2.125, "<c:B1D923>+2.13</>"},
                        {-2.125, "<c:D63122>-2.13</>"}, {0.5, "<c:B1D923>+0.5</>"},  {1234.567, "<c:B1D923>+1234.57</>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(SimulationPopup::countText(c.amount), c.text);
  }
}

TEST_F(SimulationPopupTest, OnlyProducedAboveZeroAndEatenBelowZeroAreListed) {
  // Zeros and wrong signs are mixed in on both sides: water 0 and fruit -1 must drop out of the
  // produced list, meat 2 and fruit 0 out of the eaten one. Titanium is written first here, yet
  // car is expected first.
  auto report = pushed(Value::record({{"titanium", 12}, {"water", 0}, {"fruit", -1}, {"car", 2.125}}),
                       Value::record({{"veggie", -3}, {"meat", 2}, {"fruit", 0}}));
  EXPECT_EQ(types(report->getProducedItems()), (std::vector<std::string>{"car", "titanium"}));
  EXPECT_EQ(types(report->getEatenItems()), (std::vector<std::string>{"veggie"}));
  EXPECT_EQ(text(skeletonOf(report->getProducedItems()[0].widget), "RESOURCE_BOX_COUNT"), "<c:B1D923>+2.13</>");
  EXPECT_EQ(text(skeletonOf(report->getEatenItems()[0].widget), "RESOURCE_BOX_COUNT"), "<c:D63122>-3</>");
  auto main = report->_view->find(Value("simulation_popup")).first;
  EXPECT_EQ(text(skeletonOf(main), "POPUP_BIG_TITLE"), "While you were away");
  EXPECT_EQ(text(skeletonOf(main), "RESOURCES_SUBTITLE"), "Resources produced");
  EXPECT_EQ(text(skeletonOf(main), "FOOD_SUBTITLE"), "Food eaten");
  // Each grid is eight wide, as many rows as it needs.
  Value many = Value::table();
  // Nine types are one more than a row of eight holds, so the grid needs a second row.
  for (const char* type : {"car", "titanium", "water", "fruit", "veggie", "meat", "exoskeleton", "scraps", "credits"}) many.set(type, 1);
  // This report is never pushed: its entries must be complete once the constructor returns.
  auto big = std::make_shared<SimulationPopup>(many, Value::table());
  EXPECT_EQ(big->getProducedItems().size(), 9u);
  EXPECT_TRUE(big->getEatenItems().empty());
}

TEST_F(SimulationPopupTest, PressingAnItemShowsItsCardOneAtATimeUntilTheFingerLifts) {
  auto report = pushed(Value::record({{"titanium", 12}, {"car", 4}}), Value::record({{"veggie", -3}}));
  const auto& produced = report->getProducedItems();
  // Entry 0 is car and entry 1 titanium, whatever order the record above was written in.
  finger(kelmora::Touch::TYPE::Down, produced[0].widget, 9);
  ASSERT_TRUE(report->getCard());
  EXPECT_EQ(report->getCardItem(), "car");
  EXPECT_EQ(text(skeletonOf(report->getCard()), "NAME"), "Car");
  // Kept to compare after the next press: replacing must give a different card and stop this one
  // showing.
  auto first = report->getCard();
  // Another item pressed while the card shows replaces it; the same item again keeps it.
  finger(kelmora::Touch::TYPE::Down, produced[1].widget, 10);
  EXPECT_EQ(report->getCardItem(), "titanium");
  EXPECT_NE(report->getCard(), first);
  EXPECT_FALSE(first->isShowing()) << "the first card is gone";
  auto second = report->getCard();
  // Called directly because finger 10 is already down on this widget. The same card must come
  // back, not a new one for the same item.
  report->onDown(nullptr, "titanium", produced[1].widget);
  EXPECT_EQ(report->getCard(), second);
  // Finger 9 is still down at this point, yet lifting finger 10 is enough to remove the card.
  finger(kelmora::Touch::TYPE::Up, produced[1].widget, 10);
  EXPECT_FALSE(report->getCard()) << "lifting the finger removes it";
  finger(kelmora::Touch::TYPE::Up, produced[0].widget, 9);
  finger(kelmora::Touch::TYPE::Down, report->getEatenItems()[0].widget, 11);
  EXPECT_EQ(report->getCardItem(), "veggie");
  // Finger 11 is still pressed, so the card has to go with the report without waiting for a lift.
  root->getPopupController()->remove(report);
  EXPECT_FALSE(report->getCard()) << "no card outlives the report";
  // Lifts finger 11 after the report has gone, so the shared touch service does not keep it
  // pressed.
  finger(kelmora::Touch::TYPE::Up, report->getEatenItems()[0].widget, 11);
}

TEST_F(SimulationPopupTest, TheCancelControlTakesTheReportOffTheStackForGood) {
  auto report = pushed(Value::record({{"titanium", 12}}), Value::table());
  // Looked up before the tap, since the report has no view to search once it has closed.
  auto main = report->_view->find(Value("simulation_popup")).first;
  tap(main, "cancel");
  step();
  const auto& windows = root->getPopupController()->getWindows();
  EXPECT_TRUE(std::find(windows.begin(), windows.end(), report) == windows.end());
  // The test still holds the report, so an empty view shows that closing destroyed it, not that
  // the last owner let go.
  EXPECT_FALSE(report->_view) << "its view is destroyed";
}

TEST_F(SimulationPopupTest, TheReportLooksLikeAGameScreen) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("report", W, H));
  // The fractions show rounding in the picture: 2.125 is drawn as +2.13 and -7.5 as -7.5.
  auto report = pushed(Value::record({{"titanium", 54}, {"car", 2.125}, {"exoskeleton", 3}}),
                       Value::record({{"veggie", -15}, {"fruit", -7.5}}));
  step(30);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("report", "report.png"));
}

}  // namespace
}  // namespace korvane::test
