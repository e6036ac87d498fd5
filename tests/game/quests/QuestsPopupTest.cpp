// The missions popup on the bundle's placeholder skeletons over the real quest service with the
// game's tasks and rewards, headless: its rows, each row's stars, texts and button by the quest's
// state, claims by touch, the row a finished storyline quest leaves to its successor, and the
// reward each row shows.
// A person looks at build/screenshots/missions/popup.png: "Missions" over a scrolling column:
// the "Storyline missions" header, the quest "First steps" with its village picture, its
// description, "x3" credits and the green "Claim" button; the "Achievements" header;
// "Builder" with the first of its three stars gold, its credits and its own green "Claim"; the
// top of the next row at the bottom edge of the list.
#include "game/ui/popups/QuestsPopup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/quests/QuestServiceTestSupport.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Json.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::Value;
using kelmora::json::decode;
using kelmora::spine::SpineObject;
using Adapter = QuestsPopupAdapter;

// Three achievements (one of three levels) and three quests, one of which never notifies; two
// quests run at a time, so the third comes in when the first is claimed.
const char* ACHIEVEMENTS = R"({
  "trader": {"title": "Trader", "priority": 9, "levels": [
    {"description": "Send two gifts", "task": {"id": "send_gift", "count": 2}, "reward": {"id": "resource", "rewards": {"blaster": 20}}}]},
  "builder": {"title": "Builder", "priority": 20, "levels": [
    {"description": "One", "task": {"id": "send_gift", "count": 1}, "reward": {"id": "credits", "rewards": 1}},
    {"description": "Two", "task": {"id": "send_gift", "count": 1}, "reward": {"id": "credits", "rewards": 2}},
    {"description": "Three", "task": {"id": "send_gift", "count": 1}, "reward": {"id": "credits", "rewards": 3}}]},
  "explorer": {"title": "Explorer", "priority": 1, "levels": [
    {"description": "Far", "task": {"id": "send_gift", "count": 9}, "reward": {"id": "item_box", "rewards": "common_resource_pack"}}]}
})";
// The two places go to q_first and q_quiet by priority. No test here sends the 50 gifts q_quiet
// asks for, so it keeps its place, and q_next can only come in when q_first is claimed.
const char* QUESTS = R"({"max_quests": 2, "achievements": {
  "q_first": {"title": "First steps", "priority": 10, "icon": "ui/icons/missions/village.png", "levels": [
    {"description": "Send two gifts to friends", "task": {"id": "send_gift", "count": 2}, "reward": {"id": "credits", "rewards": 3}}]},
  "q_quiet": {"title": "Quiet", "priority": 8, "levels": [
    {"no_notification": true, "task": {"id": "send_gift", "count": 50}}]},
  "q_next": {"title": "Next", "priority": 1, "levels": [
    {"description": "Later", "task": {"id": "send_gift", "count": 5}}]}
}})";

