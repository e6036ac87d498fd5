/*
 * Runs a mine spot from load to removal: a hidden mine drawing and a tappable marker, joined in
 * one map object. deserialize checks the saved id against the catalogue, has loadConfig build the
 * drawing and the marker, then positions the spot and marks its ground unexplored. showMine and
 * hideMine only recolour the drawing, while hit tests go to the marker alone. destroy also copes
 * with a spot whose load stopped before the marker existed.
 */
#include "game/colony/buildings/UnbuiltMine.h"

#include "game/core/GameWorld.h"
#include "game/colony/BuildingMap.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/Map.h"

namespace korvane::colony {

using kelmora::MapPair;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.UnbuiltMine");

// Whether the record's rotation has a layer named "spine": a mine's drawing.
bool hasSpineLayer(const Value& record, int variation, int rotation) {
  // Rotations come from the record itself or, when it has no such table, from the chosen
  // variation. A rotation without layers falls back to rotation 1: for variation 2 and rotation 3,
  // the third rotation of variation 2 is tried first, then its first.
  Value rotations = record["rotations"];
  if (!rotations.isTable()) rotations = record["variations"][variation]["rotations"];
  Value layers = rotations[rotation]["layers"];
  if (!layers.isTable()) layers = rotations[1]["layers"];
  // Config lists count from 1, so the loop runs up to and including len().
  for (std::size_t i = 1; i <= layers.len(); ++i) {
    if (layers[static_cast<int>(i)]["name"] == Value("spine")) return true;
  }
  return false;
}
}  // namespace

void UnbuiltMine::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  kelmora::MapObject::loadConfig(id, record, variation, rotation);
  const auto spine = getPropByName("spine");
  for (const auto& child : getChildren()) {
    // Without the null test on spine, a skeleton child that has no prop would match when the
    // record has no "spine" prop.
    if (spine && child.prop == spine && child.is(kelmora::GameObjectChild::Kind::Skeleton)) _buildingSpine = child.animated;
  }
  if (_buildingSpine) _buildingSpine->setAnimation("location", true);
  hideMine();

  _indicator = std::make_shared<kelmora::GameObject>(_layer);
  _indicator->loadConfig(Value(INDICATOR_ID), kelmora::config()[INDICATOR_ID]);
  if (prop) _indicator->setParent(prop);
  // Drawn, moved and culled with the spot.
  if (!_indicator->getChildren().empty()) {
    // Only the marker's first child joins the spot's props; destroy takes the same one out again.
    const auto& first = _indicator->getChildren().front();
    insertProp(Value(INDICATOR_ID), first.prop, INDICATOR_PRIORITY, Value(INDICATOR_ID), first.animated);
  }
  _randomizeSpineAnimations();
}

Value UnbuiltMine::serialize() {
  Value out = Value::table();
  out.set("id", getId());
  out.set("variation", getVariation());
  out.set("rotation", getRotation());
  const MapPair& pos = getCellPos();
  out.set("pos", Value::list({pos.x, pos.y}));
  if (!_data.isNil()) out.set("data", _data);
  if (_objectOffset) out.set("objectOffset", Value::list({_objectOffset->first, _objectOffset->second}));
  return out;
}

void UnbuiltMine::deserialize(const Value& data, const Value& /*parent*/) {
  const Value offset = data["objectOffset"];
  if (offset[1].isNumber() && offset[2].isNumber()) _objectOffset = std::pair{offset[1].asNumber(), offset[2].asNumber()};
  const Value id = data["id"];
  const Value record = kelmora::config()["buildings"][id];
  const int variation = data["variation"].asInt(1);
  const int rotation = data["rotation"].asInt(1);
  // Tested before loadConfig, so a bad id ends here with neither drawing nor marker built.
  if (!id.isString() || !record.isTable() || !hasSpineLayer(record, variation, rotation)) {
    log->error("The saved mine spot's id", id, "names no mine record with a spine layer; the spot is left out of the load");
    destroy();
    return;
  }
  loadConfig(id, record, variation, rotation);
  const Value pos = data["pos"];
  if (pos[1].isNumber() && pos[2].isNumber()) setCellPos({pos[1].asNumber(), pos[2].asNumber()});
  // Anything but a table becomes nil, which serialize then leaves out of the record.
  _data = data["data"].isTable() ? data["data"] : Value();

  // A spot's ground starts unexplored; exploration uncovers it.
  if (auto* map = GameWorld::instance().getColonyMap()) {
    using Kinds = BuildingMap::TILES;
    const std::vector<std::pair<int, int>> unexplored = {{Kinds::None, Kinds::UnexploredBuildable},
                                                         {Kinds::Buildable, Kinds::UnexploredBuildable},
                                                         {Kinds::BuildableActive, Kinds::UnexploredBuildable},
                                                         {Kinds::Unbuildable, Kinds::UnexploredBuildable},
                                                         {Kinds::Walkable, Kinds::UnexploredBuildable}};
    // The cells follow from position and size, so this step has to come after loadConfig and
    // setCellPos.
    const kelmora::MapPairs cells = map->getCellIndices(getCellPos(), getCellSize());
    map->convertObjectGridAtCells(cells, unexplored, true);
  }
}

void UnbuiltMine::destroy() {
  if (isDestroyed()) return;
  if (_indicator) {
    // The marker's prop leaves the spot before the marker it came from is destroyed.
    if (!_indicator->getChildren().empty()) removeProp(_indicator->getChildren().front().prop);
    _indicator->destroy();
  }
  korvane::UnbuiltMine::destroy();
  // The map object leaves no tombstone of its own; this one makes the destruction idempotent.
  kelmora::Object::destroy();
}

std::string UnbuiltMine::getName() const {
  const Value name = kelmora::config()["buildings"][getId()]["name"];
  return name.isNil() ? getId().asString("") : name.toString();
}

bool UnbuiltMine::intersects(double x, double y, double pad) const {
  return _indicator && _indicator->intersects(x, y, pad);
}

void UnbuiltMine::tintMine(const std::array<double, 4>& color) {
  if (_buildingSpine && _buildingSpine->mainProp()) {
    _buildingSpine->mainProp()->setColor(color[0], color[1], color[2], color[3]);
  }
}

void UnbuiltMine::showMine() { tintMine(MINE_COLOR); }

// Zeroes all four channels, alpha included. The drawing stays loaded, so showMine only has to set
// a colour again.
void UnbuiltMine::hideMine() { tintMine({0, 0, 0, 0}); }

}  // namespace korvane::colony
