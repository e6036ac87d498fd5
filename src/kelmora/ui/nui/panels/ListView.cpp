/*
 * Shows an adapter's items through a scissor window, keeping panels only for items in or near it.
 * Each layout works out the range of items that meets the window, recycles panels outside that
 * range by item type, and asks the adapter for the missing ones. update triggers this when the
 * window or the view moves; an adapter's change report recycles the live panels first. _children,
 * _indexMap, _panelIndex and _typeMap describe the same live panels and must change together,
 * which _addChild and _cacheChild do. GridView swaps in row-wise measuring and placing and keeps
 * the recycling.
 */
#include "kelmora/ui/nui/panels/ListView.h"

#include <algorithm>
#include <cmath>

namespace kelmora::nui {

namespace {

// Closed intervals overlap; touching counts.
bool overlaps(double lo, double hi, double half) { return hi >= -half && lo <= half; }

}  // namespace

// ---- Adapter ----

void Adapter::addObserver(const Observer& observer) {
  if (!observer) return;
  // Removing first keeps an observer registered once; adding it again moves it to the end.
  removeObserver(observer);
  _observers.push_back(observer);
}

void Adapter::removeObserver(const Observer& observer) {
  _observers.erase(std::remove(_observers.begin(), _observers.end(), observer), _observers.end());
}

void Adapter::_reportChange() {
  // Observers may add or remove themselves while being called. One removed midway is still called
  // this time, because the copy holds it.
  auto snapshot = _observers;
  for (auto& o : snapshot) (*o)();
}

// ---- ListView ----

void ListView::initialize() {
  Panel::initialize();
  if (_observer) return;
  // A weak reference, so an adapter that outlives the view does not keep it alive through the
  // callback.
  std::weak_ptr<ListView> weak = std::dynamic_pointer_cast<ListView>(self());
  _observer = std::make_shared<std::function<void()>>([weak] {
    auto view = weak.lock();
    if (!view || view->isDestroyedPanel()) return;
    // After a change an index may stand for another item, so the panels go back before the layout.
    // _dirty gets past the unchanged-range test in _prepareRange, and clearing known forces new
    // measuring even when the count is the same.
    view->_cacheAll();
    view->_dirty = true;
    view->_sizes.known = false;
    view->_updateLayout();
  });
}

void ListView::init(const Value& description, const Value& children) {
  flow = description["flow"].asInt(NUI::Flow::Right);
  gap = description["gap"].asNumber(0);
  setAdapter(description["adapter"].as<Adapter>());
  gap *= scalerMultiplier(description);
  // A description gives a list view no children of its own.
  (void)children;
  Panel::init(description, Value());
}

void ListView::setAdapter(const AdapterPtr& adapter) {
  // The measured extents belong to the old adapter; a new one with the same count and flow would
  // otherwise be given them.
  _sizes.known = false;
  if (_adapter) _adapter->removeObserver(_observer);
  _adapter = adapter;
  if (_adapter) {
    _adapter->_listView = std::dynamic_pointer_cast<ListView>(self());
    _adapter->addObserver(_observer);
  }
}

PanelPtr ListView::show(const platform::gfx::LayerPtr& givenLayer, bool fromParent) {
  PanelPtr result = Panel::show(givenLayer, fromParent);
  // Follows the base show because the layout returns early while the view is not showing.
  if (showing) _updateInnerLayout();
  if (_adapter) _adapter->show();
  return result;
}

PanelPtr ListView::hide(bool fromParent) {
  PanelPtr result = Panel::hide(fromParent);
  if (_adapter) _adapter->hide();
  return result;
}

void ListView::destroy(bool fromParent) {
  if (isDestroyedPanel()) return;
  // A change reported after this must not reach a view without a prop.
  if (_adapter) _adapter->removeObserver(_observer);
  Panel::destroy(fromParent);
  // Cached panels are no longer children, so clearing the cache is what lets go of them.
  _cache.clear();
  _typeMap.clear();
  _indexMap.clear();
  _panelIndex.clear();
}

void ListView::update(double deltaTime) {
  if (isDestroyedPanel()) return;
  // Called by itself first so that the saved window is refreshed on each update. Without a window,
  // _dirty stays set until there is one.
  if (_scissorRectHasChanged()) _dirty = true;
  bool hasWindow = prop && prop->getScissorRect();
  // A move of the view runs the layout without setting _dirty, so _prepareRange can still stop it
  // when the same items stay in the window.
  if ((hasWindow && _dirty) || _posHasChanged()) _updateInnerLayout();
  if (_children) {
    auto snapshot = *_children;
    for (auto& c : snapshot) c->update(deltaTime);
  }
}

PanelPtr ListView::getChild(int index) const {
  auto it = _indexMap.find(index);
  return it == _indexMap.end() ? nullptr : it->second;
}

std::size_t ListView::cachedCount(const Value& type) const {
  for (auto& [t, list] : _cache) {
    if (t == type) return list.size();
  }
  return 0;
}

const ListView::Extents& ListView::_extents() {
  int count = _adapter->getCount();
  if (_sizes.known && _sizes.count == count && _sizes.flow == flow) return _sizes;
  _sizes.known = true;
  _sizes.count = count;
  _sizes.flow = flow;
  _sizes.edgesKnown = false;
  _sizes.along.assign(static_cast<std::size_t>(std::max(0, count)), 0);
  _sizes.run = FlowRun(flow);
  _sizes.noneNegative = true;
  for (int i = 1; i <= count; ++i) {
    auto [iw, ih] = _adapter->getSize(_adapter->getType(i));
    const double along = _sizes.run.add(iw, ih);
    _sizes.along[static_cast<std::size_t>(i - 1)] = along;
    _sizes.noneNegative = _sizes.noneNegative && along >= 0;
  }
  return _sizes;
}

void ListView::_updateSize() {
  if (!_adapter) return;
  int count = _adapter->getCount();
  _childrenSize = _extents().run.size(count, gap);
}

// On success x and y receive the view's world location; the window is given by its world centre
// and half extents.
std::optional<ListView::Window> ListView::_window(double& x, double& y) const {
  if (!prop) return std::nullopt;
  const platform::gfx::ScissorRectPtr& rect = prop->getScissorRect();
  if (!rect) return std::nullopt;
  platform::gfx::Rect r = rect->getRect();
  platform::gfx::Vec2 c = rect->modelToWorld((r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2);
  platform::gfx::Vec2 me = prop->worldLoc();
  x = me.x;
  y = me.y;
  return Window{c.x, c.y, std::abs(r.xMax - r.xMin) / 2, std::abs(r.yMax - r.yMin) / 2};
}

std::optional<std::tuple<int, int, double>> ListView::_getWindowDimensions() {
  if (!_adapter) return std::nullopt;
  double x = 0, y = 0;
  auto win = _window(x, y);
  if (!win) return std::nullopt;
  double CW = _childrenSize ? (*_childrenSize)[0] : 0;
  double CH = _childrenSize ? (*_childrenSize)[1] : 0;
  // edge starts at the block's near end in the view's coordinates, and adding offset moves it to
  // coordinates centred on the window. Right flow, ten items 50 wide, no gap, view and window at
  // the same place, half 100: edge starts at -250, and items 3 to 8 qualify with start -150, the
  // outer two by touching.
  double edge = 0, offset = 0, half = 0;
  switch (flow) {
    case NUI::Flow::Right: edge = -CW / 2; offset = x - win->sx; half = win->halfW; break;
    case NUI::Flow::Left: edge = CW / 2; offset = x - win->sx; half = win->halfW; break;
    case NUI::Flow::Down: edge = CH / 2; offset = y - win->sy; half = win->halfH; break;
    case NUI::Flow::Up: edge = -CH / 2; offset = y - win->sy; half = win->halfH; break;
    default: return std::nullopt;
  }
  bool horizontal = flow == NUI::Flow::Right || flow == NUI::Flow::Left;
  // Along the flow: +1 when the flow runs towards greater coordinates.
  double dir = (flow == NUI::Flow::Right || flow == NUI::Flow::Up) ? 1 : -1;
  (void)horizontal;
  Extents& sizes = _sizes;
  _extents();
  const int count = sizes.count;
  int first = 0, last = 0;
  double start = 0;
  // Edges are kept free of offset, so moving the view or the window does not rebuild them; a
  // changed block edge, direction or gap does.
  if (!sizes.edgesKnown || sizes.edgesFrom != edge || sizes.edgesDir != dir || sizes.edgesGap != gap) {
    sizes.edges.resize(static_cast<std::size_t>(count));
    double e = edge;
    for (int i = 0; i < count; ++i) {
      sizes.edges[static_cast<std::size_t>(i)] = e;
      e += dir * (sizes.along[static_cast<std::size_t>(i)] + gap);
    }
    sizes.edgesKnown = true;
    sizes.edgesFrom = edge;
    sizes.edgesDir = dir;
    sizes.edgesGap = gap;
  }
  auto bounds = [&](int i, double& lo, double& hi) {
    const double a = sizes.edges[static_cast<std::size_t>(i - 1)];
    const double b = a + dir * sizes.along[static_cast<std::size_t>(i - 1)];
    // Widened by one gap on both sides, so an item qualifies slightly before it reaches the
    // window.
    lo = std::min(a, b) - gap + offset;
    hi = std::max(a, b) + gap + offset;
  };
  // With no negative sizes or gap the items' bounds only move one way along the flow, so the
  // first item that can be in the window is found by halving; the walk then starts there.
  int from = 1;
  const bool ordered = gap >= 0 && sizes.noneNegative;
  if (ordered && count > 0) {
    // Items before `from` lie wholly before the window: the bound facing the window misses it.
    int lo = 1, hi = count + 1;
    while (lo < hi) {
      int mid = lo + (hi - lo) / 2;
      double l, h;
      bounds(mid, l, h);
      bool before = dir > 0 ? h < -half : l > half;
      if (before) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    from = lo;
  }
  for (int i = from; i <= count; ++i) {
    edge = sizes.edges[static_cast<std::size_t>(i - 1)];
    double lo, hi;
    bounds(i, lo, hi);
    if (overlaps(lo, hi, half)) {
      if (first == 0) {
        first = i;
        start = edge;
      }
      last = i;
    } else if (first != 0 || ordered) {
      // In order, an item that misses the window past the halving's start lies beyond it, and so
      // does every later one.
      break;
    }
  }
  if (first == 0) return std::nullopt;
  return std::tuple<int, int, double>{first, last, start};
}

bool ListView::_prepareRange(int first, int last) {
  // _first and _last are compared as doubles because they hold infinities after an empty window,
  // which no real index equals.
  if (!_dirty && double(first) == _first && double(last) == _last) return false;
  _dirty = false;
  // Indexes are collected first because _cacheChild erases from _indexMap, which would upset the
  // loop over it.
  std::vector<int> leaving;
  for (auto& [index, panel] : _indexMap) {
    if (index < first || index > last) leaving.push_back(index);
  }
  std::sort(leaving.begin(), leaving.end());
  for (int index : leaving) {
    PanelPtr p = getChild(index);
    int position = p ? getIndex(p) : 0;
    if (position > 0) _cacheChild(std::size_t(position));
  }
  _first = first;
  _last = last;
  return true;
}

void ListView::_updateInnerLayout() {
  if (!getParent()) _updatePriority(0);
  _updateInnerLayoutDependencies();
  if (!showing || !_adapter || !prop || !prop->getScissorRect()) return;
  auto range = _getWindowDimensions();
  if (!range) {
    _cacheAll();
    _first = Inf;
    _last = -Inf;
    return;
  }
  auto [a, b, start] = *range;
  int first = std::min(a, b), last = std::max(a, b);
  if (!_prepareRange(first, last)) return;
  bool horizontal = flow == NUI::Flow::Right || flow == NUI::Flow::Left;
  double dir = (flow == NUI::Flow::Right || flow == NUI::Flow::Up) ? 1 : -1;
  double edge = start;
  for (int i = first; i <= last; ++i) {
    Value type = _adapter->getType(i);
    auto [w, h] = _adapter->getSize(type);
    double extent = horizontal ? w : h;
    PanelPtr existing = getChild(i);
    if (!existing) {
      PanelPtr p = _getCachedChild(i, type);
      if (p && p->getProp() && !p->isDestroyedPanel()) {
        // Read before _addChild, whose layout may move the panel; the coordinate across the flow
        // is kept from here.
        platform::gfx::Vec2 l = p->getProp()->getLoc();
        _addChild(i, type, p);
        // The item's centre along the flow: in a Right flow, edge -150 and extent 50 give -125.
        double along = edge + dir * extent / 2;
        if (horizontal) {
          p->getProp()->setLoc(along, l.y);
        } else {
          p->getProp()->setLoc(l.x, along);
        }
        p->_updatePriority(getPriority());
      }
    } else {
      existing->_updatePriority(getPriority());
      existing->_updateInnerLayout();
    }
    // Advances even if the adapter gave no panel, so later items keep their places.
    edge += dir * (extent + gap);
  }
}

// Children are appended in the order they enter the window, not in item order, so the maps are
// what link a panel to its index. The parent is set before the layout, since a panel without one
// lays itself out as a root.
void ListView::_addChild(int index, const Value& type, const PanelPtr& panel) {
  _typeMap[panel.get()] = type;
  _indexMap[index] = panel;
  _panelIndex[panel.get()] = index;
  _reparent(panel);
  getChildren().push_back(panel);
  panel->_updatePriority(getPriority());
  panel->_updateInnerLayout();
  if (showing) panel->show(layer, true);
}

// A cached panel is passed to the adapter with its new index, and that same panel is returned.
// Without one of this type the adapter gets null and supplies the panel itself.
PanelPtr ListView::_getCachedChild(int index, const Value& type) {
  for (auto& [t, list] : _cache) {
    if (t == type && !list.empty()) {
      PanelPtr p = list.back();
      list.pop_back();
      _adapter->getPanel(index, p);
      return p;
    }
  }
  return _adapter->getPanel(index, nullptr);
}

void ListView::_cacheChild(std::size_t position) {
  if (!_children || position < 1 || position > _children->size()) return;
  PanelPtr panel = (*_children)[position - 1];
  if (_adapter) _adapter->cachePanel(panel);
  // The adapter may have moved things; find the panel again.
  int at = getIndex(panel);
  if (at > 0) _children->erase(_children->begin() + (at - 1));
  _unparent(panel);
  panel->hide(true);
  Value type = Value(1);
  if (auto it = _typeMap.find(panel.get()); it != _typeMap.end()) {
    type = it->second;
    _typeMap.erase(it);
  }
  // The keys are raw addresses, so they are erased when the panel leaves; a stale one could match
  // a later panel.
  if (auto it = _panelIndex.find(panel.get()); it != _panelIndex.end()) {
    _indexMap.erase(it->second);
    _panelIndex.erase(it);
  }
  for (auto& [t, list] : _cache) {
    if (t == type) {
      list.push_back(panel);
      return;
    }
  }
  _cache.push_back({type, {panel}});
}

// Works from the end, so no other child shifts. Since the cache is used from its back, the first
// child of a type is reused first.
void ListView::_cacheAll() {
  while (_children && !_children->empty()) _cacheChild(_children->size());
}

bool ListView::_scissorRectHasChanged() {
  if (!prop) return false;
  const platform::gfx::ScissorRectPtr& rect = prop->getScissorRect();
  if (!rect) return false;
  platform::gfx::Vec2 w = rect->worldLoc();
  platform::gfx::Rect r = rect->getRect();
  std::array<double, 6> now{w.x, w.y, r.xMin, r.yMin, r.xMax, r.yMax};
  bool changed = !_savedWindow || *_savedWindow != now;
  _savedWindow = now;
  return changed;
}

bool ListView::_posHasChanged() {
  if (!prop) return false;
  platform::gfx::Vec2 w = prop->worldLoc();
  std::array<double, 2> now{w.x, w.y};
  bool changed = !_savedLocation || *_savedLocation != now;
  _savedLocation = now;
  return changed;
}

// ---- GridView ----

void GridView::init(const Value& description, const Value& children) {
  cells.read(description);
  flow = description["flow"].asInt(NUI::Flow::DownRight);
  ListView::init(description, children);
  // ListView::init reads the same key with Right as its default, which would leave a grid without
  // flow at 1 instead of DownRight's 5.
  flow = description["flow"].asInt(NUI::Flow::DownRight);
}

int GridView::_getRowCount() const { return cells.rowCount(_adapter ? _adapter->getCount() : 0); }

void GridView::_updateSize() {
  if (!_adapter) return;
  // A cell whose index has no type (the adapter's nil past its count) is empty.
  _childrenSize = cells.contentSize(_getRowCount(), [&](int index, std::pair<double, double>* size) {
    Value type = _adapter->getType(index);
    if (type.isNil()) return false;
    if (size) *size = _adapter->getSize(type);
    return true;
  });
}

std::optional<GridView::RowWindow> GridView::_getGridWindowDimensions() {
  const int columns = cells.columns;
  if (!_adapter || columns < 1) return std::nullopt;
  double x = 0, y = 0;
  auto win = _window(x, y);
  if (!win) return std::nullopt;
  double CH = _childrenSize ? (*_childrenSize)[1] : 0;
  bool up = (flow & NUI::Flow::Up) != 0;
  double dir = up ? 1 : -1;
  double rowGap = cells.rowGap(1);
  double edge = up ? -CH / 2 : CH / 2;
  double offset = y - win->sy;
  int count = _adapter->getCount();
  int inRow = 0, rowFirst = 1, rowNumber = 0;
  double tallest = 0;
  std::optional<RowWindow> found;
  for (int i = 1; i <= count; ++i) {
    if (inRow == 0) {
      rowFirst = i;
      tallest = 0;
    }
    ++inRow;
    tallest = std::max(tallest, _adapter->getSize(_adapter->getType(i)).second);
    // A row closes when it is full or the items end: 7 items in 3 columns close rows at 3, 6 and
    // 7.
    if (inRow < columns && i < count) continue;
    ++rowNumber;
    double a = edge, b = edge + dir * tallest;
    double lo = std::min(a, b) - rowGap + offset, hi = std::max(a, b) + rowGap + offset;
    if (overlaps(lo, hi, win->halfH)) {
      if (!found) found = RowWindow{rowFirst, i, edge, 1, columns, rowNumber, rowNumber};
      found->last = i;
      found->lastRow = rowNumber;
    } else if (found) {
      break;
    }
    edge += dir * (tallest + rowGap);
    inRow = 0;
    // With a fixed row count, items past the last row are not considered.
    if (cells.rows > 0 && rowNumber >= cells.rows) break;
  }
  return found;
}

void GridView::_updateInnerLayout() {
  if (!getParent()) _updatePriority(0);
  _updateInnerLayoutDependencies();
  if (!showing || !_adapter || !prop || !prop->getScissorRect()) return;
  auto range = _getGridWindowDimensions();
  if (!range) {
    _cacheAll();
    _first = Inf;
    _last = -Inf;
    return;
  }
  int first = std::min(range->first, range->last), last = std::max(range->first, range->last);
  if (!_prepareRange(first, last)) return;
  _insert(range->firstRow, range->lastRow, range->firstColumn, range->lastColumn, range->startEdge);
}

void GridView::_insert(int firstRow, int lastRow, int firstColumn, int lastColumn, double startEdge) {
  double CW = _childrenSize ? (*_childrenSize)[0] : 0;
  auto [startX, stepX] = GridCells::columnStart(flow, CW);
  double stepY = (flow & NUI::Flow::Up) ? 1 : -1;
  double columnGap = cells.columnGap(stepX);
  double rowGap = cells.rowGap(stepY);
  int count = _adapter->getCount();
  double runY = startEdge;
  for (int r = firstRow; r <= lastRow; ++r) {
    double runX = startX, rowHeight = 0;
    for (int c = firstColumn; c <= lastColumn; ++c) {
      int index = _getIndex(c, r);
      if (index > count) break;
      Value type = _adapter->getType(index);
      auto [w, h] = _adapter->getSize(type);
      // Taken from the item's own height, as in _getGridWindowDimensions, so both step through the
      // same row edges.
      rowHeight = std::max(rowHeight, h);
      PanelPtr existing = getChild(index);
      if (!existing) {
        PanelPtr p = _getCachedChild(index, type);
        if (p && p->getProp() && !p->isDestroyedPanel()) {
          _addChild(index, type, p);
          if (cells.cell) {
            w = (*cells.cell)[0];
            h = (*cells.cell)[1];
          }
          // Half a size from the near corner to the centre. Without a fixed cell, in a Down flow,
          // startEdge 100, height 40 and gap 10 give y 80 and a next row starting at 50.
          p->getProp()->setLoc(runX + w / 2 * stepX, runY + h / 2 * stepY);
          p->_updatePriority(getPriority());
        }
      } else {
        existing->_updatePriority(getPriority());
        existing->_updateInnerLayout();
      }
      runX += w * stepX + columnGap;
    }
    runY += rowHeight * stepY + rowGap;
  }
}

}  // namespace kelmora::nui
