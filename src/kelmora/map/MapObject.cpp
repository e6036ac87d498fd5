#include "kelmora/map/MapObject.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/TableReads.h"
#include "kelmora/foundation/tools/MathHelpers.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.map.MapObject");

MapPair pairOf(const Value& v) { return {v[1].asNumber(), v[2].asNumber()}; }
}  // namespace

MapObject::MapObject(platform::gfx::LayerPtr layer) : GameObject(std::move(layer)) {}

namespace {

// Where a variation and rotation of a configuration lead, and the footprint there: the same for
// every object of the kind, so read once per kind while its tables stay unwritten.
struct Layout {
  TableReads reads;
  int rotation = 1;
  Value node;
  MapPair size;
  Value cells;
  double verticalSize = MapObject::DEFAULT_VERTICAL_SIZE;
};
using LayoutKey = std::tuple<const Table*, int, int>;
// A handful of kinds per map; a bound keeps configurations made on the fly from piling up.
constexpr std::size_t kMaxLayouts = 512;
std::map<LayoutKey, std::shared_ptr<const Layout>>& layouts() {
  static auto* kept = new std::map<LayoutKey, std::shared_ptr<const Layout>>();
  return *kept;
}

// The layout given last, while it is one of the kept: objects of one kind mostly follow each
// other in a load, and the key is compared without a search.
struct LastLayout {
  LayoutKey key{};
  std::shared_ptr<const Layout> layout;
};
LastLayout& lastLayout() {
  static auto* last = new LastLayout();
  return *last;
}

// The rotation record and the footprint as the tables hold them now; no node when the rotation
// has no record.
Layout readLayout(const Value& cfg, int v, int rotation) {
  Layout layout;
  layout.reads.watch(cfg);
  Value rotations;
  if (const Value variations = cfg["variations"]; variations.isTable()) {
    layout.reads.watch(variations);
    const Value variationCfg = variations[v];
    layout.reads.watch(variationCfg);
    rotations = variationCfg["rotations"];
  } else {
    rotations = cfg["rotations"];
  }
  layout.reads.watch(rotations);
  const int count = static_cast<int>(rotations.len());
  int r = rotation > 0 ? rotation : 1;
  if (r > count) r = 1;
  layout.rotation = r;
  layout.node = rotations[r];
  if (!layout.node.isTable()) return layout;
  layout.reads.watch(layout.node);
  const Value size = layout.node["size"];
  layout.reads.watch(size);
  layout.size = pairOf(size);
  layout.cells = layout.node["cells"];
  layout.verticalSize = cfg["vertical_size"].asNumber(MapObject::DEFAULT_VERTICAL_SIZE);
  return layout;
}

}  // namespace

void MapObject::loadConfig(const Value& id, const Value& cfg, int variation, int rotation) {
  _config = cfg;
  const int v = variation > 0 ? variation : 1;
  // Held here: the layers' load below may load other map objects.
  std::shared_ptr<const Layout> layout;
  auto& kept = layouts();
  auto& last = lastLayout();
  const LayoutKey key{cfg.tablePtr(), v, rotation};
  if (last.layout && last.key == key && last.layout->reads.unchanged()) {
    layout = last.layout;
  } else if (auto found = kept.find(key); found != kept.end() && found->second->reads.unchanged()) {
    layout = found->second;
    last = {key, layout};
  } else {
    layout = std::make_shared<const Layout>(readLayout(cfg, v, rotation));
    if (cfg.isTable() && layout->node.isTable() && layout->reads.keepable()) {
      if (kept.size() >= kMaxLayouts) kept.clear();
      kept[key] = layout;
      last = {key, layout};
    } else {
      last = {};
    }
  }
  const int r = layout->rotation;
  _configNode = layout->node;
  if (!_configNode.isTable()) {
    log->error("Map object configuration without rotations:", id);
    _configNode = Value::table();
  }
  GameObject::loadConfig(id, _configNode);
  // The layers' load may have written the tables (descriptions are edited by their readers);
  // waiting layers built nothing.
  if (layout->node.isTable() && (_waitingLayers || layout->reads.unchanged())) {
    _cellSize = layout->size;
    _cells = layout->cells;
    _verticalSize = layout->verticalSize;
  } else {
    _cellSize = pairOf(_configNode["size"]);
    _cells = _configNode["cells"];
    _verticalSize = cfg["vertical_size"].asNumber(DEFAULT_VERTICAL_SIZE);
  }
  _variation = v;
  _rotation = r;
  _setPropsToGridTransform();
}

void MapObject::_setPropsToGridTransform() {
  // Waiting layers have no children to hang yet: the transform is made with them (or when first
  // asked for), so an object that is never shown makes none. It draws nothing itself. Made later,
  // it takes the place of the map the object was put on since; one loaded while on a map is made
  // now, as it waits for the next placement.
  _gridTransform.reset();
  if (_waitingLayers && !_map) return;
  _gridTransform = std::make_shared<platform::gfx::Prop>();
  if (_layer) _layer->insertProp(_gridTransform);
  _gridTransform->setParent(prop);
  for (const auto& c : _props) {
    if (c.prop) c.prop->setParent(_gridTransform);
  }
}

const platform::gfx::PropPtr& MapObject::makeGridTransform() {
  if (_gridTransform || !prop) return _gridTransform;
  _gridTransform = std::make_shared<platform::gfx::Prop>();
  if (_layer) _layer->insertProp(_gridTransform);
  _gridTransform->setParent(prop);
  placeGridTransform();
  return _gridTransform;
}

void MapObject::pushToGridTransform(const platform::gfx::PropPtr& p) {
  if (p && makeGridTransform()) p->setParent(_gridTransform);
}

void MapObject::setMap(Map* map) {
  _map = map;
  placeGridTransform();
}

