#include "game/colony/BuildingMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/core/GameWorld.h"
#include "game/buildings/Workplace.h"
#include "game/colony/roads/RoadController.h"
#include "game/colony/special/ReachController.h"
#include "game/colony/view/ExplorationFog.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::MapPair;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.BuildingMap");

// Half extents of a box that holds every object of the index.
constexpr double EVERYWHERE = 1e12;

// A markup side beyond this is refused rather than allocated.
constexpr int MAX_MARKUP_SIDE = 4096;

// The layers whose decorations interleave with the map objects and which buildings clear.
bool isOrderedLayer(const std::string& name) { return name == "ZORDERED" || name == "spine_objects"; }

int wholeOf(const Value& v) {
  if (!v.isNumber()) return -1;
  const double d = v.asNumber();
  if (!std::isfinite(d) || d != std::floor(d) || d < 0 || d > MAX_MARKUP_SIDE) return -1;
  return static_cast<int>(d);
}
}  // namespace

std::optional<BuildingMap::Markup> BuildingMap::readMarkup(const Value& document) {
  Value layer;
  const Value layers = document["layers"];
  for (std::size_t i = 1; i <= layers.len() && layer.isNil(); ++i) {
    const Value l = layers[static_cast<int>(i)];
    if (l["name"].isString() && l["name"].asString() == "TILES") layer = l;
  }
  if (layer.isNil()) {
    log->error("The map markup has no layer TILES");
    return std::nullopt;
  }
  const int w = wholeOf(layer["width"]), h = wholeOf(layer["height"]);
  if (w < 1 || h < 1 || !layer["data"].isTable()) {
    log->error("The map markup's layer TILES is no tile layer:", layer["width"], layer["height"]);
    return std::nullopt;
  }
  return Markup{w, h, layer["data"]};
}

int BuildingMap::kindOfMarkupTile(const Value& gid) {
  if (!gid.isNumber()) return TILES::None;
  const double id = gid.asNumber();
  if (id == MAP_MARKUP_GID_OFFSET || id == MAP_MARKUP_GID_OFFSET + 1) return TILES::UnexploredBuildable;
  if (id == MAP_MARKUP_GID_OFFSET + 3) return TILES::Walkable;
  return TILES::None;
}

Value BuildingMap::markupToGridData(const Markup& markup) {
  // The extra row keeps the last staggered row inside the list; the conversion is the
  // background's own, tile by tile, on a layer of w x (h + 1).
  const int W = markup.width, H = markup.height + 1;
  const std::size_t size = static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 2;
  std::vector<Value> out(size, Value(TILES::None));
  for (int y = 0; y < markup.height; ++y) {
    for (int x = 0; x < W; ++x) {
      const int kind = kindOfMarkupTile(markup.data[1 + x + y * W]);
      auto [sx, sy] = kelmora::TileGrid::_getIsoToStagCoords(x, y, H);
      // Position sx + sy * W of a list counted from 1; a later tile on the same position wins.
      const std::int64_t position = static_cast<std::int64_t>(sx) + static_cast<std::int64_t>(sy) * W;
      if (position >= 1 && position <= static_cast<std::int64_t>(size)) out[static_cast<std::size_t>(position - 1)] = kind;
    }
  }
  return Value::list(std::move(out));
}

// In this order: the reach controller reads the roads' highest speed.
BuildingMap::BuildingMap()
    : kelmora::Map(ZOrderAlgorithm::YLoc),
      _fog(std::make_shared<ExplorationFog>()),
      _roads(std::make_shared<RoadController>(*this)),
      _reach(std::make_shared<ReachController>(*this, *_roads)),
      // Until a background is loaded, an index over all of world space.
      _decorations(std::make_shared<kelmora::BackgroundPropTree>(kelmora::AABB({0, 0}, {EVERYWHERE, EVERYWHERE}),
                                                                  QUAD_TREE_NODE_SIZE)) {}

BuildingMap::~BuildingMap() {
  if (_cullingTask) _cullingTask->stop();
}

