/*
 * Advances the timed actions from one engine frame callback, then draws if auto-render is on and a
 * window is open. render() takes its copy of the counters before presenting.
 */
#include "platform/gfx/Stage.h"

#include <GLES2/gl2.h>

#include "platform/core/Engine.h"
#include "platform/gfx/Window.h"

namespace kelmora::platform::gfx {

Stage::Stage() {
  callbackId_ = Engine::get().addFrameCallback([this](double dt) {
    updateActions(dt);
    if (autoRender_ && Window::get().isOpen()) render();
  });
}

// The callback captures `this`, so it must not outlive the stage.
Stage::~Stage() { Engine::get().removeFrameCallback(callbackId_); }

bool Stage::render() {
  Window& w = Window::get();
  if (!w.isOpen()) return false;
  Renderer::get().resetStats();
  for (const auto& b : bufferTable_) {
    if (b) b->render();
  }
  auto screen = w.screen();
  screen->setClearColor(clearColor_);
  screen->setRenderTable(renderTable_);
  screen->render();
  lastStats_ = Renderer::get().stats();
  w.present();
  return true;
}

void Stage::addAction(ActionPtr action) {
  if (action) actions_.push_back(std::move(action));
}

void Stage::updateActions(double dt) {
  // Snapshot: an action's listener may start or stop others.
  auto snapshot = actions_;
  for (auto& a : snapshot) a->advance(dt);
  // Erasing from the live list keeps actions that listeners added during the loop; they first
  // advance on the next call.
  std::erase_if(actions_, [](const ActionPtr& a) { return a->isDone(); });
}

void Stage::stopAllActions() {
  for (auto& a : actions_) a->stop();
  actions_.clear();
}

}  // namespace kelmora::platform::gfx
