#pragma once
// Windowed lists over an adapter. The view's box is as large as all items together, but only the
// items that overlap the view's window (the clipping rectangle of the nearest clipping panel at
// or above the view, usually a clipping Scroll around it) exist as child panels. An item that
// leaves the window is handed back to the adapter and parked per view type; the next item of
// that type that comes into view reuses the parked panel (last parked first).
//
// ListView arranges items along one flow direction like a List; GridView arranges them in rows
// and columns like a Grid and windows whole rows. Shown panels never move while the data is
// unchanged: the whole view moves under the window instead.
//
// The adapter tells the view about data changes through _reportChange: every shown panel is
// parked and the window is filled again.

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelmora/ui/nui/panels/ListMeasure.h"
#include "kelmora/ui/nui/panels/Panel.h"

namespace kelmora::nui {

class ListView;

// The data source of list and grid views. Screens subclass it and override what they need.
class Adapter : public Object {
  KEL_CLASS(Adapter, "kelmora.nui.panels.ListView.Adapter", Object)
 public:
  using Observer = std::shared_ptr<std::function<void()>>;

  Adapter() { initialize(); }
  virtual void initialize() { _observers.clear(); }

  // At every show / hide of the view, after its own.
  virtual void show() {}
  virtual void hide() {}
  // Any value that can key a table; nil (for indexes past the count) marks an empty grid cell.
  virtual Value getType(int /*index*/) { return Value(1); }
  // Final sizes (already scaled) that the layout uses.
  virtual std::pair<double, double> getSize(const Value& /*type*/) { return {0, 0}; }
  virtual int getCount() { return 0; }
  // Without `panel`: a new panel for the index, attached to nothing. With `panel` (a parked
  // panel of the index's type): fill it in place; the result is then not used.
  virtual PanelPtr getPanel(int /*index*/, const PanelPtr& /*panel*/) { return nullptr; }
  // Before a shown panel is detached and parked.
  virtual void cachePanel(const PanelPtr& /*panel*/) {}

  // An observer is held at most once; adding it again moves it to the end.
  void addObserver(const Observer& observer);
  void removeObserver(const Observer& observer);
  std::size_t observerCount() const { return _observers.size(); }
  // Calls every observer at once, in order. Call it whenever the data changed.
  void _reportChange();

  // The view that last took this adapter.
  std::weak_ptr<ListView> _listView;

 private:
  std::vector<Observer> _observers;
};
using AdapterPtr = std::shared_ptr<Adapter>;

class ListView : public Panel {
  KEL_CLASS(ListView, "kelmora.nui.panels.ListView", Panel)
 public:
  // Screens reach the adapter base through the view class too (ListView::Adapter).
  using Adapter = ::kelmora::nui::Adapter;
  static constexpr double Inf = std::numeric_limits<double>::infinity();

  void initialize() override;
  // Reads `flow` (default Right), `gap` (scaled by the scaler) and `adapter`.
  void init(const Value& description, const Value& children) override;
  // Moves the view's observer to the new adapter; the panels shown stay as they are.
  void setAdapter(const AdapterPtr& adapter);
  const AdapterPtr& getAdapter() const { return _adapter; }
  PanelPtr show(const platform::gfx::LayerPtr& layer = nullptr, bool fromParent = false) override;
  PanelPtr hide(bool fromParent = false) override;
  // Leaves the adapter's observers, then the panel's destruction; parked panels are dropped.
  void destroy(bool fromParent = false) override;
  // The per-frame window check, then the shown panels.
  void update(double deltaTime) override;

  // The range placed last; (+inf, -inf) when nothing is shown.
  std::pair<double, double> getRangeOfVisibleIndexes() const { return {_first, _last}; }
  PanelPtr getChild(int index) const;
  bool isDirty() const { return _dirty; }
  // Parked panels of one view type.
  std::size_t cachedCount(const Value& type) const;

  void _updateSize() override;
  void _updateInnerLayout() override;
  void _addChild(int index, const Value& type, const PanelPtr& panel);
  PanelPtr _getCachedChild(int index, const Value& type);
  // 1-based position in the children list.
  void _cacheChild(std::size_t position);
  void _cacheAll();
  // (one end, other end, start edge); nothing without an item in the window.
  std::optional<std::tuple<int, int, double>> _getWindowDimensions();
  bool _scissorRectHasChanged();
  bool _posHasChanged();

 protected:
  struct Window {
    double sx, sy, halfW, halfH;
  };
  // The view's window in world space, with the view's own world location.
  std::optional<Window> _window(double& x, double& y) const;
  // Parks panels outside [first, last], stores the range; false when the pass may stop here.
  bool _prepareRange(int first, int last);
  // Flow-dependent leading edge of the children block.
  int flow = NUI::Flow::Right;
  double gap = 0;
  AdapterPtr _adapter;
  std::vector<std::pair<Value, std::vector<PanelPtr>>> _cache;
  std::unordered_map<const Panel*, Value> _typeMap;
  std::unordered_map<int, PanelPtr> _indexMap;
  std::unordered_map<const Panel*, int> _panelIndex;
  bool _dirty = false;
  double _first = Inf, _last = -Inf;
  Adapter::Observer _observer;
  std::optional<std::array<double, 6>> _savedWindow;
  std::optional<std::array<double, 2>> _savedLocation;

 private:
  // The items' sizes along and across the flow, read from the adapter once per reported change
  // (or change of count), so a frame costs what its visible items cost.
  struct Extents {
    bool known = false;
    int count = 0;
    int flow = 0;
    std::vector<double> along;
    FlowRun run;  // the items' block, gaps left out
    // No size along the flow is negative: the items' bounds then move one way only.
    bool noneNegative = true;
    // Leading edge of each item from a first edge, step and gap, as the window walk adds them.
    std::vector<double> edges;
    double edgesFrom = 0, edgesDir = 0, edgesGap = 0;
    bool edgesKnown = false;
  };
  const Extents& _extents();
  Extents _sizes;
};

class GridView : public ListView {
  KEL_CLASS(GridView, "kelmora.nui.panels.GridView", ListView)
 public:
  // Reads `rows`, `columns`, `cell`, `gaps` (scaled copies), then the list view's keys; flow
  // defaults to Right + Down.
  void init(const Value& description, const Value& children) override;
  void _updateSize() override;
  void _updateInnerLayout() override;
  void _insert(int firstRow, int lastRow, int firstColumn, int lastColumn, double startEdge);
  struct RowWindow {
    int first, last;
    double startEdge;
    int firstColumn, lastColumn, firstRow, lastRow;
  };
  std::optional<RowWindow> _getGridWindowDimensions();
  int _getIndex(int column, int row) const { return cells.index(column, row); }
  int _getRowCount() const;

 protected:
  GridCells cells;
};

}  // namespace kelmora::nui
