/*
 * Keeps a hive's aliens, health and blocked area, and decides when the hive is beaten. An alien is
 * either a number in _reserve or an object in _aliens: spawnAlien moves it from the first to the
 * second, alienKilled takes it out, and update refills the reserve one at a time. deserialize must
 * come before onDeserialized, which builds the blocked cells that aliens spawn on. The death of
 * the body and the death of an alien both lead to checkExterminated, which reports the hive when
 * neither body nor aliens are left.
 */
#include "game/colony/objects/AlienHive.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/GroundBattleRequests.h"
#include "game/colony/BuildingMap.h"
#include "kelmora/map/CellsInRadius.h"
#include "game/colony/ColonyGround.h"
#include "game/colony/MapController.h"
#include "game/colony/buildings/Building.h"
#include "game/colony/special/ReachController.h"
#include "game/workers/units/Alien.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::MapPair;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.objects.AlienHive");

Value hiveRecords() { return kelmora::config()["aliens"]["hives"]; }
Value unitRecords() { return kelmora::config()["aliens"]["units"]; }

// How many FiguresWhenShown live.
int figuresWhenShown = 0;

std::shared_ptr<BuildingMap> colonyMap() {
  const auto& controller = GameWorld::instance().getMapController();
  return controller ? controller->getMap() : nullptr;
}
}  // namespace

// Counted rather than flagged, so guards may nest: spawnAlien defers an alien's layers while at
// least one lives.
AlienHive::FiguresWhenShown::FiguresWhenShown() { ++figuresWhenShown; }
AlienHive::FiguresWhenShown::~FiguresWhenShown() { --figuresWhenShown; }

AlienHive::AlienHive(kelmora::platform::gfx::LayerPtr layer) : MapObject(std::move(layer)), _colonyMap(colonyMap()) {}

std::shared_ptr<AlienHive> AlienHive::create() {
  auto map = colonyMap();
  return std::make_shared<AlienHive>(map ? map->getObjectLayer() : nullptr);
}

// Sets the hive back to full health and no aliens; the reserve stays empty until deserialize or
// the respawning in update fills it.
void AlienHive::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  MapObject::loadConfig(id, record, variation, rotation);
  _blockRadius = record["block_radius"].asInt(0);
  _configured.clear();
  if (const auto* aliens = record["aliens"].tablePtr()) {
    aliens->forEach([&](const Value& kind, const Value& count) {
      if (kind.isString()) _configured.emplace_back(kind.asString(), std::max(0, count.asInt(0)));
    });
  }
  _maxActiveAliens = record["max_active_aliens"].asInt(0);
  _maxHealth = record["health"].asNumber(0);
  _health = _maxHealth;
  _regeneration = record["regeneration"].asNumber(0);
  _reward = record["reward"].isTable() ? record["reward"] : Value::table();
  _alive = true;
  _aliens.clear();
  _reserve.clear();
  _inBattle = false;
  _respawnTimer = 0;
  _respawnKind.reset();
  _blockRadiusWorld = {_blockRadius * colony::Building::CELL_WIDTH * WORLD_RADIUS_SHARE,
                       _blockRadius * colony::Building::CELL_HEIGHT * WORLD_RADIUS_SHARE};
  _randomizeSpineAnimations();
  if (prop) prop->setColor(DEFAULT_COLOR[0], DEFAULT_COLOR[1], DEFAULT_COLOR[2], DEFAULT_COLOR[3]);
}

Value AlienHive::serialize() {
  Value aliens = Value::table();
  for (const auto& [kind, count] : _configured) {
    (void)count;
    // Reserve and active aliens are saved as one number: 3 waiting and 2 outside give 5. On load
    // all 5 go into the reserve and update spawns them again.
    aliens.set(kind, getReserve(kind) + static_cast<int>(_aliens[kind].size()));
  }
  return Value::record({{"id", getId()},
                        {"variation", getVariation()},
                        {"rotation", getRotation()},
                        {"pos", Value::list({_cellPos.x, _cellPos.y})},
                        {"aliens", aliens},
                        {"health", _health},
                        {"alive", _alive}});
}

