// Slot touches of the extended skeleton: registrations, the hit test under the attachment's
// transform, selection, release and cancel lists, the lock, "touch_slot", and press actions.
#include <gtest/gtest.h>

#include "SpineObjectTestSupport.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/render/spine/SpineActions.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/touches/Touch.h"

using namespace kelmora;
using namespace kelmora::spine;

namespace {

// Records the first argument of each event it receives without looking at the event's name, so it
// should be registered for one event only. An event without arguments is stored as "", which keeps
// the count right.
struct SlotEvents : EventHandler {
  std::vector<std::string> slots;
  void handleEvent(const std::string&, const Args& args) override { slots.push_back(args.empty() ? "" : args[0].toString()); }
};

// badge.json: "frame" 40 × 40 at the origin, "icon" 20 × 10 at (10, 0) at the start of "idle".
struct SpineTouches : ::testing::Test {
  void SetUp() override {
    spinetest::useTestSkeletons();
    Events::instance().addEventHandler(events, {"touch_slot"});
  }
  SpineObjectPtr make(Value extra = Value()) {
    // The default file is set before the entries of extra are copied, so a "file" key in extra
    // selects another skeleton.
    Value spine = Value::record({{"file", "spine/badge.json"}});
    if (auto* t = extra.tablePtr()) t->forEach([&](const Value& k, const Value& v) { spine.set(k, v); });
    return SpineObject::create(layer, Value::record({{"spine", spine}}));
  }
  // A touch over the layer point (x, y), whatever window is open.
  TouchPtr at(double x, double y, int type) const {
    // The touch handlers take window positions, while the tests think in layer units, so the point
    // is converted through the layer's viewport.
    auto w = layer->worldToWnd(x, y);
    return std::make_shared<Touch>(Value(1), TouchPoint{w.x, w.y}, type);
  }
  // A callback that counts its calls and answers `result`.
  static Value counter(int& calls, Value result = Value()) {
    // The counter is captured by reference and must outlive the object that keeps the callback;
    // the answer is captured by value. The default nil answer counts as handled, unlike an
    // explicit false.
    return Value::function([&calls, result](const Args&) {
      ++calls;
      return result;
    });
  }
  platform::gfx::LayerPtr layer = std::make_shared<platform::gfx::Layer>(platform::gfx::Viewport::pixels(200, 200));
  std::shared_ptr<SlotEvents> events = std::make_shared<SlotEvents>();
};

TEST_F(SpineTouches, ATapRunsTheReleaseCallbackAndFiresTouchSlot) {
  auto o = make();
  int ups = 0;
  o->onTouch("icon", counter(ups));
  EXPECT_TRUE(o->hasTouchableOnPoint(12, 2));
  // The icon covers x from 0 to 20 and y from -5 to 5, and the frame reaches from -20 to 20 both
  // ways. The point (-15, 0) is therefore on the frame alone.
  EXPECT_FALSE(o->hasTouchableOnPoint(-15, 0)) << "the frame has no registration";

  // The press is handled although the counter waits for the release: a registration without a type
  // also answers the press. Clearing its Down entry, as a later test does, makes the press
  // unhandled.
  EXPECT_TRUE(o->onTouchEnter(at(12, 2, Touch::TYPE::Down)));
  EXPECT_EQ(ups, 0);
  EXPECT_EQ(o->_selectedSlot, Value("icon"));
  EXPECT_TRUE(o->onTouchMove(at(13, 2, Touch::TYPE::Move)));
  EXPECT_TRUE(o->onTouchRelease(at(13, 2, Touch::TYPE::Up)));
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(events->slots, std::vector<std::string>{"icon"});
  EXPECT_TRUE(o->_selectedSlot.isNil());

  // Released outside: only the positive cancel callback runs, and the slot counts as touched.
  o->onTouchEnter(at(12, 2, Touch::TYPE::Down));
  EXPECT_TRUE(o->onTouchRelease(at(-80, -80, Touch::TYPE::Up)));
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(events->slots.size(), 2u);

  // Released inside while locked: the cancel list again.
  o->onTouchEnter(at(12, 2, Touch::TYPE::Down));
  // The lock comes between press and release, and the release is at the pressed point, so the lock
  // alone keeps the counter from running.
  o->lock(true);
  EXPECT_TRUE(o->onTouchRelease(at(12, 2, Touch::TYPE::Up)));
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(events->slots.size(), 3u);

  // A callback answering false is not handled: no event.
  o->lock(false);
  int refusals = 0;
  o->onTouch("frame", Value(int(Touch::TYPE::Down)), counter(refusals, Value(false)));
  // Only the frame lies under this point, so no other slot can turn the refusal into a handled
  // touch.
  EXPECT_FALSE(o->onTouchEnter(at(-15, 0, Touch::TYPE::Down)));
  EXPECT_EQ(refusals, 1);
  EXPECT_FALSE(o->onTouchRelease(at(-15, 0, Touch::TYPE::Up)));
  EXPECT_EQ(events->slots.size(), 3u);
}

TEST_F(SpineTouches, AnInvisibleSlotIsATouchAreaWhereItsBonePutsIt) {
  auto o = make(Value::record({{"file", "spine/hitarea.json"}}));
  int ups = 0;
  o->onTouch("hit", counter(ups));
  auto hit = o->getInternalAttachment("hit", std::nullopt, true);
  ASSERT_TRUE(hit);
  // The image prop is hidden and yet its slot must take touches, so the hit test cannot use the
  // prop's visibility as a filter.
  EXPECT_FALSE(std::dynamic_pointer_cast<platform::gfx::Prop>(hit->getParent())->isVisible());
  // The area is 40 x 20 around the button bone at (30, 0), not at the skeleton's origin.
  EXPECT_TRUE(o->hasTouchableOnPoint(45, 5));
  EXPECT_FALSE(o->hasTouchableOnPoint(0, 0));
  EXPECT_TRUE(o->onTouchEnter(at(45, 5, Touch::TYPE::Down)));
  EXPECT_TRUE(o->onTouchRelease(at(45, 5, Touch::TYPE::Up)));
  EXPECT_EQ(ups, 1);
}

TEST_F(SpineTouches, TheHitTestFollowsTheAttachmentsTransformAndItsShownState) {
  auto o = make();
  int ups = 0;
  o->onTouch("icon", "icon", counter(ups));
  auto icon = o->getInternalAttachment("icon", std::string("icon"), true);
  ASSERT_TRUE(icon);
  // The upper edge of the icon is at y = 5, so 4 is inside and 6 is outside at the same x.
  EXPECT_TRUE(o->isPointInAttachment(icon, 19, 4));
  EXPECT_FALSE(o->isPointInAttachment(icon, 19, 6));
  o->getMainProp()->setRot(90);
  // No frame passes between these lines, so the new rotation has to be applied by hand before the
  // hit test can see it.
  o->forceUpdate();
  // The quarter turn moves the icon's box to x from -5 to 5 and y from 0 to 20. Turned back, (4,
  // 19) is (19, -4), which is inside, while (19, 4) becomes (4, -19), which is not.
  EXPECT_TRUE(o->isPointInAttachment(icon, 4, 19)) << "turned a quarter with the skeleton";
  EXPECT_FALSE(o->isPointInAttachment(icon, 19, 4));
  // The rotation is undone so that the misses below come from the changed attachment and not from
  // the turned pose.
  o->getMainProp()->setRot(0);
  o->forceUpdate();

  // Another attachment shown in the slot: the registered one cannot be hit.
  o->skeleton()->setAttachment("icon", "icon_big");
  o->forceUpdate();
  EXPECT_FALSE(o->isActiveAttachment(icon));
  EXPECT_FALSE(o->hasTouchableOnPoint(12, 2));
  EXPECT_FALSE(o->isPointInAttachment(nullptr, 0, 0));
}

TEST_F(SpineTouches, ClearingKeepsTheSlotSelectableWithoutCallbacks) {
  auto o = make();
  int ups = 0, downs = 0;
  o->onTouch("icon", counter(ups));
  o->onTouch("icon", Value(int(Touch::TYPE::Down)), counter(downs));
  o->clearTouch("icon");
  EXPECT_TRUE(o->hasTouchableOnPoint(12, 2));
  // The slot is still selected, but with no callback left the press counts as unhandled and no
  // event follows, so selection and handling are separate results.
  EXPECT_FALSE(o->onTouchEnter(at(12, 2, Touch::TYPE::Down)));
  EXPECT_EQ(o->_selectedSlot, Value("icon"));
  EXPECT_FALSE(o->onTouchRelease(at(12, 2, Touch::TYPE::Up)));
  EXPECT_EQ(ups + downs, 0);
  EXPECT_TRUE(events->slots.empty());

  // Clearing one type leaves the others.
  o->onTouch("frame", counter(ups));
  // The registration without a type covers both press and release. Removing the Down part leaves
  // the release callback working, even after a press that nobody handled.
  o->clearTouch("frame", Value(int(Touch::TYPE::Down)));
  EXPECT_FALSE(o->onTouchEnter(at(-15, 0, Touch::TYPE::Down)));
  EXPECT_TRUE(o->onTouchRelease(at(-15, 0, Touch::TYPE::Up)));
  EXPECT_EQ(ups, 1);
}

TEST_F(SpineTouches, OverlappingSlotsSelectOneWithoutMultiTouch) {
  auto o = make();
  int a = 0, b = 0;
  o->onTouch("icon", Value(int(Touch::TYPE::Down)), counter(a));
  o->onTouch("frame", Value(int(Touch::TYPE::Down)), counter(b));
  EXPECT_TRUE(o->onTouchEnter(at(12, 2, Touch::TYPE::Down)));
  // The point lies on both slots. The sum is checked because the test leaves open which of the two
  // is chosen.
  EXPECT_EQ(a + b, 1);
  // Ends the first press without a release, so that the next one starts with nothing selected. A
  // null touch is accepted here.
  o->onTouchCancel(nullptr);
  o->setFlags(SpineObject::MultiTouch);
  o->onTouchEnter(at(12, 2, Touch::TYPE::Down));
  // One callback ran before and two run now, which makes 3.
  EXPECT_EQ(a + b, 3) << "with multi-touch every slot hit runs";

  // Without a layer nothing is handled.
  auto loose = SpineObject::create(nullptr, Value::record({{"spine", Value::record({{"file", "spine/badge.json"}})}}));
  loose->onTouch("icon", counter(a));
  EXPECT_FALSE(loose->onTouchEnter(at(12, 2, Touch::TYPE::Down)));
  EXPECT_FALSE(loose->onTouchRelease(at(12, 2, Touch::TYPE::Up)));
}

TEST_F(SpineTouches, APressFadesInAndGrowsThenSpringsBack) {
  // The list under "alpha" names another slot to fade in, while a plain true for "expand" applies
  // to the slot the entry belongs to.
  Value entry = Value::record({{"alpha", Value::list({"frame"})}, {"expand", true}});
  auto o = make(Value::record({{"touch", Value::record({{"icon", entry}})}}));
  // This is an assertion because _actions[0] is read below.
  ASSERT_EQ(o->_actions.size(), 1u);
  EXPECT_FLOAT_EQ(o->getSlotActionTransform("frame").color.a, 0) << "the overlay is invisible at rest";
  EXPECT_DOUBLE_EQ(o->getSlotActionTransform("icon").scaleX, 1);

  o->onTouchEnter(at(12, 2, Touch::TYPE::Down));
  auto action = std::dynamic_pointer_cast<SpineActions>(o->_actions[0]);
  ASSERT_TRUE(action->isSelected());
  // A press takes 0.2 seconds, so 0.1 is half of it: 1 - (1 - 0.5)² = 0.75.
  o->update(0.1);
  // outQuad halfway: 0.75 of the way.
  EXPECT_NEAR(action->value(), 0.75, 1e-9);
  o->onTouchRelease(at(12, 2, Touch::TYPE::Up));
  o->update(0.1);
  // Half of the way back covers 0.75 of the distance left, so 0.75 - 0.5625 = 0.1875. Starting
  // from 1 instead would make the button jump when it is let go early.
  EXPECT_NEAR(action->value(), 0.75 - 0.75 * 0.75, 1e-9) << "the release starts from the value reached";
  o->update(0.1);
  EXPECT_DOUBLE_EQ(action->value(), 0);
  // An action leaves the active list once it has come to rest, so idle buttons need no more
  // updates.
  EXPECT_TRUE(o->_activeActions.empty());

  o->onTouchEnter(at(12, 2, Touch::TYPE::Down));
  // The step is longer than the 0.2 seconds of the animation, so this also checks that the value
  // stops at its end.
  o->update(0.25);
  EXPECT_FLOAT_EQ(o->getSlotActionTransform("frame").color.a, 1);
  EXPECT_NEAR(o->getSlotActionTransform("icon").scaleX, 1.2, 1e-9);

  // Locking springs a held button back.
  o->lock(true);
  EXPECT_FALSE(action->isSelected());
  o->update(0.25);
  EXPECT_NEAR(o->getSlotActionTransform("icon").scaleX, 1, 1e-9);
  EXPECT_FALSE(o->onMouseMove(at(12, 2, Touch::TYPE::Move))) << "no hover while locked";
}

TEST_F(SpineTouches, HoverIsHalfAsStrongAndThreeTimesAsFast) {
  Value entry = Value::record({{"alpha", true}, {"shrink", "frame"}, {"expandvalue", 0.25}});
  auto o = make(Value::record({{"touch", Value::record({{"icon", entry}})}}));
  EXPECT_TRUE(o->onMouseMove(at(12, 2, Touch::TYPE::Move)));
  // A third of the press time is about 0.067 seconds. The small extra keeps rounding from leaving
  // the animation just short of its end.
  o->update(0.2 / 3 + 1e-6);
  EXPECT_FLOAT_EQ(o->getSlotActionTransform("icon").color.a, 0.5f);
  // The expected 0.8 matches 1 / (1 + 0.25), whereas 1 - 0.25 would give 0.75.
  EXPECT_NEAR(o->getSlotActionTransform("frame").scaleX, 0.8, 1e-9) << "shrinking takes no intensity";
  EXPECT_FALSE(o->onMouseMove(at(-80, -80, Touch::TYPE::Move)));
  o->update(0.1);
  EXPECT_FLOAT_EQ(o->getSlotActionTransform("icon").color.a, 0);
}

TEST_F(SpineTouches, ActionEntriesNameTheirAttachmentAndDieWithTheObject) {
  // Map form: an entry whose attachment is its second element presses only on that attachment.
  Value second = Value::table();
  // The table mixes a named setting with a numbered element, so it is filled step by step instead
  // of as a record or a list.
  second.set("alpha", true);
  second.set(2, "icon_big");
  auto o = make(Value::record({{"touch", Value::record({{"icon", second}})}}));
  ASSERT_EQ(o->_actions.size(), 1u);
  auto action = std::dynamic_pointer_cast<SpineActions>(o->_actions[0]);
  o->onTouchEnter(at(12, 2, Touch::TYPE::Down));
  EXPECT_FALSE(action->isSelected()) << "icon_big is not shown";
  // The first press is cancelled before the attachment changes, so the second is judged afresh
  // against what is then shown.
  o->onTouchCancel(nullptr);
  o->skeleton()->setAttachment("icon", "icon_big");
  o->forceUpdate();
  o->onTouchEnter(at(12, 2, Touch::TYPE::Down));
  EXPECT_TRUE(action->isSelected());

  // Destroying the object destroys its actions: one still held elsewhere answers nothing.
  o->destroy();
  // The local pointer keeps the action alive after its owner is destroyed, so callers that hold
  // one must expect a destroyed action that handles nothing.
  EXPECT_TRUE(action->isDestroyed());
  EXPECT_FALSE(action->onTouchEnter(at(12, 2, Touch::TYPE::Down)));
}

}  // namespace

