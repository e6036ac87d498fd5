/*
 * Drives a SpineObject through its public calls and reads back tracks, parent, layer, priorities
 * and shaders, without rendering an image. Tests build an object from a settings record, usually
 * through the fixture's make, then either step the engine or end the current play with
 * finishAnimation. Tests that step the engine call start on the object first. Two threads run
 * through the cases: how show, hide and destroy share the pending hide animation, and how
 * attachment overrides and nested skeletons keep up with later changes to the outer object.
 */
#include "kelmora/render/spine/SpineObject.h"

#include <gtest/gtest.h>

#include "SpineObjectTestSupport.h"
#include "platform/core/Engine.h"
#include "support/LogCapture.h"

using namespace kelmora;
using namespace kelmora::spine;

namespace {

// badge.json: "idle" and "spin" last 1 s, "show" and "hide" 0.5 s, "move" 4 s.
Value badge(Value extra = Value()) {
  // Entries of extra are written over the defaults, so a "file" in extra would replace badge.json.
  // A nil extra has no table and gives the plain badge.
  Value spine = Value::record({{"file", "spine/badge.json"}});
  if (auto* t = extra.tablePtr()) t->forEach([&](const Value& k, const Value& v) { spine.set(k, v); });
  return Value::record({{"spine", spine}});
}

// SetUp replaces the builder held by the shared deck service, so it has to run before an object is
// created. GoogleTest makes a new fixture for each test, which gives each one an empty layer and a
// parent of its own.
struct Spine : ::testing::Test {
  void SetUp() override { spinetest::useTestSkeletons(); }
  platform::gfx::LayerPtr layer = std::make_shared<platform::gfx::Layer>();
  platform::gfx::TransformPtr parent = std::make_shared<platform::gfx::Transform>();
  // Without withLayer the object starts on no layer, so a test decides when show first supplies
  // one. The known parent lets the hide tests see that it is swapped out during the animation and
  // put back afterwards.
  SpineObjectPtr make(Value extra = Value(), bool withLayer = false) {
    auto o = SpineObject::create(withLayer ? layer : nullptr, badge(extra));
    o->setParent(parent);
    return o;
  }
};

}  // namespace

TEST_F(Spine, CreationLoopsIdleAndMappingsChooseTracksAndTimes) {
  // A list mapping spreads its names over tracks by position, from track 1: "spin" goes to track 1
  // and "idle" to track 2. A record mapping names one animation and may set where it starts, here
  // 3 s into the 4 s "move".
  auto o = make(Value::record({{"animations", Value::record({{"both", Value::list({"spin", "idle"})},
                                                             {"late", Value::record({{"animation", "move"}, {"start", 3}})}})}}));
  EXPECT_EQ(o->getCurrentAnimation(1), "idle");
  EXPECT_TRUE(o->track(1)->loop);
  o->setAnimation("both");
  EXPECT_EQ(o->getCurrentAnimation(1), "spin");
  EXPECT_EQ(o->getCurrentAnimation(2), "idle");
  EXPECT_TRUE(o->track(2)->loop);
  o->setAnimation("late");
  EXPECT_EQ(o->getCurrentAnimation(1), "move");
  EXPECT_NEAR(o->track(1)->time, 3, 1e-9);
  EXPECT_TRUE(o->hasAnimation("both"));
  // hasAnimation answers for the mapped name and does not look at its target, so "ghost" counts
  // although "missing" is no animation of the skeleton. A caller can't take a true result as proof
  // that something will play.
  o->mapAnimation("ghost", "missing");
  EXPECT_TRUE(o->hasAnimation("ghost"));
  EXPECT_TRUE(o->hasAnimation("spin"));
  EXPECT_FALSE(o->hasAnimation("nothing"));
}

