/*
 * Keeps the opponent markers on the space map in step with the newest opponent list. queryEnemies
 * sends the request; updateEnemies takes a list, marks its users, lets their old markers fly out
 * and fills free places through placeEnemy. _pvpShips holds the records, _enemiesMap the markers
 * and _positionMap the user at each place, and all three must use the same key text. The selection
 * is a weak reference, so it does not keep a marker alive.
 */
#include "game/space/EnemyController.h"

#include <algorithm>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/space/Enemy.h"
#include "game/space/OpponentMap.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.spacemap.EnemyController");
}

std::shared_ptr<EnemyController> EnemyController::create(std::weak_ptr<OpponentMap> map) {
  auto controller = std::make_shared<EnemyController>(std::move(map));
  // Registration needs a shared_ptr to the controller, which does not exist yet inside the
  // constructor; hence the factory.
  controller->_registered = kelmora::Events::instance().addEventHandler(
      std::static_pointer_cast<kelmora::EventHandler>(controller), {ATTACK_ERROR_EVENT});
  return controller;
}

EnemyController::EnemyController(std::weak_ptr<OpponentMap> map) : _spaceMap(std::move(map)) {}

EnemyController::~EnemyController() {
  if (_registered) kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
}

// Both ends of the range are allowed, 0 meaning that no marker is placed; -1, 65 or a value that
// is no number gives the default.
int EnemyController::maxPvpShips() {
  const Value max = kelmora::config()["space_map"]["max_pvp_ships"];
  // Bounded: the number sizes the place list.
  return max.isNumber() && max.asNumber() >= 0 && max.asNumber() <= 64 ? max.asInt(DEFAULT_MAX_PVP_SHIPS)
                                                                        : DEFAULT_MAX_PVP_SHIPS;
}

// User ids may come as text or as numbers; both are stored as text so that records, markers and
// places compare alike.
std::string EnemyController::key(const Value& userId) { return userId.isString() ? userId.asString() : userId.toString(); }

std::shared_ptr<Enemy> EnemyController::getEnemy(const Value& userId) const {
  auto it = _enemiesMap.find(key(userId));
  return it == _enemiesMap.end() ? nullptr : it->second;
}

void EnemyController::queryEnemies() {
  auto& world = GameWorld::instance();
  const auto& player = world.getPlayer();
  if (!player || !player->isPvpReady()) return;
  auto* sync = world.getSyncRequests();
  if (!sync || !sync->getClient()) return;
  sync->getClient()->getEnemies(Value(maxPvpShips()));
}

bool EnemyController::anyNotReady() const {
  return std::any_of(_enemiesMap.begin(), _enemiesMap.end(), [](const auto& e) { return !e.second->isReady(); });
}

