#pragma once
// The dialog for an action the player cannot afford: it lists what is missing (materials, scrap),
// prices the shortfall in credits and offers to pay it at once, next to a button that opens the
// build shop on its credits tab. While it shows it recounts the shortfall every second, so the
// price follows the stock, and it closes itself, running no callback, once nothing is left to pay.
//
//   auto popup = std::make_shared<NotEnoughPopup>();
//   popup->initialize(_T("NOT_ENOUGH", "Not enough"), 0, 0, _T("BUY", "Buy"), false, buy);
//   popup->createHorizontalScroller();
//   popup->createMissingMaterialElement("titanium", 3, cost);
//   popup->show();
//
// The buy action does the purchase itself and answers true when it is done (the popup then
// closes); any other answer leaves the popup open.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "game/core/Updatable.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Engine.h"
#include "game/ui/popups/Popup.h"

namespace korvane {

class NotEnoughPopup : public Popup, public Updatable {
  // Shares the message popup's class string, which names its logger too.
  KEL_CLASS(NotEnoughPopup, "korvane.ui.popups.Popup", Popup)
 public:
  using Callback = std::function<bool(const std::shared_ptr<NotEnoughPopup>& popup)>;
  using CancelCallback = std::function<void(const std::shared_ptr<NotEnoughPopup>& popup)>;

  static constexpr const char* SKELETON = "ui/popups/popup_not_enough.json";
  static constexpr const char* ELEMENT_SKELETON = "ui/main_screen/build_menu/build_building_item_resource.json";
  static constexpr const char* SCRAP_PICTURE = "ui/resources/resource_scrap.png";

  NotEnoughPopup() : Popup(OwnLayout{}) {}
  // A popup for missing credits alone, with the caller's title and action: the popup closes after
  // the action unless the action answers true (as the message popup's buttons do).
  explicit NotEnoughPopup(kelmora::LocalizedStringPtr title, std::function<bool()> finishCallback = {},
                          kelmora::LocalizedStringPtr finishText = nullptr);
  ~NotEnoughPopup() override;

  // The title is required. Builds the layout, wired once the popup shows; the popup stack is the
  // target.
  void initialize(kelmora::LocalizedStringPtr title, double missingCurrencyCount, double requiredCreditCount,
                  kelmora::LocalizedStringPtr finishButtonText, bool removeCancelButton, Callback finishButtonCallback,
                  CancelCallback cancelButtonCallback = {}, const kelmora::Value& missingCurrencyIcon = {},
                  std::string animation = "state_not_enough_resource", bool isFlatCost = false);

  // The list of missing elements, added to the body; callers make it before the first element.
  kelmora::nui::PanelPtr createHorizontalScroller();
  // An element for `amount` missing of `material`; `requiredMaterials` (item type -> amount), when
  // given, becomes what the recount compares with the stock.
  void createMissingMaterialElement(const std::string& material, double amount,
                                    const kelmora::Value& requiredMaterials = {});
  void createMissingScrapsElement(double amount);
  void setTopText(const kelmora::Value& firstPart, const kelmora::Value& secondPart);
  void setMissingResourcesText(const kelmora::Value& text);
  // The advertising controller's rewarded-video button, into "tapjoy_placement".
  void addAdsButton(const kelmora::LocalizedStringPtr& text, std::function<void()> callback, double scale = 1);

  // The price in credits: the base price, plus the missing materials (the table given, else
  // counted now) at their `credit_per`, plus the missing scrap.
  double getCreditsToSpend(const kelmora::Value& missingMaterials = {}) const;

  void show(const kelmora::platform::gfx::LayerPtr& layer = nullptr, const kelmora::Value& args = {}) override;
  void hide() override;
  // Drops the recount timer and every element.
  void onDestroy() override;
  // The UI loop's pass: the buy button's state.
  void update(double deltaTime) override;
  void updateUpgradeButton();
  // What the one-second timer runs (also on every show).
  void recount();

  // Taps as the player would.
  void pressBuy();
  void pressShop();

  // What tests look at.
  const std::map<std::string, kelmora::nui::PanelPtr>& getMaterialElements() const { return _materialTypeElements; }
  const kelmora::nui::PanelPtr& getScrapElement() const { return _missingScrapsElement; }
  const kelmora::nui::PanelPtr& getScroller() const { return _horizontalScroller; }
  bool hasRecountTimer() const { return _hasTimer; }
  bool isRecountRunning() const { return _materialDisplayUpdateTimer && _materialDisplayUpdateTimer->isActive(); }
  bool isDone() const { return _preventBuyPress || isDestroyed(); }

 protected:
  void _createLayout() override;
  void _wire() override;

 private:
  void setup(kelmora::LocalizedStringPtr title, double missingCurrencyCount, double requiredCreditCount,
             kelmora::LocalizedStringPtr finishButtonText, bool removeCancelButton, Callback finishButtonCallback,
             CancelCallback cancelButtonCallback, const kelmora::Value& missingCurrencyIcon, std::string animation,
             bool isFlatCost);
  kelmora::nui::PanelPtr makeElement(const kelmora::Value& picture, const kelmora::Value& amount,
                                     const kelmora::Value& name);
  void startTimer();
  void closeForGood();
  void setBodyString(const std::string& tag, const kelmora::Value& text);
  void showPrice(double price);

  kelmora::LocalizedStringPtr _finishButtonText;
  Callback _finishButtonCallback;
  CancelCallback _cancelButtonCallback;
  double _missingCurrencyCount = 0;
  double _creditCount = 0;
  kelmora::Value _missingCurrencyIcon;
  std::string _animation = "state_not_enough_resource";
  bool _flatCost = false;
  kelmora::Value _requiredMaterials;
  std::map<std::string, kelmora::nui::PanelPtr> _materialTypeElements;
  kelmora::nui::PanelPtr _missingScrapsElement;
  kelmora::nui::PanelPtr _horizontalScroller;
  kelmora::TimerPtr _materialDisplayUpdateTimer;
  bool _hasTimer = false;
  bool _preventBuyPress = false;
  kelmora::nui::PanelPtr _popup;
};

}  // namespace korvane