TEST_F(Spine, CompletionCallbacksReplayWhileTheyAskAndADroppedOneNeverRuns) {
  auto o = make();
  o->start();
  int dropped = 0;
  std::vector<int> counts;
  // Replaced before a frame has run, so its callback must be discarded with it. It returns true,
  // so if it did run it would also ask for a replay.
  o->setAnimation("spin", SpineObject::SequenceCallback([&](SpineObject&, int, int) { return bool(++dropped); }));
  // Returning true plays the animation again and the next call gets a count one higher. The third
  // call returns false, so three plays of 0.5 s take 1.5 s, inside the 2 s stepped below.
  o->setAnimation("show", SpineObject::SequenceCallback([&](SpineObject&, int track, int count) {
    EXPECT_EQ(track, 1);
    counts.push_back(count);
    return counts.size() < 3;
  }));
  Engine::get().stepFrames(20, 0.1);
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 2}));

  // The test seam ends a single play at once; a looping one is left alone.
  bool done = false;
  // The assignment yields true and the negation returns false, so the callback records that it ran
  // and asks for no replay.
  o->setAnimation("spin", SpineObject::SequenceCallback([&](SpineObject&, int, int) { return !(done = true); }));
  o->finishAnimation();
  EXPECT_TRUE(done);
  o->setAnimation("idle");
  o->finishAnimation();
  EXPECT_EQ(o->getCurrentAnimation(), "idle");
}

TEST_F(Spine, ShowOncePlaysShowThenIdleAndAShowWithoutLayerKeepsTheFlag) {
  auto o = make(Value::record({{"flags", int(SpineObject::ShowOnce)}}));
  // A show that has no layer to go to must not use up ShowOnce, or the entrance would be lost
  // before the object is visible. The first show with a layer spends the flag, so the second one
  // leaves "idle" running.
  o->show();  // no layer yet
  EXPECT_TRUE(o->getFlags() & SpineObject::ShowOnce);
  o->show(layer);
  EXPECT_EQ(o->getCurrentAnimation(), "show");
  o->finishAnimation();
  EXPECT_EQ(o->getCurrentAnimation(), "idle");
  o->show(layer);
  EXPECT_EQ(o->getCurrentAnimation(), "idle");
}

TEST_F(Spine, HideAnimationTakesTheObjectOffWhenItEndsUnlessShownAgain) {
  auto o = make(Value::record({{"flags", int(SpineObject::DefaultHide)}}));
  o->show(layer);
  ASSERT_EQ(o->root()->getLayer(), layer);
  o->hide();
  EXPECT_TRUE(o->_hiding);
  EXPECT_EQ(o->getCurrentAnimation(), "hide");
  // While hiding, the object hangs from a different parent, so whatever the owner does with the
  // old one doesn't disturb the animation. Both ways out, a new show or the end of the hide, must
  // restore the original parent.
  EXPECT_NE(o->getParent(), parent);
  o->show();
  EXPECT_EQ(o->getParent(), parent);
  // Ends whatever is playing after the show. The removal tied to the earlier hide has to be
  // cancelled by then, or the object would vanish although it was shown again.
  o->finishAnimation();
  EXPECT_EQ(o->root()->getLayer(), layer);  // the called-off hide does nothing

  o->hide();
  o->finishAnimation();
  EXPECT_EQ(o->root()->getLayer(), nullptr);
  EXPECT_EQ(o->getParent(), parent);
}

TEST_F(Spine, DestroyWaitsForTheHideAnimation) {
  auto waiting = make(Value::record({{"flags", int(SpineObject::DefaultHide)}}));
  waiting->show(layer);
  // With a hide flag, destroy first plays the hide animation and tears down when it ends, so the
  // object stays initialized and on its layer in between. Without the flag, as in the second half,
  // teardown happens inside the call.
  waiting->destroy();
  EXPECT_TRUE(waiting->_initialized);
  EXPECT_EQ(waiting->root()->getLayer(), layer);
  waiting->finishAnimation();
  EXPECT_FALSE(waiting->_initialized);
  EXPECT_EQ(waiting->root()->getLayer(), nullptr);

  auto atOnce = make();
  atOnce->show(layer);
  atOnce->destroy();
  EXPECT_FALSE(atOnce->_initialized);
  EXPECT_EQ(atOnce->root()->getLayer(), nullptr);
}

