#include "kelmora/ui/elements/Scroll.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kelmora/ui/UIFactory.h"
#include "kelmora/ui/UiTestSupport.h"
#include "kelmora/ui/elements/Image.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"

namespace kelmora::ui {
namespace {

// A child that records the touches offered to it and takes them.
class Recorder : public UIElement {
 public:
  std::vector<int> types;
  bool handleTouch(const TouchPtr& touch) override {
    types.push_back(touch->getTouchType());
    return true;
  }
};

UIElementPtr box(double w, double h) {
  auto e = std::make_shared<Recorder>();
  e->setSize(w, h);
  return e;
}

class ScrollTest : public test::UiTest {
 protected:
  // The scroll sits at the window's top-left corner: window pixels x 0..w, y 0..h.
  std::shared_ptr<Scroll> make(const char* description, int children, double length) {
    auto s = std::dynamic_pointer_cast<Scroll>(UIFactory().createUI(json(description)));
    EXPECT_TRUE(s);
    for (int i = 0; i < children; ++i)
      s->addElement(s->getType() == Scroll::TYPE::VERTICAL ? box(s->getWidth(), length) : box(length, s->getHeight()));
    s->show(layer);
    return s;
  }
  // What an owner does with each touch event: clear the handled mark and offer it to the scroll.
  bool send(const std::shared_ptr<Scroll>& s, const TouchPtr& t, int type, double x, double y) {
    t->update(type, {x, y});
    t->setHandled(false);
    const bool taken = s->handleTouch(t);
    if (type == Touch::TYPE::Up || type == Touch::TYPE::Cancel) t->setDismissed(true);
    return taken;
  }
  // Down at `from`, then one move per frame through `moves` (horizontal offsets from the start).
  TouchPtr drag(const std::shared_ptr<Scroll>& s, platform::gfx::Vec2 from, const std::vector<platform::gfx::Vec2>& moves) {
    auto t = touchAt(from.x, from.y);
    EXPECT_TRUE(send(s, t, Touch::TYPE::Down, from.x, from.y));
    frame();
    for (const auto& m : moves) {
      send(s, t, Touch::TYPE::Move, from.x + m.x, from.y + m.y);
      frame();
    }
    return t;
  }
  void release(const std::shared_ptr<Scroll>& s, const TouchPtr& t) {
    send(s, t, Touch::TYPE::Up, t->getScreenPosition().x, t->getScreenPosition().y);
    frame();
  }
  static constexpr const char* kRow = R"({"typeId": "scroll", "size": [100, 50]})";
};

TEST_F(ScrollTest, LaysChildrenOutAlongTheAxis) {
  auto row = make(R"({"typeId": "SCROLL", "size": [100, 50], "space_between_items": 10})", 3, 40);
  EXPECT_EQ(row->getType(), Scroll::TYPE::HORIZONTAL);
  EXPECT_EQ(row->getContentSize().x, 140);
  EXPECT_EQ(row->getElements()[1]->getPosition(), (platform::gfx::Vec2{50, 0}));
  EXPECT_EQ(row->getElements()[2]->getPosition(), (platform::gfx::Vec2{100, 0}));
  EXPECT_EQ(row->getElements()[0]->getProps()[0]->getScissorRect(), row->getScissorRect());

  auto centred = make(R"({"typeId": "scroll", "size": [100, 50], "centerElements": true, "clipping": false})", 2, 20);
  EXPECT_EQ(centred->getElements()[0]->getPosition().x, 30);
  EXPECT_EQ(centred->getElements()[1]->getPosition().x, 50);
  EXPECT_FALSE(centred->getElements()[0]->getProps()[0]->getScissorRect());

  auto column = make(R"({"typeId": "scroll", "size": [100, 50], "orientation": "VerTical", "reorderable": false})", 5, 20);
  EXPECT_EQ(column->getType(), Scroll::TYPE::VERTICAL);
  EXPECT_EQ(column->getContentSize().y, 100);
  // Top-left positions inside the 50 high view: the second child's top is 20 down.
  EXPECT_EQ(column->getElements()[1]->getPosition(), (platform::gfx::Vec2{0, 10}));
  EXPECT_EQ(column->contentLocation(), 0) << "children added before the show set no starting position";
  // The first child added after a show does: not snapping to the end, a vertical scroll starts
  // at (0, −edge).
  column->addElement(box(100, 20));
  EXPECT_EQ(column->contentLocation(), 70);

  for (const char* other : {R"({"typeId": "scroll", "orientation": "diagonal"})", R"({"typeId": "scroll"})"})
    EXPECT_EQ(std::dynamic_pointer_cast<Scroll>(UIFactory().createUI(json(other)))->getType(), Scroll::TYPE::HORIZONTAL);
}

TEST_F(ScrollTest, DragScrollsAndOnlyShortReleasesReachTheChildren) {
  struct Case {
    double moveTo;
    bool selects;
  };
  for (const Case c : {Case{-70, false}, Case{-50, true}, Case{-10, true}}) {
    auto s = make(kRow, 5, 40);
    auto t = drag(s, {80, 25}, {{c.moveTo, 0}});
    const double expected = std::abs(c.moveTo) > Scroll::DELTA_START_SCROLL ? c.moveTo : 0;
    EXPECT_EQ(s->contentLocation(), expected) << c.moveTo;
    // The child under the finger at the release.
    auto under = std::static_pointer_cast<Recorder>(s->getElements()[0]);
    const double fingerX = 80 + c.moveTo - s->contentLocation();
    auto target = std::static_pointer_cast<Recorder>(s->getElements()[static_cast<std::size_t>(fingerX / 40)]);
    release(s, t);
    EXPECT_EQ(!target->types.empty(), c.selects) << c.moveTo;
    (void)under;
  }
}

TEST_F(ScrollTest, AScrollThatIsNotScrollableConsumesAllButReleases) {
  auto s = make(kRow, 2, 40);
  s->setScrollable(false);
  auto t = touchAt(150, 90);
  EXPECT_TRUE(send(s, t, Touch::TYPE::Down, 150, 90)) << "even outside the scroll";
  EXPECT_TRUE(send(s, t, Touch::TYPE::Move, 10, 10));
  EXPECT_TRUE(send(s, t, Touch::TYPE::Up, 50, 25));
  auto second = std::static_pointer_cast<Recorder>(s->getElements()[1]);
  EXPECT_EQ(second->types, std::vector<int>{Touch::TYPE::Up});
  EXPECT_TRUE(std::static_pointer_cast<Recorder>(s->getElements()[0])->types.empty());
}

TEST_F(ScrollTest, InertiaStartsOnlyAboveTheSpeedThreshold) {
  struct Case {
    double pxPerFrame;
    bool flings;
  };
  for (const Case c : {Case{-1, false}, Case{-2, true}}) {
    auto s = make(kRow, 10, 40);
    s->scrollToPosition({100, 0});  // room on both sides: c = −100
    std::vector<platform::gfx::Vec2> moves{{-25, 0}};
    for (int i = 1; i <= 6; ++i) moves.push_back({-25 + c.pxPerFrame * i, 0});
    auto t = drag(s, {50, 25}, moves);
    release(s, t);
    // Mean speed 60 × |px| per second, over the sample count: 12 stays, 24 (worn off by one
    // inertia step already) flings.
    EXPECT_EQ(std::abs(s->getVelocity()) > Scroll::VELOCITY_EPSILON, c.flings) << s->getVelocity();
    const double atRelease = s->contentLocation();
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(s->contentLocation() < atRelease, c.flings) << c.pxPerFrame;
  }
}

TEST_F(ScrollTest, SamplesTakenWithinOneFrameGiveNoSpeed) {
  auto s = make(kRow, 10, 40);
  s->scrollToPosition({100, 0});
  auto t = touchAt(50, 25);
  send(s, t, Touch::TYPE::Down, 50, 25);
  Engine::get().step(0);
  for (double x : {20.0, 0.0, -20.0}) {
    send(s, t, Touch::TYPE::Move, x, 25);
    Engine::get().step(0);
  }
  EXPECT_EQ(s->contentLocation(), -170);
  send(s, t, Touch::TYPE::Up, -20, 25);
  frame();
  EXPECT_EQ(s->getVelocity(), 0);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_TRUE(std::isfinite(s->contentLocation()));
  EXPECT_EQ(s->contentLocation(), -170);
}

TEST_F(ScrollTest, StepsOutOfBoundsAreSlowedAndTheBounceLandsInBounds) {
  auto s = make(kRow, 5, 40);
  // From the left end, 30 to the right (in bounds before the step), then 10 more (out of bounds).
  auto t = drag(s, {20, 25}, {{30, 0}, {40, 0}});
  EXPECT_DOUBLE_EQ(s->contentLocation(), 30 + 10 * 0.4);
  release(s, t);
  for (int i = 0; i < 300 && s->inertiaRunning(); ++i) frame();
  EXPECT_FALSE(s->inertiaRunning());
  EXPECT_EQ(s->contentLocation(), 0);
  EXPECT_FALSE(s->isOutOfBounds());
}

TEST_F(ScrollTest, BounceEndsAlsoForContentShorterThanTheView) {
  struct Case {
    const char* description;
    platform::gfx::Vec2 move;
    double rest;
  };
  const Case cases[] = {
      {R"({"typeId": "scroll", "size": [100, 50]})", {-30, 0}, 0},
      {R"({"typeId": "scroll", "size": [100, 50]})", {30, 0}, 0},
      {R"({"typeId": "scroll", "size": [100, 50], "orientation": "vertical"})", {0, 30}, 0},
      {R"({"typeId": "scroll", "size": [100, 50], "orientation": "vertical"})", {0, -30}, 0},
      // Two 10 high children: the content's bottom rests on the view's bottom at c = −30.
      {R"({"typeId": "scroll", "size": [100, 50], "orientation": "vertical", "alignToBottom": true})", {0, 60}, -30},
      {R"({"typeId": "scroll", "size": [100, 50], "orientation": "vertical", "alignToBottom": true})", {0, -30}, 0},
  };
  for (const auto& c : cases) {
    auto s = make(c.description, 2, std::string(c.description).find("vertical") != std::string::npos ? 10 : 40);
    auto t = drag(s, {50, 25}, {c.move});
    EXPECT_NE(s->contentLocation(), c.rest) << c.description;
    release(s, t);
    for (int i = 0; i < 300 && s->inertiaRunning(); ++i) frame();
    EXPECT_FALSE(s->inertiaRunning()) << c.description;
    EXPECT_EQ(s->contentLocation(), c.rest) << c.description;
  }
}

TEST_F(ScrollTest, HoldingThenDraggingReordersAndLockedChildrenGoLast) {
  auto s = make(R"({"typeId": "scroll", "size": [200, 50], "reorderable": true})", 0, 0);
  std::vector<UIElementPtr> kids;
  for (int i = 0; i < 4; ++i) {
    auto k = UIFactory().createUI(json(i == 0 ? R"({"typeId": "container", "size": [40, 50], "reorderLock": true})"
                                             : R"({"typeId": "container", "size": [40, 50]})"));
    k->setId(i);
    s->addElement(k);
    kids.push_back(k);
  }
  std::vector<UIElementPtr> reordered;
  s->onReorderDone = [&](const std::vector<UIElementPtr>& order) { reordered = order; };
  // Hold the second child (x 40..80) past the enable time, then drag it right past the third.
  auto t = touchAt(60, 25);
  send(s, t, Touch::TYPE::Down, 60, 25);
  for (int i = 0; i < 12; ++i) frame();
  send(s, t, Touch::TYPE::Move, 65, 25);
  frame();
  EXPECT_TRUE(s->isReordering());
  EXPECT_FALSE(s->isScrolling());
  // Another finger is ignored while reordering.
  auto other = touchAt(10, 10, Touch::TYPE::Down, 1);
  EXPECT_FALSE(s->handleTouch(other));
  send(s, t, Touch::TYPE::Move, 110, 25);
  frame();
  release(s, t);
  ASSERT_EQ(reordered.size(), 4u);
  std::vector<int> ids;
  for (const auto& e : reordered) ids.push_back(e->getId().asInt());
  EXPECT_EQ(ids, (std::vector<int>{2, 1, 3, 0}));
  EXPECT_EQ(s->contentLocation(), 0) << "reordering does not scroll";
}

TEST_F(ScrollTest, QuickMovesScrollInsteadOfReordering) {
  auto s = make(R"({"typeId": "scroll", "size": [100, 50], "reorderable": true})", 5, 40);
  auto t = drag(s, {80, 25}, {{-30, 0}});
  for (int i = 0; i < 12; ++i) {
    send(s, t, Touch::TYPE::Move, 50 - i, 25);
    frame();
  }
  EXPECT_TRUE(s->isScrolling());
  EXPECT_FALSE(s->isReordering());
}

TEST_F(ScrollTest, DraggingAcrossTheAxisDragsAChildOut) {
  auto s = make(kRow, 5, 40);
  int calls = 0;
  UIElementPtr dragged;
  s->onStartDraggingOut = [&](Scroll&, const TouchPtr&, const UIElementPtr& e) {
    ++calls;
    dragged = e;
  };
  auto t = drag(s, {55, 25}, {{-30, 0}, {-30, 40}});
  EXPECT_TRUE(s->isScrolling()) << "40 across is not yet a drag out";
  EXPECT_EQ(calls, 0);
  send(s, t, Touch::TYPE::Move, 20, 95);
  frame();
  EXPECT_FALSE(s->isScrolling());
  EXPECT_EQ(calls, 1);
  // The child under the start position: content x 55 + 30.
  EXPECT_EQ(dragged, s->getElements()[2]);
  send(s, t, Touch::TYPE::Move, 0, 99);
  frame();
  EXPECT_EQ(calls, 1);
  // The frame that turned the drag out on still scrolled; none after it does.
  EXPECT_NEAR(s->contentLocation(), -35, 1e-9);
}

// Ten items 40 wide; every element it hands out is remembered.
class TenItems : public ListDataAdapter {
 public:
  TenItems() { count = 10; }
  double getOverallElementSize() const override { return 400; }
  UIElementPtr getElement(int id) override {
    auto e = box(40, 50);
    e->setId(id);
    ++made;
    return e;
  }
  UIElementPtr dismissElement(std::optional<int> item) override {
    ++dismissed;
    auto s = getScroller();
    for (const auto& e : s->getElements())
      if (e->scrollOrder == item) return e;
    return nullptr;
  }
  int made = 0;
  int dismissed = 0;
};

TEST_F(ScrollTest, ADataSourceFillsOnlyTheView) {
  auto s = make(kRow, 0, 0);
  auto source = std::make_shared<TenItems>();
  s->setAdapter(source);
  s->hide();
  s->show(layer);
  ASSERT_EQ(s->getElementsCount(), 3u);
  EXPECT_EQ(s->getElements()[2]->scrollOrder, 3);
  EXPECT_EQ(s->getContentSize().x, 400);
  s->scrollToPosition({100, 0});
  EXPECT_EQ(s->contentLocation(), -100);
  std::vector<int> orders;
  for (const auto& e : s->getElements()) orders.push_back(*e->scrollOrder);
  // One step removes at most one element at each end: item 1 has gone, item 2 goes next.
  EXPECT_EQ(orders.front(), 2);
  EXPECT_EQ(orders.back(), 5);
  s->scrollToPosition({-99, 0});
  orders.clear();
  for (const auto& e : s->getElements()) orders.push_back(*e->scrollOrder);
  EXPECT_EQ(orders, (std::vector<int>{3, 4, 5, 6}));
  EXPECT_GT(source->dismissed, 0);
  // A data change refills from the first item.
  source->reportChange();
  EXPECT_EQ(s->contentLocation(), 0);
  EXPECT_EQ(s->getElements().front()->scrollOrder, 1);
  s->hide();
  EXPECT_EQ(s->getElementsCount(), 0u);
}

}  // namespace
}  // namespace kelmora::ui

