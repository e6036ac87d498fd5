/*
 * Drives the placing of a building: a preview site is moved over the map grid until it is
 * confirmed or aborted. start makes the preview, lays filter and hive marks over the grid and
 * snaps it to a cell; handleTouch and rotate move or remake it and snap again. confirm turns the
 * preview into a real map object, while abort discards it through _endPlacement. The filter, the
 * hive block and the footprint each keep their own saved grid values, and an abort writes them
 * back in reverse order of application. A set _building means that a placement is running.
 */
#include "game/colony/manipulators/BuildingBuyer.h"

#include <algorithm>
#include <cmath>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/StoryRequests.h"
#include "game/core/Player.h"
#include "game/core/UiHooks.h"
#include "game/colony/BuildingMap.h"
#include "game/buildings/ExtendableBuilding.h"
#include "game/colony/buildings/Foundation.h"
#include "game/colony/buildings/UnbuiltMine.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "game/colony/objects/AlienHive.h"
#include "game/colony/roads/RoadController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/system/DeckService.h"

namespace korvane {

namespace {

using kelmora::MapPair;
using kelmora::MapPairs;
using kelmora::Value;
using TILES = BuildingMap::TILES;

kelmora::LoggerHandle blog("korvane.game.map.manipulators.BuildingBuyer");

const std::vector<std::pair<int, int>> TO_FILTER{{TILES::Buildable, TILES::BuildFilter}};
// The cells of an unbuilt mine are converted from None, where the other filters convert from
// Buildable.
const std::vector<std::pair<int, int>> MINE_TO_FILTER{{TILES::None, TILES::BuildFilter}};
// Covers BuildFilter too, because the filter is applied first: a cell inside both areas has to end
// up blocked.
const std::vector<std::pair<int, int>> HIVE_BLOCK{{TILES::Buildable, TILES::Unbuildable},
                                                  {TILES::BuildFilter, TILES::Unbuildable}};

bool isPortBuilding(const std::string& type) {
  return type == "shipyard" || type == "space_food_factory" || type == "fusion_cells_factory";
}

// Null while no world exists, which is why the callers test the result.
GameWorld* game() { return GameWorld::exists() ? &GameWorld::instance() : nullptr; }

colony::Foundation* siteOf(const BuildingBuyer::BuildingRef& building) {
  return dynamic_cast<colony::Foundation*>(building.get());
}

// A standing main warehouse or its site.
bool mainWarehouseOnMap() {
  auto* g = game();
  if (!g) return false;
  const auto& objects = g->getMapObjects();
  return std::any_of(objects.begin(), objects.end(),
                     [](const auto& object) { return object && object->getId() == Value("main_warehouse"); });
}

MapPair middleCell(const kelmora::MapObject& object) {
  const MapPair pos = object.getCellPos(), size = object.getCellSize();
  return {pos.x + std::floor(size.x / 2), pos.y + std::floor(size.y / 2)};
}

}  // namespace

const std::vector<std::string>& BuildingBuyer::OFFSET_BUILDING_IDS() {
  static const std::vector<std::string> ids{"water_extension", "veggie_extension", "fruit_extension"};
  return ids;
}

BuildingBuyer::BuildingBuyer(std::weak_ptr<BuildingMap> map, std::weak_ptr<BuildingSelector> selector)
    : _map(std::move(map)), _selector(std::move(selector)) {
  if (auto m = _map.lock()) _factory->initialize(m->getObjectLayer());
}

BuildingBuyer::~BuildingBuyer() {
  // The handler is registered by the first successful _prepareBuild, so a buyer that never got
  // that far has nothing to remove.
  if (_listening) kelmora::Events::instance().removeEventHandler(this);
}

// --- queries -----------------------------------------------------------------------------------

std::string BuildingBuyer::previewId() const { return _building ? _building->getId().asString("") : std::string(); }

std::string BuildingBuyer::previewType() const {
  return _building ? _building->getConfig()["type"].asString("") : std::string();
}

bool BuildingBuyer::isMine() const {
  if (!_building) return false;
  const Value& record = _building->getConfig();
  return record["type"] == Value("production") && record["mine"].truthy();
}

MapPair BuildingBuyer::getPreviewCell() const {
  auto map = getMap();
  if (!map || !_building) return {};
  return map->getCellPosFromObjectWorld(*_building);
}

MapPairs BuildingBuyer::footprint() const {
  auto map = getMap();
  if (!map || !_building) return {};
  return map->getCellIndices(getPreviewCell(), _building->getCellSize());
}

// The offset lists left, right, up and down; an entry that is missing or negative falls back to
// the radius. For a 2 by 2 owner at (10, 10) and radius 3, x runs from 6 to 13 and y from 7 to 14,
// which is 64 cells. The footprint's width extends the low x side and its height the high y side.
MapPairs BuildingBuyer::_getCellsInSquareRadius(const kelmora::MapObject& owner, double radius, const Value& offset) {
  auto distance = [&](int i) {
    const Value v = offset.isTable() ? offset[i] : Value();
    return v.isNumber() && v.asNumber() >= 0 ? v.asNumber() : radius;
  };
  const double left = distance(1), right = distance(2), up = distance(3), down = distance(4);
  const MapPair anchor = owner.getCellPos(), size = owner.getCellSize();
  MapPairs cells;
  for (double y = anchor.y - down; y <= anchor.y + up + (size.y - 1); ++y) {
    for (double x = anchor.x - left - (size.x - 1); x <= anchor.x + right; ++x) cells.push_back({x, y});
  }
  return cells;
}

bool BuildingBuyer::canBuild() {
  auto map = getMap();
  if (!map || !_building) return false;
  const MapPair cell = getPreviewCell();
  // A forced cell replaces the ground tests entirely: the preview fits there and nowhere else.
  if (_forcedCoordinates) return cell == *_forcedCoordinates;
  const MapPairs cells = footprint();
  // While a filter is on, plain Buildable ground is not enough; the cells must carry the filter's
  // kind.
  const int first = _usingFilter ? TILES::BuildFilter : TILES::Buildable;
  bool filterPassed = true, inGrid = true, free = true;
  for (const MapPair& c : cells) {
    const MapPair& g = map->getCellToGridCoords(c.x, c.y);
    const int drawn = map->getCurrentGridValue(g.x, g.y);
    // BuildableActive passes because _updateBuildingGrid paints it under a placeable preview, and
    // confirm asks again with that paint still there. Cells blocked by a hive are drawn
    // Unbuildable and fail here.
    if (drawn != first && drawn != TILES::BuildableActive) filterPassed = false;
    if (!map->isCellInGridBounds(c)) inGrid = false;
    if (!map->isCellFree(c)) free = false;
  }
  // A mine stands on its spot, so its cells are not free; an object on the anchor cell is required
  // instead.
  if (isMine()) return inGrid && filterPassed && map->getObjectOnCell(cell) != nullptr;
  // These types skip the grid, occupancy and filter results gathered above.
  if (isPortBuilding(previewType())) return true;
  return inGrid && free && filterPassed;
}

// --- kind bookkeeping --------------------------------------------------------------------------

void BuildingBuyer::saveKinds(int key, const MapPairs& cells) {
  auto map = getMap();
  auto& saved = _originalGridValues[key];
  // Each save replaces the previous one for this key, and with the map gone the list stays empty,
  // so nothing would be written back.
  saved.clear();
  if (!map) return;
  for (const MapPair& c : cells) {
    const MapPair g = map->getCellToGridCoords(c.x, c.y);
    // Cells beyond the grid are left out, so writeBack touches only positions that exist.
    if (!map->isGridPosInBounds(g.x, g.y)) continue;
    // The cached kind is preferred; the drawn one is saved only where the cache has no value.
    const auto cached = map->getObjectGridValue(c.x, c.y);
    saved.push_back({g.x, g.y, cached.value_or(map->getCurrentGridValue(g.x, g.y))});
  }
}

void BuildingBuyer::writeBack(int key) {
  auto map = getMap();
  auto it = _originalGridValues.find(key);
  if (!map || it == _originalGridValues.end()) return;
  // Cells listed twice were saved with the same kind, so the order of the copies does not matter.
  for (const SavedCell& s : it->second) map->setObjectGridValue(s.gx, s.gy, s.value);
  // Erasing the entry makes a second writeBack for the same key do nothing.
  _originalGridValues.erase(it);
}

void BuildingBuyer::_saveGridValues() {
  auto map = getMap();
  _gridValues.clear();
  if (!map || !_building) return;
  // Remembers which cell the saved values belong to; _snapToGrid compares against it to see
  // whether the preview has moved.
  _gridValuePos = getPreviewCell();
  for (const auto& v : map->getObjectGridValues(*_gridValuePos, _building->getCellSize())) {
    _gridValues.push_back({v.gx, v.gy, v.value});
  }
}

void BuildingBuyer::_restoreGridValues() {
  auto map = getMap();
  if (!map) return;
  // The list stays filled, so a repeated call writes the same values again. confirm therefore
  // empties it once the site is to own the cells.
  for (const SavedCell& s : _gridValues) map->setObjectGridValue(s.gx, s.gy, s.value);
}

void BuildingBuyer::useFilterTexture(bool filter) {
  auto map = getMap();
  if (!map) return;
  const Value settings = kelmora::config()["map"];
  const Value name = settings[filter ? "grid_texture_filter" : "grid_texture"];
  // With no texture name in the config, or no texture under that name, the current grid texture
  // stays.
  if (!name.isString()) return;
  if (auto texture = kelmora::DeckService::instance().getTextureData(name.asString()).texture) {
    map->initGridTexture(texture, BuildingMap::GRIDTEXTURE_TILES, 1);
  }
}

void BuildingBuyer::fadeGrid(bool in) {
  if (auto map = getMap()) {
    if (in) map->fadeInGrid(); else map->fadeOutGrid();
  }
}

// Marks where the previewed building may go: near finished oxygen plants for a residence, around
// the owner for an extension, on matching explored spots for a mine. Other buildings get no filter
// and use plain Buildable ground.
void BuildingBuyer::_applyFilter() {
  auto map = getMap();
  auto* g = game();
  if (!map || !_building || !g) return;
  MapPairs cells;
  const std::vector<std::pair<int, int>>* conversion = &TO_FILTER;
  const auto* site = siteOf(_building);
  if (previewType() == "residence") {
    for (const auto& object : g->getMapObjects()) {
      // A finished oxygen plant: construction sites carry the record of what they will become.
      if (!object || object->getConfig()["type"] != Value("oxygenplant")) continue;
      if (dynamic_cast<korvane::Foundation*>(object.get())) continue;
      const double limit = object->getConfig()["residence_distance_limit"].asNumber(0);
      for (const MapPair& c : map->getCellsInRadius(object->getCenterCellPos(), limit)) cells.push_back(c);
    }
  } else if (site && site->isExtension() && _buildingOwner) {
    auto* owner = dynamic_cast<korvane::ExtendableBuilding*>(_buildingOwner.get());
    const double distance = owner ? owner->getExtensionDistance() : 0;
    cells = _getCellsInSquareRadius(*_buildingOwner, distance, site->getExtensionOffset());
  } else if (isMine()) {
    conversion = &MINE_TO_FILTER;
    for (const auto& spot : g->getMapObjectsOfType("unbuilt_mine")) {
      if (!spot || spot->getId() != _building->getId()) continue;
      const MapPairs spotCells = map->getCellIndices(spot->getCellPos(), spot->getCellSize());
      // One cell whose original kind is not Buildable rules out the whole spot.
      const bool explored = std::all_of(spotCells.begin(), spotCells.end(), [&](const MapPair& c) {
        return map->getOriginalObjectGridValue(c) == TILES::Buildable;
      });
      if (explored) cells.insert(cells.end(), spotCells.begin(), spotCells.end());
    }
  } else {
    return;
  }
  // Set even if no cell qualified. A residence with no oxygen plant on the map then finds no
  // converted cell, so canBuild refuses it.
  _usingFilter = true;
  // The kinds must be saved before the conversion below, or writeBack would have the filter's own
  // kinds to restore.
  saveKinds(ORIGINAL_GRID_VALUE_IDS::Filter, cells);
  map->convertObjectGridAtCells(cells, *conversion, false);
  useFilterTexture(true);
}

void BuildingBuyer::_restoreFilter() {
  if (!_usingFilter) return;
  writeBack(ORIGINAL_GRID_VALUE_IDS::Filter);
  _usingFilter = false;
  useFilterTexture(false);
}

const BuildingBuyer::HiveBlock& BuildingBuyer::_getAlienHivesBlockConversion() {
  // Gathered on first need and kept across placements until handleEvent drops it. The returned
  // reference points into _hiveBlock, so it must not be used after that reset.
  if (_hiveBlock) return *_hiveBlock;
  _hiveBlock.emplace();
  auto map = getMap();
  auto* g = game();
  if (!map || !g) return *_hiveBlock;
  for (const auto& object : g->getMapObjectsOfType("alien_hive")) {
    auto* hive = dynamic_cast<AlienHive*>(object.get());
    if (!hive) continue;
    // Where blocks overlap, the hive met later wins.
    for (const MapPair& c : map->getCellsInRadius(hive->getCenterCellPos(), hive->getBlockRadius())) {
      _hiveBlock->cells.push_back(c);
      _hiveBlock->hives[map->getObjectMapIndexFromCell(c)] = object;
    }
  }
  return *_hiveBlock;
}

void BuildingBuyer::_applyHiveBlock() {
  auto map = getMap();
  if (!map) return;
  const HiveBlock& block = _getAlienHivesBlockConversion();
  // Records that the block has been applied, even when the cell list is empty; _restoreHiveBlock
  // goes by this flag.
  _hivesExist = true;
  saveKinds(ORIGINAL_GRID_VALUE_IDS::Hives, block.cells);
  map->convertObjectGridAtCells(block.cells, HIVE_BLOCK, false);
}

void BuildingBuyer::_restoreHiveBlock() {
  if (!_hivesExist) return;
  writeBack(ORIGINAL_GRID_VALUE_IDS::Hives);
  _hivesExist = false;
}

BuildingBuyer::ObjectRef BuildingBuyer::_areBuildingCellsObstructedByHive() {
  auto map = getMap();
  // Reads the gathered block without building it, so the answer is null until _applyHiveBlock has
  // run.
  if (!map || !_hiveBlock || _hiveBlock->hives.empty()) return nullptr;
  for (const MapPair& c : footprint()) {
    auto it = _hiveBlock->hives.find(map->getObjectMapIndexFromCell(c));
    if (it != _hiveBlock->hives.end()) return it->second;
  }
  return nullptr;
}

void BuildingBuyer::_updateHiveRing() {
  auto touched = _areBuildingCellsObstructedByHive();
  // Moving within the same hive's area leaves its ring alone; the ring changes only when another
  // hive, or none, is touched.
  if (touched == _blockingHive) return;
  hideHiveRing();
  _blockingHive = touched;
  if (auto* hive = dynamic_cast<AlienHive*>(_blockingHive.get())) hive->showRing();
}

void BuildingBuyer::hideHiveRing() {
  if (auto* hive = dynamic_cast<AlienHive*>(_blockingHive.get())) hive->hideRing();
  _blockingHive.reset();
}

void BuildingBuyer::handleEvent(const std::string& event, const kelmora::Args&) {
  // Drops just the gathered cells, so the next placement collects them anew. Marks already on the
  // grid can still be undone, as writeBack uses its own saved list.
  if (event == "hive_exterminated") _hiveBlock.reset();
}

// --- the preview -------------------------------------------------------------------------------

void BuildingBuyer::setTint(double r, double g, double b, double a) {
  if (_building && _building->prop) _building->prop->setColor(r, g, b, a);
}

BuildingBuyer::BuildingRef BuildingBuyer::_makeSite(const std::string& buildingId, std::optional<int> variation,
                                                    std::optional<int> rotation) {
  // Without a variation or rotation a random variation is chosen. rotate passes both, so a turned
  // preview keeps its look.
  if (!variation && !rotation) return _factory->createRandomVariationFoundation(buildingId);
  return _factory->createFoundation(buildingId, variation, rotation);
}

void BuildingBuyer::_setUpSite(const BuildingRef& site) {
  auto map = getMap();
  site->setPriority(BuildingMap::TOP_PRIORITY, true);
  if (auto* s = siteOf(site)) {
    s->setFoundationGridPriority(BuildingMap::TOP_PRIORITY);
    auto* g = game();
    auto* economy = g ? g->getEconomy() : nullptr;
    // Uses the economy's count of buildings with this id on the map, or 0 when there is no
    // economy.
    s->setConstructionNumber(
        static_cast<int>(economy ? economy->getNumTotalOnMapBuildings(site->getId().asString("")) : 0));
  }
  if (map) site->setMap(map.get());
}

bool BuildingBuyer::_prepareBuild(const std::string& buildingId, const ObjectRef& owner,
                                  std::optional<MapPair> cell) {
  auto map = getMap();
  if (!map) return false;
  if (auto selector = _selector.lock()) selector->deselect();
  MapPair target;
  // Without a cell the preview appears in the middle of the viewport, converted to world
  // coordinates.
  if (!cell) {
    const auto& layer = map->getObjectLayer();
    const auto& vp = layer->getViewport();
    const auto world = layer->wndToWorld(vp.width / 2, vp.height / 2);
    target = {world.x, world.y};
  }
  auto site = _makeSite(buildingId, std::nullopt, std::nullopt);
  if (!site) {
    blog->warn("No construction site for " + buildingId);
    return false;
  }
  _setUpSite(site);
  // A given cell is the preview's anchor; a point is where its root stands.
  if (cell) map->setObjectCellPos(*site, *cell); else site->setRootLocation(target.x, target.y);
  // isMine() cannot be used here, because it reads _building, which is not set until the site is
  // ready.
  const bool mine = site->getConfig()["type"] == Value("production") && site->getConfig()["mine"].truthy();
  if (const auto& skeletons = site->getSpineSkeletons()) {
    for (const auto& s : *skeletons) {
      // A mine skips "placing" and goes straight to "location"; other sites use "location" when
      // they have no "placing".
      if (!mine && s->getAnimationLength("placing")) {
        s->setAnimation("placing", true);
      } else if (s->getAnimationLength("location")) {
        s->setAnimation("location", true);
      }
    }
  }
  // Stored after everything that can fail, so a failed call leaves no half-made preview behind.
  _building = site;
  _buildingOwner = owner;
  // Registered once and reused by later placements.
  if (!_listening) _listening = kelmora::Events::instance().addEventHandler(sharedFrom(this));
  return true;
}

void BuildingBuyer::start(const std::string& buildingId, const ObjectRef& owner, std::optional<MapPair> cell) {
  // Ends a running placement first, so that its marks are off the grid before new ones are saved
  // and applied.
  if (_building) abort();
  if (!_prepareBuild(buildingId, owner, cell)) return;
  _mineOffset.reset();
  // The filter goes before the hive block, which also converts filter cells. The footprint is
  // saved after both, so moving the preview puts their marks back.
  _applyFilter();
  _applyHiveBlock();
  _saveGridValues();
  // Forced, because _saveGridValues has just recorded this same cell: an unforced snap would
  // return before setting the tint and _placeable.
  _snapToGrid(true);
  if (buildingId != "main_warehouse") fadeGrid(true);
  _markMines(true);
  _updateMenuState();
  kelmora::Events::instance().fire(EVENT_BEGIN_BUYING_BUILDING, Value(_building));
  if (!_usingFilter && _placeable) {
    if (auto map = getMap()) map->setObjectGrid(*_building, TILES::BuildableActive, true);
  }
}

void BuildingBuyer::_updateBuildingGrid() {
  auto map = getMap();
  if (!map || !_building) return;
  // Asked before painting, since canBuild reads the drawn kinds that the lines below overwrite.
  _placeable = canBuild();
  if (_placeable) {
    // The drawn kinds only: the cache keeps the ground.
    map->setObjectGrid(*_building, TILES::BuildableActive, false);
    setTint(0.7, 0.9, 0.7, 0.7);
    if (!_usingFilter) map->setObjectGrid(*_building, TILES::BuildableActive, true);
  } else {
    map->setObjectGrid(*_building, TILES::Unbuildable, false);
    setTint(0.7, 0, 0, 0.7);
  }
}

void BuildingBuyer::_snapToGrid(bool force, std::optional<MapPair> touchPosition) {
  auto map = getMap();
  if (!map || !_building) return;
  const MapPair cell = getPreviewCell();
  // No saved position yet counts as a change.
  const bool changed = !_gridValuePos || !(cell == *_gridValuePos);
  // The old footprint gets its values back before the new one is saved, so the two may overlap.
  if (changed) _restoreGridValues();
  // Done even when the cell is unchanged: a drag sets a free root position, and this pulls the
  // preview back onto its cell.
  map->setObjectCellPos(*_building, cell);
  if (!changed && !force) return;
  _saveGridValues();
  _updateBuildingGrid();
  _updateHiveRing();
  // Only the presence of a touch position matters; together with a change of cell it lets a mine
  // jump to a nearby spot.
  if (isMine()) _snapMine(changed && touchPosition.has_value(), force);
}

void BuildingBuyer::_snapMine(bool draggedOnto, bool force) {
  auto map = getMap();
  if (!map || !_building) return;
  if (draggedOnto) {
    const MapPair middle = middleCell(*_building);
    auto near = [&]() -> std::shared_ptr<korvane::UnbuiltMine> {
      // Searches a square around the preview; a distance of 2 would cover 5 by 5 cells. A spot may
      // reach into the square while its own middle lies farther off, so the middles are compared
      // as well.
      for (double y = middle.y - MINE_AUTO_SNAP_DISTANCE; y <= middle.y + MINE_AUTO_SNAP_DISTANCE; ++y) {
        for (double x = middle.x - MINE_AUTO_SNAP_DISTANCE; x <= middle.x + MINE_AUTO_SNAP_DISTANCE; ++x) {
          auto spot = std::dynamic_pointer_cast<korvane::UnbuiltMine>(map->getObjectOnCell({x, y}));
          if (!spot || spot->getId() != _building->getId()) continue;
          const MapPair spotMiddle = middleCell(*spot);
          if (std::abs(spotMiddle.x - middle.x) <= MINE_AUTO_SNAP_DISTANCE &&
              std::abs(spotMiddle.y - middle.y) <= MINE_AUTO_SNAP_DISTANCE)
            return spot;
        }
      }
      return nullptr;
    };
    // Already on the spot's anchor, a second snap would change nothing: the turn and the offset
    // below are still owed.
    if (auto spot = near(); spot && !(spot->getCellPos() == getPreviewCell())) {
      const MapPair at = map->getWorldPosFromCell(spot->getCellPos());
      _building->setRootLocation(at.x, at.y - 1);
      // Called without a touch position, so the nested snap skips this search and goes on to the
      // turn and offset below.
      _snapToGrid(force);
      return;
    }
  }
  auto under = std::dynamic_pointer_cast<kelmora::MapObject>(map->getObjectOnCell(getPreviewCell()));
  if (!under) {
    // A set _mineOffset means the preview is shifted at present. Off the spot, the same amount is
    // taken back.
    if (_mineOffset) _shiftPreview(*_mineOffset, -1);
    _mineOffset.reset();
    return;
  }
  // A spot saved with a rotation its record lacks would turn the preview for ever.
  if (under->getId() == _building->getId() && under->getRotation() != _building->getRotation() &&
      under->getRotation() <= _building->getRotationCount()) {
    // The turned preview is made anew, without the offset; its own snap lands here again.
    _mineOffset.reset();
    rotate();
    return;
  }
  const auto* spot = dynamic_cast<colony::UnbuiltMine*>(under.get());
  // Applied once per spot; without the test on _mineOffset each further snap would shift the
  // preview again.
  if (!_mineOffset && spot && spot->getObjectOffset()) {
    _mineOffset = spot->getObjectOffset();
    _shiftPreview(*_mineOffset, 1);
  }
}

void BuildingBuyer::_shiftPreview(const std::pair<double, double>& offset, double sign) {
  if (!_building) return;
  for (const auto& child : _building->getChildren()) {
    // Moves the child props and leaves the root location untouched.
    if (child.prop) child.prop->addLoc(sign * offset.first, sign * offset.second);
  }
}

void BuildingBuyer::_markMines(bool show) {
  auto* g = game();
  // Needs the preview to know which id to mark, so the marks must be removed before _building is
  // reset.
  if (!g || !_building || !isMine()) return;
  for (const auto& object : g->getMapObjectsOfType("unbuilt_mine")) {
    auto* spot = dynamic_cast<colony::UnbuiltMine*>(object.get());
    if (!spot || spot->getId() != _building->getId()) continue;
    if (show) spot->showMine(); else spot->hideMine();
  }
}

// --- the flow ----------------------------------------------------------------------------------

bool BuildingBuyer::handleTouch(const std::shared_ptr<kelmora::Touch>& touch) {
  auto map = getMap();
  if (!_building || !map || !touch) return false;
  const auto point = touch->getWorldPosition(map->getObjectLayer(), true);
  const MapPair world{point.x, point.y};
  const int type = touch->getType();
  if (!_moving) {
    // A drag begins only with a press on the preview itself; for other touches false is returned.
    if (type != kelmora::Touch::TYPE::Down || !_building->intersects(world.x, world.y)) return false;
    kelmora::Events::instance().fire(EVENT_MOVE_BUILDING, Value(_building));
    const MapPair at = _building->getRootLocation();
    // Keeps the grabbed point under the finger. With the root at (100, 100) and a press at (110,
    // 95) the offset is (10, -5), so a move to (150, 120) puts the root at (140, 125).
    _touchOffset = {world.x - at.x, world.y - at.y};
    _moving = true;
    return true;
  }
  if (type == kelmora::Touch::TYPE::Up || type == kelmora::Touch::TYPE::Cancel) {
    _moving = false;
    // No touch position on release: the preview settles on its cell, and a mine does not jump to a
    // spot.
    _snapToGrid(false);
    _updateMenuState();
    return true;
  }
  const auto& raised = OFFSET_BUILDING_IDS();
  MapPair target{world.x - _touchOffset.x, world.y - _touchOffset.y};
  // The listed extensions ignore the grab offset and keep a fixed distance from the touch in y.
  if (std::find(raised.begin(), raised.end(), previewId()) != raised.end()) target = {world.x, world.y - EXTENSION_OFFSET};
  _building->setRootLocation(target.x, target.y);
  _snapToGrid(false, world);
  touch->setHandled(true);
  _updateMenuState();
  return true;
}

bool BuildingBuyer::rotate() {
  auto map = getMap();
  if (!_building || !map) {
    blog->warn("Tried to rotate building without a building selected");
    return false;
  }
  const std::string id = previewId();
  const int variation = _building->getVariation();
  // Wraps after the last rotation: with four, 3 goes to 4 and 4 goes to 1.
  const int next = _building->getRotation() + 1 > _building->getRotationCount() ? 1 : _building->getRotation() + 1;
  const MapPair cell = getPreviewCell(), size = _building->getCellSize();
  auto site = _makeSite(id, variation, next);
  // The new site is made before the old one is destroyed, so a failure leaves the current preview
  // usable.
  if (!site) return false;
  _building->destroy();
  // The old footprint is written back before _saveGridValues below replaces the saved list with
  // that of the new one.
  _restoreGridValues();
  _setUpSite(site);
  _building = site;
  MapPair anchor = cell;
  const MapPair newSize = site->getCellSize();
  if (!(newSize == size)) {
    // Keeps the middle in place when the sides swap. A 4 by 2 preview at (10, 10) gives 1 - 2 = -1
    // and moves to (9, 9); with width running to lower x and height to higher y, the middle is (8,
    // 11) both times.
    const double shift = std::floor(size.y / 2) - std::floor(size.x / 2);
    anchor = {cell.x + shift, cell.y + shift};
  }
  map->setObjectCellPos(*site, anchor);
  _saveGridValues();
  _snapToGrid(true);
  _updateMenuState();
  return true;
}

void BuildingBuyer::_endPlacement() {
  // Comes first, while _building still says which spots to unmark.
  _markMines(false);
  hideHiveRing();
  if (_building) _building->destroy();
  _building.reset();
  _moving = false;
  if (auto* owner = dynamic_cast<korvane::ExtendableBuilding*>(_buildingOwner.get())) owner->setIsConstructingExtension(false);
  _buildingOwner.reset();
  // Undone in the reverse of start: the footprint, then the hive block, then the filter. Each copy
  // was taken over the marks laid before it.
  _restoreGridValues();
  _restoreHiveBlock();
  _restoreFilter();
  fadeGrid(false);
  _clearMenuState();
}

bool BuildingBuyer::confirm() {
  auto map = getMap();
  auto* g = game();
  if (!_building || !map || !g) {
    blog->warn("Tried to confirm buying without a building selected");
    return false;
  }
  // A refusal here keeps the placement running, so the preview can be moved and confirmed again.
  if (!canBuild()) {
    if (_areBuildingCellsObstructedByHive()) {
      if (const auto& show = UiHooks::get().showWarning) {
        show(kelmora::_T("POPUP_ALIEN_HIVE_TITLE", "Alien hive is dangerous"),
             kelmora::_T("POPUP_ALIEN_HIVE_DESC", "You can't build anything near alien hive. Destroy it first."));
      }
    }
    if (isMine()) {
      if (auto* tips = g->getTipRequests()) tips->showQuickTip("cant_build_mine");
    }
    return false;
  }
  const MapPair cell = getPreviewCell();
  const std::string id = previewId();
  // If the map refuses further down, _endPlacement calls these restores again; their flags are
  // lowered by then and they do nothing.
  _restoreHiveBlock();
  _restoreFilter();
  // Runs before the spot leaves the world, because the marked spots are found through the world's
  // objects.
  _markMines(false);
  hideHiveRing();
  // A mine's spot makes room for it; a refusal below puts the spot back.
  std::shared_ptr<kelmora::MapObject> spot;
  if (isMine()) spot = std::dynamic_pointer_cast<kelmora::MapObject>(map->getObjectOnCell(cell));
  if (spot) g->removeMapObject(spot);
  // The map takes no site over another object; addMapObject would destroy it.
  map->setObjectCellPos(*_building, cell);
  if (!map->canPlaceObject(*_building, cell)) {
    // It ends as an abort would: nothing placed, nothing fired, the owner free again.
    blog->warn("The map refused " + id + " at " + cell.toValue().toString());
    if (spot) g->addMapObject(spot, spot->getCellPos());
    _endPlacement();
    return false;
  }
  Value buildingData;
  if (spot) {
    // The spot hands its mine data and its offset to the site, which hands them to the mine.
    if (auto* unbuilt = dynamic_cast<colony::UnbuiltMine*>(spot.get())) {
      // Read before the spot is destroyed below.
      buildingData = unbuilt->getMineData();
      if (auto* site = siteOf(_building)) site->setObjectOffset(unbuilt->getObjectOffset());
    }
    spot->destroy();
  }
  if (auto* site = siteOf(_building); site && site->isExtension() && _buildingOwner) {
    // The site receives its owner as a cell position. Raising the owner's flag marks that an
    // extension is under way.
    buildingData = Value::record({{"ownerCell", _buildingOwner->getCellPos().toValue()}});
    if (auto* owner = dynamic_cast<korvane::ExtendableBuilding*>(_buildingOwner.get())) owner->setIsConstructingExtension(true);
  }
  // The footprint's marks go; the site's own cells take over.
  _restoreGridValues();
  // Emptied so that a later restore cannot write the old ground over the placed site.
  _gridValues.clear();
  setTint(1, 1, 1, 1);
  // Keeps the site at hand for the steps below, independently of the member that is reset at the
  // end.
  auto building = _building;
  g->addMapObject(building, cell);
  kelmora::Events::instance().fire(EVENT_PLACED_ON_MAP, Value(id));
  // Runs after the site is on the map and after the event, so listeners to EVENT_PLACED_ON_MAP see
  // it before this step.
  if (auto* site = siteOf(building)) site->initializeFoundation(buildingData);
  map->reevaluateReach(true);
  if (const auto& roads = map->getRoadController()) roads->demolishRoads(cell, building->getCellSize());
  if (id != "main_warehouse") fadeGrid(false);
  kelmora::Analytics::instance().crashlyticsLog("building build: " + id);
  // The owner's constructing flag stays raised here; lowering it belongs to _endPlacement.
  _buildingOwner.reset();
  _building.reset();
  _moving = false;
  kelmora::AudioService::instance().playSound("building_placed");
  _clearMenuState();
  return true;
}

bool BuildingBuyer::abort() {
  if (!_building) {
    blog->warn("Tried to abort buying without a building selected");
    return false;
  }
  _endPlacement();
  return true;
}

BuildingBuyer::BuildingRef BuildingBuyer::buildWithoutConfirmation(const std::string& buildingId, const ObjectRef& owner,
                                                                   const MapPair& cell) {
  if (_building) abort();
  // The hive block, filter and grid fade-in of start are left out, but confirm still applies its
  // own checks.
  if (!_prepareBuild(buildingId, owner, cell)) return nullptr;
  _saveGridValues();
  _snapToGrid(true);
  kelmora::Events::instance().fire(EVENT_BEGIN_BUYING_BUILDING, Value(_building));
  // Copied because a successful confirm resets _building.
  auto building = _building;
  return confirm() ? building : nullptr;
}

void BuildingBuyer::setForceBuildCoordinates(double x, double y) {
  // The tutorial's first building goes where the colony has none yet: its main warehouse.
  if (!_gridValuePos && !mainWarehouseOnMap()) {
    if (const auto& startBuying = UiHooks::get().startBuying) startBuying("main_warehouse");
  }
  _forcedCoordinates = MapPair{x, y};
  if (_building) {
    // On an unchanged cell the forced snap does not restore the footprint itself, so the marks
    // come off here before it saves the values again.
    _restoreGridValues();
    _snapToGrid(true);
  }
}

// --- menu state --------------------------------------------------------------------------------

void BuildingBuyer::_clearMenuState() {
  auto* g = game();
  if (g && g->getPlayer()) g->getPlayer()->clearMenuState();
}

void BuildingBuyer::_updateMenuState() {
  auto* g = game();
  if (!g || !g->getPlayer() || !_building) return;
  auto& player = *g->getPlayer();
  // Cleared first, so that a "buildingOwner" left by an earlier extension does not stay in the
  // state of a building without an owner.
  player.clearMenuState();
  Value state = player.getMenuState();
  state.set("id", MENU_STATE_ID);
  state.set("buildingId", previewId());
  state.set("cellPos", getPreviewCell().toValue());
  if (_buildingOwner) state.set("buildingOwner", _buildingOwner->getCellPos().toValue());
}

}  // namespace korvane
