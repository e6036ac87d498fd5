#pragma once
// Which cells of the colony the workers can walk to from the main warehouse, and through that
// which buildings are reachable; and the one path finder and path cache every walker of the
// colony shares, whose costs prefer the roads the latest flood found.
//
// A flood starts beside the main warehouse and fills the passable cells depth first, eight
// neighbours a cell (diagonal steps need no free sides), recording each reached cell's road speed.
// It stops as soon as every passable access cell of every building is reached, so cells beyond
// that point stay unreached. It runs within the call, or as an engine task of R + 1 cells a frame
// (R falls from 1500 by 50 per building beyond three, to 500). While it runs the peep controller
// hands out no task; a flood that ends writes every building's access flags (when asked), lets
// each building recheck its reach and resumes the peep controller. A flood that is stopped (a
// new start, clear) does neither, so the peep controller stays paused until a flood ends.
//
// Tables are kept per tile of the map's grid and reused from flood to flood; cells whose index
// names no tile of the grid go to side tables. While a flood spreads over frames a cell found
// impassable stays so for the rest of that flood. A flood within the call finds the buildings
// among the map objects once: the evaluation at its end reuses the list its start made.

#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kelmora/map/Map.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/map/Pathfinder.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"

namespace korvane {

class Building;
class RoadController;

// The quotient of a 32-bit number by a fixed divisor, exact for every number, by one multiply by
// the divisor's rounded-up reciprocal in 64 bits instead of a division (a division costs tens of
// cycles, and the reach work divides once for every access cell of every building).
class RowDivider {
 public:
  explicit RowDivider(std::uint32_t divisor)
      : _divisor(divisor),
        _reciprocal(divisor > 1 ? std::numeric_limits<std::uint64_t>::max() / divisor + 1 : 0),
        _whole(divisor == 1 ? std::numeric_limits<std::uint32_t>::max() : 0) {}
  std::uint32_t divisor() const { return _divisor; }
  // Without a branch: the reciprocal of 1 would need 65 bits, so 1 takes the number whole instead.
  // A divisor of 0 gives 0.
  std::uint32_t quotient(std::uint32_t n) const {
    return static_cast<std::uint32_t>((static_cast<unsigned __int128>(_reciprocal) * n) >> 64) + (n & _whole);
  }

 private:
  std::uint32_t _divisor;
  std::uint64_t _reciprocal;
  std::uint32_t _whole;
};

class ReachController : public kelmora::Object {
  KEL_CLASS(ReachController, "korvane.game.map.special.ReachController", kelmora::Object)
 public:
  static constexpr int MAX_REPS_PER_FRAME = 1500;
  static constexpr int MIN_REPS_PER_FRAME = 500;
  static constexpr int REPS_DROP_PER_BUILDING = 50;
  // The tile kinds workers walk on: Buildable, BuildableActive, Unbuildable, Walkable,
  // UnexploredBuildable and BuildFilter.
  static const std::vector<int>& WALKABLE_CELL_TYPES();

  // The roads must exist already: the path finder's estimate reads their highest speed.
  ReachController(kelmora::Map& map, RoadController& roads);
  ~ReachController() override;

  // The path finder (eight neighbours, the passability test, the reached speeds as costs, the
  // highest road speed as the estimate's divider), the path cache and empty tables.
  void initialize(kelmora::Map& map, RoadController& roads);

  // Floods from the cell: within the call, or over frames (the default); evaluates the
  // buildings at the end when asked.
  void start(const kelmora::MapPair& cell, bool multiframe = true, bool shouldEvaluate = true);
  // Forgets the reached cells and every cached path, and stops a running flood.
  void clear();
  // Stops a running flood and empties its working tables; the reached cells stay.
  void stopFlood();
  bool isFlooding() const { return _flooding; }

  bool isFilled(const kelmora::MapPair& cell) const;
  // The speed factor recorded for an object-map index; 1 for an unreached cell (the path
  // finder's cost).
  double getFilledIndex(kelmora::MapIndex index) const;
  double getFilled(const kelmora::MapPair& cell) const;
  // Marks a cell reached with its speed factor, as a flood would (colonies set up without a
  // main warehouse).
  void markFilled(const kelmora::MapPair& cell, double speed = 1);
  // Every access cell of every building of the list to 1 when reached, else 0; then each
  // building rechecks its reach.
  void evaluateBuildings(const std::vector<std::shared_ptr<kelmora::MapObject>>& objects);

