#pragma once
// Weighted A* between two cells of a Map, over object-map indices.
//
// The owner installs the rules once: which cells may be entered (filter, default: inside the grid
// and not covered by an object), the speed of entering a cell (cost, default 1), an optional early
// end of the search (cut-off), and a whitelist of indices that may be entered whatever the filter
// says. Walkers use eight neighbours and road speeds; the road tool four neighbours. An owner whose
// rules read tables kept per grid tile may give them by tile slot as well; the search then asks
// those for every cell that is its tile's own, with the slot at hand.
//
// Scores on cell coordinates: h = (|dx| + |dy|) / highest cost divider; a step into n costs
// distance / speed(n) (1 for a side, sqrt 2 for a corner); f = (1 - w) g + w h. A closed node is
// never reopened. Among open nodes of equal f the one that joined (or improved) first is taken,
// and neighbours are always tried in one fixed order, so a search never depends on memory layout.
//
// A path is the list of indices from the start to the goal (or to the cut-off node), both
// included. getPath runs the whole search within the call.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kelmora/map/MapTypes.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class MapGridProp;
using MapPath = std::vector<MapIndex>;

class Pathfinder : public Object {
  KEL_CLASS(Pathfinder, "kelmora.map.Pathfinder", Object)
 public:
  enum class NeighborType { Direct = 1, Diagonal = 2 };
  // Class-wide switch of the debug overlay (the tile grid of visited and path cells).
  static bool DEBUG;

  using FilterFunc = std::function<bool(double x, double y)>;
  using CostFunc = std::function<double(MapIndex index)>;
  using CutoffFunc = std::function<bool(const MapPair& cell)>;
  // The same rules for a whole cell (x, y) that is the own cell of tile `slot` (Map::getCellTile),
  // and for an index with its tile slot (-1 outside the grid). They must answer as the cell and
  // index rules do.
  using TileFilterFunc = std::function<bool(std::int64_t slot, double x, double y)>;
  using TileCostFunc = std::function<double(MapIndex index, std::int64_t slot)>;

  explicit Pathfinder(Map& map, std::string debugTexture = {});
  ~Pathfinder() override;

  void setNeighborType(NeighborType type) { _neighborType = type; }
  NeighborType getNeighborType() const { return _neighborType; }
  // A new filter or cost replaces its tile form too (none: the search asks the cell form only).
  void setFilterFunc(FilterFunc filter, TileFilterFunc tileFilter = {});
  void setEarlyCutoffFunc(CutoffFunc cutoff) { _cutoff = std::move(cutoff); }
  void setCostFunc(CostFunc cost, TileCostFunc tileCost = {}) {
    _cost = std::move(cost);
    _tileCost = _cost ? std::move(tileCost) : TileCostFunc{};
  }
  // The highest speed any cell can have, so that h stays in step with the costs.
  void setHighestCostDivider(double divider) { _highestCostDivider = divider; }
  void setWeight(double w) { _weight = w; }
  // Keeps the table itself (keyed by object-map index); nil or an empty table switches it off.
  void setWhitelist(const Value& whitelist);
  bool isWhitelistInUse() const { return _whitelistInUse; }
  double getCost(MapIndex index) const { return _cost ? _cost(index) : 1.0; }

  void clearNecessaryTables();
  // From one of the search's own callbacks: ends the search as if no route existed once the
  // current node is expanded. Outside a search it does nothing.
  void abort();
  bool isSearching() const { return _searching; }

  std::optional<MapPath> getPath(const MapPair& startCell, const MapPair& endCell);

  // Overlay tile of a grid position while DEBUG is on (0 untouched, 1 reached, 3 on the path).
  int getDebugTile(double gx, double gy) const;
  const std::string& getDebugTexture() const { return _debugTexture; }
  // The overlay prop in the map's layer (only while DEBUG was on at construction).
  const std::shared_ptr<MapGridProp>& getDebugProp() const { return _debugProp; }

  // Parts of the search, for subclasses and tests.
  double _costEstimate(MapIndex a, MapIndex b);
  double _distance(MapIndex a, MapIndex n);
  const std::vector<MapIndex>& _getNeighbors(MapIndex index);
  void _addDirectNeighbors(std::vector<MapIndex>& list, double x, double y);
  Value _isInWhitelist(double x, double y) const;

