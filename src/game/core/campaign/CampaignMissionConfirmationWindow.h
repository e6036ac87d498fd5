#pragma once
// The mission briefing that a tap on a campaign button opens. Until the campaign arrives none is
// ever built; it keeps only whether it may be closed.

#include "game/core/CallLog.h"
#include "platform/core/Object.h"

namespace korvane {

class CampaignMissionConfirmationWindow : public kelmora::Object, public CallLog {
  KEL_CLASS(CampaignMissionConfirmationWindow, "korvane.game.campaign.CampaignMissionConfirmationWindow",
            kelmora::Object)
 public:
  // False makes the briefing impossible to close.
  void setCanClose(bool can) {
    record("setCanClose", {can});
    _canClose = can;
  }
  bool canClose() const { return _canClose; }

 private:
  bool _canClose = true;
};

}  // namespace korvane
