// The wonder's popup on the colony map: its stage and reward texts, the stage animation that
// doubles as the stage's progress bar, and the claim, which pays the ready stage's reward by its
// kind (boxes through the chest claim popup) and is the only way the wonder moves on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fakes/Deliveries.h"
#include "game/colony/buildings/Wonder.h"
#include "game/core/Player.h"
#include "game/core/player/TechTree.h"
#include "game/ui/hud/InfoPopupFixture.h"
#include "game/ui/hud/buildings/PopupWonder.h"
#include "game/ui/popups/ChestClaimPopup.h"
#include "game/workers/items/SlotUtil.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

// The fixture builds one wonder, and the helpers drive it directly: fillStage delivers goods,
// reach moves the stage on without the popup, and opened returns a popup that has been stepped and
// updated once. The tests then compare what the popup shows and pays with the wonder's own state.
struct PopupWonderTest : InfoPopupFixture {
  void SetUp() override {
    InfoPopupFixture::SetUp();
    // The base SetUp can skip the test, but that only leaves the base function. Without this check
    // the wonder would be built on a fixture that was not set up.
    if (IsSkipped()) return;
    wonder = build<colony::Wonder>("intergalactic_transmitter");
  }
  void fillStage() {
    // Only the missing part of each capacity is delivered, so the call also completes a partly
    // filled stage. A type with no slot yet, or with a null slot, counts as holding 0. After 500
    // dust, for example, the dust delivered here is its capacity minus 500.
    for (const auto& [type, count] : SlotUtil::CapacityMap(wonder->getInputTypes())) {
      auto slot = wonder->getInput().find(type);
      const int held = slot == wonder->getInput().end() || !slot->second ? 0 : slot->second->getNumExistingContent();
      fakes::deliverItems(*wonder, type, count - held);
    }
  }
  // Stages before `stage` delivered and claimed as the wonder itself would.
  void reach(int stage) {
    // The wonder only moves forward: asking for a stage it has reached or passed does nothing. The
    // completed check ends the loop for a wonder that has no stage left.
    while (wonder->getStage() < stage && !wonder->isCompleted()) {
      fillStage();
      wonder->nextStage();
    }
  }
  std::shared_ptr<PopupWonder> opened() {
    auto popup = open<PopupWonder>(wonder);
    step(60);
    popup->update(1);
    return popup;
  }
  std::string track1(PopupWonder& popup) { return popup.getMainSkeleton()->getCurrentAnimation(PopupWonder::STAGE_TRACK); }
  std::shared_ptr<colony::Wonder> wonder;
};

TEST_F(PopupWonderTest, ItListsEveryStageWithItsRewardAndTheCurrentStage) {
  auto popup = opened();
  ASSERT_TRUE(popup);
  EXPECT_EQ(shown(*popup, "TITLE"), "Transmitter");
  EXPECT_EQ(shown(*popup, "CURRENT_STAGE"), "Current stage: 1");
  EXPECT_EQ(shown(*popup, "TOTAL_PROGRESS"), "Total progress");
  EXPECT_EQ(shown(*popup, "CLAIM"), "Claim");
  // Entry i - 1 belongs to stage i. There are nine entries for ten stages because the last stage
  // shows a bonus description in place of an amount, so the loop must not index the array at 10.
  const char* rewards[] = {"5", "3", "2", "2000", "5", "3", "2", "4000", "50"};
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown(*popup, ("STAGE_" + std::to_string(i)).c_str()), "Stage " + std::to_string(i));
    if (i <= 9) {
      EXPECT_EQ(shown(*popup, ("REWARD_NUMBER_" + std::to_string(i)).c_str()), rewards[i - 1]);
    }
  }
  EXPECT_NE(shown(*popup, "REWARD_NUMBER_10").find("10%"), std::string::npos) << "the bonus description";
  EXPECT_EQ(popup->getInputItems().size(), 3u);
}

TEST_F(PopupWonderTest, TheStageAnimationHoldsTheDeliveredShareAndTurnsToClaimWhenAllIsIn) {
  auto popup = opened();
  ASSERT_TRUE(popup);
  EXPECT_EQ(track1(*popup), "stage_01_progress");
  fakes::deliverItems(*wonder, "dust", 500);
  popup->update(1);
  // 500 delivered units out of the 2010 the stage takes make a share of about 0.249. The decimal
  // point keeps the division from being an integer one, which would give 0.
  EXPECT_DOUBLE_EQ(popup->getTotalProgress(), 500.0 / 2010);
  EXPECT_EQ(track1(*popup), "stage_01_progress");
  fillStage();
  popup->update(1);
  EXPECT_EQ(track1(*popup), "stage_01_claim");
  EXPECT_DOUBLE_EQ(popup->getTotalProgress(), 1);
  // The stage is already full, so the first round delivers nothing more and just advances. The
  // open popup is not told; the update below has to notice the new stage and start again from a
  // share of 0.
  reach(3);
  popup->update(1);
  EXPECT_EQ(popup->getCurrentStage(), 3);
  EXPECT_EQ(track1(*popup), "stage_03_progress") << "a stage the wonder reached is taken over";
  EXPECT_EQ(shown(*popup, "CURRENT_STAGE"), "Current stage: 3");
  EXPECT_DOUBLE_EQ(popup->getTotalProgress(), 0);
}

