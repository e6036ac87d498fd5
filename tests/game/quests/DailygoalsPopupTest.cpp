// The daily goals popup on the bundle's placeholder skeletons over the real quest service and
// daily goals controller, headless: the goals' buttons by their state, claims by touch that open
// each goal's box in the chest claim popup by the crate's kind, the guide's reward once every goal
// is claimed, and a new set of goals refreshing the popup the build menu keeps.
// A person looks at build/screenshots/dailygoals/popup.png: "Daily Goals" over three rows "Win
// PVP battles", the first with "Finished" on a grey button, the other two with the green
// "CLAIM", each with its crate picture beside "Reward"; below them the guide's panel with its
// message, the main reward's crate and "1/3".
#include "game/ui/popups/DailygoalsPopup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/core/dailygoals/DailygoalTasks.h"
#include "game/core/dailygoals/DailygoalsController.h"
#include "game/quests/QuestServiceTestSupport.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/popups/ChestClaimPopup.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Random.h"
#include "platform/gfx/Window.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::Value;
using Popup = DailygoalsPopup;

// Drives the popup the way a player does and reads the outcome from its skeletons. SetUp puts a
// fresh controller into the game and lets it draw a set; setGoals() then swaps those goals for
// known ones, and opened() taps the build menu's button and hands back the popup the menu holds.
// The goals themselves live in the achievement service's process-wide instance, which the popup,
// the controller and the tests share. Goals count wins only after the list was seen, so a test has
// to open the popup before it calls win().
struct DailygoalsPopupTest : ShellTestOn<QuestServiceTest> {
  std::shared_ptr<DailygoalsController> goals;
  std::shared_ptr<BuildMenuController> menu;

  void SetUp() override {
    ShellTestOn<QuestServiceTest>::SetUp();
    // A skip in the base SetUp returns from that function alone, so without this check the setup
    // below would run on a shell that was not fully built.
    if (this->IsSkipped()) return;
    loadGameConfiguration(kelmora::test::sourceBundle());
    // The controller draws its set at random; a fixed seed makes the goals and the main reward the
    // same on each run.
    kelmora::Random::seed(4);
    // A set ends at local midnight, so the offset is pinned to keep the end time independent of
    // the machine's zone.
    kelmora::Clocks::setTimeZoneOffset(0);
    player();
    startQuests(Value::table());
    goals = std::make_shared<DailygoalsController>();
    game().setDailygoalsController(goals);
    goals->checkDailygoals();
    menu = game().getHudController()->getMainBottomHud()->getBuildMenuController();
  }
  void TearDown() override {
    // The goals sit in the service instance rather than in the fixture, so they would outlive the
    // test if they were not cleared here.
    kelmora::AchievementService::instance().clearDailygoals();
    ShellTestOn<QuestServiceTest>::TearDown();
  }
  // The day's goals replaced by PvP goals of one win each, rewarding these crates.
  void setGoals(std::initializer_list<const char*> packs) {
    kelmora::AchievementService::instance().clearDailygoals();
    for (const char* pack : packs) {
      auto goal = goals->createGoal("goal_3", kelmora::config()["dailygoals"]["goals"]["goal_3"]);
      auto* task = dynamic_cast<CountingDailygoal*>(goal->getCurrentLevel()->getTask().get());
      // A fatal assert leaves only this helper, and the calling test goes on with fewer goals;
      // that is why the tests check the row count after opening.
      ASSERT_TRUE(task);
      task->setCount(1);
      task->setReward(pack);
    }
  }
  // Goes through the real touch path: the tap is followed by a step, and only then is the popup
  // asked for. The result is null if the menu holds no popup of this type.
  std::shared_ptr<Popup> opened() {
    tap(menu->getDailygoalsButton(), "daily_goals");
    step();
    return std::dynamic_pointer_cast<Popup>(menu->getDailygoalsPopup());
  }
  WindowController& popups() { return *game().getPopupController(); }
  // The last window in the list is the top one. Null means that no chest popup is on top, which is
  // also the answer when the goals popup itself is there.
  std::shared_ptr<ChestClaimPopup> topChest() {
    const auto& all = popups().getWindows();
    return all.empty() ? nullptr : std::dynamic_pointer_cast<ChestClaimPopup>(all.back());
  }
  static void win() { kelmora::Events::instance().fire(PvpDailygoal::WIN_EVENT); }
  static std::shared_ptr<kelmora::spine::SpineObject> button(const std::shared_ptr<Popup>& p, std::size_t i) {
    return Popup::skeletonIn(p->getRows()[i], "button");
  }
  std::shared_ptr<kelmora::spine::SpineObject> bob(const std::shared_ptr<Popup>& p) {
    return skeletonOf(p->getPanel(Popup::BOB_ID));
  }
  // Both texts must stand in the same line, so ad requests made for other reasons are not counted.
  static int adRequests(const kelmora::test::LogCapture& log) {
    return int(std::count_if(log.lines().begin(), log.lines().end(), [](const kelmora::test::LogLine& line) {
      return line.message.find("Tapjoy request ad") != std::string::npos && line.message.find("New dailygoals") != std::string::npos;
    }));
  }
};