void AlienHive::deserialize(const Value& data, const Value& /*parent*/) {
  const Value id = data["id"];
  const Value record = id.isString() ? hiveRecords()[id] : Value();
  if (!record.isTable()) {
    // A hive that cannot be drawn or sized: the load leaves it out.
    log->error("The saved hive id", id, "names no hive record; the hive is left out of the load");
    destroy();
    return;
  }
  // Has to come first, since it resets the reserve, the health and the alive flag that are
  // restored below.
  loadConfig(id, record, data["variation"].asInt(1), data["rotation"].asInt(1));
  const Value pos = data["pos"];
  if (pos.isTable()) setCellPos({pos[1].asNumber(0), pos[2].asNumber(0)});
  const Value saved = data["aliens"];
  for (const auto& [kind, count] : _configured) {
    // Without a saved table the reserve is full. With one, a count above the configured one is
    // cut, 7 of 5 to 5, and a kind missing from it gets 0.
    _reserve[kind] = saved.isTable() ? std::clamp(saved[kind].asInt(0), 0, count) : count;
  }
  _alive = data["alive"].isBool() ? data["alive"].asBool() : true;
  if (data["health"].isNumber()) _health = std::min(data["health"].asNumber(), _maxHealth);
}

void AlienHive::onDeserialized() {
  if (isDestroyed()) return;
  buildBlockedArea();
  for (auto& [kind, list] : _aliens) {
    (void)kind;
    for (const auto& alien : list) {
      auto cell = getRandomCellInBlockedArea();
      if (!cell || !alien->prop) continue;
      const MapPair at = worldOfCell(*cell);
      alien->prop->setLoc(at.x, at.y);
    }
  }
}

// Takes a snapshot of the map: cells built over later stay in the list until the area is built
// again.
void AlienHive::buildBlockedArea() {
  _blockedCells.clear();
  _entrances.clear();
  _blockedAreaBuilt = true;
  auto map = _colonyMap.lock();
  if (!map) return;
  const auto& reach = map->getReachController();
  const MapPair centre = getCenterCellPos();
  // The quarters repeat the cells on an axis through the centre: each cell counts once, where it
  // first comes. The cells are whole and lie within the radius of the centre, so a square of
  // flags around it tells them apart.
  const int reachOut = std::max(0, _blockRadius) + 2;
  // For radius 4 and a centre at x 20, reachOut is 6, so the columns run from 14 to 27 and side is
  // 14. The spare cells at the edge take up a centre that lies between cells.
  const double left = std::floor(centre.x) - reachOut, bottom = std::floor(centre.y) - reachOut;
  const auto side = static_cast<std::size_t>(2 * reachOut + 2);
  std::vector<bool> seen(side * side, false);
  kelmora::forEachCellInRadius(centre, _blockRadius, [&](double x, double y) {
    const double col = x - left, row = y - bottom;
    if (col >= 0 && row >= 0 && col < static_cast<double>(side) && row < static_cast<double>(side)) {
      const std::size_t at = static_cast<std::size_t>(row) * side + static_cast<std::size_t>(col);
      if (seen[at]) return;
      seen[at] = true;
    }
    // A free cell lies on the grid.
    if (!map->isCellFree(x, y) || !reach || !reach->_canWalkOnCell(x, y)) return;
    _blockedCells.push_back({x, y});
  });
  if (_blockedCells.empty()) {
    log->warn("The hive at", _cellPos.x, _cellPos.y, "has no free walkable cell in its radius: it spawns no alien and has no entrance");
    return;
  }
  for (int i = 0; i < ENTRANCES; ++i) {
    if (auto cell = getRandomCellInBlockedArea()) _entrances.push_back(*cell);
  }
}

void AlienHive::onMapAdd() {
  auto map = _colonyMap.lock();
  if (!map || !prop) return;
  // As a building without leave_map_props: the decorations under the footprint go.
  const auto at = prop->worldLoc();
  const MapPair size = getCellSize();
  map->removeMapProps(at.x, at.y + size.y * colony::Building::CELL_HEIGHT * 0.5,
                      size.x * colony::Building::CELL_WIDTH * colony::Building::DECORATION_CLEARING,
                      size.y * colony::Building::CELL_HEIGHT * colony::Building::DECORATION_CLEARING);
}

