/*
 * Builds small skeletons from JSON text, runs animations on them and compares bones and slots with
 * numbers worked out by hand. The Curves tests check the fraction between two keyframes and the
 * keyframe search, the Timelines tests apply whole animations to a pose, and the AnimationState
 * tests switch and mix animations over time. Poses carry over from one apply() to the next, so the
 * order of calls inside a test matters. Key values build on the bone's setup pose, which is why
 * most expectations are written as a setup number plus a key number.
 */
#include <gtest/gtest.h>

#include "lib/spine/Animation.h"
#include "lib/spine/AnimationState.h"
#include "lib/spine/Skeleton.h"
#include "lib/spine/SkeletonJson.h"

using namespace ::spine;

namespace {

// Gives a new path on each call, inline/anim-1.json, then inline/anim-2.json, so that no two
// skeletons of a run are read under the same name.
std::string uniqueName() {
  static int n = 0;
  return "inline/anim-" + std::to_string(++n) + ".json";
}

// One bone "b" (setup rotation 10, position (1, 2), scale (2, 3)) and one slot "s" on it, with the
// animations given.
SkeletonPtr skeletonWith(const std::string& animations, SkeletonDataPtr* dataOut = nullptr) {
  // The caller's text is pasted in as it is and must be a complete JSON object, braces included.
  std::string text = R"({"bones":[{"name":"root"},{"name":"b","parent":"root","rotation":10,"x":1,"y":2,
      "scaleX":2,"scaleY":3}],
      "slots":[{"name":"s","bone":"b","attachment":"img"}],
      "skins":{"default":{"s":{"img":{"width":10,"height":10},"other":{"width":4,"height":4}}}},
      "animations":)" + animations + "}";
  SkeletonJson reader;
  Error err;
  auto data = reader.readSkeletonData(uniqueName(), text, &err);
  // A non-fatal check followed by a plain return, because the fatal ASSERT macros work only in
  // functions that return void.
  EXPECT_TRUE(data) << err.message;
  if (!data) return nullptr;
  if (dataOut) *dataOut = data;
  auto skeleton = Skeleton::create(data);
  // Puts bones and slots at their setup values, the base for all expectations: x = 1, y = 2,
  // rotation 10, and the attachment "img" on the slot.
  skeleton->setToBindPose();
  return skeleton;
}

// The root is bone 0, so the animated bone "b" is bone 1.
Bone& bone(Skeleton& s) { return *s.bones[1]; }

}  // namespace

TEST(Curves, BezierSteppedAndLinearFractions) {
  RotateTimeline tl;
  tl.setCurve(0, 0.25, 0, 0.75, 1);
  // The curve is followed in ten straight pieces, not solved exactly. The pieces around 0.25 run
  // from (0.176, 0.104) to (0.279, 0.216) and give 0.1845; the exact curve would give about
  // 0.1824, outside the tolerance.
  EXPECT_NEAR(tl.getCurvePercent(0, 0.25), 0.1845, 5e-4);
  EXPECT_NEAR(tl.getCurvePercent(0, 0.5), 0.5, 1e-9);
  EXPECT_NEAR(tl.getCurvePercent(0, 1), 1, 1e-9);
  // Control points on the two ends make a straight line, so each fraction must come back
  // unchanged.
  tl.setCurve(1, 0, 0, 1, 1);
  for (double p : {0.0, 0.1, 0.33, 0.5, 0.77, 0.95, 1.0}) EXPECT_NEAR(tl.getCurvePercent(1, p), p, 1e-9) << p;
  tl.setStepped(2);
  EXPECT_EQ(tl.getCurvePercent(2, 0.9), 0);
  // Keyframes without curve numbers are linear.
  EXPECT_EQ(tl.getCurvePercent(3, 0.4), 0.4);
  // Keyframe 0 held the curve from above; making it linear has to remove that curve.
  tl.setLinear(0);
  EXPECT_EQ(tl.getCurvePercent(0, 0.25), 0.25);
}

TEST(Curves, KeyframeSearchCountsAnEqualTimeAsPassed) {
  // Each keyframe takes two numbers here, a time and a value. The search steps over the values 5
  // and 6 and returns the keyframe's index, 1, not its position 2 in the list.
  std::vector<double> two = {0, 5, 1, 6};
  EXPECT_EQ(searchKeyframe(two, 2, 0.5), 1);
  std::vector<double> four = {0, 1, 2, 3};
  EXPECT_EQ(searchKeyframe(four, 1, 0.5), 1);
  EXPECT_EQ(searchKeyframe(four, 1, 1), 2);
  EXPECT_EQ(searchKeyframe(four, 1, 1.5), 2);
  EXPECT_EQ(searchKeyframe(four, 1, 2.5), 3);
}