void MapObject::placeGridTransform() {
  if (!_gridTransform) return;
  if (!_map) {
    _gridTransform->setLoc(0, 0);
    return;
  }
  const MapPair& cs = _map->getCellSize();
  const double w = _cellSize.x, h = _cellSize.y;
  _gridTransform->setLoc((h - w) * cs.x / 4, (w + h) * cs.y / 4);
}

const MapPair& MapObject::getCellWorldPos() const {
  static const MapPair none;
  return _map ? _map->getWorldPosFromCell(_cellPos) : none;
}

MapPair MapObject::getCenterCellPos() const {
  return {_cellPos.x - (_cellSize.x - 1) * 0.5, _cellPos.y + (_cellSize.y - 1) * 0.5};
}

const MapPair& MapObject::getCenterCellWorldPos() const {
  static const MapPair none;
  return _map ? _map->getWorldPosFromCell(getCenterCellPos()) : none;
}

int MapObject::getRotationCount() const {
  if (!_config.isTable()) return 0;
  const Value rotations = _config["variations"].isTable() ? _config["variations"][_variation]["rotations"] : _config["rotations"];
  return static_cast<int>(rotations.len());
}

bool MapObject::reachesMapObject(const MapObject& other, double radius) {
  return reaches(other.getCellPos(), other.getCellSize(), radius);
}

void MapObject::_updateAABB(const MapPair& centre, double halfWidth, double halfHeight) {
  if (!_AABB) _AABB = std::make_shared<AABB>();
  _AABB->update({centre.x, centre.y}, {halfWidth, halfHeight});
}

bool MapObject::reaches(const MapPair& cellPos, const MapPair& cellSize, double radius) {
  const MapPair c = getCenterCellPos();
  _updateAABB({cellPos.x - cellSize.x * 0.5, cellPos.y + cellSize.y * 0.5}, cellSize.x * 0.5, cellSize.y * 0.5);
  const auto& b = *_AABB;
  const double nx = std::clamp(c.x, b.center[0] - b.halfDimension[0], b.center[0] + b.halfDimension[0]);
  const double ny = std::clamp(c.y, b.center[1] - b.halfDimension[1], b.center[1] + b.halfDimension[1]);
  const double dx = c.x - nx, dy = c.y - ny;
  return dx * dx + dy * dy < radius * radius;
}

bool MapObject::updatePlaceholder() {
  const bool result = GameObject::updatePlaceholder();
  for (const auto& c : _props) pushToGridTransform(c.prop);
  return result;
}

void MapObject::_randomizeSpineAnimations() {
  // Waiting skeletons draw their start times now, in layer order as the built ones would.
  if (_waitingLayers) {
    auto& waiting = *_waitingLayers;
    if (!waiting.idleLengths) return;
    const auto& lengths = *waiting.idleLengths;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      if (!lengths[i]) continue;
      if (waiting.startTimes.size() < lengths.size()) waiting.startTimes.resize(lengths.size());
      waiting.startTimes[i] = math::randomFloat(0, 1) * *lengths[i];
    }
    return;
  }
  for (const auto& c : _props) {
    if (!c.is(GameObjectChild::Kind::Skeleton)) continue;
    const auto length = c.animated->getAnimationLength("idle");
    if (length) c.animated->setStartTime(math::randomFloat(0, 1) * *length);
  }
}

void MapObject::onWaitingLayersBuilt() {
  makeGridTransform();
  for (const auto& c : _props) pushToGridTransform(c.prop);
}

MapPair MapObject::getRootLocation() const {
  if (!prop) return {};
  const auto l = prop->getLoc();
  return {l.x, l.y};
}

void MapObject::setRootLocation(double x, double y) {
  if (prop) prop->setLoc(x, y);
}

void MapObject::removeRootFromLayer() {
  if (prop && _layer) _layer->removeProp(prop);
}

void MapObject::destroy() {
  if (_layer && _gridTransform) _layer->removeProp(_gridTransform);
  GameObject::destroy();
}

ParticleObject::ParticleObject(platform::gfx::LayerPtr layer, double particleScale)
    : GameObject(std::move(layer)), _particleScale(particleScale) {}

platform::gfx::PropPtr ParticleObject::createParticleProp(const Value& id, const Value& layerCfg, std::optional<double> scale) {
  auto& make = GameObjectChildFactory::instance().particle;
  if (!make) {
    log->warn("No particle builder; layer skipped:", id);
    return nullptr;
  }
  const Value record = layerCfg["particle"];
  const double layerScale = record.isTable() ? record["scale"].asNumber(1) : 1;
  GameObjectChildPtr particle = make(_layer, record, scale.value_or(_particleScale) * layerScale);
  if (!particle || !particle->mainProp()) return nullptr;
  const Value offset = layerCfg["offset"];
  particle->mainProp()->setLoc(offset[1].asNumber(), offset[2].asNumber());
  particle->mainProp()->setParent(prop);
  if (record.isTable() && record["startAfterTime"].isNumber()) {
    std::weak_ptr<GameObject> self = weakSelf();
    std::weak_ptr<GameObjectChild> weakParticle = particle;
    _timers.push_back(Engine::get().after(record["startAfterTime"].asNumber(), [self, weakParticle] {
      auto o = self.lock();
      auto p = weakParticle.lock();
      if (o && o->isLoaded() && p) p->start();
    }));
  } else {
    particle->start();
  }
  _setupParticleTimers(particle, record);
  insertProp(id, particle->mainProp(), layerCfg["priority"].asNumber(0), layerCfg["name"], particle);
  if (!_cachedParticles) _cachedParticles.emplace();
  _cachedParticles->push_back(particle);
  return particle->mainProp();
}

}  // namespace kelmora
