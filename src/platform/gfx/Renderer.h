#pragma once
// The draw context that props draw through, and the renderer behind it (OpenGL ES 2).
//
// The renderer batches quads: consecutive quads with the same textures, shader, blend mode and
// clip go to the GPU in one draw call. Vertices are transformed on the CPU into clip space, so
// every shader's vertex stage passes the position through.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gfx/Deck.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"
#include "platform/gfx/Shader.h"
#include "platform/gfx/Texture.h"

namespace kelmora::platform::gfx {

class DrawContext : public QuadSink {
 public:
  // Layer content space to clip space, for the layer being drawn.
  Affine toClip;
  // Colour and shader that the layer passes to its props.
  Color layerColor;
  Shader* layerShader = nullptr;
  // How many layers are being drawn around the current prop: 0 outside any layer, 1 in a layer
  // the renderer draws, more in layers drawn as props of other layers (nested layers).
  int layerDepth = 0;
  // Pixel size of the current target.
  int targetWidth = 0;
  int targetHeight = 0;

  // State of the quads that follow. `clip` is in layer content space; none draws unclipped.
  virtual void setState(const std::vector<TexturePtr>& textures, Shader* shader, BlendMode blend,
                        const std::optional<Rect>& clip) = 0;
};

struct RenderStats {
  std::uint64_t drawCalls = 0;
  std::uint64_t quads = 0;
};

class Renderer {
 public:
  static Renderer& get();

  // Draws the layers into the bound target of w × h pixels (already cleared).
  void drawLayers(const std::vector<LayerPtr>& layers, int width, int height);
  // Draws one full-target textured quad (presenting the screen buffer).
  void drawFullQuad(Texture& texture, int width, int height);

  // Counters since the last reset (the stage resets them every frame it draws).
  const RenderStats& stats() const { return stats_; }
  void resetStats() { stats_ = {}; }
  RenderStats& mutableStats() { return stats_; }

  // The program used by props without a shader: texel × vertex colour.
  static ShaderPtr defaultShader();

 private:
  Renderer() = default;
  RenderStats stats_;
};

}  // namespace kelmora::platform::gfx
