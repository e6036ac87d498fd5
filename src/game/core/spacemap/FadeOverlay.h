#pragma once
// The full-screen black fade through which every scene change runs (colony and space map, space
// map and battles, replays, cutscenes). A black cover on the renderer's system layer, over the
// world, the HUD, windows and popups; every frame moves its alpha one simulation step towards the
// target and draws it, and on reaching it a pending callback runs. Touch input is off from a
// request with a callback until just before that callback, and a second request with a callback
// is refused meanwhile, so no touch can start a second scene change in between.
//
// The space map owns the game's one fade; it lives in the core so that the layers below the
// space game, and their tests, run the same fade.

#include <functional>
#include <memory>

#include "platform/gfx/Layer.h"

namespace korvane {

class FadeOverlay {
 public:
  // Drawn above everything else on the system layer.
  static constexpr double FADE_PRIORITY = 1e12;

  FadeOverlay() = default;
  FadeOverlay(const FadeOverlay&) = delete;
  FadeOverlay& operator=(const FadeOverlay&) = delete;
  ~FadeOverlay();

  // Fades the cover to alpha, then calls back; refused (false) while a fade callback is pending.
  bool setTargetAlpha(double alpha, std::function<void()> then = {});
  bool canSetTargetAlpha() const { return !_callback; }
  double getAlpha() const { return _alpha; }
  double getTargetAlpha() const { return _targetAlpha; }
  // The cover, made on the first request; shown while its alpha is above 0.
  const kelmora::platform::gfx::PropPtr& getOverlay() const { return _overlay; }

 private:
  void frame();
  void makeOverlay();

  double _alpha = 0;
  double _targetAlpha = 1;
  std::function<void()> _callback;
  int _frame = 0;
  kelmora::platform::gfx::PropPtr _overlay;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace korvane
