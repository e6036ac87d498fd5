#pragma once
// The isometric object map: a diamond grid of tile values, the objects placed on its cells, the
// lookup from a cell to the object covering it, and every conversion between the four ways the
// game names a place (cell coordinates, grid coordinates, world positions, object-map indices).
//
// Geometry (cell size cw x ch, grid W columns x H rows):
// - cell (0, 0) is grid tile (1, 1); gx = floor((x + y) / 2) + 1, gy = y - x + 1 and back
//   x = floor(gx - gy / 2), y = floor(gx + gy / 2) - 1;
// - the centre of cell (x, y) is ((x + y) cw/2 + cw/2, (y - x) ch/2 + ch/4), y growing upwards;
// - the object-map index of a cell is H * gy + gx (the stride is the row count H);
// - an object of size (w, h) anchored at (x, y) covers x - w + 1 .. x by y .. y + h - 1, listed in
//   footprint order: x from the anchor downwards, and for each x, y from the anchor upwards.
//
// Shared results: conversions named "...Fast", the grid pair of getCellToGridCoords, the world
// pair, the world-to-grid pair, getCellIndices and getObjectGridValues answer in storage that
// belongs to the map and is rewritten by later calls; a caller that keeps one copies it. The
// other conversions return new pairs by value.
//
// Tile values: the current grid is what placement writes and the game tests; the original grid
// is what a tile returns to when an object leaves it; the tile-value cache mirrors the current
// grid by cell (key y * 1000 + x) and is what the walkability tests read without conversions.
//
// Rendering: the map owns one layer that carries everything it draws: the origin prop at (0, 0)
// with scale 1 (so map space is world space), the tile-value overlay hanging from it, and the
// root props of the placed objects. None of it needs a window; the render service decides when
// the layer is drawn.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kelmora/map/MapBackground.h"
#include "kelmora/map/MapTypes.h"
#include "kelmora/foundation/tools/AddressTable.h"
#include "kelmora/foundation/tools/QuadTree.h"
#include "platform/gfx/Layer.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"
#include "platform/core/Value.h"

namespace kelmora {

class MapGridProp;
class CellPrioritySetter;
class Graph;

// An axis-aligned box in cell coordinates, given by its centre and half extents.
struct MapBox {
  MapPair centre;
  MapPair halfExtents;
};

// One tile write or read: grid position and value.
struct GridValue {
  double gx = 0;
  double gy = 0;
  int value = 0;
};

class Map : public Object {
  KEL_CLASS(Map, "kelmora.map.Map", Object)
 public:
  using ObjectRef = std::shared_ptr<MapPlaceable>;
  using ObjectCallback = std::function<void(const ObjectRef&)>;
  using GridAction = std::function<void(Map&, double gx, double gy)>;
  using TraceCheck = std::function<bool(Map&, double x, double y)>;
  using ObjectFilter = std::function<bool(const ObjectRef&)>;

  // Draw-order algorithms; the colony map uses YLoc.
  enum class ZOrderAlgorithm { None = 0, CellPrioritySetters = 1, DynamicCells = 2, YLoc = 3 };

  // Neighbour offsets of getNeighbors: Normal (sides), Diagonal (corners), All (both, sides first).
  struct Offsets {
    static const std::vector<MapPair>& Normal();
    static const std::vector<MapPair>& Diagonal();
    static const std::vector<MapPair>& All();
  };

  // Node capacity of the object index when none is given.
  static constexpr int DEFAULT_NODE_SIZE = 5;
  // The overlay's priority until a background sets its own order.
  static constexpr double OBJECT_GRID_PRIORITY = 999;
  static constexpr double GRID_FADE_SECONDS = 0.5;

  explicit Map(ZOrderAlgorithm zOrderAlgorithm = ZOrderAlgorithm::CellPrioritySetters);
  ~Map() override;

  // Builds the object grid: both tile grids W x H filled with fillValue, the tile data (a flat
  // list of W * H values, top row first) when given, and the bounds of the object index.
  void initMapObjectGrid(const Value& gridData, MapPair gridSize, MapPair cellSize, MapBox boundary,
                         int nodeSize = DEFAULT_NODE_SIZE, int fillValue = 1);
  // Loads a flat list of W * H tile values, stored row by row from the top row, into both grids.
  void _setupObjectGridFromData(const Value& data);
  bool isReady() const { return _ready; }

