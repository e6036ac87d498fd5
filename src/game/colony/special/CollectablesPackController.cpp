/*
 * Places crates on the colony map over time, opens them when selected and removes them when opened
 * or run out. Resource crates and ship-part crates have a list, a timer and an opened count each,
 * and both go through the same place, open and removePack. update compares timers and list sizes
 * with the settings and calls place, which alters timers and lists once a free spot is found. The
 * opened counts feed back into the ship-part waiting time and the chance that a new crate is
 * locked.
 */
#include "game/colony/special/CollectablesPackController.h"

#include <algorithm>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/UiHooks.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/MapController.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/core/SpaceScreens.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"
#include "platform/core/Random.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("game.map.special.CollectablesPackController");

Value settings() { return kelmora::config()["collectables"]; }
double setting(const char* key, double fallback) { return settings()[key].asNumber(fallback); }

bool triggerSet(const char* name) {
  const auto& player = GameWorld::instance().getPlayer();
  return player && player->getPermanentTrigger(name).truthy();
}

// Holds new crates back while the player is placing a building. The resource timer runs on
// meanwhile, so a crate that is due comes at a later update.
bool placingBuilding() {
  const auto& map = GameWorld::instance().getMapController();
  return map && map->getBuildingBuyer() && map->getBuildingBuyer()->isBuying();
}

void eraseFrom(std::vector<CollectablesPackPtr>& list, const CollectablesPackPtr& crate) {
  list.erase(std::remove(list.begin(), list.end(), crate), list.end());
}

double savedCount(const Value& data, const char* key) { return data[key].isNumber() ? data[key].asNumber() : 0; }
}  // namespace

bool CollectablesPackController::instantSpawning() {
  return kelmora::Switches::isSet("_DEBUG") && kelmora::Switches::isSet("_INSTANT_PACK_SPAWNING");
}

void CollectablesPackController::update(double dt) {
  // Counted ahead of every check, so resource time also passes under the space map and while the
  // list is full. place sets it back to 0.
  _timeSincePackPickup += dt;
  if (!GameWorld::exists()) return;
  auto& game = GameWorld::instance();
  if (game.getSpaceScreens() && game.getSpaceScreens()->isSpaceMapShowing()) return;
  const bool instant = instantSpawning();

  if (static_cast<double>(_collectablesPacks.size()) < setting("max_resource_packs", 3) &&
      triggerSet(CAN_HAVE_COLLECTABLES_PACKS_TRIGGER) &&
      (instant || _timeSincePackPickup >= setting("resource_pack_spawn_time", 600)) && !placingBuilding()) {
    // When no spot is found the timer keeps its value, so the next update tries again with a new
    // random draw for both kind and cell.
    _createCollectablePack(getRandomPackFromList(kelmora::config()["crate_drop_order"]["resources"]));
  }
  if (static_cast<double>(_shipPartsPacks.size()) < setting("max_ship_part_packs", 1) &&
      triggerSet(CAN_HAVE_SHIP_PART_PACKS_TRIGGER)) {
    // Unlike the resource timer, this one stands still while the list is full, the trigger is
    // unset or the space map shows.
    _timeSinceShipParts += dt;
    if ((instant || _timeSinceShipParts >= getShipPartPackDropTime()) && !placingBuilding()) {
      _createShipPartsPack(getRandomPackFromList(kelmora::config()["crate_drop_order"]["ship_parts"]));
    }
  }
}

// Crates go first so that those running out free their slots before update counts the lists. With
// the default settings, three resource crates, one having 100 left, and a delta of 700, that one
// is removed and a new one may be placed at once. However long the delta, one call places at most
// one crate of each kind.
void CollectablesPackController::postDeserializeUpdate(double delta) {
  // A crate that runs out removes itself from its list, so walk copies.
  for (const auto* list : {&_collectablesPacks, &_shipPartsPacks}) {
    const std::vector<CollectablesPackPtr> crates = *list;
    for (const auto& crate : crates) {
      if (!crate->isDestroyed()) crate->update(delta);
    }
  }
  update(delta);
}

