/*
 * Checks the skeleton object that plays script skeletons, above all how its animation time moves.
 * Tests build an object from the hero settings, start it and step the engine; a task of the
 * object's own then advances the animation, so no test has to update it by hand. The time, the
 * current animation and the callbacks that ran are compared with sums worked out from the step
 * length. Other tests cover forced times, flips, skins, visibility and an object whose skeleton
 * file is missing.
 */
#include "kelmora/render/spine/ScriptSkeletonObject.h"

#include <gtest/gtest.h>

#include "SpineObjectTestSupport.h"
#include "platform/core/Engine.h"
#include "support/LogCapture.h"

using namespace kelmora;
using namespace kelmora::spine;

namespace {

// hero.json: "idle" lasts 2 s, "wave" 0.5 s.
Value heroSettings(Value extra = Value()) {
  // "idle" and "rest" are two configured names for the same animation, so getCurrentAnimation
  // gives "idle" for both.
  Value spine = Value::record({{"file", "hero.json"},
                               {"animations", Value::record({{"idle", "idle"}, {"greet", "wave"}, {"rest", "idle"}})}});
  if (auto* t = extra.tablePtr()) t->forEach([&](const Value& k, const Value& v) { spine.set(k, v); });
  return Value::record({{"spine", spine}, {"offset", Value::record({{"x", 5}, {"y", 7}})}});
}

struct ScriptObject : ::testing::Test {
  void SetUp() override { spinetest::useTestSkeletons(); }
  platform::gfx::LayerPtr layer = std::make_shared<platform::gfx::Layer>();
  ScriptSkeletonObjectPtr make(Value settings = heroSettings(), Value callbacks = Value()) {
    return SkeletonObject::make<ScriptSkeletonObject>(layer, settings, Value(), callbacks);
  }
};

}  // namespace

TEST_F(ScriptObject, BuildsPlacesAndStartsIdleInItsOwnTask) {
  auto o = make();
  ASSERT_TRUE(o->getMainProp());
  EXPECT_EQ(o->getMainProp()->getLoc().x, 5);
  EXPECT_EQ(o->getMainProp()->getLoc().y, 7);
  EXPECT_EQ(o->getCurrentAnimation(), "");
  o->start();
  EXPECT_EQ(o->getCurrentAnimation(), "idle");
  Engine::get().stepFrames(5, 0.1);
  EXPECT_NEAR(o->animationState->currentTime, 0.5, 1e-9);
  o->stop();  // stopping leaves the task going
  Engine::get().step(0.1);
  EXPECT_NEAR(o->animationState->currentTime, 0.6, 1e-9);
  // Destroying ends the task that stop left going: the time stays at 0.6 s through the next step,
  // and the layer is let go.
  o->destroy();
  Engine::get().step(0.1);
  EXPECT_NEAR(o->animationState->currentTime, 0.6, 1e-9);
  EXPECT_EQ(o->layer, nullptr);
}

TEST_F(ScriptObject, AnOwnerUpdatingEveryFrameDoesNotDoubleTheSpeed) {
  auto o = make();
  o->start();
  for (int i = 0; i < 10; ++i) {
    Engine::get().step(0.1);
    // The object's own task has already advanced this frame, so the owner's call must add nothing:
    // ten steps give 1.0 s, not 2.0.
    o->update(0.1);  // what a map object does for skeletons inside the camera
  }
  EXPECT_NEAR(o->animationState->currentTime, 1.0, 1e-9);
}

TEST_F(ScriptObject, FrameRateCapGathersFrameTime) {
  auto o = make(heroSettings(Value::record({{"fps", 10}})));
  o->start();
  // At 10 fps an update needs 0.1 s. Three steps gather 0.09 s and wait; the fourth makes 0.12 s,
  // which is passed on whole, so no time is lost and the remainder is 0.
  const double expected[] = {0, 0, 0, 0.12, 0.12, 0.12, 0.12, 0.24};
  for (double e : expected) {
    Engine::get().step(0.03);
    EXPECT_NEAR(o->animationState->currentTime, e, 1e-9);
  }
  EXPECT_NEAR(o->timeSinceLastUpdate, 0, 1e-9);
}