TEST(Timelines, RotationTurnsTheShortWayAroundHalfCircle) {
  auto s = skeletonWith(R"({"spin":{"bones":{"b":{"rotate":[{"time":0,"angle":170},{"time":1,"angle":-170}]}}}})");
  auto spin = s->data->findAnimation("spin");
  spin->apply(*s, 0.5, false);
  // From 170 to -170 the short way is 20 degrees through 180, so halfway is 180, plus the setup
  // rotation of 10. The long way round would pass through 0.
  EXPECT_NEAR(bone(*s).rotation, 10 + 180, 1e-9);
  spin->apply(*s, 0.75, false);
  // 170 + 20 × 0.75 = 185, which is -175 once wrapped. Wrapping both here and below accepts either
  // form of the same angle.
  EXPECT_NEAR(wrapDegrees(bone(*s).rotation - 10), -175, 1e-9);
  // At and after the last keyframe: setup + last angle.
  spin->apply(*s, 3, false);
  EXPECT_NEAR(wrapDegrees(bone(*s).rotation), -160, 1e-9);
}

TEST(Timelines, LoopingWrapsIntoTheDurationAndNonLoopingHoldsTheEnd) {
  auto s = skeletonWith(R"({"slide":{"bones":{"b":{"translate":[{"time":0,"x":0},{"time":2,"x":20}]}}},
      "still":{"bones":{"b":{"translate":[{"time":0,"x":7}]}}}})");
  auto slide = s->data->findAnimation("slide");
  // Looping takes the remainder: 5 in a duration of 2 is 1, so x = 1 + 10, and exactly 2 is back
  // at the start. The row at time -1 runs on the pose left by the row before it, where x is
  // already 21.
  struct Case {
    double time;
    bool loop;
    double x;
  } cases[] = {{5, true, 1 + 10}, {2, true, 1 + 0}, {1.5, true, 1 + 15}, {5, false, 1 + 20}, {2, false, 1 + 20},
               {-1, false, 1 + 20}};
  for (const auto& c : cases) {
    slide->apply(*s, c.time, c.loop);
    EXPECT_NEAR(bone(*s).x, c.x, 1e-9) << c.time << " loop " << c.loop;
  }
  auto still = s->data->findAnimation("still");
  // A single keyframe at time 0 gives a duration of 0. Looping must not divide by it; the bone
  // simply gets 1 + 7 = 8.
  EXPECT_EQ(still->duration, 0);
  still->apply(*s, 3.7, true);
  EXPECT_NEAR(bone(*s).x, 8, 1e-9);
}

TEST(Timelines, SteppedKeyframeHoldsThenJumps) {
  auto s = skeletonWith(R"({"hop":{"bones":{"b":{"translate":[{"time":0,"x":0,"y":0,"curve":"stepped"},
      {"time":1,"x":10,"y":4},{"time":2,"x":0,"y":0}]}}}})");
  auto hop = s->data->findAnimation("hop");
  hop->apply(*s, 0.99, false);
  EXPECT_NEAR(bone(*s).x, 1, 1e-9);
  EXPECT_NEAR(bone(*s).y, 2, 1e-9);
  hop->apply(*s, 1, false);
  EXPECT_NEAR(bone(*s).x, 11, 1e-9);
  // The stepped curve belongs to the first keyframe alone. From the second on, y runs linearly
  // from 4 to 0 and is 2 at the halfway point, added to the setup y of 2.
  hop->apply(*s, 1.5, false);
  EXPECT_NEAR(bone(*s).y, 2 + 2, 1e-9);
}

TEST(Timelines, ScaleKeyframesAddToSetupScaleMinusOne) {
  auto s = skeletonWith(R"({"grow":{"bones":{"b":{"scale":[{"time":0,"x":1,"y":1},{"time":1,"y":2}]}}}})");
  auto grow = s->data->findAnimation("grow");
  // A key scale of 1 means "as in the setup": 2 - 1 + 1 = 2 and 3 - 1 + 1 = 3.
  grow->apply(*s, 0, false);
  EXPECT_NEAR(bone(*s).scaleX, 2, 1e-9);
  EXPECT_NEAR(bone(*s).scaleY, 3, 1e-9);
  // The last keyframe has no "x": setup scaleX minus one.
  grow->apply(*s, 1, false);
  EXPECT_NEAR(bone(*s).scaleX, 1, 1e-9);
  EXPECT_NEAR(bone(*s).scaleY, 4, 1e-9);
  // Halfway between the key values 1 and 0, scaleX is 2 - 1 + 0.5 = 1.5.
  grow->apply(*s, 0.5, false);
  EXPECT_NEAR(bone(*s).scaleX, 1.5, 1e-9);
}

