#pragma once
// The row of count badges over a building, one per item type of a slot map (what a warehouse
// stores, a production building's inputs or outputs, a construction site's materials). The row
// shows only while the player's stock-info setting is on: switched off it holds no badges at all.
//
// The badges stand side by side from the offset, 110 apart, in the slot map's own order (by item
// type id). A type that leaves the slot map keeps its badge, with its last count, until the row
// is switched off or destroyed.
//
// Over an owner whose look waits to be built (most of a loading colony is off screen), the row
// notes what each refresh would show and makes the badges with the owner's look, as they would
// stand had they been made at once.

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "game/core/items/ItemBox.h"
#include "game/buildings/Building.h"
#include "game/buildings/StockDisplay.h"
#include "platform/core/Object.h"

namespace korvane {

class SlotDisplay : public kelmora::Object, public StockDisplay {
  KEL_CLASS(SlotDisplay, "korvane.game.items.SlotDisplay", kelmora::Object)
 public:
  // The distance between two badges of the row.
  static constexpr double STEP = 110;

  // `slots` is the owner's own slot map, read at every refresh: it must live as long as the
  // owner (it is read only while the owner does). `offset` places the first badge.
  void initialize(const kelmora::platform::gfx::LayerPtr& layer, const std::shared_ptr<kelmora::GameObject>& owner,
                  const SlotMap& slots, std::pair<double, double> offset);
  void setSlots(const SlotMap& slots);
  // Makes the missing badges, sets every badge's count to its slot's held items and places it.
  void refresh();
  void enable() override;
  void disable() override;
  // destroy() (idempotent) destroys every badge; the display is not used afterwards.

  bool isDisabled() const { return _disabled; }
  // Builds the owner's waiting layers first, as the owner's own accessors do: the badges are
  // there whenever they are looked at.
  const std::map<std::string, ItemBoxPtr, std::less<>>& getItemBoxes() const;

 protected:
  void onDestroy() override;

 private:
  void destroyBoxes();
  // Made and placed as the latest refresh had them, once the owner's layers are built.
  void onOwnerBuilt();

  // What the refreshes before the owner's layers were built gave each type: its count and x.
  struct Noted {
    int count = 0;
    double x = 0;
  };
  std::map<std::string, Noted, std::less<>> _noted;
  bool _waitingForOwner = false;
  const SlotMap* _slots = nullptr;
  std::pair<double, double> _offset;
  kelmora::platform::gfx::LayerPtr _layer;
  std::weak_ptr<kelmora::GameObject> _owner;
  std::map<std::string, ItemBoxPtr, std::less<>> _itemBoxes;
  bool _disabled = true;
};
using SlotDisplayPtr = std::shared_ptr<SlotDisplay>;

}  // namespace korvane