#include "kelmora/foundation/touches/MouseInputController.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Engine.h"

namespace {

TEST_F(SpineTouches, AHoverSpringsBackWhenThePointerLeavesBetweenMoves) {
  auto& touches = TouchInputService::instance();
  touches.start();
  const auto& mouse = touches.getMouseInputController();
  // The controller may be null after the service has started, so the test is skipped there rather
  // than dereferencing it.
  if (!mouse) GTEST_SKIP() << "no pointer on this device";
  Value entry = Value::record({{"alpha", true}});
  auto o = make(Value::record({{"touch", Value::record({{"icon", entry}})}}));
  auto over = at(12, 2, Touch::TYPE::Move);
  // The controller and the object are told of the move separately. The controller must have the
  // position as well, since the monitor goes by it in the frames that follow.
  mouse->onMouseMove(over->getPosition());
  EXPECT_TRUE(o->onMouseMove(over));
  auto action = std::dynamic_pointer_cast<SpineActions>(o->_actions[0]);
  // Frames are stepped while the pointer rests on the icon, to show that the monitor does not end
  // a hover that is still valid.
  Engine::get().stepFrames(2, 1.0 / 60);
  EXPECT_TRUE(action->isSelected());
  // The pointer moves away; the skeleton hears nothing of it, its monitor does.
  mouse->onMouseMove(at(-90, -90, Touch::TYPE::Move)->getPosition());
  Engine::get().stepFrames(2, 1.0 / 60);
  EXPECT_FALSE(action->isSelected());
}

}  // namespace
