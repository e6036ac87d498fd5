// The guidance task kinds on the real UI: where and when a speech task queues its dialogue and the
// end of any dialogue completing every speech task that listens, the watch task's cutscene, the
// confirmation popup's controls, the wait on the engine's timer, touches through the UI root and
// the tutorial-only time, and the choice buttons of a dialogue page.
#include <gtest/gtest.h>

#include "game/root/GameTestSupport.h"

#include "game/quests/GameFactories.h"
#include "game/quests/tasks/GuidanceTasks.h"
#include "game/core/Player.h"
#include "kelmora/achievements/AchievementService.h"
#include "game/ui/popups/Popup.h"
#include "game/core/config/ConfigFiles.h"
#include "game/ui/story/CutsceneController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Json.h"
#include "game/ui/DialogTestSupport.h"

namespace korvane::test {
namespace {

// Makes tasks from JSON records and runs them against the real dialogue queue, popups, cutscenes
// and touches. A task acts in onStart() and is completed by events, by the engine's timer or by
// the clock. No quest service passes events on to these tasks, so a test either registers a small
// handler that forwards them or hands the event to the task itself. The state of the queue and the
// shown popups is shared, which is why the tests reset or check it between rounds.
struct GuidanceTaskTest : DialogTestOn<GameTest> {
  AchievementTaskFactory factory;
  kelmora::AchievementTaskPtr make(const std::string& json) {
    auto task = factory.createTask(kelmora::json::decode(json));
    EXPECT_TRUE(task) << json;
    return task;
  }
};

TEST_F(GuidanceTaskTest, StartingSetsTheWaitAndQueuesWhereTheRecordSays) {
  const char* lines = R"([{"actor":"Captain","content":"Go."}])";
  // The position is counted from 1, and the tag is what the queue entry holds under "inSpace".
  struct Case {
    std::string fields;
    double waitBefore, waitAfter;
    std::size_t position;
    Value tag;
  };
  // Starting raises the wait to at least 3: 1 becomes 3 and 5 stays 5. An instant popup sets it to
  // 0 whatever it was. The new dialogue goes behind the one already waiting, at position 2, unless
  // it has top priority.
  const Case cases[] = {
      {"", 1, 3, 2, Value(false)},
      {"", 5, 5, 2, Value(false)},
      {R"(,"instant_popup":true)", 5, 0, 2, Value(false)},
      {R"(,"top_priority":true)", 0, 3, 1, Value(false)},
      {R"(,"in_space":true)", 0, 3, 2, Value(true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    queue().reset();
    // One dialogue already waits, so that a place in front and a place behind can be told apart.
    queue().addDialog(Value::list({page("Cook", "Already waiting.")}));
    queue().setTimer(c.waitBefore);
    auto task = make(std::string(R"({"id":"speech_popup","data":)") + lines + c.fields + "}");
    task->onStart();
    EXPECT_EQ(queue().getTimer(), c.waitAfter);
    ASSERT_EQ(queue().getDialogQueue().size(), 2u);
    // The queue itself counts from 0, hence the minus one, while the page list inside the entry is
    // a Value and counts from 1.
    const Value entry = queue().getDialogQueue()[c.position - 1];
    EXPECT_EQ(entry["text"][1]["content"], Value("Go."));
    EXPECT_EQ(entry["inSpace"], c.tag);
  }
  // Restored as complete, it queues nothing.
  queue().reset();
  auto done = make(std::string(R"({"id":"speech_popup","data":)") + lines + "}");
  // Started after the restore, as a load would do it; the complete flag has to stop the dialogue
  // from showing again.
  done->deserialize(Value::record({{"complete", true}}), {});
  done->onStart();
  EXPECT_TRUE(queue().getDialogQueue().empty());
}

// Queues two dialogues, plays only the first to its end and expects both tasks to be done.
TEST_F(GuidanceTaskTest, TheEndOfAnyDialogueCompletesEveryListeningSpeechTask) {
  auto first = make(R"({"id":"speech_popup","data":[{"actor":"Captain","content":"One."}]})");
  auto second = make(R"({"id":"speech_popup","instant_popup":true,"data":[{"actor":"Cook","content":"Two."}]})");
  // Takes the quest service's part and passes each event on to both tasks.
  struct Feed : kelmora::EventHandler {
    std::vector<kelmora::AchievementTaskPtr> tasks;
    void handleEvent(const std::string& e, const kelmora::Args& a) override {
      for (auto& t : tasks) t->handleEvent(e, a);
    }
  };
  auto feed = std::make_shared<Feed>();
  feed->tasks = {first, second};
  kelmora::Events::instance().addEventHandler(feed);
  first->onStart();
  // The order matters: the first task sets the wait to 3, and the second, being instant, brings it
  // back to 0, so the first dialogue can show at the next tick.
  second->onStart();
  tick();
  enter();
  step(30);
  // The dialogue has a single page, so one tap after its entrance ends it.
  tapAt(0, 0);
  EXPECT_TRUE(first->isDone());
  EXPECT_TRUE(second->isDone()) << "the event names no dialogue";
  EXPECT_EQ(queue().getDialogQueue().size(), 1u) << "the second dialogue still shows later";
  EXPECT_EQ(completions(), 1u);
}

TEST_F(GuidanceTaskTest, AWatchTaskPlaysItsCutsceneAndAnyCutscenesEndCompletesIt) {
  // The cutscenes are read from the source tree; without the variable the working directory is
  // taken as its root.
  const char* src = std::getenv("KEL_SOURCE_DIR");
  kelmora::config().set("cutscenes", configfiles::read(std::string(src ? src : ".") + "/bundle/config/", "cutscenes.json"));
  auto& cutscenes = *game().getCutsceneController();
  auto unknown = make(R"({"id":"watch_cutscene","cutscene":"no_such_scene"})");
  unknown->onStart();
  EXPECT_FALSE(cutscenes.isPlaying()) << "an unknown name starts nothing";
  auto watch = make(R"({"id":"watch_cutscene","cutscene":"ftue_space_intro"})");
  watch->onStart();
  ASSERT_TRUE(cutscenes.isShowing());
  EXPECT_EQ(cutscenes.getStageIndex(), 1);
  // Another cutscene started meanwhile ends: that completes the task too.
  cutscenes.setCutsceneData(Value::list({Value::record({{"not_fade_in", true}})}));
  // The replacement has one stage only, so advancing once ends it.
  cutscenes.advanceCutscene();
  ASSERT_EQ(events->count("cutscene_ended"), 1u);
  // The event carries no arguments, so the task has no means to tell whose cutscene has ended.
  watch->handleEvent("cutscene_ended", {});
  EXPECT_TRUE(watch->isDone());
  EXPECT_EQ(watch->getProgress(), (kelmora::AchievementTask::Progress{1, 1}));
}

// Goes through the same popup twice, closing it once by its cancel control and once by its button,
// which has no callback of its own.
TEST_F(GuidanceTaskTest, AConfirmPopupCompletesFromItsCancelControlOrAButtonWithoutCallback) {
  // Has to come before the popup is closed, since the event it fires is read back from the
  // recording.
  recordEvents();
  const std::string record =
      R"({"id":"confirm_popup","data":{"title":"Ready?","content":"Go on.","buttons":[{"id":"ok","title":"OK","skin":"GREEN"}]}})";
  for (bool viaButton : {false, true}) {
    SCOPED_TRACE(viaButton ? "its button" : "its cancel control");
    auto task = make(record);
    task->onStart();
    ASSERT_EQ(Popup::shown().size(), 1u);
    auto popup = Popup::shown().back();
    EXPECT_EQ(popup->getTitle()->get(), "Ready?");
    EXPECT_TRUE(viaButton ? popup->press("ok") : popup->pressCancel());
    // Hands the task the last event fired, which must be the popup's completion event; the count
    // after the loop confirms one for each round.
    task->handleEvent(events->fired.back().event, {});
    EXPECT_TRUE(task->isDone());
    EXPECT_FALSE(popup->isOpen());
    // Also needed by the next round, which expects exactly one popup to be shown.
    EXPECT_TRUE(Popup::shown().empty());
  }
  EXPECT_EQ(events->count(ConfirmPopupTask::CONFIRM_POPUP_TASK_COMPLETE), 2u);
}

// Sixty steps are too few for a delay of 2, and 121 in all are enough; the restored task is
// measured the same way with 90 and 31.
TEST_F(GuidanceTaskTest, AWaitEndsOnTheTimerAndStartsAfreshAfterALoad) {
  auto task = make(R"({"id":"wait","delay":2})");
  task->onStart();
  step(60);
  EXPECT_FALSE(task->isDone());
  step(61);
  EXPECT_TRUE(task->isDone());
  EXPECT_EQ(kelmora::json::encode(task->serialize()), R"({"complete":true})");
  // The running delay is not saved: a started restore waits the whole delay again.
  auto restored = make(R"({"id":"wait","delay":2})");
  restored->deserialize(Value::record({{"complete", false}}), {});
  // Starting again after the restore is what sets the timer going; an unfinished record alone
  // carries no time to go on from.
  restored->onStart();
  step(90);
  EXPECT_FALSE(restored->isDone());
  step(31);
  EXPECT_TRUE(restored->isDone());
}

TEST_F(GuidanceTaskTest, TouchesCountAsTheUIRootReportsThem) {
  auto task = make(R"({"id":"touch","touches":2})");
  // Forwards the events of the UI root to the task, as nothing else here would.
  struct Feed : kelmora::EventHandler {
    kelmora::AchievementTaskPtr task;
    void handleEvent(const std::string& e, const kelmora::Args& a) override { task->handleEvent(e, a); }
  };
  auto feed = std::make_shared<Feed>();
  feed->task = task;
  kelmora::Events::instance().addEventHandler(feed);
  tapAt(100, 100);
  EXPECT_EQ(task->getProgress(), (kelmora::AchievementTask::Progress{1, 2})) << "one per touch-down";
  // A different place on the screen counts just the same, and the second touch reaches the target.
  tapAt(-100, 100);
  EXPECT_TRUE(task->isDone());
}

TEST_F(GuidanceTaskTest, ATutorialOnlyTaskIsDoneOnceItsGameTimeHasPassed) {
  TutorialOnlyTask task;
  task.onStart();
  // Exactly the full duration is not enough; the time has to be exceeded, which the next second
  // does.
  wall->advance(TutorialOnlyTask::DURATION);
  EXPECT_FALSE(task.isDone());
  wall->advance(1);
  // No step was run and no event was sent, so the answer comes from the clock at the moment of
  // asking.
  EXPECT_TRUE(task.isDone());
  EXPECT_EQ(kelmora::json::encode(task.serialize()), R"({"complete":true})");
  TutorialOnlyTask restored;
  restored.deserialize(Value::record({{"complete", true}}), {});
  // The restored flag is enough by itself: this task was never started and has no time to measure.
  EXPECT_TRUE(restored.isDone());
}

TEST_F(GuidanceTaskTest, AChoiceButtonClaimsItsRewardSetsItsTriggersAndClosesThePage) {
  // The button's reward is only a record in the page, and the service needs the game's factory to
  // make a credits reward from it.
  kelmora::AchievementService::instance().setRewardFactory(std::make_shared<AchievementRewardFactory>());
  player()->setup();
  const double credits = player()->getCredits();
  Value choice = Value::record({{"id", "take"},
                                {"title", "Take it"},
                                {"skin", "RED"},
                                {"reward", Value::record({{"id", "credits"}, {"rewards", 25}})},
                                {"triggers", Value::list({"took_offer"})}});
  Value pages = Value::list({Value::record({{"actor", "Merchant"}, {"content", "A deal?"}, {"buttons", Value::list({choice})}})});
  // Starts the pages directly on the queue, without a speech task, because only the button's own
  // effects are tested.
  queue().startDialog(pages);
  enter();
  step(30);
  EXPECT_EQ(box().find("cancel_area"), nullptr) << "only the buttons close the page";
  auto button = box().find("take");
  ASSERT_TRUE(button);
  // The record's "RED" arrives at the skeleton as the skin "red", in lower case.
  EXPECT_EQ(skeletonOf(button)->getSkin(), "red");
  // A tap beside the button must leave the page open, or the player could pass by the choice.
  tapAt(-400, 250);
  EXPECT_TRUE(queue().isShowingDialog());
  // One touch does all three: it closes the dialogue, pays the 25 credits and sets the trigger.
  tap(button, "button");
  EXPECT_FALSE(queue().isShowingDialog());
  EXPECT_EQ(player()->getCredits(), credits + 25);
  EXPECT_EQ(player()->getPermanentTrigger("took_offer"), Value(true));
}

}  // namespace
}  // namespace korvane::test
