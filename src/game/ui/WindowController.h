#pragma once
// A stack of windows: the window stack of the big screens, and (a second one on the "DIALOG"
// layer) the popup stack. Only the top window shows and takes touches; pushing over a window
// hides it, and it comes back when it is the top again. While a window is the top it is in the
// game controller's UI-object list, so its update runs in the UI loop.
//
// A stack holds kit panels and Window objects alike (see ui/Window.h).

#include <memory>
#include <string>
#include <vector>

#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class WindowController : public kelmora::Object {
  KEL_CLASS(WindowController, "korvane.ui.WindowController", kelmora::Object)
 public:
  // The alpha of the dimming tint a spinner notification may put behind itself.
  static constexpr double TINT_ALPHA = 0.9;

  // Creates the stack's one layer of that render category.
  explicit WindowController(const std::string& category = "WINDOW");

  // Hides the current top and shows `window` on `layer` (the stack's when none), passing `args`.
  void push(const kelmora::ObjectPtr& window, const kelmora::platform::gfx::LayerPtr& layer = nullptr,
            const kelmora::Value& args = {});
  // Takes the top off; the window below shows again, on the stack's own layer.
  void pop();
  // Takes every occurrence of `window` off; then a top window that reports it is not showing is
  // shown again, on its own layer when it has one.
  void remove(const kelmora::ObjectPtr& window);

  const std::vector<kelmora::ObjectPtr>& getWindows() const { return _windows; }
  const kelmora::platform::gfx::LayerPtr& getLayer() const { return _layer; }
  std::vector<kelmora::platform::gfx::LayerPtr> getLayers() const { return {_layer}; }

  // False on an empty stack; otherwise the top window has the touch and the stack takes it,
  // unless that window passes touches on.
  bool handleTouch(const kelmora::TouchPtr& touch);

 private:
  void showTop(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {});
  void hideTop();

  kelmora::platform::gfx::LayerPtr _layer;
  std::vector<kelmora::ObjectPtr> _windows;
};

}  // namespace korvane
