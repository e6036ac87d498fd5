/*
 * Checks the skeleton object that wraps a native skeleton: its placeholder state, priority,
 * animation switches, touches and hiding. Each test builds an object through make, which merges
 * the test's own values into a common spine record. Whether the atlas path in the shared source
 * leads to a file decides if the object starts as a placeholder, so most tests call atlasArrives
 * before make. The object is then driven directly or by engine steps, and the results are read
 * from it and from the wrapped skeleton, whose animation plays on track 1.
 */
#include "kelmora/render/spine/NativeSkeletonObject.h"

#include <gtest/gtest.h>

#include "SpineObjectTestSupport.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Engine.h"

using namespace kelmora;
using namespace kelmora::spine;

namespace {

struct Native : ::testing::Test {
  void SetUp() override {
    source = spinetest::useTestSkeletons();
    // The atlas path starts out leading to no usable file, which is what makes a new object a
    // placeholder.
    source->paths["spine/badge.atlas"] = "tests/kelmora/render/spine/data/missing.atlas";
  }
  std::shared_ptr<spinetest::DataSource> source;
  platform::gfx::LayerPtr layer = std::make_shared<platform::gfx::Layer>(platform::gfx::Viewport::pixels(200, 200));
  // The skeleton's own json stands in for the atlas: for these tests it is enough that the path
  // leads to a file that is there.
  void atlasArrives() { source->paths["spine/badge.atlas"] = "tests/kelmora/render/spine/data/badge.json"; }
  NativeSkeletonObjectPtr make(Value extra = Value(), Value actions = Value(), Value top = Value()) {
    Value spine = Value::record({{"file", "spine/badge.json"},
                                 {"atlas", "spine/badge.atlas"},
                                 {"animations", Value::record({{"appear", "spin"}, {"idle", "idle"}})}});
    // Extras are written after the defaults, so an extra of the same key replaces the default. The
    // same holds for top below, where a "spine" key would replace the whole merged record. An
    // empty Value has no table and changes nothing.
    if (auto* t = extra.tablePtr()) t->forEach([&](const Value& k, const Value& v) { spine.set(k, v); });
    Value settings = Value::record({{"spine", spine}, {"offset", Value::record({{"x", 3}, {"y", 4}})}});
    if (auto* t = top.tablePtr()) t->forEach([&](const Value& k, const Value& v) { settings.set(k, v); });
    return SkeletonObject::make<NativeSkeletonObject>(layer, settings, actions);
  }
};

}  // namespace

TEST_F(Native, APlaceholderPlaysIdleUntilTheAtlasArrives) {
  auto o = make();
  EXPECT_TRUE(o->isPlaceholder());
  EXPECT_EQ(o->getMainProp()->getLoc().x, 3);
  o->setSkin("gold");
  o->setAnimation("appear", true);
  EXPECT_EQ(o->getCurrentAnimation(), "appear");
  // The object reports the animation it was asked for while the placeholder's skeleton goes on
  // playing idle. After the swap the configured name "appear" becomes "spin" on the track.
  EXPECT_EQ(o->skeleton->getCurrentAnimation(1), "idle");
  EXPECT_FALSE(o->updatePlaceholder());  // still no atlas
  atlasArrives();
  // The swap must carry over what was set on the placeholder: skin, animation, looping and layer.
  // It must not start an object that was never started.
  EXPECT_TRUE(o->updatePlaceholder());
  EXPECT_FALSE(o->isPlaceholder());
  EXPECT_EQ(o->skeleton->getCurrentAnimation(1), "spin");
  EXPECT_TRUE(o->skeleton->track(1)->loop);
  EXPECT_EQ(o->currentSkin(), "gold");
  EXPECT_EQ(o->getMainProp()->getLayer(), layer);
  EXPECT_FALSE(o->running);
}

TEST_F(Native, PriorityPrefersTheSpineRecord) {
  atlasArrives();
  // With both present the spine record's 5 beats the depth of 9; the depth counts when the record
  // has no priority, as for the second object.
  auto o = make(Value::record({{"priority", 5}}), Value(), Value::record({{"depth", 9}}));
  EXPECT_FALSE(o->isPlaceholder());
  EXPECT_EQ(*o->skeleton->skeleton()->priority, 5);
  auto d = make(Value(), Value(), Value::record({{"depth", 9}}));
  EXPECT_EQ(*d->skeleton->skeleton()->priority, 9);
}

TEST_F(Native, SinglePlaysReturnToTheLoopWhenAskedForTheCallback) {
  atlasArrives();
  auto o = make(Value::record({{"needs_animation_callback", true}}));
  o->start();
  EXPECT_EQ(o->getCurrentAnimation(), "idle");
  bool done = false;
  o->switchAnimation("appear", false, [&] { done = true; });
  // The 1.1 s stepped here outlast one play of "spin", so the callback has run and the loop is
  // back.
  Engine::get().stepFrames(11, 0.1);
  EXPECT_TRUE(done);
  EXPECT_EQ(o->getCurrentAnimation(), "idle");
  o->switchAnimation("appear", false);
  o->finishAnimation();
  EXPECT_EQ(o->getCurrentAnimation(), "idle");
}

