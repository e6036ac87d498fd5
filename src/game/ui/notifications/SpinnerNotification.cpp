/*
 * Shows a full-screen spinner panel and takes it down again after a set time. The first show
 * builds the panel, later ones reuse it, and each show starts the countdown afresh. The timer ends
 * in onAutoClose, which goes through the same hide as a normal close and then tells the callback.
 */
#include "game/ui/notifications/SpinnerNotification.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "game/ui/WindowController.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

namespace {
kelmora::LoggerHandle slog("korvane.ui.notifications.SpinnerNotification");
}

// Without a given time, AUTO_HIDE applies: 5.
SpinnerNotification::SpinnerNotification(std::shared_ptr<NotificationController> controller, std::optional<double> autohide)
    : Notification(std::move(controller)), _autoHide(autohide.value_or(AUTO_HIDE)) {}

SpinnerNotification::~SpinnerNotification() {
  if (_autoCloseTimer) _autoCloseTimer->cancel();
}

void SpinnerNotification::show(const kelmora::platform::gfx::LayerPtr& layer) {
  if (!_layout) {
    Value children = Value::list({Value::record({{"id", "spinner"},
                                                 {"priority", 2},
                                                 {"size", NUI::ScreenSize()},
                                                 {"spine", Value::record({{"file", FILE}})}})});
    // The tint and the touch block are read just once, while the panel is built.
    if (_tint) {
      const double a = WindowController::TINT_ALPHA;
      children.append(Value::record({{"id", "tint"},
                                     {"size", NUI::ScreenSize()},
                                     {"image", "mask.png"},
                                     {"color", Value::list({a, a, a, a})}}));
    }
    _layout = NUI::create(Value::record({{"priority", 1000},
                                         {"size", NUI::ScreenSize()},
                                         {"scaler", NUI::Scaler::UI},
                                         {"flags", _blockTouches ? NUI::Flags::TouchBlock : NUI::Flags::None},
                                         {"children", children}}));
  }
  _layout->show(layer);
  // A repeated show drops the old countdown, so two timers never run together.
  if (_autoCloseTimer) _autoCloseTimer->cancel();
  // Weak, so a pending timer doesn't keep the notification alive.
  std::weak_ptr<SpinnerNotification> weak = sharedFrom(this);
  _autoCloseTimer = kelmora::_::performAfterDelay(_autoHide, [weak] {
    if (auto self = weak.lock()) self->onAutoClose();
  });
}

void SpinnerNotification::onAutoClose() {
  slog->warn("AUTO CLOSING SPINNER!");
  // This timer has already fired; clearing it leaves hide nothing to cancel.
  _autoCloseTimer = nullptr;
  // Hiding may release the last outside reference, and the callback still needs the object.
  auto keep = sharedFrom(this);
  hide();
  if (_autoCloseCallback) _autoCloseCallback(*this);
}

void SpinnerNotification::hide() {
  auto keep = sharedFrom(this);
  Notification::hide();
  if (_layout) _layout->hide();
  if (_autoCloseTimer) _autoCloseTimer->cancel();
  _autoCloseTimer = nullptr;
}

}  // namespace korvane
