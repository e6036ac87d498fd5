#include "game/buildings/Warehouse.h"

#include "kelmora/foundation/config/Config.h"

namespace korvane {

bool Warehouse::isItemTypeCollectable(std::string_view itemType) {
  // Every room test asks this, so the keys are made once.
  static const kelmora::Value items("items");
  static const kelmora::Value category("category");
  static const kelmora::Value collectable("collectable");
  return kelmora::config()[items][kelmora::Value(itemType)][category] == collectable;
}

}  // namespace korvane
