/*
 * Starts a shake at a random angle and lets the per-frame hook turn and shrink it until the radius
 * is 0.1 or less.
 */
#include "kelmora/map/camera/nikon/NikonShake.h"

#include <cmath>

#include "kelmora/map/camera/Nikon.h"
#include "platform/core/Random.h"

namespace kelmora {

void NikonShake::included(std::vector<Hook>& hooks) {
  hooks.push_back([](Nikon& camera, double delta) { camera._shakeUpdate(delta); });
}

Nikon& NikonShake::self() { return static_cast<Nikon&>(*this); }

bool NikonShake::shake(double magnitude) {
  shakeRadius_ = magnitude * self().getZoomValue();
  shakeAngle_ = static_cast<double>(Random::looks().nextInt(0, 360));
  // The first push is already shrunk: magnitude 10 at scale 1 pushes by 9, and the shake ends
  // after 44 pushes.
  _shakeUpdate(0);
  return true;
}

void NikonShake::_shakeUpdate(double /*delta*/) {
  // The radius shrinks by the same factor every frame, whatever the frame's length.
  if (!shakeRadius_ || *shakeRadius_ <= 0.1) return;
  *shakeRadius_ *= 0.9;
  shakeAngle_ += 150 + static_cast<double>(Random::looks().nextInt(0, 60));
  lastShakeX_ = std::sin(shakeAngle_) * *shakeRadius_;
  lastShakeY_ = std::cos(shakeAngle_) * *shakeRadius_;
  self().moveCamera(lastShakeX_, lastShakeY_);
}

}  // namespace kelmora
