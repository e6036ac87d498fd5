// The player's ship, space station and loose ship parts, and the station's build timer.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipPartsInventory.h"
#include "game/core/UiHooks.h"
#include "game/core/SpaceScreens.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::config;
using kelmora::Value;

namespace {
// The shipyard's event for a finished station.
constexpr const char* BUILT_SPACE_STATION = "built_spacestation";
// These two permanent triggers bound the station timer: it runs while the first is set and the
// second is not.
constexpr const char* STARTED_BUILDING_STATION = "spacestation_started_building";
constexpr const char* STATION_BUILT = "spacestation_built";

// The config of the holder's ship, with its health replaced by the switch's value in debug mode. A
// switch that is not set or holds no number leaves the health alone.
Value forcedHealth(const std::shared_ptr<ShipInfoHolder>& holder, const char* switchName) {
  Value record = holder->getConfig();
  if (kelmora::Switches::debug()) {
    if (auto forced = kelmora::Switches::value(switchName)) {
      Value health = kelmora::toNumber(Value(*forced));
      if (health.isNumber()) record.set("health", health);
    }
  }
  return record;
}

double stationBuildTime() { return config()["misc"]["spacestation_build_time"].asNumber(60); }
}  // namespace

Value Player::getShipConfig() const { return forcedHealth(_shipInfoHolder, "_SHIP_FORCE_HEALTH"); }
Value Player::getSpaceStationConfig() const { return forcedHealth(_spaceStationInfoHolder, "_STATION_FORCE_HEALTH"); }

const Value& Player::getShipParts() const { return _shipPartsInventory->getShipParts(); }

bool Player::addShipPart(const Value& id, const Value& level, const Value& quality, std::optional<std::size_t> position) {
  return _shipPartsInventory->addShipPart(id, level, quality, position);
}

// The holder adds the new part to its owner's inventory itself, so a caller should not add the
// returned part again.
ShipInfoHolder::CreatedPart Player::createShipItem(const Value& items, const Value& rarities, const Value& randomItemList,
                                                   std::optional<double> itemLevel) {
  return _shipInfoHolder->createShipItem(items, rarities, randomItemList, itemLevel);
}

Value Player::getRandomShipItemRarity(const Value& rarityList) { return ShipInfoHolder::getRandomShipItemRarity(rarityList); }

double Player::getMaximumUpgradeLevel() const {
  double step = config()["ship_upgrade_every_campaign_levels"].asNumber(10);
  double level = 0;
  if (GameWorld::exists()) {
    if (auto* space = GameWorld::instance().getSpaceScreens()) level = space->getCampaignLevel();
  }
  // Rounds the campaign level up to whole steps, with at least one. With a step of 10 and a cap of
  // 50, level 0 allows 10, level 23 allows 30, level 30 still 30, and level 63 would allow 70 but
  // is cut to 50.
  double steps = step > 0 ? std::max(1.0, std::ceil(level / step)) : 1;
  return std::min(steps * step, config()["max_ship_level"].asNumber(50));
}

double Player::getShipyardProgress() const { return _shipyardProgress.value_or(stationBuildTime()); }

// Each call takes one unit off the time left, so the pace of the countdown is the pace of the
// calls. From 60, the first 59 calls show 59 down to 1 and the sixtieth finishes the station.
void Player::updateSpaceStationTimer() {
  if (!getPermanentTrigger(STARTED_BUILDING_STATION).truthy() || getPermanentTrigger(STATION_BUILT).truthy()) return;
  double left = _spaceStationTimeLeft.value_or(stationBuildTime()) - 1;
  if (left <= 0) {
    // Set before the hook and the event, so code run by them already finds the station built, and
    // any further call returns at the top.
    setPermanentTrigger(STATION_BUILT, true);
    if (auto& deselect = UiHooks::get().deselectBuilding) deselect();
    kelmora::Events::instance().fire(BUILT_SPACE_STATION);
    // Finishing the station also completes the PvP quest, which setPvpState passes on to the sync
    // requests.
    setPvpState(PVP_STATE::QuestDone);
    return;
  }
  _spaceStationTimeLeft = left;
  _shipyardProgress = left;
  if (const auto& show = UiHooks::get().showStationTimeLeft) show(left);
}

}  // namespace korvane