TEST_F(Native, WholeSkeletonActionsTakeTouchesOnTheSkeleton) {
  atlasArrives();
  std::vector<std::string> calls;
  auto rec = [&](const char* n) {
    // The name is captured by value because rec's parameter is gone by the time the action runs;
    // calls outlives the object and can be held by reference.
    return Value::function([&calls, n](const Args&) {
      calls.push_back(n);
      return Value();
    });
  };
  Value actions = Value::record(
      {{"all", Value::record({{"touchDown", rec("down")}, {"touchUp", rec("up")}, {"touchUpInside", rec("inside")}})}});
  auto o = make(Value(), actions);
  auto mk = [](double x, double y, int type) { return std::make_shared<Touch>(Value(1), TouchPoint{x, y}, type); };
  // The skeleton sits under window point (0, 0).
  auto down = mk(0, 0, Touch::TYPE::Down);
  auto p = layer->wndToWorld(0, 0);
  o->getMainProp()->setLoc(p.x, p.y);
  // The skeleton is posed again after the move, so that the touch is tested against its new place.
  o->forceUpdate();
  EXPECT_TRUE(o->handleTouch(Value(down)));
  auto up = mk(0, 0, Touch::TYPE::Up);
  EXPECT_TRUE(o->handleTouch(Value(up)));  // another record: no touchUpInside
  // Updating the record that went down keeps its identity, so this release counts as inside. It
  // adds "inside" and then "up", while the separate record before it added just "up".
  EXPECT_TRUE(o->handleTouch(Value(down->update(Touch::TYPE::Up, TouchPoint{0, 0}).shared_from_this())));
  EXPECT_EQ(calls, (std::vector<std::string>{"down", "up", "inside", "up"}));
  auto off = mk(190, 190, Touch::TYPE::Up);
  EXPECT_FALSE(o->handleTouch(Value(off)));
  EXPECT_EQ(calls.size(), 4u);
}

TEST_F(Native, AHiddenObjectShownAgainDrawsItsWholeSkeleton) {
  atlasArrives();
  auto o = make();
  ASSERT_FALSE(o->isPlaceholder());
  // The attachment hangs under the prop that draws the slot's image, and that prop's layer tells
  // whether the image is drawn.
  auto image = std::dynamic_pointer_cast<platform::gfx::Prop>(o->skeleton->getInternalAttachment("frame")->getParent());
  ASSERT_TRUE(image);
  ASSERT_EQ(image->getLayer(), layer);
  // Hiding takes the images off the layer along with the main prop and drops the object's own
  // layer, so an owner has to set the layer before show.
  o->hide();
  EXPECT_EQ(image->getLayer(), nullptr);
  EXPECT_EQ(o->layer, nullptr);
  // The owner gives it a layer again and shows it.
  o->layer = layer;
  o->show();
  EXPECT_EQ(o->getMainProp()->getLayer(), layer);
  EXPECT_EQ(image->getLayer(), layer);
  o->hide();
  EXPECT_TRUE(layer->props().empty());
}

TEST_F(Native, ForcedTimesOfTheSpineRecordLeaveTheNativeSkeletonPlaying) {
  atlasArrives();
  auto o = make(Value::record({{"forceTime", Value::record({{"appear", 0.25}, {"idle", 0.5}})}}));
  o->start();
  o->switchAnimation("appear", true);
  // Neither the object nor its track may take a forced time from the record, else the pose would
  // stand still instead of playing.
  EXPECT_FALSE(o->forceTime);
  ASSERT_TRUE(o->skeleton->track(1));
  EXPECT_FALSE(o->skeleton->track(1)->forcedTime);
}

TEST_F(Native, StartTakesThePriorityAnOwnerGaveTheMainProp) {
  atlasArrives();
  auto o = make(Value::record({{"priority", 5}}));
  auto image = std::dynamic_pointer_cast<platform::gfx::Prop>(o->skeleton->getInternalAttachment("frame")->getParent());
  ASSERT_TRUE(image);
  EXPECT_EQ(o->getMainProp()->getPriority(), 5);
  o->start();
  EXPECT_EQ(*o->skeleton->skeleton()->priority, 5);
  o->stop();
  // A map object orders its children through their main props.
  o->getMainProp()->setPriority(40);
  // Starting hands the main prop's current priority to the skeleton, so the owner's 40 replaces
  // the configured 5 and the images are ordered above 40.
  o->start();
  EXPECT_EQ(*o->skeleton->skeleton()->priority, 40);
  EXPECT_GT(image->getPriority(), 40);
}