 private:
  struct Node {
    double g = 0;
    double f = 0;
    MapIndex cameFrom = 0;
    bool hasCameFrom = false;
    std::uint8_t state = 0;  // 0 unseen, 1 open, 2 closed
    std::uint32_t stamp = 0;
  };
  // An open entry: f, the push's number within the search (the earlier wins a tie in f) and
  // the node: its tile slot, or -1 - k for the k-th entry of _outsideOpen (nodes outside the grid).
  struct OpenEntry {
    double f;
    std::uint32_t serial;
    std::int32_t ref;
  };
  struct OpenAfter {
    bool operator()(const OpenEntry& a, const OpenEntry& b) const {
      return a.f != b.f ? a.f > b.f : a.serial > b.serial;
    }
  };
  OpenEntry popOpen();

  Node* findNode(MapIndex index) { return findNodeAt(index, slotOf(index)); }
  Node& node(MapIndex index) { return nodeAt(index, slotOf(index)); }
  // The same with the index's tile slot already known (-1 outside the grid).
  Node* findNodeAt(MapIndex index, std::int64_t slot);
  Node& nodeAt(MapIndex index, std::int64_t slot);
  // The cell the index converts back to, remembered per tile slot (the conversion never changes).
  const MapPair& cellAt(MapIndex index, std::int64_t slot);
  std::int64_t slotOf(MapIndex index) const;
  void tryCandidate(std::vector<MapIndex>& list, double x, double y);
  // Calls visit(index, slot, cell) for every enterable neighbour in the fixed order of
  // _getNeighbors. A custom filter is asked for all of them before the first visit.
  template <class Visit>
  void forEachNeighbor(const MapPair& cell, Visit&& visit);
  template <class Visit>
  void tryNeighbor(double x, double y, Visit& visit);
  void pushOpen(double f, MapIndex index, std::int64_t slot);
  MapPath _reconstructPath(MapIndex reached);
  void _setCellDebug(const MapPair& cell, int tile);
  void clearDebug();

  Map& _map;
  std::string _debugTexture;
  FilterFunc _filter;
  TileFilterFunc _tileFilter;
  CostFunc _cost;
  TileCostFunc _tileCost;
  CutoffFunc _cutoff;
  double _highestCostDivider = 1;
  double _weight = 0.5;
  NeighborType _neighborType = NeighborType::Diagonal;
  Value _whitelist;
  bool _whitelistInUse = false;
  bool _searching = false;
  bool _aborted = false;

  // Search tables, reused between searches: nodes of the grid's tiles are stamped with the
  // search number instead of being cleared; nodes outside the grid live in a side table.
  std::vector<Node> _gridNodes;
  std::unordered_map<MapIndex, Node> _outsideNodes;
  std::uint32_t _stamp = 1;
  std::vector<OpenEntry> _open;  // a binary heap, lowest (f, serial) on top
  std::vector<MapIndex> _outsideOpen;
  std::uint32_t _serial = 0;
  std::size_t _openCount = 0;
  std::size_t _closedCount = 0;
  bool _defaultFilter = true;
  // A neighbour of the node being expanded: index, tile slot (-1 outside the grid) and cell.
  struct Neighbor {
    MapIndex index;
    std::int64_t slot;
    MapPair cell;
  };
  std::vector<Neighbor> _neighborList;  // a custom filter's answers, before they are visited
  std::vector<MapIndex> _neighbors;  // their indices, as _getNeighbors answers
  std::vector<MapPair> _slotCells;
  std::vector<bool> _slotCellKnown;
  MapPair _outsideCell;
  MapPair _scratchA;
  MapPair _scratchB;
  std::vector<int> _debugTiles;
  bool _debugBuilt = false;
  std::shared_ptr<MapGridProp> _debugProp;
};

// Found paths by start and finish key; a route asked the other way round is served reversed.
// Every answer is the caller's own copy, so callers may consume it (walkers trim their paths).
class PathCache : public Object {
  KEL_CLASS(PathCache, "kelmora.map.PathCache", Object)
 public:
  // Keeps the first path stored for a pair; nothing stores nothing.
  void cache(const Value& start, const Value& finish, const std::optional<MapPath>& path);
  std::optional<MapPath> getPath(const Value& start, const Value& finish);
  void invalidatePaths() { _paths.clear(); }

 private:
  std::unordered_map<Value, std::unordered_map<Value, MapPath, ValueHash>, ValueHash> _paths;
};

}  // namespace kelmora
