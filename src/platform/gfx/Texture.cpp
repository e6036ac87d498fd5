/*
 * Turns image data into premultiplied RGBA pixels held in memory and moves them to OpenGL ES the
 * first time a texture's id is asked for. File and memory loads, solid colours and raw pixels all
 * end in the shared-pixel form of setPixels, which marks the texture dirty; glId then uploads and
 * drops the CPU copy. Without a live context nothing touches GL, so textures can be prepared
 * before the window opens. Off-screen targets reuse the same id and parameter state but allocate
 * empty storage, attach it to a framebuffer, and can be drawn into and read back.
 */
#include "platform/gfx/Texture.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/core/CoreLog.h"
#include "platform/gfx/Renderer.h"
#include "platform/gfx/Window.h"

#include "platform/gfx/StbImage.h"

namespace kelmora::platform::gfx {

namespace {
constexpr const char* kLog = "kelmora.platform.gfx";
TexturePtr& defaultSlot() {
  static auto* t = new TexturePtr();  // kept past static teardown, like the context
  return *t;
}
}  // namespace

Color Image::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

bool Image::savePng(const std::string& path) const {
  if (empty() || !stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    coreLog(LogLevel::Error, kLog, "Could not write image " + path);
    return false;
  }
  return true;
}

std::uint64_t Texture::uploads_ = 0;

Texture::~Texture() { releaseGl(); }

// Once the context is gone the id is only forgotten. Accounting zero bytes takes this texture's
// share out of the live total.
void Texture::releaseGl() {
  if (id_ && Window::contextAlive()) glDeleteTextures(1, &id_);
  id_ = 0;
  accountGpu(0);
}

// The result is never null: a failed load leaves an unloaded texture that still carries the path
// as its name.
TexturePtr Texture::fromFile(const std::string& path) {
  auto t = std::make_shared<Texture>();
  t->load(path);
  return t;
}

TexturePtr Texture::fromPixels(int width, int height, const std::uint8_t* rgba, std::string name) {
  auto t = std::make_shared<Texture>();
  t->setPixels(width, height, rgba);
  t->name_ = std::move(name);
  return t;
}

TexturePtr Texture::solid(int width, int height, Color c) {
  // Negative sizes are clamped for the allocation only; fromPixels gets the sizes as passed and
  // leaves such a texture unloaded.
  std::vector<std::uint8_t> px(std::size_t(std::max(0, width)) * std::max(0, height) * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    // Components are expected in 0..1. Adding a half rounds to nearest, so 0.5 becomes 128. The
    // values are still straight here; fromPixels premultiplies them.
    px[i] = std::uint8_t(c.r * 255 + 0.5f);
    px[i + 1] = std::uint8_t(c.g * 255 + 0.5f);
    px[i + 2] = std::uint8_t(c.b * 255 + 0.5f);
    px[i + 3] = std::uint8_t(c.a * 255 + 0.5f);
  }
  return fromPixels(width, height, px.data(), "solid");
}

bool Texture::load(const std::string& path) {
  name_ = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    coreLog(LogLevel::Warn, kLog, "Texture file not found: " + path);
    return false;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return loadFromMemory(bytes.data(), bytes.size(), path);
}

// An empty name keeps the current one. When decoding fails, pixels and size from an earlier load
// stay as they were.
bool Texture::loadFromMemory(const void* data, std::size_t size, std::string name) {
  if (!name.empty()) name_ = std::move(name);
  int w = 0, h = 0, n = 0;
  // The decoder takes its length as an int, hence the upper bound on size. The final 4 makes it
  // deliver RGBA whatever the file's channel count, as setPixels expects.
  stbi_uc* px = data && size > 0 && size < 0x7fffffff
                    ? stbi_load_from_memory(static_cast<const stbi_uc*>(data), int(size), &w, &h, &n, 4)
                    : nullptr;
  if (!px) {
    coreLog(LogLevel::Warn, kLog, "Could not decode image " + name_ + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "no data"));
    return false;
  }
  setPixels(w, h, px);
  stbi_image_free(px);
  return true;
}

void Texture::setPixels(int width, int height, const std::uint8_t* rgba, bool premultiplied) {
  if (width <= 0 || height <= 0 || !rgba) {
    width_ = height_ = 0;
    pixels_.reset();
    return;
  }
  auto px = std::make_shared<std::vector<std::uint8_t>>(rgba, rgba + std::size_t(width) * height * 4);
  if (!premultiplied) {
    auto& p = *px;
    for (std::size_t i = 0; i < p.size(); i += 4) {
      unsigned a = p[i + 3];
      // Adding 127 before dividing rounds to nearest: colour 200 at alpha 128 gives (25600 + 127)
      // / 255 = 100. Alpha 255 leaves a colour unchanged.
      for (int k = 0; k < 3; ++k) p[i + k] = std::uint8_t((p[i + k] * a + 127) / 255);
    }
  }
  setPixels(width, height, Pixels(std::move(px)));
}

// The byte count must match exactly, because glTexImage2D later reads width x height x 4 bytes
// from the buffer without knowing its length.
bool Texture::setPixels(int width, int height, Pixels premultiplied) {
  if (width <= 0 || height <= 0 || !premultiplied ||
      premultiplied->size() != std::size_t(width) * std::size_t(height) * 4) {
    width_ = height_ = 0;
    pixels_.reset();
    return false;
  }
  width_ = width;
  height_ = height;
  pixels_ = std::move(premultiplied);
  dirty_ = true;
  return true;
}