TEST_F(Spine, AnOwnerLettingGoDuringTheHideAnimationStillSeesItEnd) {
  auto o = make(Value::record({{"flags", int(SpineObject::DefaultHide)}}));
  o->show(layer);
  o->start();
  // The root is held separately so its layer can still be checked once the object itself is gone.
  auto root = o->root();
  std::weak_ptr<SpineObject> weak = o;
  o->destroy();
  o.reset();
  ASSERT_FALSE(weak.expired()) << "kept until the hide animation ends";
  EXPECT_EQ(root->getLayer(), layer);
  // The hide lasts 0.5 s, so 2 s of steps leaves ample room. The object must keep itself alive
  // until then and let go of that hold afterwards, or the weak pointer would not expire.
  Engine::get().stepSeconds(2, 0.05);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(root->getLayer(), nullptr);
  EXPECT_TRUE(layer->props().empty());
}

TEST_F(Spine, ASkeletonDroppedWithoutDestroyLeavesTheLayer) {
  auto o = make();
  o->show(layer);
  ASSERT_FALSE(layer->props().empty());
  // No destroy call here: dropping the last reference must take the props off the layer by itself.
  o.reset();
  EXPECT_TRUE(layer->props().empty());
}

TEST_F(Spine, AttachmentOverrides) {
  auto o = make(Value::record({{"scale", 2}}));
  o->show(layer);
  // A texture name: an image of the attachment's size, drawn in its place.
  EXPECT_TRUE(o->setAttachment("icon", "star.png").isString());
  // The icon is 20 units wide in the skeleton, so at scale 2 the replacement quad is 40 wide.
  auto img = o->getAttachmentProp("icon");
  ASSERT_TRUE(img);
  auto rect = std::dynamic_pointer_cast<platform::gfx::QuadDeck>(img->getDeck())->rect();
  EXPECT_NEAR(rect.width(), 40, 1e-9);
  EXPECT_EQ(img->getLayer(), layer);

  // An image description with a size and no scale takes the object's scale, for the build only.
  Value desc = Value::record({{"texture", "star.png"}, {"size", Value::list({10, 10})}});
  o->setAttachment("frame", desc);
  auto framed = o->getAttachmentProp("frame");
  // Size 10 times the object's scale 2 gives 20. The scale must not be written into the caller's
  // record, since a second use of that record would then see a scale it was not given.
  EXPECT_NEAR(std::dynamic_pointer_cast<platform::gfx::QuadDeck>(framed->getDeck())->rect().width(), 20, 1e-9);
  EXPECT_TRUE(desc["scale"].isNil());

  // A nested skeleton: its record comes back as it was.
  Value nestedSpine = Value::record({{"file", "spine/badge.json"}});
  o->setAttachment("icon", std::optional<std::string>("icon_big"), Value::record({{"spine", nestedSpine}}));
  EXPECT_EQ(nestedSpine.len(), 0u);
  EXPECT_TRUE(nestedSpine["scale"].isNil() && nestedSpine["runtime"].isNil());
  EXPECT_EQ(o->nestedObjects().size(), 1u);

  // A missing attachment: logged, nothing.
  test::LogCapture logs;
  EXPECT_TRUE(o->setAttachment("icon", std::optional<std::string>("nope"), "x.png").isNil());
  EXPECT_TRUE(logs.contains("No internal attachment in"));
}

// Whether a prop's deck rectangle runs upwards in world space (its top edge above its bottom).
bool upright(const platform::gfx::PropPtr& p) {
  // Goes through the whole world transform, so a flip in the deck rectangle and one in a parent
  // both count and can cancel out. The prop must carry a QuadDeck.
  auto r = std::dynamic_pointer_cast<platform::gfx::QuadDeck>(p->getDeck())->rect();
  return p->modelToWorld(0, r.yMax).y > p->modelToWorld(0, r.yMin).y;
}

