/*
 * Finds which cells can be walked to from a start cell by flooding the map, and keeps the road
 * speed of each reached cell as the path finder's cost. A flood wipes the old result, marks the
 * walkable cells around buildings as its goals, pauses the workers, then takes cells off a stack,
 * at once or in a task spread over frames. It ends when the goals are reached or the stack is
 * empty; if asked for, the buildings are then evaluated, and the workers resume. State sits in
 * per-tile tables by slot, with containers keyed by map index for cells without one.
 */
#include "game/map/special/ReachController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/GameController.h"
#include "game/map/BuildingMap.h"
#include "game/map/buildings/Building.h"
#include "game/map/peeps/PeepController.h"
#include "game/map/roads/RoadController.h"
#include "kelmora/log/Logging.h"
#include "platform/core/Engine.h"

namespace korvane {

using kelmora::MapIndex;
using kelmora::MapPair;
using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.game.map.special.ReachController");

// The range test rests on the enum's order: a kind placed between Buildable and BuildFilter passes
// as walkable, whether or not WALKABLE_CELL_TYPES lists it.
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
  // A flood waiting between frames is stopped along with its controller; its task holds only a
  // weak pointer and so does not keep the controller alive.
  if (_task) _task->stop();
}

// Keeps plain pointers, so the map and the roads have to live as long as the controller is in use.
void ReachController::initialize(kelmora::Map& map, RoadController& roads) {
  _map = &map;
  _roads = &roads;
  _pathfinder = std::make_shared<kelmora::Pathfinder>(map);
  // The tile forms read the per-tile tables straight from the slot the search already holds.
  _pathfinder->setFilterFunc([this](double x, double y) { return _canWalkOnCell(x, y); },
                             [this](std::int64_t slot, double x, double y) {
                               // A slot of -1 turns into the largest size_t in the cast, so this
                               // one comparison also sends cells without a slot to the slower
                               // lookup.
                               if (static_cast<std::size_t>(slot) >= _filled.size()) return _canWalkOnCell(x, y);
                               return isWalkableKind(_map->getObjectGridValueAtSlot(slot));
                             });
  _pathfinder->setCostFunc([this](MapIndex index) { return getFilledIndex(index); },
                           [this](MapIndex index, std::int64_t slot) {
                             if (slot < 0 || static_cast<std::size_t>(slot) >= _filled.size()) return getFilledIndex(index);
                             const double speed = _filled[static_cast<std::size_t>(slot)];
                             // Zero stands for an unreached cell, which costs the same as a
                             // reached one with speed 1.
                             return speed != 0 ? speed : 1;
                           });
  _pathfinder->setHighestCostDivider(roads.getHighestSpeed());
  _pathCache = std::make_shared<kelmora::PathCache>();
  ensureTables();
}

// Sizes the tables to one entry per tile and does nothing while the tile count is unchanged. A new
// count drops the whole reached map. Marks start at 0 and the stamp at 2, so no fresh entry equals
// _stamp or _stamp + 1.
void ReachController::ensureTables() {
  const auto [w, h] = _map->getSize();
  const std::size_t tiles = static_cast<std::size_t>(std::max(0, w)) * static_cast<std::size_t>(std::max(0, h));
  if (_filled.size() == tiles) return;
  _filled.assign(tiles, 0);
  _filledOutside.clear();
  _filledCount = 0;
  _seen.assign(tiles, 0);
  _access.assign(tiles, 0);
  _reachedAccess.assign(tiles, 0);
  _stamp = 2;
}

// A result of -1 tells the callers to use the containers keyed by index; it also covers a slot
// beyond the current tables.
std::int64_t ReachController::slotOf(MapIndex index) const {
  const std::int64_t slot = _map->getTileSlot(index);
  return slot >= 0 && static_cast<std::size_t>(slot) < _filled.size() ? slot : -1;
}

