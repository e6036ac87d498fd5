/*
 * Drives touches through a small posed skeleton and checks which slot's action runs, what
 * handleTouch returns and which events follow. The fixture builds the skeleton with QuadLoader,
 * gives slots "a" and "b" an Up action and leaves "plain" without one. A test makes a Touch in
 * world coordinates, sends it, updates that same Touch and sends it again, so the Touch carries
 * the state from press to release. The results are read from ran, events->slots and the Touch's
 * own flags.
 */
#include <gtest/gtest.h>

#include "kelmora/foundation/events/Events.h"
#include "kelmora/render/spine/RuntimeHooks.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "lib/spine/SpineTestSupport.h"
#include "platform/gfx/GfxTestSupport.h"

using namespace kelmora;
using namespace ::spine;
using namespace ::spine::test;

namespace {

// Slots "a" (left of the origin), "b" (right) and "plain" (above), 10 units square each.
const char* kButtons = R"({"bones":[{"name":"root"},{"name":"left","parent":"root","x":-10},
    {"name":"right","parent":"root","x":10},{"name":"up","parent":"root","y":20}],
  "slots":[{"name":"a","bone":"left","attachment":"sq"},{"name":"b","bone":"right","attachment":"sq"},
           {"name":"plain","bone":"up","attachment":"sq"}],
  "skins":{"default":{"a":{"sq":{"width":10,"height":10}},"b":{"sq":{"width":10,"height":10}},
                      "plain":{"sq":{"width":10,"height":10}}}}})";

// Keeps the first argument of each event it hears; an event without arguments still counts, as an
// empty entry.
struct SlotEvents : EventHandler {
  std::vector<std::string> slots;
  void handleEvent(const std::string&, const Args& args) override { slots.push_back(args.empty() ? "" : args[0].toString()); }
};

class SkeletonTouch : public platform::gfx::test::RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    kelmora::spine::installRuntimeHooks();
    skeleton = posed(readInline(kButtons, std::make_shared<QuadLoader>()));
    skeleton->flipY = true;
    skeleton->updateWorldTransform();
    skeleton->addToLayer(layer);
    for (const char* slot : {"a", "b"}) {
      std::string name = slot;
      Value actions = Value::table();
      // The closure reads upResult when the action runs, so a test can change the outcome after
      // SetUp.
      actions.set(int(Touch::TYPE::Up), Value::function([this, name](const Args&) {
        ran.push_back(name);
        return Value(upResult);
      }));
      // QuadLoader fills propsBySlot as it makes the images, so the actions can be attached once
      // those exist, not before.
      skeleton->propsBySlot[name]->fields().set("actions", actions);
    }
    events = std::make_shared<SlotEvents>();
    Events::instance().addEventHandler(events, {"touch_slot"});
  }
  // A window point over a world point of the 64 x 64 screen.
  static TouchPoint wnd(double x, double y) { return {x + W / 2.0, H / 2.0 - y}; }
  TouchPtr down(double x, double y) { return std::make_shared<Touch>(Value(1), wnd(x, y), Touch::TYPE::Down); }
  bool send(const TouchPtr& t) {
    // The wrapper is new on each call; what must last from Down to Up has to live in the Touch or
    // the skeleton.
    kelmora::spine::RuntimeTouch input(t);
    return skeleton->handleTouch(input);
  }

  SkeletonPtr skeleton;
  std::vector<std::string> ran;
  bool upResult = true;
  std::shared_ptr<SlotEvents> events;
};

}  // namespace

