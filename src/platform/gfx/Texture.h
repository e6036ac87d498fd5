#pragma once
// Textures: images decoded from PNG or JPG files (or memory) into premultiplied RGBA, uploaded to
// the GPU on first use. A texture whose file cannot be read still exists and draws as the default
// texture (a white pixel unless `setDefault` gives another), so a missing image never breaks a
// draw. Textures are Objects: they can sit in Values and be shared by many decks.
//
// FrameBufferTexture is a texture the renderer draws layers into (off-screen targets). It renders
// its render table each frame when the stage's buffer table holds it, or on `render()`.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/gfx/Math.h"

namespace kelmora::platform::gfx {

class Layer;
using LayerPtr = std::shared_ptr<Layer>;

// RGBA pixels, rows top to bottom.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  // The pixel at column x, row y counted from the top, as 0..1 components; transparent black
  // outside the image.
  Color at(int x, int y) const;
  bool empty() const { return width <= 0 || height <= 0; }
  // Writes a PNG file; false (and a log line) on failure.
  bool savePng(const std::string& path) const;
};

class Texture;
using TexturePtr = std::shared_ptr<Texture>;

class Texture : public Object {
  KEL_CLASS(Texture, "kelmora.platform.gfx.Texture", Object)
 public:
  enum class Filter { Linear, Nearest };

  Texture() = default;
  ~Texture() override;

  // A texture loaded from an image file; one that cannot be read logs and draws the default.
  static TexturePtr fromFile(const std::string& path);
  // A texture from straight (not premultiplied) RGBA pixels, rows top to bottom.
  static TexturePtr fromPixels(int width, int height, const std::uint8_t* rgba, std::string name = {});
  // A texture of one colour.
  static TexturePtr solid(int width, int height, Color color);

  bool load(const std::string& path);
  bool loadFromMemory(const void* data, std::size_t size, std::string name = {});
  // Replaces the pixels (straight RGBA, top to bottom); uploaded again on next use.
  void setPixels(int width, int height, const std::uint8_t* rgba, bool premultiplied = false);
  // Premultiplied RGBA pixels, top to bottom, shared and never changed: what a decoded-image cache
  // hands to every texture of one file.
  using Pixels = std::shared_ptr<const std::vector<std::uint8_t>>;
  // Takes shared premultiplied pixels without a copy; false (and no pixels) when they do not
  // hold width x height pixels.
  bool setPixels(int width, int height, Pixels premultiplied);
  // The premultiplied pixels not yet uploaded; none once on the GPU.
  const Pixels& pendingPixels() const { return pixels_; }
  // Colour quantisation: rounds the pixels not yet uploaded to 4 bits per channel (the precision
  // of a 16-bit texture), for atlases that do not need full colour. No effect once uploaded.
  void quantize();

  bool isLoaded() const { return width_ > 0 && height_ > 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Bytes of texture memory held on the GPU by all live textures (the debug overlay's figure).
  static std::size_t liveBytes() { return liveBytes_; }
  Vec2 size() const { return {double(width_), double(height_)}; }
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }

  void setWrap(bool wrap);
  bool wrap() const { return wrap_; }
  void setFilter(Filter f);
  Filter filter() const { return filter_; }

  // GPU side (needs the window's context). The GL texture id, uploading pixels when needed; a
  // texture without pixels gives the default texture's id.
  virtual unsigned glId();
  // The texture drawn in place of missing ones (and by untextured quads).
  static void setDefault(TexturePtr texture);
  static TexturePtr defaultTexture();
  // Counts the times glId() had to bind a texture to upload it (the renderer's binding cache
  // watches it).
  static std::uint64_t uploads() { return uploads_; }

 protected:
  void releaseGl();
  unsigned id_ = 0;
  std::size_t gpuBytes_ = 0;  // what this texture adds to liveBytes_
  static inline std::size_t liveBytes_ = 0;
  void accountGpu(std::size_t bytes) {
    liveBytes_ = liveBytes_ - gpuBytes_ + bytes;
    gpuBytes_ = bytes;
  }
  int width_ = 0;
  int height_ = 0;
  bool dirty_ = false;
  bool paramsDirty_ = true;
  bool wrap_ = false;
  Filter filter_ = Filter::Linear;
  Pixels pixels_;  // premultiplied, kept until uploaded
  std::string name_;
  static std::uint64_t uploads_;
};

class FrameBufferTexture;
using FrameBufferTexturePtr = std::shared_ptr<FrameBufferTexture>;

class FrameBufferTexture : public Texture {
  KEL_CLASS(FrameBufferTexture, "kelmora.platform.gfx.FrameBufferTexture", Texture)
 public:
  FrameBufferTexture(int width, int height);
  ~FrameBufferTexture() override;

  void setClearColor(Color c) { clearColor_ = c; }
  Color clearColor() const { return clearColor_; }
  // Off: the previous contents stay and the layers draw over them.
  void setClearEnabled(bool on) { clear_ = on; }
  void setRenderTable(std::vector<LayerPtr> layers) { renderTable_ = std::move(layers); }
  const std::vector<LayerPtr>& renderTable() const { return renderTable_; }

  // Draws the render table into the buffer now (needs the window).
  void render();
  // The buffer's pixels as last rendered (rows top to bottom).
  Image capture();

  unsigned glId() override;
  unsigned glFramebuffer();

 private:
  unsigned fbo_ = 0;
  Color clearColor_{0, 0, 0, 0};
  bool clear_ = true;
  std::vector<LayerPtr> renderTable_;
};

}  // namespace kelmora::platform::gfx
