/*
 * Keeps one road kind per map cell and draws the network as a tile grid in which a cell's look
 * depends on its four neighbours. Three arrays share the map's tile slot as index: _roadAt holds a
 * kind's one-based place in _kinds, or 0 for no road, and redrawCell derives _tiles and _flips
 * from it. Placing or removing a road changes _roadAt alone, so the cell and its neighbours must
 * be redrawn afterwards, as load, buildRoadOnPath and demolishRoads do. Those three call
 * ensureGrid first, because the arrays must fit the map's size.
 */
#include "game/colony/roads/RoadController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#include "game/core/EconomyData.h"
#include "game/colony/BuildingMap.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::MapIndex;
using kelmora::MapPair;
using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.game.map.roads.RoadController");

// The looks of every shape, Single to All, per road type: tile numbers with X (left-right) and
// Y (top-bottom) flips, one list per shape, its looks apart by slashes.
struct LookRow {
  const char* type;
  const char* looks[16];
};
// The 16 lists stand in the order of the shape numbers, because TILE_MAPS indexes them with shape
// - 1. An entry such as "18/2 Y" offers two looks: tile 18 as it is, or tile 2 flipped top to
// bottom.
constexpr LookRow kLookRows[] = {
    {"sand_road",
     {"1", "20 XY", "20", "5 XY", "5", "6/21/22", "6 X/21 X/22 X", "17", "18/2 Y", "17 X", "18 Y/2", "4 Y/19",
      "4 X/19 XY", "4/19 Y", "4 XY/19 X", "3"}},
    {"cement_road",
     {"7", "11 X", "26", "26 X", "11", "27", "27 X", "23", "24", "23 X", "8", "25", "10 X", "10", "25 X", "9"}},
    {"tech_road",
     {"12", "31 X", "16", "16 X", "31", "32", "32 X", "28", "29", "28 X", "13", "30", "15 X", "15", "30 X", "14"}},
};

std::vector<RoadController::Look> parseLooks(const std::string& text) {
  std::vector<RoadController::Look> looks;
  std::size_t start = 0;
  // For "18/2 Y" the first part ends at the slash and the second at the end of the text; start
  // then lies one past the size and the loop stops.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string part = text.substr(start, end - start);
    RoadController::Look look;
    // atoi stops at the space, so the flip letters do not disturb the number.
    look.tile = std::atoi(part.c_str());
    const std::size_t space = part.find(' ');
    if (space != std::string::npos) {
      look.flipX = part.find('X', space) != std::string::npos;
      look.flipY = part.find('Y', space) != std::string::npos;
    }
    looks.push_back(look);
    start = end + 1;
  }
  return looks;
}

using LookTable = std::map<std::string, std::vector<std::vector<RoadController::Look>>, std::less<>>;

// Built on first use and kept for the life of the program, so the references that TILE_MAPS hands
// out stay valid.
const LookTable& lookTable() {
  static const LookTable table = [] {
    LookTable t;
    for (const LookRow& row : kLookRows) {
      auto& shapes = t[row.type];
      for (const char* looks : row.looks) shapes.push_back(parseLooks(looks));
    }
    return t;
  }();
  return table;
}

// Shape by the sides that carry a road: north 1, south 2, east 4, west 8.
constexpr int kShapeBySides[16] = {
    RoadController::TYPES::Single,          RoadController::TYPES::EndNorth,
    RoadController::TYPES::EndSouth,        RoadController::TYPES::DiagY,
    RoadController::TYPES::EndEast,         RoadController::TYPES::CornerNorthEast,
    RoadController::TYPES::CornerEastSouth, RoadController::TYPES::TEast,
    RoadController::TYPES::EndWest,         RoadController::TYPES::CornerWestNorth,
    RoadController::TYPES::CornerSouthWest, RoadController::TYPES::TWest,
    RoadController::TYPES::DiagX,           RoadController::TYPES::TNorth,
    RoadController::TYPES::TSouth,          RoadController::TYPES::All,
};