  // --- scene ----------------------------------------------------------------------------
  std::vector<platform::gfx::LayerPtr> getLayers() const { return {_layer}; }
  const platform::gfx::LayerPtr& getObjectLayer() const { return _layer; }
  const platform::gfx::PropPtr& getOrigin() const { return _origin; }
  const platform::gfx::PropPtr& getProp() const { return _origin; }
  // The tile-value overlay (none before the object grid is built).
  std::shared_ptr<MapGridProp> getObjectGridProp() const { return _objectGridProp; }
  // Gives the overlay a tile deck of xTiles x yTiles tiles of the texture; may be called again to
  // switch textures.
  void initGridTexture(platform::gfx::TexturePtr texture, int xTiles = 3, int yTiles = 1);
  // Fade the overlay in to white or out to transparent, stopping a fade that still runs.
  void fadeInGrid();
  void fadeOutGrid();

  // --- background -----------------------------------------------------------------------
  // The background class used when initBackground is given none.
  static void setDefaultBackgroundFactory(MapBackgroundFactory factory);
  // Loads the background from a bundle file (Tiled JSON) beneath everything on the layer. With
  // gridSize and cellSize the numeric custom order is cw * rows; orderLayers picks the layers
  // whose props take the y-based order instead. The overlay then sits just above it.
  void initBackground(const std::string& filename, std::optional<MapPair> gridSize = std::nullopt,
                      std::optional<MapPair> cellSize = std::nullopt, std::shared_ptr<Object> propTree = nullptr,
                      MapBackgroundFactory backgroundClass = {},
                      std::function<bool(const std::string&)> orderLayers = {});
  const MapBackgroundPtr& getBackground() const { return _backgroundGrid; }
  void disableRendering();
  void enableRendering();
  void _setBackgroundGridOffset(const MapPair& offset);
  // The background's final order (0 without one).
  double getBackgroundGridFinalPriority() const;
  // Priority of a world height under the y-based order: full height - y + base.
  double getYLocPriorityForWorldPos(double y) const { return _fullSize.y - y + _ylocBasePriority; }

  // --- draw order -----------------------------------------------------------------------
  // Under YLoc an object's priority is full height - the y of its centre (+ base): lower on the
  // screen covers higher. The graph algorithms sort the placed objects (and, under
  // CellPrioritySetters, one node per cell) so that whatever stands behind is drawn first, and
  // hand out priorities from the background's final order + 264 in steps of 64.
  enum class ZOrderStatus { None = 0, Idle = 1, Calculating = 2, Queued = 3 };
  static constexpr double OBJECT_PRIORITY_INCREMENT = 64;
  static constexpr double OBJECT_PRIORITY_EXTRA = 200;
  static constexpr MapPair PROXIMITY_RANGE{10, 10};

  // Recomputes every placed object's priority. With multiframe the graph work is sliced over
  // frames and the call must run inside a cooperative task. At most one pass runs and one more
  // waits, however many requests arrive meanwhile.
  void recalculateZOrder(bool multiframe = false);
  void initCellPrioritySetters(bool multiframe = false);
  double _getYLocPriorityForObject(const MapPlaceable& object);
  double getHighestPriority() const { return _highestPriority; }
  // The stored priority of a cell; under DynamicCells one is computed on demand.
  std::optional<double> getCellPriority(const MapPair& cell);
  void setCellPriority(const MapPair& cell, double priority);
  std::optional<double> getObjectPriority(const MapPlaceable& object);
  std::optional<ZOrderStatus> getZOrderStatus() const { return _zOrderStatus; }
  const std::shared_ptr<Graph>& getObjectGraph() const {
    keepObjectGraph();
    return _objectGraph;
  }
  CellPrioritySetter* getCellPrioritySetter(const MapPair& cell) const;
  void setCellPriorityHeightLimit(int rows) { _cellPriorityHeightLimit = rows; }
  void setYLocBasePriority(double base) { _ylocBasePriority = base; }
  // Decides by grid position which cells get a priority setter.
  void setCellPrioritySetterFilter(std::function<bool(const MapPair& gridPos)> filter) {
    _cellPrioritySetterFilter = std::move(filter);
  }
  bool _isABehindB(const MapPlaceable& a, const MapPlaceable& b) const;
  ObjectRef _getObjectAboveCell(const MapPair& cell);
  void _generateCellPriority(const MapPair& cell);

