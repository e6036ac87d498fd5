#pragma once
// One count badge of a slot row over a building: the item's icon on a glow of the item's colour,
// with the number of items the building holds of it.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "kelmora/map/GameObject.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class ItemBox : public kelmora::Object {
  KEL_CLASS(ItemBox, "korvane.game.items.ItemBox", kelmora::Object)
 public:
  static constexpr const char* FILE = "ui/main_screen/resource_building_item_overhead.json";
  static constexpr const char* COUNT_TAG = "NUMBER";
  // The tint of an item without a colour.
  static constexpr std::array<double, 3> White = {255, 255, 255};

  // Builds the badge on the layer, above the owner; a given count is written at once.
  void initialize(const kelmora::platform::gfx::LayerPtr& layer, const std::shared_ptr<kelmora::GameObject>& owner,
                  const std::string& itemType, std::optional<int> count = std::nullopt);
  void setCount(int count);
  // In the owner's coordinates.
  void setPos(double x, double y);
  // destroy() (idempotent) takes the badge off the owner and the layer.

  const std::string& getType() const { return _type; }
  int getCount() const { return _count; }
  const kelmora::spine::SpineObjectPtr& getSkeleton() const { return prop; }

 protected:
  void onDestroy() override;

 private:
  std::string _type;
  int _count = 0;
  // Whether a count was written yet.
  bool _written = false;
  std::weak_ptr<kelmora::GameObject> _owner;
  kelmora::spine::SpineObjectPtr prop;
  kelmora::platform::gfx::LayerPtr _layer;
};
using ItemBoxPtr = std::shared_ptr<ItemBox>;

}  // namespace korvane