// Runs the popup over a started quest service with the data above. Tests move the tasks with
// gift(), let the popup catch up with update or step, and then read the skeletons of its rows.
struct QuestsPopupTest : ShellTestOn<QuestServiceTest> {
  void SetUp() override {
    ShellTestOn<QuestServiceTest>::SetUp();
    // A skip in the base SetUp only leaves that function, so it has to be checked here before
    // anything is loaded.
    if (this->IsSkipped()) return;
    loadGameConfiguration(kelmora::test::sourceBundle());
    // Makes the player before the service starts, so that its ledger hears each event ahead of the
    // quests.
    player();
    startWith(decode(ACHIEVEMENTS), decode(QUESTS));
  }
  // startQuests stops and resets the service and starts it with achievements alone, so this can
  // also be called again in mid-test. The second initConfig adds the quests, and fillQuests then
  // brings in as many as max_quests allows.
  void startWith(const Value& achievements, const Value& quests) {
    startQuests(achievements);
    service->initConfig(achievements, quests);
    service->fillQuests();
  }
  // Makes a new popup, hands it to the game and pushes it on the window stack. One step passes
  // before it is returned, so callers see it after its first frame.
  std::shared_ptr<QuestsPopup> opened() {
    auto popup = std::make_shared<QuestsPopup>();
    game().setQuestsPopup(popup);
    game().getPopupController()->push(popup);
    step();
    return popup;
  }
  // Turns the rows into readable names: a header is a plain string, other rows are tables that
  // hold either a quest or an achievement id.
  static std::vector<std::string> rowNames(const QuestsPopup& popup) {
    std::vector<std::string> out;
    for (const auto& row : popup.getRows()) {
      out.push_back(row.isString() ? row.asString() : row["quest"].isString() ? "quest " + row["quest"].asString()
                                                                                : "achievement " + row["achievement"].asString());
    }
    return out;
  }
  // Gives the row number as getRow expects it, counted from 1, so 0 can mean that no row has the
  // id. Headers are strings and are passed over.
  static int rowOf(const QuestsPopup& popup, const char* key, const char* id) {
    const auto& rows = popup.getRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].isTable() && rows[i][key] == Value(id)) return int(i) + 1;
    }
    return 0;
  }
  static std::shared_ptr<SpineObject> button(const kelmora::nui::PanelPtr& row) { return Adapter::skeletonIn(row, "button"); }
  static std::shared_ptr<SpineObject> item(const kelmora::nui::PanelPtr& row) { return Adapter::skeletonIn(row, "item"); }
  // One gift moves each running task at once, because quests and achievements alike use
  // "send_gift". The item doesn't matter, as none of them names any.
  static void gift() { kelmora::Events::instance().fire("sent_gift", kelmora::Args{Value("veggie")}); }
  // The stars' colours as "g" (gold) and "b" (brown).
  static std::string stars(const std::shared_ptr<SpineObject>& s) {
    std::string out;
    for (int i = 1; i <= 3; ++i) {
      const auto c = s->getSlotAction("star_" + std::to_string(i))->getColor();
      // A colour that is neither gold nor brown comes out as "?", so a star left in its default
      // colour fails the comparison instead of passing for one of the two.
      out += c.g > 0.8f ? "g" : c.r < 0.5f ? "b" : "?";
    }
    return out;
  }
};

TEST_F(QuestsPopupTest, RowsListTheNotifyingQuestsThenEveryAchievementByPriority) {
  auto popup = opened();
  // The data lists trader before builder, so this order can only come from the priorities 20, 9
  // and 1.
  EXPECT_EQ(rowNames(*popup), (std::vector<std::string>{"storyline", "quest q_first", "achievements", "achievement builder",
                                                        "achievement trader", "achievement explorer"}))
      << "the quest without notifications is left out";
  const auto view = popup->getListView();
  ASSERT_TRUE(view);
  EXPECT_EQ(text(Adapter::skeletonIn(popup->getRow(1), "header"), "HEADER_TITLE"), "Storyline missions");
  EXPECT_EQ(text(Adapter::skeletonIn(popup->getRow(3), "header"), "HEADER_TITLE"), "Achievements");
  auto quest = item(popup->getRow(2));
  ASSERT_TRUE(quest);
  EXPECT_EQ(quest->getSkin(), "mission");
  EXPECT_EQ(text(quest, "POPUP_MISSION_TITLE"), "First steps");
  EXPECT_EQ(text(quest, "POPUP_MISSION_DESCRIPTION"), "Send two gifts to friends");
  EXPECT_EQ(text(quest, "REWARD_NUMBER"), "x3");
  auto trader = item(popup->getRow(5));
  EXPECT_EQ(trader->getSkin(), "achievement_star_0");
  EXPECT_EQ(text(trader, "POPUP_ACHIEVEMENT_TITLE"), "Trader");
  EXPECT_EQ(text(trader, "REWARD_NUMBER"), "x20");
  // The entrance: the rows appear and the buttons take their states.
  EXPECT_EQ(button(popup->getRow(2))->getCurrentAnimation(2), "unclickable");

  // Without any quest or achievement the headers still stand.
  popup->close();
  // Starts the service over with nothing in it; the first popup is closed beforehand so that it
  // doesn't stay on the stack over data that is gone.
  startWith(Value::table(), Value::table());
  auto empty = opened();
  EXPECT_EQ(rowNames(*empty), (std::vector<std::string>{"storyline", "achievements"}));
}

