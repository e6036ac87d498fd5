// The one-time story dialogues of the bundle's configuration on the real dialogue queue: which
// event and condition start which dialogue, that each id shows once, and the saved shown set.
#include <gtest/gtest.h>

#include "game/core/config/ConfigFiles.h"
#include "game/ui/story/DynamicDialogController.h"
#include "game/core/Player.h"
#include "fakes/FakeSpaceScreens.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Json.h"
#include "kelmora/foundation/localization/Localization.h"
#include "game/ui/DialogTestSupport.h"

namespace korvane::test {
namespace {

// It derives from kelmora::Object so that a Value can carry it as an event argument, and from
// CampaignMissionFinished so that the receiver can still read the victory flag and the mission
// pair from it.
struct Results : kelmora::Object, CampaignMissionFinished {
  Results(bool won, int chapter, int mission) : won(won), chapter(chapter), mission(mission) {}
  bool isVictory() const override { return won; }
  std::pair<int, int> getMissionData() const override { return {chapter, mission}; }
  bool won;
  int chapter, mission;
};

// The fixture runs the controller against the bundle's own dialogue records, so the ids, page
// counts and record counts expected below change with that configuration.
struct DynamicDialogTest : DialogTest {
  void SetUp() override {
    DialogTest::SetUp();
    // A skip raised in the base SetUp returns from that function alone, so this one has to stop by
    // itself before it touches a game that may not have been set up.
    if (IsSkipped()) return;
    // The bundle is looked up under KEL_SOURCE_DIR, or under the working directory when the
    // variable is unset.
    const char* src = std::getenv("KEL_SOURCE_DIR");
    kelmora::config().set("dynamic_dialogs",
                          configfiles::read(std::string(src ? src : ".") + "/bundle/config/", "dynamic_dialogs.json"));
    // The records must be in the configuration before this call, because the controller builds its
    // candidates from them.
    dialogs().initialize();
  }
  DynamicDialogController& dialogs() { return game().dynamicDialogs(); }
  // Sets the two figures that the ship conditions compare. A row needs both: ship 10 with campaign
  // level 11 starts the upgrade dialogue, while ship 9 or campaign level 10 does not.
  void at(double shipLevel, int campaignLevel) {
    player()->getShip()->setConfig(Value::record({{"shipId", "ship"}, {"level", shipLevel}}));
    game().fakeSpaceScreens()->campaignLevel = campaignLevel;
  }
  static Value results(bool won, int chapter, int mission) { return Value(std::make_shared<Results>(won, chapter, mission)); }
  // The text of the first page on screen ("" when none shows).
  std::string firstPage() {
    // The emptiness check comes before front(), which is undefined on an empty dialogue.
    if (!queue().isShowingDialog() || queue().getCurrentDialog().empty()) return "";
    // A page's content may be a plain string or another kind of Value such as a localized text;
    // both are reduced to a string so that they compare with textOf.
    Value content = queue().getCurrentDialog().front()["content"];
    return content.isString() ? content.asString() : content.toString();
  }
  static std::string textOf(const char* key) { return kelmora::Localization::instance().getTranslation(key).toString(); }
};

TEST_F(DynamicDialogTest, EachEventAndConditionStartsItsDialogue) {
  struct Row {
    const char* name;
    const char* event;
    // Passed as the event's first argument; a row with {} fires the event with a nil firer.
    Value firer;
    double shipLevel;
    int campaignLevel;
    const char* firstKey;  // nullptr: nothing shows
    std::size_t pages;
  };
  // Row names number the missions straight through, ten to a chapter: results(true, 4, 10) is
  // mission 40, {2, 9} is 19 and {5, 1} is 41. The campaign level is set separately, which is how
  // mission 10 can be finished with the campaign at 10 or already at 11.
  const Row rows[] = {
      {"daily goals opened", "opened_dailygoals", {}, 1, 1, "DAILYGOALS_FTUE_1", 3},
      {"marketplace opened", "opened_marketplace", {}, 1, 1, "MARKETPLACE_FTUE_1", 2},
      {"mission 40 won", "campaign_finish_popup_finish_fade", results(true, 4, 10), 1, 40, "DEFEAT_40LVL_ENEMY_1", 3},
      {"mission 40 lost", "campaign_finish_popup_finish_fade", results(false, 4, 10), 1, 40, nullptr, 0},
      {"mission 19 won", "campaign_finish_popup_finish_fade", results(true, 2, 9), 1, 19, "DEFEAT_19LVL_ENEMY", 1},
      {"mission 30 won", "campaign_finish_popup_finish_fade", results(true, 3, 10), 1, 30, "DEFEAT_30LVL_ENEMY", 1},
      {"mission 49 won", "campaign_finish_popup_finish_fade", results(true, 5, 9), 1, 49, "DEFEAT_49LVL_ENEMY_DIALOG1", 4},
      {"mission 50 won", "campaign_finish_popup_finish_fade", results(true, 5, 10), 1, 50, "DEFEAT_50LVL_ENEMY_DIALOG1", 4},
      {"mission 41 won: no dialogue of its own", "campaign_finish_popup_finish_fade", results(true, 5, 1), 1, 41, nullptr, 0},
      {"mission 10 won, ship 10, campaign past it", "campaign_finish_popup_finish_fade", results(true, 1, 10), 10, 11,
       "MARAUDER_SHIP_UPGRADE_DIALOG1", 2},
      {"mission 10 lost counts too", "campaign_finish_popup_finish_fade", results(false, 1, 10), 10, 11,
       "MARAUDER_SHIP_UPGRADE_DIALOG1", 2},
      {"mission 10, campaign still at 10: no higher upgrade", "campaign_finish_popup_finish_fade", results(true, 1, 10), 10,
       10, nullptr, 0},
      {"mission 10, ship 9", "campaign_finish_popup_finish_fade", results(true, 1, 10), 9, 11, nullptr, 0},
      {"the fade without a results popup", "campaign_finish_popup_finish_fade", {}, 10, 11, nullptr, 0},
      {"upgrade to ship 10 past mission 11", "ship_upgraded", {}, 10, 11, "MARAUDER_SHIP_UPGRADE_REMAINS_DIALOG1", 2},
      {"upgrade to ship 11", "ship_upgraded", {}, 11, 11, nullptr, 0},
      {"upgrade to ship 10 before mission 11", "ship_upgraded", {}, 10, 10, nullptr, 0},
      {"an event no dialogue waits for", "touch", {}, 10, 11, nullptr, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Both resets are needed between rows. This one clears the dialogue on screen; initialize()
    // forgets the shown ids. Without the second, the row for mission 10 lost would show nothing,
    // since the row before it has already used up the same dialogue.
    queue().reset();
    dialogs().initialize();
    at(row.shipLevel, row.campaignLevel);
    kelmora::Events::instance().fire(row.event, kelmora::Args{row.firer});
    // A refused event must also leave the shown set empty, or a dialogue whose condition failed
    // would lose its one showing.
    if (!row.firstKey) {
      EXPECT_FALSE(queue().isShowingDialog());
      EXPECT_EQ(dialogs().getShownDialogs().len(), 0u);
      continue;
    }
    ASSERT_TRUE(queue().isShowingDialog());
    // Guards the next comparison: a key that translates to nothing could otherwise match an empty
    // page.
    EXPECT_NE(textOf(row.firstKey), "");
    EXPECT_EQ(firstPage(), textOf(row.firstKey));
    EXPECT_EQ(queue().getCurrentDialog().size(), row.pages);
  }
}

TEST_F(DynamicDialogTest, ADialogueShowsOnceAndRecordsSharingItsIdGoWithIt) {
  kelmora::Events::instance().fire("opened_dailygoals");
  ASSERT_TRUE(queue().isShowingDialog());
  // Resetting the queue takes the dialogue off the screen but leaves the shown set alone, so the
  // silence after the second event comes from the id and not from a busy screen.
  queue().reset();
  kelmora::Events::instance().fire("opened_dailygoals");
  EXPECT_FALSE(queue().isShowingDialog()) << "the second opening shows nothing";

  // These figures satisfy both records of the shared id. In the table above, ship_upgraded at 10
  // and 11 starts a dialogue of its own, so its silence here can only come from the id.
  at(10, 11);
  kelmora::Events::instance().fire("campaign_finish_popup_finish_fade", results(true, 1, 10));
  ASSERT_EQ(firstPage(), textOf("MARAUDER_SHIP_UPGRADE_DIALOG1"));
  queue().reset();
  kelmora::Events::instance().fire("ship_upgraded", Value("ship"), Value(10));
  EXPECT_FALSE(queue().isShowingDialog()) << "the upgrade's record has the id already shown";
  for (const auto& candidate : dialogs().getCandidates()) EXPECT_NE(candidate["id"], Value("marauder_ship_upgrade"));
}

TEST_F(DynamicDialogTest, OneEventStartsOneDialogueAndOneOnScreenQueuesItBehind) {
  queue().startDialog(Value::list({page("Cook", "Already talking.")}));
  kelmora::Events::instance().fire("opened_marketplace");
  EXPECT_EQ(queue().getDialogQueue().size(), 1u) << "waits behind the dialogue on screen";
  EXPECT_EQ(queue().getTimer(), 5);
  // The id is marked when the dialogue is queued, not when its first page appears.
  EXPECT_TRUE(dialogs().getShownDialogs()["marketplace_introduction"].truthy());

  // A record of its own that any event starts: only the first valid candidate goes. A required
  // event that is no name matches no event.
  Value configured = kelmora::config()["dynamic_dialogs"];
  // Lists count from 1, so len() + 1 appends. The records go in through the handle the
  // configuration returned and are not set back, which relies on that handle sharing the
  // configuration's table. This record stands ahead of "any", so it would win the draw if its
  // numeric event matched.
  configured.set(int(configured.len()) + 1, Value::record({{"id", "numbered"}, {"required_event", 5},
                                                           {"dialog", Value::list({page("Cook", "Never.")})}}));
  configured.set(int(configured.len()) + 1, Value::record({{"id", "any"}, {"dialog", Value::list({page("Cook", "Any.")})}}));
  configured.set(int(configured.len()) + 1, Value::record({{"id", "any2"}, {"dialog", Value::list({page("Cook", "Any 2.")})}}));
  // An empty record rebuilds the candidates from the extended configuration while keeping the
  // shown set.
  dialogs().deserialize(Value::table());
  kelmora::Events::instance().fire("touch");
  EXPECT_TRUE(dialogs().getShownDialogs()["numbered"].isNil());
  EXPECT_TRUE(dialogs().getShownDialogs()["any"].truthy());
  EXPECT_TRUE(dialogs().getShownDialogs()["any2"].isNil());
}

TEST_F(DynamicDialogTest, TheShownSetIsSavedAndALoadReplacesIt) {
  kelmora::Events::instance().fire("opened_dailygoals");
  Value saved = dialogs().serialize();
  EXPECT_EQ(saved["shownDialogs"]["dailygoals_introduction"], Value(true));
  // Nine records match the nine different first keys in the table of the first test; two of them
  // share the id marauder_ship_upgrade, so that id removes two candidates at once.
  const std::size_t all = 9;

  struct Row {
    const char* name;
    Value record;
    std::size_t candidates;
  };
  // Saved sets pass through JSON text as a real save would. The expected candidates are 8, 9 and
  // 7: an unknown id removes nothing.
  const Row rows[] = {
      {"the saved set", kelmora::json::decode(kelmora::json::encode(saved)), all - 1},
      {"ids the configuration lacks", kelmora::json::decode(R"({"shownDialogs": {"gone": true}})"), all},
      {"two records under one id", kelmora::json::decode(R"({"shownDialogs": {"marauder_ship_upgrade": true}})"), all - 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    dialogs().initialize();
    dialogs().deserialize(row.record);
    EXPECT_EQ(dialogs().getCandidates().size(), row.candidates);
  }
  // The last row left the shared id in the shown set, so 7 candidates remaining shows that an
  // empty record did not clear it.
  dialogs().deserialize(Value::table());
  EXPECT_EQ(dialogs().getCandidates().size(), all - 2) << "a record without the set keeps it";

  // An event's dialogue goes into the next record.
  dialogs().initialize();
  kelmora::Events::instance().fire("opened_marketplace");
  EXPECT_EQ(dialogs().serialize()["shownDialogs"]["marketplace_introduction"], Value(true));
}

}  // namespace
}  // namespace korvane::test
