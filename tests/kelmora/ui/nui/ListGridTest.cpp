// List and grid layouts: sizes, child places for every flow, alignment across the flow, scaling,
// the grid's shape and drop insertion.
#include <gtest/gtest.h>

#include "kelmora/ui/nui/NuiTestSupport.h"
#include "kelmora/ui/nui/panels/List.h"
#include "support/LogCapture.h"

namespace kelmora::nui {
namespace {

using namespace nui::test;
using A = NUI::Align;
using Fl = NUI::Flow;

// Expected places are child centres measured from the centre of the panel that holds them, y up. A
// box against an edge therefore sits half its own size inside that edge.
class ListGrid : public NuiFixture {
 protected:
  // Equal boxes keep the expected numbers easy to derive. Ids start at 1, like the tables' own
  // indexes.
  static Value boxes(int n, double w, double h) {
    Value list = Value::table();
    for (int i = 1; i <= n; ++i) list.append(Value::record({{"id", i}, {"size", pair(w, h)}}));
    return list;
  }
  // `i` counts from 0 here, while Value tables and getIndex count from 1: x(p, 0) reads the panel
  // described by kids[1].
  static double x(const PanelPtr& p, int i) { return p->getChildren()[std::size_t(i)]->getProp()->getLoc().x; }
  static double y(const PanelPtr& p, int i) { return p->getChildren()[std::size_t(i)]->getProp()->getLoc().y; }
};

TEST_F(ListGrid, ListRunsChildrenAlongEachFlowCentredOnTheList) {
  struct Case {
    int flow;
    std::pair<double, double> size;
    std::vector<std::pair<double, double>> locs;
  };
  // Along the flow the run is the boxes plus the gaps between them: 3 × 100 + 2 × 10 = 320
  // sideways, 3 × 50 + 2 × 10 = 170 upright. The first centre lies half a box inside the start
  // edge, so Right starts at -160 + 50 = -110 and Down at 85 - 25 = 60.
  std::vector<Case> cases = {
      {Fl::Right, {320, 50}, {{-110, 0}, {0, 0}, {110, 0}}},
      {Fl::Left, {320, 50}, {{110, 0}, {0, 0}, {-110, 0}}},
      {Fl::Down, {100, 170}, {{0, 60}, {0, 0}, {0, -60}}},
      {Fl::Up, {100, 170}, {{0, -60}, {0, 0}, {0, 60}}},
  };
  for (auto& c : cases) {
    auto list = make(Value::record({{"type", "List"}, {"flow", c.flow}, {"gap", 10}, {"children", boxes(3, 100, 50)}}));
    EXPECT_EQ(list->getSize(), c.size) << c.flow;
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(x(list, i), c.locs[std::size_t(i)].first) << c.flow << " child " << i;
      EXPECT_DOUBLE_EQ(y(list, i), c.locs[std::size_t(i)].second) << c.flow << " child " << i;
    }
  }
  // A compound flow on a list neither measures nor places.
  auto odd = make(Value::record({{"type", "List"}, {"flow", Fl::DownRight}, {"children", boxes(2, 100, 50)}}));
  EXPECT_EQ(odd->getSize(), (std::pair<double, double>{0, 0}));
}

TEST_F(ListGrid, ListLargerThanItsRunKeepsTheRunCentredAndAlignsAcrossTheFlow) {
  auto wide = make(Value::record(
      {{"type", "kelmora.nui.panels.List"}, {"width", 800}, {"gap", 10}, {"children", boxes(3, 100, 50)}}));
  // Subtracting half a box gives the run's left edge: half of 320, not half of the list's 800.
  EXPECT_DOUBLE_EQ(x(wide, 0) - 50, -160);
  Value kids = boxes(2, 100, 50);
  kids[1].set("align", A::Left);
  kids[2].set("pos", pair(5, 7));
  // The run is 2 × 50 = 100 high inside 200, so the centres are at 25 and -25. Across the flow,
  // Left gives -200 + 50 = -150.
  auto down = make(Value::record({{"type", "List"}, {"flow", Fl::Down}, {"size", pair(400, 200)}, {"children", kids}}));
  EXPECT_DOUBLE_EQ(x(down, 0), -150);  // against the left edge
  EXPECT_DOUBLE_EQ(y(down, 0), 25);
  EXPECT_DOUBLE_EQ(x(down, 1), 5);  // pos is an offset
  EXPECT_DOUBLE_EQ(y(down, 1), 7 - 25);
  // A Right list with a Top child puts it against the list's top.
  Value top = boxes(1, 100, 50);
  top[1].set("align", A::Top);
  auto right = make(Value::record({{"type", "List"}, {"size", pair(400, 200)}, {"children", top}}));
  // Half the list's height less half the box: 100 - 25.
  EXPECT_DOUBLE_EQ(y(right, 0), 75);
}

TEST_F(ListGrid, ScalerMultipliesGapCellAndGapsButLeavesTheDescription) {
  auto list = make(Value::record({{"type", "List"}, {"scaler", "ui"}, {"gap", 10}, {"children", boxes(2, 50, 10)}}));
  // With "ui" at 2, the gap of 10 counts as 20 and each 50 wide box as 100.
  EXPECT_DOUBLE_EQ(list->getSize().first, 2 * 100 + 20);
  Value cell = pair(10, 20), gaps = pair(1, 2);
  auto grid = make(Value::record({{"type", "Grid"}, {"scaler", "ui"}, {"rows", 1}, {"columns", 2}, {"cell", cell},
                                  {"gaps", gaps}, {"children", boxes(2, 5, 5)}}));
  EXPECT_EQ(grid->getSize(), (std::pair<double, double>{2 * 20 + 2, 40}));
  // The caller's tables must keep their unscaled numbers, or building from them again would scale
  // twice.
  EXPECT_EQ(cell[1].asNumber(), 10);
  EXPECT_EQ(gaps[2].asNumber(), 2);
}

TEST_F(ListGrid, GridShapesAndPlaces) {
  // Without rows or columns: one cell, only the first child counts.
  auto one = make(Value::record({{"type", "Grid"}, {"children", boxes(3, 40, 30)}}));
  EXPECT_EQ(one->getSize(), (std::pair<double, double>{40, 30}));
  EXPECT_DOUBLE_EQ(x(one, 0), 0);

  // 2 × 8 with 20 children: 16 placed, the rest left where they were.
  auto capped = make(Value::record({{"type", "Grid"}, {"rows", 2}, {"columns", 8}, {"children", boxes(20, 10, 10)}}));
  EXPECT_EQ(capped->getSize(), (std::pair<double, double>{80, 20}));
  // Each cell takes the boxes' 10 × 10. Child 0 is at -40 + 5 and child 15, the last one placed,
  // in row 2, column 8.
  EXPECT_DOUBLE_EQ(x(capped, 0), -35);
  EXPECT_DOUBLE_EQ(y(capped, 0), 5);
  EXPECT_DOUBLE_EQ(x(capped, 15), 35);
  EXPECT_DOUBLE_EQ(y(capped, 15), -5);
  EXPECT_DOUBLE_EQ(x(capped, 16), 0);

  // Growing rows, cells and gaps.
  auto grid = make(Value::record({{"type", "Grid"}, {"rows", Grid::InfiniteRows}, {"columns", 4}, {"cell", pair(100, 100)},
                                  {"gaps", pair(5, 5)}, {"children", boxes(9, 20, 20)}}));
  auto g = std::dynamic_pointer_cast<Grid>(grid);
  // Nine children in four columns need three rows, the last holding a single child.
  EXPECT_EQ(g->_getRowCount(), 3);
  // 4 × 100 + 3 × 5 = 415 wide and 3 × 100 + 2 × 5 = 310 high. Neighbouring centres are 105 apart,
  // a cell plus a gap; the 20 × 20 boxes do not affect this.
  EXPECT_EQ(grid->getSize(), (std::pair<double, double>{415, 310}));
  EXPECT_DOUBLE_EQ(x(grid, 0), -157.5);
  EXPECT_DOUBLE_EQ(y(grid, 0), 105);
  EXPECT_DOUBLE_EQ(x(grid, 1), -52.5);
  EXPECT_DOUBLE_EQ(y(grid, 8), -105);
  // Indexes run from 1 to rows × columns, here 12, so 0 and 13 have no coordinates while the empty
  // cells 10 to 12 still count.
  EXPECT_EQ(g->_getCoords(6), (std::optional<std::pair<int, int>>{{2, 2}}));
  EXPECT_EQ(g->_getCoords(0), std::nullopt);
  EXPECT_EQ(g->_getCoords(13), std::nullopt);
  // The column comes first: column 2 of row 3 is 2 × 4 + 2 = 10.
  EXPECT_EQ(g->_getIndex(2, 3), 10);

  // Left + Up: the first child bottom-right, the second to its left.
  auto back = make(Value::record({{"type", "Grid"}, {"flow", Fl::UpLeft}, {"rows", 2}, {"columns", 2}, {"children", boxes(3, 10, 10)}}));
  EXPECT_DOUBLE_EQ(x(back, 0), 5);
  EXPECT_DOUBLE_EQ(y(back, 0), -5);
  EXPECT_DOUBLE_EQ(x(back, 1), -5);
  EXPECT_DOUBLE_EQ(y(back, 2), 5);

  // setDimensions keeps a missing count and re-lays out.
  g->setDimensions(std::nullopt, 3);
  // Growing rows stay growing: nine children in three columns again fill three rows, 3 × 100 + 2 ×
  // 5 each way.
  EXPECT_EQ(g->getRows(), Grid::InfiniteRows);
  EXPECT_EQ(grid->getSize(), (std::pair<double, double>{310, 310}));
  g->setDimensions(1, std::nullopt);
  EXPECT_EQ(grid->getSize(), (std::pair<double, double>{310, 100}));
}

TEST_F(ListGrid, DroppedPanelsAreInsertedByPosition) {
  auto list = make(Value::record({{"type", "List"}, {"gap", 10}, {"children", boxes(3, 100, 50)}}));
  // Returns the index the new panel got, counted from 1. The panel stays in the target, so later
  // drops on the same target also meet the earlier ones.
  auto drop = [&](const PanelPtr& target, double px, double py) {
    auto p = make(Value::record({{"id", "new"}, {"size", pair(10, 10)}}));
    target->insertByPos(p, px, py);
    return target->getIndex(p);
  };
  EXPECT_EQ(drop(list, -500, 0), 1);
  EXPECT_EQ(drop(list, 500, 0), 5);
  // The box centred exactly on 0 is not beyond it, so the next one, at 110, decides.
  EXPECT_EQ(drop(list, 0, 0), 4);  // before the first centre beyond 0 once re-laid out
  {
    kelmora::test::LogCapture logs;
    EXPECT_EQ(list->insertByPos(nullptr, 0, 0), list);
    EXPECT_TRUE(logs.contains("Trying to insert a child by pos that is nil into id:"));
  }
  auto down = make(Value::record({{"type", "List"}, {"flow", Fl::Down}, {"children", boxes(3, 100, 50)}}));
  // The centres are at 50, 0 and -50. Going down, the first one past 60 is the first child's; past
  // the last centre the panel is appended.
  EXPECT_EQ(drop(down, 0, 60), 1);
  EXPECT_EQ(drop(down, 0, -500), 5);

  // Right + Down grid: before the first child whose right edge lies right of the point and whose
  // bottom edge lies below it.
  auto grid = make(Value::record({{"type", "Grid"}, {"rows", 2}, {"columns", 2}, {"children", boxes(4, 100, 100)}}));
  // Child 1 ends at x = 0, left of 60; child 2 reaches x = 100 and its bottom edge at 0 is below
  // 10. Each case builds a new grid because a fifth child would change which four are placed.
  EXPECT_EQ(drop(grid, 60, 10), 2);
  auto grid2 = make(Value::record({{"type", "Grid"}, {"rows", 2}, {"columns", 2}, {"children", boxes(4, 100, 100)}}));
  EXPECT_EQ(drop(grid2, -60, -60), 3);
  auto grid3 = make(Value::record({{"type", "Grid"}, {"rows", 2}, {"columns", 2}, {"children", boxes(4, 100, 100)}}));
  // No child reaches past this point, so the panel goes to the end.
  EXPECT_EQ(drop(grid3, 200, -200), 5);
}

TEST_F(ListGrid, ARunningDropTweenIsFinishedByTheNextDrop) {
  Value kids = boxes(2, 100, 50);
  kids[1].set("flags", NUI::Flags::Draggable);
  auto list = make(Value::record({{"type", "List"}, {"flags", NUI::Flags::DragTarget}, {"children", kids}}));
  list->show(layer);
  receive(list);
  // Held from before the drag, since the drop may change the order of the children.
  auto first = list->getChildren()[0];
  touch(T::Down, -50, 0);
  touch(T::Move, 100, 0);
  touch(T::Up, 100, 0);
  // Without a running tween the last check would pass for nothing. No frame is stepped in between,
  // so only the insertion can end it.
  ASSERT_TRUE(first->isDropTweening());
  list->insertByPos(make(Value::record({{"size", pair(10, 10)}})), 1000, 0);
  EXPECT_FALSE(first->isDropTweening());
}

}  // namespace
}  // namespace kelmora::nui
