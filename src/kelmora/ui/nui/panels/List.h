#pragma once
// Panels that arrange their own children: a List puts them one after another along one flow
// direction with a constant gap (the run is centred on the list's centre); a Grid fills rows and
// columns in the order of its children. A child's own pos is an offset from the place the layout
// gives it.

#include <optional>
#include <utility>

#include "kelmora/ui/nui/panels/ListMeasure.h"
#include "kelmora/ui/nui/panels/Panel.h"

namespace kelmora::nui {

class List : public Panel {
  KEL_CLASS(List, "kelmora.nui.panels.List", Panel)
 public:
  // Reads `flow` (one single direction, default Right) and `gap` (scaled by the scaler).
  void init(const Value& description, const Value& children) override;
  // Before the first child that lies beyond (x, y) along the flow; else appended.
  PanelPtr insertByPos(const PanelPtr& child, double x, double y) override;
  void _updateSize() override;
  void _updateInnerLayout() override;

  int getFlow() const { return flow; }
  double getGap() const { return gap; }

 protected:
  int flow = NUI::Flow::Right;
  double gap = 0;
};

class Grid : public Panel {
  KEL_CLASS(Grid, "kelmora.nui.panels.Grid", Panel)
 public:
  // `rows` written by screens whose grid grows with its children.
  static constexpr int InfiniteRows = -1;

  // Reads `flow` (a horizontal plus a vertical bit, default Right + Down), `rows`, `columns`
  // (both default 1), `cell` and `gaps` (copies scaled by the scaler).
  void init(const Value& description, const Value& children) override;
  // Before the first child, in order, whose cell lies at or beyond (x, y); else appended.
  PanelPtr insertByPos(const PanelPtr& child, double x, double y) override;
  // A missing count is kept; re-lays out.
  void setDimensions(std::optional<int> rows, std::optional<int> columns);
  void _updateSize() override;
  void _updateInnerLayout() override;
  // (column, row) of a 1-based child index; nothing outside the grid.
  std::optional<std::pair<int, int>> _getCoords(int index) const;
  int _getIndex(int column, int row) const { return cells.index(column, row); }
  int _getRowCount() const;

  int getRows() const { return cells.rows; }
  int getColumns() const { return cells.columns; }

 protected:
  int flow = NUI::Flow::DownRight;
  GridCells cells;
};

}  // namespace kelmora::nui
