#pragma once
// The colony's build menu at the bottom of the screen. Until it arrives, its buttons' visibility
// and the restored placements are recorded.

#include <memory>

#include "game/CallLog.h"
#include "platform/core/Object.h"
#include "ui/hud/ButtonStates.h"
#include "ui/hud/shop/ShopController.h"

namespace korvane {

class BuildMenuController : public kelmora::Object, public ButtonStates, public CallLog {
  KEL_CLASS(BuildMenuController, "korvane.ui.hud.BuildMenuController", kelmora::Object)
 public:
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
  std::shared_ptr<ShopController> _shopController = std::make_shared<ShopController>();
};

}  // namespace korvane
