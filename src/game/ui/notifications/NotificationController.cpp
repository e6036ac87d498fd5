/*
 * Runs the one-at-a-time queue and the base methods that reach it. A new notification shows at
 * once if _current is empty, otherwise it waits in _queue until pop retires the current one. The
 * controller owns notifications while they show or wait, and they point back weakly, so no
 * ownership cycle forms.
 */
#include "game/ui/notifications/NotificationController.h"

#include <algorithm>

#include "game/core/GameWorld.h"
#include "kelmora/render/system/RenderService.h"
#include "game/ui/notifications/AchievementNotificationController.h"

namespace korvane {

Notification::Notification(std::shared_ptr<NotificationController> controller) {
  if (!controller && GameWorld::exists()) controller = GameWorld::instance().getNotificationController();
  // With no controller and no game world this stays empty, and queue and hide do nothing.
  _controller = controller;
}

void Notification::queue() {
  if (auto controller = _controller.lock()) controller->queue(sharedFrom(this));
}

void Notification::hide() {
  if (auto controller = _controller.lock()) controller->pop(this);
}

std::shared_ptr<NotificationController> NotificationController::create() {
  auto controller = std::make_shared<NotificationController>();
  controller->_layer = kelmora::RenderService::instance().getSystemLayer();
  controller->_achievementNotification = AchievementNotificationController::create(controller);
  return controller;
}

void NotificationController::queue(const NotificationPtr& notification) {
  if (!notification) return;
  if (_current) {
    _queue.push_back(notification);
    return;
  }
  // Set before show, so a hide or another queue call made from inside show already finds this one
  // current.
  _current = notification;
  notification->show(_layer);
}

void NotificationController::pop(const Notification* notification) {
  if (!notification) return;
  // A waiting notification is removed without touching the current one: with A showing and B, C
  // waiting, popping B leaves C next.
  if (_current.get() != notification) {
    _queue.erase(std::remove_if(_queue.begin(), _queue.end(), [&](const NotificationPtr& n) { return n.get() == notification; }),
                 _queue.end());
    return;
  }
  // Kept alive until its own hide has finished with it.
  auto done = std::move(_current);
  _current = nullptr;
  if (_queue.empty()) return;
  _current = _queue.front();
  _queue.pop_front();
  _current->show(_layer);
}

bool NotificationController::handleTouch(const kelmora::TouchPtr&) { return _current && _current->isBlockingTouches(); }

}  // namespace korvane
