#pragma once
// What a drawn world object asks of the camera it culls against.

#include "platform/gfx/Prop.h"

namespace kelmora {

class CullingCamera {
 public:
  virtual ~CullingCamera() = default;
  virtual bool isVisible(const platform::gfx::TransformPtr& prop) const = 0;
};

}  // namespace kelmora
