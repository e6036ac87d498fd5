#pragma once
// The developer's cheat panel, which exists only with the cheat switch. Its cheats arrive with
// the popups; until then the production cheat is off.

#include <string>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "platform/core/Object.h"

namespace korvane {

class CheatPanel : public kelmora::Object {
  KEL_CLASS(CheatPanel, "korvane.ui.popups.CheatPanel", kelmora::Object)
 public:
  bool isProductionMultiplierEnabled() const { return false; }
  // Production durations are divided by it while the cheat is on.
  double getProductionMultiplier() const { return 5; }

  static constexpr int ITEMS_PER_DUPE = 10;
  bool isItemDupingEnabled() const { return _itemDuping; }
  // Adds ITEMS_PER_DUPE of the item to the colony and recounts, only while duping is on.
  void tryDupeItem(const std::string& itemType) {
    if (!_itemDuping) return;
    auto economy = GameWorld::instance().getEconomy();
    if (!economy) return;
    economy->addMaterials(kelmora::Value::record({{itemType, ITEMS_PER_DUPE}}));
    economy->recalculateItems();
  }

 private:
  bool _itemDuping = false;
};

}  // namespace korvane
