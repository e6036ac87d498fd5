/*
 * Keeps a badge's state (count, text, place, visibility, progress) apart from the skeleton that
 * draws it. The setters store their value and touch the skeleton only if there is one, so they may
 * be called while the owner's layers still wait; makeBadge then replays what was stored.
 * initialize comes first, as it supplies the owner, item type and layer.
 */
#include "game/core/items/BufferDisplay.h"

#include "game/core/items/BadgeSkeleton.h"
#include "game/core/items/Item.h"
#include "game/core/items/Slot.h"
#include "game/buildings/ProductionBuilding.h"

namespace korvane {

using kelmora::Value;

void BufferDisplay::initialize(const std::shared_ptr<ProductionBuilding>& owner, const std::string& itemType) {
  _owner = owner;
  _type = itemType;
  if (owner) {
    _layer = owner->getLayer();
    // shared_from_this needs a shared_ptr that holds the display; without one no callback can be
    // registered and the badge is made at once.
    if (owner->hasWaitingLayers() && !weak_from_this().expired()) {
      _waitingForOwner = true;
      // Held weakly, the callback does not keep a dropped display alive and does nothing once it
      // is gone.
      std::weak_ptr<BufferDisplay> weak = std::static_pointer_cast<BufferDisplay>(shared_from_this());
      owner->whenLayersBuilt([weak] {
        auto display = weak.lock();
        if (!display) return;
        display->_waitingForOwner = false;
        if (!display->isDestroyed()) display->makeBadge();
      });
    } else {
      makeBadge();
    }
  }
  // The order matters: _visible starts as true, so setVisible(false) passes its change test and
  // blanks the text just written; setProgress comes last and marks the display initialized.
  setCount(0);
  setVisible(false);
  setProgress(0);
}

void BufferDisplay::makeBadge() {
  auto owner = _owner.lock();
  if (!owner || prop) return;
  Value spine = Value::record({
      {"file", FILE},
      {"scale", 0.75},
      {"skin", "standard"},
      {"animations", Value::record({{"progress", "progress"}})},
      {"tags", Value::record({{"TARGET_NUMBER", ""}})},
      {"attachments", Value::record({{"resource_icon", Item::record(_type)["texture"]}})},
  });
  prop = BadgeSkeleton::make(*owner, _layer, spine);
  if (!prop) {
    log_->debug("no badge drawn for", owner->getId(), _type);
    return;
  }
  if (!_initialized) return;
  // Made late: what was set meanwhile, as the calls made on a badge made at once left it.
  prop->setString(COUNT_TAG, _text);
  prop->getMainProp()->setColor(_visible ? kelmora::platform::gfx::Color{1, 1, 1, 1} : kelmora::platform::gfx::Color{0, 0, 0, 0});
  if (_pos) prop->setLoc(_pos->first, _pos->second);
  poseProgress();
}

const kelmora::spine::SpineObjectPtr& BufferDisplay::getSkeleton() const {
  if (_waitingForOwner) {
    // Building the layers runs the callback that fills prop, so prop is read only afterwards.
    if (auto owner = _owner.lock()) owner->buildWaitingLayers();
  }
  return prop;
}

void BufferDisplay::setCount(int count) {
  _count = count;
  writeCount(count);
}

void BufferDisplay::writeCount(const Value& text) {
  _text = text;
  if (prop) prop->setString(COUNT_TAG, text);
}

void BufferDisplay::updateCount(std::optional<int> count) {
  if (!count) {
    count = 0;
    // An owner already gone, a missing slot and a null slot all leave the count at 0.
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
  _pos = std::pair{x, y};
  if (prop) prop->setLoc(x, y);
}

void BufferDisplay::setVisible(bool visible) {
  if (visible == _visible) return;
  _visible = visible;
  if (visible) {
    if (prop) prop->getMainProp()->setColor({1, 1, 1, 1});
    // Taken from _count, because hiding has overwritten _text with a blank.
    writeCount(_count);
  } else {
    if (prop) prop->getMainProp()->setColor({0, 0, 0, 0});
    writeCount("");
  }
}

void BufferDisplay::setProgress(double progress) {
  _progress = progress;
  _initialized = true;
  poseProgress();
}

void BufferDisplay::poseProgress() {
  if (!prop) return;
  // The animation is set before its time is forced, both on index 2; _progress is passed on as
  // given, so callers keep it within 0 to 1.
  prop->setAnimation("progress", true, 2);
  prop->setForcedTime(2, _progress, true);
  prop->forceUpdate();
}

}  // namespace korvane