TEST_F(SkeletonTouch, ATapOnASlotRunsItsUpActionAndFiresTouchSlot) {
  auto t = down(-10, 0);
  EXPECT_FALSE(send(t));  // no down action
  // The press returns false yet still records the prop it hit, which the release is later matched
  // against.
  EXPECT_EQ(t->getInitialTouchUI(), skeleton->propsBySlot["a"]);
  t->update(Touch::TYPE::Up, wnd(-10, 0));
  EXPECT_TRUE(send(t));
  EXPECT_EQ(ran, std::vector<std::string>{"a"});
  EXPECT_EQ(events->slots, std::vector<std::string>{"a"});
  EXPECT_FALSE(t->canSelect());

  // An action returning false still runs, so ran grows to 2, but no touch_slot fires and the touch
  // stays selectable.
  upResult = false;
  auto u = down(10, 0);
  send(u);
  u->update(Touch::TYPE::Up, wnd(10, 0));
  EXPECT_FALSE(send(u));
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_EQ(events->slots.size(), 1u);
  EXPECT_TRUE(u->canSelect());
}

TEST_F(SkeletonTouch, ReleasesElsewhereOrAfterADragRunNothing) {
  auto t = down(-10, 0);
  send(t);
  // Pressed on "a" and released over "b": the two props differ.
  t->update(Touch::TYPE::Up, wnd(10, 0));
  EXPECT_TRUE(send(t));  // handled, but neither action runs
  EXPECT_TRUE(ran.empty());

  auto d = down(-10, 0);
  send(d);
  d->update(Touch::TYPE::Move, wnd(-8, 2));
  EXPECT_TRUE(send(d));  // no move action: the prop it went down on keeps it
  // These moves reach the Touch but not the skeleton. The 30-unit swings end its use as a UI
  // touch, and returning to the start before the release does not undo that.
  d->update(Touch::TYPE::Move, wnd(-10, -30));
  d->update(Touch::TYPE::Move, wnd(-10, 30));
  d->update(Touch::TYPE::Up, wnd(-10, 0));
  EXPECT_FALSE(d->canTouchUI());
  EXPECT_FALSE(send(d));
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(events->slots.empty());
}

TEST_F(SkeletonTouch, TheLabelFilterSwallowsTouchesUnlessTheLayerTakesAll) {
  TouchInputService::instance().setFilterLabels(Value::list({"b"}));
  auto t = down(-10, 0);
  // The press is on "a" while the filter names "b", so it counts as handled although no action
  // runs.
  EXPECT_TRUE(send(t));
  t->update(Touch::TYPE::Up, wnd(-10, 0));
  EXPECT_TRUE(send(t));
  EXPECT_TRUE(ran.empty());

  layer->fields().set("allTouches", true);
  auto u = down(-10, 0);
  send(u);
  u->update(Touch::TYPE::Up, wnd(-10, 0));
  EXPECT_TRUE(send(u));
  EXPECT_EQ(ran, std::vector<std::string>{"a"});
}

TEST_F(SkeletonTouch, PropsWithoutActionsPassOnUnlessToldOtherwise) {
  auto t = down(0, 20);
  EXPECT_FALSE(send(t));
  skeleton->propagateTouch = false;
  EXPECT_TRUE(send(t));
  // With propagateTouch still false, a miss is passed on all the same: "plain" spans y 15 to 25
  // and the other squares -5 to 5.
  EXPECT_FALSE(send(down(0, -25)));  // on nothing of the skeleton

  // Whole-skeleton actions take touches on props without actions of their own.
  Value root = Value::table();
  root.set(int(Touch::TYPE::Up), Value::function([this](const Args&) {
    ran.push_back("all");
    return Value(true);
  }));
  skeleton->prop->fields().set("actions", root);
  auto r = down(0, 20);
  send(r);
  r->update(Touch::TYPE::Up, wnd(0, 20));
  // propagateTouch is still false, so a true result alone would not prove that the action ran; the
  // ran list does.
  EXPECT_TRUE(send(r));
  EXPECT_EQ(ran, std::vector<std::string>{"all"});
  // The lookup takes window coordinates: world (-10, 0) is window (22, 32). "a" spans x -15 to -5
  // and overlaps no other square, hence one prop.
  const auto& under = skeleton->propsAtPoint(wnd(-10, 0));
  ASSERT_EQ(under.size(), 1u);
  EXPECT_EQ(under[0], skeleton->propsBySlot["a"]);
}