// A save key as the whole number it spells: decimal digits with an optional sign, nothing else.
std::optional<MapIndex> wholeNumberKey(const Value& key) {
  if (key.isNumber()) {
    const double n = key.asNumber();
    // Fractions, infinities and NaN are refused. The limit lies just below 2^53, above which a
    // double no longer holds every whole number.
    if (!std::isfinite(n) || std::floor(n) != n || std::abs(n) > 9e15) return std::nullopt;
    return static_cast<MapIndex>(n);
  }
  if (!key.isString()) return std::nullopt;
  const std::string text = key.asString();
  MapIndex n = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, n);
  // from_chars stops at the first character it cannot use, so "12a" fails because end is not last,
  // and " 12" fails at once. A number too large for the type sets error.
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return n;
}

}  // namespace

// An unknown type or a shape out of range gives a shared empty list, static so that the reference
// outlives the call.
const std::vector<RoadController::Look>& RoadController::TILE_MAPS(const std::string& roadType, int shape) {
  static const std::vector<Look> none;
  const auto& table = lookTable();
  auto it = table.find(roadType);
  if (it == table.end() || shape < TYPES::Single || shape > TYPES::All) return none;
  return it->second[static_cast<std::size_t>(shape - 1)];
}

// Reads the kinds only. The arrays wait for initialize or ensureGrid, and until then slotOfCell
// finds no slot, so no cell has a road.
RoadController::RoadController(BuildingMap& map) : _map(&map) { readKinds(); }

RoadController::~RoadController() {
  // The prop was given the address of _flips, so it has to leave the layer before the arrays go.
  if (_gridProp && _layer) _layer->removeProp(_gridProp);
}

void RoadController::initialize(BuildingMap& map, kelmora::platform::gfx::LayerPtr layer, MapPair objectGridSize,
                                MapPair cellSize) {
  _map = &map;
  readKinds();
  buildGrid(layer, objectGridSize, cellSize);
}

// A kind's place in _kinds is the number stored in _roadAt, and a type without a record is
// skipped: without cement, tech becomes number 2. Numbers already stored would lose their meaning
// on a new reading, so initialize follows it with buildGrid, which empties the network.
void RoadController::readKinds() {
  _kinds.clear();
  _idMap = Value::table();
  const Value catalogue = kelmora::config()["buildings"];
  for (const char* type : {MATERIALS::Sand, MATERIALS::Cement, MATERIALS::Tech}) {
    const Value record = catalogue[type];
    if (!record.isTable()) continue;
    Kind kind;
    kind.type = type;
    kind.roadId = record["roadId"];
    kind.speed = record["speed"].asNumber(1);
    // Kept as a table in every case, since getPriceForPath walks it without a check.
    kind.materials = record["materials"].isTable() ? record["materials"] : Value::table();
    // At least 1, because getPriceForPath divides by it.
    kind.materialsPerCells = std::max(1.0, record["materials_per_cells"].asNumber(1));
    if (!kind.roadId.isNil()) _idMap.set(kind.roadId, type);
    _kinds.push_back(std::move(kind));
  }
}

// Starts an empty network of the given size: the old prop leaves the layer and all roads are
// dropped. A size of 0 either way leaves no prop at all.
void RoadController::buildGrid(const kelmora::platform::gfx::LayerPtr& layer, MapPair gridSize, MapPair cellSize) {
  if (_gridProp && _layer) _layer->removeProp(_gridProp);
  _gridProp.reset();
  _layer = layer;
  _w = static_cast<int>(std::max(0.0, gridSize.x));
  _h = static_cast<int>(std::max(0.0, gridSize.y));
  const std::size_t tiles = static_cast<std::size_t>(_w) * static_cast<std::size_t>(_h);
  _roadAt.assign(tiles, 0);
  _tiles.assign(tiles, 0);
  _flips.assign(tiles, 0);
  // The arrays are all zero now, which lets save and unload return without a scan.
  _written = false;
  if (tiles == 0) return;
  _gridProp = std::make_shared<kelmora::MapGridProp>(_tiles, _w, _h, cellSize.x, cellSize.y);
  _gridProp->setFlips(&_flips);
  kelmora::platform::gfx::TexturePtr texture;
  const std::string name = kelmora::config()["map"]["road_texture"].asString("");
  if (!name.empty()) texture = kelmora::DeckService::instance().getTextureData(name).texture;
  _gridProp->setTileTexture(texture, ROAD_TILES_X, ROAD_TILES_Y);
  _gridProp->setPriority(_map->getBackgroundGridFinalPriority() + ROAD_PRIORITY_EXTRA);
  // Hung from the map's origin so that the tiles move with the map.
  _gridProp->setParent(_map->getOrigin());
  if (_layer) _layer->insertProp(_gridProp);
}

