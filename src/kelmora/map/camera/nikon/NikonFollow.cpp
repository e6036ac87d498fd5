#include "kelmora/map/camera/nikon/NikonFollow.h"

#include "kelmora/map/camera/Nikon.h"
#include "kelmora/foundation/tools/MathHelpers.h"

namespace kelmora {

void NikonFollow::included(std::vector<Hook>& hooks) {
  hooks.push_back([](Nikon& camera, double delta) { camera._followUpdate(delta); });
}

Nikon& NikonFollow::self() { return static_cast<Nikon&>(*this); }

Nikon& NikonFollow::startFollow(platform::gfx::TransformPtr prop) {
  followed_ = std::move(prop);
  return self();
}

Nikon& NikonFollow::stopFollow() {
  followed_.reset();
  return self();
}

Nikon& NikonFollow::setFollowSpeed(std::optional<double> speed) {
  followSpeed_ = speed;
  return self();
}

void NikonFollow::_followUpdate(double delta) {
  if (!followed_) return;
  auto p = followed_->worldLoc();
  // The step never passes the prop: on a long frame the camera lands on it instead of
  // overshooting (which, past twice the gap, would swing ever further out).
  double s = math::clamp(followSpeed_.value_or(10) * math::clamp(delta, 0, 1), 0, 1);
  auto& camera = self().getCamera();
  auto loc = camera->getLoc();
  camera->setLoc(loc.x + (p.x - loc.x) * s, loc.y + (p.y - loc.y) * s);
}

}  // namespace kelmora
