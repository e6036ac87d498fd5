#include "kelmora/ui/nui/panels/List.h"

#include <algorithm>
#include <cmath>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/system/Unpacker.h"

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

std::optional<std::array<double, 2>> pairOf(const Value& v, double m) {
  if (!v.isTable()) return std::nullopt;
  return std::array<double, 2>{v[1].asNumber() * m, v[2].asNumber() * m};
}

double multiplierOf(const Value& description) {
  Value s = description["scaler"];
  return s.truthy() ? Unpacker::instance().multiplier(s) : 1.0;
}

}  // namespace

// ---- List ----

void List::init(const Value& description, const Value& children) {
  flow = description["flow"].asInt(NUI::Flow::Right);
  gap = description["gap"].asNumber(0) * multiplierOf(description);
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
      gfx::Vec2 l = c->getProp() ? c->getProp()->getLoc() : gfx::Vec2{0, 0};
      c->_cancelDragMove();
      bool before = (flow == NUI::Flow::Right && x < l.x) || (flow == NUI::Flow::Left && x > l.x) ||
                    (flow == NUI::Flow::Up && y < l.y) || (flow == NUI::Flow::Down && y > l.y);
      if (before) return insert(child, int(i + 1));
    }
  }
  return add(child);
}

void List::_updateSize() {
  if (!_children) return;
  double w = 0, h = 0;
  bool horizontal = flow == NUI::Flow::Right || flow == NUI::Flow::Left;
  bool vertical = flow == NUI::Flow::Down || flow == NUI::Flow::Up;
  for (auto& c : *_children) {
    auto [cw, ch] = c->getSize();
    if (horizontal) {
      w += cw;
      h = std::max(h, ch);
    } else if (vertical) {
      w = std::max(w, cw);
      h += ch;
    }
  }
  double gaps = gap * std::max(0.0, double(_children->size()) - 1);
  if (horizontal) w += gaps;
  if (vertical) h += gaps;
  _childrenSize = std::array<double, 2>{w, h};
}

void List::_updateInnerLayout() {
  _updateInnerLayoutDependencies();
  if (!getParent() && pos) prop->setLoc((*pos)[0], (*pos)[1]);
  if (!_children) return;
  auto [W, H] = getSize();
  double CW = _childrenSize ? (*_childrenSize)[0] : 0;
  double CH = _childrenSize ? (*_childrenSize)[1] : 0;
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
  const Value& d = description;
  flow = d["flow"].asInt(NUI::Flow::DownRight);
  rows = d["rows"].asInt(1);
  columns = d["columns"].asInt(1);
  double m = multiplierOf(d);
  cell = pairOf(d["cell"], m);
  gaps = pairOf(d["gaps"], m);
  Panel::init(description, children);
}

void Grid::setDimensions(std::optional<int> newRows, std::optional<int> newColumns) {
  if (newRows) rows = *newRows;
  if (newColumns) columns = *newColumns;
  _updateLayout();
}

int Grid::_getRowCount() const {
  if (rows > 0) return rows;
  int n = _children ? int(_children->size()) : 0;
  return columns > 0 ? (n + columns - 1) / columns : 0;
}

std::optional<std::pair<int, int>> Grid::_getCoords(int index) const {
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
      gfx::Vec2 l = c->getProp() ? c->getProp()->getLoc() : gfx::Vec2{0, 0};
      auto [w, h] = c->getSize();
      double hw = w / 2, hh = h / 2;
      c->_cancelDragMove();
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
  int rowCount = _getRowCount();
  int n = int(_children->size());
  double width = 0, height = 0;
  int lastFilled = 0;
  for (int r = 1; r <= rowCount; ++r) {
    double rw = 0, rh = 0;
    for (int c = 1; c <= columns; ++c) {
      int index = _getIndex(c, r);
      double w = 0, h = 0;
      if (cell) {
        w = (*cell)[0];
        h = (*cell)[1];
      } else if (index <= n) {
        std::tie(w, h) = (*_children)[std::size_t(index - 1)]->getSize();
      }
      if (index <= n) lastFilled = r;
      rw += w;
      rh = std::max(rh, h);
    }
    width = std::max(width, rw);
    height += rh;
  }
  if (gaps) {
    width += (*gaps)[0] * (columns - 1);
    height += (*gaps)[1] * std::max(0, lastFilled - 1);
  }
  _childrenSize = std::array<double, 2>{width, height};
}

void Grid::_updateInnerLayout() {
  _updateInnerLayoutDependencies();
  if (!getParent() && pos) prop->setLoc((*pos)[0], (*pos)[1]);
  if (!_children) return;
  double CW = _childrenSize ? (*_childrenSize)[0] : 0;
  double CH = _childrenSize ? (*_childrenSize)[1] : 0;
  double startX = 0, stepX = 1, startY = 0, stepY = 1;
  if (flow & NUI::Flow::Left) {
    startX = CW / 2;
    stepX = -1;
  } else if (flow & NUI::Flow::Right) {
    startX = -CW / 2;
  }
  if (flow & NUI::Flow::Up) {
    startY = -CH / 2;
  } else if (flow & NUI::Flow::Down) {
    startY = CH / 2;
    stepY = -1;
  }
  double columnGap = gaps ? (*gaps)[0] * stepX : 0;
  double rowGap = gaps ? (*gaps)[1] * stepY : 0;
  int n = int(_children->size());
  int rowCount = _getRowCount();
  double runY = startY;
  for (int r = 1; r <= rowCount; ++r) {
    double runX = startX, rowHeight = 0;
    for (int c = 1; c <= columns; ++c) {
      int index = _getIndex(c, r);
      if (index > n) continue;
      auto& child = (*_children)[std::size_t(index - 1)];
      auto [x, y, cw, ch] = child->_getDimensions();
      double w = cell ? (*cell)[0] : cw;
      double h = cell ? (*cell)[1] : ch;
      rowHeight = std::max(rowHeight, h);
      child->getProp()->setLoc(x + runX + w / 2 * stepX, y + runY + h / 2 * stepY);
      runX += w * stepX + columnGap;
    }
    runY += rowHeight * stepY + rowGap;
  }
}

}  // namespace kelmora::nui
