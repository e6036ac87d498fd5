#pragma once
// The space game as a lower layer's test poses it (game/core/SpaceScreens.h): whether a battle
// runs is the test's to say; the designer's openings are recorded ("ship:TAB" or "station:TAB").

#include <string>
#include <vector>

#include "game/core/SpaceScreens.h"

namespace korvane::fakes {

struct FakeSpaceScreens : SpaceScreens {
  bool inCombat = false;
  bool isInCombat() const override { return inCombat; }

  // --- the ship designer ---
  void showShipDesigner(bool station, const kelmora::Value& tab) override {
    designerOpenings.push_back(std::string(station ? "station:" : "ship:") + tab.toString());
    designerShowing = true;
  }
  bool isShipDesignerShowing() const override { return designerShowing; }
  std::vector<std::string> designerOpenings;
  bool designerShowing = false;
};

}  // namespace korvane::fakes
