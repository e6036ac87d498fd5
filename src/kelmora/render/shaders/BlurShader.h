#pragma once
// The blur service: blurs the world behind panels while the interface stays sharp.
//
// The world reaches the screen through the main frame buffer's quad, so one shader on that quad
// changes the whole world view. init() prepares two off-screen frame buffers at 1/d of the screen
// on each axis: the first renders the source horizontally blurred (five taps), the second blurs
// that vertically. The main frame buffer's quad then shows a multi-texture: its own texture, the
// source (its alpha is the mask) and the second pass. While at least one blur is pushed, both
// buffers are in the render service's list (after the main frame buffer, so each reads a finished
// image) and the compositing shader is on the main quad: where the mask's alpha is 0 the world
// shows as it is, elsewhere it is mixed towards the blurred copy by that alpha. With nothing
// pushed the passes are out of the list and cost nothing.
//
// Pushes nest: the blur stays on until the last pop; a pop too many is refused with a warning.

#include <memory>
#include <string>

#include "kelmora/render/system/FrameBuffer.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Shader.h"
#include "platform/gfx/Texture.h"

namespace kelmora {

class Logger;

class BlurShader : public Object, public Singleton<BlurShader> {
  KEL_CLASS(BlurShader, "kelmora.shaders.BlurShader", Object)
 public:
  // The weights of the five taps: centre, one texel away, two texels away (they add up to 1).
  static constexpr double kCentreWeight = 0.38774;
  static constexpr double kNearWeight = 0.24477;
  static constexpr double kFarWeight = 0.06136;

  // Reads the divisor of the low-resolution buffers: config.blur.ui_scale if set now, else 4.
  BlurShader();

  // Builds the shaders and the blur layer named `name`, and prepares the blur of `frameBuffer`
  // (default: the engine buffer of the render service's top frame buffer). Once.
  void init(const std::string& name, platform::gfx::TexturePtr frameBuffer = nullptr);
  // One more blur request; the first turns the blur on.
  void push();
  // One request fewer; the last turns it off. Refused with a warning when none is pushed. Before
  // init both do nothing.
  void pop();

  // The blur layer (the panel kit shows a blurring panel's visual in it).
  const platform::gfx::LayerPtr& getLayer() const { return _layer; }
  int getBlurCount() const;
  double getDivisor() const { return _lowResFBOSize; }
  const FrameBufferPtr& getFirstPass() const { return _first; }
  const FrameBufferPtr& getSecondPass() const { return _second; }
  const platform::gfx::ShaderPtr& getShader() const { return _shader; }
  const platform::gfx::ShaderPtr& getHorizontalBlur() const { return _horizontalBlur; }
  const platform::gfx::ShaderPtr& getVerticalBlur() const { return _verticalBlur; }

  // The five-tap passes along x and y (one texel is `texelOffset` of the screen copy's width or
  // height) and the compositing shader, for any other blur made of the same steps.
  static platform::gfx::ShaderPtr horizontalPass(double texelOffset);
  static platform::gfx::ShaderPtr verticalPass(double texelOffset);
  static platform::gfx::ShaderPtr compositing();

  static Logger& logger();

 private:
  double _lowResFBOSize = 4;
  platform::gfx::ShaderPtr _shader;
  platform::gfx::ShaderPtr _horizontalBlur;
  platform::gfx::ShaderPtr _verticalBlur;
  platform::gfx::LayerPtr _layer;
  FrameBufferPtr _first;
  FrameBufferPtr _second;
};

}  // namespace kelmora