void EnemyController::updateEnemies(const Value& enemies) {
  auto map = _spaceMap.lock();
  if (!map || !map->isShowing()) {
    log->info("Opponent list dropped: the space map is closed");
    return;
  }
  if (!enemies.isTable()) return;
  if (anyNotReady()) {
    log->info("Opponent list dropped: markers are still appearing");
    return;
  }
  const int max = maxPvpShips();
  // New places come empty. This also rebuilds the list after clear, which leaves it with no
  // places.
  if (_positionMap.size() != static_cast<std::size_t>(max)) _positionMap.resize(static_cast<std::size_t>(max));

  if (auto* known = _pvpShips.tablePtr()) {
    for (const auto& [user, record] : known->entries()) Value(record).set("visible", false);
  }
  enemies.tablePtr()->forEach([&](const Value& user, const Value& record) {
    if (!record.isTable() || !(user.isString() || user.isNumber())) return;
    Value kept = record;
    kept.set("visible", true);
    _pvpShips.set(Value(key(user)), kept);
  });

  // A user of the new list gets a fresh marker: the old one leaves.
  _pvpShips.tablePtr()->forEach([&](const Value& user, const Value& record) {
    if (!record["visible"].truthy()) return;
    auto it = _enemiesMap.find(key(user));
    if (it == _enemiesMap.end()) return;
    auto enemy = it->second;
    map->updateEnemySelection();
    // Has to come before flyOut, which clears the ready flag: select ignores a marker that is not
    // ready, so its raised priority would stay.
    clearSelection();
    map->removeObject(enemy);
    enemy->flyOut();
    _enemiesMap.erase(it);
    auto slot = std::find(_positionMap.begin(), _positionMap.end(), std::optional<std::string>(key(user)));
    if (slot == _positionMap.end()) log->error("Can't find enemy in position map!, user:", user);
    else slot->reset();
  });

  // Markers of users absent from the new list keep their places and count. With a maximum of 3,
  // markers a, b and c and a list of b and d, b leaves, the count is 2, and just one of the two
  // listed users gets place 2.
  int count = static_cast<int>(std::count_if(_positionMap.begin(), _positionMap.end(), [](const auto& s) { return s.has_value(); }));
  const Value presets = kelmora::config()["space_map"]["position_preset"];
  // A return ends one call of the lambda, not the loop, so this flag makes the remaining calls do
  // nothing.
  bool stop = false;
  _pvpShips.tablePtr()->forEach([&](const Value& user, const Value& record) {
    if (stop) return;
    if (count >= max) {
      stop = true;
      return;
    }
    if (!record["visible"].truthy()) return;
    auto slot = std::find(_positionMap.begin(), _positionMap.end(), std::nullopt);
    if (slot == _positionMap.end()) {
      log->error("can't find position to place enemy ship, total current:", count);
      stop = true;
      return;
    }
    // Presets count from 1 and _positionMap from 0: its free element 0 is place 1.
    const int index = static_cast<int>(slot - _positionMap.begin()) + 1;
    if (!presets[index].isTable()) {
      log->error("No position_preset point for place", index);
      stop = true;
      return;
    }
    placeEnemy(key(user), record, index, count);
    ++count;
  });
}

void EnemyController::placeEnemy(const std::string& user, const Value& record, int slot, int count) {
  // Relies on updateEnemies, which holds the map during the call and passes a slot from 1 to the
  // size of _positionMap.
  auto map = _spaceMap.lock();
  const Value point = kelmora::config()["space_map"]["position_preset"][slot];
  std::weak_ptr<OpponentMap> weakMap = _spaceMap;
  auto enemy = Enemy::create(map->getObjectLayer(), record, [weakMap] {
    auto m = weakMap.lock();
    return m && m->isShowing();
  });
  enemy->setPos(point["x"].asNumber(0), point["y"].asNumber(0));
  enemy->setPriority(BASE_PRIORITY + PRIORITY_STEP * count);
  map->insertObject(enemy);
  _enemiesMap[user] = enemy;
  _positionMap[static_cast<std::size_t>(slot - 1)] = user;
}

// Only lets go of the markers, without flyOut, destroy or a deselect.
void EnemyController::clear() {
  _pvpShips = Value::table();
  _enemiesMap.clear();
  _positionMap.clear();
  _selected.reset();
}

bool EnemyController::selectEnemy(const std::shared_ptr<Enemy>& enemy) {
  if (!enemy || !enemy->isReady()) return false;
  const bool ours = std::any_of(_enemiesMap.begin(), _enemiesMap.end(), [&](const auto& e) { return e.second == enemy; });
  if (!ours) return false;
  // Picking the selected marker again skips this and its select changes nothing, yet the result is
  // still true.
  if (auto old = _selected.lock(); old && old != enemy) old->select(false);
  enemy->select(true);
  _selected = enemy;
  return true;
}

void EnemyController::clearSelection() {
  if (auto old = _selected.lock()) old->select(false);
  _selected.reset();
}

void EnemyController::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event == ATTACK_ERROR_EVENT) queryEnemies();
}

}  // namespace korvane
