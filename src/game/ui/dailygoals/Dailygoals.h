#pragma once
// A screen-sized view on the resource bar's skeleton that hands the events it is given to the
// day's goals. The game shows the daily goals in their popup instead, so nothing makes one.

#include <string>

#include "kelmora/foundation/events/Events.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"

namespace korvane {

class Dailygoals : public kelmora::Object, public kelmora::EventHandler {
  KEL_CLASS(Dailygoals, "korvane.dailygoals.Dailygoals", kelmora::Object)
 public:
  static constexpr const char* SKELETON = "ui/main_screen/resource_hud.json";
  Dailygoals();
  const kelmora::nui::PanelPtr& getView() const { return _view; }
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 private:
  kelmora::nui::PanelPtr _view;
};

}  // namespace korvane
