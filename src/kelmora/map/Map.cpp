#include "kelmora/map/Map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/CellsInRadius.h"
#include "kelmora/map/MapGridProp.h"
#include "kelmora/map/TileGrid.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Assert.h"
#include "platform/core/Switches.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.map.Map");

// Floor division and modulo (towards minus infinity), as the index arithmetic needs for
// negative indices.
MapIndex floorDiv(MapIndex a, MapIndex n) {
  MapIndex q = a / n;
  if ((a % n != 0) && ((a < 0) != (n < 0))) --q;
  return q;
}
MapIndex floorMod(MapIndex a, MapIndex n) { return a - n * floorDiv(a, n); }

// Whole cells within this range convert exactly through 64-bit integers.
constexpr double WHOLE_CELL_LIMIT = 1 << 30;

// The cell as whole numbers, when it is a whole cell within the range.
bool wholeCell(double x, double y, std::int64_t& ix, std::int64_t& iy) {
  if (!(std::fabs(x) <= WHOLE_CELL_LIMIT && std::fabs(y) <= WHOLE_CELL_LIMIT)) return false;
  ix = static_cast<std::int64_t>(x);
  iy = static_cast<std::int64_t>(y);
  return static_cast<double>(ix) == x && static_cast<double>(iy) == y;
}
}  // namespace

