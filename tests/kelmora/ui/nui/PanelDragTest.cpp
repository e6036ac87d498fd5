// Drag and drop: pick, follow, targets and their callbacks, limits, bounds, direction, the drop
// tween, forced drags, and the dragged panel never landing inside its own subtree.
#include <gtest/gtest.h>

#include "kelmora/ui/nui/NuiTestSupport.h"

namespace kelmora::nui {
namespace {

using namespace nui::test;
using F = NUI::Flags;

class PanelDrag : public NuiFixture {
 protected:
  // A 400 × 300 root holding a home panel on the left (with the draggable at its centre) and a
  // drop target on the right.
  void build(int dragFlags = F::Draggable, Value targetExtra = Value()) {
    Value target = Value::record({{"id", "target"}, {"size", pair(100, 100)}, {"pos", pair(120, 0)}, {"flags", F::DragTarget}});
    if (targetExtra.isTable()) targetExtra.tablePtr()->forEach([&](const Value& k, const Value& v) { target.set(k, v); });
    root = make(Value::record(
        {{"id", "root"},
         {"size", pair(400, 300)},
         {"children",
          Value::list({Value::record({{"id", "home"},
                                      {"size", pair(100, 100)},
                                      {"pos", pair(-120, 0)},
                                      {"children", Value::record({{"id", "d"}, {"size", pair(20, 20)}, {"flags", dragFlags}})}}),
                       target})}}));
    root->show(layer);
    receive(root);
    home = root->find("home").first;
    d = root->find("d").first;
    targetPanel = root->find("target").first;
  }
  void logEvents(const PanelPtr& p, const std::string& name) {
    p->onDraggableEnter([this, name](const TouchPtr&) { events.push_back(name + ".enter"); });
    p->onDraggableLeave([this, name](const TouchPtr&) { events.push_back(name + ".leave"); });
    p->onDraggableAccept([this, name](const PanelPtr&, const PanelPtr&, const TouchPtr&) { events.push_back(name + ".accept"); });
    p->onDraggableRemove([this, name](const PanelPtr&, const TouchPtr&) { events.push_back(name + ".remove"); });
  }
  PanelPtr root, home, d, targetPanel;
  std::vector<std::string> events;
};

TEST_F(PanelDrag, ATapDropsThePanelBackIntoItsParentAndThenRunsItsUp) {
  build();
  int ups = 0, drops = 0;
  d->onTouch(T::Up, [&](const TouchPtr&) { ++ups; return Value(); });
  d->onDragDrop([&](const PanelPtr& p, const PanelPtr& t, const PanelPtr& old, const TouchPtr&) {
    ++drops;
    EXPECT_EQ(p, d);
    EXPECT_EQ(t, home);
    EXPECT_EQ(old, home);
  });
  tap(-120, 0);
  EXPECT_EQ(d->getParent(), home);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(ups, 1);
}

TEST_F(PanelDrag, DraggedOverATargetAndReleasedOutsideLandsInTheTarget) {
  build();
  logEvents(targetPanel, "target");
  logEvents(home, "home");
  int ups = 0;
  d->onTouch(T::Up, [&](const TouchPtr&) { ++ups; return Value(); });
  touch(T::Down, -120, 0);
  touch(T::Move, -60, 0);
  EXPECT_NEAR(loc(d).x, 60, 1e-6);  // follows the finger inside its parent
  EXPECT_NEAR(loc(d).y, 0, 1e-6);
  touch(T::Move, 120, 10);
  touch(T::Move, 0, 120);
  touch(T::Up, 0, 120);
  EXPECT_EQ(d->getParent(), targetPanel);
  EXPECT_TRUE(d->wasReparented());
  EXPECT_EQ(ups, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"home.remove", "target.enter", "target.leave", "target.accept"}));

  // The drop tween glides from the release point to the layout place in one second.
  EXPECT_TRUE(d->isDropTweening());
  platform::gfx::Vec2 start = loc(d);
  EXPECT_NEAR(start.x, 0 - 120, 1e-9);
  EXPECT_NEAR(start.y, 120, 1e-9);
  step();  // the updater's first frame hands over no time
  for (int i = 0; i < 60; ++i) step(1.0 / 60);
  EXPECT_FALSE(d->isDropTweening());
  EXPECT_NEAR(loc(d).x, 0, 1e-9);
  EXPECT_NEAR(loc(d).y, 0, 1e-9);
}

TEST_F(PanelDrag, DragTargetOnPointReturnsToTheParentWhenReleasedAway) {
  build(F::Draggable | F::DragTargetOnPoint);
  touch(T::Down, -120, 0);
  touch(T::Move, 120, 0);
  touch(T::Move, 0, 120);
  touch(T::Up, 0, 120);
  EXPECT_EQ(d->getParent(), home);
  for (int i = 0; i < 62; ++i) step(1.0 / 60);
  // Released over the target it lands there.
  touch(T::Down, -120, 0);
  touch(T::Move, 120, 0);
  touch(T::Up, 120, 0);
  EXPECT_EQ(d->getParent(), targetPanel);
}

