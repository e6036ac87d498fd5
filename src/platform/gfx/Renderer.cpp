/*
 * Turns the draw calls of layers into as few OpenGL ES draws as it can. One batch, shared by the
 * whole process, collects quads already in clip space while textures, shader, blend mode and clip
 * stay the same, and draws them when one of these changes, the batch is full or a layer ends. The
 * wanted state is kept apart from the state last given to GL, so redundant GL calls are skipped. A
 * frame must run as begin, then a viewport and drawing for each layer, then end.
 */
#include "platform/gfx/Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/Window.h"

namespace kelmora::platform::gfx {

namespace {

// Two positions, two texture coordinates and a packed colour take 20 bytes. The attribute offsets
// 0, 8 and 16 in flush() depend on this order.
struct Vertex {
  float x, y, u, v;
  std::uint32_t rgba;
};

constexpr std::size_t kMaxQuads = 16384;  // 65536 vertices: 16-bit indices

// A clip in whole target pixels from the bottom left, as glScissor takes it. Comparing clips in
// this form lets those that round to the same pixels share a batch.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

class GlBatch final : public DrawContext {
 public:
  GlBatch() { vertices_.reserve(1024 * 4); }

  void begin(int w, int h) {
    targetWidth = w;
    targetHeight = h;
    layerDepth = 0;
    ensureBuffers();
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    // Other code may have changed GL since the last frame, so everything remembered about it is
    // dropped here. A blend value of -1 equals no mode, which forces the first applyBlend() to
    // act.
    haveState_ = false;
    appliedShader_ = nullptr;
    boundIds_ = {0, 0, 0, 0};
    glActiveTexture(GL_TEXTURE0);
    activeUnit_ = 0;
    appliedBlend_ = -1;
    appliedScissor_.reset();
    scissorOn_ = false;
  }

  void setViewport(const Viewport& vp) {
    // Quads already queued belong to the old viewport and must be drawn before it changes.
    flush();
    vp_ = vp;
    // A viewport without area stands for the whole target.
    if (vp_.width <= 0 || vp_.height <= 0) vp_ = Viewport{0, 0, double(targetWidth), double(targetHeight), vp.scaleX, vp.scaleY};
    glViewport(int(std::lround(vp_.x)), int(std::lround(vp_.y)), int(std::lround(vp_.width)), int(std::lround(vp_.height)));
  }

  void setState(const std::vector<TexturePtr>& textures, Shader* shader, BlendMode blend,
                const std::optional<Rect>& clip) override {
    // glId() may upload the texture, which changes a binding behind the cache. Comparing the
    // counter afterwards reveals it, and the cached id is zeroed so that flush() binds again.
    std::uint64_t uploadsBefore = Texture::uploads();
    std::array<unsigned, 4> ids{0, 0, 0, 0};
    // At most four textures are used; further ones are ignored.
    std::size_t n = std::min<std::size_t>(textures.size(), ids.size());
    for (std::size_t i = 0; i < n; ++i) ids[i] = textures[i] ? textures[i]->glId() : 0;
    if (n == 0) ids[0] = Texture::defaultTexture()->glId();
    // Units in use never stay without a texture: a list of two whose second is null gives the
    // first id, the default, 0, 0. The remaining zeros tell flush() to leave those units alone.
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i < std::max<std::size_t>(n, 1) && ids[i] == 0) ids[i] = Texture::defaultTexture()->glId();
    }
    // An upload bound its texture on the active unit.
    if (Texture::uploads() != uploadsBefore) boundIds_[activeUnit_] = 0;
    std::optional<PixelRect> sc;
    // The conversion uses the current toClip and viewport, so both must be set for the layer
    // before its props set their state.
    if (clip) sc = toPixels(*clip);
    Shader* sh = shader ? shader : Renderer::defaultShader().get();
    if (haveState_ && ids == ids_ && sh == shader_ && blend == blend_ && sc == scissor_) return;
    // The queued quads are drawn under the old state, so this must come before the members below
    // are overwritten.
    flush();
    ids_ = ids;
    shader_ = sh;
    blend_ = blend;
    scissor_ = sc;
    haveState_ = true;
  }

  void pushQuad(const std::array<Vec2, 4>& c, const std::array<float, 8>& uv, std::uint32_t rgba) override {
    if (!haveState_) return;
    // A full batch is drawn and the state kept, so the new quad starts the next batch and vertex
    // numbers stay within 16 bits.
    if (vertices_.size() / 4 >= kMaxQuads) flush();
    // Corners must go round the quad in order, because the index buffer splits it along the
    // diagonal from corner 0 to corner 2.
    for (int i = 0; i < 4; ++i) {
      vertices_.push_back(Vertex{float(c[i].x), float(c[i].y), uv[i * 2], uv[i * 2 + 1], rgba});
    }
  }

