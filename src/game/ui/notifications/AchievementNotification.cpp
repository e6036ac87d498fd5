/*
 * Fills a banner panel from a completed level or a new quest and plays it through to its end. The
 * constructor used decides which texts and icon show picks, and show then creates the panel on the
 * given layer. Sequence callbacks chain "appear" to "disappear", and the last one calls hide,
 * which frees the queue for the next notification and destroys the panel.
 */
#include "game/ui/notifications/AchievementNotification.h"

#include "game/core/GameWorld.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

AchievementNotification::AchievementNotification(std::shared_ptr<NotificationController> controller,
                                                 kelmora::AchievementLevelPtr level)
    : Notification(std::move(controller)), _level(std::move(level)) {}

AchievementNotification::AchievementNotification(std::shared_ptr<NotificationController> controller,
                                                 kelmora::AchievementPtr quest)
    : Notification(std::move(controller)), _quest(std::move(quest)), _isNewMission(true) {}

void AchievementNotification::show(const kelmora::platform::gfx::LayerPtr& layer) {
  Value icon;
  if (_isNewMission) {
    _title = kelmora::_T("NEW_MISSION", "New mission")->get();
    const auto current = _quest ? _quest->getCurrentLevel() : nullptr;
    _description = current ? kelmora::textOf(current->getDescription()) : std::string();
    icon = _quest ? _quest->getIcon() : Value();
  } else {
    _title = kelmora::_T("MISSION_COMPLETE", "Mission complete")->get();
    _description = _level ? _level->getTitle() : std::string();
    icon = _level ? _level->getIcon() : Value();
    if (GameWorld::exists()) GameWorld::instance().performHapticFeedback(2);
  }
  // Catches a null level or quest as well as an icon that is not a string or is empty.
  if (!icon.isString() || icon.asString().empty()) icon = Value(defaultIcon);
  Value banner = Value::record(
      {{"id", "popup"},
       {"size", NUI::ScreenSize()},
       {"scaler", NUI::Scaler::UI},
       {"spine", Value::record({{"file", FILE},
                                {"align", NUI::Align::Top},
                                {"attachments", Value::record({{"icon", icon}})},
                                {"tags", Value::record({{"TITLE", _title}, {"DESCRIPTION", _description}})}})}});
  _layout = NUI::create(banner);
  _layout->show(layer);
  auto skeleton = kelmora::nui::extendedSkeleton(_layout->getSpine());
  if (!skeleton) return;
  // The callbacks hold the banner weakly, so a pending animation does not keep it alive. If it is
  // gone when "disappear" ends, the lock fails and nothing is hidden.
  std::weak_ptr<AchievementNotification> weak = sharedFrom(this);
  using SpineObject = kelmora::spine::SpineObject;
  skeleton->setAnimation("appear", SpineObject::SequenceCallback([weak](SpineObject& s, int, int) {
    s.setAnimation("disappear", SpineObject::SequenceCallback([weak](SpineObject&, int, int) {
      if (auto self = weak.lock()) self->hide();
      return false;
    }), 2);
    return false;
  }));
}

void AchievementNotification::hide() {
  // The base hide makes the queue drop its reference, which may be the last one. Without this
  // pointer the object could be gone before _layout is read below.
  auto keep = sharedFrom(this);
  Notification::hide();
  // The member is emptied before destroy runs, so a second hide finds no panel to destroy.
  if (auto layout = std::move(_layout)) layout->destroy();
  _layout = nullptr;
}

}  // namespace korvane