TEST_F(Spine, AttachmentOverridesStandAsTheSkeletonsOwnImages) {
  auto o = make();
  o->show(layer);
  auto own = o->getInternalAttachment("frame");
  ASSERT_TRUE(own);
  auto ownImage = std::dynamic_pointer_cast<platform::gfx::Prop>(own->getParent());
  ASSERT_TRUE(ownImage && ownImage->getDeck());
  // Measured before the overrides are set, because an overridden image gives up its deck and
  // upright needs one. Comparing with the skeleton's own image avoids assuming which way the
  // rectangle is stored.
  const bool expected = upright(ownImage);

  o->setAttachment("icon", "star.png");
  EXPECT_EQ(upright(o->getAttachmentProp("icon")), expected);
  o->setAttachment("frame", Value::record({{"spine", Value::record({{"file", "spine/badge.json"}})}}));
  ASSERT_EQ(o->nestedObjects().size(), 1u);
  auto nested = o->nestedObjects().begin()->second;
  auto nestedImage = std::dynamic_pointer_cast<platform::gfx::Prop>(nested->getInternalAttachment("frame")->getParent());
  ASSERT_TRUE(nestedImage);
  EXPECT_EQ(upright(nestedImage), expected);
  // With a base priority the nested images draw from the place of the attachment they stand in.
  o->setPriority(10);
  auto frameImage = std::dynamic_pointer_cast<platform::gfx::Prop>(o->getInternalAttachment("frame")->getParent());
  EXPECT_GE(nestedImage->getPriority(), frameImage->getPriority());
  // ... and stay below the slots drawn after it.
  auto iconImage = std::dynamic_pointer_cast<platform::gfx::Prop>(o->getInternalAttachment("icon")->getParent());
  auto nestedIconImage = std::dynamic_pointer_cast<platform::gfx::Prop>(nested->getInternalAttachment("icon")->getParent());
  ASSERT_TRUE(iconImage && nestedIconImage);
  // Together the checks give frame <= nested frame < nested icon < outer icon. The nested
  // skeleton's priorities therefore have to fit in the gap between the outer frame and the outer
  // icon.
  EXPECT_GT(nestedIconImage->getPriority(), nestedImage->getPriority());
  EXPECT_LT(nestedIconImage->getPriority(), iconImage->getPriority());
  // The nested bones go the same way up as the outer ones.
  auto outerIcon = o->getInternalAttachment("icon", std::optional<std::string>("icon"));
  auto nestedIcon = nested->getInternalAttachment("icon");
  // The icon's bone lies to the right of the frame in both skeletons. A nested skeleton mirrored
  // or turned to make its images upright would fail here even if the images looked right.
  EXPECT_GT(outerIcon->worldLocation().x, ownImage->worldLoc().x);
  EXPECT_GT(nestedIcon->worldLocation().x, nestedImage->worldLoc().x);
}

TEST_F(Spine, AttachmentOverridesFollowASkinSwitch) {
  auto o = make();
  o->show(layer);
  o->setAttachment("icon", "star.png");
  auto star = o->getAttachmentProp("icon");
  ASSERT_TRUE(star);
  // Looked up afresh on each call, because a skin switch changes which attachment data the name
  // "icon" stands for, and images are keyed by that data's address.
  auto imageOf = [&] {
    auto data = o->getAttachmentData("icon", "icon");
    return o->skeleton()->images.at(data.get());
  };
  const auto plain = imageOf();
  o->setSkin("gold");
  const auto gold = imageOf();
  ASSERT_NE(gold, plain);
  // The override now stands in the gold image's place, which no longer draws its own picture.
  EXPECT_EQ(o->getInternalAttachment("icon")->getParent(), gold);
  // The same prop is moved to the new skin's image, not rebuilt, so a reference a caller holds
  // stays valid across the switch.
  EXPECT_EQ(o->getAttachmentProp("icon"), star);
  EXPECT_FALSE(gold->getDeck());
  o->setSkin("default");
  EXPECT_EQ(o->getInternalAttachment("icon")->getParent(), plain);
}

