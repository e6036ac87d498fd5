/*
 * Places children by writing their props' locations, in two steps: _updateSize measures the block
 * of children into _childrenSize, and _updateInnerLayout then walks from that block's edge, so the
 * size must be current before the layout. List measures with FlowRun and Grid with GridCells.
 * Coordinates are relative to the panel's centre, and y grows upwards. insertByPos turns a point
 * back into a 1-based child position.
 */
#include "kelmora/ui/nui/panels/List.h"

#include <algorithm>
#include <cmath>

#include "kelmora/foundation/log/Logging.h"

namespace kelmora::nui {

namespace {

Logger& listLog() {
  static LoggerHandle handle("kelmora.nui.panels.List");
  return *handle;
}

Logger& gridLog() {
  static LoggerHandle handle("kelmora.nui.panels.Grid");
  return *handle;
}

}  // namespace

// ---- List ----

void List::init(const Value& description, const Value& children) {
  // Flow and gap are stored before the base init, so any layout run from there already sees them.
  flow = description["flow"].asInt(NUI::Flow::Right);
  gap = description["gap"].asNumber(0) * scalerMultiplier(description);
  Panel::init(description, children);
}

PanelPtr List::insertByPos(const PanelPtr& child, double x, double y) {
  if (!child) {
    listLog().warn("Trying to insert a child by pos that is nil into id:", id);
    return self();
  }
  if (_children) {
    auto snapshot = *_children;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
      auto& c = snapshot[i];
      platform::gfx::Vec2 l = c->getProp() ? c->getProp()->getLoc() : platform::gfx::Vec2{0, 0};
      c->_cancelDragMove();
      // Compares prop locations along the flow. With a Right flow and children at x -50, 0 and 50,
      // a point at x 20 first lies before the third, so the child goes in at position 3.
      bool before = (flow == NUI::Flow::Right && x < l.x) || (flow == NUI::Flow::Left && x > l.x) ||
                    (flow == NUI::Flow::Up && y < l.y) || (flow == NUI::Flow::Down && y > l.y);
      if (before) return insert(child, int(i + 1));
    }
  }
  return add(child);
}

void List::_updateSize() {
  if (!_children) return;
  FlowRun run(flow);
  for (auto& c : *_children) {
    auto [cw, ch] = c->getSize();
    run.add(cw, ch);
  }
  _childrenSize = run.size(int(_children->size()), gap);
}

void List::_updateInnerLayout() {
  _updateInnerLayoutDependencies();
  // Only a root places itself here; a child's location is written by its parent's layout.
  if (!getParent() && pos) prop->setLoc((*pos)[0], (*pos)[1]);
  if (!_children) return;
  auto [W, H] = getSize();
  double CW = _childrenSize ? (*_childrenSize)[0] : 0;
  double CH = _childrenSize ? (*_childrenSize)[1] : 0;
  // Running edges of the centred block. Right flow, widths 40 and 60, gap 10, no offsets: the
  // block is 110 wide, left starts at -55, the first child lands at -35, left moves to -5 and the
  // second lands at 25.
  double left = -CW / 2, right = CW / 2, top = CH / 2, bottom = -CH / 2;
  for (auto& c : *_children) {
    auto [px, py, w, h] = c->_getDimensions();
    auto [x, y] = _calculateAlign(c->getAlign(), px, py, w, h, W, H);
    switch (flow) {
      case NUI::Flow::Right:
        c->getProp()->setLoc(x + left + w / 2, y);
        left += w + gap;
        break;
      case NUI::Flow::Left:
        c->getProp()->setLoc(x + right - w / 2, y);
        right -= w + gap;
        break;
      case NUI::Flow::Down:
        c->getProp()->setLoc(x, y + top - h / 2);
        top -= h + gap;
        break;
      case NUI::Flow::Up:
        c->getProp()->setLoc(x, y + bottom + h / 2);
        bottom += h + gap;
        break;
      default:
        break;
    }
  }
}

// ---- Grid ----

void Grid::init(const Value& description, const Value& children) {
  flow = description["flow"].asInt(NUI::Flow::DownRight);
  cells.read(description);
  Panel::init(description, children);
}

