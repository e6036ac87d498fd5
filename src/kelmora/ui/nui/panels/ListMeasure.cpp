/*
 * Holds the arithmetic behind the children block: scaled description values, the extent of a run,
 * and the row count and starting edge of a grid. Callers feed a FlowRun each item through add and
 * then ask size for the total with its gaps. GridCells::read fills the cell settings that the row
 * helpers rely on.
 */
#include "kelmora/ui/nui/panels/ListMeasure.h"

#include "kelmora/ui/nui/NUI.h"
#include "kelmora/render/system/Unpacker.h"

namespace kelmora::nui {

double scalerMultiplier(const Value& description) {
  Value s = description["scaler"];
  return s.truthy() ? Unpacker::instance().multiplier(s) : 1.0;
}

std::optional<std::array<double, 2>> scaledPair(const Value& v, double m) {
  if (!v.isTable()) return std::nullopt;
  return std::array<double, 2>{v[1].asNumber() * m, v[2].asNumber() * m};
}

// ---- FlowRun ----

FlowRun::FlowRun(int flow)
    : _horizontal(flow == NUI::Flow::Right || flow == NUI::Flow::Left),
      _vertical(flow == NUI::Flow::Down || flow == NUI::Flow::Up) {}

double FlowRun::add(double w, double h) {
  if (_horizontal) {
    _width += w;
    _height = std::max(_height, h);
  } else if (_vertical) {
    _width = std::max(_width, w);
    _height += h;
  }
  return _horizontal ? w : h;
}

std::array<double, 2> FlowRun::size(int count, double gap) const {
  double w = _width, h = _height;
  // An empty run has no gaps (and never a negative extent).
  double gaps = gap * std::max(0, count - 1);
  if (_horizontal) w += gaps;
  if (_vertical) h += gaps;
  return {w, h};
}

// ---- GridCells ----

void GridCells::read(const Value& description) {
  rows = description["rows"].asInt(1);
  columns = description["columns"].asInt(1);
  double m = scalerMultiplier(description);
  cell = scaledPair(description["cell"], m);
  gaps = scaledPair(description["gaps"], m);
}

int GridCells::rowCount(int items) const {
  if (rows > 0) return rows;
  // Rounds up, so a part-filled row counts: 7 items in 3 columns give (7 + 2) / 3 = 3 rows.
  return columns > 0 ? (items + columns - 1) / columns : 0;
}

std::pair<double, double> GridCells::columnStart(int flow, double width) {
  // Left is tested first, so it wins if both bits are set.
  if (flow & NUI::Flow::Left) return {width / 2, -1};
  if (flow & NUI::Flow::Right) return {-width / 2, 1};
  return {0, 1};
}

}  // namespace kelmora::nui
