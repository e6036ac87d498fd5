/*
 * Lets the player draw a road by dragging across the map, shows its route and price, and has the
 * colony's RoadController build it. A state value steers everything: a touch down starts a drag,
 * lifting leaves the path placed, and grabbing either flag drags again. Whenever the dragged end
 * reaches another cell, the path is searched anew, and a successful search repaints the preview
 * tiles and the price before the build button is updated. start() must come before touches, since
 * handleTouch ignores them while the state is None. The map is held weakly, so methods that need
 * it lock it first and give up when it is gone.
 */
#include "game/colony/roads/RoadDesigner.h"

#include <algorithm>
#include <cmath>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/StoryRequests.h"
#include "game/core/UiHooks.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/roads/RoadController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/map/MapGridProp.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/DeckService.h"

namespace korvane {

using kelmora::MapPair;
using kelmora::Value;

namespace {

constexpr const char* FLAG_SKELETON = "ui/main_screen/build_menu/build_roads_path_marker.json";
// The preview writes just two tile numbers: 1 on cells of the path and 0 elsewhere.
constexpr int GRID_TILES_X = 2;
constexpr int GRID_TILES_Y = 1;

// The flag's drawn object: one layer showing the path marker's skeleton.
Value flagRecord() {
  return Value::record({{"layers", Value::list({Value::record(
                                       {{"offset", Value::list({0, 0})},
                                        {"spine", Value::record({{"file", FLAG_SKELETON},
                                                                 {"scale", 1},
                                                                 {"runtime", "extended"},
                                                                 {"animations", Value::record({{"idle", "idle"}})}})}})})}});
}

// Colours the flag's own prop and those of its children: red is (1, 0, 0), and the normal state
// (1, 1, 1) restores the image's own colours.
void tint(const std::shared_ptr<kelmora::GameObject>& flag, bool red) {
  if (!flag) return;
  const double g = red ? 0 : 1;
  if (flag->prop) flag->prop->setColor(1, g, g, 1);
  for (const auto& child : flag->getChildren()) {
    if (child.prop) child.prop->setColor(1, g, g, 1);
  }
}
}  // namespace

kelmora::LocalizedStringPtr RoadDesigner::TOOPTIP_STRINGS::START_DRAGGING() {
  return kelmora::_T("ROAD_DESIGNER_TOOLTIP_START_DRAGGING",
                     "Start dragging anywhere on an empty space on the map to draw a path");
}
kelmora::LocalizedStringPtr RoadDesigner::TOOPTIP_STRINGS::DRAG_TO_MODIFY() {
  return kelmora::_T("ROAD_DESIGNER_TOOLTIP_MODIFY", "Tap and drag road ends to choose the best route");
}
kelmora::LocalizedStringPtr RoadDesigner::TOOPTIP_STRINGS::ILLEGAL_POSITION() {
  return kelmora::_T("ROAD_DESIGNER_TOOLTIP_ILLEGAL_POSITION",
                     "One of the ends of the path are in unreachable location. Fix it to continue drawing the path");
}

// Null once the map is gone, so callers test the result before using it.
std::shared_ptr<RoadController> RoadDesigner::roads() const {
  auto map = _map.lock();
  return map ? map->getRoadController() : nullptr;
}

// The one test of where a road may lie. The pathfinder's filter, the first touch and checkEnds all
// use it, so a route and its ends follow the same rule. A fractional cell such as (3.5, 2) is
// refused before the casts, which would turn it into (3, 2).
bool RoadDesigner::cellTakesRoads(const MapPair& cell) const {
  auto map = _map.lock();
  if (!map) return false;
  // Only cells of the object grid: an index of a cell beyond it would alias one inside.
  if (std::floor(cell.x) != cell.x || std::floor(cell.y) != cell.y) return false;
  const auto tile = map->getCellTile(static_cast<std::int64_t>(cell.x), static_cast<std::int64_t>(cell.y));
  if (tile.slot < 0) return false;
  const int kind = map->getObjectGridValueAtSlot(tile.slot);
  return kind == BuildingMap::TILES::Buildable || kind == BuildingMap::TILES::BuildableActive ||
         kind == BuildingMap::TILES::Walkable;
}

// Builds the pathfinder and the preview grid for the map's present size. It may run again when
// that size changes, so it also drops any path, whose indices belong to the earlier grid.
void RoadDesigner::initialize() {
  auto map = _map.lock();
  if (!map) return;
  _pathfinder = std::make_shared<kelmora::Pathfinder>(*map);
  _pathfinder->setNeighborType(kelmora::Pathfinder::NeighborType::Direct);
  // The filter captures a bare this, so the pathfinder must not be used after the designer is
  // destroyed.
  _pathfinder->setFilterFunc([this](double x, double y) { return cellTakesRoads({x, y}); });
  const auto [w, h] = map->getSize();
  _previewTiles.assign(static_cast<std::size_t>(std::max(0, w) * std::max(0, h)), 0);
  // On a repeated call the earlier grid has to leave the layer first, or it would stay there
  // beside the new one.
  if (_previewGrid && map->getObjectLayer()) map->getObjectLayer()->removeProp(_previewGrid);
  _previewGrid = std::make_shared<kelmora::MapGridProp>(_previewTiles, w, h, map->getCellSize().x, map->getCellSize().y);
  kelmora::platform::gfx::TexturePtr texture;
  const std::string name = kelmora::config()["map"]["road_designer_grid"].asString("general/building_grid_road_designer.png");
  if (!name.empty()) texture = kelmora::DeckService::instance().getTextureData(name).texture;
  _previewGrid->setTileTexture(texture, GRID_TILES_X, GRID_TILES_Y);
  _previewGrid->setColor(0, 1, 0, 1);
  _previewGrid->setPriority(BuildingMap::TOP_PRIORITY - PATH_PRIORITY_BELOW_TOP);
  _previewGrid->setParent(map->getOrigin());
  if (map->getObjectLayer()) map->getObjectLayer()->insertProp(_previewGrid);
  _previewPath.clear();
  _path.reset();
  _state = STATES::None;
}

void RoadDesigner::start(const Value& roadType) {
  auto map = _map.lock();
  // The tile count tells whether the map was resized: a preview made for 40 x 30 holds 1200 tiles,
  // so a 50 x 30 map, needing 1500, triggers a new initialize.
  if (!_pathfinder || (map && _previewTiles.size() != static_cast<std::size_t>(map->getSize().first * map->getSize().second))) {
    initialize();
  }
  _roadType = roadType.asString("");
  // Must be set before show(), which ends in _buildButtons and picks the buttons and flag
  // visibility by the state.
  _state = STATES::WaitingForPlacing;
  _clearPreview();
  show();
}

// Both flags are made together, so testing the start flag covers the pair. They are kept between
// sessions and merely hidden, and they start out hidden until a drag begins.
void RoadDesigner::_createFlags() {
  auto map = _map.lock();
  if (!map || _startFlag) return;
  for (auto* flag : {&_startFlag, &_endFlag}) {
    *flag = std::make_shared<kelmora::GameObject>(map->getObjectLayer());
    (*flag)->loadConfig(Value("road_flag"), flagRecord());
    (*flag)->setPriority(BuildingMap::TOP_PRIORITY, true);
    (*flag)->setVisible(false);
  }
}

// The panel is made once and reused, from the designer's own maker if set, otherwise from the UI
// hook. With neither, drawing still works, because uses of _view are guarded.
void RoadDesigner::show() {
  _createFlags();
  if (!_view) {
    if (_viewMaker) {
      _view = _viewMaker();
    } else if (const auto& make = UiHooks::get().newRoadDesignerView) {
      _view = make();
    }
  }
  if (_view) _view->show();
  _buildButtons();
}

void RoadDesigner::hide() {
  if (_view) _view->hide();
  _setFlagsVisible(false);
}

// Leaves the tool, unlike cancel(), which drops the path but stays ready for another. The map's
// road costs are recalculated here, even if nothing was built.
void RoadDesigner::finish() {
  _state = STATES::None;
  _clearPreview();
  hide();
  if (auto map = _map.lock()) map->recalculateRoadCosts();
}

void RoadDesigner::cancel() {
  _state = STATES::WaitingForPlacing;
  _clearPreview();
  _buildButtons();
}

void RoadDesigner::_buildButtons() {
  // Done before the view check so that the flags follow the state even without a panel.
  _setFlagsVisible(_state == STATES::Dragging || _state == STATES::Placed);
  if (!_view) return;
  // The view keeps these callbacks and the designer keeps the view, so a strong pointer here would
  // form a cycle and neither would be freed.
  std::weak_ptr<RoadDesigner> weak = sharedFrom(this);
  std::vector<RoadDesignerView::Button> buttons;
  if (_state == STATES::WaitingForPlacing) {
    buttons.push_back({"finish", kelmora::_T("ROAD_DESIGNER_BUTTON_FINISH", "Finish"), "destroy", [weak] {
                         if (auto self = weak.lock()) self->finish();
                       }});
    _view->showStats(false);
    _view->setTooltip(TOOPTIP_STRINGS::START_DRAGGING());
  } else if (_state == STATES::Dragging || _state == STATES::Placed) {
    buttons.push_back({"build", kelmora::_T("ROAD_DESIGNER_BUTTON_BUILD", "Build"), "enable", [weak] {
                         if (auto self = weak.lock()) self->confirmPath();
                       }});
    buttons.push_back({"cancel", kelmora::_T("ROAD_DESIGNER_BUTTON_CANCEL", "Cancel"), "info", [weak] {
                         if (auto self = weak.lock()) self->cancel();
                       }});
    _view->setTooltip(TOOPTIP_STRINGS::DRAG_TO_MODIFY());
  }
  _view->setButtons(buttons);
}

void RoadDesigner::_setFlagsVisible(bool visible) {
  if (_startFlag) _startFlag->setVisible(visible);
  if (_endFlag) _endFlag->setVisible(visible);
}

void RoadDesigner::_moveFlag(const std::shared_ptr<kelmora::GameObject>& flag, const MapPair& cell) {
  auto map = _map.lock();
  if (!flag || !flag->prop || !map) return;
  const MapPair at = map->getWorldPosFromCell(cell);
  flag->prop->setLoc(at.x, at.y);
}

bool RoadDesigner::_insideFlag(const std::shared_ptr<kelmora::GameObject>& flag, double x, double y) const {
  // Hiding a flag does not move it, so without this test a hidden one could still be hit at its
  // last place.
  if (!flag || !flag->isVisible()) return false;
  if (flag->intersects(x, y)) return true;
  // The marker's skeleton draws its images itself: a point on any of them is on the flag.
  for (const auto& child : flag->getChildren()) {
    if (!child.is(kelmora::GameObjectChild::Kind::Skeleton)) continue;
    if (auto skeleton = child.animated->spineObject(); skeleton && skeleton->containsWorldPoint(x, y)) return true;
  }
  return false;
}

// More than a query: it also tints the flags and sets the tooltip. Both ends are tested up front
// so that each flag gets its own colour; with a blocked start and a free end, just the start turns
// red.
bool RoadDesigner::checkEnds() {
  const bool startOk = cellTakesRoads(_startCell);
  const bool endOk = cellTakesRoads(_endCell);
  tint(_startFlag, !startOk);
  tint(_endFlag, !endOk);
  if (_view) _view->setTooltip(startOk && endOk ? TOOPTIP_STRINGS::DRAG_TO_MODIFY() : TOOPTIP_STRINGS::ILLEGAL_POSITION());
  return startOk && endOk;
}

void RoadDesigner::_clearPreview() {
  std::fill(_previewTiles.begin(), _previewTiles.end(), 0);
  _previewPath.clear();
  _path.reset();
}

// Searches from the start to the dragged end. If the end takes no roads the search is skipped and
// the former _path stays, but canBuild refuses it because checkEnds fails.
void RoadDesigner::_recomputePath() {
  auto map = _map.lock();
  if (map && _pathfinder && cellTakesRoads(_endCell)) {
    auto found = _pathfinder->getPath(_startCell, _endCell);
    if (found) {
      _path = *found;
      std::fill(_previewTiles.begin(), _previewTiles.end(), 0);
      MapPair cell;
      for (kelmora::MapIndex index : *found) {
        map->getCellFromObjectMapIndex(index, cell);
        // The path holds object-map indices while the preview is addressed by tile slot, so each
        // index is converted through its cell.
        const auto slot = map->getCellTile(static_cast<std::int64_t>(cell.x), static_cast<std::int64_t>(cell.y)).slot;
        if (slot >= 0 && static_cast<std::size_t>(slot) < _previewTiles.size()) _previewTiles[static_cast<std::size_t>(slot)] = 1;
      }
      _previewPath = *found;
      _showPrice();
    } else {
      // The preview and the panel keep the last path found.
      _path.reset();
    }
  }
  _updateBuildSkin();
}

// Without a path it returns before checkEnds, leaving flags and tooltip untouched; that is why
// handleTouch calls checkEnds itself.
bool RoadDesigner::canBuild() {
  if (!_path) return false;
  if (!checkEnds()) return false;
  auto network = roads();
  return network && network->canBuyRoadOnPath(*_path, _roadType);
}

void RoadDesigner::_updateBuildSkin() {
  if (_view) _view->setButtonSkin("build", canBuild() ? "enable" : "disable");
}

void RoadDesigner::_showPrice() {
  auto network = roads();
  if (!network || !_view || !_path) return;
  const auto [price, paying] = network->getPriceForPath(*_path, _roadType);
  _price = price;
  // A path can cost nothing, for instance when it runs wholly over roads at least as fast; the
  // stats are then hidden.
  _view->showStats(paying > 0);
  auto text = kelmora::_T("ROAD_DESIGNER_MATERIALS_NEEDED_FOR_X_TILES", "Materials needed for ${numTiles} tiles");
  text->format(Value::record({{"numTiles", paying}}));
  _view->setStatsText("MATERIALS_NEEDED_FOR_X_TILES", Value(text));
  const EconomyData* economy = GameWorld::exists() ? GameWorld::instance().getEconomy() : nullptr;
  int i = 0;
  if (const auto* items = price.tablePtr()) {
    items->forEach([&](const Value& type, const Value& amount) {
      // Returning skips just this item, so i goes on counting past the limit, and the blanking
      // loop below then has nothing to do.
      if (++i > MAX_MATERIALS) return;
      const double stock = economy ? economy->getNumItems(type.asString()) : 0;
      // With 8 needed and 5 in stock both texts turn red; with 8 in stock both are white. Without
      // an economy the stock counts as 0.
      const std::string colour = stock >= amount.asNumber(0) ? "FFF" : "F00";
      const std::string n = std::to_string(i);
      _view->setStatsText("MATERIAL_REQUIRED_" + n, Value("<c:" + colour + ">" + kelmora::formatNumber(amount.asNumber(0)) + "</>"));
      _view->setStatsText("YOUR_MATERIALS_" + n, Value("<c:" + colour + ">/" + kelmora::formatNumber(stock) + "</>"));
      _view->setStatsIcon("resource_icon_" + n, kelmora::config()["items"][type]["texture"].asString(""));
    });
  }
  // Blanks the rows this price does not fill, which may still show an earlier path's materials.
  for (int k = std::max(i, 0) + 1; k <= MAX_MATERIALS; ++k) {
    const std::string n = std::to_string(k);
    _view->setStatsText("MATERIAL_REQUIRED_" + n, Value(""));
    _view->setStatsText("YOUR_MATERIALS_" + n, Value(""));
    _view->setStatsIcon("resource_icon_" + n, "");
  }
}

void RoadDesigner::confirmPath() {
  // Asked again at the press, since stock or map may have changed after the button's skin was set.
  if (!canBuild()) {
    if (!GameWorld::exists()) return;
    if (auto* tips = GameWorld::instance().getTipRequests()) tips->showQuickTip("not_enough_materials");
    return;
  }
  // A copy is needed because _clearPreview resets _path before the road is built.
  const kelmora::MapPath path = *_path;
  _state = STATES::WaitingForPlacing;
  _clearPreview();
  _buildButtons();
  if (auto network = roads()) network->buildRoadOnPath(path, _roadType);
}

// Returns whether the touch was used. The state blocks run in sequence, but one touch cannot pass
// through two transitions, as each needs a different touch type from the one before.
bool RoadDesigner::handleTouch(const std::shared_ptr<kelmora::Touch>& touch) {
  if (!touch || touch->isHandled() || _state == STATES::None) return false;
  auto map = _map.lock();
  if (!map) return false;
  const auto point = touch->getWorldPosition(map->getObjectLayer(), true);
  const MapPair cell = map->getCellPosFromWorld({point.x, point.y});
  const int type = touch->getTouchType();
  bool consumed = false;
  if (_state == STATES::WaitingForPlacing && type == kelmora::Touch::TYPE::Down && cellTakesRoads(cell)) {
    _startCell = cell;
    _endCell = cell;
    _state = STATES::Dragging;
    _buildButtons();
    checkEnds();
    _recomputePath();
    _moveFlag(_startFlag, cell);
    _moveFlag(_endFlag, cell);
    consumed = true;
  }
  if (_state == STATES::Dragging) {
    if (type == kelmora::Touch::TYPE::Move) {
      consumed = true;
      // Moves within one cell are consumed without repeating the path search.
      if (cell != _endCell) {
        _endCell = cell;
        checkEnds();
        _recomputePath();
        _moveFlag(_endFlag, cell);
      }
    } else if (type == kelmora::Touch::TYPE::Up) {
      // The buttons need no rebuilding, as Dragging and Placed share the same set.
      _state = STATES::Placed;
      consumed = true;
    }
  }
  if (_state == STATES::Placed && type == kelmora::Touch::TYPE::Down) {
    // Dragging moves just _endCell, hence the swap: with start (2, 5) and end (9, 5), touching
    // cell (2, 5) makes (9, 5) the start and (2, 5) the end. If both ends share a cell this branch
    // wins, and the swap changes nothing.
    if (cell == _startCell || _insideFlag(_startFlag, point.x, point.y)) {
      // The ends swap: the former end stays and the touched start follows the finger.
      _startCell = _endCell;
      _endCell = cell;
      _state = STATES::Dragging;
      _moveFlag(_startFlag, _startCell);
      _moveFlag(_endFlag, _endCell);
      checkEnds();
      consumed = true;
    } else if (cell == _endCell || _insideFlag(_endFlag, point.x, point.y)) {
      _state = STATES::Dragging;
      consumed = true;
    }
  }
  return consumed;
}

}  // namespace korvane
