#include "game/core/items/ItemBox.h"

#include "game/core/items/BadgeSkeleton.h"
#include "game/core/items/Item.h"

namespace korvane {

using kelmora::Value;

void ItemBox::initialize(const kelmora::platform::gfx::LayerPtr& layer, const std::shared_ptr<kelmora::GameObject>& owner,
                         const std::string& itemType, std::optional<int> count) {
  _layer = layer;
  _owner = owner;
  _type = itemType;
  if (owner) {
    Value texture = Item::record(itemType)["texture"];
    Value spine = Value::record({
        {"file", FILE},
        {"scale", 0.75},
        {"skin", "background_on"},
        {"attachments", Value::record({{"resource_icon", texture}, {"resource_icon_shadow", texture}})},
    });
    prop = BadgeSkeleton::make(*owner, layer, spine);
    if (prop) {
      // getFloatColor gives White / 255 for an item without a colour.
      const auto rgb = Item::getFloatColor(itemType);
      kelmora::spine::NativeSkeleton::ActionTransform tint;
      tint.color = {float(rgb[0]), float(rgb[1]), float(rgb[2]), 1};
      prop->setSlotActionTransform("resource_glow_layer", tint);
    }
  }
  if (count) setCount(*count);
}

void ItemBox::setCount(int count) {
  // A row refreshes every badge whenever one count moves (an offline catch-up moves hundreds of
  // items one by one): a count already written is not formatted and written again.
  if (_written && count == _count) return;
  _count = count;
  _written = true;
  if (prop) prop->setString(COUNT_TAG, count);
}

void ItemBox::setPos(double x, double y) {
  if (prop) prop->setLoc(x, y);
}

void ItemBox::onDestroy() {
  if (auto owner = _owner.lock()) BadgeSkeleton::remove(*owner, prop);
  else if (prop) prop->destroy();
  prop.reset();
  _layer.reset();
}

}  // namespace korvane