// Does nothing while the sizes agree, so methods that change roads can call it every time.
// Otherwise the arrays are built afresh and the roads in them are lost.
void RoadController::ensureGrid() {
  const auto [w, h] = _map->getSize();
  if (w == _w && h == _h) return;
  // No kind was found when the catalogue was last read, so it is read again along with the new
  // grid.
  if (_kinds.empty()) {
    initialize(*_map, _map->getObjectLayer(), _map->getObjectGridSize(), _map->getCellSize());
  } else {
    buildGrid(_map->getObjectLayer(), _map->getObjectGridSize(), _map->getCellSize());
  }
}

// Gives -1 for a fractional coordinate, a cell without a tile, or a slot past the arrays, so
// callers need one test before they index. Without the whole-number test, a cast would quietly
// turn 2.5 into cell 2.
std::int64_t RoadController::slotOfCell(double x, double y) const {
  if (std::floor(x) != x || std::floor(y) != y) return -1;
  const std::int64_t slot = _map->getCellTile(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)).slot;
  return slot >= 0 && static_cast<std::size_t>(slot) < _roadAt.size() ? slot : -1;
}

const RoadController::Kind* RoadController::kindOf(const std::string& roadType) const {
  for (const Kind& k : _kinds) {
    if (k.type == roadType) return &k;
  }
  return nullptr;
}

// One-based, because 0 in _roadAt means no road; readers subtract 1 to get back into _kinds. An
// unknown type also gives 0, which placeRoadOnCell refuses.
int RoadController::kindNumber(const std::string& roadType) const {
  for (std::size_t i = 0; i < _kinds.size(); ++i) {
    if (_kinds[i].type == roadType) return static_cast<int>(i) + 1;
  }
  return 0;
}

// --- the "roads" record --------------------------------------------------------------------------

Value RoadController::save() const {
  Value out = Value::table();
  // A network that never held a road since it was last clear has none to save.
  if (!_written || _w <= 0) return out;
  // The roads in slot order (row by row, as the cells are numbered): the table is some hundred
  // thousand slots, mostly empty, passed eight at a time.
  const std::uint8_t* at = _roadAt.data();
  const std::size_t n = _roadAt.size();
  std::size_t slot = 0;
  while (slot < n) {
    if (n - slot >= 8) {
      std::uint64_t word;
      // Copied rather than read through a cast pointer, which would break the aliasing rules.
      // Eight empty slots make the word 0 in any byte order.
      std::memcpy(&word, at + slot, 8);
      if (word == 0) {
        slot += 8;
        continue;
      }
    }
    if (at[slot] != 0) {
      // Slots count from 0 and grid coordinates from 1: on a grid 100 wide, slot 250 is column 51
      // of row 3.
      const int gx = static_cast<int>(slot % static_cast<std::size_t>(_w)) + 1;
      const int gy = static_cast<int>(slot / static_cast<std::size_t>(_w)) + 1;
      // The key is the cell's map index as text, which wholeNumberKey reads back. The value is the
      // catalogue's road id, not the kind number, which shifts when a record is absent.
      out.set(std::to_string(_map->getObjectMapIndexFromGridCoords(gx, gy)), _kinds[at[slot] - 1].roadId);
    }
    ++slot;
  }
  return out;
}

