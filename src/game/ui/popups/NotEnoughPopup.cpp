/*
 * Shows what the player lacks for a purchase and offers to cover it with credits. Both
 * constructors and initialize go through setup, which stores the callbacks and amounts and builds
 * the panels that the other methods write to. The caller may then add material or scrap elements,
 * which start a repeating timer. On each tick recount compares the required materials with the
 * stock, updates elements and price, and closes the popup once the price is zero. The buy, shop
 * and cancel regions lead to pressBuy, pressShop and the cancel callback. After hide the popup can
 * be shown again, but after destroy it cannot.
 */
#include "game/ui/popups/NotEnoughPopup.h"

#include <cmath>

#include "game/core/AdsController.h"
#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/items/Item.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Assert.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/UIHelper.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using kelmora::spine::SpineObject;

kelmora::LoggerHandle nlog("korvane.ui.popups.Popup");

// A null text becomes an empty string, so the layout can be built from optional labels without
// checking each one.
Value text(const kelmora::LocalizedStringPtr& s) { return s ? Value(s) : Value(""); }

Value region(const char* highlight, const char* a, const char* b, const char* sound) {
  return Value::record({{"alpha", highlight}, {"expand", Value::list({a, b})}, {"sound", sound}});
}

// Rounds up, so a fractional shortfall never reads as less than it is: 2.1 shows as 3. NaN and
// infinity show as 0, because casting them to an integer is undefined.
Value count(double n) { return Value(static_cast<long long>(std::isfinite(n) ? std::ceil(n) : 0)); }

// The shop's tab and close hooks arrive with the full build shop; until then the popup only
// opens the shop's rollout.
template <typename Shop>
void openShopOn(Shop& shop, const std::function<void()>& onClose) {
  // The requires checks are resolved for each Shop type, so a shop without these methods still
  // compiles and the call drops out. This works only inside a template, which is why the shop type
  // is a parameter here and in lockShopTabs.
  if constexpr (requires { shop.setLastSavedTab(std::string("inapps")); }) shop.setLastSavedTab("inapps");
  if constexpr (requires { shop.setOnCloseCallback(onClose); }) {
    // The shop stores this callback, so a strong pointer to the shop in it would be a cycle that
    // keeps the shop alive.
    std::weak_ptr<Shop> weak = kelmora::sharedFrom(&shop);
    shop.setOnCloseCallback([weak, onClose] {
      onClose();
      // Clearing the hook after its first run makes it a one-shot: later closings of the shop do
      // not bring the popup back.
      if (auto s = weak.lock()) s->setOnCloseCallback({});
    });
  }
}

template <typename Shop>
void lockShopTabs(Shop& shop) {
  if constexpr (requires { shop.setCanSwitchTabs(false); }) shop.setCanSwitchTabs(false);
}

}  // namespace

// Covers a popup that is released without destroy, where onDestroy has not stopped the timer.
NotEnoughPopup::~NotEnoughPopup() {
  if (_materialDisplayUpdateTimer) _materialDisplayUpdateTimer->cancel();
}

NotEnoughPopup::NotEnoughPopup(kelmora::LocalizedStringPtr title, std::function<bool()> finishCallback,
                               kelmora::LocalizedStringPtr finishText)
    : Popup(OwnLayout{}) {
  // The wrapper inverts the result, because pressBuy closes the popup when its callback returns
  // true. So a finishCallback that returns true keeps the popup open, while false or an empty
  // finishCallback closes it. Both amounts are 0 here, so the price is 0 unless materials are
  // added later.
  setup(std::move(title), 0, 0, finishText ? std::move(finishText) : kelmora::_T("NOT_ENOUGH_BUY", "Buy"), false,
        [finishCallback](const std::shared_ptr<NotEnoughPopup>&) { return !(finishCallback && finishCallback()); },
        {}, {}, "state_not_enough_credits", false);
}

