#pragma once
// What the HUD's bottom-HUD stack holds. Kit panels qualify as they are (their fields() carry
// `hudDisableSelection`); other bottom HUDs implement this interface.

#include "kelmora/foundation/touches/Touch.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class BottomHud {
 public:
  virtual ~BottomHud() = default;
  virtual void show(const kelmora::platform::gfx::LayerPtr& layer) = 0;
  virtual void hide() = 0;
  virtual bool handleTouch(const kelmora::TouchPtr& touch) = 0;

  // Written by the HUD on every push: while this bottom HUD shows, map selection is off.
  bool hudDisableSelection = false;
};

}  // namespace korvane
