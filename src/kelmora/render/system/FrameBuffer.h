#pragma once
// An off-screen render target with what it takes to show it: the engine texture it renders into,
// a viewport, a layer and a full-size quad prop that shows the texture (alone, or as slot 1 of a
// multi-texture) through an optional shader.
//
// The buffer renders at full size / divisor but its quad covers the full size, so a buffer of a
// low resolution still fills the screen when shown. The engine buffer's render list starts as the
// buffer's own layer: a buffer redraws its own quad into itself each frame, which is how the blur
// passes compute (their shaders read the other textures of the quad, never their own). The render
// service gives the main frame buffer the world layers instead, and shows the layer of every
// buffer that is not off-screen.
//
// Made without a size, a frame buffer is inert: no texture, layer or prop, and setShader does
// nothing.

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Object.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Math.h"
#include "platform/gfx/Prop.h"
#include "platform/gfx/Shader.h"
#include "platform/gfx/Texture.h"

namespace kelmora {

class FrameBuffer;
using FrameBufferPtr = std::shared_ptr<FrameBuffer>;

class FrameBuffer : public Object {
  KEL_CLASS(FrameBuffer, "kelmora.system.FrameBuffer", Object)
 public:
  // `size`: the full size in pixels; `textures`: further slots of the quad; `divisor`: the
  // buffer renders at size / divisor; `renderedTexture`: shown by the quad in place of the
  // buffer's own texture.
  explicit FrameBuffer(std::optional<platform::gfx::Vec2> size, std::vector<platform::gfx::TexturePtr> textures = {}, double divisor = 1,
                       platform::gfx::TexturePtr renderedTexture = nullptr);
  static FrameBufferPtr create(std::optional<platform::gfx::Vec2> size, std::vector<platform::gfx::TexturePtr> textures = {},
                               double divisor = 1, platform::gfx::TexturePtr renderedTexture = nullptr) {
    return std::make_shared<FrameBuffer>(size, std::move(textures), divisor, std::move(renderedTexture));
  }

  // The quad shows a multi-texture: the buffer's own texture in slot 1, the given ones after it
  // (they are added to getTextures()).
  void setupMultiTexture(const std::vector<platform::gfx::TexturePtr>& textures);
  // The quad's shader; none restores the default.
  void setShader(platform::gfx::ShaderPtr shader);

  const platform::gfx::FrameBufferTexturePtr& getBuffer() const { return _frameBuffer; }
  const platform::gfx::LayerPtr& getLayer() const { return _layer; }
  const platform::gfx::PropPtr& getProp() const { return _prop; }
  const std::vector<platform::gfx::TexturePtr>& getTextures() const { return _textures; }
  const platform::gfx::Viewport& getViewport() const { return _viewport; }

  // Off-screen buffers render but are not shown.
  void setOffscreen(bool offscreen) { _offscreen = offscreen; }
  bool isOffscreen() const { return _offscreen; }

  // What the engine buffer renders.
  std::vector<platform::gfx::LayerPtr> getRenderTable() const;
  void setRenderTable(std::vector<platform::gfx::LayerPtr> layers);

 private:
  platform::gfx::FrameBufferTexturePtr _frameBuffer;
  std::vector<platform::gfx::TexturePtr> _textures;
  platform::gfx::PropPtr _prop;
  std::shared_ptr<platform::gfx::QuadDeck> _deck;
  platform::gfx::Viewport _viewport;
  platform::gfx::LayerPtr _layer;
  bool _offscreen = false;
};

}  // namespace kelmora