void BuildingMap::initialize() { initialize(kelmora::config()["map"]); }

void BuildingMap::initialize(const Value& settings) {
  initialize(settings, kelmora::FileHandler::instance().readJsonFile(settings["data"].asString("map_markup.json")));
}

void BuildingMap::initialize(const Value& settings, const Value& document) {
  auto markup = readMarkup(document);
  if (!markup) return;
  const double w = markup->width, h = markup->height;

  initMapObjectGrid({}, {w, 2 * h}, CELL_SIZE, kelmora::MapBox{{0, (w + h) / 2}, {w, h}}, QUAD_TREE_NODE_SIZE, 1);

  _decorations = std::make_shared<kelmora::BackgroundPropTree>(
      kelmora::AABB({0, (w + h) / 2 * CELL_SIZE.y}, {3 * w * CELL_SIZE.x, 3 * h * CELL_SIZE.y}), QUAD_TREE_NODE_SIZE);
  _decorations->filter = isOrderedLayer;
  if (settings["background"].isString()) {
    initBackground(settings["background"].asString(), MapPair{w, h}, CELL_SIZE, _decorations, {}, isOrderedLayer);
  }
  if (auto grid = std::dynamic_pointer_cast<kelmora::TileGrid>(getBackground())) {
    std::vector<std::string> wind;
    const Value names = settings["wind_effect"];
    for (std::size_t i = 1; i <= names.len(); ++i) {
      if (names[static_cast<int>(i)].isString()) wind.push_back(names[static_cast<int>(i)].asString());
    }
    grid->setupWindAnimations(wind);
  }
  if (settings["grid_texture"].isString()) {
    if (auto texture = kelmora::DeckService::instance().getTextureData(settings["grid_texture"].asString()).texture) {
      initGridTexture(texture, GRIDTEXTURE_TILES, 1);
    }
  }

  _setupObjectGridFromData(markupToGridData(*markup));
  _fog->initialize(getObjectLayer(), *this);
  // The road network lays its tile grid over the finished map.
  _roads->initialize(*this, getObjectLayer(), getObjectGridSize(), CELL_SIZE);
}

void BuildingMap::unload() {
  _roads->unload();
  _reach->clear();
  disableRendering();
}

void BuildingMap::disableRendering() {
  kelmora::Map::disableRendering();
  _fog->disable();
}

void BuildingMap::enableRendering() {
  kelmora::Map::enableRendering();
  _fog->enable();
}

void BuildingMap::startReach(bool multiframe, bool evaluate) {
  _reach->clear();
  auto warehouse = GameWorld::instance().getMainWarehouse();
  auto* workplace = dynamic_cast<Workplace*>(warehouse.get());
  if (!workplace) return;
  // The corner of the ring one step below both footprint axes.
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  if (const kelmora::Table* cells = workplace->getSurroundingCells().tablePtr()) {
    cells->forEach([&](const Value& index, const Value&) {
      const MapPair cell = getCellFromObjectMapIndex(kelmora::toNumber(index).asInt64());
      minX = std::min(minX, cell.x);
      minY = std::min(minY, cell.y);
    });
  }
  if (!std::isfinite(minX) || !std::isfinite(minY)) return;
  _reach->start(MapPair{minX, minY}, multiframe, evaluate);
}

void BuildingMap::reevaluateReach(bool multiframe) {
  startReach(multiframe, true);
}

void BuildingMap::recalculateRoadCosts() {
  startReach(true, false);
}

std::optional<MapPair> BuildingMap::findRandomCell(int tileType) {
  const MapPair& size = getObjectGridSize();
  if (size.x < 1 || size.y < 1) return std::nullopt;
  for (int attempt = 0; attempt < FIND_RANDOM_CELL_MAX_TRIES; ++attempt) {
    // Grid positions count from 1, so every column and row can be drawn.
    const auto gx = static_cast<double>(kelmora::Random::nextInt(1, static_cast<std::int64_t>(size.x)));
    const auto gy = static_cast<double>(kelmora::Random::nextInt(1, static_cast<std::int64_t>(size.y)));
    const MapPair cell = getGridToCellCoords(gx, gy);
    if (getObjectGridValue(cell.x, cell.y) == tileType) return cell;
  }
  return std::nullopt;
}

