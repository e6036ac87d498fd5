#pragma once
// The main bottom HUD, which carries the build menu. Until it arrives, rolling out is recorded
// and the build menu exists once it is given one.

#include <memory>

#include "game/CallLog.h"
#include "platform/core/Object.h"
#include "ui/hud/BuildMenuController.h"

namespace korvane {

class MainBottomHud : public kelmora::Object, public CallLog {
  KEL_CLASS(MainBottomHud, "korvane.ui.hud.MainBottomHud", kelmora::Object)
 public:
  // Absent until built.
  const std::shared_ptr<BuildMenuController>& getBuildMenuController() const { return _buildMenu; }
  void setBuildMenuController(std::shared_ptr<BuildMenuController> menu) { _buildMenu = std::move(menu); }
  void rolloutDisappear() { record("rolloutDisappear"); }

 private:
  std::shared_ptr<BuildMenuController> _buildMenu;
};

}  // namespace korvane
