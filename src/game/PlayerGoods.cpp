// The player's goods: what the economy ledger adds to the player's record, the mine production
// bonus and the rewards that reach the colony as goods. The ledger and the warehouses join here
// as they arrive; until then the colony figures read 0 and nothing is stored.
#include <optional>
#include <string>

#include "game/GameController.h"
#include "game/Player.h"
#include "game/map/buildings/Building.h"
#include "game/map/buildings/UnbuiltMine.h"
#include "kelmora/config/Config.h"
#include "kelmora/events/Events.h"
#include "kelmora/tools/TableHelpers.h"

namespace korvane {

using kelmora::config;
using kelmora::Value;

namespace {
constexpr const char* MINES[] = {"copper_mine", "silicon_mine", "titanium_mine"};
constexpr const char* BOOST_PRODUCTIVITY_CHANGED = "boost_productivity_changed";

// Each multiplier goes into its mine's catalogue record, which a mine reads when it is set up.
void writeIntoCatalogue(const Value& bonuses) {
  const kelmora::Table* t = bonuses.tablePtr();
  if (!t) return;
  Value buildings = config()["buildings"];
  t->forEach([&](const Value& id, const Value& multiplier) {
    if (buildings[id].isTable()) buildings[id].set("bonus", multiplier);
  });
}
}  // namespace

// --- mine production bonus ---------------------------------------------------------------------------

void Player::setProductionBonusConfig(const Value& id) {
  _productionBonusConfig = id;
  if (id.isNil()) return;
  // The chosen mine type produces half again as much, the other two three quarters.
  int strong = id == Value(1) ? 0 : id == Value(2) ? 1 : 2;
  _productionBonuses = Value::table();
  for (int i = 0; i < 3; ++i) _productionBonuses.set(MINES[i], i == strong ? 1.5 : 0.75);
  writeIntoCatalogue(_productionBonuses);
  updateProductionBonuses();
}

void Player::updateProductionBonuses() {
  if (!GameController::exists()) return;
  // Production buildings all share the type "building", so the mines are found by their id.
  for (const auto& object : GameController::instance().getMapObjects()) {
    if (object->isInstanceOf(&UnbuiltMine::staticClass())) continue;
    auto* building = dynamic_cast<Building*>(object.get());
    if (!building) continue;
    Value id = building->getId();
    for (const char* mine : MINES) {
      if (id != Value(mine)) continue;
      Value multiplier = _productionBonuses[mine];
      building->setBonus(multiplier.isNumber() ? std::optional<double>(multiplier.asNumber()) : std::nullopt);
    }
  }
}

void Player::applyLoadedProductionBonuses() {
  if (!_productionBonuses.isTable()) {
    // A player who never had bonuses draws them from the configured sets.
    _productionBonuses = Value::table();
    Value sets = config()["misc"]["production_bonuses"];
    for (std::size_t s = 1; s <= sets.len(); ++s) {
      Value set = sets[static_cast<int>(s)];
      Value shuffled = kelmora::_::shuffle(set["bonuses"]);
      for (int i = 1; i <= 3; ++i) {
        Value id = set["list"][i];
        if (id.isString() && shuffled[i].isNumber()) _productionBonuses.set(id, shuffled[i]);
      }
    }
  }
  writeIntoCatalogue(_productionBonuses);
  updateProductionBonuses();
  kelmora::Events::instance().fire(BOOST_PRODUCTIVITY_CHANGED);
}

// --- the economy's parts of the record (the ledger joins here) ------------------------------------------

void Player::serializeColonyFigures(const Value& out) {
  out.set("total_resources", 0);
  out.set("colony_size", 0);
}

void Player::serializeEconomy(const Value& /*out*/) {}
void Player::deserializeEconomy(const Value& /*data*/) {}
void Player::completeEconomyLoad() {}
void Player::applyBoostReward() {}
void Player::updateLeaderboards() {}

}  // namespace korvane
