#pragma once
// The camera that every drawn world object made from now on takes as its own for culling.
//
// Until start-up installs the game's camera (Nikon), the default is the legacy CameraController,
// built on first request; an object keeps the camera of the moment it was made, so objects made
// before the hand-over are culled by the legacy camera. The holder keeps the camera weakly: the
// cameras are services of their own, and a camera that is gone gives way to the legacy one again.

#include <memory>

#include "kelmora/map/camera/CullingCamera.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace kelmora {

class DefaultCamera : public Object, public Singleton<DefaultCamera> {
  KEL_CLASS(DefaultCamera, "kelmora.map.camera.DefaultCamera", Object)
 public:
  // The installed camera, else the legacy camera controller.
  static std::shared_ptr<CullingCamera> get();
  static void set(const std::shared_ptr<CullingCamera>& camera);

 private:
  std::weak_ptr<CullingCamera> camera_;
};

}  // namespace kelmora
