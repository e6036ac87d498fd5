// The scrolling panel: program scrolls and their bounds, the velocity estimate, fling and bounce
// frame by frame, touches forwarded to children and cancelled by travel, out-of-bounds
// callbacks, size lock, anchor and the wheel.
#include <gtest/gtest.h>

#include <cmath>

#include "kelmora/ui/nui/NuiTestSupport.h"
#include "kelmora/ui/nui/panels/Scroll.h"

namespace kelmora::nui {
namespace {

using namespace nui::test;
using A = NUI::Align;
using D = NUI::Direction;

// Fixture with two ready-made vertical scrolls, both shown on the layer and registered for
// touches. Because they stay registered, a test that builds a second scroll first removes the old
// one from the touch service, so that a gesture reaches one scroll.
class ScrollF : public NuiFixture {
 protected:
  // A vertical scroll `h` high and 200 wide holding one block `contentH` high aligned to its top.
  std::shared_ptr<Scroll> tall(double h, double contentH, Value extra = Value()) {
    Value d = Value::record({{"type", "Scroll"}, {"direction", D::Vertical}, {"size", pair(200, h)},
                             {"children", Value::record({{"id", "content"}, {"align", A::Top}, {"size", pair(200, contentH)}})}});
    if (extra.isTable()) {
      // Copies just the keys listed here. A test that passes another option must add it to this
      // list, or the scroll is built without it and nothing complains.
      for (auto k : {"sizelock", "anchor", "noscrollcancel", "movecancel", "oobcancel", "oobelementcancel", "scaler"}) {
        if (!extra[k].isNil()) d.set(k, extra[k]);
      }
    }
    auto s = std::dynamic_pointer_cast<Scroll>(make(d));
    s->show(layer);
    receive(s);
    return s;
  }
  // A vertical 200 × 200 scroll over a Down list of ten 200 × 50 buttons, each counting its taps
  // and cancels.
  std::shared_ptr<Scroll> buttons(Value extra = Value()) {
    Value kids = Value::table();
    for (int i = 1; i <= 10; ++i) kids.append(Value::record({{"id", i}, {"size", pair(200, 50)}}));
    Value d = Value::record({{"type", "Scroll"}, {"direction", D::Vertical}, {"size", pair(200, 200)},
                             {"children", Value::record({{"type", "List"}, {"id", "list"}, {"flow", NUI::Flow::Down},
                                                         {"align", A::Top}, {"children", kids}})}});
    if (extra.isTable()) {
      for (auto k : {"noscrollcancel", "oobcancel", "oobelementcancel"}) {
        if (!extra[k].isNil()) d.set(k, extra[k]);
      }
    }
    auto s = std::dynamic_pointer_cast<Scroll>(make(d));
    s->show(layer);
    receive(s);
    for (int i = 1; i <= 10; ++i) {
      auto b = s->find(i).first;
      // `i` is captured by value, since the loop variable is gone by the time a touch arrives. The
      // counters live in the fixture, which outlasts the scroll.
      b->onTouch(int(T::Up), [this, i](const TouchPtr&) { ++taps[i]; return Value(); });
      b->onTouch(int(T::Cancel), [this, i](const TouchPtr&) { ++cancels[i]; return Value(); });
      b->onTouch(int(T::Down), [](const TouchPtr&) { return Value(); });
    }
    return s;
  }
  // The vertical offset: 0 at the start, growing towards the end of the content, negative when it
  // is pulled past the start.
  static double oy(const std::shared_ptr<Scroll>& s) { return s->getScrollPosition().second; }
  // Keyed by button id. Reading an id that was never counted gives 0, so tests can compare without
  // checking for the key.
  std::map<int, int> taps, cancels;
};

TEST_F(ScrollF, ScrollToCentresOrTopAlignsWithinTheContentsBounds) {
  // The window is 800 and the content 10000, so the largest offset is 9200. A target is centred by
  // taking off half the window: 5000 - 400 = 4600. Near the ends the result is held in range: 0 -
  // 400 becomes 0 and 10000 - 400 = 9600 becomes 9200. With skip, the number is used as the offset
  // itself.
  auto s = tall(800, 10000);
  struct Case {
    double y;
    bool skip;
    double expected;
  };
  for (auto c : std::vector<Case>{{5000, false, 4600}, {0, false, 0}, {10000, false, 9200}, {5000, true, 5000},
                                  {-50, false, 0}}) {
    s->scrollTo(0, c.y, std::nullopt, std::nullopt, c.skip);
    EXPECT_DOUBLE_EQ(oy(s), c.expected) << c.y;
  }
  // Unchanged offset: nothing.
  EXPECT_EQ(s->scrollTo(0, -10), nullptr);
  // Puts the content at a known offset, both for the progress check and as the starting point of
  // the timed scroll back to 0.
  s->scrollTo(0, 5000, std::nullopt, std::nullopt, true);
  EXPECT_DOUBLE_EQ(s->getScrollProgress(), 5000.0 / 9200);
  EXPECT_EQ(s->getMaxScroll(), (std::pair<double, double>{0, 9200}));
  // Timed: the content gets there over the frames.
  EXPECT_EQ(s->scrollTo(0, 0, 0.5), s);
  step(0.25);
  // Halfway through the time the content must still be on its way; the exact place depends on the
  // easing and is not checked.
  EXPECT_GT(oy(s), 0);
  for (int i = 0; i < 40; ++i) step();
  EXPECT_NEAR(oy(s), 0, 1e-9);
  // Nothing to scroll without children.
  auto empty = std::dynamic_pointer_cast<Scroll>(make(Value::record({{"type", "Scroll"}, {"size", pair(10, 10)}})));
  EXPECT_EQ(empty->scrollTo(5, 5), nullptr);
}

TEST_F(ScrollF, ContentThatFitsStaysAtTheStart) {
  auto s = tall(800, 800);
  // 600 - 400 = 200 would be a valid offset in longer content, but here the largest offset is 800
  // - 800 = 0.
  s->scrollTo(0, 600);
  EXPECT_DOUBLE_EQ(oy(s), 0);
  // Exactly as large as the window: progress 0, not a division by zero.
  EXPECT_EQ(s->getScrollProgress(), 0);
  // Pushes the content out of place by hand, past the scroll's own bounds, so that the frames
  // after it have something to draw back.
  s->getContent()->addLoc(0, 120);
  for (int i = 0; i < 200; ++i) step();
  EXPECT_NEAR(oy(s), 0, 1e-6);
}

TEST_F(ScrollF, VelocityWeighsEachMoveByTheTimeUntilTheNextOne) {
  auto s = tall(200, 2000);
  auto frames = [](int n) {
    for (int i = 0; i < n; ++i) step(0.02);
  };
  frames(1);  // the loop hands each frame the previous gap; steady frames make that moot
  touch(T::Down, 0, 0);
  frames(13);
  touch(T::Move, 0, 10);
  frames(1);
  touch(T::Move, 0, 20);
  frames(1);
  touch(T::Move, 0, 30);
  EXPECT_TRUE(s->isScrolling());
  // The clock runs from the Down: 13 + 1 + 1 frames of 0.02 make 0.30.
  EXPECT_NEAR(s->getTouchClock(), 0.30, 1e-9);
  touch(T::Up, 0, 30);
  EXPECT_FALSE(s->isScrolling());
  // Each move counts as distance × time until the next event × 10. The first two give 10 × 0.02 ×
  // 10 = 2 each; the third is followed by the Up in the same frame, so its time is 0 and it adds
  // nothing. The sum is 4.
  EXPECT_NEAR(s->getVelocity().second, 4, 1e-9);

  // A finger resting longer than the sample time: no fling.
  s->setVelocity(0, 0);
  frames(2);
  touch(T::Down, 0, 0);
  frames(1);
  touch(T::Move, 0, 10);
  // 15 × 0.02 = 0.30 pass without a move. If the rest were counted, the one move would give 10 ×
  // 0.30 × 10 = 30.
  frames(15);
  touch(T::Up, 0, 10);
  EXPECT_EQ(s->getVelocity().second, 0);

  // Walking back from the newest, an older move against the sum so far restarts that axis.
  frames(2);
  touch(T::Down, 0, 0);
  frames(2);
  touch(T::Move, 0, -20);
  frames(2);
  touch(T::Move, 0, 0);
  frames(2);
  touch(T::Up, 0, 0);
  // The newest move, 20 upwards, gives +8. The older one, 20 downwards, points the other way, so
  // the sum starts again from it alone: -8, not 0.
  EXPECT_NEAR(s->getVelocity().second, -20 * 0.04 * 10, 1e-9);
}

TEST_F(ScrollF, FlingDecaysPerSixtiethAndStopsBelowTheThreshold) {
  auto s = tall(200, 100000);
  step();
  // Starts far from both ends, so that the bounce cannot take part in the distance measured below.
  s->scrollTo(0, 50000);
  double start = oy(s);
  s->setVelocity(0, 30);
  // Each frame first multiplies the velocity by 0.9 and then moves by it: 27, then 24.3 and so on.
  // After 39 frames the velocity is 30 × 0.9^39 = 0.49 and the moves add up to 265.57. The 39th
  // still moves; the 40th finds the velocity below 0.5 and leaves the content where it is.
  for (int i = 0; i < 39; ++i) step(1.0 / 60);
  EXPECT_NEAR(oy(s) - start, 265.57, 0.01);
  EXPECT_LT(s->getVelocity().second, 0.5);
  EXPECT_NEAR(s->getVelocity().second, 0.49, 0.01);
  double after = oy(s);
  step(1.0 / 60);
  EXPECT_EQ(oy(s), after);
}

TEST_F(ScrollF, BounceDrawsTheContentBackInside) {
  auto s = tall(200, 1000);
  step();
  // Pulled 60 past the start: each frame removes a sixth of the overshoot.
  s->getContent()->setLoc(0, -60);
  step(1.0 / 60);
  EXPECT_NEAR(oy(s), -50, 1e-9);
  // The overshoot shrinks by a fraction and not by a fixed step, so it comes ever closer to 0;
  // hence the tolerance.
  for (int i = 0; i < 300; ++i) step(1.0 / 60);
  EXPECT_NEAR(oy(s), 0, 1e-6);
  // Past the end (max 800).
  s->getContent()->setLoc(0, 860);
  step(1.0 / 60);
  // 860 is 60 beyond the end at 1000 - 200 = 800, and a sixth of that is 10.
  EXPECT_NEAR(oy(s), 850, 1e-9);
}

TEST_F(ScrollF, TravelBeyondMoveCancelCancelsTheChildsTouch) {
  struct Case {
    double travel;
    bool noScrollCancel;
    int cancels, taps;
  };
  // The limit is exclusive: 10 of travel still taps, 11 cancels. With noscrollcancel the child
  // keeps its touch and taps, yet the scroll still marks the move as cancelled. All three releases
  // are at 90 or 91, inside the button's original span, so the lost tap is due to travel and not
  // to leaving the button.
  for (auto c : std::vector<Case>{{10, false, 0, 1}, {11, false, 1, 0}, {11, true, 0, 1}}) {
    taps.clear();
    cancels.clear();
    auto s = buttons(c.noScrollCancel ? Value::record({{"noscrollcancel", true}}) : Value());
    // Button 1 spans 50..100 at the top of the window.
    touch(T::Down, 0, 80);
    EXPECT_EQ(s->getSelectedChild(), s->find(1).first);
    touch(T::Move, 0, 80 + c.travel);
    touch(T::Up, 0, 80 + c.travel);
    EXPECT_EQ(cancels[1], c.cancels) << c.travel << c.noScrollCancel;
    EXPECT_EQ(taps[1], c.taps) << c.travel << c.noScrollCancel;
    EXPECT_EQ(s->isMoveCancelled(), c.travel > 10);
    // Every row builds its own scroll at the same place, so the old one has to go, or it would
    // receive the next row's touches too.
    s->destroy();
    TouchInputService::instance().removeTouchReceiver(s);
  }
}

TEST_F(ScrollF, ATapWhereNothingIsTouchableRunsNoSelectRelease) {
  auto s = tall(200, 1000);
  s->find("content").first->lock(false);
  auto plain = std::dynamic_pointer_cast<Scroll>(make(Value::record(
      {{"type", "Scroll"}, {"direction", D::Vertical}, {"size", pair(200, 200)},
       {"children", Value::record({{"touchable", false}, {"align", A::Top}, {"size", pair(200, 1000)}})}})));
  // Takes the first scroll out of the touch service before the second one, whose content is not
  // touchable, is registered at the same spot.
  TouchInputService::instance().removeTouchReceiver(s);
  s->destroy();
  s = plain;
  s->show(layer);
  receive(s);
  int n = 0;
  s->onTouchKey(Scroll::TOUCH::NoSelectRelease(), [&](const TouchPtr&) { ++n; return Value(); });
  tap(0, 0);
  EXPECT_EQ(n, 1);
  touch(T::Down, 0, 0);
  touch(T::Move, 0, 30);
  touch(T::Up, 0, 30);
  // 30 of travel makes the gesture a scroll and not a tap, so the count stays at 1.
  EXPECT_EQ(n, 1);
}

TEST_F(ScrollF, SidewaysTravelOutOfTheItemCallsCancelScroll) {
  // The buttons are 200 wide and centred, so their edges lie at x = -100 and 100; travel counts as
  // outside from beyond those.
  auto s = buttons(Value::record({{"oobcancel", D::Horizontal}, {"oobelementcancel", D::Horizontal}}));
  std::vector<PanelPtr> got;
  s->onCancelScroll([&](const TouchPtr&, const PanelPtr& element) { got.push_back(element); });
  touch(T::Down, 0, 80);
  touch(T::Move, 50, 85);
  EXPECT_TRUE(got.empty());  // the first move only picks the touched element
  touch(T::Move, 100, 90);   // on the edge: inside
  EXPECT_TRUE(got.empty());
  touch(T::Move, 101, 95);
  // Must stop the test when the list is empty, because the next line reads its first entry.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], s->find(1).first);
  EXPECT_NEAR(oy(s), 15, 1e-9);  // the content still follows the finger vertically
  touch(T::Up, 101, 95);
}

TEST_F(ScrollF, SizeLockAndAnchorHoldTheContent) {
  auto locked = tall(800, 500, Value::record({{"sizelock", true}}));
  touch(T::Down, 0, 0);
  // The content is 500 high in a window of 800. With the lock, even a drag of 40 does not move it.
  touch(T::Move, 0, 40);
  EXPECT_EQ(oy(locked), 0);
  touch(T::Up, 0, 40);
  // Without this the locked scroll would still receive the touches meant for the anchored one
  // below.
  TouchInputService::instance().removeTouchReceiver(locked);

  auto anchored = tall(200, 1000, Value::record({{"anchor", true}}));
  touch(T::Down, 0, 0);
  touch(T::Move, 0, 40);
  touch(T::Up, 0, 40);
  EXPECT_EQ(oy(anchored), 0);
  anchored->getContent()->setLoc(0, -60);
  step();
  EXPECT_EQ(oy(anchored), -60);  // no bounce
  // The anchor stops drags and the bounce, but a scroll asked for by the program still goes
  // through.
  anchored->scrollTo(0, 500, std::nullopt, std::nullopt, true);
  EXPECT_EQ(oy(anchored), 500);
  anchored->setAnchor(Value());
  EXPECT_TRUE(anchored->getAnchor().isNil());
}

TEST_F(ScrollF, WheelStepsScrollTowardsTheEnd) {
  auto s = tall(200, 1000);
  s->addWheelScroll(25);
  // Gives the wheel's movement time to run out before the total of 78.125 is checked.
  for (int i = 0; i < 20; ++i) step();
  // One fresh sample: 25 × 0.5 / 4 × 25.
  EXPECT_NEAR(oy(s), 25 * 0.5 / 4 * 25, 1e-6);
}

TEST_F(ScrollF, NestedScrollsEachFollowTheirOwnAxis) {
  Value inner = Value::record({{"type", "Scroll"}, {"id", "inner"}, {"direction", D::Horizontal}, {"size", pair(200, 100)},
                               {"children", Value::record({{"size", pair(1000, 100)}, {"align", A::Left}})}});
  auto outer = std::dynamic_pointer_cast<Scroll>(make(Value::record(
      {{"type", "Scroll"}, {"direction", D::Vertical}, {"noscrollcancel", true}, {"size", pair(200, 200)},
       {"children", Value::record({{"type", "List"}, {"flow", NUI::Flow::Down}, {"align", A::Top},
                                   {"children", Value::list({inner, Value::record({{"size", pair(200, 800)}})})}})}})));
  outer->show(layer);
  receive(outer);
  auto in = std::dynamic_pointer_cast<Scroll>(outer->find("inner").first);
  // The inner scroll fills the upper half of the window, y from 0 to 100, so this touch lands on
  // it. The outer one has noscrollcancel, so the inner scroll keeps the touch although the move
  // travels more than 10.
  touch(T::Down, 0, 50);
  EXPECT_EQ(outer->getSelectedChild(), in);
  touch(T::Move, -30, 70);
  // One diagonal move is split between the two: the outer scroll takes the 20 upwards, the inner
  // one the 30 to the left, and neither moves along the other's axis.
  EXPECT_DOUBLE_EQ(outer->getScrollPosition().second, 20);
  EXPECT_DOUBLE_EQ(outer->getScrollPosition().first, 0);
  EXPECT_DOUBLE_EQ(in->getScrollPosition().first, -30);
  EXPECT_DOUBLE_EQ(in->getScrollPosition().second, 0);
  touch(T::Up, -30, 70);
}

TEST_F(ScrollF, MoveCancelFollowsTheScalerAndDestroyDropsTheContent) {
  auto s = tall(200, 1000, Value::record({{"scaler", "ui"}}));
  // Box 400 high now; 15 of travel stays under the scaled 20.
  auto child = s->find("content").first;
  int cancelled = 0;
  child->onTouch(int(T::Cancel), [&](const TouchPtr&) { ++cancelled; return Value(); });
  touch(T::Down, 0, 0);
  touch(T::Move, 0, 15);
  EXPECT_EQ(cancelled, 0);
  touch(T::Move, 0, 21);
  EXPECT_EQ(cancelled, 1);
  touch(T::Up, 0, 21);
  s->destroy();
  EXPECT_EQ(s->getContent(), nullptr);
  EXPECT_TRUE(child->isDestroyedPanel());
  EXPECT_EQ(s->scrollTo(0, 10), nullptr);
  // There is no value to check: a frame that arrives after destroy() must simply pass without
  // using the dropped content.
  s->update(1.0 / 60);
}

}  // namespace
}  // namespace kelmora::nui