TEST(Timelines, ColourMixesTowardsTargetAndAttachmentKeyframesShowAndHide) {
  auto s = skeletonWith(R"({"blink":{"slots":{"s":{
      "color":[{"time":0,"color":"ffffffff"},{"time":1,"color":"00000000"}],
      "attachment":[{"time":0,"name":"other"},{"time":0.5,"name":null}]}}}})");
  auto blink = s->data->findAnimation("blink");
  Slot& slot = *s->slots[0];
  ASSERT_EQ(slot.attachment->name, "img");
  blink->apply(*s, 0.25, false);
  // Colours run from 0 to 255; a quarter of the way from white to 0 leaves 255 × 0.75 = 191.25.
  EXPECT_NEAR(slot.r, 191.25, 1e-9);
  EXPECT_NEAR(slot.a, 191.25, 1e-9);
  EXPECT_EQ(slot.attachment->name, "other");
  // The null name takes effect exactly at its own time and removes the attachment.
  blink->apply(*s, 0.5, false);
  EXPECT_FALSE(slot.attachment);
  // With weight 0.5 from 255 towards 0.
  slot.setColor(255, 255, 255, 255);
  blink->mix(*s, 1, false, 0.5);
  EXPECT_NEAR(slot.g, 127.5, 1e-9);
  // Before the first keyframe nothing changes.
  auto late = skeletonWith(R"({"late":{"slots":{"s":{"attachment":[{"time":1,"name":null}]}}}})");
  late->data->findAnimation("late")->apply(*late, 0.5, false);
  EXPECT_TRUE(late->slots[0]->attachment);
}

TEST(Timelines, AttachmentKeyframeOnAnUnknownSlotFailsWithoutTouchingThePose) {
  auto s = skeletonWith(R"({"x":{"slots":{"ghost":{"attachment":[{"time":0,"name":"img"},{"time":1,"name":null}]}}}})");
  auto x = s->data->findAnimation("x");
  x->apply(*s, 0, false);  // "Slot not found: ghost" goes to the runtime's log
  x->apply(*s, 1, false);  // hiding on a slot that no skeleton has does nothing
  EXPECT_EQ(s->slots[0]->attachment->name, "img");
}

TEST(Timelines, ValueCacheReusesTheFirstValueOfATimeStep) {
  auto s = skeletonWith(R"({"slide":{"bones":{"b":{"translate":[{"time":0,"x":0},{"time":1,"x":100}]}}}})");
  s->animationCache = true;
  // Ten steps per second: 0.31 and 0.39 both fall into step 3 and share the value computed first,
  // while 0.41 is in step 4 and is computed anew.
  s->cachePerSecond = 10;
  auto slide = s->data->findAnimation("slide");
  slide->apply(*s, 0.31, false);
  double first = bone(*s).x;
  EXPECT_NEAR(first, 1 + 31, 1e-9);
  slide->apply(*s, 0.39, false);
  EXPECT_NEAR(bone(*s).x, first, 1e-9);
  slide->apply(*s, 0.41, false);
  EXPECT_NEAR(bone(*s).x, 1 + 41, 1e-9);
  // The cache belongs to the setup data: another skeleton of the same data reuses it.
  auto other = Skeleton::create(s->data);
  other->setToBindPose();
  other->animationCache = true;
  other->cachePerSecond = 10;
  slide->apply(*other, 0.35, false);
  // 0.35 is also in step 3, so the second skeleton gets 32, not the 36 that its own time would
  // give.
  EXPECT_NEAR(other->bones[1]->x, first, 1e-9);
}

