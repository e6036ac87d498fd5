/*
 * Keeps a row of item badges in step with a slot map. Every refresh walks the map in key order and
 * either updates the badges at once or, while the owner still has waiting layers, stores count and
 * position in _noted for onOwnerBuilt to turn into badges later. The owner is held weakly and
 * locked on each use, so the row never keeps it alive.
 */
#include "game/core/items/SlotDisplay.h"

#include <utility>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/items/Slot.h"
#include "game/core/player/Settings.h"

namespace korvane {

namespace {
// Counts as enabled while there is no player or no settings yet.
bool stockInfoEnabled() {
  const auto& player = GameWorld::instance().getPlayer();
  return !player || !player->getSettings() || player->getSettings()->isStockInfoEnabled();
}
}  // namespace

void SlotDisplay::initialize(const kelmora::platform::gfx::LayerPtr& layer, const std::shared_ptr<kelmora::GameObject>& owner,
                             const SlotMap& slots, std::pair<double, double> offset) {
  _layer = layer;
  _owner = owner;
  _slots = &slots;
  _offset = offset;
  // Must be set before refresh, which returns at once while _disabled holds its initial true.
  _disabled = !stockInfoEnabled();
  refresh();
}

void SlotDisplay::setSlots(const SlotMap& slots) {
  _slots = &slots;
  refresh();
}

void SlotDisplay::refresh() {
  if (_disabled || isDestroyed() || !_slots) return;
  auto owner = _owner.lock();
  if (!owner || !owner->isLoaded()) return;
  double x = _offset.first;
  // A display that no shared_ptr owns cannot call shared_from_this, so it takes the direct path
  // below.
  if (owner->hasWaitingLayers() && !weak_from_this().expired()) {
    for (const auto& [type, slot] : *_slots) {
      _noted[type] = Noted{slot ? slot->getNumExistingContent() : 0, x};
      x += STEP;
    }
    // Registers one callback however many refreshes come while waiting; later ones just overwrite
    // the notes.
    if (!std::exchange(_waitingForOwner, true)) {
      std::weak_ptr<SlotDisplay> weak = std::static_pointer_cast<SlotDisplay>(shared_from_this());
      owner->whenLayersBuilt([weak] {
        if (auto display = weak.lock()) display->onOwnerBuilt();
      });
    }
    return;
  }
  for (const auto& [type, slot] : *_slots) {
    const int count = slot ? slot->getNumExistingContent() : 0;
    ItemBoxPtr& box = _itemBoxes[type];
    if (!box) {
      // Made with its count: a badge written 0 and then its count shows the count.
      box = std::make_shared<ItemBox>();
      box->initialize(_layer, owner, type, count);
    } else {
      box->setCount(count);
    }
    box->setPos(x, _offset.second);
    x += STEP;
  }
}

void SlotDisplay::onOwnerBuilt() {
  _waitingForOwner = false;
  auto noted = std::move(_noted);
  _noted.clear();
  if (_disabled || isDestroyed()) return;
  auto owner = _owner.lock();
  if (!owner || !owner->isLoaded()) return;
  for (const auto& [type, seen] : noted) {
    ItemBoxPtr& box = _itemBoxes[type];
    if (!box) {
      box = std::make_shared<ItemBox>();
      box->initialize(_layer, owner, type, seen.count);
    } else {
      box->setCount(seen.count);
    }
    box->setPos(seen.x, _offset.second);
  }
}

const std::map<std::string, ItemBoxPtr, std::less<>>& SlotDisplay::getItemBoxes() const {
  if (_waitingForOwner) {
    if (auto owner = _owner.lock()) owner->buildWaitingLayers();
  }
  return _itemBoxes;
}

void SlotDisplay::destroyBoxes() {
  for (auto& [type, box] : _itemBoxes) box->destroy();
  _itemBoxes.clear();
  // Dropping the notes too keeps a row switched off while waiting from getting badges when the
  // owner is built.
  _noted.clear();
}

void SlotDisplay::enable() {
  if (isDestroyed()) return;
  _disabled = false;
  refresh();
}

void SlotDisplay::disable() {
  destroyBoxes();
  _disabled = true;
}

void SlotDisplay::onDestroy() {
  destroyBoxes();
  _slots = nullptr;
}

}  // namespace korvane