void Grid::setDimensions(std::optional<int> newRows, std::optional<int> newColumns) {
  if (newRows) cells.rows = *newRows;
  if (newColumns) cells.columns = *newColumns;
  _updateLayout();
}

int Grid::_getRowCount() const { return cells.rowCount(_children ? int(_children->size()) : 0); }

std::optional<std::pair<int, int>> Grid::_getCoords(int index) const {
  const int columns = cells.columns;
  // The column check comes first because the next line divides by columns. With 3 columns, index 5
  // gives column 4 % 3 + 1 = 2 and row 4 / 3 + 1 = 2.
  if (index < 1 || columns < 1 || index > _getRowCount() * columns) return std::nullopt;
  return std::pair<int, int>{((index - 1) % columns) + 1, (index - 1) / columns + 1};
}

PanelPtr Grid::insertByPos(const PanelPtr& child, double x, double y) {
  if (!child) {
    gridLog().warn("Trying to insert a child by pos that is nil into id:", id);
    return self();
  }
  if (_children) {
    auto snapshot = *_children;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
      auto& c = snapshot[i];
      platform::gfx::Vec2 l = c->getProp() ? c->getProp()->getLoc() : platform::gfx::Vec2{0, 0};
      auto [w, h] = c->getSize();
      double hw = w / 2, hh = h / 2;
      c->_cancelDragMove();
      // Half the child's size moves the test to its far edge: a DownRight flow picks a 100 by 50
      // child at (0, 0) when x < 50 and y > -25. Without a horizontal or a vertical bit nothing
      // matches and the child is appended.
      bool horizontal = (flow & NUI::Flow::Right)  ? x < l.x + hw
                        : (flow & NUI::Flow::Left) ? x > l.x - hw
                                                   : false;
      bool vertical = (flow & NUI::Flow::Up)     ? y < l.y + hh
                      : (flow & NUI::Flow::Down) ? y > l.y - hh
                                                 : false;
      if (horizontal && vertical) return insert(child, int(i + 1));
    }
  }
  return add(child);
}

void Grid::_updateSize() {
  if (!_children) return;
  const auto& children = *_children;
  const int n = int(children.size());
  _childrenSize = cells.contentSize(_getRowCount(), [&](int index, std::pair<double, double>* size) {
    // Cells past the last child report no item, so they do not extend the rows that get gaps.
    if (index > n) return false;
    if (size) *size = children[std::size_t(index - 1)]->getSize();
    return true;
  });
}

void Grid::_updateInnerLayout() {
  _updateInnerLayoutDependencies();
  if (!getParent() && pos) prop->setLoc((*pos)[0], (*pos)[1]);
  if (!_children) return;
  double CW = _childrenSize ? (*_childrenSize)[0] : 0;
  double CH = _childrenSize ? (*_childrenSize)[1] : 0;
  auto [startX, stepX] = GridCells::columnStart(flow, CW);
  double startY = 0, stepY = 1;
  if (flow & NUI::Flow::Up) {
    startY = -CH / 2;
  } else if (flow & NUI::Flow::Down) {
    startY = CH / 2;
    stepY = -1;
  }
  double columnGap = cells.columnGap(stepX);
  double rowGap = cells.rowGap(stepY);
  int n = int(_children->size());
  int rowCount = _getRowCount();
  // runX and runY are the near edges of the next cell. Two columns of 100 by 50 cells with gaps of
  // 10 and three children make a 210 by 110 block: in a DownRight flow the first child lands at
  // (-55, 30) and the third at (-55, -30).
  double runY = startY;
  for (int r = 1; r <= rowCount; ++r) {
    double runX = startX, rowHeight = 0;
    for (int c = 1; c <= cells.columns; ++c) {
      int index = _getIndex(c, r);
      if (index > n) continue;
      auto& child = (*_children)[std::size_t(index - 1)];
      auto [x, y, cw, ch] = child->_getDimensions();
      double w = cells.cell ? (*cells.cell)[0] : cw;
      double h = cells.cell ? (*cells.cell)[1] : ch;
      rowHeight = std::max(rowHeight, h);
      child->getProp()->setLoc(x + runX + w / 2 * stepX, y + runY + h / 2 * stepY);
      runX += w * stepX + columnGap;
    }
    runY += rowHeight * stepY + rowGap;
  }
}

}  // namespace kelmora::nui