namespace kelmora::ui {
namespace {

// On a headless frame: the view clips its children, and scrolling moves what shows.
TEST_F(ScrollTest, TheViewClipsItsChildrenOnAFrame) {
  bundle.image("red.png", 4, 4, [](int, int) { return kelmora::test::Rgba8{255, 0, 0, 255}; });
  bundle.image("green.png", 4, 4, [](int, int) { return kelmora::test::Rgba8{0, 255, 0, 255}; });
  auto s = make(kRow, 0, 0);
  for (const char* name : {"red.png", "green.png", "red.png"}) {
    auto image = std::make_shared<Image>();
    image->setSize(80, 50);
    image->setTexture(name);
    s->addElement(image);
  }
  platform::gfx::Stage::instance().setRenderTable({layer});
  auto pixel = [&](int wx, int wy) {
    platform::gfx::Stage::instance().render();
    platform::gfx::Image img = platform::gfx::Window::get().capture();
    return img.at(wx + 100, 49 - wy);
  };
  // The view covers world x −100..0 and y 0..50: the first image and a part of the second.
  EXPECT_NEAR(pixel(-90, 25).r, 1, 0.02);
  EXPECT_NEAR(pixel(-10, 25).g, 1, 0.02);
  EXPECT_NEAR(pixel(30, 25).g, 0, 0.02) << "the rest of the second image is clipped";
  s->scrollToPosition({80, 0});
  EXPECT_NEAR(pixel(-90, 25).g, 1, 0.02);
  EXPECT_NEAR(pixel(-10, 25).r, 1, 0.02);
}

}  // namespace
}  // namespace kelmora::ui
