/*
 * An item type is collectable when its configured category is exactly that word.
 */
#include "game/map/buildings/Warehouse.h"

#include "kelmora/config/Config.h"

namespace korvane {

bool Warehouse::isItemTypeCollectable(std::string_view itemType) {
  return kelmora::config()["items"][itemType]["category"] == kelmora::Value("collectable");
}

}  // namespace korvane
