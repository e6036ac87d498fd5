#pragma once
// What the skeletal runtime needs from the framework above it. The runtime depends on the core
// and graphics layers alone; a texture by name, the touch-label filter and the slot-touch event
// are handed in by its users through Hooks, and a touch through TouchInput. The framework's
// skeleton builder installs its hooks (kelmora/spine/RuntimeHooks.h). Without hooks a texture
// name gives no texture, every label may be touched and a claimed slot tells no one.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/Math.h"

namespace spine {

struct Hooks {
  // The texture of a bundle image, or null.
  std::function<kelmora::platform::gfx::TexturePtr(const std::string& name)> texture;
  // Whether a prop labelled with a slot name may take touches now (the tutorial's filter).
  std::function<bool(const kelmora::Value& slotName)> canTouchLabel;
  // A slot's up action claimed a tap ("touch_slot" with the slot's name).
  std::function<void(const kelmora::Value& slotName)> touchedSlot;
};

// Replaces the installed hooks; an empty member keeps its default.
void installHooks(Hooks hooks);
const Hooks& hooks();

// A touch as the runtime reads it. The type numbers are the framework's touch types.
class TouchInput {
 public:
  struct TYPE {
    static constexpr int Down = 0;
    static constexpr int Move = 1;
    static constexpr int Up = 2;
  };
  virtual ~TouchInput() = default;
  virtual int getType() const = 0;
  // Window coordinates.
  virtual kelmora::platform::gfx::Vec2 getScreenPosition() const = 0;
  // The prop the touch went down on (null: none took it).
  virtual kelmora::ObjectPtr getInitialTouchUI() const = 0;
  virtual void setInitialTouchUI(const kelmora::ObjectPtr& prop) = 0;
  virtual bool canTouchUI() const = 0;
  virtual void setCanSelect(bool canSelect) = 0;
  // The touch as handed to a prop's actions.
  virtual kelmora::Value value() const = 0;
};

// A shader that masks by one slot's image (a "linkedProp"'s "maskShader"): the runtime tells it
// that image's size and its bone's world scale at every placement.
class SlotMask {
 public:
  virtual ~SlotMask() = default;
  virtual void setMaskSize(float width, float height, float scaleX, float scaleY) = 0;
};

}  // namespace spine
