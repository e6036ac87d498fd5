#include "kelmora/map/Pathfinder.h"

#include <algorithm>
#include <cmath>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/MapGridProp.h"
#include "platform/core/Clock.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.map.Pathfinder");
}  // namespace

bool Pathfinder::DEBUG = false;

Pathfinder::Pathfinder(Map& map, std::string debugTexture) : _map(map), _debugTexture(std::move(debugTexture)) {
  setFilterFunc({});
  const auto [w, h] = _map.getSize();
  _gridNodes.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), Node{});
  if (DEBUG) {
    _debugTiles.assign(_gridNodes.size(), 0);
    _debugBuilt = true;
    // Tiles 1 (reached) and 3 (path) of a 3 x 1 deck; the texture comes with the deck service.
    _debugProp = std::make_shared<MapGridProp>(_debugTiles, w, h, _map.getCellSize().x, _map.getCellSize().y);
    _debugProp->setTileTexture(nullptr, 3, 1);
    _debugProp->setPriority(1000000);
    if (_map.getObjectLayer()) _map.getObjectLayer()->insertProp(_debugProp);
  }
}

Pathfinder::~Pathfinder() {
  if (_debugProp && _map.getObjectLayer()) _map.getObjectLayer()->removeProp(_debugProp);
}

void Pathfinder::setFilterFunc(FilterFunc filter, TileFilterFunc tileFilter) {
  _defaultFilter = !filter;
  _tileFilter = filter ? std::move(tileFilter) : TileFilterFunc{};
  if (filter) {
    _filter = std::move(filter);
  } else {
    _filter = [this](double x, double y) { return _map.isCellFree(x, y); };
  }
}

void Pathfinder::setWhitelist(const Value& whitelist) {
  _whitelist = whitelist;
  _whitelistInUse = whitelist.isTable() && whitelist.tablePtr()->count() > 0;
}

void Pathfinder::clearNecessaryTables() {
  // A path finder made before its map's grid takes the grid's size at its first search.
  const auto [w, h] = _map.getSize();
  if (_gridNodes.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
    _gridNodes.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), Node{});
    _slotCells.clear();
    _slotCellKnown.clear();
    _stamp = 1;
  }
  // A new stamp forgets every grid node at once; the wrap-around restarts from a clean table.
  if (++_stamp == 0) {
    std::fill(_gridNodes.begin(), _gridNodes.end(), Node{});
    _stamp = 1;
  }
  _outsideNodes.clear();
  _open.clear();
  _outsideOpen.clear();
  _serial = 0;
  _openCount = 0;
  _closedCount = 0;
}

void Pathfinder::abort() {
  if (_searching) _aborted = true;
}

std::int64_t Pathfinder::slotOf(MapIndex index) const { return _map.getTileSlot(index); }

const MapPair& Pathfinder::cellAt(MapIndex index, std::int64_t s) {
  // The cell as the index gives it back, as every score of the search has always used it.
  if (s < 0 || static_cast<std::size_t>(s) >= _gridNodes.size()) return _map.getCellFromObjectMapIndex(index, _outsideCell);
  const auto slot = static_cast<std::size_t>(s);
  if (_slotCells.empty()) {
    _slotCells.resize(_gridNodes.size());
    _slotCellKnown.assign(_gridNodes.size(), false);
  }
  if (!_slotCellKnown[slot]) {
    _map.getCellFromObjectMapIndex(index, _slotCells[slot]);
    _slotCellKnown[slot] = true;
  }
  return _slotCells[slot];
}

Pathfinder::Node* Pathfinder::findNodeAt(MapIndex index, std::int64_t s) {
  if (s >= 0 && static_cast<std::size_t>(s) < _gridNodes.size()) {
    Node& n = _gridNodes[static_cast<std::size_t>(s)];
    return n.stamp == _stamp ? &n : nullptr;
  }
  auto it = _outsideNodes.find(index);
  return it == _outsideNodes.end() ? nullptr : &it->second;
}