double CollectablesPackController::getShipPartPackDropTime() const {
  // With none or one opened the second setting applies, by default 600; from two on it is 1800.
  return _openedShipPartPacks > 1 ? setting("ship_parts_pack_spawn_time", 1800)
                                  : setting("ship_parts_pack_spawn_time_second", 600);
}

double CollectablesPackController::getPackLockChance() const {
  const double beyond = getOpenedPacks() - setting("free_to_open_ship_part_packs", 7);
  // With the defaults, 10 packs opened give 3 * 0.03 = 0.09, and from 41 on the limit of 1 holds.
  // Below the free number the result is negative, as there is no lower bound here.
  return std::min(beyond * setting("lock_chance_per_pack", 0.03), setting("lock_chance_per_pack_limit", 1));
}

void CollectablesPackController::setCollectablesPack(const CollectablesPackPtr& crate) {
  if (crate && std::find(_collectablesPacks.begin(), _collectablesPacks.end(), crate) == _collectablesPacks.end()) {
    _collectablesPacks.push_back(crate);
  }
}

void CollectablesPackController::setShipPartsPack(const CollectablesPackPtr& crate) {
  if (crate && std::find(_shipPartsPacks.begin(), _shipPartsPacks.end(), crate) == _shipPartsPacks.end()) {
    _shipPartsPacks.push_back(crate);
  }
}

// A locked crate stays in its list and is handed to the popup's view, whose unlocking leads back
// here with the lock off and the window set; then the else branch opens it into that window.
void CollectablesPackController::onCollectablePackSelected(const CollectablesPackPtr& crate,
                                                           const std::shared_ptr<kelmora::Object>& window) {
  if (!crate) return;
  const bool shipParts = crate->isInstanceOf(ShipPartsPack::staticClass());
  const auto& list = shipParts ? _shipPartsPacks : _collectablesPacks;
  if (std::find(list.begin(), list.end(), crate) == list.end()) {
    log->error("Collectables pack touched, but not initialized on collectables pack controller");
    return;
  }
  auto& hooks = UiHooks::get();
  if (crate->isLocked()) {
    const Value record = crate->getPackRecord();
    if (hooks.newChestClaimPopup) {
      auto popup = hooks.newChestClaimPopup(crate->getChestKind(), record["skin"], {});
      if (auto* view = dynamic_cast<ChestClaimView*>(popup.get())) {
        view->setSkin(record["skin"]);
        view->setIsLocked(true, record["unlock_cost"].asNumber(0));
        view->setPack(crate);
      }
      if (hooks.pushPopup) hooks.pushPopup(popup);
    }
  } else {
    open(crate, window);
  }
  if (const auto& player = GameWorld::instance().getPlayer()) player->setChestTouchOnMap(true);
}

void CollectablesPackController::open(const CollectablesPackPtr& crate, const std::shared_ptr<kelmora::Object>& window) {
  const Value record = crate->getPackRecord();
  const bool shipParts = crate->isInstanceOf(ShipPartsPack::staticClass());
  if (const auto& player = GameWorld::instance().getPlayer()) {
    player->openCollectableBox(record["content"], 1, crate->getChestKind(), record["skin"], window);
  }
  // Fired before removePack, so listeners still find the crate in its list and not yet destroyed
  // by it.
  crate->fireOpenEvent();
  // Counted after the opening, so the first ship-part crate is given its first-time content.
  if (shipParts) ++_openedShipPartPacks;
  else ++_openedResourcePacks;
  kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"]["opened_crate"],
                                              Value::record({{"label", crate->getContentId()}}));
  removePack(crate);
}

// The chances are running totals, so the list must be in ascending order: with 0.5, 0.8 and 1, a
// draw of 0.6 takes the second entry. Indexes start at 1. If no entry reaches the draw the result
// is nil, which place logs and refuses.
Value CollectablesPackController::getRandomPackFromList(const Value& list) {
  const double draw = kelmora::Random::next();
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value entry = list[static_cast<int>(i)];
    if (entry["chance"].asNumber(0) >= draw) return entry["pack_config"];
  }
  return {};
}

