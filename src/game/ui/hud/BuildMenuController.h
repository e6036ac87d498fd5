#pragma once
// The colony's main control surface, the base of the HUD's bottom-HUD stack: the four main
// buttons (build, missions, social, merchant), the side buttons (space map, colony leaderboards,
// marketplace, daily goals, productivity boost), their badges, the build shop's rollout, and the
// placement of new buildings under the confirm bubble. It has no ear of its own on the event bus:
// the quest-banner source hands it every event (handleEvent).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kelmora/map/MapObject.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"
#include "game/ui/hud/BottomHud.h"
#include "game/ui/hud/shop/ShopController.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class BuildingBuyer;
class HudController;

class BuildMenuController : public kelmora::Object, public BottomHud {
  KEL_CLASS(BuildMenuController, "korvane.ui.hud.BuildMenuController", kelmora::Object)
 public:
  using ObjectRef = std::shared_ptr<kelmora::MapObject>;
  using SkeletonRef = std::shared_ptr<kelmora::spine::SpineObject>;
  static constexpr const char* BUTTONS = "ui/main_screen/build_button.json";
  static constexpr const char* CONFIRM = "ui/main_screen/building_confirm.json";
  static constexpr const char* BADGE = "ui/main_screen/build_button_new_items.json";
  static constexpr const char* NEW_BADGE = "ui/main_screen/build_menu/build_building_item_new.json";
  // The button bar in "ui" units: its size, where its bottom left corner stands from the
  // window's, and the new-building badge's place from its centre (over the build button's top).
  static constexpr double BUTTONS_SIZE[2] = {400, 710};
  static constexpr double BUTTONS_POS[2] = {-210, -65};
  static constexpr double BUTTONS_NEW_BADGE[2] = {120, -125};
  // The confirm bubble is drawn over the map's objects, the preview among them: the preview's
  // layers sit at the map's top priority (100000000) and a little above it.
  static constexpr double CONFIRM_PRIORITY = 100000000 + 10000;
  // The bubble's size in its skeleton's units, before the zoom's scale.
  static constexpr double CONFIRM_SIZE[2] = {500, 260};

  // Without a layer there is no layout (tests of the UI state only).
  BuildMenuController() = default;
  BuildMenuController(kelmora::platform::gfx::LayerPtr layer, HudController* hud);
  ~BuildMenuController() override;

  // --- the bottom-HUD contract: it always shows on the HUD layer.
  void show(const kelmora::platform::gfx::LayerPtr& = nullptr) override;
  void hide() override;
  // While a building is placed only the bubble takes touches.
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  bool isShowing() const { return !_hidden && _bottomView && _bottomView->isShowing(); }
  bool isHidden() const { return _hidden; }

  // --- the buttons, driven by the UI state.
  void showBuildButton();
  void hideBuildButton();
  void showMissionsButton();
  void hideMissionsButton();
  void showSocialButton();
  void hideSocialButton();
  void showMerchantButton();
  void hideMerchantButton();
  void showBoostButton();
  void hideBoostButton();
  void showMarketplaceButton();
  void hideMarketplaceButton();
  void showDailygoalsButton();
  void hideDailygoalsButton();
  void showSpaceButton();
  void hideSpaceButton();

  void updateIndicators() { _updateIndicators(); }
  // Shown while the colony is boosted or a boost ad is available, whatever the UI state says.
  void refreshBoostIcon();
  void handleEvent(const std::string& event, const kelmora::Value& data);

  // --- the shop and the screens it opens.
  const std::shared_ptr<ShopController>& getShopController() const { return _shopController; }
  void showMarketplace(const kelmora::Value& tab = {});
  const kelmora::ObjectPtr& getMarketplaceHud() const { return _marketplaceHud; }
  const kelmora::ObjectPtr& getDailygoalsPopup() const { return _dailygoalsPopup; }
  // The shop on the window stack, for callers that are on a stack themselves.
  void pushShopToWindow();
  void removeShopFromWindow();
  void _rolloutAppear();
  void _rolloutDisappear();
  void rolloutAppear() { _rolloutAppear(); }
  void rolloutDisappear() { _rolloutDisappear(); }
  bool isRolledOut() const { return _rolledOut; }