// Works in two passes: first every road goes into _roadAt, then the cells are drawn. A shape
// depends on its neighbours, so drawing in the first pass would miss roads that come later in the
// record.
void RoadController::load(const Value& roads) {
  ensureGrid();
  // The saved roads replace the network rather than add to it.
  unload();
  // The cells given a road, redrawn below in slot order (the order of the looks stream's draws).
  std::vector<std::size_t> laid;
  if (const kelmora::Table* t = roads.tablePtr()) {
    t->forEach([&](const Value& key, const Value& id) {
      const std::optional<MapIndex> index = wholeNumberKey(key);
      const std::int64_t slot = index ? _map->getTileSlot(*index) : -1;
      if (slot < 0 || static_cast<std::size_t>(slot) >= _roadAt.size()) {
        log->warn("Skipping the saved road under", key, ": not a cell of the map");
        return;
      }
      const Value type = getRoadFromId(id);
      if (type.isNil()) return;
      const auto kind = static_cast<std::uint8_t>(kindNumber(type.asString()));
      _roadAt[static_cast<std::size_t>(slot)] = kind;
      if (kind != 0) {
        _written = true;
        laid.push_back(static_cast<std::size_t>(slot));
      }
    });
  }
  std::sort(laid.begin(), laid.end());
  // One cell can be named twice, by the number 12 and by the text "12". Drawing it twice could
  // take an extra random draw and change the looks of the cells after it.
  laid.erase(std::unique(laid.begin(), laid.end()), laid.end());
  MapPair cell;
  for (const std::size_t slot : laid) {
    // A later key of the same cell may have taken its road away again.
    if (_roadAt[slot] == 0) continue;
    const int gx = static_cast<int>(slot % static_cast<std::size_t>(_w)) + 1;
    const int gy = static_cast<int>(slot / static_cast<std::size_t>(_w)) + 1;
    _map->getGridToCellCoords(gx, gy, cell);
    redrawCell(cell.x, cell.y);
  }
}

void RoadController::unload() {
  // The tables are some hundred thousand tiles: a network that never held a road is left as it is.
  if (!_written) return;
  std::fill(_roadAt.begin(), _roadAt.end(), 0);
  clearTiles();
  _written = false;
}

// Clears the drawing only; unload empties _roadAt itself.
void RoadController::clearTiles() {
  std::fill(_tiles.begin(), _tiles.end(), 0);
  std::fill(_flips.begin(), _flips.end(), 0);
}

// --- queries -------------------------------------------------------------------------------------

Value RoadController::getRoadFromId(const Value& id) const { return id.isNil() ? Value() : _idMap[id]; }

bool RoadController::isRoadOnCell(double x, double y) const {
  const std::int64_t slot = slotOfCell(x, y);
  return slot >= 0 && _roadAt[static_cast<std::size_t>(slot)] != 0;
}

Value RoadController::getRoadOnCell(double x, double y) const {
  const std::int64_t slot = slotOfCell(x, y);
  if (slot < 0 || _roadAt[static_cast<std::size_t>(slot)] == 0) return {};
  return _kinds[_roadAt[static_cast<std::size_t>(slot)] - 1].type;
}

double RoadController::getSpeedAtIndex(MapIndex index) const { return getSpeedAtSlot(_map->getTileSlot(index)); }

// True where laying this type would change something: on bare ground or over a slower road. With
// speeds 1 and 2, the faster type pays over the slower, while an equal or slower one neither pays
// nor is laid. buildRoadOnPath picks its cells with the same test, so price and work agree.
bool RoadController::willRoadCostOnCell(double x, double y, const std::string& roadType) const {
  const std::int64_t slot = slotOfCell(x, y);
  if (slot < 0 || _roadAt[static_cast<std::size_t>(slot)] == 0) return true;
  const Kind* wanted = kindOf(roadType);
  return wanted && _kinds[_roadAt[static_cast<std::size_t>(slot)] - 1].speed < wanted->speed;
}