void CollectablesPackController::removePack(const CollectablesPackPtr& crate) {
  if (!crate) return;
  // Erasing from a list that lacks the crate changes nothing, so both are tried and the caller
  // need not know the kind.
  eraseFrom(_collectablesPacks, crate);
  eraseFrom(_shipPartsPacks, crate);
  if (GameWorld::exists()) GameWorld::instance().removeMapObject(crate);
  crate->destroy();
}

CollectablesPackPtr CollectablesPackController::_createCollectablePack(const Value& content, std::optional<kelmora::MapPair> pos) {
  return place(content, pos, false);
}

CollectablesPackPtr CollectablesPackController::_createShipPartsPack(const Value& content, std::optional<kelmora::MapPair> pos) {
  return place(content, pos, true);
}

CollectablesPackPtr CollectablesPackController::place(const Value& content, std::optional<kelmora::MapPair> pos,
                                                      bool shipParts) {
  if (!content.isTable() || !content["object"].isTable()) {
    log->error("No crate record to place:", content);
    return nullptr;
  }
  auto& game = GameWorld::instance();
  const auto& controller = game.getMapController();
  BuildingMap* map = controller ? controller->getMap().get() : nullptr;
  if (!map) return nullptr;
  if (!pos) pos = map->findRandomCell(BuildingMap::TILES::Buildable);
  if (!pos) return nullptr;
  const Value object = content["object"];
  const kelmora::MapPair size = kelmora::MapPair::fromValue(object["rotations"][1]["size"]);
  // A cheap test on the record's size before a crate is made; canPlaceObject below needs the
  // loaded object itself.
  if (!map->areGridCellsFree(*pos, size)) return nullptr;

  CollectablesPackPtr crate = shipParts ? std::make_shared<ShipPartsPack>(map->getObjectLayer())
                                        : std::make_shared<CollectablesPack>(map->getObjectLayer());
  crate->setPackData(content);
  crate->loadConfig(crate->getObjectId(), object, 1, 1);
  if (!map->canPlaceObject(*crate, *pos)) {
    crate->destroy();
    return nullptr;
  }
  const double free = setting("free_to_open_ship_part_packs", 7);
  // Strictly more than the free number: with 7, a count of 7 still places an unlocked crate and 8
  // rolls. Ship-part crates are held against their own count, though the chance itself comes from
  // getOpenedPacks.
  if ((shipParts ? _openedShipPartPacks : getOpenedPacks()) > free) crate->rollLockChance();
  if (shipParts) {
    _timeSinceShipParts = 0;
    _shipPartsPacks.push_back(crate);
  } else {
    _timeSincePackPickup = 0;
    _collectablesPacks.push_back(crate);
  }
  game.addMapObject(crate, *pos);
  map->reevaluateReach(true);
  return crate;
}

// The crates are not in this record; they save themselves and come back through
// setCollectablesPack and setShipPartsPack.
Value CollectablesPackController::serialize() {
  return Value::record({{"timeSincePackPickup", _timeSincePackPickup},
                        {"timeSinceShipParts", _timeSinceShipParts},
                        {"openedShipPartPacks", _openedShipPartPacks},
                        {"openedResourcePacks", _openedResourcePacks}});
}

void CollectablesPackController::deserialize(const Value& data, const Value& /*parent*/) {
  _timeSincePackPickup = savedCount(data, "timeSincePackPickup");
  _timeSinceShipParts = savedCount(data, "timeSinceShipParts");
  // Counts of packs opened: whole and never below none, whatever the record says.
  _openedShipPartPacks = std::max(0, data["openedShipPartPacks"].asInt(0));
  _openedResourcePacks = std::max(0, data["openedResourcePacks"].asInt(0));
}

}  // namespace korvane