  // --- geometry -------------------------------------------------------------------------
  ZOrderAlgorithm getZOrderAlgorithm() const { return _zOrderAlgorithm; }
  // The grid's column and row counts.
  std::pair<int, int> getSize() const { return {_w, _h}; }
  const MapPair& getCellSize() const { return _cellSize; }
  const MapPair& getCellDiagonalSize() const { return _cellDiagonalSize; }
  const MapPair& getObjectGridSize() const { return _objectGridSize; }
  // (cw * W, cw * H): the base of the y-based draw order.
  const MapPair& getFullSize() const { return _fullSize; }

  // --- conversions ----------------------------------------------------------------------
  const MapPair& getCellToGridCoords(double x, double y);
  const MapPair& getCellToGridCoords(const MapPair& cell) { return getCellToGridCoords(cell.x, cell.y); }
  MapPair& getCellToGridCoords(double x, double y, MapPair& target) const;
  const MapPair& getCellToGridCoordsFast(double x, double y) { return getCellToGridCoords(x, y); }

  // A new pair; the Fast form (the shared cell pair) is the "no new table" form.
  MapPair getGridToCellCoords(double gx, double gy) const;
  MapPair& getGridToCellCoords(double gx, double gy, MapPair& target) const;
  const MapPair& getGridToCellCoordsFast(double gx, double gy);

  // The tile whose diamond contains the world point; may lie outside the grid.
  const MapPair& getGridPosFromWorld(const MapPair& world);
  MapPair getCellPosFromWorld(const MapPair& world) const;
  // The same in the shared cell pair (the "no new table" form).
  const MapPair& getCellPosFromWorldFast(const MapPair& world);
  // The centre of the cell's tile; a half-whole cell gives the footprint's true centre.
  const MapPair& getWorldPosFromCell(const MapPair& cell);
  // The same by value, without touching the shared pairs (nor the grid pair that follows every
  // cell conversion): for readers that must not disturb a pair a caller may hold.
  MapPair worldPosOfCell(const MapPair& cell) const {
    return {(cell.x + cell.y) * _cellSize.x / 2 + _cellSize.x / 2, (cell.y - cell.x) * _cellSize.y / 2 + _cellSize.y / 4};
  }
  const MapPair& gridToWorld(double gx, double gy);
  // The cell an object's root prop snaps to: the tile holding (propX, propY + ch/2).
  const MapPair& getCellPosFromObjectWorld(const MapPlaceable& object);
  // Moves the root prop to the bottom corner of the cell's diamond and stores the cell.
  void setObjectCellPos(MapPlaceable& object, const MapPair& cell);
  // World offset of a cell difference, plus ch/2 on y when extraHalfY is set.
  MapPair getOffsetFromCell(double dx, double dy, bool extraHalfY = false) const;

  MapIndex getObjectMapIndexFromCell(double x, double y) const;
  // getObjectMapIndexFromCell of a whole cell whose coordinates lie within +-2^30: the same sums,
  // exact in whole numbers.
  MapIndex getObjectMapIndexFromWholeCell(std::int64_t ix, std::int64_t iy) const {
    const std::int64_t sum = ix + iy;
    return static_cast<MapIndex>(_h) * (iy - ix + 1) + (sum >= 0 ? sum / 2 : (sum - 1) / 2) + 1;
  }
  MapIndex getObjectMapIndexFromCell(const MapPair& cell) const { return getObjectMapIndexFromCell(cell.x, cell.y); }
  MapIndex getObjectMapIndexFromCellFast(double x, double y) const { return getObjectMapIndexFromCell(x, y); }
  MapIndex getObjectMapIndexFromCellCoords(double x, double y) const { return getObjectMapIndexFromCell(x, y); }
  MapIndex getObjectMapIndexFromCellCoords(const MapPair& cell) const { return getObjectMapIndexFromCell(cell); }
  MapIndex getObjectMapIndexFromGridCoords(double gx, double gy) const;
  MapPair getCellFromObjectMapIndex(MapIndex index) const;
  MapPair& getCellFromObjectMapIndex(MapIndex index, MapPair& target) const;
  const MapPair& getCellFromObjectMapIndexFast(MapIndex index);