TEST_F(ScriptObject, SinglePlaysReturnToTheLoopOrToWhatTheirCallbackChose) {
  int configured = 0, given = 0;
  std::vector<std::string> order;
  Value callbacks = Value::record({{"greet", Value::function([&](const Args&) {
                                      order.push_back("configured");
                                      ++configured;
                                      return Value();
                                    })}});
  auto o = make(heroSettings(), callbacks);
  o->start();
  // The configured callback for "greet" runs before the one given here, and both run once when
  // "wave" ends after 0.5 s.
  o->switchAnimation("greet", false, [&] { order.push_back("given"); ++given; });
  EXPECT_EQ(o->getCurrentAnimation(), "wave");
  Engine::get().stepFrames(6, 0.1);  // past 0.5 s
  EXPECT_EQ(o->getCurrentAnimation(), "idle");
  EXPECT_EQ(order, (std::vector<std::string>{"configured", "given"}));
  Engine::get().stepFrames(3, 0.1);
  EXPECT_EQ(configured, 1);

  // A callback that switches keeps its choice.
  o->switchAnimation("greet", false, [&] { o->switchAnimation("rest", false); });
  Engine::get().stepFrames(6, 0.1);
  EXPECT_EQ(o->getCurrentAnimation(), "idle");
  // The name cannot tell "rest" from the idle loop, as both play "idle". The looping flag can:
  // false means the callback's single play was kept and not overwritten by the return to the loop.
  EXPECT_FALSE(o->animationLooping);

  // A looping switch drops every callback.
  given = 0;
  o->switchAnimation("greet", true, [&] { ++given; });
  // In 1.2 s "wave" ends twice, and the callback must not run at either end.
  Engine::get().stepFrames(12, 0.1);
  EXPECT_EQ(given, 0);
  // The remembered loop is the configured name, not the animation "wave" it stands for.
  EXPECT_EQ(o->previousLoopedAnimation, std::optional<std::string>("greet"));
}

TEST_F(ScriptObject, FinishAnimationEndsASinglePlayAtOnce) {
  auto o = make();
  o->start();
  bool done = false;
  o->switchAnimation("greet", false, [&] { done = true; });
  // No frame is stepped: the callback and the return to the loop both happen inside this call.
  o->finishAnimation();
  EXPECT_TRUE(done);
  EXPECT_EQ(o->getCurrentAnimation(), "idle");
  o->finishAnimation();  // a loop is left alone
  EXPECT_EQ(o->getCurrentAnimation(), "idle");
}

TEST_F(ScriptObject, ForcedTimeHoldsThePoseUntilASwitch) {
  auto o = make();
  o->start();
  o->setForceTime(1.5);
  EXPECT_TRUE(o->forceTime);
  EXPECT_NEAR(o->animationState->currentTime, 1.5, 1e-9);
  Engine::get().stepFrames(3, 0.1);
  EXPECT_NEAR(o->animationState->currentTime, 1.5, 1e-9);
  // Switching to the animation already playing still releases the forced time and starts from 0,
  // so one step gives 0.1 s and not 1.6.
  o->switchAnimation("idle", true);
  EXPECT_FALSE(o->forceTime);
  Engine::get().step(0.1);
  EXPECT_NEAR(o->animationState->currentTime, 0.1, 1e-9);
}

TEST_F(ScriptObject, TimedCallbacksFireOncePerLoop) {
  auto o = make();
  int atZero = 0, atOne = 0, late = 0;
  // The name and animation together identify a registration. The next line repeats "a" for "idle"
  // and is ignored, or late would count up.
  o->setAnimationCallback("a", "idle", 0, [&] { ++atZero; });
  o->setAnimationCallback("a", "idle", 1, [&] { ++late; });  // the first registration stays
  o->setAnimationCallback("b", "idle", 1, [&] { ++atOne; });
  // "idle" lasts 2 s, so a callback at 9 s is never reached.
  o->setAnimationCallback("c", "idle", 9, [&] { ++late; });
  o->start();
  // The callback at 1 s is passed at 1, 3 and 5 s, hence 3 calls. The one at 0 runs a single time,
  // although the loop starts over at 2 and 4 s.
  Engine::get().stepFrames(52, 0.1);  // 5.2 s: two and a half loops
  EXPECT_EQ(atZero, 1);
  EXPECT_EQ(atOne, 3);
  EXPECT_EQ(late, 0);
}