double RoadController::getHighestSpeed() const {
  // Starting at 1 keeps the result at 1 or more, even without any kind.
  double highest = 1;
  for (const Kind& k : _kinds) highest = std::max(highest, k.speed);
  return highest;
}

RoadController::Look RoadController::getTileOnCell(double x, double y) const {
  const std::int64_t slot = slotOfCell(x, y);
  if (slot < 0) return {};
  // Reads what was last drawn, not _roadAt, so a road placed without a redraw does not show here
  // yet.
  const std::uint8_t f = _flips[static_cast<std::size_t>(slot)];
  return {_tiles[static_cast<std::size_t>(slot)], (f & kelmora::MapGridProp::FLIP_X) != 0,
          (f & kelmora::MapGridProp::FLIP_Y) != 0};
}

// --- price and building --------------------------------------------------------------------------

std::pair<Value, int> RoadController::getPriceForPath(const kelmora::MapPath& path, const std::string& roadType) const {
  int paying = 0;
  MapPair cell;
  for (MapIndex index : path) {
    _map->getCellFromObjectMapIndex(index, cell);
    if (willRoadCostOnCell(cell.x, cell.y, roadType)) ++paying;
  }
  Value price = Value::table();
  const Kind* kind = kindOf(roadType);
  if (paying > 0 && kind) {
    // Each started group of cells costs a full unit: 7 paying cells at 3 cells per unit make 3
    // units, so a material with amount 2 costs 6.
    const double units = std::ceil(paying / kind->materialsPerCells);
    kind->materials.tablePtr()->forEach(
        [&](const Value& item, const Value& amount) { price.set(item, units * amount.asNumber(0)); });
  }
  return {price, paying};
}

bool RoadController::canBuyRoadOnPath(const kelmora::MapPath& path, const std::string& roadType) const {
  const Value price = getPriceForPath(path, roadType).first;
  // A path with nothing to pay is allowed even without an economy.
  if (price.tablePtr()->count() == 0) return true;
  const EconomyData* economy = EconomyData::current();
  return economy && economy->haveMaterials(price);
}

bool RoadController::buildRoadOnPath(const kelmora::MapPath& path, const std::string& roadType) {
  ensureGrid();
  if (!kindOf(roadType)) {
    log->warn("No road kind", roadType);
    return false;
  }
  // Priced and paid before the first cell changes: the price depends on the roads as they are, and
  // a refused payment must leave the network untouched.
  const Value price = getPriceForPath(path, roadType).first;
  if (price.tablePtr()->count() > 0) {
    EconomyData* economy = EconomyData::current();
    if (!economy || !economy->payMaterials(price)) return false;
  }
  Value affected = Value::table();
  std::vector<MapPair> redraw;
  MapPair cell;
  for (MapIndex index : path) {
    _map->getCellFromObjectMapIndex(index, cell);
    // Also passes over a cell that the path names twice, since its road is no longer slower after
    // the first time.
    if (!willRoadCostOnCell(cell.x, cell.y, roadType)) continue;
    placeRoadOnCell(cell.x, cell.y, roadType);
    // A new road changes the shape of its four neighbours too, not just its own.
    const MapPair around[] = {cell, {cell.x, cell.y + 1}, {cell.x, cell.y - 1}, {cell.x + 1, cell.y}, {cell.x - 1, cell.y}};
    for (const MapPair& c : around) {
      const Value key(static_cast<double>(_map->getObjectMapIndexFromCell(c.x, c.y)));
      // The table serves as the set of cells already listed and later goes out with the event. Two
      // adjacent cells inside the map make 10 visits but only 8 cells to redraw.
      if (affected[key].truthy()) continue;
      affected.set(key, true);
      redraw.push_back(c);
    }
  }
  // Waits until the whole path is laid, so that each shape sees all of its new neighbours.
  for (const MapPair& c : redraw) redrawCell(c.x, c.y);
  Value pathValue = Value::table();
  for (MapIndex index : path) pathValue.append(static_cast<double>(index));
  // Carries the full path, including cells that kept their old road, along with the redrawn cells
  // and the type.
  kelmora::Events::instance().fire(EVENTS::BuildRoad, pathValue, affected, roadType);
  return true;
}

