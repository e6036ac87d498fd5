/*
 * Creates the process's single SDL window and OpenGL ES 2 context and owns the off-screen buffer
 * that frames are drawn into. open() must succeed first: it sets the flag that lets textures and
 * framebuffers use GL. Each frame is drawn into the screen buffer, which present() stretches over
 * the window and capture() reads back, so screenshots don't depend on what the window shows.
 */
#include "platform/gfx/Window.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <cstring>

#include "platform/core/CoreLog.h"
#include "platform/gfx/Renderer.h"

namespace kelmora::platform::gfx {

namespace {
constexpr const char* kLog = "kelmora.platform.gfx";
// Kept outside the class so that texture destructors can check it without creating the Window.
// Once set it stays set.
bool gContextAlive = false;
}  // namespace

Window& Window::get() {
  static Window* w = new Window();  // the context lives for the whole run
  return *w;
}

bool Window::contextAlive() { return gContextAlive; }

bool Window::open(const std::string& title, int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (!context_) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      coreLog(LogLevel::Error, kLog, std::string("Cannot start video: ") + SDL_GetError());
      return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    headless_ = driver && std::strcmp(driver, "offscreen") == 0;
    // SDL applies these attributes when the window and context are created, so they have to come
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | (headless_ ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!w) {
      coreLog(LogLevel::Error, kLog, std::string("Cannot open the window: ") + SDL_GetError());
      return false;
    }
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) {
      coreLog(LogLevel::Error, kLog, std::string("Cannot create an OpenGL ES 2 context: ") + SDL_GetError());
      // The members are still unset here, so a later open() starts again from the beginning.
      SDL_DestroyWindow(w);
      return false;
    }
    window_ = w;
    context_ = c;
    gContextAlive = true;
    // Shown windows wait for the display's refresh; headless runs go at full speed.
    SDL_GL_SetSwapInterval(headless_ ? 0 : 1);
    coreLog(LogLevel::Debug, kLog,
            std::string("OpenGL: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  } else if (width != width_ || height != height_) {
    SDL_SetWindowSize(static_cast<SDL_Window*>(window_), width, height);
  }
  // Compares with the old size, so width_ and height_ may only be updated afterwards. A resize
  // makes a new buffer: its contents, clear settings and render table start fresh, and a pointer
  // taken earlier from screen() still refers to the old one.
  if (!screen_ || width != width_ || height != height_) {
    screen_ = std::make_shared<FrameBufferTexture>(width, height);
    screen_->setFilter(Texture::Filter::Nearest);
  }
  width_ = width;
  height_ = height;
  return true;
}

void Window::setTitle(const std::string& title) {
  if (window_) SDL_SetWindowTitle(static_cast<SDL_Window*>(window_), title.c_str());
}

void Window::makeCurrent() {
  if (window_ && context_) SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
}

void Window::present() {
  if (!context_ || headless_ || !screen_) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  int dw = width_, dh = height_;
  // The drawable is measured in pixels and can differ from the requested window size, so the quad
  // is scaled to it.
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &dw, &dh);
  glViewport(0, 0, dw, dh);
  Renderer::get().drawFullQuad(*screen_, dw, dh);
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

void Window::finish() {
  if (context_) glFinish();
}

Image Window::capture() {
  // Before a successful open() this gives an empty image, which saveScreenshot reports as a
  // failure.
  if (!context_ || !screen_) return {};
  return screen_->capture();
}

bool Window::saveScreenshot(const std::string& path) {
  Image img = capture();
  if (img.empty()) {
    coreLog(LogLevel::Error, kLog, "No screen to save as " + path);
    return false;
  }
  return img.savePng(path);
}

}  // namespace kelmora::platform::gfx
