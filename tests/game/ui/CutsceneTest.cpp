// The cutscenes of the configuration on the real panels: stages advanced by the end of their
// dialogue (the dialogue queue's tick and taps), by the skeleton's finish seam, by taps on a
// region of the view and by delays, with the space map's fade overlay stepped frame by frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/core/config/ConfigFiles.h"
#include "game/ui/story/CutsceneController.h"
#include "fakes/FakeSpaceScreens.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "game/ui/DialogTestSupport.h"
#include "game/ui/WindowController.h"

namespace korvane::test {
namespace {

struct CutsceneTest : DialogTest {
  void SetUp() override {
    DialogTest::SetUp();
    if (IsSkipped()) return;
    const char* src = std::getenv("KEL_SOURCE_DIR");
    kelmora::config().set("cutscenes", configfiles::read(std::string(src ? src : ".") + "/bundle/config/", "cutscenes.json"));
  }
  CutsceneController& cutscenes() { return *game().getCutsceneController(); }
  fakes::FakeSpaceScreens& overlay() { return *game().fakeSpaceScreens(); }
  bool touchesOn() { return kelmora::TouchInputService::instance().getHandleTouches(); }
  // Frames until the overlay has reached its target and run what waited for it.
  void fade() {
    step();
    for (int i = 0; i < 200 && !overlay().canSetTargetAlpha(); ++i) step();
  }
  // Frames until the screen is back.
  void fadeIn() { step(70); }
  // The dialogue of the stage: its tick, the entry, then taps until it ends.
  void talkThrough() {
    tick();
    ASSERT_TRUE(queue().isShowingDialog());
    while (queue().isShowingDialog()) {
      enter();
      step(60);
      tapAt(0, 0);
      if (queue().isShowingDialog() && box().find("cancel_area") && box().find("cancel_area")->getSpine())
        tap(box().find("cancel_area"), "confirm_click");
    }
  }
  std::vector<std::string> cutsceneEvents() {
    std::vector<std::string> out;
    for (const auto& f : events->fired) {
      if (f.event.rfind("cutscene_", 0) == 0) out.push_back(f.event);
    }
    return out;
  }
};

TEST_F(CutsceneTest, TheSpaceIntroShowsAtOnceTalksAtTheNextTickAndEndsOnTheButton) {
  queue().addDialog(Value::list({page("Cook", "Queued before.")}));
  cutscenes().setCutsceneData(CutsceneController::stagesOf("ftue_space_intro"));
  EXPECT_EQ(overlay().fadeRequests.size(), 1u) << "no fade to black, only the fade back in";
  ASSERT_TRUE(cutscenes().isShowing());
  EXPECT_EQ(game().worldRendering, std::vector<bool>{false}) << "the world is not drawn under the cutscene";
  EXPECT_EQ(game().getWindowController()->getWindows().back(), Value(cutscenes().getView()).asObject());
  EXPECT_EQ(cutsceneEvents(), (std::vector<std::string>{"cutscene_started"}));
  EXPECT_TRUE(queue().getStash().size() == 1 && queue().getDialogQueue().size() == 1) << "the earlier dialogue waits";
  EXPECT_TRUE(touchesOn()) << "the stage talks";
  EXPECT_EQ(cutscenes().getSkeleton()->getCurrentAnimation(1), "idle");

  tick();
  ASSERT_TRUE(queue().isShowingDialog());
  EXPECT_EQ(queue().getCurrentDialog()[0]["actor"], Value("Captain"));
  queue().hideDialogs();
  queue().startDialog(Value::list({page("Captain", "Intro.")}));
  enter();
  step(200);
  tapAt(0, 0);
  EXPECT_EQ(cutscenes().getStageIndex(), 2);
  EXPECT_EQ(cutsceneEvents(), (std::vector<std::string>{"cutscene_started", "cutscene_advanced"}));
  queue().addDialog(Value::list({page("Worker", "Queued during.")}));

  tap(cutscenes().getView(), "button");
  EXPECT_EQ(cutsceneEvents(), (std::vector<std::string>{"cutscene_started", "cutscene_advanced", "cutscene_ended",
                                                        "cutscene_advanced"}))
      << "the end comes before the last advance";
  EXPECT_TRUE(cutscenes().isShowing()) << "until the screen is black";
  EXPECT_EQ(game().worldRendering, std::vector<bool>{false});
  fade();
  EXPECT_FALSE(cutscenes().isShowing());
  EXPECT_EQ(game().worldRendering, (std::vector<bool>{false, true})) << "drawn again behind the black";
  EXPECT_TRUE(game().getWindowController()->getWindows().empty());
  fadeIn();
  EXPECT_EQ(overlay().getAlpha(), 0) << "faded back in";
  EXPECT_TRUE(touchesOn());
  ASSERT_EQ(queue().getDialogQueue().size(), 2u);
  EXPECT_EQ(queue().getDialogQueue()[0]["text"][1]["actor"], Value("Worker")) << "stashed dialogues follow";
  EXPECT_EQ(queue().getDialogQueue()[1]["text"][1]["actor"], Value("Cook"));
}

TEST_F(CutsceneTest, AStageThatWaitsForItsAnimationKeepsTouchesOff) {
  cutscenes().setCutsceneData(CutsceneController::stagesOf("ftue_post_space_battle"));
  EXPECT_FALSE(cutscenes().isShowing()) << "fading to black first";
  fade();
  ASSERT_TRUE(cutscenes().isShowing());
  EXPECT_EQ(cutscenes().getSkeleton()->getCurrentAnimation(1), "normal");
  talkThrough();
  ASSERT_EQ(cutscenes().getStageIndex(), 2);
  EXPECT_EQ(cutscenes().getSkeleton()->getCurrentAnimation(1), "damage");
  EXPECT_FALSE(touchesOn());
  tick(3);
  EXPECT_EQ(cutscenes().getStageIndex(), 2);
  cutscenes().getSkeleton()->finishAnimation();
  ASSERT_EQ(cutscenes().getStageIndex(), 3);
  EXPECT_EQ(cutscenes().getSkeleton()->getCurrentAnimation(1), "red_alert");
  EXPECT_TRUE(touchesOn());
  talkThrough();
  EXPECT_EQ(events->count("cutscene_ended"), 1u);
  fade();
  EXPECT_FALSE(cutscenes().isShowing());
}

// A fade that the busy overlay refuses is asked for again, so the start and end actions run.
TEST_F(CutsceneTest, ARefusedFadeIsAskedForAgainUntilTheOverlayTakesIt) {
  bool earlierDone = false;
  ASSERT_TRUE(overlay().setTargetAlpha(0.5, [&] { earlierDone = true; }));
  cutscenes().setCutsceneData(CutsceneController::stagesOf("ftue_ship_repair"));
  step(10);
  EXPECT_FALSE(cutscenes().isShowing());
  fade();
  EXPECT_TRUE(earlierDone);
  fade();
  ASSERT_TRUE(cutscenes().isShowing()) << "the start action ran";
  EXPECT_EQ(cutscenes().getSkeleton()->getCurrentAnimation(1), "engine");
  cutscenes().getSkeleton()->finishAnimation();
  // The end's fade meets a busy overlay too (which takes touches off: the dialogue's end is fired).
  ASSERT_TRUE(overlay().setTargetAlpha(0.9, [] {}));
  kelmora::Events::instance().fire(TutorialWrapper::SPEECH_POPUP_TASK_COMPLETE);
  EXPECT_EQ(events->count("cutscene_ended"), 1u);
  EXPECT_TRUE(cutscenes().isShowing());
  fade();
  fade();
  EXPECT_FALSE(cutscenes().isShowing()) << "the end action ran";
  fadeIn();
  EXPECT_EQ(overlay().getAlpha(), 0);
}

// The delay of a stage that the player left by other means does not advance a later stage.
TEST_F(CutsceneTest, AStageDelayIsDroppedWhenItsStageIsLeft) {
  const Value stages = Value::list(
      {Value::record({{"not_fade_in", true},
                      {"view", CutsceneController::stagesOf("ftue_space_intro")[1]["view"]},
                      {"animation_advance_time", 2},
                      {"conversation", Value::list({page("Captain", "Quick.")})}}),
       Value::record({{"advance_on_click", "button"}}), Value::record({{"advance_on_click", "button"}})});
  cutscenes().setCutsceneData(stages);
  talkThrough();
  ASSERT_EQ(cutscenes().getStageIndex(), 2);
  step(3 * 60);
  EXPECT_EQ(cutscenes().getStageIndex(), 2);

  // Left by its own delay, the next stage follows.
  cutscenes().kill();
  Value start = Value::record({{"not_fade_in", true}, {"view", stages[1]["view"]}, {"advance_on_click", "button"}});
  cutscenes().setCutsceneData(Value::list({start, Value::record({{"animation_advance_time", 1}}), stages[3]}));
  tap(cutscenes().getView(), "button");
  ASSERT_EQ(cutscenes().getStageIndex(), 2);
  step(70);
  EXPECT_EQ(cutscenes().getStageIndex(), 3);
}

TEST_F(CutsceneTest, KillDropsTheCutsceneAtOnceWithoutEventOrStash) {
  queue().addDialog(Value::list({page("Cook", "Queued before.")}));
  cutscenes().setCutsceneData(CutsceneController::stagesOf("ftue_space_intro"));
  ASSERT_TRUE(cutscenes().isShowing());
  cutscenes().kill();
  EXPECT_FALSE(cutscenes().isShowing());
  EXPECT_TRUE(game().getWindowController()->getWindows().empty());
  EXPECT_EQ(events->count("cutscene_ended"), 0u);
  EXPECT_EQ(queue().getStash().size(), 1u) << "the stash stays";
  kelmora::Events::instance().fire(TutorialWrapper::SPEECH_POPUP_TASK_COMPLETE);
  EXPECT_EQ(events->count("cutscene_advanced"), 0u) << "no longer listening";

  // An unknown name starts nothing; a named animation callback runs at the animation's end.
  EXPECT_TRUE(CutsceneController::stagesOf("no_such_scene").isNil());
  int called = 0;
  CutsceneController::registerAnimationCallback("count_it", [&] { ++called; });
  Value stage = Value::record({{"not_fade_in", true},
                               {"view", CutsceneController::stagesOf("ftue_ship_repair")[1]["view"]},
                               {"animation", Value::record({{"name", "engine"}, {"loop", false}, {"callback", "count_it"}})}});
  cutscenes().setCutsceneData(Value::list({stage}));
  cutscenes().getSkeleton()->finishAnimation();
  EXPECT_EQ(called, 1);
  EXPECT_EQ(cutscenes().getStageIndex(), 1) << "a callback does not advance";
  cutscenes().kill();
}

}  // namespace
}  // namespace korvane::test