TEST_F(Spine, AttachmentObjectsAreStableAndFollowTheirAttachment) {
  auto o = make();
  o->show(layer);
  auto a = o->getInternalAttachment("icon");
  ASSERT_TRUE(a);
  EXPECT_EQ(a, o->getInternalAttachment("icon", std::optional<std::string>("icon")));
  // The slot shows "icon", so asking for "icon_big" with the last argument true gives null.
  EXPECT_FALSE(o->getInternalAttachment("icon", std::optional<std::string>("icon_big"), true));
  EXPECT_EQ(a->fields()["slot"].asString(""), "icon");
  o->root()->setLoc(100, 0);
  o->forceUpdate();
  // The icon covers x 0..20 and y -5..5 around the origin. With the root moved to x = 100 that
  // becomes 100..120, so (110, 0) is inside and (100, 8) lies above it.
  EXPECT_TRUE(a->containsWorldPoint(110, 0));
  EXPECT_FALSE(a->containsWorldPoint(100, 8));
  EXPECT_EQ(o->getSlotAttachmentName("icon"), "icon");
}

TEST_F(Spine, SkinMixesAndActionTransforms) {
  auto o = make(Value::record({{"skin", "gold"}, {"mixes", Value::list({Value::list({"idle", "spin", 0.5})})}}));
  EXPECT_EQ(o->getSkin(), "gold");
  o->start();
  Engine::get().step(0.1);
  o->setAnimation("spin");
  // During the 0.5 s mix the outgoing animation stays reachable as previous. Six frames of 0.1 s
  // pass the mix time, after which it is released.
  EXPECT_EQ(o->track(1)->previous->name, "idle");
  Engine::get().stepFrames(6, 0.1);
  EXPECT_FALSE(o->track(1)->previous);

  o->setSlotActionTransform("icon", {{1, 0, 0, 0.5}, 2, 2});
  // The action transform reaches the slot's prop when the pose is next worked out, so the update
  // has to come before the colour is read.
  o->forceUpdate();
  auto icon = o->skeleton()->propsBySlot["icon"];
  EXPECT_NEAR(icon->getColor().g, 0, 1e-9);
  EXPECT_NEAR(icon->getColor().a, 0.5, 1e-9);
}

TEST_F(Spine, AMissingFileLeavesAnInertObject) {
  test::LogCapture logs;
  // Creation still returns an object when the file can't be found. The calls that follow must each
  // do nothing, so callers need not check for a failed load.
  auto o = SpineObject::create(layer, Value::record({{"spine", Value::record({{"file", "spine/nowhere.json"}})}}));
  EXPECT_TRUE(logs.contains("Skeleton file not found at"));
  o->start();
  o->setAnimation("idle");
  o->setSkin("gold");
  EXPECT_TRUE(o->setAttachment("icon", "x.png").isNil());
  Engine::get().stepFrames(3, 0.1);
  o->hide();
  o->destroy();
  EXPECT_EQ(o->getCurrentAnimation(), "");
}

TEST_F(Spine, RecordMappingsForceAFractionOrEndEarly) {
  auto o = make(Value::record({{"animations", Value::record({{"half", Value::record({{"animation", "move"}, {"force", 0.5}})},
                                                             {"short", Value::record({{"animation", "move"}, {"finish", 1}})}})}}));
  o->start();
  o->setAnimation("half");
  Engine::get().stepFrames(3, 0.1);
  // "force" pins the pose at a fraction of the animation, so the three frames stepped before this
  // don't move it on: half of the 4 s "move" is 2 s, whatever the elapsed time.
  EXPECT_NEAR(o->skeleton()->findBone("icon")->worldX, 30, 1e-6);  // 10 + half of 40
  int completions = 0;
  o->setAnimation("short", SpineObject::SequenceCallback([&](SpineObject&, int, int) { return ++completions, false; }));
  // "finish" cuts the 4 s animation to 1 s. Nine frames reach 0.9 s and eleven reach 1.1 s, which
  // keeps both checks away from the rounding of ten steps of 0.1.
  Engine::get().stepFrames(9, 0.1);
  EXPECT_EQ(completions, 0);
  Engine::get().stepFrames(2, 0.1);
  EXPECT_EQ(completions, 1);
}

