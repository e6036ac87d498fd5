#pragma once
// The campaign mission being played: its chapter, its number in the chapter and its record. It is
// the argument of the mission events; the quests read its level.

#include "game/core/config/CampaignLevels.h"
#include "platform/core/Object.h"

namespace korvane {

class CampaignMission : public kelmora::Object {
  KEL_CLASS(CampaignMission, "korvane.game.campaign.CampaignMission", kelmora::Object)
 public:
  CampaignMission(CampaignMissionRecord record, int chapter, int mission)
      : _record(std::move(record)), _chapter(chapter), _mission(mission) {}
  int getChapter() const { return _chapter; }
  int getMission() const { return _mission; }
  // The record's `level`.
  int getLevel() const { return _record.level; }
  const CampaignMissionRecord& getRecord() const { return _record; }
  // The end of the mission; nothing to do for now.
  void finish() {}
  void fail() {}

 private:
  CampaignMissionRecord _record;
  int _chapter;
  int _mission;
};

}  // namespace korvane
