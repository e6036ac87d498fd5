// The expedition centre's popup on the real centre: the selection view per difficulty and its
// wrapping arrows, the confirm that follows the colony's peeps, a whole expedition followed view
// by view (frames stepped, the centre's clock advanced by hand), and a cancel in each state that
// has one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fakes/Deliveries.h"
#include "game/colony/buildings/ExpeditionCenter.h"
#include "game/ui/hud/InfoPopupFixture.h"
#include "game/ui/hud/buildings/PopupExpedition.h"
#include "game/workers/items/StaffSlot.h"
#include "game/workers/items/StaffSlots.h"
#include "game/workers/peeps/Peep.h"
#include "kelmora/foundation/events/Events.h"

namespace korvane::test {
namespace {

using State = colony::ExpeditionCenter::STATES;

// Builds one expedition centre per test and drives it from two sides. Taps go through the popup,
// while deliveries, arriving peeps and clock steps go straight to the centre. A change made on the
// centre's side reaches the view through the popup's update, so the tests call update(1) before
// they read texts after such a change. A press on the popup's own button shows its result without
// one.
struct PopupExpeditionTest : InfoPopupFixture {
  void SetUp() override {
    InfoPopupFixture::SetUp();
    // A skip raised in the base SetUp only returns from that function, so without this check the
    // build below would still run.
    if (IsSkipped()) return;
    centre = build<colony::ExpeditionCenter>("expedition_center");
  }
  // Steps 60 frames and updates once, so callers read a view that has settled. Gives null when the
  // popup did not open, which is why callers assert on the result.
  std::shared_ptr<PopupExpedition> opened() {
    auto popup = open<PopupExpedition>(centre);
    step(60);
    if (popup) popup->update(1);
    return popup;
  }
  // The colony's head count, as births report it.
  void born(const std::string& type) { kelmora::Events::instance().fire("peep_born", Value(type)); }
  // A peep of the type walks into its expeditioner place.
  void arrives(const std::string& type) {
    // The peep gets its type from the config record alone, with no owner passed in.
    auto peep = std::make_shared<Peep>(nullptr, nullptr);
    peep->loadConfig(Value(type), kelmora::config()["peeps"][type]);
    auto slot = centre->getStaff()->getSlotOfType(type);
    // A fatal assert in a helper leaves the helper, not the test. A missing slot therefore shows
    // up again in the caller's check of the centre's state.
    ASSERT_TRUE(slot) << type;
    // The place is reserved before the peep is put into it, in the same order as for a peep that
    // walks there.
    slot->reservePlacing();
    centre->placeStaff(slot, peep);
  }
  // Workers carry every item of the slots away.
  void carryAway(const SlotMap& slots) {
    // The slots are copied out first because taking the last item moves the centre on to its next
    // state, and the map passed by reference may change under the loop when it does.
    std::vector<SlotPtr> all;
    for (const auto& [type, slot] : slots) all.push_back(slot);
    for (const auto& slot : all)
      while (slot && slot->getNumExistingContent() > 0) {
        // Each take needs its own reservation. The loop ends once the slot's count of existing
        // items has dropped to zero.
        slot->reserveTaking();
        centre->takeItem(slot);
      }
  }
  // One green button serves for confirm, cancel and welcome, and the centre's state decides which.
  // It has to be active first, so a press in a waiting view fails here.
  void press(PopupExpedition& popup) {
    ASSERT_TRUE(popup.isButtonActive());
    tap(popup.getButton(), "green_button");
  }
  std::shared_ptr<colony::ExpeditionCenter> centre;
};

// The rows run in order on one popup, each starting from the difficulty the row before left. Down
// goes easy, medium, hard and wraps to easy; up then wraps from easy back to hard and goes on to
// medium.
TEST_F(PopupExpeditionTest, TheArrowsStepThroughTheDifficultiesWrappingAtBothEnds) {
  ASSERT_TRUE(centre);
  auto popup = opened();
  ASSERT_TRUE(popup);
  ASSERT_EQ(centre->getState(), State::SelectingExpedition);
  EXPECT_EQ(shown(*popup, "STATUS"), "Selecting Expedition");
  EXPECT_EQ(shown(*popup, "TITLE_EXPEDITION_CENTER"), "Expedition Center");
  struct Case {
    const char* arrow;  // none for the view as it opens
    const char* difficulty;
    const char* title;
    const char* duration;
    const char* reward;
    std::vector<std::string> staff;
    std::vector<std::string> counts;
    // Zero means the row does not check the number of supplies, as for hard, and not that none are
    // expected.
    std::size_t supplies;
  };
  const Case cases[] = {
      {nullptr, "easy", "Easy", "00:30:00", "1-2", {"worker"}, {"x 1", "", ""}, 2},
      {"difficulty_down_click", "medium", "Medium", "03:00:00", "4-6", {"worker", "engineer"}, {"x 3", "x 1", ""}, 3},
      {"difficulty_down_click", "hard", "Hard", "06:00:00", "10-12", {"worker", "engineer", "scientist"},
       {"x 5", "x 2", "x 1"}, 0},
      {"difficulty_down_click", "easy", "Easy", "00:30:00", "1-2", {"worker"}, {"x 1", "", ""}, 2},
      {"difficulty_up_click", "hard", "Hard", "06:00:00", "10-12", {"worker", "engineer", "scientist"},
       {"x 5", "x 2", "x 1"}, 0},
      {"difficulty_up_click", "medium", "Medium", "03:00:00", "4-6", {"worker", "engineer"}, {"x 3", "x 1", ""}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.difficulty);
    if (c.arrow) tap(popup->getMainPanel(), c.arrow);
    EXPECT_EQ(popup->getDifficulty(), c.difficulty);
    EXPECT_EQ(popup->getMainSkeleton()->getSkin(), c.difficulty);
    EXPECT_EQ(shown(*popup, "DIFFICULTY_TITLE"), c.title);
    EXPECT_EQ(shown(*popup, "DURATION_NUMBER"), c.duration);
    EXPECT_EQ(shown(*popup, "REWARD_AMOUNT"), c.reward);
    auto icons = popup->getRequiredStaffIcons();
    ASSERT_EQ(icons.size(), c.staff.size());
    for (std::size_t i = 0; i < icons.size(); ++i) EXPECT_EQ(skinOf(icons[i]), c.staff[i]);
    // All three count texts are read even when fewer types are asked for, so a count left over
    // from a harder difficulty is caught: going from hard to easy must blank the second and third.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(shown(*popup, PopupExpedition::STAFF_COUNT_TAGS[i]), c.counts[i]);
    if (c.supplies) {
      EXPECT_EQ(popup->getRequiredSupplies().size(), c.supplies);
    }
  }
  // A second showing carries each arrow's action once.
  popup->hide();
  step(30);
  popup->show(root->getLayers().back());
  step(30);
  // Read after the second showing, so the check below holds whichever difficulty the popup reopens
  // on.
  const int index = popup->getDifficultyIndex();
  tap(popup->getMainPanel(), "difficulty_down_click");
  // The arrows step through 1 to 3: from 2 the tap gives 2 % 3 + 1 = 3, and from 3 it wraps to 1.
  // An action attached twice would land one difficulty further.
  EXPECT_EQ(popup->getDifficultyIndex(), index % 3 + 1);
}

// Confirm asks for one peep of each type and not for the full crew: medium lists three workers and
// an engineer, yet one of each makes the button active.
TEST_F(PopupExpeditionTest, ConfirmIsActiveWhenTheColonyHasAPeepOfEveryTypeAsked) {
  ASSERT_TRUE(centre);
  auto popup = opened();
  ASSERT_TRUE(popup);
  EXPECT_FALSE(popup->isButtonActive()) << "no worker yet";
  EXPECT_EQ(popup->getButtonText(), "Confirm");
  popup->pressCancel();
  born("worker");
  // Opened anew after the birth, so this view starts with a worker in the colony. The engineer
  // further down is born while the popup is open.
  popup = opened();
  struct Case {
    const char* difficulty;
    bool active;
  };
  for (const auto& c : {Case{"easy", true}, Case{"medium", false}, Case{"hard", false}}) {
    SCOPED_TRACE(c.difficulty);
    EXPECT_EQ(popup->getDifficulty(), c.difficulty);
    EXPECT_EQ(popup->isButtonActive(), c.active);
    EXPECT_EQ(popup->getButtonText(), "Confirm");
    // Moves on to the next row's difficulty. After hard the third tap wraps to easy, so the single
    // tap after the loop reaches medium.
    tap(popup->getMainPanel(), "difficulty_down_click");
  }
  born("engineer");
  tap(popup->getMainPanel(), "difficulty_down_click");
  EXPECT_EQ(popup->getDifficulty(), "medium");
  EXPECT_TRUE(popup->isButtonActive()) << "one worker and one engineer start a medium one";
}

// Walks the centre once round its states: selecting, stocking, waiting, on expedition, finished,
// claiming loot and selecting again. Each stage depends on the one before, so the state is
// asserted before the view is read.
TEST_F(PopupExpeditionTest, TheViewFollowsAWholeExpedition) {
  ASSERT_TRUE(centre);
  born("worker");
  auto popup = opened();
  ASSERT_TRUE(popup);
  press(*popup);
  ASSERT_EQ(centre->getState(), State::StockingSupplies);
  EXPECT_EQ(shown(*popup, "STATUS"), "Stocking Supplies");
  EXPECT_EQ(shown(*popup, "SUBHEADER_SPECIALISTS"), "Supplies:");
  EXPECT_EQ(shown(*popup, "DIFFICULTY_TITLE"), "Easy") << "the expedition's difficulty";
  // The skin carries the difficulty's name only during the selection; afterwards the title text
  // alone tells the difficulty.
  EXPECT_EQ(popup->getMainSkeleton()->getSkin(), "empty");
  EXPECT_FALSE(popup->areArrowsEnabled());
  EXPECT_EQ(popup->getButtonText(), "Cancel");
  ASSERT_EQ(popup->getItems().size(), 2u);
  for (const auto& e : popup->getItems()) EXPECT_EQ(targetOf(e.item), "5") << e.itemType;
  // Taps the region itself, to show that a disabled arrow ignores input as well as reporting that
  // it is disabled.
  tap(popup->getMainPanel(), "difficulty_down_click");
  EXPECT_EQ(popup->getDifficulty(), "easy") << "the arrows do nothing now";

  // Three of the five veggies leave the centre stocking, so the grid has to show a partial count.
  fakes::deliverItems(*centre, "veggie", 3);
  step(40);
  popup->update(1);
  for (const auto& e : popup->getItems())
    if (e.itemType == "veggie") {
      EXPECT_EQ(countOf(e.item), "3");
    }
  fakes::deliverItems(*centre, "veggie", 2);
  // With 3 + 2 veggies and 5 water both targets are met, and the last delivery alone moves the
  // centre on, with no press.
  fakes::deliverItems(*centre, "water", 5);
  ASSERT_EQ(centre->getState(), State::WaitingForExpeditioners);
  popup->update(1);
  EXPECT_EQ(shown(*popup, "STATUS"), "Waiting For Expeditioners");
  EXPECT_EQ(shown(*popup, "SUBHEADER_SPECIALISTS"), "Expeditioners:");
  EXPECT_TRUE(popup->getItems().empty());
  ASSERT_EQ(popup->getExpeditioners().at("worker").size(), 1u);

  // Easy asks for a single worker, so this arrival fills the crew and starts the expedition at
  // once.
  arrives("worker");
  ASSERT_EQ(centre->getState(), State::OnExpedition);
  popup->update(1);
  EXPECT_EQ(shown(*popup, "STATUS"), "In Progress");
  EXPECT_FALSE(popup->isButtonActive());
  EXPECT_EQ(popup->getButtonText(), "Please Wait");
  // The easy expedition lasts 00:30:00, which is 1800 seconds. 1234 / 1800 is 68.6 percent, shown
  // as 69%, so the figure is rounded and not cut off.
  centre->update(1234);
  popup->update(1);
  EXPECT_EQ(shown(*popup, "PROGRESS_PERCENTAGE"), "69%");
  EXPECT_EQ(shown(*popup, "EXPEDITION_PROGRESS"), "Progress");
  EXPECT_EQ(popup->getMainSkeleton()->getCurrentAnimation(PopupExpedition::PROGRESS_TRACK), "progress_bar_on");

  // The remaining 566 seconds bring the total to exactly 1800, so reaching the duration is enough
  // to finish.
  centre->update(1800 - 1234);
  ASSERT_EQ(centre->getState(), State::ExpeditionFinished);
  popup->update(1);
  EXPECT_EQ(shown(*popup, "STATUS"), "Finished");
  EXPECT_EQ(popup->getButtonText(), "Welcome");
  press(*popup);
  ASSERT_EQ(centre->getState(), State::ClaimingLoot);
  EXPECT_EQ(shown(*popup, "STATUS"), "Claiming Loot");
  EXPECT_EQ(shown(*popup, "SUBHEADER_SPECIALISTS"), "Loot:");
  // The reward is a range, 1-2 for easy, so only the presence of loot is checked and not its
  // amount.
  EXPECT_FALSE(popup->getItems().empty());
  EXPECT_FALSE(popup->isButtonActive());

  // The centre stays in this state until the last piece of loot is gone, then returns to the
  // selection by itself.
  carryAway(centre->getLoot());
  ASSERT_EQ(centre->getState(), State::SelectingExpedition);
  popup->update(1);
  EXPECT_EQ(shown(*popup, "STATUS"), "Selecting Expedition");
  EXPECT_EQ(popup->getDifficulty(), "easy") << "a new selection starts at the first difficulty";
  EXPECT_TRUE(popup->getItems().empty());
  EXPECT_TRUE(popup->areArrowsEnabled());
  // The worker reported at the start still counts, so another easy expedition can be confirmed
  // straight away.
  EXPECT_TRUE(popup->isButtonActive());
}

// All rows share one centre, so each has to bring it back to the selection before the next begins;
// the assert at the top of the loop checks that.
TEST_F(PopupExpeditionTest, ACancelInEachStateLeadsToTheCanceledViewOrStraightToTheSelection) {
  struct Case {
    const char* name;
    int veggies;      // delivered before the cancel
    bool waiting;     // all delivered: the expeditioners are summoned
    State after;
    // Counts kinds of supply and not pieces: three veggies come back as one entry, five veggies
    // and five water as two.
    std::size_t returned;
  };
  const Case cases[] = {
      {"stocking, nothing delivered", 0, false, State::SelectingExpedition, 0},
      {"stocking, some delivered", 3, false, State::Canceled, 1},
      {"waiting for expeditioners", 5, true, State::Canceled, 2},
  };
  born("worker");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(centre->getState(), State::SelectingExpedition);
    auto popup = opened();
    ASSERT_TRUE(popup);
    // The first press confirms the easy expedition; the second, after the deliveries, is the
    // cancel.
    press(*popup);
    fakes::deliverItems(*centre, "veggie", c.veggies);
    if (c.waiting) fakes::deliverItems(*centre, "water", 5);
    // Lets the view follow the deliveries before the cancel, since in the last row they have moved
    // the centre on to waiting.
    popup->update(1);
    press(*popup);
    EXPECT_EQ(centre->getState(), c.after);
    if (c.after == State::Canceled) {
      EXPECT_EQ(shown(*popup, "STATUS"), "Canceled");
      EXPECT_EQ(popup->getButtonText(), "Please Wait");
      EXPECT_FALSE(popup->isButtonActive());
      EXPECT_EQ(popup->getItems().size(), c.returned);
      // Easy asks for workers only, so looking at the first type's list is enough when the map is
      // not empty.
      EXPECT_TRUE(popup->getExpeditioners().empty() || popup->getExpeditioners().begin()->second.empty());
      // A cancelled centre waits until the returned supplies are carried out of its output. With
      // nothing delivered there is nothing to carry, so the first row skips this state.
      carryAway(centre->getOutput());
      popup->update(1);
    }
    EXPECT_EQ(shown(*popup, "STATUS"), "Selecting Expedition");
    EXPECT_TRUE(popup->areArrowsEnabled());
    popup->pressCancel();
  }
}

TEST_F(PopupExpeditionTest, OpenedDuringAnExpeditionItShowsTheBarWithoutTheArrows) {
  ASSERT_TRUE(centre);
  born("worker");
  // Started on the centre directly, so the popup opened later never goes through its selection
  // view.
  centre->selectExpedition("easy");
  fakes::deliverItems(*centre, "veggie", 5);
  fakes::deliverItems(*centre, "water", 5);
  arrives("worker");
  ASSERT_EQ(centre->getState(), State::OnExpedition);
  // Half of the 1800 seconds, hence the 50% below.
  centre->update(900);
  auto popup = opened();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->getMainSkeleton()->getSkin(), "empty");
  EXPECT_FALSE(popup->areArrowsEnabled());
  EXPECT_EQ(shown(*popup, "PROGRESS_PERCENTAGE"), "50%");
  EXPECT_EQ(shown(*popup, "DIFFICULTY_TITLE"), "Easy") << "the centre's difficulty";
  tap(popup->getMainPanel(), "difficulty_up_click");
  EXPECT_EQ(popup->getDifficulty(), "easy");
  // The index stays at 0, outside the 1 to 3 that the arrows step through, because nothing was
  // selected in this popup.
  EXPECT_EQ(popup->getDifficultyIndex(), 0);
}

}  // namespace
}  // namespace korvane::test
