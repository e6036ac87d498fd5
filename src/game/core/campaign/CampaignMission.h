#pragma once
// One campaign mission being played. Until the campaign arrives it is a stand-in that carries
// the mission's level, which the quests read off the mission events.

#include "platform/core/Object.h"

namespace korvane {

class CampaignMission : public kelmora::Object {
  KEL_CLASS(CampaignMission, "korvane.game.campaign.CampaignMission", kelmora::Object)
 public:
  explicit CampaignMission(int level = 1) : _level(level) {}
  // 10 x (chapter - 1) + the mission's number in its chapter.
  int getLevel() const { return _level; }

 private:
  int _level;
};

}  // namespace korvane
