/*
 * Checks the behaviour of the base element: placement, flags, layer membership, depth, search,
 * touches, glides, colour, clipping and debug outline. Trees come from JSON through the factory or
 * from the container helper, and most are then shown on the fixture's layer. Positions are given
 * from the parent's top left with y downwards, while getPosition returns the bottom left corner
 * with y upwards, so y becomes parent height - y - own height. Clicks and glides advance with
 * frame, so their results are read after stepping time.
 */
#include "kelmora/ui/elements/UIElement.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kelmora/ui/UIFactory.h"
#include "kelmora/ui/UiTestSupport.h"
#include "kelmora/ui/elements/Image.h"
#include "support/LogCapture.h"

namespace kelmora::ui {
namespace {

using test::UiTest;
using UIElementTest = UiTest;

// Builds an element without the factory. x and y are Values so that a test can pass either numbers
// or words such as "center".
UIElementPtr container(double w, double h, Value x = 0, Value y = 0) {
  auto e = std::make_shared<UIElement>();
  e->setSize(w, h);
  e->setPosition(std::move(x), std::move(y));
  return e;
}

TEST_F(UIElementTest, WindowSizedContainerAndCentredChildPlaceTheirCorners) {
  auto root = UIFactory().createUI(json(R"({"typeId": "container", "size": [200, 100], "position": ["center", "center"],
      "children": [{"typeId": "CONTAINER", "position": ["center", "center"]},
                   {"typeId": "Container", "size": [20, 10], "position": ["right", "bottom"]},
                   {"typeId": "container", "size": [20, 10], "position": [30, 40]}]})"));
  ASSERT_TRUE(root);
  // The window's origin is its centre, so a centred 200 by 100 element has its corner at (-100,
  // -50).
  EXPECT_EQ(root->getPosition(), (platform::gfx::Vec2{-100, -50}));
  ASSERT_EQ(root->getElementsCount(), 3u);
  const auto& kids = root->getElements();
  // This child has no size, so centring puts its corner at (100, 50) in the parent, which is the
  // window's origin.
  EXPECT_EQ(kids[0]->getWorldPosition(), (platform::gfx::Vec2{0, 0}));
  EXPECT_EQ(kids[1]->getPosition(), (platform::gfx::Vec2{180, 0}));
  // 40 down from the top of a 100 high parent, 10 high: bottom edge at 50.
  EXPECT_EQ(kids[2]->getPosition(), (platform::gfx::Vec2{30, 50}));
  EXPECT_EQ(kids[2]->getWorldPosition(), (platform::gfx::Vec2{-70, 0}));
}

TEST_F(UIElementTest, PositionWordsAreKeptAndResolvedAgainAtEveryRefresh) {
  auto parent = container(100, 50);
  auto child = container(10, 10, "center", "center");
  // Built before it is added: resolved against the window first.
  EXPECT_EQ(child->getPosition(), (platform::gfx::Vec2{95 - 100, 50 - 45 - 10}));
  parent->addElement(child);
  // Adding the child resolves the words again, now against the parent: (100 - 10) / 2 = 45 and (50
  // - 10) / 2 = 20.
  EXPECT_EQ(child->getPosition(), (platform::gfx::Vec2{45, 20}));
  parent->setSize(60, 30);
  EXPECT_EQ(child->getPosition(), (platform::gfx::Vec2{45, 20})) << "the parent's size change alone refreshes no child";
  // The size is the same as before; the call is made for the refresh it causes. Against the 60 by
  // 30 parent the words now give 25 and 10.
  child->setSize(10, 10);
  EXPECT_EQ(child->getPosition(), (platform::gfx::Vec2{25, 10}));
  EXPECT_EQ(child->getRecordedPosition().first, Value("center"));
  // Any other word is no position.
  child->setPosition("middle", 5);
  // The unknown word counts as 0 for x, while y is still resolved: 30 - 5 - 10 = 15.
  EXPECT_EQ(child->getPosition(), (platform::gfx::Vec2{0, 15}));
}

TEST_F(UIElementTest, FlagKeysOnlySwitchFlagsOn) {
  auto e = UIFactory().createUI(json(R"({"typeId": "container", "visible": false, "touchable": false,
                                         "disabled": true, "reorderLock": true})"));
  ASSERT_TRUE(e);
  // A false "visible" is ignored, so the element keeps its visible default. Code that wants it
  // hidden calls setVisible(false), as the show test does.
  EXPECT_TRUE(e->isVisible());
  EXPECT_FALSE(e->isTouchable());
  EXPECT_TRUE(e->isDisabled());
  EXPECT_TRUE(e->isReorderLocked());
}

TEST_F(UIElementTest, FactoryMatchesTypesWithoutCaseAndSkipsUnknownChildren) {
  UIFactory factory(layer);
  for (const char* type : {"container", "CONTAINER", "Container", "image", "LIST"}) {
    auto e = factory.createUIById(Value(type));
    ASSERT_TRUE(e) << type;
    // Elements take over the layer the factory was built with, so they can be shown without naming
    // one.
    EXPECT_EQ(e->getLayer(), layer);
  }
  // An unknown type and an empty Value both give a null pointer, which callers have to check for.
  EXPECT_FALSE(factory.createUIById(Value("button")));
  EXPECT_FALSE(factory.createUIById(Value()));
  EXPECT_TRUE(factory.createUIById(Value("image"))->isInstanceOf(Image::staticClass()));
  // Created before the tree is built, since the line it looks for is logged during the build.
  kelmora::test::LogCapture logs;
  auto root = factory.createUI(json(R"({"typeId": "container", "children": [{"typeId": "nothing"}, {"typeId": "list"}]})"));
  ASSERT_TRUE(root);
  // The unknown child is left out and the list after it is still added, so one bad entry does not
  // cost the whole tree.
  ASSERT_EQ(root->getElementsCount(), 1u);
  EXPECT_TRUE(logs.contains("Created UI element of type \"list\": "));
  EXPECT_FALSE(factory.createUI(json(R"({"typeId": "nothing"})")));
}

TEST_F(UIElementTest, ShowAndHidePutThePropsOnAndOffTheLayer) {
  auto root = container(100, 100);
  auto shown = container(10, 10);
  auto hidden = container(10, 10);
  hidden->setVisible(false);
  root->addElement(shown);
  root->addElement(hidden);
  root->show();
  EXPECT_FALSE(root->isShowing()) << "no layer given or recorded";
  root->show(layer);
  EXPECT_TRUE(root->isShowing());
  EXPECT_TRUE(layer->hasProp(root->_transformation));
  EXPECT_TRUE(layer->hasProp(root->getProps()[0]));
  EXPECT_TRUE(shown->isShowing());
  EXPECT_FALSE(hidden->isShowing());
  // A child added to a showing parent shows at once.
  auto late = container(5, 5);
  root->addElement(late);
  EXPECT_TRUE(late->isShowing());
  root->hide();
  EXPECT_FALSE(root->isShowing());
  EXPECT_FALSE(shown->isShowing());
  EXPECT_FALSE(layer->hasProp(root->_transformation));
  // A count of zero also covers the children, including the one added while the parent was
  // showing.
  EXPECT_EQ(layer->propCount(), 0u);
  root->show();
  EXPECT_TRUE(root->isShowing()) << "the layer stays recorded";
  // Removing a child hides it, even one that was never added.
  root->removeElement(shown);
  EXPECT_FALSE(shown->isShowing());
  // Three children were added and one removed. Removing the stranger further down hides it
  // although it is not in this list.
  EXPECT_EQ(root->getElementsCount(), 2u);
  auto stranger = container(1, 1);
  stranger->show(layer);
  root->removeElement(stranger);
  EXPECT_FALSE(stranger->isShowing());
}

TEST_F(UIElementTest, GlobalIdsStandInTheRegistryWhileShowing) {
  auto e = UIFactory().createUI(json(R"({"typeId": "container", "globalId": "splash"})"));
  e->show(layer);
  ASSERT_TRUE(UIElement::GLOBALS().count("splash"));
  // The registry holds weak pointers, so an entry does not keep its element alive and must be
  // locked before use.
  EXPECT_EQ(UIElement::GLOBALS()["splash"].lock(), e);
  e->hide();
  // Looked up with count because operator[] would insert an empty entry for a missing id.
  EXPECT_FALSE(UIElement::GLOBALS().count("splash"));
}

TEST_F(UIElementTest, DepthsArePrioritiesRelativeToTheParent) {
  auto root = container(100, 100);
  root->setDepth(10);
  auto child = container(10, 10);
  child->setDepth(2);
  root->addElement(child);
  EXPECT_EQ(child->getDepth(), 0) << "without a layer the depth is only recorded";
  root->show(layer);
  EXPECT_EQ(root->getDepth(), 10);
  // The child's own depth of 2 is added to the parent's 10.
  EXPECT_EQ(child->getDepth(), 12);
  root->setDepth(20);
  EXPECT_EQ(child->getDepth(), 12) << "the children are not reached";
  // Without an argument the recorded relative depth is applied again, so the child picks up the
  // parent's new value: 20 + 2 = 22.
  child->setDepth();
  EXPECT_EQ(child->getDepth(), 22);
  // The only child brought to the front keeps its absolute depth as its relative one.
  child->bringToFront();
  // The absolute 22 is taken as the new relative depth and the parent's 20 is added once more,
  // giving 42.
  EXPECT_EQ(child->getDepth(), 42);
  auto orphan = container(1, 1);
  orphan->setDepth(3);
  orphan->bringToFront();
  // With no parent there are no siblings to pass, and with no layer the recorded 3 has not been
  // applied either.
  EXPECT_EQ(orphan->getDepth(), 0);
}

TEST_F(UIElementTest, SearchByIdPrefersSelfThenTheLastDirectChildThenDepth) {
  auto root = UIFactory().createUI(json(R"({"typeId": "container", "id": "a", "children": [
      {"typeId": "container", "id": "b", "size": [1, 1], "children": [{"typeId": "container", "id": "c"}]},
      {"typeId": "container", "id": "b", "size": [2, 2]},
      {"typeId": "container", "id": "a"},
      {"typeId": "container", "children": [{"typeId": "container", "id": "d", "size": [4, 4]}]}]})"));
  EXPECT_EQ(root->getElementById("a"), root);
  // Two direct children share the id "b"; width 2 identifies the later one. The sizes in this tree
  // exist to tell such matches apart.
  EXPECT_EQ(root->getElementById("b")->getWidth(), 2);
  EXPECT_EQ(root->getElementById("c")->getId(), Value("c"));
  EXPECT_EQ(root->getElementById("d")->getWidth(), 4);
  EXPECT_FALSE(root->getElementById("z"));
}

TEST_F(UIElementTest, TouchDownClicksAfterTheTouchEndsWherever) {
  auto root = container(200, 100);
  auto button = container(20, 20, 10, 10);
  button->setTouchable(true);
  root->addElement(button);
  root->show(layer);
  int clicks = 0;
  button->onClickCallback = [&](UIElement&, const TouchPtr&) { ++clicks; };
  // Touches are in window coordinates from the top left, where the button covers 10 to 30 on both
  // axes. The root is not touchable itself and simply passes on what its children answer.
  EXPECT_FALSE(root->handleTouch(touchAt(50, 50))) << "outside the button";
  auto t = touchAt(15, 15);
  EXPECT_TRUE(root->handleTouch(t));
  EXPECT_TRUE(t->isHandled());
  // Taking the touch does not click yet. The click waits until the touch is dismissed, however
  // many frames pass.
  frame();
  frame();
  EXPECT_EQ(clicks, 0);
  // Moved well off the button before it ends: where the touch finishes does not matter, only that
  // it began on the button.
  t->setPosition(150, 90);
  t->setDismissed(true);
  frame();
  EXPECT_EQ(clicks, 1);
  // A further frame must not click again for the same touch.
  frame();
  EXPECT_EQ(clicks, 1);
  // A move is no click.
  EXPECT_FALSE(root->handleTouch(touchAt(15, 15, Touch::TYPE::Move)));
  root->hide();
  EXPECT_FALSE(root->handleTouch(touchAt(15, 15)));
}

TEST_F(UIElementTest, DisabledElementsSwallowTouchesWithoutAClick) {
  auto e = container(20, 20);
  e->setTouchable(true);
  e->setDisabled(true);
  e->show(layer);
  int clicks = 0;
  e->onClickCallback = [&](UIElement&, const TouchPtr&) { ++clicks; };
  auto t = touchAt(5, 5);
  // The touch is still taken and marked as handled, so a disabled element blocks it instead of
  // letting it through.
  EXPECT_TRUE(e->handleTouch(t));
  EXPECT_TRUE(t->isHandled());
  t->setDismissed(true);
  frame();
  frame();
  EXPECT_EQ(clicks, 0);
}

TEST_F(UIElementTest, ChildrenAreOfferedTouchesTopmostFirstAndBothLevelsClick) {
  auto parent = container(100, 100);
  parent->setTouchable(true);
  auto low = container(50, 50);
  auto high = container(50, 50);
  low->setTouchable(true);
  high->setTouchable(true);
  low->setDepth(1);
  high->setDepth(5);
  // The higher child is added first, so the order of adding and the order of depth disagree and
  // the result depends on depth alone.
  parent->addElement(high);
  parent->addElement(low);
  parent->show(layer);
  std::vector<std::string> clicked;
  // The first pair fixes the element type of the list and the braced ones follow it. The name is
  // copied into each callback because the loop variables are gone by the time a click runs.
  for (auto [e, name] : {std::pair{parent, "parent"}, {low, "low"}, {high, "high"}})
    e->onClickCallback = [&clicked, n = std::string(name)](UIElement&, const TouchPtr&) { clicked.push_back(n); };
  auto t = touchAt(10, 10);
  EXPECT_TRUE(parent->handleTouch(t));
  t->setDismissed(true);
  frame();
  frame();
  // Sorted so that the check does not depend on whether parent or child clicks first. "low" is
  // missing because the child above it took the touch.
  std::sort(clicked.begin(), clicked.end());
  EXPECT_EQ(clicked, (std::vector<std::string>{"high", "parent"}));
}

TEST_F(UIElementTest, SeekPositionStopsThePreviousGlide) {
  auto parent = container(200, 100);
  auto e = container(10, 10);
  parent->addElement(e);
  auto first = e->seekPosition(100, 0, 1);
  frame(0.1);
  // Starting a second glide ends the first; otherwise both would go on moving the same element
  // towards different targets.
  auto second = e->seekPosition(50, 50);
  EXPECT_FALSE(first->isActive());
  for (int i = 0; i < 30; ++i) frame(0.1);
  // Thirty frames of 0.1 s let the glide finish. The target y of 50 becomes 100 - 50 - 10 = 40.
  EXPECT_EQ(e->getPosition(), (platform::gfx::Vec2{50, 40}));
}

TEST_F(UIElementTest, ColourGetsAnAlphaAndReachesOwnPropsOnly) {
  auto parent = container(10, 10);
  auto child = container(1, 1);
  parent->addElement(child);
  parent->setColor(Value::list({1, 0, 0}));
  // Three components were given, and the fourth, the alpha, is filled in as 1. Value lists count
  // from 1, so index 4 is the last.
  EXPECT_EQ(parent->getColor()[4], Value(1));
  EXPECT_EQ(parent->getProps()[0]->getColor().g, 0);
  // The child's green is still 1, so a parent's colour is not handed down.
  EXPECT_EQ(child->getProps()[0]->getColor().g, 1);
}

TEST_F(UIElementTest, ClippingReachesPropsChildrenAndTheInternalRectangle) {
  auto parent = container(10, 10);
  auto child = container(1, 1);
  auto inner = std::make_shared<platform::gfx::ScissorRect>(0, 0, 1, 1);
  child->setInternalScissorRect(inner);
  parent->addElement(child);
  auto clip = std::make_shared<platform::gfx::ScissorRect>(0, 0, 5, 5);
  parent->setClipping(clip);
  EXPECT_EQ(parent->getProps()[0]->getScissorRect(), clip);
  EXPECT_EQ(child->getProps()[0]->getScissorRect(), clip);
  // The child's internal rectangle is kept and gets the clip as its own scissor rectangle, so both
  // limits apply together.
  EXPECT_EQ(inner->getScissorRect(), clip);
  parent->setClipping(nullptr);
  EXPECT_FALSE(child->getProps()[0]->getScissorRect());
}

TEST_F(UIElementTest, DebugOutlineFollowsShowAndHide) {
  auto e = container(10, 10);
  e->showDebug(true);
  EXPECT_EQ(layer->propCount(), 0u) << "only while debugging is enabled";
  e->setDebug(true);
  e->show(layer);
  // Two props belong to the container itself, its transformation and its own prop; the third is
  // the outline.
  EXPECT_EQ(layer->propCount(), 3u);
  e->hide();
  EXPECT_EQ(layer->propCount(), 0u);
  EXPECT_EQ(UIElement::onDrawDebug({1, 2}, {3, 4}).size(), 5u);
}

}  // namespace
}  // namespace kelmora::ui