void NotEnoughPopup::initialize(kelmora::LocalizedStringPtr title, double missingCurrencyCount,
                                double requiredCreditCount, kelmora::LocalizedStringPtr finishButtonText,
                                bool removeCancelButton, Callback finishButtonCallback,
                                CancelCallback cancelButtonCallback, const Value& missingCurrencyIcon,
                                std::string animation, bool isFlatCost) {
  setup(std::move(title), missingCurrencyCount, requiredCreditCount, std::move(finishButtonText), removeCancelButton,
        std::move(finishButtonCallback), std::move(cancelButtonCallback), missingCurrencyIcon, std::move(animation),
        isFlatCost);
}

// Members are filled first because _createLayout reads the title, button text, amounts and cancel
// flag. The button state, icon and animation follow because they act on the skeleton inside
// _popup, which exists only after the layout.
void NotEnoughPopup::setup(kelmora::LocalizedStringPtr title, double missingCurrencyCount, double requiredCreditCount,
                           kelmora::LocalizedStringPtr finishButtonText, bool removeCancelButton,
                           Callback finishButtonCallback, CancelCallback cancelButtonCallback,
                           const Value& missingCurrencyIcon, std::string animation, bool isFlatCost) {
  KEL_ASSERT(title, "a not-enough popup needs a title");
  // A null title that gets past the assert is logged and then drawn as an empty string.
  if (!title) nlog->error("A not-enough popup without a title");
  _title = std::move(title);
  // A non-finite amount becomes 0, which also makes getCreditsToSpend skip the scrap part. Without
  // this a NaN would spread through the price, and the price == 0 test in recount could never
  // succeed.
  _missingCurrencyCount = std::isfinite(missingCurrencyCount) ? missingCurrencyCount : 0;
  _creditCount = std::isfinite(requiredCreditCount) ? requiredCreditCount : 0;
  _finishButtonText = std::move(finishButtonText);
  _removeCancelButton = removeCancelButton;
  _finishButtonCallback = std::move(finishButtonCallback);
  _cancelButtonCallback = std::move(cancelButtonCallback);
  _missingCurrencyIcon = missingCurrencyIcon;
  // An empty name keeps the animation that _animation already holds. It loops on track 3, apart
  // from the button state on track 2 and the appear animation on track 1, so none of them replaces
  // another.
  if (!animation.empty()) _animation = std::move(animation);
  _flatCost = isFlatCost;
  _createLayout();
  updateUpgradeButton();
  auto s = UIHelper::skeletonOf(_popup);
  if (s && !_missingCurrencyIcon.isNil()) s->setAttachment("scrap_icon", _missingCurrencyIcon);
  if (s) s->setAnimation(_animation, true, 3);
  makePopup();
}

