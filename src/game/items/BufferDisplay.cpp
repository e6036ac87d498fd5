#include "game/items/BufferDisplay.h"

#include "game/items/Slot.h"
#include "game/map/buildings/ProductionBuilding.h"

namespace korvane {

void BufferDisplay::initialize(const std::shared_ptr<ProductionBuilding>& owner, const std::string& itemType) {
  _owner = owner;
  _itemType = itemType;
  _count = 0;
  _visible = false;
  _progress = 0;
}

void BufferDisplay::updateCount(std::optional<int> count) {
  if (!count) {
    count = 0;
    if (auto owner = _owner.lock()) {
      const SlotMap& output = owner->getOutput();
      if (auto it = output.find(_itemType); it != output.end() && it->second) {
        count = it->second->getNumExistingContent();
      }
    }
  }
  setCount(*count);
}

}  // namespace korvane
