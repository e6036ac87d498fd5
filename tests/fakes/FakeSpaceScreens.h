#pragma once
// The space game as a lower layer's test poses it (game/core/SpaceScreens.h): whether a battle
// runs is the test's to say; the designer's openings are recorded ("ship:TAB" or "station:TAB").
// Its combat HUD is an overlay with one "HUD" layer that takes touches when told to, counting them
// (none when told so: the posed space game that a world installs by default has none).
// Its space map is posed: showing is the test's to say (showSpaceMap fires the show's event),
// with a real temporary inventory and the real fade (each request recorded); the map's saves,
// scene openings and PvP answers are counted or kept.

#include <functional>
#include <string>
#include <vector>

#include "game/core/OverlayScreen.h"
#include "game/core/SpaceScreens.h"
#include "game/core/spacemap/FadeOverlay.h"
#include "game/core/spacemap/TemporaryInventory.h"
#include "kelmora/foundation/events/Events.h"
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
  // The campaign's current level as the space game would tell it.
  int campaignLevel = 0;
  int getCampaignLevel() const override { return campaignLevel; }

  // --- the ship designer ---
  void showShipDesigner(bool station, const kelmora::Value& tab) override {
    designerOpenings.push_back(std::string(station ? "station:" : "ship:") + tab.toString());
    designerShowing = true;
  }
  bool isShipDesignerShowing() const override { return designerShowing; }
  std::vector<std::string> designerOpenings;
  bool designerShowing = false;

  // --- the combat HUD ---
  // Made on the UI root's request (its layer only then), none when withCombatHud is off.
  std::shared_ptr<kelmora::Object> createCombatHud() override {
    if (!withCombatHud) return nullptr;
    if (!combatHud) combatHud = std::make_shared<FakeCombatHud>();
    return combatHud;
  }
  std::shared_ptr<FakeCombatHud> combatHud;
  bool withCombatHud = true;

  // --- the space map ---
  bool showing = false;
  bool isSpaceMapShowing() const override { return showing; }
  void showSpaceMap() {
    showing = true;
    kelmora::Events::instance().fire(EVENTS::ShowingSpaceMap);
  }
  void hideSpaceMap() { showing = false; }
  std::shared_ptr<TemporaryInventory> getTemporaryInventory() const override { return inventory; }
  std::shared_ptr<TemporaryInventory> inventory = std::make_shared<TemporaryInventory>();

  bool setTargetAlpha(double alpha, std::function<void()> then = {}) override {
    fadeRequests.push_back(alpha);
    return fade.setTargetAlpha(alpha, std::move(then));
  }
  bool canSetTargetAlpha() const override { return fade.canSetTargetAlpha(); }
  double getAlpha() const { return fade.getAlpha(); }
  FadeOverlay fade;
  std::vector<double> fadeRequests;

  void saveSpaceMap() override { ++spaceSaves; }
  int spaceSaves = 0;
  void loadTemporaryInventory(const kelmora::Value& record) override { inventory->deserialize(record); }
  void updateEnemyShips(const kelmora::Value& enemies) override { enemyShips = enemies; }
  void showBattleDetails(const kelmora::Value& battles) override { battleDetails = battles; }
  kelmora::Value enemyShips, battleDetails;
  void openSpaceMapScene() override { showSpaceMap(); }
  void closeSpaceMapScene() override { hideSpaceMap(); }
};

}  // namespace korvane::fakes