// Builds the view and finds _popup in it by _id. The values written here are starting values:
// setTopText, setMissingResourcesText, showPrice and show overwrite their tags later.
void NotEnoughPopup::_createLayout() {
  // One text serves three tags, so the button reads the same in its enabled and disabled states.
  const Value buyText = text(_finishButtonText);
  Value tags = Value::record(
      {{"POPUP_NOT_ENOUGH_TITLE",
        Value::record({{"string", text(_title)}, {"scale", Value::list({1, 2})}, {"offset", Value::list({0, -20})}})},
       {"POPUP_BIG_CONTENT", Value::record({{"string", ""}, {"scale", Value::list({1, 3})}})},
       {"MISSING_RESOURCES", Value::record({{"string", ""}})},
       {"MISSING_RESOURCES_NAMES", Value::record({{"string", ""}})},
       {"UPDATE", Value::record({{"string", buyText}})},
       {"BUY_MORE", Value::record({{"string", buyText}})},
       {"UPDATE_DISABLED", Value::record({{"string", buyText}})},
       {"CAN_BUY", Value::record({{"string", kelmora::_T("BUY_THE_MISSING", "You can buy the missing")}})},
       {"CAN_BUY_PART_2", Value::record({{"string", kelmora::_T("WITH_CREDITS", "with credits.")}})},
       {"YOU_HAVE", Value::record({{"string", kelmora::_T("YOU_HAVE", "You have")}})},
       {"YOU_HAVE_VALUE", Value::record({{"string", count(0)}})},
       {"CAN_BUY_VALUE", Value::record({{"string", count(_missingCurrencyCount)}})},
       {"UPDATE_VALUE", Value::record({{"string", count(_creditCount)}, {"offset", Value::list({-20, 0})}})},
       {"UPDATE_VALUE_DISABLED", Value::record({{"string", count(_creditCount)}, {"offset", Value::list({-20, 0})}})}});
  // The keys of this record are the names that _wire passes to onTouch. Rename a region in both
  // places, or its press no longer reaches its handler.
  Value touch = Value::record({{"cancel", region("cancel_additive", "cancel", "cancel_additive", "cancel")},
                               {"iap_click", region("iap_additive", "iap_icon", "iap_additive", "iap_click")},
                               {"upgrade_click", region("upgrade_additive", "upgrade_button", "upgrade_additive", "upgrade_click")}});
  Value body = Value::record({{"id", _id},
                              {"size", NUI::ScreenSize()},
                              {"flags", NUI::Flags::TouchBlock},
                              {"spine", Value::record({{"file", SKELETON},
                                                       {"flags", int(SpineObject::DefaultHide)},
                                                       {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                                       {"tags", tags},
                                                       {"touch", touch}})}});
  Value placement = Value::record({{"id", "tapjoy_placement"}, {"pos", Value::list({400, -90})}});
  _view = NUI::create(Value::record({{"priority", 5000},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"children", Value::list({placement, body, UIHelper::underlayer()})}}));
  _popup = _view->find(Value(_id)).first;
  if (_removeCancelButton) {
    // An empty prop draws nothing in the slot.
    if (auto s = UIHelper::skeletonOf(_popup)) s->setAttachment("cancel", Value(std::make_shared<kelmora::platform::gfx::Prop>()));
  }
}

void NotEnoughPopup::_wire() {
  // Returning before _wired is set lets a later call try again when the skeleton is not there yet.
  // Once set, the flag keeps the handlers from being attached twice.
  if (_wired || !_popup || !_popup->getSpine()) return;
  _wired = true;
  // The handlers are stored in the popup itself and in its skeleton, so they hold it weakly. A
  // strong pointer would keep the popup alive through its own members.
  std::weak_ptr<NotEnoughPopup> weak = sharedFrom(this);
  auto spine = _popup->getSpine();
  // The cancel control: closed for good, then the caller hears of it.
  _onCancelCallback = [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->hide();
    self->destroy();
    // Runs after destroy, so the caller receives a popup that is already closed. The locked self
    // keeps the object, and with it this callback, alive until the call returns.
    if (self->_cancelButtonCallback) self->_cancelButtonCallback(self);
  };
  if (!_removeCancelButton) {
    spine->onTouch("cancel", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->runCancel();
      return Value(true);
    });
  }
  spine->onTouch("iap_click", Value(), Value(), [weak](const kelmora::TouchPtr&) {
    if (auto self = weak.lock()) self->pressShop();
    return Value(true);
  });
  spine->onTouch("upgrade_click", Value(), Value(), [weak](const kelmora::TouchPtr&) {
    if (auto self = weak.lock()) self->pressBuy();
    return Value(true);
  });
}

// Created on first use and then reused, so a popup without elements has no list and all elements
// share one.
PanelPtr NotEnoughPopup::createHorizontalScroller() {
  if (_horizontalScroller) return _horizontalScroller;
  _horizontalScroller = NUI::create(Value::record({{"id", "horizontal_list"},
                                                   {"type", "List"},
                                                   {"priority", 24},
                                                   {"pos", Value::list({50, 310})},
                                                   {"scaler", NUI::Scaler::Popups},
                                                   {"direction", NUI::Direction::Horizontal},
                                                   {"flow", NUI::Flow::Right}}));
  if (_popup) _popup->add(_horizontalScroller);
  return _horizontalScroller;
}