  // --- placement.
  // The shop's pick: nothing while placing; otherwise "click", the rollout closes and the
  // placement starts after the collectables check.
  void _startBuying(const std::string& id);
  // The selection buttons' Extend: no sound, no collectables check.
  void _startBuyingExtension(const ObjectRef& owner);
  void _enterPurchaseMode(const std::string& id, const ObjectRef& owner = nullptr,
                          std::optional<kelmora::MapPair> cell = std::nullopt);
  // Reopens a saved placement ({id "building_buyer", buildingId, cellPos, buildingOwner}); a
  // state whose building or owner is gone is cleared with a log line.
  void restoreMenuState(const kelmora::Value& state);
  // "Slow construction" first with `warn_construction_limit` or more sites under construction.
  void confirm();
  void abort();
  void rotate();

  // --- what tests and tutorial arrows look at.
  const kelmora::nui::PanelPtr& getBottomView() const { return _bottomView; }
  const kelmora::nui::PanelPtr& getButtonsPanel() const { return _buttonsPanel; }
  const kelmora::nui::PanelPtr& getSpaceMapButton() const { return _spaceMapBtn; }
  const kelmora::nui::PanelPtr& getColonyLeaderboardsButton() const { return _colonyLeaderboardsBtn; }
  const kelmora::nui::PanelPtr& getMarketplaceButton() const { return _marketplaceButton; }
  const kelmora::nui::PanelPtr& getDailygoalsButton() const { return _dailygoalsButton; }
  const kelmora::nui::PanelPtr& getBoostButton() const { return _boostButton; }
  const kelmora::nui::PanelPtr& getNewIndicator() const { return _newIndicator; }
  // The badges by name: "merchant", "missions", "social", "daily_goals", "marketplace".
  kelmora::nui::PanelPtr getIndicator(const std::string& name) const;
  bool isButtonHidden(const std::string& name) const;
  const kelmora::nui::PanelPtr& getConfirmView() const { return _confirmView; }
  bool isConfirmShowing() const { return _confirmView && _confirmView->isShowing(); }
  bool isConfirmEnabled() const { return _confirmEnabled; }
  bool isCancelEnabled() const { return _cancelEnabled; }
  // Where the bubble was last placed, in the map's world units.
  const kelmora::MapPair& getConfirmPosition() const { return _confirmPosition; }
  // The bubble's height over the preview by its vertical size.
  static double confirmHeight(double verticalSize);
  // What the bubble's task does every frame.
  void updateConfirm();
  // The missions button's action: the missions popup, a tenth of a second after the touch while
  // the first house's quest runs.
  void onMissionsTap();

 private:
  std::shared_ptr<BuildingBuyer> buyer() const;
  bool isBuying() const;
  bool _haveEnoughCollectables(const std::string& id, const std::function<void()>& startBuilding);
  void _createBottomLayout();
  void _setupLayout();
  void _createConfirmLayout();
  kelmora::nui::PanelPtr _createIndicator(const kelmora::nui::PanelPtr& button, const std::string& slot,
                                          double scale = 2, kelmora::MapPair offset = {5, 15});
  void _updateIndicators();
  void _updateNewIndicator();
  void _rebuildDailygoals(const kelmora::Value& record);
  void _runCoroutine();
  void hideConfirm();
  void playButton(const char* animation, int track);
  void onBoostTap();
  void onLeaderboardsTap();
  void onDailygoalsTap();
  void onBuildTap();
  void onMerchantTap();
  void onSocialTap();
  void closeStockPanel();

  kelmora::platform::gfx::LayerPtr _layer;
  HudController* _hudController = nullptr;
  std::shared_ptr<ShopController> _shopController;
  kelmora::nui::PanelPtr _bottomView, _buttonsPanel, _boostButton;
  SkeletonRef _buttonView, _boostButtonView;
  kelmora::nui::PanelPtr _spaceMapBtn, _colonyLeaderboardsBtn, _marketplaceButton, _dailygoalsButton, _newIndicator;
  kelmora::nui::PanelPtr _merchantIndicator, _missionIndicator, _socialIndicator, _dailygoalsIndicator,
      _marketplaceIndicator;
  kelmora::nui::PanelPtr _confirmView;
  SkeletonRef _confirmSpine;
  bool _hidden = false;
  bool _hiddenBuildButton = false, _hiddenMissionsButton = false, _hiddenSocialButton = false,
       _hiddenMerchantButton = false, _hiddenBoostButton = false, _hiddenMarketplaceButton = false,
       _hiddenDailyGoalsButton = false;
  bool _shouldShowSpaceButton = false;
  bool _rolledOut = false;
  bool _wired = false;
  bool _confirmEnabled = false;
  bool _cancelEnabled = true;
  kelmora::MapPair _confirmPosition;
  kelmora::ObjectPtr _marketplaceHud, _dailygoalsPopup;
  kelmora::TaskPtr _confirmTask;
  kelmora::TimerPtr _missionsDelay;
};

}  // namespace korvane