TEST(AnimationState, CrossFadeMixesOverThePreviousThenDropsIt) {
  SkeletonDataPtr data;
  auto s = skeletonWith(R"({"a":{"bones":{"b":{"translate":[{"time":0,"x":10}]}}},
      "b":{"bones":{"b":{"translate":[{"time":0,"x":20}]}}}})", &data);
  auto mixData = AnimationStateData::create(data);
  ASSERT_TRUE(mixData->setMix("a", "b", 0.2));
  EXPECT_DOUBLE_EQ(mixData->getMix("a", "b"), 0.2);
  // A mix time holds for one direction; from "b" back to "a" nothing was set, so it is 0.
  EXPECT_DOUBLE_EQ(mixData->getMix("b", "a"), 0);
  auto state = AnimationState::create(mixData);
  ASSERT_TRUE(state->setAnimation("a", true));
  state->apply(*s);
  EXPECT_NEAR(bone(*s).x, 11, 1e-9);
  ASSERT_TRUE(state->setAnimation("b", true));
  EXPECT_EQ(state->previous->name, "a");
  // The pose is applied before the time moves on, so `t` is the mix time seen by each apply(). At
  // 0.05 the weight is 0.25 and x = 11 + 2.5 = 13.5.
  for (double t : {0.0, 0.05, 0.1, 0.15}) {
    state->apply(*s);
    // a in full (11), then b (21) over it with weight t / 0.2.
    EXPECT_NEAR(bone(*s).x, 11 + 10 * (t / 0.2), 1e-9) << t;
    ASSERT_TRUE(state->previous);
    state->update(0.05);
  }
  // The four updates add up to the full 0.2. The new animation now has full weight, and this
  // apply() lets go of the previous one.
  state->apply(*s);
  EXPECT_NEAR(bone(*s).x, 21, 1e-9);
  EXPECT_FALSE(state->previous);
}

TEST(AnimationState, WithoutMixSwitchesAtOnceAndKeepsUntouchedBones) {
  SkeletonDataPtr data;
  auto s = skeletonWith(R"({"move":{"bones":{"b":{"translate":[{"time":0,"x":50}]}}},
      "turn":{"bones":{"b":{"rotate":[{"time":0,"angle":45}]}}}})", &data);
  auto state = AnimationState::create(AnimationStateData::create(data));
  state->setAnimation("move", false);
  state->update(0.3);
  state->apply(*s);
  state->setAnimation("turn", false);
  // With no mix time set there is nothing to fade from, so no previous animation is kept and the
  // time restarts at 0.
  EXPECT_FALSE(state->previous);
  EXPECT_EQ(state->currentTime, 0);
  state->apply(*s);
  EXPECT_NEAR(bone(*s).rotation, 55, 1e-9);
  // "turn" has no keys for the position, and apply() does not reset what it has no keys for, so x
  // stays at the 51 that "move" left.
  EXPECT_NEAR(bone(*s).x, 51, 1e-9);
}

TEST(AnimationState, FailuresAndStartTime) {
  SkeletonDataPtr data;
  auto s = skeletonWith(R"({"walk":{"bones":{"b":{"translate":[{"time":0,"x":0},{"time":1,"x":10}]}}}})", &data);
  Error err;
  EXPECT_FALSE(AnimationStateData::create(nullptr, &err));
  EXPECT_EQ(err.message, "skeletonData cannot be nil");
  EXPECT_FALSE(AnimationState::create(nullptr, &err));
  EXPECT_EQ(err.message, "animationStateData cannot be nil");

  auto mixData = AnimationStateData::create(data);
  EXPECT_FALSE(mixData->setMix("walk", "run", 1, &err));
  EXPECT_EQ(err.message, "Animation not found: run");
  auto state = AnimationState::create(mixData);
  // With no animation set yet, a start time has no effect.
  state->setStartTime(0.5);
  EXPECT_EQ(state->currentTime, 0);
  EXPECT_EQ(state->mixTime, 0);

  state->setAnimation("walk", true);
  state->update(0.25);
  // A failed switch must leave everything as it was: the animation, its time of 0.25 and its
  // looping.
  EXPECT_FALSE(state->setAnimation("fly", false, &err));
  EXPECT_EQ(err.message, "Animation not found: fly");
  EXPECT_EQ(state->current->name, "walk");
  EXPECT_DOUBLE_EQ(state->currentTime, 0.25);
  EXPECT_TRUE(state->currentLoop);

  state->setStartTime(0.5);
  // The start time moves the previous and the mix time along with the current one; the pose
  // applied next is that of 0.5, x = 1 + 5.
  EXPECT_DOUBLE_EQ(state->previousTime, 0.5);
  EXPECT_DOUBLE_EQ(state->mixTime, 0.5);
  state->apply(*s);
  EXPECT_NEAR(bone(*s).x, 1 + 5, 1e-9);
  // Setting the same animation again restarts it.
  state->setAnimation("walk", true);
  EXPECT_EQ(state->currentTime, 0);
}
