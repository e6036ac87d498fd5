#pragma once
// The quest-banner source: a catch-all handler of the event bus, built with the notification
// queue. It queues "Mission complete" and "New mission" banners, and hands every event with its
// first argument to the build menu, which has no ear of its own on the bus.

#include <memory>

#include "kelmora/achievements/Achievement.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Object.h"

namespace korvane {

class NotificationController;

class AchievementNotificationController : public kelmora::Object, public kelmora::EventHandler {
  KEL_CLASS(AchievementNotificationController, "korvane.ui.notifications.AchievementNotificationController", kelmora::Object)
 public:
  // Registered on the bus for every event; the bus holds it weakly.
  static std::shared_ptr<AchievementNotificationController> create(const std::shared_ptr<NotificationController>& queue);

  void showNotification(const kelmora::AchievementLevelPtr& level);
  void showNotification(const kelmora::AchievementPtr& quest);
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 private:
  std::weak_ptr<NotificationController> _notificationController;
};

}  // namespace korvane
