// The speech quest task on the real dialogue queue: where and when it queues its dialogue, and the
// end of any dialogue completing every speech task that listens.
#include <gtest/gtest.h>

#include "achievements/GameFactories.h"
#include "config/ConfigFiles.h"
#include "game/CutsceneController.h"
#include "kelmora/config/Config.h"
#include "kelmora/events/Events.h"
#include "platform/core/Json.h"
#include "ui/DialogTestSupport.h"

namespace korvane::test {
namespace {

// Builds tasks from JSON text through the game's own factory, so a test writes a record as quest
// data does. The helper returns a value, which rules out the fatal ASSERT macros; it reports a
// null task with its JSON and returns it.
struct SpeechTaskTest : DialogTest {
  AchievementTaskFactory factory;
  kelmora::AchievementTaskPtr make(const std::string& json) {
    auto task = factory.createTask(kelmora::json::decode(json));
    EXPECT_TRUE(task) << json;
    return task;
  }
};

TEST_F(SpeechTaskTest, StartingSetsTheWaitAndQueuesWhereTheRecordSays) {
  const char* lines = R"([{"actor":"Captain","content":"Go."}])";
  struct Case {
    std::string fields;
    double waitBefore, waitAfter;
    std::size_t position;
    Value tag;
  };
  // The first two rows show that a plain task raises the wait to at least 3: 1 becomes 3, while 5
  // stays 5. An instant popup sets it to 0 even from 5, and top priority moves the dialogue to
  // place 1 without shortening the wait.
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
    // One dialogue already waits, so place 1 means queued in front of it and place 2 behind it.
    queue().addDialog(Value::list({page("Cook", "Already waiting.")}));
    queue().setTimer(c.waitBefore);
    auto task = make(std::string(R"({"id":"speech_popup","data":)") + lines + c.fields + "}");
    task->onStart();
    EXPECT_EQ(queue().getTimer(), c.waitAfter);
    ASSERT_EQ(queue().getDialogQueue().size(), 2u);
    // The places in the table count from 1 and the queue's index from 0; the pages inside an entry
    // count from 1 again.
    const Value entry = queue().getDialogQueue()[c.position - 1];
    EXPECT_EQ(entry["text"][1]["content"], Value("Go."));
    EXPECT_EQ(entry["inSpace"], c.tag);
  }
  // Restored as complete, it queues nothing.
  queue().reset();
  auto done = make(std::string(R"({"id":"speech_popup","data":)") + lines + "}");
  // The state is restored before the start, because the start is what queues the dialogue.
  done->deserialize(Value::record({{"complete", true}}), {});
  done->onStart();
  EXPECT_TRUE(queue().getDialogQueue().empty());
}

TEST_F(SpeechTaskTest, TheEndOfAnyDialogueCompletesEveryListeningSpeechTask) {
  auto first = make(R"({"id":"speech_popup","data":[{"actor":"Captain","content":"One."}]})");
  auto second = make(R"({"id":"speech_popup","instant_popup":true,"data":[{"actor":"Cook","content":"Two."}]})");
  // Passes each event on to both tasks, so the end of one dialogue reaches them together.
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
  // By the rows of the test above, the first start leaves a wait of at least 3 and this instant
  // one sets it to 0.
  second->onStart();
  tick();
  enter();
  step(30);
  tapAt(0, 0);
  EXPECT_TRUE(first->isDone());
  EXPECT_TRUE(second->isDone()) << "the event names no dialogue";
  EXPECT_EQ(queue().getDialogQueue().size(), 1u) << "the second dialogue still shows later";
  EXPECT_EQ(completions(), 1u);
}

TEST_F(SpeechTaskTest, AWatchTaskPlaysItsCutsceneAndAnyCutscenesEndCompletesIt) {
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
  // The replacement has a single stage, so one advance is enough to end it.
  cutscenes.advanceCutscene();
  ASSERT_EQ(events->count("cutscene_ended"), 1u);
  // No feed is registered in this test, so the event is handed over directly. Its arguments are
  // empty: nothing in them could tell the task which cutscene ended.
  watch->handleEvent("cutscene_ended", {});
  EXPECT_TRUE(watch->isDone());
  EXPECT_EQ(watch->getProgress(), (kelmora::AchievementTask::Progress{1, 1}));
}

}  // namespace
}  // namespace korvane::test