void Texture::quantize() {
  if (!pixels_) return;
  // The pixels may be shared with other textures: the rounded ones are this texture's own.
  auto rounded = std::make_shared<std::vector<std::uint8_t>>(*pixels_);
  // Rounds to the nearest of the 16 multiples of 17: 100 becomes 108 / 17 = 6, then 102, while 0
  // and 255 stay exact. Alpha is rounded by the same rule, so a premultiplied colour still never
  // exceeds its alpha.
  for (auto& c : *rounded) c = std::uint8_t(((c + 8) / 17) * 17);
  pixels_ = std::move(rounded);
}

void Texture::setWrap(bool wrap) {
  // Flagged only on a real change, so setting the same value again keeps glId on its early return.
  if (wrap_ != wrap) paramsDirty_ = true;
  wrap_ = wrap;
}

void Texture::setFilter(Filter f) {
  if (filter_ != f) paramsDirty_ = true;
  filter_ = f;
}

unsigned Texture::glId() {
  if (!isLoaded()) {
    auto d = defaultTexture();
    // The default texture may itself be unloaded; returning 0 then stops it from asking itself
    // forever.
    return d.get() == this ? 0 : d->glId();
  }
  if (!Window::contextAlive()) return 0;
  if (id_ && !dirty_ && !paramsDirty_) return id_;
  // Counted for parameter changes too, since the bind below replaces whatever texture was bound
  // before.
  ++uploads_;
  if (!id_) {
    glGenTextures(1, &id_);
    // A new GL texture starts with a mipmapped minifying filter and would be incomplete without
    // mipmaps, so the parameters must be set at least once.
    paramsDirty_ = true;
  }
  glBindTexture(GL_TEXTURE_2D, id_);
  if (dirty_) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels_ ? pixels_->data() : nullptr);
    accountGpu(static_cast<std::size_t>(width_) * height_ * 4);
    // Drops only this texture's reference; others sharing the pixels keep them for their own
    // upload.
    pixels_.reset();
    dirty_ = false;
  }
  if (paramsDirty_) {
    GLint f = filter_ == Filter::Linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    // ES 2 repeats only power-of-two textures; others clamp.
    bool pot = (width_ & (width_ - 1)) == 0 && (height_ & (height_ - 1)) == 0;
    GLint w = wrap_ && pot ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
    paramsDirty_ = false;
  }
  return id_;
}

void Texture::setDefault(TexturePtr texture) { defaultSlot() = std::move(texture); }

TexturePtr Texture::defaultTexture() {
  // Bound by reference, so the white pixel made here fills the slot and is reused. Setting a null
  // default brings it back on the next call.
  auto& t = defaultSlot();
  if (!t) {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    t = fromPixels(1, 1, white, "default");
  }
  return t;
}

// ---- FrameBufferTexture

FrameBufferTexture::FrameBufferTexture(int width, int height) {
  // At least one pixel each way, so the buffer always counts as loaded.
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  name_ = "framebuffer";
}

FrameBufferTexture::~FrameBufferTexture() {
  if (fbo_ && Window::contextAlive()) glDeleteFramebuffers(1, &fbo_);
  fbo_ = 0;
}

unsigned FrameBufferTexture::glId() {
  if (!Window::contextAlive()) return 0;
  if (id_ && !paramsDirty_) return id_;
  ++uploads_;
  if (!id_) {
    glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    accountGpu(static_cast<std::size_t>(width_) * height_ * 4);
    paramsDirty_ = true;
  }
  glBindTexture(GL_TEXTURE_2D, id_);
  if (paramsDirty_) {
    GLint f = filter_ == Filter::Linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    // Buffers clamp whatever setWrap was given.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    paramsDirty_ = false;
  }
  return id_;
}

unsigned FrameBufferTexture::glFramebuffer() {
  if (!Window::contextAlive()) return 0;
  if (!fbo_) {
    // The colour texture needs its storage before it can be attached below.
    unsigned tex = glId();
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      coreLog(LogLevel::Error, kLog, "Frame buffer is incomplete");
    }
  }
  return fbo_;
}

void FrameBufferTexture::render() {
  if (!Window::contextAlive()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, glFramebuffer());
  glViewport(0, 0, width_, height_);
  // glClear obeys the scissor test, so a rectangle left from earlier drawing would clear only part
  // of the buffer.
  glDisable(GL_SCISSOR_TEST);
  if (clear_) {
    // The buffer holds premultiplied colour: a clear colour of (1, 0.5, 0, 0.5) is written as
    // (0.5, 0.25, 0, 0.5).
    glClearColor(clearColor_.r * clearColor_.a, clearColor_.g * clearColor_.a, clearColor_.b * clearColor_.a, clearColor_.a);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  Renderer::get().drawLayers(renderTable_, width_, height_);
}

Image FrameBufferTexture::capture() {
  Image img;
  if (!Window::contextAlive()) return img;
  glBindFramebuffer(GL_FRAMEBUFFER, glFramebuffer());
  img.width = width_;
  img.height = height_;
  std::vector<std::uint8_t> raw(std::size_t(width_) * height_ * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  img.rgba.resize(raw.size());
  std::size_t row = std::size_t(width_) * 4;
  for (int y = 0; y < height_; ++y) {
    // GL returns the bottom row first while Image starts at the top. With height 3, output row 0
    // comes from raw row 2.
    std::memcpy(&img.rgba[std::size_t(y) * row], &raw[std::size_t(height_ - 1 - y) * row], row);
  }
  return img;
}

}  // namespace kelmora::platform::gfx