// The block runs from the start cell towards lower x and higher y: start (10, 5) with size (3, 2)
// covers x 8 to 10 and y 5 to 6.
void RoadController::demolishRoads(const MapPair& startCell, const MapPair& cellSize) {
  ensureGrid();
  const double ax = startCell.x, ay = startCell.y, w = cellSize.x, h = cellSize.y;
  for (double x = ax; x >= ax - (w - 1); --x) {
    for (double y = ay; y <= ay + (h - 1); ++y) removeRoadOnCell(x, y);
  }
  // One cell wider on each side, in the same example x 7 to 11 and y 4 to 7, because roads next to
  // the block lose a side and need a new shape. It runs after all removals so that no shape still
  // counts a road about to go.
  for (double x = ax + 1; x >= ax - w; --x) {
    for (double y = ay - 1; y <= ay + h; ++y) redrawCell(x, y);
  }
}

void RoadController::placeRoadOnCell(double x, double y, const std::string& roadType) {
  ensureGrid();
  const std::int64_t slot = slotOfCell(x, y);
  const int kind = kindNumber(roadType);
  if (slot < 0 || kind == 0) return;
  _roadAt[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(kind);
  // Without this mark save would return an empty record and unload would leave the road standing.
  _written = true;
}

// Returns the type that was there, or nil if there was none. _written stays set even when the last
// road goes, so save scans the slots and finds nothing.
Value RoadController::removeRoadOnCell(double x, double y) {
  const Value was = getRoadOnCell(x, y);
  if (!was.isNil()) _roadAt[static_cast<std::size_t>(slotOfCell(x, y))] = 0;
  return was;
}

// --- drawing -------------------------------------------------------------------------------------

void RoadController::redrawCell(double x, double y) {
  const std::int64_t slot = slotOfCell(x, y);
  if (slot < 0) return;
  const auto s = static_cast<std::size_t>(slot);
  // Cleared first, so a cell that lost its road keeps no flip from its old look.
  _flips[s] = 0;
  if (_roadAt[s] == 0) {
    _tiles[s] = 0;
  } else {
    // Roads to the north and east give 1 + 4 = 5, which is CornerNorthEast. Any kind of road
    // counts as a neighbour, so sand joins up with cement.
    const int sides = (isRoadOnCell(x, y + 1) ? 1 : 0) | (isRoadOnCell(x, y - 1) ? 2 : 0) |
                      (isRoadOnCell(x + 1, y) ? 4 : 0) | (isRoadOnCell(x - 1, y) ? 8 : 0);
    const std::vector<Look>& looks = TILE_MAPS(_kinds[_roadAt[s] - 1].type, kShapeBySides[sides]);
    Look look;
    if (!looks.empty()) {
      // A shape with a single look takes no draw, so the random stream moves on only where there
      // is a choice.
      const std::size_t pick =
          looks.size() == 1 ? 0
                            : static_cast<std::size_t>(
                                  kelmora::Random::looks().nextInt(0, static_cast<std::int64_t>(looks.size()) - 1));
      look = looks[pick];
    }
    _tiles[s] = look.tile;
    _flips[s] = static_cast<std::uint8_t>((look.flipX ? kelmora::MapGridProp::FLIP_X : 0) |
                                          (look.flipY ? kelmora::MapGridProp::FLIP_Y : 0));
  }
  const MapPair& world = _map->getWorldPosFromCell({x, y});
  // Reached with or without a road: a cell redrawn as empty has its map props cleared too.
  _map->removeMapProps(world.x, world.y, PROP_CLEAR_SIZE.x, PROP_CLEAR_SIZE.y);
}

}  // namespace korvane