TEST_F(Spine, ATracksTimeScaleSlowsItsTimeAndEndTimeUntilANewPlay) {
  auto o = make();
  o->start();
  o->setAnimation("move", true, 2);
  struct Case {
    double scale, expected;
  };
  // Each case runs three frames of 0.1 s from the time the previous one left.
  const Case cases[] = {{0.5, 0.15}, {-1, 0.30}, {0, 0.30}, {2, 0.90}};
  for (const auto& c : cases) {
    o->setTimescale(2, c.scale);
    Engine::get().stepFrames(3, 0.1);
    EXPECT_NEAR(o->track(2)->time, c.expected, 1e-9) << c.scale;
  }
  // End time and scale together, as the charging bays use them: a pass of 0.5 s at half speed.
  o->setAnimation("move", SpineObject::SequenceCallback([](SpineObject&, int, int) { return true; }), 2);
  EXPECT_EQ(o->track(2)->timeScale, 1) << "a new play runs at its own speed";
  o->setEndTime(2, 0.5);
  // Has to follow setAnimation, since a new play puts the scale back to 1. An end time of 0.5 s at
  // half speed takes 1 s of real time, so the pass completes between the ninth and the eleventh
  // frame.
  o->setTimescale(2, 0.5);
  int passes = 0;
  // Other tracks report here too, so the track number is checked to leave out completions of the
  // animation on track 1.
  o->onTrackComplete = [&](int track) { passes += track == 2; };
  Engine::get().stepFrames(9, 0.1);
  EXPECT_EQ(passes, 0);
  Engine::get().stepFrames(2, 0.1);
  EXPECT_EQ(passes, 1);
  o->setTimescale(7, 3);
  EXPECT_FALSE(o->track(7)) << "no track is made by scaling it";
}

TEST_F(Spine, NestedSkeletonOverridesTakeTheScissorAndTheShader) {
  auto o = make();
  o->show(layer);
  auto shader = std::make_shared<platform::gfx::Shader>();
  auto early = std::make_shared<platform::gfx::ScissorRect>(-5, -5, 5, 5);
  o->setShader(shader);
  // Shader and scissor are set before the nested skeleton exists, so it must pick them up when
  // attached. The later setScissorRect calls check the other order, including that null clears the
  // clip again.
  o->setScissorRect(early);
  o->setAttachment("frame", Value::record({{"spine", Value::record({{"file", "spine/badge.json"}})}}));
  ASSERT_EQ(o->nestedObjects().size(), 1u);
  auto nested = o->nestedObjects().begin()->second;
  auto nestedImage = [&] {
    return std::dynamic_pointer_cast<platform::gfx::Prop>(nested->getInternalAttachment("frame")->getParent());
  };
  ASSERT_TRUE(nestedImage());
  // The nested skeleton draws its own images: they, not only its root, must be clipped and shaded.
  EXPECT_EQ(nestedImage()->getScissorRect(), early);
  EXPECT_EQ(nestedImage()->getShader(), shader);
  auto later = std::make_shared<platform::gfx::ScissorRect>(-8, -8, 8, 8);
  o->setScissorRect(later);
  EXPECT_EQ(nestedImage()->getScissorRect(), later);
  o->setScissorRect(nullptr);
  EXPECT_FALSE(nestedImage()->getScissorRect());
}