  bool isCellInGridBounds(const MapPair& cell) const;
  // Position 0 .. W*H-1 of the grid tile an index names, or -1 outside the grid (for tables kept
  // densely per tile).
  std::int64_t getTileSlot(MapIndex index) const { return indexSlot(index); }
  bool isGridPosInBounds(double gx, double gy) const;
  // The object-map index and tile slot of a whole cell whose index converts back to that very
  // cell; slot -1 for any other cell (outside the grid, or in a column whose index wraps onto
  // another tile). Inline, as searches ask it for every neighbour.
  struct CellTile {
    MapIndex index = 0;
    std::int64_t slot = -1;
  };
  CellTile getCellTile(std::int64_t x, std::int64_t y) const {
    const std::int64_t sum = x + y;
    const std::int64_t gx = (sum >= 0 ? sum / 2 : (sum - 1) / 2) + 1, gy = y - x + 1;
    if (gx < 1 || gx > _w || gx >= _h || gy < 1 || gy > _h) return {};
    return {_h * gy + gx, (gy - 1) * _w + (gx - 1)};
  }
  // No object covers the tile of an in-grid slot (isCellFree of its cell).
  bool isTileSlotFree(std::int64_t slot) const { return !_tileTaken[static_cast<std::size_t>(slot)]; }

  // --- cell sets ------------------------------------------------------------------------
  // The footprint in footprint order, in the shared footprint list; empty for a size below 1.
  const MapPairs& getCellIndices(const MapPair& anchor, const MapPair& size);
  // getCellIndices' cells one by one, in its order, without the list: x runs down to
  // anchor.x - (w - 1) and y up to anchor.y + (h - 1). Stops at the first cell `f` answers false.
  template <typename F>
  static bool forEachFootprintCell(const MapPair& anchor, const MapPair& size, F&& f) {
    const MapPair a = anchor, s = size;  // either may live in a list that f refills
    for (int i = 0; i <= s.x - 1; ++i) {
      for (int j = 0; j <= s.y - 1; ++j) {
        if (!f(MapPair{a.x - i, a.y + j})) return false;
      }
    }
    return true;
  }
  // Side neighbours (or all eight with diagonal); with cell types only those whose cached tile
  // value is one of them. Not tested against the grid bounds.
  MapPairs getNeighbors(const MapPair& cell, bool diagonal = false, const std::vector<int>& cellTypes = {}) const;
  // Cells within a Euclidean radius of a (possibly half-whole) start, as four mirrored quarters;
  // cells on an axis through a whole start coordinate repeat.
  MapPairs getCellsInRadius(const MapPair& start, double radius) const;
  // Whether std::hypot(dx, dy) <= radius: the test getCellsInRadius makes of each cell, answered
  // from the squares for every cell not within a hair of the rim (std::hypot is within an ulp of
  // the true length; the margin here is millions of ulps), and by std::hypot for the rest.
  static bool isWithinRadius(double dx, double dy, double radius) {
    constexpr double BOUND = 1e100, MARGIN = 1e-9;
    if (radius >= 1 / BOUND && radius <= BOUND && std::fabs(dx) <= BOUND && std::fabs(dy) <= BOUND) {
      const double squares = dx * dx + dy * dy, reach = radius * radius;
      if (squares < reach * (1 - MARGIN)) return true;
      if (squares > reach * (1 + MARGIN)) return false;
    }
    return std::hypot(dx, dy) <= radius;
  }
  // Walks the straight line from start to end in unit steps, rounding to cells, while the check
  // passes; true when the end cell is reached.
  bool traceTowards(double startX, double startY, double endX, double endY, const TraceCheck& check);
  // Distance in grid units between the cell's tile and (W/2, H/2).
  double getDistanceToCenter(double x, double y);

