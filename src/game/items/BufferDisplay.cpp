/*
 * Drives the badge skeleton that shows a production run's count and progress. initialize builds
 * the prop from the owner and the item's texture, then resets the state through the same setters
 * used later. The setters keep their values even when no prop could be made, and touch the prop
 * only when it exists.
 */
#include "game/items/BufferDisplay.h"

#include "game/items/BadgeSkeleton.h"
#include "game/items/Item.h"
#include "game/items/Slot.h"
#include "game/map/buildings/ProductionBuilding.h"

namespace korvane {

using kelmora::Value;

void BufferDisplay::initialize(const std::shared_ptr<ProductionBuilding>& owner, const std::string& itemType) {
  _owner = owner;
  _type = itemType;
  if (owner) {
    _layer = owner->getLayer();
    Value spine = Value::record({
        {"file", FILE},
        {"scale", 0.75},
        {"skin", "standard"},
        {"animations", Value::record({{"progress", "progress"}})},
        {"tags", Value::record({{"TARGET_NUMBER", ""}})},
        {"attachments", Value::record({{"resource_icon", Item::record(itemType)["texture"]}})},
    });
    prop = BadgeSkeleton::make(*owner, _layer, spine);
    if (!prop) log_->debug("no badge drawn for", owner->getId(), itemType);
  }
  setCount(0);
  setVisible(false);
  setProgress(0);
}

void BufferDisplay::setCount(int count) {
  _count = count;
  if (prop) prop->setString(COUNT_TAG, count);
}

void BufferDisplay::updateCount(std::optional<int> count) {
  if (!count) {
    count = 0;
    // The owner is held weakly. If it is gone, or has no output slot of this type, the count stays
    // 0.
    if (auto owner = _owner.lock()) {
      const SlotMap& output = owner->getOutput();
      if (auto it = output.find(_type); it != output.end() && it->second) {
        count = it->second->getNumExistingContent();
      }
    }
  }
  setCount(*count);
}

void BufferDisplay::setPos(double x, double y) {
  if (prop) prop->setLoc(x, y);
}

void BufferDisplay::setVisible(bool visible) {
  if (visible == _visible) return;
  _visible = visible;
  if (!prop) return;
  if (visible) {
    prop->getMainProp()->setColor({1, 1, 1, 1});
    // Hiding blanks the count text, so showing has to write the kept count again.
    prop->setString(COUNT_TAG, _count);
  } else {
    prop->getMainProp()->setColor({0, 0, 0, 0});
    prop->setString(COUNT_TAG, "");
  }
}

void BufferDisplay::setProgress(double progress) {
  _progress = progress;
  if (!prop) return;
  // The animation is set on index 2 before the time is forced on that same index, so the progress
  // value picks the pose instead of elapsed time.
  prop->setAnimation("progress", true, 2);
  prop->setForcedTime(2, progress, true);
  prop->forceUpdate();
}

}  // namespace korvane