TEST_F(ScriptObject, FlipSkinAndReports) {
  auto o = make();
  // The skeleton's vertical flip is the reverse of the argument: passing false sets flipY.
  o->setFlip(false, false);
  EXPECT_TRUE(o->skeleton->flipY);
  o->setSkin("winter");
  EXPECT_EQ(o->currentSkin(), "winter");
  o->setOffset(1, 2);
  // The offset is added to the position: 10 + 1 gives 11 and 0 + 2 gives 2.
  o->position(10, 0);
  EXPECT_EQ(o->getMainProp()->getLoc().x, 11);
  EXPECT_EQ(o->getMainProp()->getLoc().y, 2);
}

TEST_F(ScriptObject, VisibilityWritesTheRootColourOnce) {
  auto o = make();
  // Visible from the start: showing it again leaves a tint alone.
  o->getMainProp()->setColor(1, 0, 0, 0.5);
  o->setVisible(true);
  EXPECT_EQ(o->getMainProp()->getColor().a, 0.5);
  o->setVisible(false);
  EXPECT_EQ(o->getMainProp()->getColor().a, 0);
  o->getMainProp()->setColor(1, 0, 0, 0.5);
  // Already hidden, so the call writes no colour and the alpha of 0.5 set from outside stays. The
  // following show is a real change and writes 1.
  o->setVisible(false);
  EXPECT_EQ(o->getMainProp()->getColor().a, 0.5);
  o->setVisible(true);
  EXPECT_EQ(o->getMainProp()->getColor().a, 1);
}

TEST_F(ScriptObject, AMissingFileLeavesAnInertObject) {
  test::LogCapture logs;
  // make still returns an object, but without a main prop. The calls below must all get through
  // with no skeleton behind them.
  auto o = make(Value::record({{"spine", Value::record({{"file", "nowhere.json"}})}, {"offset", Value::table()}}));
  EXPECT_TRUE(logs.contains("Skeleton file not found at"));
  EXPECT_FALSE(o->getMainProp());
  o->start();
  o->switchAnimation("idle", true);
  o->setForceTime(1);
  o->setSkin("x");
  o->setFlip(true, true);
  o->setString("t", "x");
  o->setColor(platform::gfx::Color{1, 1, 1, 1});
  o->finishAnimation();
  Engine::get().stepFrames(3, 0.1);
  o->destroy();
  EXPECT_EQ(o->getCurrentAnimation(), "");
}

TEST_F(ScriptObject, AnimateToTimeEasesTheForcedTimeWhileRunning) {
  auto stopped = make();
  stopped->animateToTime(1.0, 0.5);
  Engine::get().step(0.1);
  EXPECT_NEAR(*stopped->_pastTime, 1.0, 1e-9);  // not running: the end at the first step

  auto o = make();
  o->start();
  // Three steps reach 0.3 s of the 0.5 s ease, so the value lies between 0 and 1; five more carry
  // it past the end, where it rests at 1.
  o->animateToTime(1.0, 0.5);
  Engine::get().stepFrames(3, 0.1);
  ASSERT_TRUE(o->_pastTime);
  EXPECT_GT(*o->_pastTime, 0.0);
  EXPECT_LT(*o->_pastTime, 1.0);
  EXPECT_NEAR(o->animationState->currentTime, *o->_pastTime, 1e-9);
  Engine::get().stepFrames(5, 0.1);
  EXPECT_NEAR(*o->_pastTime, 1.0, 1e-9);
  // The time stays forced after the ease, so the pose holds at its target.
  EXPECT_TRUE(o->forceTime);
}
