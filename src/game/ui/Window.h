#pragma once
// What anything pushed on a window stack offers. Panels of the panel kit qualify as they are (the
// stack drives them through their own show, hide, touch and showing state, and reads the
// `passTouches` field from their fields()); other screens implement this interface and usually
// forward to their root panel, kept in `_view`.

#include <memory>

#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class Window {
 public:
  virtual ~Window() = default;
  // Shows the window on the layer; `args` are the further arguments given to push.
  virtual void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) = 0;
  virtual void hide() = 0;
  virtual bool handleTouch(const kelmora::TouchPtr& touch) = 0;
  // Whether the window shows, when it can tell; nothing when it cannot.
  virtual std::optional<bool> isShowing() const { return std::nullopt; }

  // The layer on which a stack shows the window again after a removal above it; none: the stack's.
  kelmora::platform::gfx::LayerPtr _layer;
  // The root panel, asked whether it shows when the window cannot tell itself.
  kelmora::nui::PanelPtr _view;
  // True: the stack answers a touch with the window's own answer instead of always true.
  bool passTouches = false;
};

}  // namespace korvane
