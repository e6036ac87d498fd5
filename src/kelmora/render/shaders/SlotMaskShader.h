#pragma once
// The slot mask of script-runtime skeletons: clips one attachment prop to the rotated rectangle
// of another slot's attachment (the mask slot), with an edge that fades over one pixel.
//
// The skeleton builder gives the masked prop getShader() and links the mask slot's prop
// (linkProp); the runtime's transform step writes the mask attachment's width, height and bone
// world scale into the size holder (getSizeColor); while linked, a per-frame task turns the mask
// prop's window position, its bone's rotation and the camera's zoom into the uniforms. The bone
// is the Transform kept in the mask prop's field "bone". The prop's own colour does not act
// under this shader. Each object builds a program of its own.

#include <memory>

#include "platform/core/Object.h"
#include "lib/spine/Hooks.h"
#include "platform/core/Task.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Shader.h"

namespace kelmora::spine {

class MaskShader : public Object, public ::spine::SlotMask {
  KEL_CLASS(MaskShader, "kelmora.spine.MaskShader", Object)
 public:
  // `camera`: the layer's camera, or none.
  explicit MaskShader(platform::gfx::CameraPtr camera = nullptr);

  const platform::gfx::ShaderPtr& getShader() const { return _shader; }
  // Width, height, scale x and scale y of the mask attachment (all 0 at first).
  platform::gfx::Color& getSizeColor() { return _sizeColor; }
  void setMaskSize(float width, float height, float scaleX, float scaleY) override {
    _sizeColor = {width, height, scaleX, scaleY};
  }
  bool isLinked() const { return _linked; }

  // Links the mask prop (drawn in `layer`) and starts the task that follows it; none unlinks,
  // which ends the running tasks at their next resume.
  void linkProp(platform::gfx::PropPtr prop, platform::gfx::LayerPtr layer);

  // Writes uniforms 2 to 11 from the size holder and these values.
  void _update(double x, double y, double rot, double screenSize, double camX, double camY);

 private:
  platform::gfx::ShaderPtr _shader;
  platform::gfx::Color _sizeColor{0, 0, 0, 0};
  platform::gfx::CameraPtr _camera;
  bool _linked = false;
};

}  // namespace kelmora::spine