  // --- placement ------------------------------------------------------------------------
  // Places the object with its anchor at pos. Under the debug switch a refused placement fails
  // the assertion; otherwise it goes on, except that a footprint cell held by another object, or
  // an object already on the map, refuses the placement (false, nothing changed). A caller that
  // has just had canPlaceObject accept this very placement says so with placementChecked, and
  // the debug switch does not ask again.
  bool addMapObject(const ObjectRef& object, const MapPair& pos, bool updateGridValues = true,
                    bool placementChecked = false);
  // Takes a placed object off the map; an object that is not on it is left alone (false).
  bool removeMapObject(const ObjectRef& object);
  // Between begin and end (nested pairs count as one) many objects are about to go, as when a
  // colony is torn down: the quad tree drops the removed objects in one walk at the end, or
  // before the next placement or range query, instead of one search each. Everything else of a
  // removal, its callbacks and onMapRemoval included, happens as it is asked for.
  void beginBulkRemoval();
  void endBulkRemoval();
  // The placement hook's answer, or areCellsFree when the hook is switched off.
  bool canPlaceObject(MapPlaceable& object, const MapPair& pos);
  // Makes canPlaceObject fall back to areCellsFree.
  void clearPlacementFilter() { _hasPlacementFilter = false; }
  bool isOnMap(const MapPlaceable& object) const;
  // Room for that many more placed objects, before a load places them all.
  void reserveObjects(std::size_t more);

  bool isCellFree(const MapPair& cell) const;
  bool isCellFree(double x, double y) const;
  bool areCellsFree(const MapPair& anchor, const MapPair& size);
  bool areCellsInGridBounds(const MapPair& anchor, const MapPair& size);
  // Every footprint tile of the current grid holds 1 or 2.
  bool areGridCellsFree(const MapPair& anchor, const MapPair& size);
  bool areGridCellsSpecificValues(const MapPair& anchor, const MapPair& size, const std::vector<int>& values);

  // --- tile values ----------------------------------------------------------------------
  // Writes the object's tile values (value when given, else its per-cell values, else 0) on its
  // footprint; updateGridValues also refreshes the cache.
  void setObjectGrid(const MapPlaceable& object, std::optional<int> value = std::nullopt, bool updateGridValues = true);
  void setObjectGridValue(double gx, double gy, int value, bool permanent = false);
  void setObjectGridValues(const std::vector<GridValue>& values, bool permanent = false);
  // The footprint's current values in footprint order, in the shared value list.
  const std::vector<GridValue>& getObjectGridValues(const MapPair& anchor, const MapPair& size);
  // The cached current value of a cell; nothing when the cache holds none.
  std::optional<int> getObjectGridValue(double x, double y) const;
  // The same for the cell of a tile slot that getCellTile gave, without a look-up: the cache keeps
  // a copy per tile. NO_GRID_VALUE when the cache holds none.
  static constexpr int NO_GRID_VALUE = std::numeric_limits<int>::min();
  int getObjectGridValueAtSlot(std::int64_t slot) const { return _gridValueSlots[static_cast<std::size_t>(slot)]; }
  // The whole per-tile copy, one entry a tile slot, for a reader that walks many tiles at once.
  const std::vector<int>& getObjectGridValueSlots() const { return _gridValueSlots; }
  // Whether the cache ever held a cell that is no tile's own (outside the grid, or in a column
  // whose index wraps); until then such a cell has no value.
  bool cachesCellsOutsideTiles() const { return _cachedOutsideTiles; }
  int getOriginalObjectGridValue(const MapPair& cell) const;
  // Current-grid read by grid position (0 outside the grid).
  int getCurrentGridValue(double gx, double gy) const;
  // Each pair old -> new, in order, on every listed cell's cached value (and, when permanent, on
  // its original value).
  void convertObjectGridAtCells(const MapPairs& cells, const std::vector<std::pair<int, int>>& conversion,
                                bool permanent = true);
  const std::unordered_map<std::int64_t, int>& getGridValues() const { return _gridValues; }
  void initGrid();
  void addAfterUpdateGridValueAction(GridAction action) { _afterUpdateGridValueActions.push_back(std::move(action)); }
  static std::int64_t cellKey(double x, double y);

