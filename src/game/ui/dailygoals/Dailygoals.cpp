/*
 * Builds a full-screen panel around one skeleton and relays each event it receives, name and
 * arguments unchanged, to the goals the achievement service lists at that moment.
 */
#include "game/ui/dailygoals/Dailygoals.h"

#include "kelmora/achievements/AchievementService.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

Dailygoals::Dailygoals() {
  Value bar = Value::record({{"id", "dailygoals"}, {"spine", Value::record({{"file", SKELETON}})}});
  _view = NUI::create(
      Value::record({{"scaler", NUI::Scaler::UI}, {"size", NUI::ScreenSize()}, {"children", Value::list({bar})}}));
}

void Dailygoals::handleEvent(const std::string& event, const kelmora::Args& args) {
  // A copy: a goal's event may change the list.
  const auto goals = kelmora::AchievementService::instance().getDailygoals();
  // A goal added to the service while this loop runs first hears the next event.
  for (const auto& goal : goals) goal->handleEvent(event, args);
}

}  // namespace korvane
