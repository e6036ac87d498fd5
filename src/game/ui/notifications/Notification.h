#pragma once
// The base of the short overlays on the system layer (quest banners, the busy spinner). Each goes
// through one queue that shows one at a time, first come first served.

#include <memory>

#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class NotificationController;

class Notification : public kelmora::Object {
  KEL_CLASS(Notification, "korvane.ui.notifications.Notification", kelmora::Object)
 public:
  // Without a queue the game's own one is used.
  explicit Notification(std::shared_ptr<NotificationController> controller = nullptr);

  void setTouchBlock(bool blockTouches) { _blockTouches = blockTouches; }
  bool isBlockingTouches() const { return _blockTouches; }
  // Hands the notification to its queue: shown at once when nothing else shows.
  void queue();
  virtual void show(const kelmora::platform::gfx::LayerPtr& /*layer*/) {}
  // Done: the queue shows the next one. A notification still waiting leaves unseen.
  virtual void hide();

 protected:
  std::weak_ptr<NotificationController> _controller;
  bool _blockTouches = false;
};
using NotificationPtr = std::shared_ptr<Notification>;

}  // namespace korvane
