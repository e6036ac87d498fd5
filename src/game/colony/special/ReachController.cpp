#include "game/colony/special/ReachController.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "game/core/GameWorld.h"
#include "game/colony/BuildingMap.h"
#include "game/buildings/Building.h"
#include "game/workers/peeps/PeepController.h"
#include "game/colony/roads/RoadController.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Cast.h"
#include "platform/core/Engine.h"

namespace korvane {

using kelmora::MapIndex;
using kelmora::MapPair;
using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.game.map.special.ReachController");

bool isWalkableKind(int kind) { return kind >= BuildingMap::TILES::Buildable && kind <= BuildingMap::TILES::BuildFilter; }

}  // namespace

const std::vector<int>& ReachController::WALKABLE_CELL_TYPES() {
  using T = BuildingMap::TILES;
  static const std::vector<int> kinds{T::Buildable, T::BuildableActive,     T::Unbuildable,
                                      T::Walkable,  T::UnexploredBuildable, T::BuildFilter};
  return kinds;
}

ReachController::ReachController(kelmora::Map& map, RoadController& roads) { initialize(map, roads); }

ReachController::~ReachController() {
  if (_task) _task->stop();
}

void ReachController::initialize(kelmora::Map& map, RoadController& roads) {
  _map = &map;
  _roads = &roads;
  _pathfinder = std::make_shared<kelmora::Pathfinder>(map);
  // The tile forms read the per-tile tables straight from the slot the search already holds.
  _pathfinder->setFilterFunc([this](double x, double y) { return _canWalkOnCell(x, y); },
                             [this](std::int64_t slot, double x, double y) {
                               if (static_cast<std::size_t>(slot) >= _tiles.size()) return _canWalkOnCell(x, y);
                               return isWalkableKind(_map->getObjectGridValueAtSlot(slot));
                             });
  _pathfinder->setCostFunc([this](MapIndex index) { return getFilledIndex(index); },
                           [this](MapIndex index, std::int64_t slot) {
                             if (slot < 0 || static_cast<std::size_t>(slot) >= _tiles.size()) return getFilledIndex(index);
                             return speedAtSlot(static_cast<std::size_t>(slot));
                           });
  _pathfinder->setHighestCostDivider(roads.getHighestSpeed());
  _pathCache = std::make_shared<kelmora::PathCache>();
  ensureTables();
}

void ReachController::ensureTables() {
  const auto [w, h] = _map->getSize();
  const std::size_t tiles = static_cast<std::size_t>(std::max(0, w)) * static_cast<std::size_t>(std::max(0, h));
  if (_tiles.size() == tiles) return;
  _tiles.assign(tiles, Tile{});
  _speeds.assign(1, 1);
  _filledOverflow.clear();
  _filledDirty = false;
  _filledOutside.clear();
  _filledCount = 0;
  _stamp = 2;
}

std::int64_t ReachController::slotOf(MapIndex index) const {
  const auto [w, h] = _map->getSize();
  return slotIn(index, w, h);
}