  void flush() {
    if (vertices_.empty() || !haveState_) {
      vertices_.clear();
      return;
    }
    Renderer& r = Renderer::get();
    // A shader's uniforms may change between frames: apply it once per frame and on a change.
    if (shader_ != appliedShader_) {
      if (!shader_->apply()) {
        // A program that does not compile draws nothing (it logged once).
        vertices_.clear();
        return;
      }
      appliedShader_ = shader_;
    }
    for (std::size_t i = 0; i < ids_.size(); ++i) {
      if (!ids_[i] || boundIds_[i] == ids_[i]) continue;
      if (activeUnit_ != i) glActiveTexture(GL_TEXTURE0 + GLenum(i));
      activeUnit_ = i;
      glBindTexture(GL_TEXTURE_2D, ids_[i]);
      boundIds_[i] = ids_[i];
    }
    applyBlend(blend_);
    applyScissor();
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The whole store is specified anew at each flush, so the driver need not wait for an earlier
    // draw that still reads the old data.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    // With a buffer bound, the pointer arguments are byte offsets into it. The colour is sent as
    // four bytes that GL normalises to 0..1.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(8));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(16));
    GLsizei quads = GLsizei(vertices_.size() / 4);
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
    r.mutableStats().drawCalls++;
    r.mutableStats().quads += std::uint64_t(quads);
    vertices_.clear();
  }

  void end() {
    flush();
    // The scissor test also limits glClear, so it must not stay on for code that runs after the
    // frame.
    glDisable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    activeUnit_ = 0;
  }

 private:
  PixelRect toPixels(const Rect& r) const {
    Vec2 c[4] = {toClip.apply(r.xMin, r.yMin), toClip.apply(r.xMax, r.yMin), toClip.apply(r.xMax, r.yMax),
                 toClip.apply(r.xMin, r.yMax)};
    // All four corners are needed, since a turned camera can make any of them the extreme. The
    // clip becomes the upright box around them.
    double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    // Clip space runs from -1 to 1 across the viewport: with x 0 and width 800, -0.5 maps to 200.
    auto px = [&](double v) { return vp_.x + (v + 1) * 0.5 * vp_.width; };
    auto py = [&](double v) { return vp_.y + (v + 1) * 0.5 * vp_.height; };
    int ix0 = int(std::lround(px(x0))), ix1 = int(std::lround(px(x1)));
    int iy0 = int(std::lround(py(y0))), iy1 = int(std::lround(py(y1)));
    // Clamping to the target turns a clip wholly outside it into one of zero size, which lets
    // nothing through. glScissor rejects negative sizes.
    ix0 = std::clamp(ix0, 0, targetWidth);
    ix1 = std::clamp(ix1, 0, targetWidth);
    iy0 = std::clamp(iy0, 0, targetHeight);
    iy1 = std::clamp(iy1, 0, targetHeight);
    return {ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)};
  }

  void applyBlend(BlendMode b) {
    if (int(b) == appliedBlend_) return;
    appliedBlend_ = int(b);
    glBlendEquation(GL_FUNC_ADD);
    switch (b) {
      case BlendMode::Normal: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
      case BlendMode::Add: glBlendFunc(GL_ONE, GL_ONE); break;
      // The destination is also kept by 1 − src alpha, so with premultiplied colour transparent
      // texels leave it unchanged. For opaque ones only the product remains: 0.5 over 0.8 gives
      // 0.4.
      case BlendMode::Multiply: glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA); break;
      case BlendMode::Alpha: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
      case BlendMode::Replace: glBlendFunc(GL_ONE, GL_ZERO); break;
    }
  }

  void applyScissor() {
    if (!scissor_) {
      if (scissorOn_) glDisable(GL_SCISSOR_TEST);
      scissorOn_ = false;
      return;
    }
    if (!scissorOn_) glEnable(GL_SCISSOR_TEST);
    scissorOn_ = true;
    // GL keeps the box while the test is off, so turning it on again with the same box needs no
    // new call.
    if (appliedScissor_ != scissor_) glScissor(scissor_->x, scissor_->y, scissor_->w, scissor_->h);
    appliedScissor_ = scissor_;
  }

  void ensureBuffers() {
    if (vbo_) return;
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    std::vector<std::uint16_t> idx(kMaxQuads * 6);
    for (std::size_t q = 0; q < kMaxQuads; ++q) {
      // Quad 1 gets the indices 4, 5, 6 and 4, 6, 7. The last quad starts at 65532 and ends at
      // 65535, the largest 16-bit value.
      auto b = std::uint16_t(q * 4);
      std::uint16_t* p = &idx[q * 6];
      p[0] = b; p[1] = std::uint16_t(b + 1); p[2] = std::uint16_t(b + 2);
      p[3] = b; p[4] = std::uint16_t(b + 2); p[5] = std::uint16_t(b + 3);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
  }

  std::vector<Vertex> vertices_;
  GLuint vbo_ = 0, ibo_ = 0;
  bool haveState_ = false;
  // From here, ids_, shader_, blend_ and scissor_ describe the queued quads, while the bound and
  // applied members record what GL was last given.
  std::array<unsigned, 4> ids_{};
  // Not owned: a shader passed to setState must stay alive until its quads are flushed.
  Shader* shader_ = nullptr;
  Shader* appliedShader_ = nullptr;
  std::array<unsigned, 4> boundIds_{};
  std::size_t activeUnit_ = 0;
  BlendMode blend_ = BlendMode::Normal;
  std::optional<PixelRect> scissor_;
  std::optional<PixelRect> appliedScissor_;
  bool scissorOn_ = false;
  int appliedBlend_ = -1;
  Viewport vp_;
};

