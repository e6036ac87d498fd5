/*
 * Checks how a list places its children in a row or a column, and what adding, removing and
 * clearing do to that layout. Lists are made from JSON descriptions through the factory and filled
 * with plain sized boxes, so each expected position can be worked out from the sizes alone.
 * Children are placed relative to the list's start transform, and alignment moves that transform
 * rather than the children. Some tests also show the list on the fixture's layer, to step the
 * removal animation or read the resulting depths.
 */
#include "kelmora/ui/elements/List.h"

#include <gtest/gtest.h>

#include "kelmora/ui/UIFactory.h"
#include "kelmora/ui/UiTestSupport.h"

namespace kelmora::ui {
namespace {

using ListTest = test::UiTest;

// Gives null when the description does not produce a list, so callers that may get one assert
// first.
std::shared_ptr<List> makeList(const char* description) {
  auto e = UIFactory().createUI(json::decode(description));
  return std::dynamic_pointer_cast<List>(e);
}

UIElementPtr box(double w, double h) {
  auto e = std::make_shared<UIElement>();
  e->setSize(w, h);
  return e;
}

TEST_F(ListTest, ChildrenFollowEachOtherWithTheSpaceBetween) {
  struct Case {
    const char* description;
    std::vector<platform::gfx::Vec2> expected;  // children's locations in the start transform's space
    double content;
  };
  // Children 10 × 10, 20 × 20 and 30 × 30; the list is 100 × 100.
  const Case cases[] = {
      {R"({"typeId": "list", "size": [100, 100], "space_between_items": 5})", {{0, 90}, {15, 80}, {40, 70}}, 70},
      {R"({"typeId": "list", "size": [100, 100], "orientation": "VERTICAL", "space_between_items": 5})",
       {{0, 90}, {0, 65}, {0, 30}}, 70},
      {R"({"typeId": "list", "size": [100, 100], "space_between_items": -3})", {{0, 90}, {10, 80}, {30, 70}}, 60},
  };
  for (const auto& c : cases) {
    auto list = makeList(c.description);
    ASSERT_TRUE(list) << c.description;
    for (double s : {10, 20, 30}) list->addElement(box(s, s));
    // With a space of 5 the content is 10 + 5 + 20 + 5 + 30 = 70. A space of -3 counts as 0: the
    // content is 60, not 54, and the children touch without overlapping.
    EXPECT_EQ(list->getContentSize(), c.content) << c.description;
    // A row lines up the children's tops, so y is 100 minus the child's height: 90, 80, 70. A
    // column goes down from the top: 100 - 10 = 90, then 90 - 5 - 20 = 65, then 65 - 5 - 30 = 30.
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(list->getElements()[i]->getPosition(), c.expected[i]) << c.description << " child " << i;
  }
  auto single = makeList(R"({"typeId": "list", "space_between_items": 5})");
  single->addElement(box(12, 3));
  // No space is counted before the first child.
  EXPECT_EQ(single->getContentSize(), 12);
  single->addElement(box(0, 0));
  EXPECT_EQ(single->getContentSize(), 17) << "a zero-size child still takes the space before it";
}

TEST_F(ListTest, AlignmentIsFittedToTheOrientationAndPlacesTheStartTransform) {
  struct Case {
    const char* description;
    int alignment;
    platform::gfx::Vec2 start;
  };
  // Two children 30 × 30 and 40 × 40 with a space of 0: content 70.
  const Case cases[] = {
      {R"({"typeId": "list", "size": [100, 100], "alignment": "RIGHT"})", List::ALIGNMENT::RIGHT, {30, 0}},
      {R"({"typeId": "list", "size": [100, 100], "orientation": "vertical", "alignment": "RIGHT"})",
       List::ALIGNMENT::TOP, {0, 0}},
      {R"({"typeId": "list", "size": [100, 100], "alignment": "bottom"})", List::ALIGNMENT::LEFT, {0, 0}},
      {R"({"typeId": "list", "size": [100, 100], "orientation": "vertical", "alignment": "Bottom"})",
       List::ALIGNMENT::BOTTOM, {0, -30}},
      {R"({"typeId": "list", "size": [100, 100], "orientation": "vertical", "alignment": "center"})",
       List::ALIGNMENT::CENTER, {0, -15}},
      {R"({"typeId": "list", "size": [100, 100], "alignment": "center"})", List::ALIGNMENT::CENTER, {-20, 0}},
      {R"({"typeId": "list", "size": [100, 100], "alignment": "middle"})", List::ALIGNMENT::LEFT, {0, 0}},
  };
  for (const auto& c : cases) {
    auto list = makeList(c.description);
    list->addElement(box(30, 30));
    list->addElement(box(40, 40));
    // An alignment that belongs to the other axis is turned into its counterpart: RIGHT becomes
    // TOP in a column, bottom becomes LEFT in a row. The unknown word "middle" ends up as LEFT.
    EXPECT_EQ(list->getAlignment(), c.alignment) << c.description;
    // The free length is 100 - 70 = 30. Aligning right moves the start by all of it to x 30,
    // aligning a column to the bottom moves it to y -30, and centring a column takes half, -15.
    EXPECT_EQ(list->getStartTransform()->getLoc(), c.start) << c.description;
  }
  auto empty = makeList(R"({"typeId": "list", "size": [100, 100], "alignment": "center"})");
  // With no children there is nothing to centre, so the start stays at the origin.
  EXPECT_EQ(empty->getStartTransform()->getLoc(), (platform::gfx::Vec2{0, 0}));
}

TEST_F(ListTest, SmoothRemovalGlidesTheLaterChildrenIntoTheGap) {
  auto list = makeList(R"({"typeId": "list", "size": [100, 100], "smoothRemoval": true})");
  auto a = box(10, 10), b = box(20, 20), c = box(30, 30);
  for (auto& e : {a, b, c}) list->addElement(e);
  list->show(layer);
  list->removeElement(b);
  // c began at 10 + 20 = 30, behind a and b; with b gone its place is 10.
  EXPECT_EQ(c->getPosition().x, 30) << "not at once";
  // A quarter of a second in, c must be strictly between its old and new place, which shows that
  // the glide takes several frames.
  frame(0.25);
  EXPECT_GT(c->getPosition().x, 10);
  EXPECT_LT(c->getPosition().x, 30);
  frame(0.25);
  frame(0.25);
  // After 0.75 seconds c rests at exactly 10, with no remainder left over from the animation.
  EXPECT_EQ(c->getPosition().x, 10);
  EXPECT_FALSE(b->isShowing());
  // Without smooth removal the row closes at once.
  auto plain = makeList(R"({"typeId": "list", "size": [100, 100]})");
  auto d = box(10, 10), e = box(20, 20);
  plain->addElement(d);
  plain->addElement(e);
  plain->removeElement(d);
  // No frame is stepped here, so e must have moved from 10 to 0 inside removeElement.
  EXPECT_EQ(e->getPosition().x, 0);
  plain->clear();
  EXPECT_EQ(plain->getContentSize(), 0);
  // Clearing also detaches the children's transformations, so e no longer hangs on the list.
  EXPECT_FALSE(e->getTransformation()->getParent());
}

TEST_F(ListTest, DepthsAreSpacedByThePropCountsOfEarlierChildren) {
  auto parent = std::make_shared<UIElement>();
  parent->setDepth(100);
  auto list = makeList(R"({"typeId": "list", "depth": 10})");
  parent->addElement(list);
  auto a = box(10, 10), b = box(10, 10);
  auto grandchild = box(1, 1);
  // The prop and the grandchild give a something to count, so that b's depth differs from a's.
  a->addProp(std::make_shared<platform::gfx::Prop>());
  a->addElement(grandchild);
  list->addElement(a);
  list->addElement(b);
  parent->show(layer);
  // The list's own depth stays 10, without the parent's 100; that 100 enters only in the
  // children's depths.
  EXPECT_EQ(list->getDepth(), 10);
  // list depth + (parent depth + running count + list depth).
  EXPECT_EQ(a->getDepth(), 10 + 100 + 0 + 10);
  // a raises the running count by 2, putting b at 122 against a's 120. The grandchild below comes
  // to 120 + 110.00001 = 230.00001.
  EXPECT_EQ(b->getDepth(), 10 + 100 + 2 + 10);
  // A grandchild is assigned its parent's value plus 0.00001, on top of that parent's priority.
  EXPECT_DOUBLE_EQ(grandchild->getDepth(), a->getDepth() + 110.00001);
  EXPECT_TRUE(list->getProps().empty());
}

}  // namespace
}  // namespace kelmora::ui
