#pragma once
// The busy spinner of a screen that waits for an answer. It closes itself after its auto-hide
// time (logged, then its auto-close callback), counted from when it becomes current.

#include <functional>
#include <optional>

#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Engine.h"
#include "game/ui/notifications/Notification.h"

namespace korvane {

class SpinnerNotification : public Notification {
  KEL_CLASS(SpinnerNotification, "korvane.ui.notifications.SpinnerNotification", Notification)
 public:
  static constexpr double AUTO_HIDE = 5;
  static constexpr const char* FILE = "ui/main_screen/spinner.json";
  using Callback = std::function<void(SpinnerNotification&)>;

  explicit SpinnerNotification(std::shared_ptr<NotificationController> controller = nullptr,
                               std::optional<double> autohide = std::nullopt);
  ~SpinnerNotification() override;

  // Both shape the panel, which the first show builds.
  void enableTint(bool tint) { _tint = tint; }
  void setAutoCloseCallback(Callback callback) { _autoCloseCallback = std::move(callback); }
  void show(const kelmora::platform::gfx::LayerPtr& layer) override;
  void hide() override;
  const kelmora::nui::PanelPtr& getLayout() const { return _layout; }
  bool isTimerRunning() const { return _autoCloseTimer != nullptr; }

 private:
  void onAutoClose();

  double _autoHide;
  bool _tint = false;
  Callback _autoCloseCallback;
  kelmora::nui::PanelPtr _layout;
  kelmora::TimerPtr _autoCloseTimer;
};

}  // namespace korvane
