#pragma once
// The game window and its OpenGL ES 2 context (SDL2). One per process: the first open() makes
// it, later calls change the drawing size. The screen is drawn into a buffer of the window's
// size and then shown, so the pixels of the last frame can always be read back (headless runs
// under SDL_VIDEODRIVER=offscreen included) and saved as a screenshot.

#include <memory>
#include <string>

#include "platform/gfx/Texture.h"

namespace kelmora::platform::gfx {

class Window {
 public:
  static Window& get();

  // Opens the window (and context) at w × h pixels, or resizes the drawing size of the open one.
  // False, with a log line, when no context can be made.
  bool open(const std::string& title, int width, int height);
  bool isOpen() const { return context_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  Vec2 size() const { return {double(width_), double(height_)}; }
  // True under the offscreen video driver: nothing is shown, frames are still drawn.
  bool isHeadless() const { return headless_; }
  void setTitle(const std::string& title);

  // The buffer the screen is drawn into.
  const FrameBufferTexturePtr& screen() const { return screen_; }
  // Shows the screen buffer in the window (nothing to show when headless).
  void present();
  // The screen's pixels as last drawn (rows from the top).
  Image capture();
  bool saveScreenshot(const std::string& path);

  // Waits until the GPU has finished every command issued so far (timing measurements).
  void finish();

  // True while a GL context exists (GPU objects may be released).
  static bool contextAlive();
  // Makes the context current (for code that talks GL directly).
  void makeCurrent();

 private:
  Window() = default;
  void* window_ = nullptr;   // SDL_Window*
  void* context_ = nullptr;  // SDL_GLContext
  int width_ = 0;
  int height_ = 0;
  bool headless_ = false;
  FrameBufferTexturePtr screen_;
};

}  // namespace kelmora::platform::gfx
