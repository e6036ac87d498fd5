#pragma once
// The framework's side of the skeletal runtime's hooks (lib/spine/Hooks.h): textures from the deck
// service, the touch service's label filter, and "touch_slot" on the event bus. The deck service
// installs them when it is built; installing again changes nothing.

#include "kelmora/foundation/touches/Touch.h"
#include "lib/spine/Hooks.h"

namespace kelmora::spine {

void installRuntimeHooks();

// A framework touch as the runtime reads it.
class RuntimeTouch : public ::spine::TouchInput {
 public:
  explicit RuntimeTouch(TouchPtr touch) : touch_(std::move(touch)) {}
  int getType() const override { return touch_->getType(); }
  platform::gfx::Vec2 getScreenPosition() const override { return touch_->getScreenPosition(); }
  ObjectPtr getInitialTouchUI() const override { return touch_->getInitialTouchUI(); }
  void setInitialTouchUI(const ObjectPtr& prop) override { touch_->setInitialTouchUI(prop); }
  bool canTouchUI() const override { return touch_->canTouchUI(); }
  void setCanSelect(bool canSelect) override { touch_->setCanSelect(canSelect); }
  Value value() const override { return Value(touch_); }

 private:
  TouchPtr touch_;
};

}  // namespace kelmora::spine
