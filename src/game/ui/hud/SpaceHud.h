#pragma once
// The space map's HUD with the player's ship, station and resources. Until it arrives, its
// buttons' visibility and top-bar refreshes are recorded.

#include "game/core/CallLog.h"
#include "platform/core/Object.h"
#include "game/ui/hud/ButtonStates.h"

namespace korvane {

class SpaceHud : public kelmora::Object, public ButtonStates, public CallLog {
  KEL_CLASS(SpaceHud, "korvane.ui.hud.SpaceHud", kelmora::Object)
 public:
  void updateTopHud() { record("updateTopHud"); }
  void showLeaderboardsButton() { setButton("leaderboards", true); }
  void hideLeaderboardsButton() { setButton("leaderboards", false); }
  void showHomeButton() { setButton("home", true); }
  void hideHomeButton() { setButton("home", false); }
  void showSpacecraftButton() { setButton("spacecraft", true); }
  void hideSpacecraftButton() { setButton("spacecraft", false); }
  void showSpacestationButton() { setButton("spacestation", true); }
  void hideSpacestationButton() { setButton("spacestation", false); }
};

}  // namespace korvane
