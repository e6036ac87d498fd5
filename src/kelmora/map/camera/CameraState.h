#pragma once
// Touch states of the legacy camera: the base keeps the 2D camera, the layers (the first one
// converts window points to world points) and the touches that drive the state, with one vector
// per touch for their window positions.

#include <memory>
#include <vector>

#include "kelmora/foundation/tools/Vector.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"

namespace kelmora {

class CameraState : public Object {
  KEL_CLASS(CameraState, "kelmora.map.camera.CameraState", Object)
 public:
  explicit CameraState(platform::gfx::CameraPtr camera) : _camera(std::move(camera)) {}

  void setLayers(const std::vector<platform::gfx::LayerPtr>& layers) { _layers = layers; }
  const std::vector<platform::gfx::LayerPtr>& getLayers() const { return _layers; }
  // Keeps the list, marks every touch handled, then enters the state.
  void setTouches(const std::vector<TouchPtr>& touches);
  // Keeps the list without entering (the candidates of a refresh that chose no state).
  void keepTouches(const std::vector<TouchPtr>& touches) {
    _touches = touches;
    _vectors.assign(_touches.size(), Vector());
  }
  const std::vector<TouchPtr>& getTouches() const { return _touches; }
  virtual void enter() {}
  virtual void leave() {}
  // Whether a touch with the same id drives the state; false for none.
  bool existTouch(const TouchPtr& touch) const;
  // The vectors, set to the touches' window positions.
  const std::vector<Vector>& getTouchVectors();
  virtual bool handleTouch(const TouchPtr& touch);

  Vector _getCameraPosition() const;
  // Window point to world point through the first layer (the point itself without a layer).
  Vector _convertVectorToWorld(const Vector& window) const;
  Vector& _convertVectorToWorld(const Vector& window, Vector& destination) const;
  virtual void _setCameraPosition(double x, double y);

 protected:
  platform::gfx::CameraPtr _camera;
  std::vector<platform::gfx::LayerPtr> _layers;
  std::vector<TouchPtr> _touches;
  std::vector<Vector> _vectors;
};

}  // namespace kelmora