// Builds one entry and adds it to the list, creating the list if needed. The caller keeps the
// returned panel, since replacing or removing the entry later needs it.
PanelPtr NotEnoughPopup::makeElement(const Value& picture, const Value& amount, const Value& name) {
  auto element = NUI::create(Value::record(
      {{"id", "item"},
       {"priority", 25},
       {"size", Value::list({155, 100})},
       {"pos", Value::list({0, -250})},
       {"scaler", NUI::Scaler::UI},
       {"spine", Value::record({{"file", ELEMENT_SKELETON},
                                {"scale", 1},
                                {"flags", int(SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "show"}, {"hide", "hide"}})},
                                {"tags", Value::record({{"RESOURCE_PRICE", Value::record({{"string", amount}})},
                                                        {"RESOURCE_TYPE", Value::record({{"string", name}})}})}})}}));
  if (auto s = UIHelper::skeletonOf(element)) {
    // A picture that is not a string, such as a missing texture, leaves the skeleton's own icon in
    // place.
    if (picture.isString()) s->setAttachment("resource_icon", picture);
    // The show animation has track 1.
    s->setAnimation("not_enough_resources", true, 2);
  }
  if (!_horizontalScroller) createHorizontalScroller();
  _horizontalScroller->add(element);
  return element;
}

// Cancels the previous timer first, so repeated calls leave one running. The tick holds the popup
// weakly and does nothing once it is gone.
void NotEnoughPopup::startTimer() {
  if (_materialDisplayUpdateTimer) _materialDisplayUpdateTimer->cancel();
  std::weak_ptr<NotEnoughPopup> weak = sharedFrom(this);
  _materialDisplayUpdateTimer = kelmora::Engine::get().every(1, [weak] {
    if (auto self = weak.lock()) self->recount();
  });
  _hasTimer = true;
}

// Adds the element for a material, or replaces the existing one, so each material has at most one
// entry. The old panel must leave the list and be destroyed before the map slot is overwritten, as
// the map holds the pointer used to find it.
void NotEnoughPopup::createMissingMaterialElement(const std::string& material, double amount,
                                                  const Value& requiredMaterials) {
  if (!_hasTimer) startTimer();
  auto old = _materialTypeElements.find(material);
  if (old != _materialTypeElements.end() && old->second) {
    if (_horizontalScroller) _horizontalScroller->remove(old->second);
    old->second->destroy();
  }
  _materialTypeElements[material] =
      makeElement(Item::record(material)["texture"], count(amount), Value(Item::getName(material)));
  // A table replaces the previous one as a whole, so it should hold every material that recount is
  // to follow and not just this one. Nil keeps the earlier table, which lets recount add elements
  // without changing the requirements.
  if (!requiredMaterials.isNil()) _requiredMaterials = requiredMaterials;
}

// Replaces an earlier scrap element. Unlike the material elements, its amount stays as given here,
// because recount does not touch it.
void NotEnoughPopup::createMissingScrapsElement(double amount) {
  if (_missingScrapsElement) {
    if (_horizontalScroller) _horizontalScroller->remove(_missingScrapsElement);
    _missingScrapsElement->destroy();
  }
  // Written as text, as the material elements' names are.
  _missingScrapsElement =
      makeElement(Value(std::string(SCRAP_PICTURE)), count(amount), Value(kelmora::_T("SCRAP", "Scrap")->get()));
  if (!_hasTimer) startTimer();
}

void NotEnoughPopup::setBodyString(const std::string& tag, const Value& value) {
  if (auto s = UIHelper::skeletonOf(_popup)) s->setString(tag, value);
}

void NotEnoughPopup::setTopText(const Value& firstPart, const Value& secondPart) {
  setBodyString("CAN_BUY", firstPart);
  setBodyString("CAN_BUY_PART_2", secondPart);
}

void NotEnoughPopup::setMissingResourcesText(const Value& value) { setBodyString("MISSING_RESOURCES", value); }

