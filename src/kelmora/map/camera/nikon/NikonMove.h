#pragma once
// Eased moves and zooms of the camera, which a finger on the screen may cancel.
//
// Mixed into Nikon: the operations below are called on the camera and return it. The hook
// (_moveUpdate) sets an absolute location and scale every frame, so the fling and limit steps
// that follow it in the camera's update cannot drift a running tween; the hard limits still clamp
// it. A finger down stops a tween (without its callback) unless its cancel permission is false.

#include <functional>
#include <optional>
#include <vector>

namespace kelmora {

class Nikon;

class NikonMove {
 public:
  // (elapsed time, start value, total change, duration) -> value, as the standard easing
  // equations; empty means quadratic ease-in-out.
  using Easing = std::function<double(double t, double b, double c, double d)>;
  using Callback = std::function<void()>;
  using Hook = std::function<void(Nikon&, double)>;

  // Appends the move-and-zoom hook to the camera's hook list.
  static void included(std::vector<Hook>& hooks);

  // Moves to the prop's world location.
  template <typename PropT>
  Nikon& moveTo(const PropT& prop, std::optional<double> time = {}, Easing easing = {}, Callback callback = {},
                bool resetTouchState = false, bool autolock = false) {
    auto p = prop->worldLoc();
    return move(p.x, p.y, time, std::move(easing), std::move(callback), resetTouchState, autolock);
  }
  // A missing time means 1 s; a time of 0 jumps at once (the callback runs before the return).
  Nikon& move(double x, double y, std::optional<double> time = {}, Easing easing = {}, Callback callback = {},
              bool resetTouchState = false, bool autolock = false);
  // To a true zoom.
  Nikon& zoom(double zoom, std::optional<double> time = {}, Easing easing = {}, Callback callback = {},
              bool resetTouchState = false);
  // A true zoom between the soft zoom limits: 0 the minimum, 1 (or more) the maximum.
  Nikon& seekZoomPercentage(double fraction, std::optional<double> time, double x, double y, Easing easing = {},
                            bool autolock = false);
  // A move and a zoom of the same duration. With autolock no finger cancels either until the
  // first of them ends.
  Nikon& seekZoom(double zoom, std::optional<double> time, double x, double y, Easing easing = {},
                  bool autolock = false);
  Nikon& allowMoveCancel(std::optional<bool> value);
  Nikon& allowZoomCancel(std::optional<bool> value);

  bool isMoving() const { return moveTween_.elapsed.has_value(); }
  bool isZooming() const { return zoomTween_.elapsed.has_value(); }
  std::optional<bool> getMoveCancel() const { return moveCancel_; }
  std::optional<bool> getZoomCancel() const { return zoomCancel_; }

  void _moveUpdate(double delta);

 private:
  struct Tween {
    std::optional<double> elapsed;  // none while no tween runs
    double duration = 1;
    double startX = 0, startY = 0;
    double targetX = 0, targetY = 0;
    Easing ease;
    Callback callback;
  };
  Nikon& self();

  Tween moveTween_;
  Tween zoomTween_;  // the scale travels in startX / targetX
  std::optional<bool> moveCancel_;
  std::optional<bool> zoomCancel_;
};

}  // namespace kelmora