TEST_F(QuestsPopupTest, EachCloseRegionTakesThePopupOffTheStackAndShowingWritesATip) {
  for (const char* region : {"cancel", "close_click_left", "close_click_right", "close_click_up", "close_click_down"}) {
    SCOPED_TRACE(region);
    // Each region gets a popup of its own, since the tap before it has closed the last one.
    auto popup = opened();
    auto background = skeletonOf(popup->getPanel("background"));
    EXPECT_NE(text(background, "BOTTOM_TIP"), "") << "a mission tip";
    tap(popup->getPanel("background"), region);
    step();
    const auto& all = game().getPopupController()->getWindows();
    EXPECT_EQ(std::find(all.begin(), all.end(), popup), all.end());
    // An answer that was never set counts as showing, so the popup has to say outright that it is
    // hidden.
    EXPECT_FALSE(popup->isShowing().value_or(true));
  }
}

TEST_F(QuestsPopupTest, StarsAndButtonTextsFollowTheLevelProgressAndClaimsByTouch) {
  auto popup = opened();
  const int at = rowOf(*popup, "achievement", "builder");
  struct Step {
    const char* what;
    bool giftFirst;  // finishes the current level's task
    const char* stars;
    const char* claim;
    const char* unclickable;
    bool locked;
  };
  // The rows build on each other: a claim at the end of one is what turns the next star gold.
  // Stars count claimed levels and not finished ones, which is why "level 1 done" still shows
  // three brown stars.
  const Step steps[] = {
      {"level 1 under way", false, "bbb", "", "0/1", true},
      {"level 1 done", true, "bbb", "Claim", "", false},
      {"level 2 done", true, "gbb", "Claim", "", false},
      {"level 3 done", true, "ggb", "Claim", "", false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.giftFirst) gift();
    // The gift changes only the service; the row takes up its new state when the popup updates.
    popup->update(1);
    auto row = popup->getRow(at);
    ASSERT_TRUE(row);
    EXPECT_EQ(stars(item(row)), s.stars);
    // The button has a text for each state and leaves the other empty: "Claim" when the level is
    // finished, the progress such as "0/1" while it is under way.
    EXPECT_EQ(text(button(row), "BUTTON_CLAIM"), s.claim);
    EXPECT_EQ(text(button(row), "BUTTON_UNCLICKABLE"), s.unclickable);
    EXPECT_EQ(button(row)->isLocked(), s.locked);
    if (!s.locked) {
      const double credits = player()->getCredits();
      tap(row->find(Value("button")).first, "claim");
      step();
      // Read afresh before each tap, so each of the three levels has to pay on its own.
      EXPECT_GT(player()->getCredits(), credits) << "the claim pays the level's reward";
    }
  }
  // The third claim leaves no level to go to, so the row stays in the list with all stars gold and
  // a locked button.
  auto row = popup->getRow(at);
  EXPECT_EQ(stars(item(row)), "ggg");
  EXPECT_EQ(text(button(row), "BUTTON_UNCLICKABLE"), "Completed");
  EXPECT_TRUE(button(row)->isLocked());
  EXPECT_TRUE(service->getAchievement("builder")->isDone());
}

TEST_F(QuestsPopupTest, AQuestRowShowsItsProgressWithoutReplayingItsButtonAndPlaysClaimOnce) {
  auto popup = opened();
  auto row = popup->getRow(2);
  auto b = button(row);
  // A pose of its own on the state track shows whether a refresh plays the state again.
  b->setAnimation("idle", true, 2);
  gift();
  popup->update(1);
  // The text moves on although the button's state doesn't: progress is refreshed apart from the
  // animation.
  EXPECT_EQ(text(b, "BUTTON_UNCLICKABLE"), "1/2");
  EXPECT_EQ(b->getCurrentAnimation(2), "idle") << "the same state plays nothing again";
  gift();
  popup->update(1);
  EXPECT_EQ(b->getCurrentAnimation(2), "claim");
  EXPECT_EQ(popup->getAdapter()->shownState(row), "claim");
  // Puts the marker pose back now that "claim" has played once; if the next update played it
  // again, the marker would be gone.
  b->setAnimation("idle", true, 2);
  popup->update(1);
  EXPECT_EQ(b->getCurrentAnimation(2), "idle");
}

