// Touch selection, callbacks and their results, lock and cancel, label filters, hover and wheel,
// with touches sent through the touch service.
#include <gtest/gtest.h>

#include "kelmora/ui/nui/NuiTestSupport.h"
#include "support/LogCapture.h"

namespace kelmora::nui {
namespace {

using namespace nui::test;
using kelmora::test::LogCapture;
using F = NUI::Flags;

// Follows a touch from the panel it selects to its release or cancel. Touches go either through
// the touch service in layer coordinates, or straight into a root's handleTouch as a Touch in
// window coordinates, where the layer's origin is (W / 2, H / 2), in places written as (200, 150).
// A touch-down selects a panel, which keeps the touch until it ends, and the callbacks' results
// decide whether the root reports it as handled. Counters captured by the callbacks tell how often
// they ran.
class PanelTouch : public NuiFixture {
 protected:
  // A 200 × 200 root with two overlapping 100 × 100 children at (-20, 0) and (20, 0).
  PanelPtr overlapping(Value secondPriority = Value()) {
    Value b = Value::record({{"id", "b"}, {"size", pair(100, 100)}, {"pos", pair(20, 0)}});
    if (!secondPriority.isNil()) b.set("priority", secondPriority);
    auto root = make(Value::record(
        {{"id", "root"},
         {"size", pair(200, 200)},
         {"children", Value::list({Value::record({{"id", "a"}, {"size", pair(100, 100)}, {"pos", pair(-20, 0)}}), b})}}));
    root->show(layer);
    receive(root);
    return root;
  }
  // The counter is captured by reference, so it has to outlive the touches sent to the panel.
  Panel::TouchCallback count(int& n, Value result = Value()) {
    return [&n, result](const TouchPtr&) {
      ++n;
      return result;
    };
  }
};

TEST_F(PanelTouch, TheHighestPanelUnderThePointIsSelected) {
  // The two overlap around the origin: a covers x from -70 to 30, b from -30 to 70.
  auto root = overlapping();
  auto a = root->find("a").first, b = root->find("b").first;
  // Equal priorities: the earlier sibling wins.
  EXPECT_EQ(root->_findTouchable(std::make_shared<Touch>(Value(0), TouchPoint{200, 150}, T::Down)), a);
  // Only b covers x = 60.
  touch(T::Down, 60, 0);
  EXPECT_EQ(root->getSelectedElement(), b);
  touch(T::Up, 60, 0);
  EXPECT_EQ(root->getSelectedElement(), nullptr);
  // Outside both children: the root itself.
  touch(T::Down, -90, 90);
  EXPECT_EQ(root->getSelectedElement(), root);
  touch(T::Up, -90, 90);

  // A child with local priority 0 ties with its parent: the parent is chosen.
  auto tie = make(Value::record({{"size", pair(50, 50)}, {"children", Value::record({{"priority", 0}, {"size", pair(10, 10)}})}}));
  tie->show(layer);
  EXPECT_EQ(tie->_findTouchable(std::make_shared<Touch>(Value(0), TouchPoint{200, 150}, T::Down)), tie);
  // A higher later sibling wins.
  auto high = overlapping(5);
  EXPECT_EQ(high->_findTouchable(std::make_shared<Touch>(Value(0), TouchPoint{200, 150}, T::Down)), high->find("b").first);
}

TEST_F(PanelTouch, ShortFormRunsOnATapInsideAndCancelsOutside) {
  auto root = overlapping();
  auto b = root->find("b").first;
  int taps = 0;
  b->onTouch(count(taps));
  tap(60, 0);
  EXPECT_EQ(taps, 1);
  // Press, move out, release outside: no call, the cancel is reported handled.
  auto t = std::make_shared<Touch>(Value(1), TouchPoint{60 + W / 2.0, H / 2.0}, T::Down);
  EXPECT_TRUE(root->handleTouch(t));
  // The touch moves 150 off centre on both axes, past the root's edge at 100, yet it is still
  // handled because b was pressed.
  t->update(T::Move, {150 + W / 2.0, H / 2.0 - 150});
  EXPECT_TRUE(root->handleTouch(t));
  t->update(T::Up, {150 + W / 2.0, H / 2.0 - 150});
  EXPECT_TRUE(root->handleTouch(t));
  EXPECT_EQ(taps, 1);
}

// True or nil from one callback is enough to count as handled. False does not count, nor do other
// values such as 3 or "x", and without callbacks the touch is not handled.
TEST_F(PanelTouch, CallbackResultsDecideHandledAndAllCallbacksRun) {
  struct Case {
    std::vector<Value> results;
    bool handled;
  };
  std::vector<Case> cases = {
      {{false, Value()}, true}, {{false, false}, false}, {{true}, true}, {{Value(3), Value("x")}, false}, {{}, false},
  };
  for (auto& c : cases) {
    auto root = make(Value::record({{"size", pair(100, 100)}}));
    root->show(layer);
    int calls = 0;
    for (auto& r : c.results) root->onTouch(T::Down, count(calls, r));
    auto t = std::make_shared<Touch>(Value(1), TouchPoint{200, 150}, T::Down);
    EXPECT_EQ(root->handleTouch(t), c.handled);
    EXPECT_EQ(calls, int(c.results.size()));
  }
}

// With priority 5 the decoration is chosen at the shared point. It has no callbacks, so the touch
// ends there unhandled and is not passed on to the button. With touchable set to false it is left
// out of the choice, and the button gets press and release.
TEST_F(PanelTouch, DecorationAboveAButtonTakesTheTouchUnlessUntouchable) {
  for (bool untouchable : {false, true}) {
    Value deco = Value::record({{"id", "deco"}, {"size", pair(100, 100)}, {"priority", 5}});
    if (untouchable) deco.set("touchable", false);
    auto root = make(Value::record({{"children", Value::list({Value::record({{"id", "button"}, {"size", pair(100, 100)}}), deco})}}));
    root->show(layer);
    int presses = 0;
    root->find("button").first->onTouch(count(presses));
    auto t = std::make_shared<Touch>(Value(1), TouchPoint{200, 150}, T::Down);
    bool handled = root->handleTouch(t);
    EXPECT_EQ(handled, untouchable) << untouchable;
    t->update(T::Up, {200, 150});
    root->handleTouch(t);
    EXPECT_EQ(presses, untouchable ? 1 : 0);
  }
}

TEST_F(PanelTouch, TouchBlockLockAndClearTouch) {
  auto root = make(Value::record({{"size", pair(100, 100)}, {"flags", F::TouchBlock}}));
  root->show(layer);
  receive(root);
  auto t = std::make_shared<Touch>(Value(1), TouchPoint{200, 150}, T::Down);
  // No callback is set, so the TouchBlock flag alone makes the root report the touch as handled.
  EXPECT_TRUE(root->handleTouch(t));

  // A locked panel released inside takes the cancel path.
  auto button = make(Value::record({{"size", pair(100, 100)}}));
  button->show(layer);
  int ups = 0, cancels = 0;
  button->onTouch(T::Up, count(ups));
  button->onTouch(T::Cancel, count(cancels));
  button->lock(true);
  auto u = std::make_shared<Touch>(Value(2), TouchPoint{200, 150}, T::Down);
  // The press still goes to the locked panel; otherwise there would be nothing to cancel on
  // release.
  button->handleTouch(u);
  u->update(T::Up, {200, 150});
  button->handleTouch(u);
  EXPECT_EQ(ups, 0);
  EXPECT_EQ(cancels, 1);

  // clearTouch without a type leaves nothing; a type without callbacks changes nothing.
  button->clearTouch(T::Move);
  EXPECT_TRUE(button->hasTouchCallbacks(Value(int(T::Up))));
  button->clearTouch();
  EXPECT_FALSE(button->hasTouchCallbacks(Value(int(T::Up))));
  EXPECT_FALSE(button->hasTouchCallbacks(Value(int(T::Cancel))));
  {
    LogCapture logs;
    button->onTouch(std::string("slot"), count(ups));
    EXPECT_TRUE(logs.contains("Invalid call to panel:onTouch!"));
  }
}

TEST_F(PanelTouch, LabelFilterRefusesPanelsItDoesNotName) {
  auto root = overlapping();
  TouchInputService::instance().setFilterLabels(Value::list({"a"}));
  auto at = [&](double x) {
    return root->_findTouchable(std::make_shared<Touch>(Value(0), TouchPoint{x + W / 2.0, H / 2.0}, T::Down));
  };
  // x = -60 lies on a but not on b. At x = 60 both b and the root beneath it are refused, as
  // neither is named in the filter, so the result is null.
  EXPECT_EQ(at(-60), root->find("a").first);
  EXPECT_EQ(at(60), nullptr);
  touch(T::Down, 60, 0);
  EXPECT_EQ(root->getSelectedElement(), nullptr);
  touch(T::Up, 60, 0);
  // The service is one shared instance, so the filter is lifted before other touches go through
  // it.
  TouchInputService::instance().resetTouchRestrictions();
}

TEST_F(PanelTouch, HidingTheSelectedPanelCancelsItsTouch) {
  auto root = overlapping();
  auto b = root->find("b").first;
  int cancels = 0;
  bool sawNoTouch = false;
  // Hiding cancels with a null touch, so a Cancel callback must test the pointer before it uses
  // it.
  b->onTouch(T::Cancel, [&](const TouchPtr& t) {
    ++cancels;
    sawNoTouch = !t;
    return Value();
  });
  int ups = 0;
  b->onTouch(T::Up, count(ups));
  touch(T::Down, 60, 0);
  b->hide();
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(sawNoTouch);
  EXPECT_EQ(root->getSelectedElement(), nullptr);
  // The hide has already cleared the selection, so this release does not reach b and ups stays at
  // 0.
  touch(T::Up, 60, 0);
  EXPECT_EQ(ups, 0);
  // An untouchable or hidden root takes nothing.
  root->hide();
  auto t = std::make_shared<Touch>(Value(3), TouchPoint{200, 150}, T::Down);
  EXPECT_FALSE(root->handleTouch(t));
}

// Claims the hover by returning true and counts how often it was asked.
class HoverVisual : public Visual {
 public:
  bool onMouseMove(const TouchPtr&) override {
    ++hovers;
    return true;
  }
  int hovers = 0;
};

TEST_F(PanelTouch, HoverReachesTheVisualAndTheWheelThePanelUnderThePointer) {
  auto visual = std::make_shared<HoverVisual>();
  auto root = make(Value::record(
      {{"size", pair(200, 200)},
       {"children", Value::record({{"id", "v"}, {"size", pair(50, 50)}, {"visual", Value(visual)}})}}));
  root->show(layer);
  auto t = std::make_shared<Touch>(Value(0), TouchPoint{200, 150}, T::Move);
  EXPECT_TRUE(root->handleMouse(t));
  EXPECT_EQ(visual->hovers, 1);
  // x = 290 is 90 right of the origin: outside v, which ends at 25, but still on the root, which
  // was given no visual.
  auto away = std::make_shared<Touch>(Value(0), TouchPoint{210 + 80, 150}, T::Move);
  EXPECT_FALSE(root->handleMouse(away));
  auto wheel = std::make_shared<Touch>(Value(0), TouchPoint{200, 150}, T::WheelMove);
  // Neither panel has a wheel callback, so the wheel is reported as not handled.
  EXPECT_FALSE(root->handleTouch(wheel));
}

}  // namespace
}  // namespace kelmora::nui
