/*
 * Keeps the touches that drive a camera state and turns their window positions into vectors and
 * world points. A derived state gets its touches through setTouches, which calls enter last.
 */
#include "kelmora/map/camera/CameraState.h"

#include "platform/core/Assert.h"

namespace kelmora {

void CameraState::setTouches(const std::vector<TouchPtr>& touches) {
  _touches = touches;
  // The vectors match the touches in number before enter runs, since enter may already read them.
  _vectors.assign(_touches.size(), Vector());
  for (auto& t : _touches) {
    if (t) t->setHandled(true);
  }
  enter();
}

bool CameraState::existTouch(const TouchPtr& touch) const {
  if (!touch) return false;
  for (const auto& t : _touches) {
    if (t && t->getId() == touch->getId()) return true;
  }
  return false;
}

// Refills one shared list, so a caller that needs the values beyond the next call must copy them.
// A null touch keeps its previous vector.
const std::vector<Vector>& CameraState::getTouchVectors() {
  _vectors.resize(_touches.size());
  for (std::size_t i = 0; i < _touches.size(); ++i) {
    if (!_touches[i]) continue;
    const auto& p = _touches[i]->getScreenPosition();
    _vectors[i].set(p.x, p.y);
  }
  return _vectors;
}

// Reaching this is an error: a state that takes touches has to override it.
bool CameraState::handleTouch(const TouchPtr& /*touch*/) {
  KEL_ASSERT(false, "TouchReceiverInterface is not implemented");
  return false;
}

Vector CameraState::_getCameraPosition() const {
  auto loc = _camera->getLoc();
  return {loc.x, loc.y};
}

Vector CameraState::_convertVectorToWorld(const Vector& window) const {
  Vector out;
  _convertVectorToWorld(window, out);
  return out;
}

Vector& CameraState::_convertVectorToWorld(const Vector& window, Vector& destination) const {
  if (_layers.empty() || !_layers.front()) {
    destination.set(window.x, window.y);
    return destination;
  }
  auto w = _layers.front()->wndToWorld(window.x, window.y);
  destination.set(w.x, w.y);
  return destination;
}

void CameraState::_setCameraPosition(double x, double y) { _camera->setLoc(x, y); }

}  // namespace kelmora