const std::vector<MapPair>& Map::Offsets::Normal() {
  static const std::vector<MapPair> v{{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  return v;
}
const std::vector<MapPair>& Map::Offsets::Diagonal() {
  static const std::vector<MapPair> v{{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  return v;
}
const std::vector<MapPair>& Map::Offsets::All() {
  static const std::vector<MapPair> v{{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  return v;
}

Map::Map(ZOrderAlgorithm zOrderAlgorithm)
    : _zOrderAlgorithm(zOrderAlgorithm),
      _layer(RenderService::instance().createLayer()),
      _origin(std::make_shared<platform::gfx::Prop>()) {
  _origin->setLoc(0, 0);
  _origin->setScl(1);
  _layer->insertProp(_origin);
  _objectGraphKept = _zOrderAlgorithm != ZOrderAlgorithm::YLoc;
}

void Map::initMapObjectGrid(const Value& gridData, MapPair gridSize, MapPair cellSize, MapBox boundary, int nodeSize,
                            int fillValue) {
  _w = std::max(0, static_cast<int>(gridSize.x));
  _h = std::max(0, static_cast<int>(gridSize.y));
  _objectGridSize = {static_cast<double>(_w), static_cast<double>(_h)};
  _cellSize = cellSize;
  _cellDiagonalSize = {cellSize.x / 2, cellSize.y / 2};
  _fullSize = {cellSize.x * _w, cellSize.x * _h};
  const auto tiles = static_cast<std::size_t>(_w) * static_cast<std::size_t>(_h);
  _objectGrid.assign(tiles, fillValue);
  _originalObjectGrid.assign(tiles, fillValue);
  _objectMapDense.assign(tiles, nullptr);
  _tileTaken.assign(tiles, 0);
  _gridValueSlots.assign(tiles, NO_GRID_VALUE);
  _gridValuesAreTheGrid = false;
  _gridCacheCurrent = false;
  _objectMapOutside.clear();
  // The objects placed so far stay in the graph.
  if (!_placed.empty()) keepObjectGraph();
  _placed.clear();
  _placedSet.clear();
  _objectTree = std::make_unique<QuadTree<ObjectRef>>(
      AABB({boundary.centre.x, boundary.centre.y}, {boundary.halfExtents.x, boundary.halfExtents.y}),
      static_cast<std::size_t>(std::max(1, nodeSize)),
      [](const ObjectRef& o) { return AABB::Pair{o->getCellPos().x, o->getCellPos().y}; });
  _ready = true;
  if (!_zOrderStatus) _zOrderStatus = ZOrderStatus::Idle;
  _setupObjectGridFromData(gridData);

  if (_objectGridProp) _layer->removeProp(_objectGridProp);
  _objectGridProp = std::make_shared<MapGridProp>(_objectGrid, _w, _h, cellSize.x, cellSize.y);
  _objectGridProp->setPriority(OBJECT_GRID_PRIORITY);
  _objectGridProp->setParent(_origin);
  _objectGridProp->setColor(0, 0, 0, 0);
  _layer->insertProp(_objectGridProp);
}

void Map::initGridTexture(platform::gfx::TexturePtr texture, int xTiles, int yTiles) {
  if (!_objectGridProp) {
    log->warn("No object grid yet to give a texture to");
    return;
  }
  _objectGridProp->setTileTexture(std::move(texture), xTiles, yTiles);
}

void Map::fadeGridTo(double r, double g, double b, double a) {
  if (!_objectGridProp) return;
  if (_fadeAction) _fadeAction->stop();
  _fadeAction = _objectGridProp->seekColor(r, g, b, a, GRID_FADE_SECONDS, platform::gfx::Ease::Linear);
}

namespace {
MapBackgroundFactory& defaultBackgroundFactory() {
  static MapBackgroundFactory factory = [](const platform::gfx::LayerPtr& layer) { return std::make_shared<TileGrid>(layer); };
  return factory;
}
}  // namespace

void Map::setDefaultBackgroundFactory(MapBackgroundFactory factory) { defaultBackgroundFactory() = std::move(factory); }

void Map::initBackground(const std::string& filename, std::optional<MapPair> gridSize, std::optional<MapPair> cellSize,
                         std::shared_ptr<Object> propTree, MapBackgroundFactory backgroundClass,
                         std::function<bool(const std::string&)> orderLayers) {
  MapBackground::Order order;
  if (orderLayers) {
    order.layers = std::move(orderLayers);
  } else if (gridSize && cellSize) {
    order.customOrder = cellSize->x * gridSize->y;
  }
  const MapBackgroundFactory& make = backgroundClass ? backgroundClass : defaultBackgroundFactory();
  MapBackgroundPtr background = make ? make(_layer) : nullptr;
  if (!background) {
    log->error("No background map class to load", filename);
    return;
  }
  _backgroundGrid = background;
  background->setPropTree(std::move(propTree));
  background->setCustomOrderFunc([this](double y) { return getYLocPriorityForWorldPos(y); });
  const Value data = FileHandler::instance().readJsonFile(filename);
  background->load(_origin, data, FileHandler::getPath(filename).value_or(""), order);
  if (_objectGridProp) _objectGridProp->setPriority(getBackgroundGridFinalPriority() + 1);
}

void Map::disableRendering() {
  if (_backgroundGrid) _backgroundGrid->disableRendering();
}
void Map::enableRendering() {
  if (_backgroundGrid) _backgroundGrid->enableRendering();
}

void Map::_setBackgroundGridOffset(const MapPair& offset) {
  if (!_backgroundGrid) return;
  if (auto prop = _backgroundGrid->getMainProp()) prop->setLoc(offset.x, offset.y);
}

double Map::getBackgroundGridFinalPriority() const { return _backgroundGrid ? _backgroundGrid->getOrder() : 0; }

void Map::fadeInGrid() { fadeGridTo(1, 1, 1, 1); }
void Map::fadeOutGrid() { fadeGridTo(0, 0, 0, 0); }

void Map::_setupObjectGridFromData(const Value& data) {
  if (!data.isTable()) return;
  for (int r = 0; r < _h; ++r) {
    for (int c = 0; c < _w; ++c) {
      const int value = static_cast<int>(data[c + r * _w + 1].asNumber(0));
      const double gx = c + 1, gy = _h - r;
      writeCurrent(gx, gy, value);
      _afterSetObjectGridValue(gx, gy);
      writeOriginal(gx, gy, value);
    }
  }
}

// --- conversions ------------------------------------------------------------------------

MapPair& Map::getCellToGridCoords(double x, double y, MapPair& target) const {
  target.x = std::floor((x + y) / 2) + 1;
  target.y = y - x + 1;
  return target;
}

const MapPair& Map::getCellToGridCoords(double x, double y) { return getCellToGridCoords(x, y, _gridPair); }

MapPair& Map::getGridToCellCoords(double gx, double gy, MapPair& target) const {
  target.x = std::floor(gx - gy / 2);
  target.y = std::floor(gx + gy / 2) - 1;
  return target;
}

MapPair Map::getGridToCellCoords(double gx, double gy) const {
  MapPair p;
  return getGridToCellCoords(gx, gy, p);
}

const MapPair& Map::getGridToCellCoordsFast(double gx, double gy) { return getGridToCellCoords(gx, gy, _cellPair); }

namespace {
// The cell whose diamond holds the world point: in cell axes the diamonds are unit squares
// centred on whole cells. A point on a shared edge goes to the cell with the greater coordinate.
MapPair cellOfWorld(const MapPair& world, const MapPair& cellSize) {
  const double u = (world.x - cellSize.x / 2) / (cellSize.x / 2);  // x + y
  const double v = (world.y - cellSize.y / 4) / (cellSize.y / 2);  // y - x
  return {std::floor((u - v) / 2 + 0.5), std::floor((u + v) / 2 + 0.5)};
}
}  // namespace

const MapPair& Map::getGridPosFromWorld(const MapPair& world) {
  const MapPair cell = cellOfWorld(world, _cellSize);
  return getCellToGridCoords(cell.x, cell.y, _worldToGridPair);
}

MapPair Map::getCellPosFromWorld(const MapPair& world) const { return cellOfWorld(world, _cellSize); }

const MapPair& Map::getCellPosFromWorldFast(const MapPair& world) {
  _cellPair = cellOfWorld(world, _cellSize);
  return _cellPair;
}

const MapPair& Map::getWorldPosFromCell(const MapPair& cell) {
  getCellToGridCoords(cell.x, cell.y);  // the grid pair follows every cell conversion
  _worldPair = worldPosOfCell(cell);
  return _worldPair;
}

const MapPair& Map::gridToWorld(double gx, double gy) {
  _worldPair.x = (gx - 1) * _cellSize.x + _cellSize.x / 2 + (std::fmod(gy, 2.0) == 0 ? _cellSize.x / 2 : 0);
  _worldPair.y = (gy - 1) * _cellSize.y / 2 + _cellSize.y / 4;
  return _worldPair;
}

const MapPair& Map::getCellPosFromObjectWorld(const MapPlaceable& object) {
  const MapPair root = object.getRootLocation();
  _worldPair = {root.x, root.y + _cellSize.y / 2};
  _cellPair = cellOfWorld(_worldPair, _cellSize);
  return _cellPair;
}

void Map::setObjectCellPos(MapPlaceable& object, const MapPair& cell) {
  const MapPair anchor = cell;  // the cell may be one of our own shared pairs
  const MapPair world = worldPosOfCell(anchor);
  object.setRootLocation(world.x, world.y - _cellSize.y / 2);
  object.setCellPos(anchor);
}

MapPair Map::getOffsetFromCell(double dx, double dy, bool extraHalfY) const {
  return {(dx + dy) * _cellSize.x / 2, (dy - dx) * _cellSize.y / 2 + (extraHalfY ? _cellSize.y / 2 : 0)};
}

MapIndex Map::getObjectMapIndexFromGridCoords(double gx, double gy) const {
  return static_cast<MapIndex>(std::floor(static_cast<double>(_h) * gy + gx));
}

MapIndex Map::getObjectMapIndexFromCell(double x, double y) const {
  std::int64_t ix = 0, iy = 0;
  if (wholeCell(x, y, ix, iy)) return getObjectMapIndexFromWholeCell(ix, iy);
  MapPair g;
  getCellToGridCoords(x, y, g);
  return getObjectMapIndexFromGridCoords(g.x, g.y);
}

MapPair& Map::getCellFromObjectMapIndex(MapIndex index, MapPair& target) const {
  if (_h <= 0) return target = {};
  const auto gx = static_cast<double>(floorMod(index, _h));
  const auto gy = static_cast<double>(floorDiv(index, _h));
  return getGridToCellCoords(gx, gy, target);
}

MapPair Map::getCellFromObjectMapIndex(MapIndex index) const {
  MapPair p;
  return getCellFromObjectMapIndex(index, p);
}

const MapPair& Map::getCellFromObjectMapIndexFast(MapIndex index) { return getCellFromObjectMapIndex(index, _cellPair); }

bool Map::isGridPosInBounds(double gx, double gy) const {
  // Within the bounds a position converts to a whole number exactly.
  return gx >= 1 && gx <= _w && gy >= 1 && gy <= _h && static_cast<double>(static_cast<std::int64_t>(gx)) == gx &&
         static_cast<double>(static_cast<std::int64_t>(gy)) == gy;
}

bool Map::isCellInGridBounds(const MapPair& cell) const {
  std::int64_t ix = 0, iy = 0;
  if (wholeCell(cell.x, cell.y, ix, iy)) {
    const std::int64_t sum = ix + iy;
    const std::int64_t gx = (sum >= 0 ? sum / 2 : (sum - 1) / 2) + 1, gy = iy - ix + 1;
    return gx >= 1 && gx <= _w && gy >= 1 && gy <= _h;
  }
  MapPair g;
  getCellToGridCoords(cell.x, cell.y, g);
  return isGridPosInBounds(g.x, g.y);
}

// --- cell sets --------------------------------------------------------------------------

const MapPairs& Map::getCellIndices(const MapPair& anchor, const MapPair& size) {
  const MapPair a = anchor, s = size;  // either may live in the list being refilled
  _cellIndices.clear();
  forEachFootprintCell(a, s, [&](const MapPair& cell) {
    _cellIndices.push_back(cell);
    return true;
  });
  return _cellIndices;
}

MapPairs Map::getNeighbors(const MapPair& cell, bool diagonal, const std::vector<int>& cellTypes) const {
  MapPairs out;
  for (const MapPair& o : diagonal ? Offsets::All() : Offsets::Normal()) {
    const MapPair n{cell.x + o.x, cell.y + o.y};
    if (!cellTypes.empty()) {
      const auto value = getObjectGridValue(n.x, n.y);
      if (!value || std::find(cellTypes.begin(), cellTypes.end(), *value) == cellTypes.end()) continue;
    }
    out.push_back(n);
  }
  return out;
}

MapPairs Map::getCellsInRadius(const MapPair& start, double radius) const {
  MapPairs out;
  forEachCellInRadius(start, radius, [&](double x, double y) { out.push_back({x, y}); });
  return out;
}

bool Map::traceTowards(double startX, double startY, double endX, double endY, const TraceCheck& check) {
  const double dx = endX - startX, dy = endY - startY;
  const double length = std::sqrt(dx * dx + dy * dy);
  const double ux = length > 0 ? dx / length : 0, uy = length > 0 ? dy / length : 0;
  const double ex = std::floor(endX + 0.5), ey = std::floor(endY + 0.5);
  // Between whole cells the end is met within round(length) steps; the bound only stops a walk
  // between non-whole points that would step past the end for ever.
  const int maxSteps = static_cast<int>(std::ceil(length)) + 1;
  double px = startX, py = startY;
  for (int step = 0; step <= maxSteps; ++step) {
    const double cx = std::floor(px + 0.5), cy = std::floor(py + 0.5);
    if (!check(*this, cx, cy)) return false;
    if (cx == ex && cy == ey) return true;
    px += ux;
    py += uy;
  }
  return false;
}

double Map::getDistanceToCenter(double x, double y) {
  const MapPair& g = getCellToGridCoords(x, y);
  return std::hypot(g.x - _w / 2.0, g.y - _h / 2.0);
}

// --- storage ----------------------------------------------------------------------------

std::int64_t Map::tileSlot(double gx, double gy) const {
  if (!isGridPosInBounds(gx, gy)) return -1;
  return (static_cast<std::int64_t>(gy) - 1) * _w + (static_cast<std::int64_t>(gx) - 1);
}

std::int64_t Map::indexSlot(MapIndex index) const {
  if (_h <= 0) return -1;
  MapIndex gx = 0, gy = 0;
  if (index >= 0) {
    gy = index / _h;
    gx = index - gy * _h;
  } else {
    gx = floorMod(index, _h);
    gy = floorDiv(index, _h);
  }
  if (gx < 1 || gx > _w || gy < 1 || gy > _h) return -1;
  return (gy - 1) * _w + (gx - 1);
}

std::int64_t Map::tileSlotOfCell(double x, double y) const {
  std::int64_t ix = 0, iy = 0;
  if (wholeCell(x, y, ix, iy)) {
    const std::int64_t sum = ix + iy;
    const std::int64_t gx = (sum >= 0 ? sum / 2 : (sum - 1) / 2) + 1, gy = iy - ix + 1;
    if (gx < 1 || gx > _w || gy < 1 || gy > _h) return -1;
    return (gy - 1) * _w + (gx - 1);
  }
  MapPair g;
  getCellToGridCoords(x, y, g);
  return tileSlot(g.x, g.y);
}

Map::CellTile Map::objectSlotOfCell(double x, double y) const {
  std::int64_t ix = 0, iy = 0;
  if (wholeCell(x, y, ix, iy)) {
    // A tile's own cell: its index converts back to it, which is what indexSlot finds.
    if (const CellTile tile = getCellTile(ix, iy); tile.slot >= 0) return tile;
  }
  const MapIndex index = getObjectMapIndexFromCell(x, y);
  return {index, indexSlot(index)};
}

const MapPlaceable* Map::objectPtrAt(const CellTile& at) const {
  if (at.slot >= 0) return _objectMapDense[static_cast<std::size_t>(at.slot)].get();
  auto it = _objectMapOutside.find(at.index);
  return it == _objectMapOutside.end() ? nullptr : it->second.get();
}

void Map::writeCurrent(double gx, double gy, int value) {
  _gridCacheCurrent = false;
  if (auto s = tileSlot(gx, gy); s >= 0) _objectGrid[static_cast<std::size_t>(s)] = value;
}
void Map::writeOriginal(double gx, double gy, int value) {
  if (auto s = tileSlot(gx, gy); s >= 0) _originalObjectGrid[static_cast<std::size_t>(s)] = value;
}
int Map::getCurrentGridValue(double gx, double gy) const {
  auto s = tileSlot(gx, gy);
  return s >= 0 ? _objectGrid[static_cast<std::size_t>(s)] : 0;
}
int Map::readOriginal(double gx, double gy) const {
  auto s = tileSlot(gx, gy);
  return s >= 0 ? _originalObjectGrid[static_cast<std::size_t>(s)] : 0;
}

void Map::cacheGridValue(double x, double y, int value) { cacheGridValueRef(x, y, value); }

bool Map::keepsCacheByTile(double x, double y) const {
  if (!_gridValuesAreTheGrid || !_gridRefsCoverEveryTile || _gridValueRefs.size() != _gridValueSlots.size()) return false;
  std::int64_t ix = 0, iy = 0;
  return wholeCell(x, y, ix, iy) && getCellTile(ix, iy).slot >= 0;
}

Map::GridValueRef Map::cacheGridValueRef(double x, double y, int value) {
  _gridCacheCurrent = false;  // the writers that keep it say so after the call
  // While the cache holds just the grid's cells, a tile's own cell has its entry among those
  // initGrid found (the entry of tile slot s is that of the cell whose tile is s).
  if (_gridValuesAreTheGrid && _gridValueRefs.size() == _gridValueSlots.size()) {
    std::int64_t ix = 0, iy = 0;
    if (wholeCell(x, y, ix, iy)) {
      if (const CellTile tile = getCellTile(ix, iy); tile.slot >= 0) {
        const GridValueRef& ref = _gridValueRefs[static_cast<std::size_t>(tile.slot)];
        *ref.value = value;
        _gridValueSlots[static_cast<std::size_t>(tile.slot)] = value;
        return ref;
      }
    }
  }
  auto [entry, added] = _gridValues.try_emplace(cellKey(x, y), value);
  if (added) {
    _gridValuesAreTheGrid = false;
  } else {
    entry->second = value;
  }
  if (std::floor(x) != x || std::floor(y) != y) {
    _cachedOutsideTiles = true;
    return {&entry->second, -1};
  }
  const CellTile tile = getCellTile(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
  if (tile.slot >= 0 && static_cast<std::size_t>(tile.slot) < _gridValueSlots.size()) {
    _gridValueSlots[static_cast<std::size_t>(tile.slot)] = value;
    return {&entry->second, tile.slot};
  }
  _cachedOutsideTiles = true;
  return {&entry->second, -1};
}

std::int64_t Map::cellKey(double x, double y) {
  return static_cast<std::int64_t>(std::floor(y)) * 1000 + static_cast<std::int64_t>(std::floor(x));
}

const MapPlaceable* Map::objectPtrOnCellIndex(MapIndex index) const {
  if (auto s = indexSlot(index); s >= 0) return _objectMapDense[static_cast<std::size_t>(s)].get();
  auto it = _objectMapOutside.find(index);
  return it == _objectMapOutside.end() ? nullptr : it->second.get();
}

Map::ObjectRef Map::getObjectOnCellIndex(MapIndex index) const {
  if (auto s = indexSlot(index); s >= 0) return _objectMapDense[static_cast<std::size_t>(s)];
  auto it = _objectMapOutside.find(index);
  return it == _objectMapOutside.end() ? nullptr : it->second;
}

Map::ObjectRef Map::getObjectOnCell(const MapPair& cell) const {
  return getObjectOnCellIndex(getObjectMapIndexFromCell(cell.x, cell.y));
}

void Map::setObjectAt(const CellTile& at, const ObjectRef& object) {
  if (at.slot >= 0) {
    _objectMapDense[static_cast<std::size_t>(at.slot)] = object;
    _tileTaken[static_cast<std::size_t>(at.slot)] = object ? 1 : 0;
  } else {
    _objectMapOutside[at.index] = object;
  }
}

void Map::setObjectAt(MapIndex index, const ObjectRef& object) {
  if (auto s = indexSlot(index); s >= 0) {
    _objectMapDense[static_cast<std::size_t>(s)] = object;
    _tileTaken[static_cast<std::size_t>(s)] = object ? 1 : 0;
  } else {
    _objectMapOutside[index] = object;
  }
}

void Map::clearObjectAt(MapIndex index, const MapPlaceable& owner) {
  if (auto s = indexSlot(index); s >= 0) {
    auto& slot = _objectMapDense[static_cast<std::size_t>(s)];
    if (slot.get() == &owner) {
      slot.reset();
      _tileTaken[static_cast<std::size_t>(s)] = 0;
    }
    return;
  }
  auto it = _objectMapOutside.find(index);
  if (it != _objectMapOutside.end() && it->second.get() == &owner) _objectMapOutside.erase(it);
}

// --- placement --------------------------------------------------------------------------

bool Map::_placementFilter(MapPlaceable&, const MapPair&) { return false; }

bool Map::canPlaceObject(MapPlaceable& object, const MapPair& pos) {
  if (_hasPlacementFilter) return _placementFilter(object, pos);
  return areCellsFree(pos, object.getCellSize());
}

bool Map::isOnMap(const MapPlaceable& object) const { return _placedSet.count(&object) != 0; }

void Map::reserveObjects(std::size_t more) {
  _placed.reserve(_placed.size() + more);
  _placedSet.reserve(_placedSet.size() + more);
}

std::string Map::placementMessage(MapPlaceable& object, const MapPair& pos) const {
  const auto* asObject = dynamic_cast<const Object*>(&object);
  const ObjectRef other = getObjectOnCell(pos);
  return "Obj id: " + object.getId().toString() + " obj class: " + (asObject ? asObject->getClass().text() : "?") +
         ", Pos: " + formatNumber(pos.x) + "," + formatNumber(pos.y) +
         ", foreign object on pos currently:" + (other ? other->getId().toString() : std::string("[no object]"));
}

bool Map::addMapObject(const ObjectRef& object, const MapPair& pos, bool updateGridValues, bool placementChecked) {
  if (!object) return false;
  if (!_ready) {
    log->error("Map object placed before the object grid was built:", object->getId());
    return false;
  }
  const MapPair anchor = pos;
  if (!placementChecked && Switches::debug()) {
    KEL_ASSERT(canPlaceObject(*object, anchor), placementMessage(*object, anchor));
  }
  // Whatever the placement test said, never take cells from another object (removing either
  // would otherwise restore tiles under the other) and never enter one object twice.
  if (isOnMap(*object)) {
    log->error("Map object is already on the map:", object->getId());
    return false;
  }
  // The footprint's cells and their places are found once, for this test and for the placement.
  const MapPair size = object->getCellSize();
  // Borrowed for this call (an object's own calls back into the map find it empty) and given back.
  struct Borrowed {
    std::vector<FootprintCell>& home;
    std::vector<FootprintCell> cells;
    explicit Borrowed(std::vector<FootprintCell>& h) : home(h), cells(std::move(h)) { cells.clear(); }
    ~Borrowed() { home = std::move(cells); }
  } footprint(_footprint);
  // getCellIndices' walk, straight into the footprint.
  const bool placeable = forEachFootprintCell(anchor, size, [&](const MapPair& cell) {
    const FootprintCell& f = footprint.cells.emplace_back(footprintCell(cell));
    const MapPlaceable* other = objectPtrAt(f.tile);
    return !other || other == object.get();
  });
  if (!placeable) {
    log->error("Refused placement over another object:", placementMessage(*object, anchor));
    return false;
  }

  setObjectCellPos(*object, anchor);
  if (_afterUpdateGridValueActions.empty()) {
    // The footprint found above is the object's own unless its position or size read otherwise.
    if (object->getCellPos() != anchor || object->getCellSize() != size) {
      footprint.cells.clear();
      for (const MapPair& c : getCellIndices(object->getCellPos(), object->getCellSize())) {
        footprint.cells.push_back(footprintCell(c));
      }
    }
    _placeOnFootprint(object, footprint.cells, updateGridValues);
  } else {
    _fillCellsWithObject(object);
    setObjectGrid(*object, std::nullopt, updateGridValues);
  }

  if (!_objectTree->insert(object)) {
    log->warn("Couldn't insert map object into bounds of quad tree!", object->getId(), "pos:", anchor.x, anchor.y);
  }
  _placed.push_back(object);
  _placedSet.insert(object.get());

  object->setMap(this);
  drawOrderOnAdd(object);
  object->onMapAdd();
  if (!_mapObjectAddCallbacks.empty()) {
    const auto callbacks = _mapObjectAddCallbacks;  // a callback may change the list
    for (const auto& c : callbacks) c.fn(object);
  }
  return true;
}

bool Map::removeMapObject(const ObjectRef& object) {
  if (!object) return false;
  // One look-up: taking the root prop off its layer below asks nothing of the map.
  if (!_placedSet.erase(object.get())) {
    log->warn("Tried to remove a map object that is not on the map:", object->getId());
    return false;
  }
  // From the back: a colony torn down goes last placed first, so each removal is at the end.
  auto it = std::find(_placed.rbegin(), _placed.rend(), object);
  // The list's own reference is taken over (the caller's may be the one we drop): no count
  // change for the copy and none for the list's release.
  const ObjectRef keep = it != _placed.rend() ? std::move(*it) : object;
  if (it == _placed.rbegin()) {
    _placed.pop_back();
  } else if (it != _placed.rend()) {
    _placed.erase(std::next(it).base());
  }
  keep->removeRootFromLayer();
  _objectTree->remove(keep);
  _clearCells(*keep);
  drawOrderOnRemove(keep);
  if (!_mapObjectRemovalCallbacks.empty()) {
    const auto callbacks = _mapObjectRemovalCallbacks;  // a callback may change the list
    for (const auto& c : callbacks) c.fn(keep);
  }
  keep->onMapRemoval();
  keep->setMap(nullptr);
  return true;
}

void Map::beginBulkRemoval() {
  // Room for noting every placed object, so the list never regrows while the colony goes.
  if (_bulkRemovals++ == 0 && _objectTree) _objectTree->holdRemovals(_placed.size());
}

void Map::endBulkRemoval() {
  if (_bulkRemovals == 0) return;
  if (--_bulkRemovals != 0 || !_objectTree) return;
  // With the map emptied the tree starts over as new: no look-ups, and the next load's objects
  // land in the nodes a first load puts them in, so its range searches list them in that order.
  if (_placed.empty()) _objectTree->reset();
  _objectTree->releaseHeld();
}

void Map::_fillCellsWithObject(const ObjectRef& object) {
  // Read in place: storing an object runs nothing that refills the footprint list.
  const MapPairs& cells = getCellIndices(object->getCellPos(), object->getCellSize());
  for (const MapPair& c : cells) setObjectAt(objectSlotOfCell(c.x, c.y), object);
}

Map::FootprintCell Map::footprintCell(const MapPair& cell) const {
  FootprintCell f;
  f.cell = cell;
  std::int64_t ix = 0, iy = 0;
  if (wholeCell(cell.x, cell.y, ix, iy)) {
    f.tile = getCellTile(ix, iy);
    f.direct = f.tile.slot >= 0;
  }
  if (!f.direct) f.tile = objectSlotOfCell(cell.x, cell.y);
  return f;
}

void Map::_placeOnFootprint(const ObjectRef& object, const std::vector<FootprintCell>& cells, bool updateGridValues) {
  // Distinct cells of a footprint never share a tile, and neither the object map nor the tile
  // writes read the other: cell by cell gives what all entries first, then all values gives.
  const Value perCell = object->getCells();
  const bool perCellValues = perCell.isTable();
  // While the cache holds just the grid's cells, a tile's own cell has its entry at its slot.
  const bool cacheByTile = _gridValuesAreTheGrid && _gridValueRefs.size() == _gridValueSlots.size();
  int running = 1;
  for (const FootprintCell& f : cells) {
    const MapPair& c = f.cell;
    const int v = perCellValues ? static_cast<int>(perCell[running].asNumber(0)) : 0;
    ++running;
    if (f.direct) {
      const auto slot = static_cast<std::size_t>(f.tile.slot);
      _objectMapDense[slot] = object;
      _tileTaken[slot] = 1;
      _objectGrid[slot] = v;
      if (!updateGridValues) {
        _gridCacheCurrent = false;
        continue;
      }
      if (cacheByTile) {
        // The tile, its cell's entry and its copy: kept together when the copy is the tile's own.
        *_gridValueRefs[slot].value = v;
        _gridValueSlots[slot] = v;
        if (!_gridRefsCoverEveryTile) _gridCacheCurrent = false;
      } else {
        cacheGridValue(c.x, c.y, v);
      }
      continue;
    }
    setObjectAt(f.tile, object);
    _gridCacheCurrent = false;
    const std::int64_t slot = tileSlotOfCell(c.x, c.y);
    if (slot >= 0) _objectGrid[static_cast<std::size_t>(slot)] = v;
    if (updateGridValues) cacheGridValue(c.x, c.y, slot >= 0 ? v : 0);
  }
}

void Map::_clearCells(const MapPlaceable& object) {
  // The footprint walked without the shared list (an after-write action may refill it), so a
  // removal copies no list of cells.
  // Without after-write actions nothing runs between the writes: a tile's own cell finds its
  // object, both grids and (while the cache holds just the grid's cells) its cache entry at its
  // slot, as the general walk below would through the index, the grid position and the cache.
  const bool noActions = _afterUpdateGridValueActions.empty();
  forEachFootprintCell(object.getCellPos(), object.getCellSize(), [&](const MapPair& c) {
    std::int64_t ix = 0, iy = 0;
    if (noActions && wholeCell(c.x, c.y, ix, iy)) {
      if (const CellTile tile = getCellTile(ix, iy); tile.slot >= 0) {
        const auto s = static_cast<std::size_t>(tile.slot);
        auto& owner = _objectMapDense[s];
        if (owner.get() != &object) return true;  // not ours: leave its tile alone
        owner.reset();
        _tileTaken[s] = 0;
        const bool cacheByTile = _gridValuesAreTheGrid && _gridValueRefs.size() == _gridValueSlots.size();
        const bool keep = _gridCacheCurrent && cacheByTile && _gridRefsCoverEveryTile;
        const int original = _originalObjectGrid[s];
        _objectGrid[s] = original;
        _gridCacheCurrent = false;
        if (cacheByTile) {
          *_gridValueRefs[s].value = original;
          _gridValueSlots[s] = original;
        } else {
          cacheGridValue(c.x, c.y, original);
        }
        if (keep) _gridCacheCurrent = true;
        return true;
      }
    }
    const MapIndex index = getObjectMapIndexFromCell(c.x, c.y);
    if (objectPtrOnCellIndex(index) != &object) return true;  // not ours: leave its tile alone
    clearObjectAt(index, object);
    MapPair g;
    getCellToGridCoords(c.x, c.y, g);
    _afterSetObjectGridValue(g.x, g.y);
    // A tile's own cell, cached by tile: the write below and the cache's entry and copy agree.
    const bool keep = _gridCacheCurrent && keepsCacheByTile(c.x, c.y);
    const int original = readOriginal(g.x, g.y);
    writeCurrent(g.x, g.y, original);
    cacheGridValue(c.x, c.y, original);
    if (keep) _gridCacheCurrent = true;
    return true;
  });
}

bool Map::isCellFree(double x, double y) const {
  const std::int64_t slot = tileSlotOfCell(x, y);
  return slot >= 0 && !_tileTaken[static_cast<std::size_t>(slot)];
}

bool Map::isCellFree(const MapPair& cell) const { return isCellFree(cell.x, cell.y); }

bool Map::areCellsFree(const MapPair& anchor, const MapPair& size) {
  // The footprint in footprint order, without filling the shared list.
  return forEachFootprintCell(anchor, size, [&](const MapPair& cell) { return isCellFree(cell); });
}

bool Map::areCellsInGridBounds(const MapPair& anchor, const MapPair& size) {
  const MapPairs& cells = getCellIndices(anchor, size);
  if (cells.empty()) return false;
  return std::all_of(cells.begin(), cells.end(), [&](const MapPair& c) { return isCellInGridBounds(c); });
}

bool Map::areGridCellsFree(const MapPair& anchor, const MapPair& size) { return areGridCellsSpecificValues(anchor, size, {1, 2}); }

bool Map::areGridCellsSpecificValues(const MapPair& anchor, const MapPair& size, const std::vector<int>& values) {
  const MapPairs& cells = getCellIndices(anchor, size);
  if (cells.empty() || values.empty()) return false;
  for (const MapPair& c : cells) {
    MapPair g;
    getCellToGridCoords(c.x, c.y, g);
    const int v = getCurrentGridValue(g.x, g.y);
    if (std::find(values.begin(), values.end(), v) == values.end()) return false;
  }
  return true;
}

// --- tile values ------------------------------------------------------------------------

void Map::_afterSetObjectGridValue(double gx, double gy) {
  for (const auto& action : _afterUpdateGridValueActions) action(*this, gx, gy);
}

void Map::setObjectGrid(const MapPlaceable& object, std::optional<int> value, bool updateGridValues) {
  const MapPairs& footprint = getCellIndices(object.getCellPos(), object.getCellSize());
  // The after-write actions may use the footprint list themselves: with any, walk a copy.
  const bool actions = !_afterUpdateGridValueActions.empty();
  MapPairs copy;
  if (actions) copy = footprint;
  const MapPairs& cells = actions ? copy : footprint;
  const Value perCell = value ? Value() : object.getCells();
  _gridCacheCurrent = false;
  int running = 1;
  for (const MapPair& c : cells) {
    int v = 0;
    if (value) {
      v = *value;
    } else if (perCell.isTable()) {
      v = static_cast<int>(perCell[running].asNumber(0));
    }
    ++running;
    if (!actions) {
      // Nothing runs between the write and the cache: the cache takes what was written.
      const std::int64_t slot = tileSlotOfCell(c.x, c.y);
      if (slot >= 0) _objectGrid[static_cast<std::size_t>(slot)] = v;
      if (updateGridValues) cacheGridValue(c.x, c.y, slot >= 0 ? v : 0);
      continue;
    }
    MapPair g;
    getCellToGridCoords(c.x, c.y, g);
    const std::int64_t slot = tileSlot(g.x, g.y);
    if (slot >= 0) _objectGrid[static_cast<std::size_t>(slot)] = v;
    _afterSetObjectGridValue(g.x, g.y);
    if (!updateGridValues) continue;
    cacheGridValue(c.x, c.y, getCurrentGridValue(g.x, g.y));
  }
}

void Map::setObjectGridValue(double gx, double gy, int value, bool permanent) {
  writeCurrent(gx, gy, value);
  MapPair cell;
  getGridToCellCoords(gx, gy, cell);
  cacheGridValue(cell.x, cell.y, value);
  _afterSetObjectGridValue(gx, gy);
  if (permanent) writeOriginal(gx, gy, value);
}

void Map::setObjectGridValues(const std::vector<GridValue>& values, bool permanent) {
  const std::vector<GridValue> copy = values;  // may be our own shared list
  for (const GridValue& v : copy) setObjectGridValue(v.gx, v.gy, v.value, permanent);
}

const std::vector<GridValue>& Map::getObjectGridValues(const MapPair& anchor, const MapPair& size) {
  _objectGridValues.clear();
  for (const MapPair& c : getCellIndices(anchor, size)) {
    MapPair g;
    getCellToGridCoords(c.x, c.y, g);
    _objectGridValues.push_back({g.x, g.y, getCurrentGridValue(g.x, g.y)});
  }
  return _objectGridValues;
}

std::optional<int> Map::getObjectGridValue(double x, double y) const {
  auto it = _gridValues.find(cellKey(x, y));
  if (it == _gridValues.end()) return std::nullopt;
  return it->second;
}

int Map::getOriginalObjectGridValue(const MapPair& cell) const {
  MapPair g;
  getCellToGridCoords(cell.x, cell.y, g);
  return readOriginal(g.x, g.y);
}

void Map::convertObjectGridAtCells(const MapPairs& cells, const std::vector<std::pair<int, int>>& conversion,
                                   bool permanent) {
  // The list may be our own footprint list, or one an after-write action refills: then a copy is
  // walked. Otherwise nothing below runs anything that could change it (a starting area holds
  // thousands of cells).
  MapPairs copy;
  if (&cells == &_cellIndices || !_afterUpdateGridValueActions.empty()) copy = cells;
  const MapPairs& list = copy.empty() ? cells : copy;
  // With no after-write actions nothing else runs between the writes; while the cache holds just
  // the grid's cells, a tile's own cell finds its entry and both grids at its slot.
  const bool bySlot = _afterUpdateGridValueActions.empty() && _gridValuesAreTheGrid &&
                      _gridValueRefs.size() == _gridValueSlots.size();
  for (const MapPair& c : list) {
    std::int64_t ix = 0, iy = 0;
    if (bySlot && wholeCell(c.x, c.y, ix, iy)) {
      if (const CellTile tile = getCellTile(ix, iy); tile.slot >= 0) {
        const auto slot = static_cast<std::size_t>(tile.slot);
        int& cached = *_gridValueRefs[slot].value;
        for (const auto& [from, to] : conversion) {
          if (cached == from) {
            if (!_gridRefsCoverEveryTile) _gridCacheCurrent = false;
            _objectGrid[slot] = to;
            cached = to;
            _gridValueSlots[slot] = to;
          }
          if (permanent && _originalObjectGrid[slot] == from) _originalObjectGrid[slot] = to;
        }
        continue;
      }
    }
    MapPair g;
    getCellToGridCoords(c.x, c.y, g);
    const std::int64_t key = cellKey(c.x, c.y);
    for (const auto& [from, to] : conversion) {
      auto it = _gridValues.find(key);
      if (it != _gridValues.end() && it->second == from) {
        writeCurrent(g.x, g.y, to);
        _afterSetObjectGridValue(g.x, g.y);
        cacheGridValue(c.x, c.y, to);
      }
      if (permanent && readOriginal(g.x, g.y) == from) writeOriginal(g.x, g.y, to);
    }
  }
}

void Map::initGrid() {
  // Nothing written since the last pass that this pass would write otherwise.
  if (_gridCacheCurrent) return;
  // Holding just the grid's cells, the cache is rewritten in place, through the entries the last
  // pass found: a colony load runs this over every cell, and looking the entries up again costs
  // more than the rest of it.
  if (_gridValuesAreTheGrid && _gridValueRefs.size() == _objectGrid.size()) {
    if (_gridRefsCoverEveryTile && _gridValueSlots.size() == _objectGrid.size()) {
      // Every tile's copy is its own slot: the copies are the grid.
      if (!_objectGrid.empty()) std::memcpy(_gridValueSlots.data(), _objectGrid.data(), _objectGrid.size() * sizeof(int));
      const std::size_t tiles = _gridValueRefs.size();
      const GridValueRef* refs = _gridValueRefs.data();
      const int* values = _objectGrid.data();
      std::size_t i = 0;
      for (; i + 4 <= tiles; i += 4) {
        *refs[i].value = values[i];
        *refs[i + 1].value = values[i + 1];
        *refs[i + 2].value = values[i + 2];
        *refs[i + 3].value = values[i + 3];
      }
      for (; i < tiles; ++i) *refs[i].value = values[i];
      _cachedOutsideTiles = _gridRefsOutsideTiles;
      _gridCacheCurrent = true;
      return;
    }
    std::fill(_gridValueSlots.begin(), _gridValueSlots.end(), NO_GRID_VALUE);
    for (std::size_t i = 0; i < _gridValueRefs.size(); ++i) {
      const int value = _objectGrid[i];
      const GridValueRef& ref = _gridValueRefs[i];
      *ref.value = value;
      if (ref.slot >= 0) _gridValueSlots[static_cast<std::size_t>(ref.slot)] = value;
    }
    _cachedOutsideTiles = _gridRefsOutsideTiles;
    return;
  }
  std::fill(_gridValueSlots.begin(), _gridValueSlots.end(), NO_GRID_VALUE);
  _gridValuesAreTheGrid = false;
  _gridValues.clear();
  _gridValueRefs.clear();
  _gridValueRefs.reserve(_objectGrid.size());
  _cachedOutsideTiles = false;
  MapPair cell;
  for (int gy = 1; gy <= _h; ++gy) {
    for (int gx = 1; gx <= _w; ++gx) {
      getGridToCellCoords(gx, gy, cell);
      _gridValueRefs.push_back(cacheGridValueRef(cell.x, cell.y, getCurrentGridValue(gx, gy)));
    }
  }
  _gridRefsOutsideTiles = _cachedOutsideTiles;
  _gridRefsCoverEveryTile = true;
  for (std::size_t i = 0; i < _gridValueRefs.size(); ++i) {
    if (_gridValueRefs[i].slot != static_cast<std::int64_t>(i)) _gridRefsCoverEveryTile = false;
  }
  _gridValuesAreTheGrid = true;
  _gridCacheCurrent = _gridRefsCoverEveryTile && _gridValueSlots.size() == _objectGrid.size();
}

// --- lookups ----------------------------------------------------------------------------

Map::ObjectRef Map::getClosestObject(const ClassInfo* cls, const MapPair& worldPos, const ObjectFilter& filter) {
  ObjectRef best;
  double bestDistance = 0;
  auto examine = [&](const ObjectRef& o) {
    if (!o) return;
    const auto* asObject = dynamic_cast<const Object*>(o.get());
    if (!asObject || !asObject->isInstanceOf(cls)) return;
    if (filter && !filter(o)) return;
    const MapPair at = o->getRootLocation();
    const double d = std::abs(at.x - worldPos.x) + std::abs(at.y - worldPos.y);
    if (!best || d < bestDistance) {
      best = o;
      bestDistance = d;
    }
  };
  // Ascending object-map index: the tiles of the grid, then the cells outside it.
  for (const auto& o : _objectMapDense) examine(o);
  for (const auto& [index, o] : _objectMapOutside) examine(o);
  return best;
}

std::vector<Map::ObjectRef>& Map::getCloseObjects(const MapPair& cell, const MapPair& halfExtents,
                                                  std::vector<ObjectRef>& list) {
  _closeAreaAABB.update({cell.x, cell.y}, {halfExtents.x, halfExtents.y});
  if (!_objectTree) return list;
  _objectTree->flushHeld();  // removals held back by a bulk removal go before the query
  return _objectTree->queryRange(_closeAreaAABB, list);
}

std::vector<Map::ObjectRef> Map::getCloseObjects(const MapPair& cell, const MapPair& halfExtents) {
  std::vector<ObjectRef> list;
  getCloseObjects(cell, halfExtents, list);
  return list;
}

std::vector<Map::ObjectRef> Map::getObjectsBelowCell(const MapPair& cell, int distance, const ClassInfo* cls, int width) {
  std::vector<ObjectRef> found;
  const int k = width / 2;
  for (int i = 0; i < width; ++i) {
    const MapPair start{cell.x - k + i, cell.y - k + i};
    for (int step = 0; step < distance; ++step) {
      const MapPair c{start.x + step, start.y - step};
      if (!isCellInGridBounds(c)) continue;
      ObjectRef o = getObjectOnCell(c);
      if (!o) continue;
      if (cls) {
        const auto* asObject = dynamic_cast<const Object*>(o.get());
        if (!asObject || !asObject->isInstanceOf(cls)) continue;
      }
      if (std::find(found.begin(), found.end(), o) == found.end()) found.push_back(std::move(o));
    }
  }
  return found;
}

// --- callbacks --------------------------------------------------------------------------

void Map::setCallback(std::vector<Callback>& list, const Value& reference, ObjectCallback fn) {
  for (auto& c : list) {
    if (c.reference == reference) {
      c.fn = std::move(fn);
      return;
    }
  }
  list.push_back({reference, std::move(fn)});
}

void Map::dropCallback(std::vector<Callback>& list, const Value& reference) {
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Callback& c) { return c.reference == reference; }),
             list.end());
}

void Map::addMapObjectAddCallback(const Value& reference, ObjectCallback callback) {
  setCallback(_mapObjectAddCallbacks, reference, std::move(callback));
}
void Map::addMapObjectRemovalCallback(const Value& reference, ObjectCallback callback) {
  setCallback(_mapObjectRemovalCallbacks, reference, std::move(callback));
}
void Map::removeMapObjectAddCallback(const Value& reference) { dropCallback(_mapObjectAddCallbacks, reference); }
void Map::removeMapObjectRemovalCallback(const Value& reference) { dropCallback(_mapObjectRemovalCallbacks, reference); }

}  // namespace kelmora
