#pragma once
// A quest banner at the top of the screen: "Mission complete" for a level whose task became done,
// "New mission" for a quest that took a slot. It plays "appear", then "disappear", then leaves
// the queue; it never blocks touches.

#include "kelmora/achievements/Achievement.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "game/ui/notifications/Notification.h"

namespace korvane {

class AchievementNotification : public Notification {
  KEL_CLASS(AchievementNotification, "korvane.ui.notifications.AchievementNotification", Notification)
 public:
  static constexpr const char* defaultIcon = "ui/icons/aliens.png";
  static constexpr const char* FILE = "ui/main_screen/achievement_onscreen.json";

  // A completed level, or a new quest (whose current level the banner describes).
  AchievementNotification(std::shared_ptr<NotificationController> controller, kelmora::AchievementLevelPtr level);
  AchievementNotification(std::shared_ptr<NotificationController> controller, kelmora::AchievementPtr quest);

  void show(const kelmora::platform::gfx::LayerPtr& layer) override;
  void hide() override;

  bool isNewMission() const { return _isNewMission; }
  const kelmora::nui::PanelPtr& getLayout() const { return _layout; }
  std::string getTitleText() const { return _title; }
  std::string getDescriptionText() const { return _description; }

 private:
  kelmora::AchievementLevelPtr _level;
  kelmora::AchievementPtr _quest;
  bool _isNewMission = false;
  std::string _title, _description;
  kelmora::nui::PanelPtr _layout;
};

}  // namespace korvane
