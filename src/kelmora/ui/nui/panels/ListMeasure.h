#pragma once
// The measuring that the panels which arrange their children (List, Grid) and the windowed views
// over an adapter (ListView, GridView) share: the sizes their descriptions give, a run of items
// along one flow direction, and the cells of a grid. The panels measure their children, the views
// their adapter's items; both end with the same children block.

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "platform/core/Value.h"

namespace kelmora::nui {

// The multiplier of the description's `scaler` (1 without one).
double scalerMultiplier(const Value& description);
// (v[1], v[2]) times m; nothing unless v is a table.
std::optional<std::array<double, 2>> scaledPair(const Value& v, double m);

// Items one after another along one single flow direction (Right, Left, Down or Up): their
// extents along the flow add up, the largest across it is the run's breadth. Any other flow
// measures nothing.
class FlowRun {
 public:
  explicit FlowRun(int flow = 0);
  bool horizontal() const { return _horizontal; }
  // Adds an item of size (w, h); gives its extent along the flow.
  double add(double w, double h);
  // (width, height) of the run with `gap` between each two of its `count` items.
  std::array<double, 2> size(int count, double gap) const;

 private:
  bool _horizontal = false, _vertical = false;
  double _width = 0, _height = 0;
};

// The cells of a grid: rows of `columns` cells filled in order, a row as wide as its cells side by
// side and as tall as its tallest one. A fixed `cell` size stands for every item's own; `gaps`
// lie between the columns and between the rows up to the last one that holds an item.
struct GridCells {
  // 0 or less: as many rows as the items fill.
  int rows = 1;
  int columns = 1;
  std::optional<std::array<double, 2>> cell;
  std::optional<std::array<double, 2>> gaps;

  // `rows`, `columns` (both default 1), `cell` and `gaps` (scaled by the description's scaler).
  void read(const Value& description);
  // The 1-based item index of a cell.
  int index(int column, int row) const { return (row - 1) * columns + column; }
  int rowCount(int items) const;

  // The block of `rowCount` rows. `item(index, size)` tells whether the cell holds an item and,
  // when `size` is given (no fixed cell size), writes the item's size there.
  template <class Item>
  std::array<double, 2> contentSize(int rowCount, Item&& item) const {
    double width = 0, height = 0;
    int lastFilled = 0;
    for (int r = 1; r <= rowCount; ++r) {
      double rw = 0, rh = 0;
      for (int c = 1; c <= columns; ++c) {
        std::pair<double, double> size{0, 0};
        if (cell) size = {(*cell)[0], (*cell)[1]};
        if (item(index(c, r), cell ? nullptr : &size)) lastFilled = r;
        rw += size.first;
        rh = std::max(rh, size.second);
      }
      width = std::max(width, rw);
      height += rh;
    }
    if (gaps) {
      width += (*gaps)[0] * (columns - 1);
      height += (*gaps)[1] * std::max(0, lastFilled - 1);
    }
    return {width, height};
  }

  // Where the first column's edge lies in a block `width` wide and which way the columns step
  // (+1 rightwards): from the left edge for a Right flow, from the right edge for a Left one,
  // otherwise from the centre rightwards.
  static std::pair<double, double> columnStart(int flow, double width);
  // The gaps signed by the direction of the step.
  double columnGap(double step) const { return gaps ? (*gaps)[0] * step : 0; }
  double rowGap(double step) const { return gaps ? (*gaps)[1] * step : 0; }
};

}  // namespace kelmora::nui