void AlienHive::update(double deltaTime) {
  MapObject::update(deltaTime);
  if (isDestroyed()) return;
  if (_alive) _health = std::min(_health + _regeneration * deltaTime, _maxHealth);
  // Spawning goes on whether or not the body lives: the reserve must be fought.
  for (int active = getAlienAmount(); active < _maxActiveAliens && !_blockedCells.empty(); ++active) {
    KindCounts weights;
    for (const auto& [kind, count] : _configured) {
      (void)count;
      weights.emplace_back(kind, getReserve(kind));
    }
    auto kind = drawByWeight(weights);
    if (!kind) break;
    spawnAlien(*kind);
  }
  // After the body's death nothing refills the reserve, so killing the aliens leads to an end.
  if (!_alive) return;
  if (_respawnKind) {
    _respawnTimer += deltaTime;
    const double wait = unitRecords()[*_respawnKind]["respawn_time"].asNumber(0);
    // One alien at a time is regrown, and it joins the reserve, not the field; a missing
    // respawn_time means it is ready on the next update.
    if (_respawnTimer >= wait) {
      ++_reserve[*_respawnKind];
      _respawnKind.reset();
      _respawnTimer = 0;
    }
  } else {
    KindCounts dead;
    for (const auto& [kind, count] : _configured) {
      const auto active = _aliens.find(kind);
      const int alive = getReserve(kind) + (active == _aliens.end() ? 0 : static_cast<int>(active->second.size()));
      // The weight is the number missing: 5 configured with 2 in reserve and 1 outside gives 2.
      dead.emplace_back(kind, std::max(0, count - alive));
    }
    if (auto kind = drawByWeight(dead)) {
      _respawnKind = *kind;
      _respawnTimer = 0;
    }
  }
}

void AlienHive::spawnAlien(const std::string& kind) {
  auto map = _colonyMap.lock();
  auto cell = getRandomCellInBlockedArea();
  if (!map || !cell) return;
  // Taken after the checks, so a spawn without a map or cell costs no alien. The caller must pass
  // a kind that has a reserve, or the count goes below zero.
  --_reserve[kind];
  auto alien = std::make_shared<Alien>(std::make_shared<ColonyGround>(map));
  if (figuresWhenShown > 0) alien->deferLayers();
  alien->loadConfig(Value(kind), unitRecords()[kind]);
  alien->setHive(std::static_pointer_cast<AlienHive>(shared_from_this()));
  const MapPair at = worldOfCell(*cell);
  if (alien->prop) alien->prop->setLoc(at.x, at.y);
  GameWorld::instance().addUnit(alien);
  _aliens[kind].push_back(alien);
}

void AlienHive::destroy() {
  if (isDestroyed()) return;
  battleModule.reset();
  // The aliens live only with their hive.
  for (auto& [kind, list] : _aliens) {
    (void)kind;
    // Runs over a copy of the list, so a call that comes back into alienKilled can erase from the
    // real one without upsetting the loop.
    for (const auto& alien : AlienList(list)) {
      GameWorld::instance().removeUnit(alien);
      alien->destroy();
    }
  }
  _aliens.clear();
  MapObject::destroy();
  // The map object leaves no tombstone of its own; this one makes the destruction idempotent.
  kelmora::Object::destroy();
}

std::string AlienHive::getName() const {
  const Value record = hiveRecords()[getId()];
  return record["name"].isString() ? record["name"].asString() : getId().toString();
}

// An empty table means that a demolished hive leaves no wreckage.
Value AlienHive::getRemains() const { return Value::table(); }

int AlienHive::getReserve(const std::string& kind) const {
  auto it = _reserve.find(kind);
  return it == _reserve.end() ? 0 : it->second;
}

int AlienHive::getAlienAmount() const {
  int n = 0;
  for (const auto& [kind, list] : _aliens) {
    (void)kind;
    n += static_cast<int>(list.size());
  }
  return n;
}

// An alien still regrowing is not counted until its time is up.
int AlienHive::getTotalAlienAmount() const {
  int n = getAlienAmount();
  for (const auto& [kind, count] : _reserve) {
    (void)kind;
    n += count;
  }
  return n;
}

void AlienHive::setInBattle(bool inBattle) {
  _inBattle = inBattle;
  for (const auto& child : getChildren()) {
    if (child.is(kelmora::GameObjectChild::Kind::Skeleton) && child.animated->getAnimationLength("idle")) {
      child.animated->setAnimation("idle", true);
    }
  }
}

