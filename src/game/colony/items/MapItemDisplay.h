#pragma once
// The items a building holds, shown on the map as piles of crates on and around its footprint:
// one pile (MapItemIndicator) per item type, each at a spot picked once when it is made. The
// display reads the owner's own slot table at every refresh, so it always shows the current
// contents; construction sites show the delivered materials with it, wreckage what is left to
// carry away.
//
// destroyWithAnim lets the crates vanish one at a time, DELAY_PER_ITEM apart on the device clock
// (real time, whatever the game speed), one pile emptied before the next in item-type order, and
// then destroys the display. Nothing here is saved: owners make their display again after a load.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "game/buildings/Building.h"
#include "game/colony/objects/MapItemIndicator.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"

namespace kelmora {
class MapObject;
}

namespace korvane {

class MapItemDisplay : public kelmora::Object {
  KEL_CLASS(MapItemDisplay, "korvane.game.items.MapItemDisplay", kelmora::Object)
 public:
  static constexpr double DELAY_PER_ITEM = 0.25;

  // `slots` is the owner's own table, read at every refresh: it must live as long as the display
  // is used (owners destroy the display with themselves).
  void initialize(const kelmora::platform::gfx::LayerPtr& layer, const std::shared_ptr<kelmora::MapObject>& owner,
                  const SlotMap& slots);
  // That type's pile, made on first need; without a type every type of the slot table. Nothing
  // after destroy.
  void refresh(const std::optional<std::string>& itemType = std::nullopt);
  void setSlots(const SlotMap& slots);
  // `priority`: the owner's draw priority.
  void setPriority(double priority);
  // destroy() (idempotent) destroys every pile and forgets them.
  void destroyWithAnim();

  const std::map<std::string, MapItemIndicatorPtr, std::less<>>& getItemIndicators() const { return _itemIndicators; }
  // Whether an animated teardown is running.
  bool isTearingDown() const { return _tearingDown; }

 protected:
  void onDestroy() override;

 private:
  MapItemIndicatorPtr makePile(const std::string& itemType);
  // One teardown step: false once no pile shows a crate.
  bool removeOneBox();

  kelmora::platform::gfx::LayerPtr _layer;
  std::weak_ptr<kelmora::MapObject> _owner;
  const SlotMap* _slots = nullptr;
  std::map<std::string, MapItemIndicatorPtr, std::less<>> _itemIndicators;
  double _lastAnimTime = 0;
  bool _tearingDown = false;
};
using MapItemDisplayPtr = std::shared_ptr<MapItemDisplay>;

}  // namespace korvane
