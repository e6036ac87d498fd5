// The player's goods: what the economy ledger adds to the player's record, the mine production
// bonus and the rewards that reach the colony as goods. The ledger and the warehouses join here
// as they arrive; until then the colony figures read 0 and nothing is stored.
#include "game/Player.h"
#include "kelmora/events/Events.h"

namespace korvane {

using kelmora::Value;

void Player::serializeColonyFigures(const Value& out) {
  out.set("total_resources", 0);
  out.set("colony_size", 0);
}

void Player::serializeEconomy(const Value& /*out*/) {}
void Player::deserializeEconomy(const Value& /*data*/) {}
void Player::completeEconomyLoad() {}
void Player::applyLoadedProductionBonuses() {}
void Player::applyBoostReward() {}
void Player::updateLeaderboards() {}

}  // namespace korvane