TEST_F(PanelDrag, AFullTargetIsPassedOverAndTheDirectionFilterKeepsAnAxis) {
  build(F::Draggable, Value::record({{"draglimit", 1}, {"children", Value::record({{"size", pair(5, 5)}})}}));
  touch(T::Down, -120, 0);
  touch(T::Move, 120, 0);
  touch(T::Up, 120, 0);
  EXPECT_EQ(d->getParent(), home);

  auto horizontal = make(Value::record({{"size", pair(20, 20)}, {"flags", F::Draggable}, {"priority", 2}, {"dragdirection", NUI::Direction::Horizontal}}));
  home->add(horizontal);
  step();
  for (int i = 0; i < 61; ++i) step(1.0 / 60);  // the earlier drop's tween ends
  touch(T::Down, -120, 0);
  EXPECT_EQ(root->getSelectedElement(), horizontal);
  touch(T::Move, -100, 40);
  EXPECT_NEAR(loc(horizontal).x, 20, 1e-6);
  EXPECT_EQ(loc(horizontal).y, 0);
  touch(T::Up, -100, 40);
}

TEST_F(PanelDrag, TheDragBoundHoldsThePanelAndHidesTargetsBeyondIt) {
  build();
  d->setDragBound(home);
  touch(T::Down, -120, 0);
  touch(T::Move, 120, 0);
  // Clamped: the 20-wide panel stays inside the 100-wide home.
  EXPECT_NEAR(world(d).x, -120 + 40, 1e-6);
  touch(T::Up, 120, 0);
  EXPECT_EQ(d->getParent(), home);
}

TEST_F(PanelDrag, ADraggedPanelNeverLandsInItsOwnSubtree) {
  // A draggable that carries a drop target inside: over its own child the search finds nothing.
  root = make(Value::record(
      {{"size", pair(400, 300)},
       {"children", Value::record({{"id", "d"},
                                   {"size", pair(100, 100)},
                                   {"flags", F::Draggable},
                                   {"children", Value::record({{"id", "inner"}, {"size", pair(100, 100)}, {"flags", F::DragTarget}})}})}}));
  root->show(layer);
  receive(root);
  d = root->find("d").first;
  auto inner = root->find("inner").first;
  EXPECT_EQ(d->_getDragTarget(0, 0, false, d.get()), nullptr);
  // The inner target is the topmost panel: the root selects it, so drive the drag on d itself.
  auto t = std::make_shared<Touch>(Value(5), TouchPoint{200, 150}, T::Down);
  d->onTouchEnter(t);
  t->update(T::Move, {205, 150});
  d->onTouchMove(t);
  t->update(T::Up, {205, 150});
  d->onTouchRelease(t);
  EXPECT_EQ(d->getParent(), root);
  EXPECT_EQ(inner->getParent(), d);
}

TEST_F(PanelDrag, RemovingAPanelDuringItsTweenPutsItAtTheEnd) {
  build();
  touch(T::Down, -120, 0);
  touch(T::Move, 130, 10);
  touch(T::Up, 130, 10);
  ASSERT_TRUE(d->isDropTweening());
  step();
  step(0.25);
  EXPECT_NE(loc(d).x, 0);
  targetPanel->remove(d);
  EXPECT_FALSE(d->isDropTweening());
  EXPECT_EQ(loc(d), (platform::gfx::Vec2{0, 0}));
}

TEST_F(PanelDrag, ForceDragHandsTheRestOfTheTouchToANewPanel) {
  build();
  auto fresh = make(Value::record({{"size", pair(20, 20)}, {"flags", F::Draggable}}));
  touch(T::Down, -120, 0);
  auto t = TouchInputService::instance().getTouch(Value(0));
  fresh->forceDrag(home, t, targetPanel);
  EXPECT_EQ(fresh->getParent(), root);
  EXPECT_TRUE(fresh->isShowing());
  EXPECT_EQ(root->getSelectedElement(), fresh);
  EXPECT_NEAR(world(fresh).x, -120, 1e-6);
  touch(T::Move, 0, 120);
  touch(T::Up, 0, 120);
  EXPECT_EQ(fresh->getParent(), targetPanel);
}

}  // namespace
}  // namespace kelmora::nui

namespace kelmora::nui {
namespace {

TEST_F(PanelDrag, ATargetDestroyedDuringTheDragSendsThePanelHome) {
  build();
  touch(T::Down, -120, 0);
  touch(T::Move, 120, 0);
  targetPanel->destroy();
  touch(T::Move, 0, 120);
  touch(T::Up, 0, 120);
  EXPECT_EQ(d->getParent(), home);
  EXPECT_FALSE(d->isDragging());
}

}  // namespace
}  // namespace kelmora::nui

namespace kelmora::nui {
namespace {

TEST_F(PanelDrag, HidingTheDraggedPanelDropsItAndKeepsItHidden) {
  build();
  int drops = 0;
  d->onDragDrop([&](const PanelPtr&, const PanelPtr&, const PanelPtr&, const TouchPtr& t) {
    ++drops;
    EXPECT_FALSE(t);  // a forced cancel carries no touch
  });
  touch(T::Down, -120, 0);
  touch(T::Move, 120, 0);
  d->hide();
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(d->getParent(), targetPanel);
  EXPECT_FALSE(d->isShowing());
  EXPECT_FALSE(d->getLayer()->hasProp(d->getProp()));
  touch(T::Up, 120, 0);
  EXPECT_FALSE(d->isShowing());
  // Hidden directly, it stays hidden when its new parent shows again, until shown itself.
  targetPanel->hide();
  targetPanel->show();
  EXPECT_FALSE(d->isShowing());
  d->show();
  EXPECT_TRUE(d->isShowing());
}

}  // namespace
}  // namespace kelmora::nui