Pathfinder::Node& Pathfinder::nodeAt(MapIndex index, std::int64_t s) {
  if (s >= 0 && static_cast<std::size_t>(s) < _gridNodes.size()) {
    Node& n = _gridNodes[static_cast<std::size_t>(s)];
    if (n.stamp != _stamp) {
      n = Node{};
      n.stamp = _stamp;
    }
    return n;
  }
  Node& n = _outsideNodes[index];
  n.stamp = _stamp;
  return n;
}

double Pathfinder::_costEstimate(MapIndex a, MapIndex b) {
  _map.getCellFromObjectMapIndex(a, _scratchA);
  _map.getCellFromObjectMapIndex(b, _scratchB);
  return (std::abs(_scratchA.x - _scratchB.x) + std::abs(_scratchA.y - _scratchB.y)) / _highestCostDivider;
}

double Pathfinder::_distance(MapIndex a, MapIndex n) {
  _map.getCellFromObjectMapIndex(a, _scratchA);
  _map.getCellFromObjectMapIndex(n, _scratchB);
  const double dx = _scratchA.x - _scratchB.x, dy = _scratchA.y - _scratchB.y;
  return std::sqrt(dx * dx + dy * dy) / getCost(n);
}

Value Pathfinder::_isInWhitelist(double x, double y) const {
  if (!_whitelistInUse) return false;
  return _whitelist.get(Value(_map.getObjectMapIndexFromCell(x, y)));
}

void Pathfinder::tryCandidate(std::vector<MapIndex>& list, double x, double y) {
  if (_filter(x, y) || (_whitelistInUse && _isInWhitelist(x, y).truthy())) list.push_back(_map.getObjectMapIndexFromCell(x, y));
}

void Pathfinder::_addDirectNeighbors(std::vector<MapIndex>& list, double x, double y) {
  tryCandidate(list, x, y + 1);
  tryCandidate(list, x, y - 1);
  tryCandidate(list, x + 1, y);
  tryCandidate(list, x - 1, y);
}

const std::vector<MapIndex>& Pathfinder::_getNeighbors(MapIndex index) {
  _neighbors.clear();
  forEachNeighbor(_map.getCellFromObjectMapIndex(index),
                  [this](MapIndex n, std::int64_t, const MapPair&) { _neighbors.push_back(n); });
  return _neighbors;
}