TEST_F(PopupWonderTest, EachRewardKindIsPaidOnceByTheClaim) {
  struct Case {
    int stage;
    // The lambdas capture nothing, so the fixture is passed in, along with the balances recorded
    // just before the claim.
    std::function<void(PopupWonderTest&, const Value& before)> check;
  };
  // The cases share one wonder and must stay in rising order, since reach cannot go back. Claiming
  // stage 1 leaves the wonder at 2, and reach(4) then passes 2 and 3 before the next case opens
  // its popup.
  const Case cases[] = {
      {1, [](PopupWonderTest& t, const Value&) {
         auto chest = std::dynamic_pointer_cast<ChestClaimPopup>(t.topPopup());
         ASSERT_TRUE(chest) << "a resource box opens in the chest claim popup";
         EXPECT_EQ(chest->getChestType(), Value("wonder_resource_reward"));
       }},
      {4, [](PopupWonderTest& t, const Value& before) {
         EXPECT_DOUBLE_EQ(t.player()->getScraps(), before["scraps"].asNumber() + 2000);
       }},
      {5, [](PopupWonderTest& t, const Value&) {
         auto chest = std::dynamic_pointer_cast<ChestClaimPopup>(t.topPopup());
         ASSERT_TRUE(chest) << "a ship box opens in the chest claim popup";
         EXPECT_EQ(chest->getChestType(), Value("wonder_item_reward"));
       }},
      {9, [](PopupWonderTest& t, const Value& before) {
         EXPECT_DOUBLE_EQ(t.player()->getCredits(), before["credits"].asNumber() + 50);
       }},
      {10, [](PopupWonderTest& t, const Value&) {
         EXPECT_TRUE(t.player()->getTechTree()->isUnlocked("intergalactic_transmitter_bonus"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    reach(c.stage);
    auto popup = opened();
    ASSERT_TRUE(popup);
    tap(popup->getMainPanel(), "claim_click");
    EXPECT_EQ(wonder->getStage(), c.stage) << "nothing before every item is in";
    fillStage();
    popup->update(1);
    // The balances are read after the deliveries and right before the claim, so the difference
    // measures this one reward and nothing that reach or the deliveries may have changed.
    const Value before = Value::record({{"scraps", player()->getScraps()}, {"credits", player()->getCredits()}});
    tap(popup->getMainPanel(), "claim_click");
    // By the second tap the wonder stands at the next stage with nothing delivered, or is
    // completed after stage 10, so the tap must neither pay nor advance.
    tap(popup->getMainPanel(), "claim_click");
    EXPECT_EQ(wonder->getStage(), c.stage + 1) << "two taps, one stage";
    c.check(*this, before);
    // Runs after the check, which needs the chest popup on top. The window list is read afresh on
    // each pass because every removal changes it, and an emptied list keeps one case's chest from
    // being taken for the next one's.
    while (!game().getPopupController()->getWindows().empty())
      game().getPopupController()->remove(game().getPopupController()->getWindows().back());
    popup->pressCancel();
  }
  EXPECT_TRUE(wonder->isCompleted());
}

TEST_F(PopupWonderTest, ACompletedWonderRestsAtItsCompleteAnimationAndClaimsNothing) {
  reach(10);
  auto popup = opened();
  ASSERT_TRUE(popup);
  fillStage();
  popup->update(1);
  // The claim is called directly, and the two texts below are read before any update: the claim
  // itself must rewrite them. The item list and the animation are checked only after the update.
  popup->claim();
  EXPECT_EQ(shown(*popup, "CURRENT_STAGE"), "Wonder completed!") << "at once after the last stage";
  EXPECT_EQ(shown(*popup, "REQUIREMENTS"), "");
  popup->update(1);
  EXPECT_TRUE(popup->getInputItems().empty());
  EXPECT_EQ(track1(*popup), "stage_10_complete");
  EXPECT_DOUBLE_EQ(popup->getTotalProgress(), 0);
  const double scraps = player()->getScraps();
  const double credits = player()->getCredits();
  tap(popup->getMainPanel(), "claim_click");
  EXPECT_DOUBLE_EQ(player()->getScraps(), scraps);
  EXPECT_DOUBLE_EQ(player()->getCredits(), credits);
  EXPECT_EQ(wonder->getStage(), 11);

  // A popup opened on the completed wonder shows the same.
  popup->pressCancel();
  // This popup never saw the last claim, so it has to derive the completed look from the wonder's
  // state alone.
  auto again = opened();
  ASSERT_TRUE(again);
  EXPECT_EQ(shown(*again, "CURRENT_STAGE"), "Wonder completed!");
  EXPECT_EQ(track1(*again), "stage_10_complete");
}

TEST_F(PopupWonderTest, ARewardOfNoKnownKindIsLoggedPaysNothingAndStillMovesTheWonderOn) {
  // The wonder reads its stages from its catalogue record.
  wonder->getConfig()["stages"][1]["rewards"].set("id", "mystery");
  // The reward's id is changed before the popup opens, so the popup meets the unknown kind whether
  // it reads the reward on opening or on the claim.
  auto popup = opened();
  ASSERT_TRUE(popup);
  fillStage();
  popup->update(1);
  const double scraps = player()->getScraps();
  const double credits = player()->getCredits();
  // The capture is created just before the tap, so the message found belongs to the claim and not
  // to the opening or the deliveries.
  kelmora::test::LogCapture log;
  tap(popup->getMainPanel(), "claim_click");
  EXPECT_TRUE(log.contains("no known kind"));
  EXPECT_DOUBLE_EQ(player()->getScraps(), scraps);
  EXPECT_DOUBLE_EQ(player()->getCredits(), credits);
  EXPECT_EQ(wonder->getStage(), 2);
}

}  // namespace
}  // namespace korvane::test
