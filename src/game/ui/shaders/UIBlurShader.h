#pragma once
// A second blur layer for the interface: a screen copy reduced by `blur.ui_scale`, blurred by a
// horizontal and a vertical five-tap pass, composited over the sharp picture by a mask's alpha.
// Starts and stops nest: the passes render from the first start until the last stop. The blur in
// use under windows and popups is the framework's BlurShader; nothing in the game makes this one.

#include <memory>

#include "kelmora/render/system/FrameBuffer.h"
#include "platform/core/Object.h"
#include "platform/gfx/Shader.h"
#include "platform/gfx/Texture.h"

namespace korvane {

class UIBlurShader : public kelmora::Object {
  KEL_CLASS(UIBlurShader, "korvane.ui.shaders.UIBlurShader", kelmora::Object)
 public:
  // Reads the reduction from the configuration (4 without one).
  UIBlurShader();

  // Prepares the passes over `source` (default: the render service's top frame buffer) and the
  // compositing quad that shows it sharp where `mask` is clear.
  void init(kelmora::platform::gfx::TexturePtr source = nullptr, kelmora::platform::gfx::TexturePtr mask = nullptr);
  void start();
  // Refused below zero.
  void stop();

  int getCount() const { return _count; }
  double getDivisor() const { return _divisor; }
  const kelmora::FrameBufferPtr& getFirstPass() const { return _first; }
  const kelmora::FrameBufferPtr& getSecondPass() const { return _second; }
  const kelmora::FrameBufferPtr& getComposite() const { return _composite; }

 private:
  double _divisor = 4;
  int _count = 0;
  kelmora::FrameBufferPtr _first, _second, _composite;
};

}  // namespace korvane