TEST_F(DailygoalsPopupTest, GoalsOpenTheirBoxesByCrateKindAndTheGuideRewardsOnlyAFullSet) {
  setGoals({"ship_parts_pack_common", "common_resource_pack", "pristine_resource_pack"});
  auto popup = opened();
  ASSERT_TRUE(popup);
  ASSERT_EQ(popup->getRows().size(), 3u);
  // Opening the popup is what marks the set as seen; without it the wins below would be lost.
  EXPECT_TRUE(goals->hasSeenDailygoals());
  EXPECT_EQ(text(button(popup, 0), "BUTTON_UNCLICKABLE"), "0/1");
  EXPECT_TRUE(button(popup, 0)->isLocked());
  EXPECT_EQ(text(bob(popup), "COMPLETED"), "0/3");
  EXPECT_EQ(bob(popup)->getCurrentAnimation(2), "completed");

  // Wins count once the goals are seen; the buttons show it at the next showing.
  for (int i = 0; i < 3; ++i) win();
  popup->close();
  popup = opened();
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(text(button(popup, i), "BUTTON_CLAIM"), "CLAIM");
    // The button has two text slots and fills one by its state, so the progress text must be
    // emptied when "CLAIM" appears.
    EXPECT_EQ(text(button(popup, i), "BUTTON_UNCLICKABLE"), "");
    EXPECT_EQ(button(popup, i)->getCurrentAnimation(2), "claim");
    EXPECT_FALSE(button(popup, i)->isLocked());
  }

  // What one claim must lead to: the chest's type and skin, and the guide's text once the chest is
  // gone.
  struct Claim {
    const char* chestType;
    const char* skin;
    const char* guide;
  };
  // The rows follow the packs given to setGoals() above. The ship parts pack opens
  // "dailygoal_reward" and both resource packs open "dailygoal_reward_ship_parts", so go by this
  // table and not by the likeness of the names.
  const Claim claims[] = {{"dailygoal_reward", "weapon_0", "1/3"},
                          {"dailygoal_reward_ship_parts", "resources_0", "2/3"},
                          {"dailygoal_reward_ship_parts", "resources_1", "Claim"}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Emptied for each round, so that the count of one below belongs to this claim alone.
    events->fired.clear();
    const double credits = player()->getCredits();
    if (i == 2) {
      // Two of three finished: the guide takes no touch.
      tap(popup->getPanel(Popup::BOB_ID), "completed_click");
      step();
      EXPECT_FALSE(topChest());
    }
    tap(popup->getRows()[i]->find(Value("button")).first, "claim");
    step();
    auto chest = topChest();
    ASSERT_TRUE(chest) << "the box opens over the popup";
    EXPECT_EQ(chest->getChestType(), Value(claims[i].chestType));
    EXPECT_EQ(chest->getSkin(), Value(claims[i].skin));
    EXPECT_EQ(player()->getCredits(), credits) << "the goal's own reward is nothing";
    // Taking the chest off brings the goals popup back to the front, and the texts below are read
    // after that new showing.
    popups().remove(chest);
    step();
    EXPECT_EQ(events->count(Popup::OPENED_EVENT), 1u) << "shown again once the chest goes";
    EXPECT_EQ(text(button(popup, i), "BUTTON_UNCLICKABLE"), "Finished");
    EXPECT_TRUE(button(popup, i)->isLocked());
    EXPECT_EQ(text(bob(popup), "COMPLETED"), claims[i].guide);
  }
  // The guide plays "in_progress" while its reward waits to be claimed, and "completed" both at
  // 0/3 and after the reward was taken, so the animation's name alone does not tell the state.
  EXPECT_EQ(bob(popup)->getCurrentAnimation(2), "in_progress");
  EXPECT_EQ(goals->getUnseenDailygoalsCount(), 0) << "no claimable goal left for the badge";

  tap(popup->getPanel(Popup::BOB_ID), "completed_click");
  step();
  auto chest = topChest();
  ASSERT_TRUE(chest);
  // The main reward was drawn in SetUp and setGoals() leaves it alone, so the expected type is
  // worked out from the drawn pack instead of being written down.
  EXPECT_EQ(chest->getChestType(), Popup::chestTypeOf(Value(goals->getMainReward())));
  EXPECT_TRUE(goals->isMainRewardClaimed());
  popups().remove(chest);
  step();
  EXPECT_EQ(text(bob(popup), "COMPLETED"), "Finished");
  EXPECT_EQ(text(bob(popup), "MESSAGE"), "Come back tomorrow for more daily goals.");
  EXPECT_EQ(bob(popup)->getCurrentAnimation(2), "completed");
  tap(popup->getPanel(Popup::BOB_ID), "completed_click");
  step();
  EXPECT_FALSE(topChest()) << "the main reward opens once";
}