// Without a game world, an ads controller, a button or a view, nothing is added and callback is
// not called.
void NotEnoughPopup::addAdsButton(const kelmora::LocalizedStringPtr& label, std::function<void()> callback,
                                  double scale) {
  if (!GameWorld::exists() || !GameWorld::instance().getAdsController()) return;
  auto button = GameWorld::instance().getAdsController()->createButton(label, std::move(callback));
  if (!button || !_view) return;
  if (auto prop = button->getProp()) prop->setScl(scale, scale);
  if (auto placement = _view->find(Value("tapjoy_placement")).first) placement->add(button);
}

// Adds up the fixed credits, the cost of the missing materials and the cost of the missing scrap.
// With 10 fixed credits, materials worth 25 and scrap worth 8 the price is 43; with a flat cost it
// stays 10. Callers that already have the missing table pass it in, otherwise it is worked out
// from the current stock.
double NotEnoughPopup::getCreditsToSpend(const Value& missingMaterials) const {
  double price = _creditCount;
  if (_flatCost) return price;
  auto* economy = EconomyData::current();
  if (_requiredMaterials.isTable() && economy) {
    const Value missing = missingMaterials.isTable() ? missingMaterials : economy->getMissingMaterials(_requiredMaterials).first;
    price += economy->getCreditsForMaterials(missing);
  }
  if (_missingCurrencyCount != 0) {
    auto player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
    if (player) price += player->getCreditCostForScrapPurchase(_missingCurrencyCount);
  }
  return price;
}

void NotEnoughPopup::showPrice(double price) {
  setBodyString("UPDATE_VALUE", count(price));
  setBodyString("UPDATE_VALUE_DISABLED", count(price));
}

// Runs on each timer tick and on show. It may close and destroy the popup, so a caller must check
// isDone before going on.
void NotEnoughPopup::recount() {
  if (isDone()) return;
  Value missing;
  auto* economy = EconomyData::current();
  if (_requiredMaterials.isTable() && economy) {
    missing = economy->getMissingMaterials(_requiredMaterials).first;
    // Material elements follow the stock: new shortfalls get one, covered ones lose theirs.
    std::vector<std::pair<std::string, double>> amounts;
    _requiredMaterials.tablePtr()->forEach([&](const Value& key, const Value&) {
      // The amounts are copied out first, so elements are created and destroyed after the walk
      // over the table has ended. A required material absent from missing counts as 0.
      if (key.isString()) amounts.emplace_back(key.asString(), missing[key].asNumber(0));
    });
    for (const auto& [material, amount] : amounts) {
      auto it = _materialTypeElements.find(material);
      // If 10 are required and the shortfall drops from 6 to 2, the element's text changes to 2.
      // At 0 the element is removed, and if the stock falls again a new one is made.
      if (amount > 0) {
        if (it == _materialTypeElements.end()) {
          createMissingMaterialElement(material, amount);
        } else if (auto s = UIHelper::skeletonOf(it->second)) {
          s->setString("RESOURCE_PRICE", count(amount));
          s->setString("RESOURCE_TYPE", Value(Item::getName(material)));
        }
      } else if (it != _materialTypeElements.end()) {
        if (_horizontalScroller && it->second) _horizontalScroller->remove(it->second);
        if (it->second) it->second->destroy();
        _materialTypeElements.erase(it);
      }
    }
  }
  const double price = getCreditsToSpend(missing);
  // Nothing is left to pay for, so the popup closes without calling the finish or cancel callback.
  if (price == 0) {
    closeForGood();
    return;
  }
  showPrice(price);
}

void NotEnoughPopup::closeForGood() {
  // Set before hiding, so a press that still arrives while the popup closes cannot start a
  // purchase.
  _preventBuyPress = true;
  // Keeps the object alive through both calls, since hide takes it off the game world's UI objects
  // and that could be the last owner.
  auto self = sharedFrom(this);
  hide();
  destroy();
}

// Runs on every update as well as on show, so the button follows the player's credits while the
// popup is open. Without a player it shows as disabled.
void NotEnoughPopup::updateUpgradeButton() {
  auto player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
  const bool canPay = player && player->hasCredits(getCreditsToSpend());
  const char* state = canPay ? "upgrade_enabled" : "upgrade_disabled";
  // A loop already playing is left running.
  if (auto s = UIHelper::skeletonOf(_popup); s && s->getCurrentAnimation(2) != state) s->setAnimation(state, true, 2);
}

void NotEnoughPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& args) {
  if (isDone()) return;
  Popup::show(layer, args);
  updateUpgradeButton();
  if (GameWorld::exists()) {
    auto self = sharedFrom(this);
    // Removed before being added, so showing the popup twice without a hide in between does not
    // register it twice.
    GameWorld::instance().removeUIObject(self);
    GameWorld::instance().addUIObject(self);
  }
  // hide cancels the timer but leaves _hasTimer set, so this is where a popup coming back from the
  // shop resumes. The recount comes first because the stock may have changed meanwhile, and the
  // timer is not restarted if that recount closed the popup.
  if (_hasTimer) {
    recount();
    if (isDone()) return;
    startTimer();
  }
  if (auto s = UIHelper::skeletonOf(_popup)) {
    s->setAnimation("appear", false, 1);
    s->setAnimation(_animation, true, 3);
  }
  updateUpgradeButton();
  auto player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
  // The layout starts this value at 0; the real balance is read here on each show.
  setBodyString("YOU_HAVE_VALUE", count(player ? player->getCredits() : 0));
}

void NotEnoughPopup::hide() {
  Popup::hide();
  if (GameWorld::exists()) GameWorld::instance().removeUIObject(sharedFrom(this));
  if (_materialDisplayUpdateTimer) _materialDisplayUpdateTimer->cancel();
}

// Clearing _hasTimer as well as the timer marks that there is nothing to resume, in contrast to
// hide.
void NotEnoughPopup::onDestroy() {
  if (_materialDisplayUpdateTimer) _materialDisplayUpdateTimer->cancel();
  _materialDisplayUpdateTimer.reset();
  _hasTimer = false;
  for (auto& [material, element] : _materialTypeElements) {
    if (element) element->destroy();
  }
  _materialTypeElements.clear();
  if (_missingScrapsElement) _missingScrapsElement->destroy();
  _missingScrapsElement.reset();
}

void NotEnoughPopup::update(double) { updateUpgradeButton(); }

// The callback's result decides what happens: true closes the popup for good, false leaves it open
// for another try. self keeps the popup alive even if the callback drops the caller's pointer.
void NotEnoughPopup::pressBuy() {
  if (_preventBuyPress || isDestroyed() || !_finishButtonCallback) return;
  auto self = sharedFrom(this);
  // Also while the button looks disabled: the action decides.
  if (_finishButtonCallback(self)) {
    hide();
    destroy();
  }
}

// Hides the popup without destroying it, so the shop's close hook can show it again. The hook is
// set before the menu rolls out, so it is in place when the shop appears.
void NotEnoughPopup::pressShop() {
  if (isDone()) return;
  hide();
  if (!GameWorld::exists()) return;
  auto& game = GameWorld::instance();
  std::weak_ptr<NotEnoughPopup> weak = sharedFrom(this);
  // The build menu's shop, as the root hands it out.
  std::shared_ptr<ShopController> shop;
  if (const auto& hud = game.getHudController(); hud && hud->getMainBottomHud()) {
    if (const auto& menu = hud->getMainBottomHud()->getBuildMenuController()) shop = menu->getShopController();
  }
  if (shop) openShopOn(*shop, [weak] {
      // The hook does not own the popup, so it returns only if something else has kept it alive.
      // If it was destroyed meanwhile, show returns at once.
      if (auto self = weak.lock()) self->show();
    });
  auto hud = game.getHudController();
  auto main = hud ? hud->getMainBottomHud() : nullptr;
  // The menu is rolled out even when no shop was found; in that case no hook is set and closing
  // the menu does not bring the popup back.
  if (auto menu = main ? main->getBuildMenuController() : nullptr) menu->rolloutAppear();
  if (shop) lockShopTabs(*shop);
}

}  // namespace korvane
