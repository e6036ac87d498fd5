/*
 * Turns level-up and new-quest events into queued banners, then passes the event on to the build
 * menu if one can be reached. create ties the object to its queue and registers it on the bus;
 * handleEvent then filters, and the showNotification overloads build the banners. The link to the
 * queue is weak because the queue's controller keeps this object.
 */
#include "game/ui/notifications/AchievementNotificationController.h"

#include "game/core/GameWorld.h"
#include "kelmora/achievements/AchievementService.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/notifications/AchievementNotification.h"
#include "game/ui/notifications/NotificationController.h"

namespace korvane {

using kelmora::Value;

std::shared_ptr<AchievementNotificationController> AchievementNotificationController::create(
    const std::shared_ptr<NotificationController>& queue) {
  auto controller = std::make_shared<AchievementNotificationController>();
  controller->_notificationController = queue;
  kelmora::Events::instance().addEventHandler(controller);
  return controller;
}

void AchievementNotificationController::showNotification(const kelmora::AchievementLevelPtr& level) {
  // If the queue has expired, lock gives null and the Notification constructor falls back to the
  // game's own queue. The banner must be a shared object, because queue() hands out a shared
  // pointer to itself.
  std::make_shared<AchievementNotification>(_notificationController.lock(), level)->queue();
}

void AchievementNotificationController::showNotification(const kelmora::AchievementPtr& quest) {
  std::make_shared<AchievementNotification>(_notificationController.lock(), quest)->queue();
}

void AchievementNotificationController::handleEvent(const std::string& event, const kelmora::Args& args) {
  const Value data = args.empty() ? Value() : args[0];
  if (event == kelmora::AchievementLevel::LEVELUP_EVENT) {
    auto level = data.as<kelmora::AchievementLevel>();
    // Both the level and its task must allow the banner; a level without a task gets none.
    if (level && level->shouldDisplayNotification() && level->getTask() && level->getTask()->shouldShowNotification())
      showNotification(level);
  } else if (event == kelmora::AchievementService::EVENTS::NewQuest) {
    auto quest = data.as<kelmora::Achievement>();
    const auto current = quest ? quest->getCurrentLevel() : nullptr;
    // A new quest is judged by its current level alone, with no check on the task.
    if (current && current->shouldDisplayNotification()) showNotification(quest);
  }
  if (!GameWorld::exists()) return;
  const auto& hud = GameWorld::instance().getHudController();
  const auto& bottom = hud ? hud->getMainBottomHud() : nullptr;
  if (const auto menu = bottom ? bottom->getBuildMenuController() : nullptr) menu->handleEvent(event, data);
}

}  // namespace korvane