TEST_F(QuestsPopupTest, ClaimingAFinishedStorylineQuestPutsItsSuccessorInItsPlace) {
  auto popup = opened();
  gift();
  gift();
  popup->update(1);
  auto row = popup->getRow(2);
  const double credits = player()->getCredits();
  tap(row->find(Value("button")).first, "claim");
  // The tap locks the button at once, before the quest is claimed, so it stays locked while its
  // closing animation plays.
  EXPECT_TRUE(button(row)->isLocked());
  EXPECT_EQ(button(row)->getCurrentAnimation(2), "claim_to_unclickable");
  EXPECT_FALSE(service->isQuestCompleted("q_first")) << "the claim waits for the button";
  // Gives the button's animation time to end; only then is the quest claimed and paid.
  step(30);
  EXPECT_TRUE(service->isQuestCompleted("q_first"));
  EXPECT_EQ(player()->getCredits() - credits, 3);
  // Index 1 is the row below the header, where q_first stood. Its claim freed one of the two
  // places for q_next, while q_quiet still holds the other without a row.
  EXPECT_EQ(rowNames(*popup)[1], "quest q_next");
  step();
  EXPECT_EQ(text(item(popup->getRow(2)), "POPUP_MISSION_TITLE"), "Next");
  // The two gifts sent before q_next came in don't count toward its five.
  EXPECT_EQ(text(button(popup->getRow(2)), "BUTTON_UNCLICKABLE"), "0/5");
}

// Asks the adapter directly what a reward looks like, so no popup is needed. A tech reward shows
// its credits, and with 0 credits neither icon nor count; the group takes the look of the credits
// it lists first.
TEST_F(QuestsPopupTest, EachRewardKindShowsItsIconAndCount) {
  auto& factory = *service->getRewardFactory();
  struct Case {
    const char* record;
    const char* icon;  // the texture, or "" for none
    const char* count;
  };
  const Case cases[] = {
      {R"({"id": "credits", "rewards": 12})", Adapter::CREDITS_ICON, "x12"},
      {R"({"id": "tech", "rewards": {"tech": ["drill"], "credits": 4}})", Adapter::CREDITS_ICON, "x4"},
      {R"({"id": "tech", "rewards": {"tech": ["drill"], "credits": 0}})", "", ""},
      {R"({"id": "resource", "rewards": {"blaster": 20}})", "ui/resources/resource_blaster.png", "x20"},
      {R"({"id": "group", "rewards": [{"id": "credits", "rewards": 7}, {"id": "resource", "rewards": {"blaster": 1}}]})",
       Adapter::CREDITS_ICON, "x7"},
      {R"({"id": "item_box", "rewards": "common_resource_pack"})", "ui/general/crates/crate_resources_0.png", "x1"},
      {R"({"id": "mission_tech", "rewards": ["drill"]})", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const auto look = Adapter::rewardLook(factory.createReward(decode(c.record)));
    // An icon comes either as a texture path or as a table that holds one. Both are brought to the
    // path here, and a missing icon becomes "" to match the table.
    const Value icon = look.icon.isTable() ? look.icon["texture"] : look.icon;
    EXPECT_EQ(icon.isString() ? icon.asString() : std::string(), c.icon);
    EXPECT_EQ(look.count, c.count);
  }
  EXPECT_TRUE(Adapter::rewardLook(nullptr).icon.isNil());
}

TEST_F(QuestsPopupTest, TheMissionsPopupLooksLikeAGameScreen) {
  // Needs a real window, unlike the other tests here, because the popup is drawn.
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("missions", W, H));
  gift();
  gift();
  // Claimed through the service before the popup opens, so the picture has a gold star without a
  // tap.
  service->getAchievement("builder")->claim();
  auto popup = opened();
  // Lets the entrance play out, so the picture shows the popup at rest.
  step(30);
  kelmora::test::drawOnce(root->getLayers());
  // The test only checks that the picture was kept; how it looks is for a person to judge.
  EXPECT_TRUE(kelmora::test::keepScreenshot("missions", "popup.png"));
}

}  // namespace
}  // namespace korvane::test