  // --- lookups --------------------------------------------------------------------------
  ObjectRef getObjectOnCell(const MapPair& cell) const;
  ObjectRef getObjectOnCellIndex(MapIndex index) const;
  // Nearest object of the class (Manhattan distance of its root prop); the first one met wins a
  // tie. The object map is walked by ascending index.
  ObjectRef getClosestObject(const ClassInfo* cls, const MapPair& worldPos, const ObjectFilter& filter = {});
  // Placed objects whose anchor lies in the box centred on the cell, appended to list.
  std::vector<ObjectRef>& getCloseObjects(const MapPair& cell, const MapPair& halfExtents, std::vector<ObjectRef>& list);
  std::vector<ObjectRef> getCloseObjects(const MapPair& cell, const MapPair& halfExtents);
  // Objects under the cell on the screen, in the order found, each once.
  std::vector<ObjectRef> getObjectsBelowCell(const MapPair& cell, int distance = 1, const ClassInfo* cls = nullptr,
                                             int width = 3);

  // One callback per reference; a second one under the same reference replaces the first.
  void addMapObjectAddCallback(const Value& reference, ObjectCallback callback);
  void addMapObjectRemovalCallback(const Value& reference, ObjectCallback callback);
  void removeMapObjectAddCallback(const Value& reference);
  void removeMapObjectRemovalCallback(const Value& reference);

 protected:
  // The placement test of a subclass; the base accepts nothing.
  virtual bool _placementFilter(MapPlaceable& object, const MapPair& pos);
  void _afterSetObjectGridValue(double gx, double gy);

 private:
  struct Callback {
    Value reference;
    ObjectCallback fn;
  };
  static void setCallback(std::vector<Callback>& list, const Value& reference, ObjectCallback fn);
  static void dropCallback(std::vector<Callback>& list, const Value& reference);

  // Dense slot of an in-grid tile, or -1.
  std::int64_t tileSlot(double gx, double gy) const;
  std::int64_t indexSlot(MapIndex index) const;
  // tileSlot of a cell's grid position, and getObjectMapIndexFromCell with indexSlot of it:
  // placement asks them for every footprint cell, so a whole cell of the grid skips the
  // floating-point conversions and the divisions.
  std::int64_t tileSlotOfCell(double x, double y) const;
  CellTile objectSlotOfCell(double x, double y) const;
  const MapPlaceable* objectPtrAt(const CellTile& at) const;
  void setObjectAt(const CellTile& at, const ObjectRef& object);
  void writeCurrent(double gx, double gy, int value);
  void writeOriginal(double gx, double gy, int value);
  int readOriginal(double gx, double gy) const;
  // Writes the cache of a cell and its copy per tile.
  void cacheGridValue(double x, double y, int value);
  // The same, answering where it wrote: the cache entry, and the tile slot of the copy or -1.
  struct GridValueRef {
    int* value;
    std::int64_t slot;
  };
  GridValueRef cacheGridValueRef(double x, double y, int value);
  // getObjectOnCellIndex without a reference count.
  const MapPlaceable* objectPtrOnCellIndex(MapIndex index) const;
  void _fillCellsWithObject(const ObjectRef& object);
  // A footprint cell and its place: `direct` when the cell is its tile's own (getCellTile), else
  // the place objectSlotOfCell gives.
  struct FootprintCell {
    MapPair cell;
    CellTile tile;
    bool direct = false;
  };
  FootprintCell footprintCell(const MapPair& cell) const;
  // _fillCellsWithObject then setObjectGrid with the object's own values, in one walk over its
  // footprint `cells`; only without after-write actions (nothing then reads between the writes).
  void _placeOnFootprint(const ObjectRef& object, const std::vector<FootprintCell>& cells, bool updateGridValues);
  void _clearCells(const MapPlaceable& object);
  void setObjectAt(MapIndex index, const ObjectRef& object);
  void clearObjectAt(MapIndex index, const MapPlaceable& owner);
  std::string placementMessage(MapPlaceable& object, const MapPair& pos) const;

  void fadeGridTo(double r, double g, double b, double a);

  void _recalculateDependencies(bool multiframe);
  void _populateGraphWithCells(bool multiframe);
  void _setPriorities(const Value& list, bool multiframe);
  void drawOrderOnAdd(const ObjectRef& object);
  void drawOrderOnRemove(const ObjectRef& object);
  void destroyCellPrioritySetters(bool multiframe);

  // The y-based order reads no graph: under it the graph of the placed objects is made (from the
  // placed list, which holds the same objects in the same order) only when something asks for it,
  // and kept from then on.
  void keepObjectGraph() const;

