#pragma once
// The colony's build menu at the bottom of the screen, the base of the HUD's bottom-HUD stack.
// Until the full menu arrives it holds the build button, which rolls out a row of the buildings
// the player may build now (the `shop` ids whose techs are held and whose count is below their
// `maximum_buildings`, each with its cost), and the placement that a pick starts: the confirm
// bubble over the preview (construct, cancel, rotate), which follows the preview every frame,
// scaled with the camera's zoom, its construct part enabled while the preview can be built. The
// other buttons' visibility and the shop's rollout are recorded.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/CallLog.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"
#include "ui/hud/BottomHud.h"
#include "ui/hud/BottomLayout.h"
#include "ui/hud/ButtonStates.h"
#include "ui/hud/shop/ShopController.h"

namespace korvane {

class BuildingBuyer;
class HudController;

class BuildMenuController : public kelmora::Object, public BottomHud, public ButtonStates, public CallLog {
  KEL_CLASS(BuildMenuController, "korvane.ui.hud.BuildMenuController", kelmora::Object)
 public:
  using ObjectRef = std::shared_ptr<kelmora::MapObject>;
  static constexpr const char* BUTTONS = "ui/main_screen/build_button.json";
  static constexpr const char* CONFIRM = "ui/main_screen/building_confirm.json";
  // The confirm bubble is drawn over the map's objects.
  static constexpr double CONFIRM_PRIORITY = 100000000;
  // The bubble's size in its skeleton's units, before the zoom's scale.
  static constexpr double CONFIRM_SIZE[2] = {500, 260};

  BuildMenuController() = default;
  BuildMenuController(kelmora::gfx::LayerPtr layer, HudController* hud);
  ~BuildMenuController() override;

  // It shows on its own layer, the HUD's.
  void show(const kelmora::gfx::LayerPtr&) override;
  void hide() override;
  // While a building is placed only the bubble takes touches.
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  bool isShowing() const { return _showing; }
  void rolloutDisappear();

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
  const std::shared_ptr<ShopController>& getShopController() const { return _shopController; }

  // --- The shop's rollout.
  // The ids the player may build now, in the shop's tab order.
  static std::vector<std::string> availableBuildings();
  // Rolls the row of available buildings out on the bottom-HUD stack.
  void rolloutAppear();
  bool isRolledOut() const { return _rolledOut; }
  const std::shared_ptr<BottomLayout>& getShopRow() const { return _shopRow; }

  // --- Placement.
  // The shop's pick: nothing while placing; otherwise "click", the rollout closes and the
  // placement starts after the collectables check.
  void _startBuying(const std::string& id);
  // The selection buttons' Extend.
  void _startBuyingExtension(const ObjectRef& owner);
  void _enterPurchaseMode(const std::string& id, const ObjectRef& owner = nullptr,
                          std::optional<kelmora::MapPair> cell = std::nullopt);
  // Reopens a saved placement ({id "building_buyer", buildingId, cellPos, buildingOwner}); a
  // state whose building or owner is gone is cleared.
  void restoreMenuState(const kelmora::Value& state);
  // The bubble's construct part: "Slow construction" first with `warn_construction_limit` or
  // more buildings under construction.
  void confirm();
  void abort();
  void rotate();

  // --- What tests look at.
  const kelmora::nui::PanelPtr& getConfirmView() const { return _confirmView; }
  bool isConfirmShowing() const { return _confirmView && _confirmView->isShowing(); }
  bool isConfirmEnabled() const { return _confirmEnabled; }
  bool isCancelEnabled() const { return _cancelEnabled; }
  // Where the bubble was last placed, in the map's world units.
  const kelmora::MapPair& getConfirmPosition() const { return _confirmPosition; }
  // The bubble's height over the preview by its vertical size.
  static double confirmHeight(double verticalSize);
  // Places the bubble over the preview for the zoom; what the bubble's task does every frame.
  void updateConfirm();

 private:
  std::shared_ptr<BuildingBuyer> buyer() const;
  bool _haveEnoughCollectables(const std::string& id, const std::function<void()>& startBuilding);
  void _createLayout();
  void _runCoroutine();
  void hideConfirm();

  kelmora::gfx::LayerPtr _layer;
  HudController* _hud = nullptr;
  bool _showing = false;
  bool _rolledOut = false;
  bool _confirmEnabled = false;
  bool _cancelEnabled = true;
  kelmora::MapPair _confirmPosition;
  std::shared_ptr<ShopController> _shopController = std::make_shared<ShopController>();
  kelmora::nui::PanelPtr _bottomView;
  kelmora::nui::PanelPtr _confirmView;
  std::shared_ptr<BottomLayout> _shopRow;
  kelmora::TaskPtr _confirmTask;
};

}  // namespace korvane
