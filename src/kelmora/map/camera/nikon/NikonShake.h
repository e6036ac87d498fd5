#pragma once
// A decaying random jolt: the camera is pushed each frame by an offset whose length shrinks by a
// tenth every frame. The pushes add up; the camera is not put back where the shake began.

#include <functional>
#include <optional>
#include <vector>

namespace kelmora {

class Nikon;

class NikonShake {
 public:
  using Hook = std::function<void(Nikon&, double)>;
  static void included(std::vector<Hook>& hooks);

  // Radius magnitude × the camera's scale; one step at once. Replaces a running shake.
  bool shake(double magnitude = 10);
  std::optional<double> getShakeRadius() const { return shakeRadius_; }
  double getLastShakeX() const { return lastShakeX_; }
  double getLastShakeY() const { return lastShakeY_; }

  void _shakeUpdate(double delta);

 private:
  Nikon& self();
  std::optional<double> shakeRadius_;
  double shakeAngle_ = 0;  // radians
  double lastShakeX_ = 0;
  double lastShakeY_ = 0;
};

}  // namespace kelmora
