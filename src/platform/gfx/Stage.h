#pragma once
// The stage: what is drawn each frame, and the runner of timed actions.
//
// One frame callback on the engine (registered when the stage is built) first advances the
// actions, then, when a window is open and auto-render is on, draws: the buffer table (off-screen
// targets, in order, so a later buffer may sample an earlier one), then the render table onto the
// screen, which is then shown. A service: tests get a fresh stage with the rest of the world.

#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/gfx/Action.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Renderer.h"
#include "platform/gfx/Texture.h"

namespace kelmora::platform::gfx {

class Stage : public Object, public Singleton<Stage> {
  KEL_CLASS(Stage, "kelmora.platform.gfx.Stage", Object)
 public:
  Stage();
  ~Stage() override;

  // Layers drawn on the screen, first to last.
  void setRenderTable(std::vector<LayerPtr> layers) { renderTable_ = std::move(layers); }
  const std::vector<LayerPtr>& renderTable() const { return renderTable_; }
  // Off-screen buffers drawn before the screen, first to last.
  void setBufferTable(std::vector<FrameBufferTexturePtr> buffers) { bufferTable_ = std::move(buffers); }
  const std::vector<FrameBufferTexturePtr>& bufferTable() const { return bufferTable_; }
  void setClearColor(Color c) { clearColor_ = c; }
  Color clearColor() const { return clearColor_; }
  void setAutoRender(bool on) { autoRender_ = on; }

  // Draws the buffers and the screen now; false when no window is open.
  bool render();
  // Counters of the last drawn frame.
  const RenderStats& lastFrameStats() const { return lastStats_; }

  // Actions (Action::start registers here).
  void addAction(ActionPtr action);
  void updateActions(double dt);
  std::size_t actionCount() const { return actions_.size(); }
  void stopAllActions();

 private:
  int callbackId_ = 0;
  std::vector<LayerPtr> renderTable_;
  std::vector<FrameBufferTexturePtr> bufferTable_;
  std::vector<ActionPtr> actions_;
  Color clearColor_{0, 0, 0, 1};
  bool autoRender_ = true;
  RenderStats lastStats_;
};

}  // namespace kelmora::platform::gfx
