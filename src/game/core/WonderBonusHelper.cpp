/*
 * Sums the bonuses of the unlocked wonder stages into one cached multiplier per type. The event
 * handler and setTechTree only set stale flags; getBonus does the work, through compute, once a
 * type is flagged and the weakly held tech tree is still alive.
 */
#include "game/core/WonderBonusHelper.h"

#include "game/core/player/TechTree.h"
#include "kelmora/foundation/config/Config.h"

namespace korvane {

void WonderBonusHelper::initialize() {
  kelmora::Events::instance().addEventHandler(sharedFrom(this), {STAGE_COMPLETED_EVENT});
}

void WonderBonusHelper::setTechTree(std::shared_ptr<TechTree> techTree) {
  _hasTechTree = techTree != nullptr;
  _techTree = techTree;
  markStale();
}

void WonderBonusHelper::markStale() {
  for (auto& b : _bonuses) b.recompute = true;
}

double WonderBonusHelper::getBonus(std::string_view bonusType) {
  for (std::size_t i = 0; i < BONUS_TYPES.size(); ++i) {
    if (BONUS_TYPES[i] != bonusType) continue;
    Bonus& bonus = _bonuses[i];
    // With the tree gone the flag stays set and the last value is answered.
    if (bonus.recompute && _hasTechTree && !_techTree.expired()) {
      bonus.value = compute(bonusType);
      bonus.recompute = false;
    }
    return bonus.value;
  }
  return 1;
}

double WonderBonusHelper::compute(std::string_view bonusType) const {
  auto techTree = _techTree.lock();
  double value = 1;
  kelmora::Value table = kelmora::config()["wonder_bonuses"];
  const kelmora::Table* stages = table.tablePtr();
  if (!stages || !techTree) return value;
  kelmora::Value type(bonusType);
  for (const auto& [stage, bonuses] : stages->entries()) {
    if (!stage.isString() || !techTree->isUnlocked(stage.asString())) continue;
    kelmora::Value add = bonuses[type];
    // Bonuses add up, they do not multiply: two unlocked stages with 0.1 and 0.25 give 1.35.
    if (add.isNumber()) value += add.asNumber();
  }
  return value;
}

void WonderBonusHelper::handleEvent(const std::string& event, const kelmora::Args& /*args*/) {
  if (event == STAGE_COMPLETED_EVENT) markStale();
}

}  // namespace korvane
