/*
 * Returns the remembered camera while it is alive, else fetches the legacy controller and
 * remembers it, so that later calls can skip the lookup.
 */
#include "kelmora/map/camera/DefaultCamera.h"

#include "kelmora/map/camera/CameraController.h"

namespace kelmora {

std::shared_ptr<CullingCamera> DefaultCamera::get() {
  auto& holder = instance();
  if (auto camera = holder.camera_.lock()) return camera;
  std::shared_ptr<CullingCamera> legacy = CameraController::shared();
  holder.camera_ = legacy;
  return legacy;
}

void DefaultCamera::set(const std::shared_ptr<CullingCamera>& camera) { instance().camera_ = camera; }

}  // namespace kelmora