  const std::shared_ptr<kelmora::Pathfinder>& getPathfinder() const { return _pathfinder; }
  const std::shared_ptr<kelmora::PathCache>& getPathCache() const { return _pathCache; }
  // The passability test: the cell lies in the object grid and its cached tile kind is walkable.
  bool _canWalkOnCell(double x, double y) const;

  // The figures of the latest flood, for tests and benchmarks.
  int getAccessCellCount() const { return _lastAccessCount; }
  int getReachedAccessCellCount() const { return _lastReachedAccessCount; }
  int getBuildingCount() const { return _buildingCount; }
  int getRepsPerFrame() const { return _repsPerFrame; }
  std::size_t getFilledCount() const { return _filledCount; }

 private:
  // Sizes the per-tile tables after the map's grid.
  void ensureTables();
  std::int64_t slotOf(kelmora::MapIndex index) const;
  // slotOf for a grid of w columns and h rows (the map's size, read once by the caller): the map's
  // own tile slot (Map::getTileSlot), worked out in line. An index is h * gy + gx with the grid
  // position (gx, gy) counted from 1; a negative index lies below the first row.
  std::int64_t slotIn(kelmora::MapIndex index, std::int64_t w, std::int64_t h) const {
    if (h <= 0 || index < 0) return -1;
    // Indices of real maps fit in 32 bits, whose division is several times quicker than a 64-bit one.
    const kelmora::MapIndex gy = index <= 0xFFFFFFFF && h <= 0xFFFFFFFF
                                     ? static_cast<std::uint32_t>(index) / static_cast<std::uint32_t>(h)
                                     : index / h;
    return slotAt(index, gy, w, h, _tiles.size());
  }
  static std::int64_t slotAt(kelmora::MapIndex index, kelmora::MapIndex gy, std::int64_t w, std::int64_t h,
                             std::size_t tiles) {
    const kelmora::MapIndex gx = index - gy * h;
    // Unsigned, so that one test a coordinate covers both of its bounds.
    if (static_cast<std::uint64_t>(gx - 1) >= static_cast<std::uint64_t>(w) ||
        static_cast<std::uint64_t>(gy - 1) >= static_cast<std::uint64_t>(h)) {
      return -1;
    }
    const std::int64_t slot = (gy - 1) * w + (gx - 1);
    return static_cast<std::uint64_t>(slot) < tiles ? slot : -1;
  }
  // slotIn of the index a key names, over the grid as it is when made, for walks over many
  // access cells (in the source, by the key reader).
  class GridSlots;
  bool isReachedIndex(kelmora::MapIndex index, std::int64_t slot) const;
  // Whether the access cell of that index counts: the cell the index names is passable.
  bool isPassableIndex(kelmora::MapIndex index, std::int64_t slot) const;
  void _flood(const kelmora::MapPair& cell, bool multiframe);
  void collectAccessCells();
  // Processes up to `budget` cells (any number when negative); true when the flood is over.
  bool processStack(long budget);
  // processStack with the limit known at compile time: a flood within the call counts no cells.
  template <bool Limited>
  bool spread(std::uint64_t budget);
  // The neighbours of an open cell by the general rule, for cells near the grid's edge or off it.
  struct Open;
  void pushNeighboursAtEdge(const Open& open);
  // Marks a reached cell outside the grid's slots; true when it is an access cell reached first.
  // Out of the flood's loop, whose registers its calls would otherwise take.
  [[gnu::noinline]] bool fillOutside(std::int32_t x, std::int32_t y);
  // Keeps the speed of a reached cell whose speed has no code of its own, out of the loop likewise.
  [[gnu::noinline]] void fillOverflow(std::int64_t slot);
  void endFlood();
  struct Site;
  // evaluateBuildings; given what a flood's start read of the same objects in the same order, the
  // buildings it found are taken from there, and their tables asked for early.
  void evaluate(const std::vector<std::shared_ptr<kelmora::MapObject>>& objects, const std::vector<Site>* sites);

  kelmora::Map* _map = nullptr;
  RoadController* _roads = nullptr;
  std::shared_ptr<kelmora::Pathfinder> _pathfinder;
  std::shared_ptr<kelmora::PathCache> _pathCache = std::make_shared<kelmora::PathCache>();

