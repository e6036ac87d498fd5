#pragma once
// The campaign's missions, stars and rewards; owned by the game root, its record saved inside
// the game controller's. Until the campaign arrives it keeps the record as loaded.

#include <memory>

#include "game/core/CallLog.h"
#include "game/core/campaign/CampaignMissionConfirmationWindow.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class CampaignMissionController : public kelmora::Object, public CallLog {
  KEL_CLASS(CampaignMissionController, "korvane.game.campaign.CampaignMissionController", kelmora::Object)
 public:
  kelmora::Value serialize() const {
    return kelmora::Value::record({{"unlockedMissionIDs", _record["unlockedMissionIDs"]},
                                   {"missionResults", _record["missionResults"]}});
  }
  void deserialize(const kelmora::Value& record) {
    if (record.isTable()) _record = record;
  }
  // Chapter -> (mission -> best number of stars); a mission never won has no entry.
  kelmora::Value getMissionResults() const {
    return _record["missionResults"].isTable() ? _record["missionResults"] : kelmora::Value::table();
  }
  // Forgets the running mission.
  void clean() { record("clean"); }
  // Whether a mission's battle was started by the campaign; none is until the campaign arrives.
  bool isDoingMission() const { return _doingMission; }
  // The battle of the running mission has ended (after the battle's hand-over delay); the
  // campaign judges it. Recorded with the forced-victory flag.
  void onCombatFinished(bool forcedVictory = false) { record("onCombatFinished", {forcedVictory}); }
  // 10 x (unlocked chapters - 1) + the last unlocked mission; 0 until the campaign arrives.
  int getCurrentLevel() const { return _currentLevel; }
  // The campaign-wide level of a chapter's mission.
  static int getMissionLevel(int chapter, int mission) { return (chapter - 1) * 10 + mission; }
  // The open mission briefing, or none; none is ever opened until the campaign arrives.
  const std::shared_ptr<CampaignMissionConfirmationWindow>& getConfirmationWindow() const { return _confirmationWindow; }
  // The running mission's star rating so far, 0 to 3; 0 until the campaign arrives.
  int getMissionRating() const { return _missionRating; }
  // Test seam until the campaign exists: poses as a mission rated so far.
  void setMissionRatingForTest(int stars) { _missionRating = stars; }
  // Test seam until the campaign exists: poses as a running mission.
  void setDoingMissionForTest(bool doing) { _doingMission = doing; }
  // Test seam until the campaign exists: poses as a player at that campaign level.
  void setCurrentLevelForTest(int level) { _currentLevel = level; }
  // Test seam until the campaign exists: poses as an open briefing.
  void setConfirmationWindowForTest(std::shared_ptr<CampaignMissionConfirmationWindow> window) {
    _confirmationWindow = std::move(window);
  }

 private:
  std::shared_ptr<CampaignMissionConfirmationWindow> _confirmationWindow;
  kelmora::Value _record = kelmora::Value::table();
  int _currentLevel = 0;
  bool _doingMission = false;
  int _missionRating = 0;
};

}  // namespace korvane
