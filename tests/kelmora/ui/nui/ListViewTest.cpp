// List and grid views over adapters: windowing inside a clipping scroll, recycling per view type,
// reported changes, hiding, grid shapes, the observer's lifetime, and a view measuring its items
// as the panel of its kind measures the same children.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "kelmora/ui/nui/NuiTestSupport.h"
#include "kelmora/ui/nui/panels/List.h"
#include "kelmora/ui/nui/panels/ListView.h"
#include "kelmora/ui/nui/panels/Scroll.h"

namespace kelmora::nui {
namespace {

using namespace nui::test;
using A = NUI::Align;
using Fl = NUI::Flow;

// Items of one size; odd/even types when `twoTypes`; records what the view asks.
class Items : public GridView::Adapter {
 public:
  int count = 100;
  double w = 100, h = 100;
  bool twoTypes = false;
  bool nilBeyondCount = false;
  int created = 0, refilled = 0, cached = 0;
  std::vector<std::pair<int, Value>> refills;  // (index, the refilled panel's former type)

  Value getType(int index) override {
    if (nilBeyondCount && index > count) return Value();
    return twoTypes ? Value(index % 2 ? "odd" : "even") : Value(1);
  }
  std::pair<double, double> getSize(const Value&) override { return {w, h}; }
  int getCount() override { return count; }
  PanelPtr getPanel(int index, const PanelPtr& panel) override {
    if (panel) {
      ++refilled;
      refills.push_back({index, panel->fields()["type"]});
      panel->fields().set("index", index);
      return nullptr;
    }
    ++created;
    auto p = NUI::create(Value::record({{"size", Value::list({w, h})}}));
    p->fields().set("index", index);
    p->fields().set("type", getType(index));
    return p;
  }
  void cachePanel(const PanelPtr&) override { ++cached; }
};

class ListViewF : public NuiFixture {
 protected:
  std::shared_ptr<Items> items = std::make_shared<Items>();
  // A clipping vertical scroll 800 high around a Down view aligned to its top.
  PanelPtr scrolled(Value view = Value()) {
    if (view.isNil()) view = Value::record({{"type", "ListView"}, {"flow", Fl::Down}, {"align", A::Top}});
    view.set("id", "view");
    view.set("adapter", Value(std::static_pointer_cast<Adapter>(items)));
    auto root = make(Value::record({{"type", "Scroll"}, {"id", "scroll"}, {"direction", NUI::Direction::Vertical},
                                    {"clipping", true}, {"size", pair(400, 800)}, {"children", view}}));
    root->show(layer);
    return root;
  }
  static std::shared_ptr<ListView> viewOf(const PanelPtr& root) {
    return std::dynamic_pointer_cast<ListView>(root->find("view").first);
  }
  static std::pair<double, double> range(const PanelPtr& root) { return viewOf(root)->getRangeOfVisibleIndexes(); }
};

// Items of the listed sizes, typed by index; none past them (an empty grid cell).
class Sized : public Adapter {
 public:
  explicit Sized(std::vector<std::pair<double, double>> sizes) : sizes(std::move(sizes)) {}
  Value getType(int index) override { return index <= getCount() ? Value(index) : Value(); }
  std::pair<double, double> getSize(const Value& type) override { return sizes[std::size_t(type.asInt() - 1)]; }
  int getCount() override { return int(sizes.size()); }
  std::vector<std::pair<double, double>> sizes;
};

TEST_F(ListViewF, AViewMeasuresItsItemsAsThePanelOfItsKindMeasuresTheSameChildren) {
  const std::vector<std::pair<double, double>> sizes = {{40, 30}, {10, 60}, {25, 25}, {70, 5}, {30, 45}};
  struct Case {
    const char* name;
    const char* panel;
    const char* view;
    std::function<Value()> description;
  };
  const Case cases[] = {
      {"a Right run with a gap", "List", "ListView", [] { return Value::record({{"flow", Fl::Right}, {"gap", 7}}); }},
      {"a Down run with a gap", "List", "ListView", [] { return Value::record({{"flow", Fl::Down}, {"gap", 3}}); }},
      {"a Left run with a negative gap", "List", "ListView", [] { return Value::record({{"flow", Fl::Left}, {"gap", -2}}); }},
      {"a compound flow measures nothing", "List", "ListView", [] { return Value::record({{"flow", Fl::DownRight}}); }},
      {"growing rows with gaps", "Grid", "GridView",
       [] { return Value::record({{"rows", -1}, {"columns", 2}, {"gaps", pair(4, 6)}}); }},
      {"fewer cells than items", "Grid", "GridView", [] { return Value::record({{"rows", 2}, {"columns", 2}}); }},
      {"fixed cells, a row left empty", "Grid", "GridView",
       [] { return Value::record({{"rows", 3}, {"columns", 3}, {"cell", pair(20, 20)}, {"gaps", pair(1, 2)}, {"flow", Fl::UpLeft}}); }},
      {"scaled gaps and cells", "Grid", "GridView",
       [] { return Value::record({{"rows", -1}, {"columns", 4}, {"scaler", "ui"}, {"cell", pair(5, 8)}, {"gaps", pair(1, 3)}}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value children = Value::table();
    for (const auto& [w, h] : sizes) children.append(Value::record({{"size", pair(w, h)}}));
    Value panel = c.description();
    panel.set("type", c.panel);
    panel.set("children", children);
    Value view = c.description();
    view.set("type", c.view);
    view.set("adapter", Value(std::static_pointer_cast<Adapter>(std::make_shared<Sized>(sizes))));
    const auto measured = make(panel)->getChildrenSize();
    ASSERT_TRUE(measured);
    EXPECT_EQ(make(view)->getChildrenSize(), measured);
  }
}

TEST_F(ListViewF, WithoutAWindowNothingIsShown) {
  auto view = make(Value::record({{"type", "ListView"}, {"flow", Fl::Down},
                                  {"adapter", Value(std::static_pointer_cast<Adapter>(items))}}));
  view->show(layer);
  step();
  auto lv = std::dynamic_pointer_cast<ListView>(view);
  auto [first, last] = lv->getRangeOfVisibleIndexes();
  EXPECT_EQ(first, ListView::Inf);
  EXPECT_EQ(last, -ListView::Inf);
  EXPECT_TRUE(view->getChildren().empty());
  EXPECT_EQ(items->created, 0);
  // The size covers every item, shown or not.
  EXPECT_EQ(view->getSize(), (std::pair<double, double>{100, 10000}));
}

TEST_F(ListViewF, ScrollingRecyclesPanelsThroughTheAdapter) {
  auto root = scrolled();
  auto view = viewOf(root);
  EXPECT_EQ(range(root), (std::pair<double, double>{1, 9}));
  EXPECT_EQ(items->created, 9);
  ASSERT_TRUE(view->getChild(1));
  EXPECT_DOUBLE_EQ(view->getChild(1)->getProp()->getLoc().y, 4950);
  EXPECT_DOUBLE_EQ(view->getChild(9)->getProp()->getLoc().y, 4150);

  auto s = std::dynamic_pointer_cast<Scroll>(root);
  s->getContent()->addLoc(0, 250);
  step();
  EXPECT_EQ(range(root), (std::pair<double, double>{3, 11}));
  EXPECT_EQ(items->cached, 2);
  EXPECT_EQ(items->created, 9);
  EXPECT_EQ(items->refilled, 2);
  EXPECT_EQ(view->getChild(1), nullptr);
  ASSERT_TRUE(view->getChild(11));
  EXPECT_DOUBLE_EQ(view->getChild(11)->getProp()->getLoc().y, 5000 - 1050);
  EXPECT_EQ(view->getChildren().size(), 9u);
  EXPECT_EQ(view->cachedCount(Value(1)), 0u);
  // The refilled ones are the parked ones, last parked first: item 2 went last, so 10 gets it.
  EXPECT_EQ(view->getChild(10)->fields()["index"], Value(10));
  // An unchanged frame fetches nothing.
  step();
  EXPECT_EQ(items->refilled, 2);
}

TEST_F(ListViewF, TwoViewTypesKeepSeparateCaches) {
  items->twoTypes = true;
  auto root = scrolled();
  auto s = std::dynamic_pointer_cast<Scroll>(root);
  for (int i = 0; i < 30; ++i) {
    s->getContent()->addLoc(0, 70);
    step();
  }
  ASSERT_FALSE(items->refills.empty());
  for (auto& [index, type] : items->refills) EXPECT_EQ(type, Value(index % 2 ? "odd" : "even")) << index;
}

TEST_F(ListViewF, AReportedChangeParksAndRefillsEveryShownPanel) {
  auto root = scrolled();
  auto view = viewOf(root);
  auto before = view->getChild(3);
  items->_reportChange();
  EXPECT_EQ(items->cached, 9);
  EXPECT_EQ(items->refilled, 9);
  EXPECT_EQ(view->getChildren().size(), 9u);
  EXPECT_TRUE(view->getChild(3));
  EXPECT_EQ(view->getChild(3)->fields()["index"], Value(3));

  // Fewer items: the size follows at once.
  items->count = 5;
  items->_reportChange();
  EXPECT_EQ(view->getSize().second, 500);
  // The scroll moves the shorter view into place after its pass; the next frame sees it there.
  step();
  EXPECT_EQ(range(root), (std::pair<double, double>{1, 5}));
  // None at all: no range, everything parked.
  items->count = 0;
  items->_reportChange();
  EXPECT_EQ(range(root).first, ListView::Inf);
  EXPECT_TRUE(view->getChildren().empty());
  EXPECT_EQ(view->getSize().second, 0);
  (void)before;
}

TEST_F(ListViewF, AChangeWhileHiddenWaitsForTheNextShow) {
  auto root = scrolled();
  auto view = viewOf(root);
  root->hide();
  EXPECT_EQ(view->getChildren().size(), 9u);  // hidden, not parked
  items->_reportChange();
  EXPECT_EQ(view->getChild(1), nullptr);
  EXPECT_EQ(range(root), (std::pair<double, double>{1, 9}));
  EXPECT_TRUE(view->isDirty());
  root->show(layer);
  EXPECT_TRUE(view->getChild(1));
  EXPECT_FALSE(view->isDirty());
  EXPECT_TRUE(view->getChild(1)->isShowing());
}

TEST_F(ListViewF, ADestroyedViewLeavesItsAdapter) {
  auto root = scrolled();
  EXPECT_EQ(items->observerCount(), 1u);
  root->destroy();
  EXPECT_EQ(items->observerCount(), 0u);
  items->_reportChange();  // reaches no dead view
  EXPECT_EQ(items->cached, 0);

  // setAdapter moves the observer; adding twice holds it once.
  auto view = std::dynamic_pointer_cast<ListView>(make(Value::record({{"type", "ListView"}})));
  auto other = std::make_shared<Items>();
  view->setAdapter(items);
  view->setAdapter(items);
  EXPECT_EQ(items->observerCount(), 1u);
  view->setAdapter(other);
  EXPECT_EQ(items->observerCount(), 0u);
  EXPECT_EQ(other->observerCount(), 1u);
  EXPECT_EQ(other->_listView.lock(), view);
}

TEST_F(ListViewF, RightFlowWindowsAlongX) {
  items->w = 50;
  items->h = 20;
  auto view = Value::record({{"type", "ListView"}, {"flow", Fl::Right}, {"gap", 10}, {"align", A::Left}});
  view.set("id", "view");
  view.set("adapter", Value(std::static_pointer_cast<Adapter>(items)));
  auto root = make(Value::record({{"type", "Scroll"}, {"clipping", true}, {"size", pair(200, 100)}, {"children", view}}));
  root->show(layer);
  // Items every 60 from the left edge; widened by the gap, item 4 (180..230) still meets 200.
  EXPECT_EQ(viewOf(root)->getRangeOfVisibleIndexes(), (std::pair<double, double>{1, 4}));
  EXPECT_EQ(viewOf(root)->getSize().first, 100 * 50 + 99 * 10);
}

TEST_F(ListViewF, GridViewsMeasureAndWindowRows) {
  // 3 columns, 2 items: the empty cell counts unless the adapter answers nil for it.
  items->count = 2;
  auto grid = [&] {
    Value d = Value::record({{"type", "GridView"}, {"columns", 3}, {"rows", -1}, {"align", A::TopLeft},
                             {"adapter", Value(std::static_pointer_cast<Adapter>(items))}});
    return std::dynamic_pointer_cast<GridView>(make(d));
  };
  EXPECT_EQ(grid()->getSize().first, 300);
  items->nilBeyondCount = true;
  EXPECT_EQ(grid()->getSize().first, 200);

  // One row of four inside a window: the first four items.
  items->count = 20;
  items->nilBeyondCount = false;
  auto one = Value::record({{"type", "GridView"}, {"rows", 1}, {"columns", 4}, {"align", A::TopLeft}});
  auto root = scrolled(one);
  auto view = viewOf(root);
  EXPECT_EQ(view->getRangeOfVisibleIndexes(), (std::pair<double, double>{1, 4}));
  EXPECT_EQ(view->getSize(), (std::pair<double, double>{400, 100}));
  EXPECT_DOUBLE_EQ(view->getChild(4)->getProp()->getLoc().x, 150);
  EXPECT_DOUBLE_EQ(view->getChild(4)->getProp()->getLoc().y, 0);
}

TEST_F(ListViewF, GridRowsMeetTheWindowWidenedByTheRowGapInEitherDirection) {
  items->count = 40;
  for (int flow : {Fl::DownRight, Fl::UpRight}) {
    auto d = Value::record({{"type", "GridView"}, {"rows", -1}, {"columns", 4}, {"gaps", pair(5, 5)}, {"flow", flow},
                            {"align", flow == Fl::UpRight ? A::BottomLeft : A::TopLeft}});
    auto root = scrolled(d);
    auto view = viewOf(root);
    // Rows every 105 from the start edge: row 8 starts 735 in, 65 before the far edge; row 9
    // starts at 840, widened by 5 it reaches 835: out. Row 8 is the last.
    EXPECT_EQ(view->getRangeOfVisibleIndexes(), (std::pair<double, double>{1, 32})) << flow;
    // Move so that row 9's widened span just touches: its leading edge 840 − 5 = 835 at 800.
    auto s = std::dynamic_pointer_cast<Scroll>(root);
    s->getContent()->addLoc(0, flow == Fl::UpRight ? -35 : 35);
    step();
    EXPECT_EQ(view->getRangeOfVisibleIndexes(), (std::pair<double, double>{1, 36})) << flow;
    double y9 = view->getChild(33)->getProp()->getLoc().y;
    double y1 = view->getChild(1)->getProp()->getLoc().y;
    EXPECT_DOUBLE_EQ(std::abs(y1 - y9), 8 * 105) << flow;
    root->destroy();
  }
}

}  // namespace
}  // namespace kelmora::nui

namespace kelmora::nui {
namespace {

// Rows of three heights (one of them empty) by index.
class MixedRows : public Items {
 public:
  static double heightOf(int index) { return index % 3 == 0 ? 100 : index % 3 == 1 ? 0 : 37.5; }
  Value getType(int index) override { return Value(index % 3); }
  std::pair<double, double> getSize(const Value& type) override { return {100, heightOf(type.asInt() == 0 ? 3 : type.asInt())}; }
};

// Deep in a long list of mixed heights and a gap, the window holds exactly the rows whose extent
// widened by the gap meets it, wherever the scroll stands.
TEST_F(ListViewF, LongMixedListsWindowTheRowsThatMeetTheWindow) {
  auto mixed = std::make_shared<MixedRows>();
  mixed->count = 3000;
  items = mixed;
  const double gap = 5;
  auto root = scrolled(Value::record({{"type", "ListView"}, {"flow", Fl::Down}, {"align", A::Top}, {"gap", gap}}));
  auto s = std::dynamic_pointer_cast<Scroll>(root);
  double at = 0;
  for (double to : {0.0, 1234.25, 40000.5, 90001.0, 3.75, 70000.0, 15.0}) {
    s->getContent()->addLoc(0, to - at);
    at = to;
    step();
    int first = 0, last = 0;
    double top = 0;
    for (int i = 1; i <= mixed->count; ++i) {
      const double bottom = top + MixedRows::heightOf(i);
      if (bottom + gap >= at && top - gap <= at + 800) {
        if (first == 0) first = i;
        last = i;
      }
      top = bottom + gap;
    }
    EXPECT_EQ(range(root), (std::pair<double, double>{first, last})) << "scrolled to " << to;
  }
}

// The view keeps what it knows of its items' sizes until a change is reported: a row that turns
// negative makes it walk the rows from the first again, rows that turn back let it halve again,
// and a window past the last row shows nothing. Rows 50 high, the window [3000, 3800].
TEST_F(ListViewF, RowsOfAnySignWindowTheFirstRunThatMeetsTheWindowAcrossReportedChanges) {
  auto sized = std::make_shared<Sized>(std::vector<std::pair<double, double>>(200, {100, 50}));
  auto view = Value::record({{"type", "ListView"}, {"id", "view"}, {"flow", Fl::Down}, {"align", A::Top},
                             {"adapter", Value(std::static_pointer_cast<Adapter>(sized))}});
  auto root = make(Value::record({{"type", "Scroll"}, {"direction", NUI::Direction::Vertical}, {"clipping", true},
                                  {"size", pair(400, 800)}, {"children", view}}));
  root->show(layer);
  auto s = std::dynamic_pointer_cast<Scroll>(root);
  s->getContent()->addLoc(0, 3000);
  step();
  EXPECT_EQ(range(root), (std::pair<double, double>{60, 77}));
  const struct {
    const char* what;
    double fifth, sixth;
    std::pair<double, double> shown;
  } changes[] = {
      // Row 5 reaches into the window and row 6 runs back over it, while rows 7 to 63 lie before
      // the window again: a halving search would land on row 64.
      {"a row running back", 3000, -3100, {5, 6}},
      {"every row positive again", 50, 50, {60, 77}},
      {"a short row running back", 50, -20, {62, 78}},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    sized->sizes[4].second = change.fifth;
    sized->sizes[5].second = change.sixth;
    sized->_reportChange();
    step();
    EXPECT_EQ(range(root), change.shown);
  }
  // Far past the last row: nothing meets the window, in order or not.
  for (double sixth : {-20.0, 50.0}) {
    sized->sizes[5].second = sixth;
    sized->_reportChange();
    s->getContent()->addLoc(0, 50000);
    step();
    EXPECT_EQ(range(root), (std::pair<double, double>{ListView::Inf, -ListView::Inf})) << sixth;
  }
}

}  // namespace
}  // namespace kelmora::nui