void BuildingMap::removeMapProps(double worldX, double worldY, double width, double height) {
  if (!_decorations) return;
  // Visited where they stand: the tree keeps every entry alive, and neither a decoration's
  // destroy nor hiding a prop changes the tree. The tree is filled with the background and then
  // asked once per building: through its sorted index.
  _decorations->visitRangeSorted(kelmora::AABB({worldX, worldY}, {width, height}), [](const kelmora::BackgroundPropItem& item) {
    if (item.decoration) {
      item.decoration->destroy();
    } else {
      for (const auto& prop : item.props) prop->setVisible(false);
    }
  });
}

bool BuildingMap::_placementFilter(kelmora::MapPlaceable& object, const MapPair& pos) {
  return areCellsFree(pos, object.getCellSize());
}

// --- culling ----------------------------------------------------------------------------

void BuildingMap::setShown(const ObjectRef& object, bool shown) {
  if (auto* drawn = dynamic_cast<kelmora::GameObject*>(object.get())) drawn->setVisible(shown);
}

void BuildingMap::enableObjectCulling() {
  disableObjectCulling();
  std::weak_ptr<BuildingMap> self = std::static_pointer_cast<BuildingMap>(shared_from_this());
  _cullingTask = kelmora::Engine::startTask(
      [self] {
        if (auto map = self.lock()) {
          // Everything starts hidden; the passes show what lies in view.
          map->_shown.clear();
          map->_found.clear();
          map->getCloseObjects({0, 0}, {EVERYWHERE, EVERYWHERE}, map->_found);
          for (const auto& object : map->_found) setShown(object, false);
          map->_found.clear();
        }
        for (;;) {
          if (auto map = self.lock()) {
            map->cullObjects();
          } else {
            return;
          }
          kelmora::Scheduler::yield();
        }
      },
      "object culling");
}

void BuildingMap::disableObjectCulling() {
  if (_cullingTask) _cullingTask->stop();
  _cullingTask.reset();
}

void BuildingMap::cullObjects() {
  const kelmora::RenderBounds view = _cullingView ? _cullingView() : kelmora::Nikon::instance().getRenderBounds();
  const double minX = std::min(view.left, view.right), maxX = std::max(view.left, view.right);
  const double minY = std::min(view.top, view.bottom), maxY = std::max(view.top, view.bottom);
  const MapPair centre{CULLING_OFFSET * maxX + (1 - CULLING_OFFSET) * minX,
                       CULLING_OFFSET * maxY + (1 - CULLING_OFFSET) * minY};
  const MapPair centreCell = getCellPosFromWorld(centre);
  const MapPair half{std::ceil((maxX - minX) / CELL_SIZE.x * CULLING_FRUSTRUM_SCALE),
                     std::ceil((maxY - minY) / CELL_SIZE.y * CULLING_FRUSTRUM_SCALE)};

  ++_cullingPass;
  _found.clear();
  getCloseObjects(centreCell, half, _found);
  for (const auto& object : _found) {
    auto [entry, added] = _shown.try_emplace(object.get(), Shown{object, _cullingPass});
    entry->second.pass = _cullingPass;
    // A new object may take the address of one that is gone.
    if (!added && entry->second.object.expired()) {
      entry->second.object = object;
      added = true;
    }
    if (added) setShown(object, true);
  }
  for (auto it = _shown.begin(); it != _shown.end();) {
    if (it->second.pass == _cullingPass) {
      ++it;
      continue;
    }
    if (auto object = it->second.object.lock()) setShown(object, false);
    it = _shown.erase(it);
  }
  _found.clear();
}

}  // namespace korvane