  std::optional<ZOrderStatus> _zOrderStatus;
  mutable std::shared_ptr<Graph> _objectGraph;
  mutable bool _objectGraphKept = true;
  bool _placedAny = false;  // an object was ever placed (the kept graph exists from then on)
  std::unordered_map<MapIndex, double> _cellPriorities;
  std::unordered_map<MapIndex, std::shared_ptr<CellPrioritySetter>> _cellPrioritySetters;
  bool _cellPrioritySettersInitialized = false;
  std::function<bool(const MapPair&)> _cellPrioritySetterFilter;
  int _cellPriorityHeightLimit = 1;
  double _highestPriority = 0;
  TaskPtr _queuedZOrderTask;
  std::vector<ObjectRef> _closeScratch;

  ZOrderAlgorithm _zOrderAlgorithm;
  bool _ready = false;
  platform::gfx::LayerPtr _layer;
  platform::gfx::PropPtr _origin;
  std::shared_ptr<MapGridProp> _objectGridProp;
  platform::gfx::ActionPtr _fadeAction;
  MapBackgroundPtr _backgroundGrid;
  double _ylocBasePriority = 0;
  bool _hasPlacementFilter = true;

  int _w = 0;
  int _h = 0;
  MapPair _objectGridSize;
  MapPair _cellSize;
  MapPair _cellDiagonalSize;
  MapPair _fullSize;

  std::vector<int> _objectGrid;          // current tile values, slot (gy-1)*W + gx-1
  std::vector<int> _originalObjectGrid;  // values tiles return to

  // Object map: dense for in-grid tiles, ordered for the rest.
  std::vector<ObjectRef> _objectMapDense;
  std::vector<std::uint8_t> _tileTaken;  // 1 where _objectMapDense holds an object: searches read it
  std::map<MapIndex, ObjectRef> _objectMapOutside;

  // Placed objects in placement order, and the quad tree of their anchors.
  std::vector<ObjectRef> _placed;
  AddressSet<const MapPlaceable*> _placedSet;  // the same objects, for isOnMap
  std::unique_ptr<QuadTree<ObjectRef>> _objectTree;
  int _bulkRemovals = 0;  // open beginBulkRemoval calls
  AABB _closeAreaAABB;

  std::unordered_map<std::int64_t, int> _gridValues;
  std::vector<int> _gridValueSlots;  // _gridValues by tile slot of the cell (getCellTile)
  bool _cachedOutsideTiles = false;
  // Whether _gridValues holds exactly the cells the last initGrid wrote, on this grid.
  bool _gridValuesAreTheGrid = false;
  // While it does: per tile (in initGrid's order) the cache entry of its cell and the tile slot
  // of its copy (-1 for a cell that is no tile's own), so that initGrid rewrites both without a
  // look-up; and whether any such cell exists.
  std::vector<GridValueRef> _gridValueRefs;
  bool _gridRefsOutsideTiles = false;
  // Whether every tile's cell is its own tile (the copy of tile i lives in slot i): then
  // initGrid covers every copy and need not clear them first.
  bool _gridRefsCoverEveryTile = false;
  // Whether the cache and its copy per tile still hold what initGrid would write now: set by
  // initGrid when every tile's cell is its own (the cache is kept by tile), and kept only by the
  // writes that give a tile, its cell's entry and its copy the same value together (placement
  // and removal on whole cells, conversion by slot); any other write of either clears it. A
  // load's initGrid after its placements then finds nothing to rewrite.
  bool _gridCacheCurrent = false;
  // The cache is kept by tile, and the cell is its tile's own: writing the tile and then the
  // cell's cache entry keeps _gridCacheCurrent.
  bool keepsCacheByTile(double x, double y) const;
  // recalculateZOrder's record of the objects it has ordered in this pass (open addressing).
  std::vector<const MapPlaceable*> _orderedScratch;
  std::vector<GridAction> _afterUpdateGridValueActions;
  std::vector<Callback> _mapObjectAddCallbacks;
  std::vector<Callback> _mapObjectRemovalCallbacks;

  // Shared results.
  MapPair _gridPair;
  MapPair _cellPair;
  MapPair _worldPair;
  MapPair _worldToGridPair;
  MapPairs _cellIndices;
  std::vector<FootprintCell> _footprint;  // addMapObject's
  std::vector<GridValue> _objectGridValues;
};

}  // namespace kelmora
