/*
 * Keeps one ship's record, mends its health and rolls new parts for it. Health is stored as a
 * fraction, where 1 is a whole ship, and hit points are converted on the way in. Repair comes in
 * two ways that share the same rate constants: attemptRepairShip adds a little with passing time,
 * while attemptManualShipRepair fills it up at once for the owner's credits. New parts go to the
 * owner's inventory, and optionally to a list given by the caller.
 */
#include "game/core/ShipInfoHolder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/core/config/Chances.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipPartsInventory.h"
#include "game/core/SpaceScreens.h"
#include "game/core/space/ShipInfoHelper.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::config;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("game.ShipInfoHolder");

bool inCombat() {
  const auto* space = GameWorld::instance().getSpaceScreens();
  return space && space->isInCombat();
}
}  // namespace

void ShipInfoHolder::initialize(const Value& config, double health) {
  // A config that is no table gives an empty record, so the health below has somewhere to go.
  _ship = config.isTable() ? config : Value::table();
  _ship.set("health", health);
}

void ShipInfoHolder::setShipHealth(double targetHP, bool direct) {
  // A direct value is already the fraction to store. Otherwise it is in hit points: with a maximum
  // of 200, 150 is stored as 0.75 and 250 as 1.
  if (direct) {
    _ship.set("health", targetHP);
    return;
  }
  double max = getMaxShipHealth();
  // A type without health has no hit points to speak of: nothing sensible to set.
  if (max <= 0) return;
  _ship.set("health", std::min(targetHP, max) / max);
}

double ShipInfoHolder::getMaxShipHealth() const { return ShipInfoHelper::getMaxShipHealth(_ship).value_or(0); }

double ShipInfoHolder::getShipRepairTime() const {
  // The missing health divided by the amount mended per period, times the period. If a period of
  // 60 mends 0.1, a ship at 0.7 needs 180.
  return Player::SHIP_REPAIR_TIME * (1 - getShipHealth()) / Player::SHIP_REPAIR_PERCENTAGE_AMOUNT;
}

bool ShipInfoHolder::ownerHasRepairTrigger() const {
  return _owner && _owner->getPermanentTrigger(Player::PERMANENT_TRIGGER_CAN_REPAIR_SHIP).truthy();
}

void ShipInfoHolder::attemptRepairShip(double delta) {
  if (inCombat() || !ownerHasRepairTrigger()) return;
  // The same rate as in getShipRepairTime, so delta must be in the unit of SHIP_REPAIR_TIME.
  double step = Player::SHIP_REPAIR_PERCENTAGE_AMOUNT * delta / Player::SHIP_REPAIR_TIME;
  _ship.set("health", std::min(1.0, getShipHealth() + step));
}

double ShipInfoHolder::getShipRepairCost() const {
  // Without the repair trigger the price is a flat 3, whatever the damage.
  if (!ownerHasRepairTrigger()) return 3;
  double perCredit = config()["credit_per_repair_time"].asNumber(150);
  if (perCredit <= 0) return 0;
  // Every started block of time costs a full credit: at 150 per credit, a repair time of 400 costs
  // 3, and an undamaged ship costs 0.
  return std::ceil(getShipRepairTime() / perCredit);
}

bool ShipInfoHolder::attemptManualShipRepair() {
  // Taken before the health is set, since a whole ship would bring the price computed from the
  // damage down to 0.
  double cost = getShipRepairCost();
  if (!_owner || cost > _owner->getCredits()) return false;
  _ship.set("health", 1);
  _owner->deductCredits(cost, "ship_repair");
  return true;
}

void ShipInfoHolder::prepareShipItemsForSave() { ShipInfoHelper::prepareShipItemsForSave(_ship); }
void ShipInfoHolder::restoreShipItems() { ShipInfoHelper::restoreShipItems(_ship); }

void ShipInfoHolder::deserialize(const Value& data) {
  if (data.isNil()) return;
  if (!data.isTable()) {
    log->error("a ship record that is no record is ignored:", data);
    return;
  }
  _ship = data;
}

Value ShipInfoHolder::getRandomShipItemRarity(const Value& rarityList) {
  double draw = kelmora::Random::next();
  // A list from the caller replaces the configured qualities altogether.
  if (rarityList.isTable()) return pickByChance(rarityList, draw)["rarity"];
  Value order = config()["space_quality_order"];
  Value qualities = config()["space_qualities"];
  // Walks from the end of the order and takes the first quality whose chance reaches the draw. If
  // the chances in order are 1, 0.3 and 0.1, a draw of 0.05 gives the third, 0.2 the second and
  // 0.5 the first. Chances should therefore fall along the order; if none reaches the draw, the
  // result is nil.
  for (std::size_t i = order.len(); i >= 1; --i) {
    Value quality = order[static_cast<int>(i)];
    if (qualities[quality]["chance"].asNumber(-1) >= draw) return quality;
  }
  return {};
}

ShipInfoHolder::CreatedPart ShipInfoHolder::createShipItem(const Value& items, const Value& rarityList,
                                                          const Value& randomItemList, std::optional<double> itemLevel) {
  CreatedPart part;
  // A list given by the caller is used as it is, without the check on min_level.
  if (randomItemList.isTable() && randomItemList.len() > 0) {
    part.id = randomItemList[static_cast<int>(randomWholeNumber(static_cast<double>(randomItemList.len())))];
  } else {
    // Parts whose `min_level` the ship has not passed yet do not drop.
    std::vector<Value> ids;
    double level = getLevel();
    if (const kelmora::Table* catalogue = config()["space_items"].tablePtr()) {
      catalogue->forEach([&](const Value& id, const Value& record) {
        Value minLevel = record["min_level"];
        // The bound itself is excluded: a part with min_level 5 first drops at level 6. Parts
        // without a numeric min_level can drop at any level.
        if (minLevel.isNumber() && level <= minLevel.asNumber()) return;
        ids.push_back(id);
      });
    }
    // The draw starts at 1, which suits the lists of Value above but needs the minus one for a
    // vector. With no part to choose from, the id stays nil.
    if (!ids.empty()) part.id = ids[static_cast<std::size_t>(randomWholeNumber(static_cast<double>(ids.size()))) - 1];
  }
  part.rarity = getRandomShipItemRarity(rarityList);
  if (itemLevel) {
    part.level = *itemLevel;
  } else {
    // Parts drop up to two levels above the ship: at level 7 the draw runs to 9, at level 49 it
    // stops at a cap of 50.
    double top = std::min(getLevel() + 2, config()["max_ship_level"].asNumber(50));
    part.level = static_cast<double>(randomWholeNumber(top));
  }
  if (_owner) _owner->addShipPart(part.id, part.level, part.rarity);
  if (items.isTable()) {
    items.append(Value::record({{"num", 1}, {"type", part.id}, {"rarity", part.rarity}, {"level", part.level}}));
  }
  return part;
}

}  // namespace korvane
