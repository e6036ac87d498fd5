/*
 * Runs InputScript through real engine frames and checks the input it sends, the lines it logs and
 * the scripts it refuses. A typical test loads a JSON list of steps, calls start() and steps the
 * Engine; events come back through a listener on the shared InputSource, reports through a
 * LogCapture. Script frames count from start(), so the wait tests note the engine's frame there
 * and subtract it. They log lines or fire events between two engine steps, then mostly judge the
 * wait by the frame on which a later key step arrives. The engine, input source and quest service
 * are shared instances, so the order of cases matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/gfx/InputSource.h"
#include "game/startup/InputScript.h"
#include "kelmora/foundation/log/Logging.h"
#include "support/LogCapture.h"

using namespace kelmora;
using kelmora::platform::InputEvent;
using kelmora::platform::InputSource;

namespace {

// The key the script sends after its waits arrived once, keyFrame frames after the start; or, with
// keyFrame 0, never.
void expectKeyAt(const std::vector<std::uint64_t>& keys, std::uint64_t start, std::uint64_t keyFrame) {
  if (keyFrame) {
    // A failed ASSERT returns from this helper only, which keeps keys[0] from being read on an
    // empty list; the calling test still goes on to its next case.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0] - start, keyFrame);
  } else {
    EXPECT_TRUE(keys.empty());
  }
}

}  // namespace

TEST(InputScript, StepsArriveOnTheirFramesInOrder) {
  std::vector<std::pair<std::uint64_t, InputEvent>> seen;
  // The engine frame is stored with the event so that the gap between a press and its release can
  // be measured below.
  InputSource::instance().addListener([&](const InputEvent& e) { seen.push_back({Engine::get().frame(), e}); });
  korvane::InputScript script;
  // The tap of frame 3 is listed before the key of frame 2, so the order of arrival has to come
  // from the frame numbers. The two steps of frame 5 keep their order in the list.
  ASSERT_TRUE(script.loadValue(json::decode(R"([
    {"frame": 3, "type": "tap", "x": 10, "y": 20},
    {"frame": 2, "type": "key", "key": 122},
    {"frame": 5, "type": "move", "x": 30, "y": 40},
    {"frame": 5, "type": "text", "text": "ok"},
    {"frame": 6, "type": "teleport"}
  ])")));
  script.start();
  // Capturing begins after the load and the start, so the unknown step has to be reported while
  // the frames run.
  test::LogCapture log;
  Engine::get().stepFrames(8, 1.0 / 60);

  // The seven are: key down on frame 2; pointer move, button down and the key's release on 3;
  // button up on 4; move and text on 5. A tap therefore makes three events and a key two.
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0].second.kind, InputEvent::Kind::KeyDown);
  EXPECT_EQ(seen[0].second.key, 122);
  EXPECT_EQ(seen[1].second.kind, InputEvent::Kind::PointerMove);
  EXPECT_EQ(seen[2].second.kind, InputEvent::Kind::PointerButton);
  EXPECT_TRUE(seen[2].second.pressed);
  EXPECT_EQ(seen[2].second.x, 10);
  EXPECT_EQ(seen[3].second.kind, InputEvent::Kind::KeyUp) << "a key is released on the next frame";
  EXPECT_EQ(seen[4].second.kind, InputEvent::Kind::PointerButton);
  EXPECT_FALSE(seen[4].second.pressed) << "a tap is released on the next frame";
  EXPECT_EQ(seen[4].first, seen[2].first + 1);
  EXPECT_EQ(seen[5].second.kind, InputEvent::Kind::PointerMove);
  EXPECT_EQ(seen[6].second.text, "ok");
  // This counts steps, not events: tap, key, move and text make 4, and the unknown step is not
  // counted.
  EXPECT_EQ(script.stepsDone(), 4);
  EXPECT_TRUE(log.contains("Unknown input script step"));
}

TEST(InputScript, AWheelStepTurnsTheWheelWhereItSays) {
  std::vector<InputEvent> seen;
  InputSource::instance().addListener([&](const InputEvent& e) { seen.push_back(e); });
  korvane::InputScript script;
  // The move first leaves the pointer at 5,5, so a wheel event at 300,200 shows that the wheel
  // step's own position is used.
  ASSERT_TRUE(script.loadValue(json::decode(R"([
    {"frame": 1, "type": "move", "x": 5, "y": 5},
    {"frame": 2, "type": "wheel", "x": 300, "y": 200, "amount": -2}
  ])")));
  script.start();
  Engine::get().stepFrames(3, 1.0 / 60);
  ASSERT_FALSE(seen.empty());
  // Only the last event is examined, so whatever the script sends ahead of the wheel event does
  // not matter here.
  const InputEvent& wheel = seen.back();
  EXPECT_EQ(wheel.kind, InputEvent::Kind::Wheel);
  EXPECT_EQ(wheel.wheel, -2);
  EXPECT_EQ(wheel.x, 300);
  EXPECT_EQ(wheel.y, 200);
}

TEST(InputScript, UnreadableScriptsAreRefused) {
  test::LogCapture log;
  korvane::InputScript script;
  EXPECT_FALSE(script.load("/nonexistent/script.json"));
  // loadValue gets what json::decode returns for text that is no JSON, and has to refuse that
  // value itself.
  EXPECT_FALSE(script.loadValue(json::decode("not json")));
  EXPECT_TRUE(log.contains("Cannot read the input script"));
}

#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/events/Events.h"

TEST(InputScript, AQuestsStepLogsEachCurrentQuestsLevelAndStepAndTheCompletedOnes) {
  auto wait = [](const char* event) { return Value::record({{"id", "wait_for_event"}, {"event", event}}); };
  // One level holding the given task. With automatic_claim the quest completes as soon as its task
  // is done, with no claim call in the test.
  auto quest = [](Value task) {
    return Value::record({{"levels", Value::list({Value::record({{"task", task}})})}, {"automatic_claim", true}});
  };
  Value steps = Value::record({{"id", "sequence"}, {"tasks", Value::list({wait("first"), wait("second"), wait("third")})}});
  auto& service = AchievementService::instance();
  service.initConfig(Value(), Value::record({{"achievements", Value::record({{"guided", quest(steps)}, {"short", quest(wait("done"))}})}}));
  service.fillQuests();
  service.start();
  korvane::InputScript script;
  ASSERT_TRUE(script.loadValue(json::decode(R"([{"frame": 1, "type": "quests"}, {"frame": 3, "type": "quests"}])")));
  script.start();
  test::LogCapture log;
  // The first report is made before any event is fired, so it shows "guided" at step 1. The two
  // events then land between the reports of frames 1 and 3: "first" moves "guided" to step 2 and
  // "done" completes "short".
  Engine::get().stepFrames(1, 1.0 / 60);
  Events::instance().fire("first");
  Events::instance().fire("done");
  Engine::get().stepFrames(2, 1.0 / 60);
  EXPECT_TRUE(log.containsFrom("korvane.startup.InputScript", "Frame 1 quests:"));
  EXPECT_TRUE(log.contains("guided level 1/1 step 1/3"));
  EXPECT_TRUE(log.contains("short level 1/1")) << "a level that is no sequence names no step";
  EXPECT_FALSE(log.contains("short level 1/1 step"));
  // The semicolon right after 2/3 matters: it shows that no skipped range follows the step yet.
  EXPECT_TRUE(log.contains("guided level 1/1 step 2/3;")) << "the sequence moved on";
  EXPECT_TRUE(log.contains("; completed: short"));
  // Skipped steps are named as ranges after the step.
  const auto* tasks = service.getQuest("guided")->getCurrentLevel()->getTask()->getTasks();
  ASSERT_TRUE(tasks && tasks->size() == 3u);
  // Indices 1 and 2 count from zero and are the steps the report calls 2 and 3. Skipping them does
  // not move the sequence at once, so the report still says step 2/3.
  for (std::size_t i : {1u, 2u}) (*tasks)[i]->skip();
  // The same script object is loaded and started a second time; its frame 1 is counted from the
  // new start, so one engine step is enough.
  ASSERT_TRUE(script.loadValue(json::decode(R"([{"frame": 1, "type": "quests"}])")));
  script.start();
  Engine::get().stepFrames(1, 1.0 / 60);
  EXPECT_TRUE(log.contains("guided level 1/1 step 2/3 skipped 2-3;"));
}

TEST(InputScript, AWaitHoldsTheLaterStepsUntilItsLineAndFailsTheRunAtItsCap) {
  struct Case {
    const char* what;
    long lineAt;  // the frame the awaited line is logged on; -1 never
    bool failed;
    std::uint64_t keyFrame;  // the frame the later key arrives on; 0 none
    int count = 1;       // the lines awaited
    long againAt = -1;   // the frame the line is logged on a second time; -1 never
    long after = 0;      // the wait's "after" frame: earlier lines do not count
  };
  // The key is due two frames after the wait, and a hold keeps that distance: a line on frame 6
  // gives 6 + 2 = 8, a second line on 7 gives 9, and without a hold the key stays on 4. The line
  // on frame 7 is five frames after the wait and still in time for a cap of 5.
  const Case cases[] = {
      {"the line comes late: the key follows it", 6, false, 8},
      {"the line came before the wait: no hold", 1, false, 4},
      {"two lines awaited: the first does not end the wait", 1, false, 9, 2, 7},
      {"a line before the wait's after-frame does not count", 1, false, 8, 1, 6, 2},
      // A failed run's quit request stays: the failing cases come last.
      {"the line never comes", -1, true, 0},
  };
  std::vector<std::uint64_t> keys;
  // Registered once, outside the loop, because a listener added per case would record a key
  // several times. Only KeyDown is kept, since the release on the next frame would count as a
  // second key.
  InputSource::instance().addListener([&](const InputEvent& e) {
    if (e.kind == InputEvent::Kind::KeyDown) keys.push_back(Engine::get().frame());
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    keys.clear();
    korvane::InputScript script;
    ASSERT_TRUE(script.loadValue(json::decode(R"([
      {"frame": 2, "type": "wait", "text": "loggedIn answered", "frames": 5, "count": )" + std::to_string(c.count) +
                                      R"(, "after": )" + std::to_string(c.after) + R"(},
      {"frame": 4, "type": "key", "key": 122}
    ])")));
    static kelmora::LoggerHandle other("test.server");
    const auto start = Engine::get().frame();
    script.start();
    for (int i = 0; i < 12; ++i) {
      const auto at = static_cast<long>(Engine::get().frame() - start);
      // The line is logged before the step, so it falls between frame `at` and the next one.
      // Twelve steps reach past the latest expected key, on frame 9, and past the cap of the
      // failing case.
      if ((c.lineAt >= 0 && at == c.lineAt) || (c.againAt >= 0 && at == c.againAt)) other->info("loggedIn answered");
      Engine::get().step(1.0 / 60);
    }
    EXPECT_EQ(script.failed(), c.failed);
    // The quit request is compared in the passing cases too, so a wait that ends in time must not
    // ask to quit.
    EXPECT_EQ(InputSource::instance().quitRequested(), c.failed);
    expectKeyAt(keys, start, c.keyFrame);
  }
}

TEST(InputScript, TwoWaitsOfOneFrameBothHoldTheLaterSteps) {
  struct Case {
    const char* what;
    long firstAt, secondAt;  // the frames each awaited line is logged on; -1 never
    bool failed;
    std::uint64_t keyFrame;  // the frame the later key arrives on; 0 none
  };
  // The key is due one frame after both waits, so it arrives one frame after the later of the two
  // lines: 5 + 1 = 6, then 6 + 1 = 7. In the first case the second line comes while the first wait
  // still holds, and it counts for the second wait all the same.
  const Case cases[] = {
      {"the second line first: the key follows the first", 5, 3, false, 6},
      {"the first line first: the key follows the second", 3, 6, false, 7},
      // A failed run's quit request stays: the failing case comes last.
      {"only the second line comes: the first wait fails the run", -1, 3, true, 0},
  };
  std::vector<std::uint64_t> keys;
  InputSource::instance().addListener([&](const InputEvent& e) {
    if (e.kind == InputEvent::Kind::KeyDown) keys.push_back(Engine::get().frame());
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    keys.clear();
    korvane::InputScript script;
    ASSERT_TRUE(script.loadValue(json::decode(R"([
      {"frame": 2, "type": "wait", "text": "first milestone", "frames": 6},
      {"frame": 2, "type": "wait", "text": "second milestone", "frames": 6},
      {"frame": 3, "type": "key", "key": 122}
    ])")));
    static kelmora::LoggerHandle other("test.server");
    const auto start = Engine::get().frame();
    script.start();
    for (int i = 0; i < 14; ++i) {
      const auto at = static_cast<long>(Engine::get().frame() - start);
      // `at` runs from 0 to 13, so a frame of -1 never matches and its line is never logged.
      if (at == c.firstAt) other->info("first milestone");
      if (at == c.secondAt) other->info("second milestone");
      Engine::get().step(1.0 / 60);
    }
    EXPECT_EQ(script.failed(), c.failed);
    expectKeyAt(keys, start, c.keyFrame);
  }
}

TEST(InputScript, AQuestWaitHoldsUntilTheQuestReachesItsLevelAndStep) {
  // "guided": one level, a sequence of three waits; "done" is completed at once by its event.
  auto wait = [](const char* event) { return Value::record({{"id", "wait_for_event"}, {"event", event}}); };
  auto quest = [](Value task) {
    return Value::record({{"levels", Value::list({Value::record({{"task", task}})})}, {"automatic_claim", true}});
  };
  struct Case {
    const char* what;
    const char* wait;  // the wait step's condition fields
    bool failed;
    std::uint64_t keyFrame;  // the frame the later key arrives on; 0 none
  };
  // The sequence moves to step 2 when "first" is fired on frame 6.
  const Case cases[] = {
      {"the step comes later: the key follows it", R"("quest": "guided", "step": 2)", false, 8},
      {"the step is current already: no hold", R"("quest": "guided", "level": 1, "step": 1)", false, 4},
      {"a completed quest is past every step", R"("quest": "done", "step": 9)", false, 4},
      {"a step the quest never reaches", R"("quest": "guided", "step": 3)", true, 0},
      {"a later level than the quest has", R"("quest": "guided", "level": 2)", true, 0},
      {"a quest the set does not have", R"("quest": "missing")", true, 0},
  };
  std::vector<std::uint64_t> keys;
  InputSource::instance().addListener([&](const InputEvent& e) {
    if (e.kind == InputEvent::Kind::KeyDown) keys.push_back(Engine::get().frame());
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    keys.clear();
    auto& service = AchievementService::instance();
    // The quests are rebuilt for each case, because the case before may have moved "guided" to
    // step 2, which would end a wait for that step at once.
    service.stop();
    service.reset();
    Value steps = Value::record({{"id", "sequence"}, {"tasks", Value::list({wait("first"), wait("second"), wait("third")})}});
    service.initConfig(Value(), Value::record({{"achievements", Value::record({{"guided", quest(steps)}, {"done", quest(wait("now"))}})}}));
    service.fillQuests();
    service.start();
    // Fired after the service has started and before the script does, so "done" is already
    // completed when the wait on frame 2 looks at it.
    Events::instance().fire("now");
    korvane::InputScript script;
    ASSERT_TRUE(script.loadValue(json::decode(std::string(R"([{"frame": 2, "type": "wait", "frames": 5, )") + c.wait +
                                              R"(}, {"frame": 4, "type": "key", "key": 122}])")));
    const auto start = Engine::get().frame();
    script.start();
    for (int i = 0; i < 12; ++i) {
      // This is the only event "guided" gets, so it stops at step 2 and a wait for step 3 runs
      // into its cap. The key of the first case follows at 6 + 2 = 8.
      if (Engine::get().frame() - start == 6) Events::instance().fire("first");
      Engine::get().step(1.0 / 60);
    }
    EXPECT_EQ(script.failed(), c.failed);
    expectKeyAt(keys, start, c.keyFrame);
  }
}

TEST(InputScript, ASecondWaitForALineNeedsASecondLineNotTheScriptsReportOfTheFirst) {
  korvane::InputScript script;
  // The first wait ends on the line of frame 4 and its report quotes that line, so the awaited
  // text is logged again. If the report counted, the second wait would have its two lines and the
  // script would not fail.
  ASSERT_TRUE(script.loadValue(json::decode(R"([
    {"frame": 2, "type": "wait", "text": "state pushed", "frames": 5},
    {"frame": 3, "type": "wait", "text": "state pushed", "frames": 5, "count": 2}
  ])")));
  static kelmora::LoggerHandle other("test.server");
  const auto start = Engine::get().frame();
  script.start();
  for (int i = 0; i < 20; ++i) {
    if (Engine::get().frame() - start == 4) other->info("state pushed");
    Engine::get().step(1.0 / 60);
  }
  EXPECT_TRUE(script.failed()) << "one line came; the first wait's report of it counts for nothing";
}

// A run's output shows its milestones in the order they came even where the loggers' levels print
// none of them: each text wait's report quotes the line that ended it and that line's frame,
// the one the wait counted (its "count"-th from the "after" frame on), not an earlier one.
TEST(InputScript, AWaitsReportQuotesTheLineThatEndedItAndItsFrame) {
  korvane::InputScript script;
  // The lines come on frames 1, 4, 5 and 7, each before the wait that counts it, so no wait holds
  // the script. The reports must therefore give the frame of the line, not that of the wait: 1, 4
  // and 7 for waits on 2, 6 and 8.
  ASSERT_TRUE(script.loadValue(json::decode(R"([
    {"frame": 2, "type": "wait", "text": "map shown", "frames": 5},
    {"frame": 6, "type": "wait", "text": "map shown", "frames": 5, "after": 3},
    {"frame": 8, "type": "wait", "text": "mission over", "frames": 5, "count": 2}
  ])")));
  static kelmora::LoggerHandle other("test.space");
  test::LogCapture log;
  const auto start = Engine::get().frame();
  script.start();
  for (int i = 0; i < 14; ++i) {
    const auto at = Engine::get().frame() - start;
    if (at == 1) other->info("map shown first");
    if (at == 4) other->info("map shown again");
    // The frame is logged as an argument, which makes the two lines differ: "mission over 5" and
    // "mission over 7". The quoted text thus tells which of them ended the wait.
    if (at == 5 || at == 7) other->info("mission over", static_cast<double>(at));
    Engine::get().step(1.0 / 60);
  }
  ASSERT_FALSE(script.failed());
  EXPECT_TRUE(log.containsFrom("korvane.startup.InputScript", "waited for map shown: at frame 1, test.space: map shown first"));
  EXPECT_TRUE(log.containsFrom("korvane.startup.InputScript", "waited for map shown: at frame 4, test.space: map shown again"))
      << "the second wait counts only the lines from its after-frame on";
  EXPECT_TRUE(log.containsFrom("korvane.startup.InputScript", "waited for mission over: at frame 7, test.space: mission over 7"))
      << "a wait for two lines quotes the second";
}
