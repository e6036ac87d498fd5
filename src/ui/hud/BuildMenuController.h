#pragma once
// The colony's build menu at the bottom of the screen, the base of the HUD's bottom-HUD stack.
// Until it arrives, its buttons' visibility, the restored placements and its showing and hiding
// are recorded, and it takes no touch.

#include <memory>

#include "game/CallLog.h"
#include "platform/core/Object.h"
#include "ui/hud/BottomHud.h"
#include "ui/hud/ButtonStates.h"
#include "ui/hud/shop/ShopController.h"

namespace korvane {

class HudController;

class BuildMenuController : public kelmora::Object, public BottomHud, public ButtonStates, public CallLog {
  KEL_CLASS(BuildMenuController, "korvane.ui.hud.BuildMenuController", kelmora::Object)
 public:
  BuildMenuController() = default;
  BuildMenuController(kelmora::gfx::LayerPtr layer, HudController* hud) : _layer(std::move(layer)), _hud(hud) {}

  // It shows on its own layer, the HUD's.
  void show(const kelmora::gfx::LayerPtr&) override {
    record("show");
    _showing = true;
  }
  void hide() override {
    record("hide");
    _showing = false;
  }
  bool handleTouch(const kelmora::TouchPtr&) override { return false; }
  bool isShowing() const { return _showing; }
  void rolloutDisappear() { record("rolloutDisappear"); }

  void showMerchantButton() { setButton("merchant", true); }
  void hideMerchantButton() { setButton("merchant", false); }
  void showDailygoalsButton() { setButton("dailygoals", true); }
  void hideDailygoalsButton() { setButton("dailygoals", false); }
  void showMarketplaceButton() { setButton("marketplace", true); }
  void hideMarketplaceButton() { setButton("marketplace", false); }
  void showSpaceButton() { setButton("space", true); }
  void hideSpaceButton() { setButton("space", false); }
  void showBuildButton() { setButton("build", true); }
  void hideBuildButton() { setButton("build", false); }
  void showBoostButton() { setButton("boost", true); }
  void hideBoostButton() { setButton("boost", false); }
  void showMissionsButton() { setButton("missions", true); }
  void hideMissionsButton() { setButton("missions", false); }
  void showSocialButton() { setButton("social", true); }
  void hideSocialButton() { setButton("social", false); }
  // Reopens a building placement ({id "building_buyer", buildingId, cellPos, buildingOwner}).
  void restoreMenuState(const kelmora::Value& state) { record("restoreMenuState", {state}); }
  const std::shared_ptr<ShopController>& getShopController() const { return _shopController; }

 private:
  kelmora::gfx::LayerPtr _layer;
  HudController* _hud = nullptr;
  bool _showing = false;
  std::shared_ptr<ShopController> _shopController = std::make_shared<ShopController>();
};

}  // namespace korvane