template <class Visit>
void Pathfinder::tryNeighbor(double x, double y, Visit& visit) {
  if (_defaultFilter || _tileFilter) {
    // Neighbour cells are whole (they come from indices); one whose index names its own tile is
    // read straight from the map's tile table, as isCellFree would, or asked of the tile filter.
    const Map::CellTile tile = _map.getCellTile(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
    if (tile.slot >= 0 && tile.slot < static_cast<std::int64_t>(_gridNodes.size())) {
      const bool open = _defaultFilter ? _map.isTileSlotFree(tile.slot) : _tileFilter(tile.slot, x, y);
      if (open || (_whitelistInUse && _isInWhitelist(x, y).truthy())) visit(tile.index, tile.slot, MapPair{x, y});
      return;
    }
    const MapIndex index = _map.getObjectMapIndexFromCell(x, y);
    if (_filter(x, y) || (_whitelistInUse && _isInWhitelist(x, y).truthy())) {
      const std::int64_t slot = slotOf(index);
      visit(index, slot, cellAt(index, slot));
    }
    return;
  }
  const MapIndex index = _map.getObjectMapIndexFromCell(x, y);
  if (_filter(x, y) || (_whitelistInUse && _isInWhitelist(x, y).truthy())) {
    const std::int64_t slot = slotOf(index);
    _neighborList.push_back({index, slot, cellAt(index, slot)});
  }
}

template <class Visit>
void Pathfinder::forEachNeighbor(const MapPair& c, Visit&& visit) {
  // The default filter only reads the map, so its neighbours are visited as they are found, and so
  // are those of a custom filter with a tile form (such rules only read tables); a custom filter
  // without one answers for every neighbour first, as it always has.
  // Side neighbours in the order of _addDirectNeighbors; all eight column by column.
  static constexpr double kDirect[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
  static constexpr double kDiagonal[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
  _neighborList.clear();
  const bool direct = _neighborType == NeighborType::Direct;
  const auto* offsets = direct ? kDirect : kDiagonal;
  const int count = direct ? 4 : 8;
  for (int i = 0; i < count; ++i) tryNeighbor(c.x + offsets[i][0], c.y + offsets[i][1], visit);
  if (_defaultFilter || _tileFilter) return;
  for (const Neighbor& n : _neighborList) visit(n.index, n.slot, n.cell);
}

// (f, serial) is a strict order (serials never repeat), so the heap hands out the entries in
// one order whatever its layout.
void Pathfinder::pushOpen(double f, MapIndex index, std::int64_t slot) {
  std::int32_t ref;
  if (slot >= 0 && static_cast<std::size_t>(slot) < _gridNodes.size()) {
    ref = static_cast<std::int32_t>(slot);
  } else {
    ref = -1 - static_cast<std::int32_t>(_outsideOpen.size());
    _outsideOpen.push_back(index);
  }
  _open.push_back({f, _serial++, ref});
  std::push_heap(_open.begin(), _open.end(), OpenAfter{});
}

Pathfinder::OpenEntry Pathfinder::popOpen() {
  std::pop_heap(_open.begin(), _open.end(), OpenAfter{});
  const OpenEntry top = _open.back();
  _open.pop_back();
  return top;
}

MapPath Pathfinder::_reconstructPath(MapIndex reached) {
  MapPath path;
  MapIndex at = reached;
  for (;;) {
    path.push_back(at);
    const Node* n = findNode(at);
    if (!n || !n->hasCameFrom) break;
    at = n->cameFrom;
  }
  std::reverse(path.begin(), path.end());
  if (_debugBuilt) {
    for (std::size_t i = 1; i < path.size(); ++i) _setCellDebug(_map.getCellFromObjectMapIndex(path[i]), 3);
  }
  clearNecessaryTables();
  return path;
}

void Pathfinder::_setCellDebug(const MapPair& cell, int tile) {
  if (!_debugBuilt) return;
  MapPair g;
  _map.getCellToGridCoords(cell.x, cell.y, g);
  if (!_map.isGridPosInBounds(g.x, g.y)) return;
  const auto w = _map.getSize().first;
  _debugTiles[static_cast<std::size_t>((static_cast<int>(g.y) - 1) * w + static_cast<int>(g.x) - 1)] = tile;
}

void Pathfinder::clearDebug() { std::fill(_debugTiles.begin(), _debugTiles.end(), 0); }

int Pathfinder::getDebugTile(double gx, double gy) const {
  if (!_debugBuilt || !_map.isGridPosInBounds(gx, gy)) return 0;
  const auto w = _map.getSize().first;
  return _debugTiles[static_cast<std::size_t>((static_cast<int>(gy) - 1) * w + static_cast<int>(gx) - 1)];
}

std::optional<MapPath> Pathfinder::getPath(const MapPair& startCell, const MapPair& endCell) {
  if (_debugBuilt) clearDebug();
  const bool debugLog = log->enabled(Logger::DEBUG);
  if (debugLog) log->debug("start", startCell.toValue(), endCell.toValue());

  const MapIndex s = _map.getObjectMapIndexFromCell(startCell.x, startCell.y);
  const MapIndex e = _map.getObjectMapIndexFromCell(endCell.x, endCell.y);

  clearNecessaryTables();
  {
    Node& start = node(s);
    start.g = 0;
    start.f = _costEstimate(s, e);
    start.state = 1;
    pushOpen(start.f, s, slotOf(s));
    _openCount = 1;
  }

  // Cells of the goal and of the node being expanded, converted once rather than at every
  // estimate and step; the arithmetic is that of _costEstimate and _distance.
  const MapPair goal = _map.getCellFromObjectMapIndex(e);
  const std::int64_t w = _map.getSize().first, h = _map.getSize().second;
  MapPair at;
  MapIndex current = 0;
  double gCurrent = 0;
  // Relaxes the edge from the node being expanded to a neighbour.
  auto relax = [&](MapIndex n, std::int64_t slot, const MapPair& nc) {
    if (_debugBuilt) _setCellDebug(nc, 1);
    Node* known = findNodeAt(n, slot);
    if (known && known->state == 2) return;
    const double dx = at.x - nc.x, dy = at.y - nc.y;
    const double t = gCurrent + std::sqrt(dx * dx + dy * dy) / (_tileCost ? _tileCost(n, slot) : getCost(n));
    const bool isOpen = known && known->state == 1;
    if (!isOpen || t < known->g) {
      Node& nn = known ? *known : nodeAt(n, slot);
      nn.cameFrom = current;
      nn.hasCameFrom = true;
      nn.g = t;
      const double hn = (std::abs(nc.x - goal.x) + std::abs(nc.y - goal.y)) / _highestCostDivider;
      nn.f = (1 - _weight) * t + _weight * hn;
      if (!isOpen) {
        nn.state = 1;
        ++_openCount;
      }
      pushOpen(nn.f, n, slot);
    }
  };
  const double began = Clocks::device().now();
  _searching = true;
  while (!_aborted && _openCount > 0) {
    // Lowest f first; entries left behind by a later improvement are skipped.
    const OpenEntry top = popOpen();
    Node* cur;
    if (top.ref >= 0) {
      Node& n = _gridNodes[static_cast<std::size_t>(top.ref)];
      cur = n.stamp == _stamp ? &n : nullptr;
    } else {
      current = _outsideOpen[static_cast<std::size_t>(-1 - top.ref)];
      cur = findNodeAt(current, -1);
    }
    if (!cur || cur->state != 1 || cur->f != top.f) continue;
    if (top.ref >= 0) {
      // The index that names this slot, and the cell it converts to (integer arithmetic, exact
      // for whole grid positions).
      const std::int64_t gx = top.ref % w + 1, gy = top.ref / w + 1;
      current = h * gy + gx;
      at = {static_cast<double>(gx - (gy + 1) / 2), static_cast<double>(gx + gy / 2 - 1)};
    } else {
      _map.getCellFromObjectMapIndex(current, at);
    }

    bool cutoff = false;
    if (_cutoff) cutoff = _cutoff(at);
    if (current == e || cutoff) {
      if (debugLog) {
        log->debug("found path, took", Clocks::device().now() - began);
        log->debug("num closed:", static_cast<double>(_closedCount), " num open:", static_cast<double>(_openCount));
      }
      MapPath path = _reconstructPath(current);
      _searching = false;
      _aborted = false;
      return path;
    }

    cur->state = 2;
    --_openCount;
    ++_closedCount;
    gCurrent = cur->g;
    forEachNeighbor(at, relax);
  }

  if (debugLog) log->debug("found no path");
  clearNecessaryTables();
  _searching = false;
  _aborted = false;
  return std::nullopt;
}

void PathCache::cache(const Value& start, const Value& finish, const std::optional<MapPath>& path) {
  if (!path) return;
  auto& row = _paths[start];
  row.try_emplace(finish, *path);
}

std::optional<MapPath> PathCache::getPath(const Value& start, const Value& finish) {
  if (auto row = _paths.find(start); row != _paths.end()) {
    if (auto it = row->second.find(finish); it != row->second.end()) return it->second;
  }
  if (auto row = _paths.find(finish); row != _paths.end()) {
    if (auto it = row->second.find(start); it != row->second.end()) {
      MapPath reversed(it->second.rbegin(), it->second.rend());
      _paths[start].try_emplace(finish, reversed);
      return reversed;
    }
  }
  return std::nullopt;
}

}  // namespace kelmora