bool ReachController::_canWalkOnCell(double x, double y) const {
  if (std::floor(x) == x && std::floor(y) == y) {
    const kelmora::Map::CellTile tile = _map->getCellTile(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
    if (tile.slot >= 0 && static_cast<std::size_t>(tile.slot) < _tiles.size()) {
      return isWalkableKind(_map->getObjectGridValueAtSlot(tile.slot));
    }
  }
  // Beyond the object grid nothing is walked, whatever the cache holds there: the index of such a
  // cell names one inside the grid.
  if (!_map->isCellInGridBounds({std::floor(x), std::floor(y)})) return false;
  const std::optional<int> kind = _map->getObjectGridValue(x, y);
  return kind && isWalkableKind(*kind);
}

// --- the reached map -----------------------------------------------------------------------------

bool ReachController::isReachedIndex(MapIndex index, std::int64_t slot) const {
  if (slot >= 0) return codeAt(static_cast<std::size_t>(slot)) != 0;
  return _filledOutside.count(index) > 0;
}

std::uint8_t ReachController::codeOf(double speed) {
  if (speed == 0) return 0;
  // By the bits, so that a NaN too finds the code made for it.
  std::uint64_t bits;
  std::memcpy(&bits, &speed, sizeof bits);
  for (std::size_t code = 1; code < _speeds.size(); ++code) {
    std::uint64_t known;
    std::memcpy(&known, &_speeds[code], sizeof known);
    if (known == bits) return static_cast<std::uint8_t>(code);
  }
  if (_speeds.size() == OVERFLOW_CODE) return OVERFLOW_CODE;
  _speeds.push_back(speed);
  return static_cast<std::uint8_t>(_speeds.size() - 1);
}

bool ReachController::isFilled(const MapPair& cell) const {
  const MapIndex index = _map->getObjectMapIndexFromCell(cell);
  return isReachedIndex(index, slotOf(index));
}

double ReachController::getFilledIndex(MapIndex index) const {
  const std::int64_t slot = slotOf(index);
  if (slot >= 0) return speedAtSlot(static_cast<std::size_t>(slot));
  auto it = _filledOutside.find(index);
  return it == _filledOutside.end() ? 1 : it->second;
}

double ReachController::getFilled(const MapPair& cell) const { return getFilledIndex(_map->getObjectMapIndexFromCell(cell)); }

void ReachController::markFilled(const MapPair& cell, double speed) {
  ensureTables();
  const MapIndex index = _map->getObjectMapIndexFromCell(cell);
  const std::int64_t slot = slotOf(index);
  if (!isReachedIndex(index, slot)) ++_filledCount;
  if (slot >= 0) {
    writeSpeed(static_cast<std::size_t>(slot), speed);
  } else {
    _filledOutside[index] = speed;
  }
}

// --- floods --------------------------------------------------------------------------------------

void ReachController::clear() {
  stopFlood();
  if (_filledDirty) clearFilled();
  _filledDirty = false;
  // Every code is gone, so the speeds start afresh.
  _speeds.assign(1, 1);
  _filledOverflow.clear();
  _filledOutside.clear();
  _filledCount = 0;
  _pathCache->invalidatePaths();
}

void ReachController::clearFilled() {
  if (++_round != 0) return;
  for (Tile& tile : _tiles) tile.filled = tile.round = 0;
  _round = 1;
}

void ReachController::stopFlood() {
  // The flood's own task is ending by itself when it gets here.
  if (_task && kelmora::Scheduler::current() != _task.get()) _task->stop();
  _task.reset();
  _flooding = false;
  _stackSize = 0;
  // A new number forgets the pushed, impassable and access cells of the flood at once.
  _stamp += 2;
  if (_stamp >= std::numeric_limits<Stamp>::max() - 2) {
    for (Tile& t : _tiles) t.seen = t.access = 0;
    _stamp = 2;
  }
  _pushedOutside.clear();
  _accessOutside.clear();
  _reachedAccessOutside.clear();
  _accessCount = 0;
  _reachedAccessCount = 0;
  _buildingCount = 0;
}

void ReachController::start(const MapPair& cell, bool multiframe, bool shouldEvaluate) {
  _evaluate = shouldEvaluate;
  _flood(cell, multiframe);
}

namespace {

// The object-map index an access table's key names. Number keys (every ring a building makes) are
// converted here in line, as Value::asInt64 does; other keys take the general conversion.
inline MapIndex indexOfKey(const Value& key) {
  if (!key.isNumber()) return kelmora::toNumber(key).asInt64();
  const double d = key.asNumber();
  if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return 0;
  return static_cast<MapIndex>(d);
}

}  // namespace

class ReachController::GridSlots {
 public:
  explicit GridSlots(const ReachController& reach)
      : _reach(reach), _rows(1), _tiles(reach._tiles.data()), _round(reach._round) {
    const auto [w, h] = reach._map->getSize();
    _w = w;
    _h = h;
    // Number keys of 32-bit indices on a grid of at least two rows, whose tables hold a slot for
    // every tile, take the multiply; the range test below fails for every key otherwise.
    if (_h >= 2 && _h <= 0xFFFFFFFF && _w > 0 && static_cast<std::uint64_t>(_w) * static_cast<std::uint64_t>(_h) == reach._tiles.size()) {
      _rows = RowDivider(static_cast<std::uint32_t>(_h));
      _top = 4294967296.0;
    }
  }
  // The tile slot of the cell the key names, or -1 (slotIn of indexOfKey). In line where a walk
  // asks it, the rare keys out of 32 bits apart.
  [[gnu::always_inline]] std::int64_t operator()(const Value& key) const {
    std::int64_t slot;
    return quick(key, slot) ? slot : general(key);
  }
  // Whether the cell the key names is reached (isReachedIndex).
  [[gnu::always_inline]] bool reached(const Value& key) const {
    std::int64_t slot;
    // A cell off the grid's tiles may still be reached, in the side table.
    return quick(key, slot) && slot >= 0 ? _tiles[slot].round == _round && _tiles[slot].filled != 0
                                           : reachedGeneral(key);
  }

 private:
  // The slot of a number key of 32 bits (-1 for a cell off the grid's tiles); false for other keys.
  // Whole or not, a number in range truncates to its index as indexOfKey converts it; NaN fails
  // the range test.
  [[gnu::always_inline]] bool quick(const Value& key, std::int64_t& slot) const {
    if (!key.isNumber()) return false;
    const double d = key.asNumber();
    if (!(d >= 0 && d < _top)) return false;
    const auto index = static_cast<std::uint32_t>(d);
    const std::int64_t gy = _rows.quotient(index);
    const std::int64_t gx = static_cast<std::int64_t>(index) - gy * _h;
    // Every tile has its slot, so a position within the grid names one.
    slot = static_cast<std::uint64_t>(gx - 1) < static_cast<std::uint64_t>(_w) &&
                   static_cast<std::uint64_t>(gy - 1) < static_cast<std::uint64_t>(_h)
               ? (gy - 1) * _w + (gx - 1)
               : -1;
    return true;
  }
  [[gnu::noinline]] std::int64_t general(const Value& key) const { return _reach.slotIn(indexOfKey(key), _w, _h); }
  [[gnu::noinline]] bool reachedGeneral(const Value& key) const {
    const MapIndex index = indexOfKey(key);
    return _reach.isReachedIndex(index, _reach.slotIn(index, _w, _h));
  }

  const ReachController& _reach;
  RowDivider _rows;
  const Tile* _tiles;
  std::uint8_t _round;
  std::int64_t _w = 0;
  std::int64_t _h = 0;
  double _top = -1;
};

bool ReachController::isPassableIndex(MapIndex index, std::int64_t slot) const {
  // An index of a tile names that tile's own cell, whose kind the per-tile cache holds.
  if (slot >= 0) return isWalkableKind(_map->getObjectGridValueAtSlot(slot));
  MapPair cell;
  _map->getCellFromObjectMapIndex(index, cell);
  return _canWalkOnCell(cell.x, cell.y);
}

void ReachController::collectAccessCells() {
  _sites.clear();
  const GridSlots slotOfKey(*this);
  // In locals: the marks written below could otherwise be the members' own bytes to the compiler.
  const kelmora::Map& map = *_map;
  Tile* const tileAt = _tiles.data();
  const Stamp stamp = _stamp;
  int accessCount = _accessCount;
  // First the buildings, then where their tables are held, then the tables: by then the objects'
  // parts, tables and entries ahead can be asked for early, as one after the other each would
  // wait on memory. The table is asked of the building's workplace side, whose vtable pointer
  // lies far into the object, away from the one the class test reads.
  const auto& objects = GameWorld::instance().getMapObjects();
  _sites.reserve(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (i + 8 < objects.size()) __builtin_prefetch(objects[i + 8].get());
    auto* building = kelmora::castOnce<Building>(objects[i].get());
    _sites.push_back({objects[i].get(), building, nullptr, nullptr, nullptr, nullptr});
    if (building) ++_buildingCount;
  }
  for (std::size_t i = 0; i < _sites.size(); ++i) {
    if (i + 8 < _sites.size() && _sites[i + 8].building) {
      __builtin_prefetch(static_cast<const Workplace*>(_sites[i + 8].building));
    }
    if (Building* building = _sites[i].building) _sites[i].held = &building->getSurroundingCells();
  }
  for (std::size_t i = 0; i < _sites.size(); ++i) {
    if (i + 8 < _sites.size() && _sites[i + 8].held) __builtin_prefetch(_sites[i + 8].held);
    if (i + 2 < _sites.size() && _sites[i + 2].held) {
      // Asked for at i + 4 below, the table is read by now; its entries are next.
      if (const auto* ahead = _sites[i + 2].held->tablePtr()) {
        const auto end = reinterpret_cast<std::uintptr_t>(ahead->hashEntriesEnd());
        for (auto at = reinterpret_cast<std::uintptr_t>(ahead->hashEntriesBegin()); at < end; at += 64) {
          __builtin_prefetch(reinterpret_cast<const void*>(at));
        }
      }
    }
    if (i + 4 < _sites.size() && _sites[i + 4].held) {
      // The table and, just before it when they were made together, its counts (an address
      // only: no pointer is formed outside the table).
      if (const auto* ahead = _sites[i + 4].held->tablePtr()) {
        const auto at = reinterpret_cast<std::uintptr_t>(ahead);
        __builtin_prefetch(ahead);
        __builtin_prefetch(reinterpret_cast<const void*>(at - 16));
        // Its counts, at its end: a line on when the table straddles two.
        __builtin_prefetch(reinterpret_cast<const void*>(at + sizeof(kelmora::Table) - 1));
      }
    }
    Site& site = _sites[i];
    if (!site.held) continue;
    const kelmora::Table* table = site.held->tablePtr();
    if (!table) continue;
    site.table = table;
    site.entries = table->hashEntriesBegin();
    site.entriesEnd = table->hashEntriesEnd();
    table->forEach([&](const Value& key, const Value&) __attribute__((always_inline)) {
      const std::int64_t slot = slotOfKey(key);
      if (slot >= 0) {
        // A tile's own cell: its kind is in the per-tile cache.
        if (!isWalkableKind(map.getObjectGridValueAtSlot(slot))) return;
        Stamp& mark = tileAt[slot].access;
        if (mark == stamp) return;
        mark = stamp;
      } else if (const MapIndex index = indexOfKey(key); !isPassableIndex(index, slot) || !_accessOutside.insert(index).second) {
        return;
      }
      ++accessCount;
    });
  }
  _accessCount = accessCount;
}

void ReachController::_flood(const MapPair& cell, bool multiframe) {
  clear();
  ensureTables();
  collectAccessCells();
  _repsPerFrame = std::max(MIN_REPS_PER_FRAME, MAX_REPS_PER_FRAME - REPS_DROP_PER_BUILDING * std::max(0, _buildingCount - 3));
  if (const auto& peeps = GameWorld::instance().getPeepController()) peeps->pause();
  _flooding = true;

  if (_canWalkOnCell(cell.x, cell.y)) {
    const MapIndex index = _map->getObjectMapIndexFromCell(cell);
    const std::int64_t slot = slotOf(index);
    if (!isReachedIndex(index, slot)) {
      if (slot >= 0) {
        _tiles[static_cast<std::size_t>(slot)].seen = _stamp;
      } else {
        _pushedOutside.insert(index);
      }
      pushOpen({static_cast<std::int32_t>(cell.x), static_cast<std::int32_t>(cell.y), slot});
    }
  }

  std::weak_ptr<kelmora::Object> weak = weak_from_this();
  if (!multiframe || weak.expired()) {
    if (multiframe) log->warn("A flood over frames needs a shared owner; flooding at once");
    processStack(-1);
    // Nothing ran between the start and here, so what the start read still stands.
    _sitesFresh = true;
    endFlood();
    return;
  }
  // Frames from now the map objects may be others at the same addresses.
  _sites.clear();
  _task = kelmora::Engine::startTask(
      [weak] {
        for (;;) {
          auto self = std::static_pointer_cast<ReachController>(weak.lock());
          if (!self) return;
          if (self->processStack(static_cast<long>(self->_repsPerFrame) + 1)) {
            self->endFlood();
            return;
          }
          self.reset();
          kelmora::Scheduler::yield();
        }
      },
      "korvane.game.map.special.ReachController.flood");
}

void ReachController::growStack() { _stack.resize(std::max<std::size_t>(64, _stack.size() * 2)); }

bool ReachController::processStack(long budget) {
  // A negative budget is no limit.
  return budget < 0 ? spread<false>(0) : spread<true>(static_cast<std::uint64_t>(budget));
}

template <bool Limited>
bool ReachController::spread(std::uint64_t budget) {
  const auto [w, h] = _map->getSize();
  // A cell of its own tile at least one column and two rows inside the grid has all eight
  // neighbours on tiles of their own: (x +- 1, y -+ 1) lie two rows away in the same column, the
  // rest one row and at most one column away. Their slots lie at fixed offsets from the cell's
  // (below), whose column steps depend on the parity of x + y (that of the row); the order is the
  // general rule's, x outer, y inner.
  const std::int64_t lastColumn = std::min<std::int64_t>(w, static_cast<std::int64_t>(h) - 1);
  // The tile kinds, read once: the marks written below are bytes, which the compiler must
  // otherwise take to have changed the map's own pointer to them.
  const std::vector<int>& kinds = _map->getObjectGridValueSlots();
  const int* const kindAt = kinds.data();
  const bool inner = w > 0 && h >= 5 && lastColumn >= 3 &&
                     static_cast<std::size_t>(w) * static_cast<std::size_t>(h) == _tiles.size() &&
                     kinds.size() == _tiles.size();
  // Columns 2 .. lastColumn - 1 and rows 3 .. h - 2, as counts of unsigned ranges from their
  // first (none when the grid has no such cells).
  const auto innerColumns = inner ? static_cast<std::uint64_t>(lastColumn - 2) : 0;
  const auto innerRows = inner ? static_cast<std::uint64_t>(h - 4) : 0;
  const std::int64_t row = w;
  // The slot offsets of the neighbours whose column depends on the parity of x + y (odd): dy - dx
  // rows and floor((dx + dy + odd) / 2) columns, for (-1, 0), (0, -1), (0, 1) and (1, 0). Read
  // from a table by parity, as the loop holds too much to keep the row width at hand.
  std::array<std::array<std::int64_t, 4>, 2> offsets;
  for (std::int64_t odd = 0; odd < 2; ++odd) offsets[odd] = {row - 1 + odd, -row - 1 + odd, row + odd, -row + odd};
  const RoadController* const roads = _roads;
  Tile* const tileAt = _tiles.data();
  // The code of each road kind's speed (getSpeedAtSlot's), so that a cell's code is one read away;
  // the roads stay as they are within the call.
  std::array<std::uint8_t, 256> kindCode;
  kindCode.fill(codeOf(1));
  const std::uint8_t* roadAt = nullptr;
  std::size_t roadSlots = 0;
  if (roads) {
    const auto& kinds = roads->getKinds();
    for (std::size_t kind = 1; kind < kindCode.size() && kind <= kinds.size(); ++kind) kindCode[kind] = codeOf(kinds[kind - 1].speed);
    roadAt = roads->getKindsAtSlots().data();
    roadSlots = roads->getKindsAtSlots().size();
  }
  const Stamp stamp = _stamp;
  const std::uint8_t round = _round;
  int accessLeft = _accessCount - _reachedAccessCount;
  // The open list in locals too; every call that may push is handed it first.
  Open* open0 = _stack.data();
  std::size_t top = _stackSize, room = _stack.size();
  std::uint64_t left = budget, taken = 0;
  const auto leave = [&](bool over) {
    _stackSize = top;
    // Every cell comes off the stack once a flood, so each one taken was newly reached.
    _filledCount += Limited ? budget - left : taken;
    _reachedAccessCount = _accessCount - accessLeft;
    return over;
  };

  if (top != 0) _filledDirty = true;
  while (top != 0) {
    if constexpr (Limited) {
      if (left == 0) return leave(false);
      --left;
    } else {
      ++taken;
    }
    const Open cell = open0[--top];
    const std::int32_t x = cell.x, y = cell.y;
    const std::int64_t slot = cell.slot;
    if (slot >= 0) {
      const auto s = static_cast<std::size_t>(slot);
      const std::uint8_t code = kindCode[s < roadSlots ? roadAt[s] : 0];
      if (code == OVERFLOW_CODE) [[unlikely]] fillOverflow(slot);
      Tile& tile = tileAt[s];
      tile.filled = code;
      tile.round = round;
      // An access cell of this flood is marked with its number, and with the number + 1 once
      // reached.
      if (tile.access == stamp) {
        tile.access = static_cast<Stamp>(stamp + 1);
        --accessLeft;
      }
    } else [[unlikely]] {
      if (fillOutside(x, y)) --accessLeft;
    }

    const std::int64_t sum = static_cast<std::int64_t>(x) + y;
    const std::int64_t column = sum >> 1, rowOf = static_cast<std::int64_t>(y) - x;
    if (static_cast<std::uint64_t>(column - 1) < innerColumns && static_cast<std::uint64_t>(rowOf - 2) < innerRows &&
        slot == rowOf * row + column) {
      // Room for all eight before the first, so that the pushes below need no check.
      if (room - top < 8) {
        _stackSize = top;
        growStack();
        open0 = _stack.data();
        room = _stack.size();
      }
      const std::int64_t* const byParity = offsets[sum & 1].data();
      Tile* const at = tileAt + slot;
      // Inlined, so that each call's neighbour is fixed at compile time.
      const auto step = [&](std::int64_t offset, std::int32_t dx, std::int32_t dy) __attribute__((always_inline)) {
        Stamp& seen = at[offset].seen;
        // Pushed or found impassable in this flood: one mark for both, so one compare.
        if (seen == stamp) return;
        seen = stamp;
        // Written whether passable or not (there is room), so that the open count is one
        // register on every path.
        open0[top] = {x + dx, y + dy, slot + offset};
        top += isWalkableKind(kindAt[slot + offset]);
      };
      // The cell itself was pushed, so it is seen.
      step(-1, -1, -1);
      step(byParity[0], -1, 0);
      step(2 * row, -1, 1);
      step(byParity[1], 0, -1);
      step(byParity[2], 0, 1);
      step(-2 * row, 1, -1);
      step(byParity[3], 1, 0);
      step(1, 1, 1);
    } else {
      _stackSize = top;
      pushNeighboursAtEdge({x, y, slot});
      top = _stackSize;
      open0 = _stack.data();
      room = _stack.size();
    }
    if (accessLeft <= 0) return leave(true);
  }
  return leave(true);
}

void ReachController::fillOverflow(std::int64_t slot) {
  _filledOverflow[static_cast<std::size_t>(slot)] = _roads->getSpeedAtSlot(slot);
}

bool ReachController::fillOutside(std::int32_t x, std::int32_t y) {
  const MapIndex index = _map->getObjectMapIndexFromCell(x, y);
  _filledOutside[index] = _roads ? _roads->getSpeedAtIndex(index) : 1;
  return _accessOutside.count(index) && _reachedAccessOutside.insert(index).second;
}

void ReachController::pushNeighboursAtEdge(const Open& open) {
  for (std::int32_t x = open.x - 1; x <= open.x + 1; ++x) {
    for (std::int32_t y = open.y - 1; y <= open.y + 1; ++y) {
      const kelmora::Map::CellTile tile = _map->getCellTile(x, y);
      if (tile.slot >= 0 && static_cast<std::size_t>(tile.slot) < _tiles.size()) {
        // A cell of its own tile, read straight from the per-tile tables. A cell reached in this
        // flood was pushed in it, so the pushed mark covers the reached map.
        Stamp& seen = _tiles[static_cast<std::size_t>(tile.slot)].seen;
        if (seen == _stamp) continue;
        seen = _stamp;
        if (!isWalkableKind(_map->getObjectGridValueAtSlot(tile.slot))) continue;
        pushOpen({x, y, tile.slot});
        continue;
      }
      const auto fx = static_cast<double>(x), fy = static_cast<double>(y);
      if (!_map->isCellInGridBounds({fx, fy})) continue;
      const MapIndex next = _map->getObjectMapIndexFromCell(fx, fy);
      const std::int64_t nextSlot = slotOf(next);
      if (nextSlot >= 0) {
        Stamp& seen = _tiles[static_cast<std::size_t>(nextSlot)].seen;
        if (seen == _stamp || !_canWalkOnCell(fx, fy)) continue;
        seen = _stamp;
      } else {
        if (_pushedOutside.count(next) || _filledOutside.count(next) || !_canWalkOnCell(fx, fy)) continue;
        _pushedOutside.insert(next);
      }
      pushOpen({x, y, nextSlot});
    }
  }
}

void ReachController::endFlood() {
  _lastAccessCount = _accessCount;
  _lastReachedAccessCount = _reachedAccessCount;
  const int buildings = _buildingCount;
  // Taken out of the members: a building's check may start another flood, which reads anew.
  std::vector<Site> sites;
  if (_sitesFresh) sites.swap(_sites);
  _sitesFresh = false;
  stopFlood();
  _buildingCount = buildings;
  if (_evaluate) {
    const auto objects = GameWorld::instance().getMapObjects();
    evaluate(objects, sites.empty() ? nullptr : &sites);
    _evaluate = false;
  }
  // The list keeps its room for the next flood.
  sites.clear();
  if (_sites.empty()) _sites.swap(sites);
  if (const auto& peeps = GameWorld::instance().getPeepController()) peeps->resume();
}

void ReachController::evaluateBuildings(const std::vector<std::shared_ptr<kelmora::MapObject>>& objects) {
  evaluate(objects, nullptr);
}

void ReachController::evaluate(const std::vector<std::shared_ptr<kelmora::MapObject>>& objects,
                               const std::vector<Site>* sites) {
  if (sites && objects.size() == sites->size()) {
    for (std::size_t i = 0; i < objects.size() && sites; ++i) {
      if (objects[i].get() != (*sites)[i].object) sites = nullptr;
    }
  } else {
    sites = nullptr;
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (sites) {
      // The buildings, tables and entries of the sites ahead, asked for early: the flood has pushed
      // them out of the cache, and one after the other each would wait on memory.
      if (i + 4 < sites->size()) {
        const Site& ahead = (*sites)[i + 4];
        __builtin_prefetch(ahead.building);
        // The access table is asked of the building's workplace side, whose own vtable pointer
        // lies far into the object; and the member that holds the table.
        __builtin_prefetch(static_cast<const Workplace*>(ahead.building));
        __builtin_prefetch(ahead.held);
        // The table's counts lie at its end, a line on from its start when it straddles two.
        if (ahead.table) {
          __builtin_prefetch(ahead.table);
          __builtin_prefetch(static_cast<const char*>(ahead.table) + sizeof(kelmora::Table) - 1);
        }
      }
      if (i + 2 < sites->size()) {
        // Every line of the entries (a key and a mark each) is walked.
        const Site& ahead = (*sites)[i + 2];
        const auto end = reinterpret_cast<std::uintptr_t>(ahead.entriesEnd);
        for (auto at = reinterpret_cast<std::uintptr_t>(ahead.entries); at < end; at += 64) {
          __builtin_prefetch(reinterpret_cast<const void*>(at));
        }
      }
    }
    Building* building = sites ? (*sites)[i].building : kelmora::castOnce<Building>(objects[i].get());
    if (!building) continue;
    // An earlier building's check may have changed this one's table, so it is read here.
    const Value& cells = building->getSurroundingCells();
    if (kelmora::Table* table = cells.tablePtr(); table && !table->empty()) {
      // The grid as it is now: an earlier check may have started a flood of its own.
      const GridSlots cellsOf(*this);
      // Every key is there already, so the flags are written in place.
      table->updateEach([&](const Value& key, Value& mark) __attribute__((always_inline)) {
        mark = Value(cellsOf.reached(key) ? 1 : 0);
      });
    }
    building->checkIsReachable();
  }
}

}  // namespace korvane