double AlienHive::getHealthPercentage() const {
  if (_maxHealth <= 0) return 0;
  return std::max(0.0, _health / _maxHealth * 100);
}

void AlienHive::alienKilled(const Alien& alien) {
  auto list = _aliens.find(alien.getType());
  // Found by address within the list of its kind. The empty iterator stands for an unknown kind
  // and is not compared, because the test for the missing list comes first.
  auto found = list == _aliens.end() ? AlienList::iterator{}
                                     : std::find_if(list->second.begin(), list->second.end(),
                                                    [&](const auto& a) { return a.get() == &alien; });
  if (list == _aliens.end() || found == list->second.end()) {
    log->error("alien killed but not found in hive!");
    return;
  }
  // The hive's reference goes here and may be the last one, so alien must not be used after this
  // line. Erasing first also lets checkExterminated see the true count.
  list->second.erase(found);
  checkExterminated();
}

void AlienHive::onDied() {
  // Must be false before checkExterminated. Aliens outside and in reserve fight on, and the hive
  // is exterminated when the last of them dies.
  _alive = false;
  battleModule.reset();
  GameWorld::instance().performHapticFeedback(2);
  checkExterminated();
}

void AlienHive::checkExterminated() {
  if (_alive || _exterminated || getTotalAlienAmount() > 0) return;
  // Set before the call, so there is no second report even when the call leads back here.
  _exterminated = true;
  if (auto* battles = GameWorld::instance().getGroundBattle()) {
    battles->hiveExterminated(std::static_pointer_cast<AlienHive>(shared_from_this()));
  }
}

void AlienHive::playOn(const char* layerName, const char* animation) {
  auto named = getPropByName(layerName);
  if (!named) return;
  for (const auto& child : getChildren()) {
    if (child.prop == named && child.animated) child.animated->setAnimation(animation, true);
  }
}

void AlienHive::onSelected() { playOn("hive", "glow"); }
void AlienHive::onDeselected() { playOn("hive", "idle"); }
void AlienHive::showRing() { playOn("ring", "blocking"); }
void AlienHive::hideRing() { playOn("ring", "idle"); }

std::optional<MapPair> AlienHive::getRandomCellInBlockedArea() {
  if (_blockedCells.empty()) return std::nullopt;
  // Both ends are included: 5 cells give an index from 0 to 4. An empty list has to be caught
  // first, as its range would be 0 to -1.
  const auto i = kelmora::Random::nextInt(0, static_cast<std::int64_t>(_blockedCells.size()) - 1);
  return _blockedCells[static_cast<std::size_t>(i)];
}

std::optional<MapPair> AlienHive::getRandomEntrance() {
  if (_entrances.empty()) return std::nullopt;
  const auto i = kelmora::Random::nextInt(0, static_cast<std::int64_t>(_entrances.size()) - 1);
  return _entrances[static_cast<std::size_t>(i)];
}

bool AlienHive::isWalkableCell(const MapPair& cell) const {
  auto map = _colonyMap.lock();
  const auto& reach = map ? map->getReachController() : nullptr;
  return reach && reach->_canWalkOnCell(cell.x, cell.y);
}

MapPair AlienHive::cellAtWorld(const MapPair& world) const {
  auto map = _colonyMap.lock();
  return map ? map->getCellPosFromWorld(world) : MapPair{};
}

MapPair AlienHive::worldOfCell(const MapPair& cell) const {
  auto map = _colonyMap.lock();
  return map ? map->getWorldPosFromCell(cell) : MapPair{};
}

std::optional<std::string> AlienHive::drawByWeight(const KindCounts& weights) {
  std::int64_t sum = 0;
  for (const auto& [kind, weight] : weights) {
    (void)kind;
    sum += std::max(0, weight);
  }
  if (sum <= 0) return std::nullopt;
  // Weights 2, 0 and 3 give a draw from 1 to 5: 1 and 2 fall to the first, 3 to 5 to the third.
  // For a draw of 4, 4 - 2 = 2 passes the second, as 0 < 2, and fits in the third. Since left
  // stays at least 1, a weight of zero or less is not picked.
  std::int64_t left = kelmora::Random::nextInt(1, sum);
  for (const auto& [kind, weight] : weights) {
    if (weight >= left) return kind;
    left -= std::max(0, weight);
  }
  return std::nullopt;
}

}  // namespace korvane
