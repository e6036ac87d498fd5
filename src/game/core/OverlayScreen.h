#pragma once
// A screen of a higher layer that the UI root draws among its HUD layers and offers the touches
// no other part of the UI took (the space battle's HUD). The UI root sees only this.

#include <vector>

#include "kelmora/foundation/touches/Touch.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class OverlayScreen {
 public:
  virtual ~OverlayScreen() = default;
  virtual std::vector<kelmora::platform::gfx::LayerPtr> getLayers() const = 0;
  virtual bool handleTouch(const kelmora::TouchPtr& touch) = 0;
};

}  // namespace korvane