TEST_F(Spine, AHideFlagWithoutAHideAnimationTakesTheObjectOffAtOnce) {
  struct Case {
    const char* name;
    Value spine;
  };
  // Neither case has a hide animation that can play. In the second one the name "hide" is mapped,
  // so a check by name alone would start waiting for an end that doesn't come.
  const Case cases[] = {
      {"skeleton without hide", Value::record({{"file", "spine/hitarea.json"}})},
      {"hide mapped to a missing animation",
       Value::record({{"file", "spine/badge.json"}, {"animations", Value::record({{"hide", "vanish"}})}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value spine = c.spine;
    spine.set("flags", int(SpineObject::DefaultHide));
    auto o = SpineObject::create(nullptr, Value::record({{"spine", spine}}));
    o->setParent(parent);
    o->show(layer);
    o->start();
    o->hide();
    EXPECT_FALSE(o->_hiding);
    EXPECT_EQ(o->root()->getLayer(), nullptr);
    EXPECT_EQ(o->getParent(), parent);
    // Shown again so that destroy is tried from the layer as well; hide and destroy must both skip
    // the wait.
    o->show(layer);
    o->destroy();
    EXPECT_FALSE(o->_initialized) << "torn down at once, not waiting for an animation that never plays";
    EXPECT_EQ(o->root()->getLayer(), nullptr);
    EXPECT_TRUE(layer->props().empty());
  }
}

TEST_F(Spine, ALaterShaderReachesTheOverridesThatTookTheObjectsShader) {
  auto o = make();
  o->show(layer);
  auto own = std::make_shared<platform::gfx::Shader>();
  auto handed = std::make_shared<platform::gfx::Prop>();
  handed->setShader(own);
  o->setAttachment("icon", "star.png");
  o->setAttachment("frame", Value::record({{"spine", Value::record({{"file", "spine/badge.json"}})}}));
  auto nested = o->nestedObjects().begin()->second;
  auto nestedImage = std::dynamic_pointer_cast<platform::gfx::Prop>(nested->getInternalAttachment("frame")->getParent());
  // This prop brings its own shader and goes to a second attachment of the same slot, so the star
  // image stays as the override of "icon". The object's shader must reach the star and leave the
  // handed prop's alone.
  o->setAttachment("icon", std::optional<std::string>("icon_big"), Value(std::static_pointer_cast<Object>(handed)));
  auto grey = std::make_shared<platform::gfx::Shader>();
  o->setShader(grey);
  EXPECT_EQ(o->getAttachmentProp("icon")->getShader(), grey);
  EXPECT_EQ(nestedImage->getShader(), grey);
  EXPECT_EQ(handed->getShader(), own);
  o->setShader(nullptr);
  EXPECT_FALSE(o->getAttachmentProp("icon")->getShader());
  EXPECT_FALSE(nestedImage->getShader());
}

TEST_F(Spine, AShowThatCallsOffAPendingDestructionLetsTheOwnerDropTheObject) {
  auto o = make(Value::record({{"flags", int(SpineObject::DefaultHide)}}));
  o->show(layer);
  o->destroy();
  ASSERT_TRUE(o->_hiding);
  o->show(layer);
  // The show has to clear the pending destruction and also the hold that keeps a hiding object
  // alive. If that hold remained, resetting the last owner's pointer would leave the object on the
  // layer.
  EXPECT_FALSE(o->_destroy);
  EXPECT_TRUE(o->_initialized);
  std::weak_ptr<SpineObject> weak = o;
  o.reset();
  EXPECT_TRUE(weak.expired()) << "nothing keeps a shown object alive once its owner lets go";
  EXPECT_TRUE(layer->props().empty());
}

TEST_F(Spine, AnImageDescriptionOverrideKeepsItsOwnKeysAndStandsUpright) {
  auto o = make(Value::record({{"scale", 2}}));
  o->show(layer);
  Value desc = Value::record({{"texture", "star.png"},
                              {"color", Value::list({1, 0, 0, 0.5})},
                              {"blend", "add"},
                              {"scale", 3}});
  o->setAttachment("frame", desc);
  auto p = o->getAttachmentProp("frame");
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->getColor().a, 0.5, 1e-6);
  EXPECT_EQ(p->getBlendMode(), platform::gfx::BlendMode::Add);
  // Without a size it takes the attachment's (80 at scale 2), times its own scale.
  EXPECT_NEAR(std::dynamic_pointer_cast<platform::gfx::QuadDeck>(p->getDeck())->rect().width(), 240, 1e-9);
  EXPECT_TRUE(desc["size"].isNil());
  // The icon serves for comparison because it is not overridden and still has its deck.
  auto own = std::dynamic_pointer_cast<platform::gfx::Prop>(o->getInternalAttachment("icon")->getParent());
  EXPECT_EQ(upright(p), upright(own));
}

TEST_F(Spine, ASlotsColourHandleTintsOnlyItsSlotAndKeepsItsScale) {
  auto o = make();
  auto icon = o->getSlotAction("icon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(o->getSlotAction("icon"), icon) << "one handle per slot";
  EXPECT_FALSE(o->getSlotAction("no_such_slot"));
  o->setSlotActionTransform("icon", {platform::gfx::Color{1, 1, 1, 1}, 2, 3});
  // Quarters are exact in a float, so the colours can be compared for equality. The handle
  // replaces the colour set just before, not multiplies it, and leaves the scales 2 and 3 in
  // place.
  icon->setColor(0.25, 0.5, 0.75, 0.5);
  const auto t = o->getSlotActionTransform("icon");
  EXPECT_EQ(t.color, (platform::gfx::Color{0.25f, 0.5f, 0.75f, 0.5f}));
  EXPECT_EQ(t.scaleX, 2) << "the scale stays";
  EXPECT_EQ(o->getSlotActionTransform("frame").color, (platform::gfx::Color{1, 1, 1, 1}));
  o->destroy();
  o.reset();
  // A caller may keep the handle longer than the object. It must then ignore writes and report
  // plain white instead of reaching into the destroyed skeleton.
  icon->setColor(0, 0, 0, 0);  // its skeleton gone: nothing
  EXPECT_EQ(icon->getColor(), (platform::gfx::Color{1, 1, 1, 1}));
}

TEST_F(Spine, ASkeletonHungInASlotFollowsItsBoneAndTheLayer) {
  auto outer = make({}, true);
  auto inner = SpineObject::create(layer, badge());
  // An existing object is hung in the slot here, not a description to build from. Its root becomes
  // a child of the slot's attachment object, which is how it follows the bone.
  ASSERT_TRUE(outer->setAttachment("icon", inner));
  EXPECT_EQ(inner->root()->getParent(), outer->getInternalAttachment("icon")) << "moves with the slot";
  EXPECT_EQ(inner->layer(), layer);
  outer->removeFromLayer();
  EXPECT_FALSE(inner->layer()) << "leaves the layer with the outer one";
  test::LogCapture logs;
  EXPECT_FALSE(outer->setAttachment("no_such_slot", inner));
  // An object can't hang in its own slot: its root would become its own descendant.
  EXPECT_FALSE(outer->setAttachment("icon", outer));
  EXPECT_TRUE(logs.contains("no_such_slot"));
}

// The settings are read in a walk of the table; a table with a lookup fallback is asked key by
// key, so what its fallback supplies counts just as stored entries do.
TEST_F(Spine, SettingsReadAlikeFromEntriesAndFromALookupFallback) {
  const Value offset = Value::list({3, 4});
  auto stored = Value::record({{"file", "spine/badge.json"},
                               {"skin", "gold"},
                               {"offset", offset},
                               {"lock", true},
                               {"flags", double(SpineObject::HideOnce)},
                               {"mixes", Value::list({Value::list({"idle", "spin", 0.5})})}});
  auto fallback = Value::record({{"file", "spine/badge.json"}});
  // The fallback table stores nothing but "file", so a plain walk would miss the other settings.
  // The lambda refers to stored, which is declared first and so outlives it.
  fallback.tablePtr()->setIndexFallback([&](const Table&, const Value& key) -> Value {
    return stored.tablePtr()->rawGet(key);
  });
  for (const Value& settings : {stored, fallback}) {
    auto o = SpineObject::create(nullptr, Value::record({{"spine", settings}}));
    EXPECT_EQ(o->getSkin(), "gold");
    EXPECT_EQ(o->root()->getLoc().x, 3);
    EXPECT_EQ(o->root()->getLoc().y, 4);
    EXPECT_TRUE(o->isLocked());
    EXPECT_EQ(o->getFlags(), unsigned(SpineObject::HideOnce));
    o->start();
    // One frame lets "idle" run before the switch. The mix setting shows in previous: with the 0.5
    // s mix read, "idle" is still blending out right after "spin" starts.
    Engine::get().step(0.1);
    o->setAnimation("spin");
    ASSERT_TRUE(o->track(1)->previous);
    EXPECT_EQ(o->track(1)->previous->name, "idle");
  }
}