  // The reached map: per tile slot a byte naming the speed factor (0 unreached; a tile's code
  // reads as 0 unless it was written in the current round), and outside the grid's slots. The
  // codes name the speeds of _speeds (code 0 reads as 1, the unreached cost), made as floods and
  // marks meet new speeds. Speeds beyond the last code are kept per slot in _filledOverflow.
  static constexpr std::uint8_t OVERFLOW_CODE = 255;
  // A tile's reached code and the flood's working marks (below), side by side: a flood reads and
  // writes all three of a cell as it takes the cell off the stack, right after it looked at the
  // marks of the cell's neighbours on either side, so one cache line serves what were lines of
  // three tables apart, each a cache miss of its own. A code counts only in the round it was
  // written in: emptying the reached map starts a new round instead of a pass over every tile.
  using Stamp = std::uint8_t;
  struct Tile {
    Stamp seen = 0;
    Stamp access = 0;
    std::uint8_t filled = 0;
    std::uint8_t round = 0;
  };
  std::vector<Tile> _tiles;
  std::uint8_t _round = 1;
  std::uint8_t codeAt(std::size_t slot) const {
    const Tile& tile = _tiles[slot];
    return tile.round == _round ? tile.filled : 0;
  }
  void writeCode(Tile& tile, std::uint8_t code) const {
    tile.filled = code;
    tile.round = _round;
  }
  std::vector<double> _speeds{1};
  std::unordered_map<std::size_t, double> _filledOverflow;
  // The code of a speed, made when new (0 for a speed of 0, which reads as unreached).
  std::uint8_t codeOf(double speed);
  double speedAtSlot(std::size_t slot) const {
    const std::uint8_t code = codeAt(slot);
    return code == OVERFLOW_CODE ? _filledOverflow.find(slot)->second : _speeds[code];
  }
  void writeSpeed(std::size_t slot, double speed) {
    const std::uint8_t code = codeOf(speed);
    writeCode(_tiles[slot], code);
    if (code == OVERFLOW_CODE) _filledOverflow[slot] = speed;
    _filledDirty = true;
  }
  // Whether a slot was written since the table was last emptied.
  bool _filledDirty = false;
  // Every tile's code to unreached: a new round, and once the rounds run out every code emptied.
  void clearFilled();
  std::unordered_map<kelmora::MapIndex, double> _filledOutside;
  std::size_t _filledCount = 0;

  // Working marks of a flood, stamped with the flood's number instead of being emptied: a tile's
  // seen holds the number for a cell pushed or found impassable in the flood, its access the
  // number for an access cell of the flood and the number + 1 once it is reached. They are
  // emptied once the numbers run out, every hundred and some floods.
  Stamp _stamp = 2;
  std::unordered_set<kelmora::MapIndex> _pushedOutside;
  std::unordered_set<kelmora::MapIndex> _accessOutside;
  std::unordered_set<kelmora::MapIndex> _reachedAccessOutside;
  // An open cell: its coordinates and the tile slot of its index (-1 outside the grid's slots).
  struct Open {
    std::int32_t x;
    std::int32_t y;
    std::int64_t slot;
  };
  // The open cells are the first _stackSize entries; the list only grows, so that a flood pushes
  // without a check of room per cell.
  std::vector<Open> _stack;
  std::size_t _stackSize = 0;
  void pushOpen(const Open& open) {
    if (_stackSize == _stack.size()) growStack();
    _stack[_stackSize++] = open;
  }
  void growStack();

  // What the flood's start read of every map object, in the objects' order: the object, the
  // building (null for other objects), and where the building's access table lay then. The
  // addresses serve the evaluation's prefetches only and are never read through: by then the
  // table may be another.
  struct Site {
    const kelmora::MapObject* object;
    Building* building;
    const kelmora::Value* held;
    const void* table;
    const void* entries;
    const void* entriesEnd;
  };
  std::vector<Site> _sites;
  bool _sitesFresh = false;

  int _accessCount = 0;
  int _reachedAccessCount = 0;
  int _lastAccessCount = 0;
  int _lastReachedAccessCount = 0;
  int _buildingCount = 0;
  int _repsPerFrame = MAX_REPS_PER_FRAME;
  bool _evaluate = false;
  bool _flooding = false;
  kelmora::TaskPtr _task;
};

}  // namespace korvane
