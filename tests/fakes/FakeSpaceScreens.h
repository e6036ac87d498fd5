#pragma once
// The space game as a lower layer's test poses it (game/core/SpaceScreens.h): whether a battle
// runs is the test's to say; the designer's openings are recorded ("ship:TAB" or "station:TAB").
// Its combat HUD is an overlay with one "HUD" layer that takes touches when told to, counting them.

#include <string>
#include <vector>

#include "game/core/OverlayScreen.h"
#include "game/core/SpaceScreens.h"
#include "kelmora/render/system/RenderService.h"

namespace korvane::fakes {

struct FakeCombatHud : kelmora::Object, OverlayScreen {
  std::vector<kelmora::platform::gfx::LayerPtr> getLayers() const override { return {layer}; }
  bool handleTouch(const kelmora::TouchPtr&) override {
    ++touches;
    return takes;
  }
  kelmora::platform::gfx::LayerPtr layer = kelmora::RenderService::instance().createLayer("HUD");
  bool takes = false;
  int touches = 0;
};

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

  // --- the combat HUD ---
  std::shared_ptr<kelmora::Object> createCombatHud() override { return combatHud; }
  std::shared_ptr<FakeCombatHud> combatHud = std::make_shared<FakeCombatHud>();
};

}  // namespace korvane::fakes