GlBatch& batch() {
  static GlBatch* b = new GlBatch();  // GL objects live with the process-wide context
  return *b;
}

}  // namespace

Renderer& Renderer::get() {
  static Renderer r;
  return r;
}

ShaderPtr Renderer::defaultShader() {
  // Kept for the whole run: GL objects must not be released during static teardown.
  static auto* s = new ShaderPtr([] {
    auto p = std::make_shared<ShaderProgram>(ShaderProgram::standardVertexSource(), R"(precision mediump float;
uniform sampler2D sampler;
varying mediump vec2 uvVarying;
varying lowp vec4 colorVarying;
void main() {
  gl_FragColor = texture2D(sampler, uvVarying) * colorVarying;
}
)",
                                             "default");
    p->declareSampler("sampler", 1);
    return std::make_shared<Shader>(p);
  }());
  return *s;
}

void Renderer::drawLayers(const std::vector<LayerPtr>& layers, int width, int height) {
  // Without a live context no GL call may be made, so the frame is skipped.
  if (!Window::contextAlive()) return;
  GlBatch& b = batch();
  b.begin(width, height);
  for (const auto& layer : layers) {
    if (!layer) continue;
    Viewport vp = layer->getViewport();
    if (vp.scaleX == 0 || vp.scaleY == 0) {
      vp.scaleX = vp.width > 0 ? vp.width : width;
      vp.scaleY = vp.height > 0 ? vp.height : height;
    }
    b.setViewport(vp);
    layer->draw(b);
    // The layer's last quads are drawn while its viewport is still set.
    b.flush();
  }
  b.end();
}

void Renderer::drawFullQuad(Texture& texture, int width, int height) {
  if (!Window::contextAlive()) return;
  GlBatch& b = batch();
  b.begin(width, height);
  b.setViewport(Viewport::pixels(width, height));
  std::vector<TexturePtr> none;
  b.setState(none, nullptr, BlendMode::Replace, std::nullopt);
  b.flush();
  // Bind the given texture directly: it is not owned by a shared pointer here.
  Shader* sh = defaultShader().get();
  // From here GL is called directly, past the batch's record of its state. The next begin() drops
  // that record, so the two do not drift apart.
  sh->apply();
  // Unit 0 must be active before glId() is called, as an upload there binds on the active unit.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture.glId());
  glBlendFunc(GL_ONE, GL_ZERO);
  // The corners are already in clip space and cover the whole viewport, with v = 1 along the top
  // edge. White leaves the texture's colours unchanged.
  struct V { float x, y, u, v; std::uint32_t c; } q[4] = {
      {-1, 1, 0, 1, 0xffffffffu}, {1, 1, 1, 1, 0xffffffffu}, {1, -1, 1, 0, 0xffffffffu}, {-1, -1, 0, 0, 0xffffffffu}};
  glBufferData(GL_ARRAY_BUFFER, sizeof q, q, GL_STREAM_DRAW);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(0));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(8));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), reinterpret_cast<void*>(16));
  // Uses the vertex and index buffers bound by begin(); the first six indices describe this one
  // quad.
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  b.end();
}

}  // namespace kelmora::platform::gfx