// Uses one popup object across two sets: first two showings of a set made by hand, then a set that
// the controller makes while the popup is open.
TEST_F(DailygoalsPopupTest, ANewSetRefreshesTheKeptPopupAndItsFirstShowingAloneAsksForTheAd) {
  kelmora::test::LogCapture log;
  setGoals({"common_resource_pack"});
  auto popup = opened();
  EXPECT_EQ(popup->getRows().size(), 1u);
  popup->close();
  // A second showing of the same set, which must not ask for the ad again.
  opened()->close();
  EXPECT_EQ(adRequests(log), 1) << "once for the set";

  popup = opened();
  // One second past the end, so the check replaces the set while the popup is still on screen.
  wall->set(goals->getEndTime() + 1);
  goals->checkDailygoals();
  // The rows were one before the check and nobody tapped anything, so a row count equal to the new
  // set's size shows that the open popup was rebuilt.
  EXPECT_EQ(popup->getRows().size(), kelmora::AchievementService::instance().getDailygoals().size());
  EXPECT_EQ(popup->getRows().size(), std::size_t(kelmora::config()["dailygoals"]["count"].asInt()));
  EXPECT_EQ(text(bob(popup), "COMPLETED"), "0/3");
  // A refresh in place is not a showing: the new set stays unseen until the popup is opened again,
  // and the ad request waits for that too.
  EXPECT_FALSE(goals->hasSeenDailygoals());
  popup->close();
  opened();
  EXPECT_EQ(adRequests(log), 2) << "a new set asks again at its first showing";
}

TEST_F(DailygoalsPopupTest, TheCancelControlTakesThePopupOffTheStack) {
  auto popup = opened();
  tap(popup->getPanel("background"), "cancel");
  step();
  const auto& all = popups().getWindows();
  EXPECT_EQ(std::find(all.begin(), all.end(), popup), all.end());
  // An unset answer is read as true and fails the test, so the popup has to say outright that it
  // is not showing.
  EXPECT_FALSE(popup->isShowing().value_or(true));
}

TEST_F(DailygoalsPopupTest, TheDailyGoalsLookLikeAGameScreen) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("dailygoals", W, H));
  setGoals({"ship_parts_pack_common", "common_resource_pack", "pristine_resource_pack"});
  // Shown once and closed so that the set counts as seen and the wins that follow are counted.
  opened()->close();
  for (int i = 0; i < 3; ++i) win();
  auto popup = opened();
  // Claims the first goal directly, without a touch, which leaves one finished row, two claimable
  // ones and "1/3" for the picture.
  popup->claimGoal(0);
  step();
  // The chest would cover the popup in the screenshot.
  if (auto chest = topChest()) popups().remove(chest);
  step(30);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("dailygoals", "popup.png"));
}

}  // namespace
}  // namespace korvane::test