bool ReachController::_canWalkOnCell(double x, double y) const {
  // Only whole coordinates take the direct tile read; a fractional cell, or one without a usable
  // slot, goes through the map's own lookup, where no value means not walkable.
  if (std::floor(x) == x && std::floor(y) == y) {
    const kelmora::Map::CellTile tile = _map->getCellTile(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
    if (tile.slot >= 0 && static_cast<std::size_t>(tile.slot) < _filled.size()) {
      return isWalkableKind(_map->getObjectGridValueAtSlot(tile.slot));
    }
  }
  const std::optional<int> kind = _map->getObjectGridValue(x, y);
  return kind && isWalkableKind(*kind);
}

// --- the reached map -----------------------------------------------------------------------------

bool ReachController::isReachedIndex(MapIndex index, std::int64_t slot) const {
  // In the table a speed of 0 means unreached, while in the outside container mere presence
  // counts, whatever the speed.
  if (slot >= 0) return _filled[static_cast<std::size_t>(slot)] != 0;
  return _filledOutside.count(index) > 0;
}

bool ReachController::isFilled(const MapPair& cell) const {
  const MapIndex index = _map->getObjectMapIndexFromCell(cell);
  return isReachedIndex(index, slotOf(index));
}

double ReachController::getFilledIndex(MapIndex index) const {
  const std::int64_t slot = slotOf(index);
  if (slot >= 0) {
    const double speed = _filled[static_cast<std::size_t>(slot)];
    return speed != 0 ? speed : 1;
  }
  auto it = _filledOutside.find(index);
  return it == _filledOutside.end() ? 1 : it->second;
}

double ReachController::getFilled(const MapPair& cell) const { return getFilledIndex(_map->getObjectMapIndexFromCell(cell)); }

void ReachController::markFilled(const MapPair& cell, double speed) {
  ensureTables();
  const MapIndex index = _map->getObjectMapIndexFromCell(cell);
  const std::int64_t slot = slotOf(index);
  // Asked before the speed is written, so marking a reached cell again changes its speed but not
  // the count.
  if (!isReachedIndex(index, slot)) ++_filledCount;
  if (slot >= 0) {
    _filled[static_cast<std::size_t>(slot)] = speed;
  } else {
    _filledOutside[index] = speed;
  }
}

// --- floods --------------------------------------------------------------------------------------

void ReachController::clear() {
  stopFlood();
  std::fill(_filled.begin(), _filled.end(), 0);
  _filledOutside.clear();
  _filledCount = 0;
  // Paths cached so far rest on the reached map just wiped.
  _pathCache->invalidatePaths();
}

// Drops the flood's working state but leaves the reached map, which endFlood still reads
// afterwards. The counters go to 0, so a caller that needs them copies them first.
void ReachController::stopFlood() {
  // The flood's own task is ending by itself when it gets here.
  if (_task && kelmora::Scheduler::current() != _task.get()) _task->stop();
  _task.reset();
  _flooding = false;
  _stack.clear();
  // A new number forgets the pushed, impassable and access cells of the flood at once.
  _stamp += 2;
  // The stamp moves by two because _seen also uses _stamp + 1: marks 4 and 5 match nothing once
  // the stamp is 6. Before the 32-bit number can wrap and meet old marks again, the tables are
  // zeroed and counting restarts at 2.
  if (_stamp >= std::numeric_limits<std::uint32_t>::max() - 2) {
    std::fill(_seen.begin(), _seen.end(), 0);
    std::fill(_access.begin(), _access.end(), 0);
    std::fill(_reachedAccess.begin(), _reachedAccess.end(), 0);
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
  // Set before the flood, because a flood that runs at once ends inside the call, and endFlood
  // reads the flag there.
  _evaluate = shouldEvaluate;
  _flood(cell, multiframe);
}

// Counts each walkable cell around a building once, even when two buildings share it. The flood
// compares its own count of distinct goals with this one, so a cell counted twice, or one that
// cannot be walked on, would keep it from ending early.
void ReachController::collectAccessCells() {
  MapPair cell;
  for (const auto& object : GameController::instance().getMapObjects()) {
    auto* building = dynamic_cast<Building*>(object.get());
    if (!building) continue;
    ++_buildingCount;
    const kelmora::Table* cells = building->getSurroundingCells().tablePtr();
    if (!cells) continue;
    cells->forEach([&](const Value& key, const Value&) {
      const MapIndex index = kelmora::toNumber(key).asInt64();
      _map->getCellFromObjectMapIndex(index, cell);
      if (!_canWalkOnCell(cell.x, cell.y)) return;
      const std::int64_t slot = slotOf(index);
      if (slot >= 0) {
        std::uint32_t& mark = _access[static_cast<std::size_t>(slot)];
        if (mark == _stamp) return;
        mark = _stamp;
      } else if (!_accessOutside.insert(index).second) {
        return;
      }
      ++_accessCount;
    });
  }
}

void ReachController::_flood(const MapPair& cell, bool multiframe) {
  // The order matters: clear brings a new stamp and zero counters, ensureTables fits the tables,
  // and only then can the goals be marked with that stamp. The building count found on the way
  // sets the frame budget.
  clear();
  ensureTables();
  collectAccessCells();
  // The first three buildings cost nothing: with 5, the budget falls by twice
  // REPS_DROP_PER_BUILDING, though never below MIN_REPS_PER_FRAME.
  _repsPerFrame = std::max(MIN_REPS_PER_FRAME, MAX_REPS_PER_FRAME - REPS_DROP_PER_BUILDING * std::max(0, _buildingCount - 3));
  if (const auto& peeps = GameController::instance().getPeepController()) peeps->pause();
  _flooding = true;

  // From a start that is not walkable the stack stays empty, so the flood reaches nothing, yet
  // endFlood still runs.
  if (_canWalkOnCell(cell.x, cell.y)) {
    const MapIndex index = _map->getObjectMapIndexFromCell(cell);
    const std::int64_t slot = slotOf(index);
    if (!isReachedIndex(index, slot)) {
      if (slot >= 0) {
        _seen[static_cast<std::size_t>(slot)] = _stamp;
      } else {
        _pushedOutside.insert(index);
      }
      _stack.push_back({static_cast<std::int32_t>(cell.x), static_cast<std::int32_t>(cell.y), slot});
    }
  }

  std::weak_ptr<kelmora::Object> weak = weak_from_this();
  if (!multiframe || weak.expired()) {
    if (multiframe) log->warn("A flood over frames needs a shared owner; flooding at once");
    processStack(-1);
    endFlood();
    return;
  }
  _task = kelmora::Engine::startTask(
      [weak] {
        // The controller is locked for one batch only and released before the yield; once it is
        // gone, the next lock fails and the task returns.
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

// Returns true when the flood is done, false when the budget ran out with cells still open. A
// budget of 3 fills three cells and stops before the fourth; a negative one never reaches 0 and so
// sets no limit.
bool ReachController::processStack(long budget) {
  while (!_stack.empty()) {
    if (budget == 0) return false;
    if (budget > 0) --budget;
    const Open open = _stack.back();
    _stack.pop_back();
    // Every cell comes off the stack once a flood, so each one is newly reached here.
    ++_filledCount;
    if (open.slot >= 0) {
      const auto s = static_cast<std::size_t>(open.slot);
      _filled[s] = _roads ? _roads->getSpeedAtSlot(open.slot) : 1;
      if (_access[s] == _stamp && _reachedAccess[s] != _stamp) {
        _reachedAccess[s] = _stamp;
        ++_reachedAccessCount;
      }
    } else {
      const MapIndex index = _map->getObjectMapIndexFromCell(open.x, open.y);
      _filledOutside[index] = _roads ? _roads->getSpeedAtIndex(index) : 1;
      if (_accessOutside.count(index) && _reachedAccessOutside.insert(index).second) ++_reachedAccessCount;
    }

    // The block of nine takes in the diagonals, so the flood also passes between two blocked cells
    // that touch at a corner. The middle cell is already marked and gets skipped.
    for (std::int32_t x = open.x - 1; x <= open.x + 1; ++x) {
      for (std::int32_t y = open.y - 1; y <= open.y + 1; ++y) {
        const kelmora::Map::CellTile tile = _map->getCellTile(x, y);
        if (tile.slot >= 0 && static_cast<std::size_t>(tile.slot) < _seen.size()) {
          // The usual case: a cell of its own tile, read straight from the per-tile tables. A cell
          // reached in this flood was pushed in it, so the pushed mark covers the reached map.
          std::uint32_t& seen = _seen[static_cast<std::size_t>(tile.slot)];
          if (seen == _stamp || seen == _stamp + 1) continue;
          if (!isWalkableKind(_map->getObjectGridValueAtSlot(tile.slot))) {
            // Remembers a blocked cell, so that its other neighbours skip it without reading its
            // kind again.
            seen = _stamp + 1;
            continue;
          }
          seen = _stamp;
          _stack.push_back({x, y, tile.slot});
          continue;
        }
        const auto fx = static_cast<double>(x), fy = static_cast<double>(y);
        if (!_map->isCellInGridBounds({fx, fy}) && !_map->cachesCellsOutsideTiles()) continue;
        const MapIndex next = _map->getObjectMapIndexFromCell(fx, fy);
        const std::int64_t nextSlot = slotOf(next);
        // The cell gave no usable tile, but its index leads to a slot, so the mark is kept there
        // and a second cell with the same index is not pushed again.
        if (nextSlot >= 0) {
          std::uint32_t& seen = _seen[static_cast<std::size_t>(nextSlot)];
          if (seen == _stamp || seen == _stamp + 1 || !_canWalkOnCell(fx, fy)) continue;
          seen = _stamp;
        } else {
          if (_pushedOutside.count(next) || _filledOutside.count(next) || !_canWalkOnCell(fx, fy)) continue;
          _pushedOutside.insert(next);
        }
        _stack.push_back({x, y, nextSlot});
      }
    }
    // With three goals the flood ends once the third is filled, and cells still on the stack stay
    // unreached, so the reached map can be smaller than the walkable area. Without goals, 0 >= 0
    // ends it after the start cell.
    if (_reachedAccessCount >= _accessCount) return true;
  }
  return true;
}

// Saves the access counts before stopFlood zeroes them and puts the building count back after it.
// The workers resume last, when the buildings have been evaluated against the finished map.
void ReachController::endFlood() {
  _lastAccessCount = _accessCount;
  _lastReachedAccessCount = _reachedAccessCount;
  const int buildings = _buildingCount;
  stopFlood();
  _buildingCount = buildings;
  if (_evaluate) {
    const auto objects = GameController::instance().getMapObjects();
    evaluateBuildings(objects);
    _evaluate = false;
  }
  if (const auto& peeps = GameController::instance().getPeepController()) peeps->resume();
}

void ReachController::evaluateBuildings(const std::vector<std::shared_ptr<kelmora::MapObject>>& objects) {
  for (const auto& object : objects) {
    auto* building = dynamic_cast<Building*>(object.get());
    if (!building) continue;
    Value cells = building->getSurroundingCells();
    if (const kelmora::Table* t = cells.tablePtr()) {
      // The keys are gathered first, so the table is not written to while forEach walks it. Each
      // key then gets 1 if its cell was reached, otherwise 0.
      _keys.clear();
      t->forEach([&](const Value& key, const Value&) { _keys.push_back(key); });
      for (const Value& key : _keys) {
        const MapIndex index = kelmora::toNumber(key).asInt64();
        cells.set(key, isReachedIndex(index, slotOf(index)) ? 1 : 0);
      }
    }
    // Runs for a building without a cell table as well.
    building->checkIsReachable();
  }
}

}  // namespace korvane
