#pragma once
// The queue of short notifications, drawn on the renderer's system layer above everything else
// (the loading screen too). One shows at a time; the others wait, oldest first. The UI root asks
// it first for every touch: a notification that blocks touches swallows them all.

#include <deque>
#include <memory>
#include <vector>

#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"
#include "game/ui/notifications/Notification.h"

namespace korvane {

class AchievementNotificationController;

class NotificationController : public kelmora::Object {
  KEL_CLASS(NotificationController, "korvane.ui.notifications.NotificationController", kelmora::Object)
 public:
  // Builds the queue with its quest-banner source, which hears every event from then on.
  static std::shared_ptr<NotificationController> create();

  void queue(const NotificationPtr& notification);
  // The current one done: the oldest waiting one shows. A waiting one leaves the queue unseen.
  void pop(const Notification* notification);
  const kelmora::platform::gfx::LayerPtr& getLayer() const { return _layer; }
  std::vector<kelmora::platform::gfx::LayerPtr> getLayers() const { return {_layer}; }
  // The current notification's touch block; the touch never reaches the notification itself.
  bool handleTouch(const kelmora::TouchPtr& touch);

  const NotificationPtr& getCurrent() const { return _current; }
  const std::deque<NotificationPtr>& getWaiting() const { return _queue; }
  const std::shared_ptr<AchievementNotificationController>& getAchievementNotificationController() const {
    return _achievementNotification;
  }

 private:
  kelmora::platform::gfx::LayerPtr _layer;
  std::deque<NotificationPtr> _queue;
  NotificationPtr _current;
  std::shared_ptr<AchievementNotificationController> _achievementNotification;
};

}  // namespace korvane
