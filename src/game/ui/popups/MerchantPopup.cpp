/*
 * Runs the merchant window: two rows of goods bought with credits, a restock paid by credits or by
 * an ad, and a piggy bank reward. Stock, prices and progress stay in the Merchant object; the
 * window reads them when it builds its cells and reports spending back to it. show() wires the
 * buttons, fills the rows if needed and registers for events and updates, and hide() undoes the
 * registrations. Purchases and paid restocks pass through the same credit check, and a shortfall
 * leads to the shop and back. _refreshPiggyBank() also decides whether the next restock press uses
 * an ad or credits.
 */
#include "game/ui/popups/MerchantPopup.h"

#include <cmath>

#include "game/core/AdsController.h"
#include "game/core/GameWorld.h"
#include "game/core/Merchant.h"
#include "game/core/Player.h"
#include "game/core/items/Item.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/hud/shop/ShopController.h"
#include "game/ui/popups/NotEnoughPopup.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/tools/FormatHelpers.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using kelmora::spine::SpineObject;

kelmora::LoggerHandle mlog("korvane.ui.popups.Popup");

// One key serves both not-enough titles; the first default given to it is the one shown.
constexpr const char* NOT_ENOUGH_KEY = "NOT_ENOUGH_CREDITS_FOR_MERCHANT_BUY_RESOURCE";
constexpr const char* NOT_ENOUGH_BUY = "Not enough Credits for buying items form merchant";

// Borrowed from the game world and looked up anew by each method, so the pointer is not kept in
// the window. Null when no world exists, which callers must check; player() and ads() follow the
// same rule.
Merchant* merchant() {
  if (!GameWorld::exists()) return nullptr;
  return GameWorld::instance().getMerchant().get();
}

Player* player() {
  if (!GameWorld::exists()) return nullptr;
  return GameWorld::instance().getPlayer().get();
}

AdsController* ads() {
  if (!GameWorld::exists()) return nullptr;
  return GameWorld::instance().getAdsController().get();
}

Value merchantConfig() { return kelmora::config()["merchant"]; }

// The shape in which the skeleton's text tags are given: a record with the text under "string".
Value tag(const Value& text) { return Value::record({{"string", text}}); }

Value region() { return Value::record({{"sound", "click"}}); }

// Walks from the HUD down to the shop and gives null as soon as one link is missing, so callers
// need a single check.
std::shared_ptr<ShopController> shop() {
  if (!GameWorld::exists()) return nullptr;
  const auto& hud = GameWorld::instance().getHudController();
  auto main = hud ? hud->getMainBottomHud() : nullptr;
  auto menu = main ? main->getBuildMenuController() : nullptr;
  return menu ? menu->getShopController() : nullptr;
}

std::shared_ptr<BuildMenuController> buildMenu() {
  if (!GameWorld::exists()) return nullptr;
  const auto& hud = GameWorld::instance().getHudController();
  auto main = hud ? hud->getMainBottomHud() : nullptr;
  return main ? main->getBuildMenuController() : nullptr;
}

}  // namespace

MerchantPopup::MerchantPopup() {
  _createLayout();
  _fillRows();
}

void MerchantPopup::_createLayout() {
  // The restock price shown in COST falls back to 2 when the config has none. pressRefresh() uses
  // the same fallback for the charge, so the two must change together.
  Value tags = Value::record(
      {{"DISCOUNTED_ITEMS", tag(Value(kelmora::_T("MECHANT_DISCOUNTED_ITEMS", "Discounted items")))},
       {"REGULAR_PRICE", tag(Value(kelmora::_T("MERCHANT_REGULAR_PRICE", "Regular price")))},
       {"BOBS_PIGGY_BANK", tag(Value(kelmora::_T("MERCHANT_BOBS_PIGGY_BANK", "Bob's Piggy Bank")))},
       {"FILL_THE_PIGGY_BANK_FOR",
        tag(Value(kelmora::_T("MERCHANT_FILL_PIGGY_BANK_FOR", "Fill the piggy bank and get a gift from Bob!")))},
       {"REFRESH", tag(Value(kelmora::_T("MERCHANT_REFRESH", "Refresh now")))},
       {"SHOP_WILL_BE_UPDATED_IN", tag(Value(kelmora::_T("MERCHANT_WILL_BE_UPDATED_IN", "Shop will be updated in:")))},
       {"FREE", tag(Value(kelmora::_T("FREE", "Free")))},
       {"COST", tag(merchantConfig()["refresh_price"].isNil() ? Value(2) : merchantConfig()["refresh_price"])},
       {"TIMER", tag(Value(kelmora::_T("MERCHANT_TIMER", "")))},
       {"COLLECTIBLE_NUMBER", tag(Value(kelmora::_T("MERCHANT_COLLECTIBLE_NUMBER", "")))},
       {"TITLE", tag("")},
       {"BAR_PERCENTAGE", tag("")}});
  Value touch = Value::record({{"close_click", region()}, {"refresh_click", region()}, {"claim_click", region()}});
  Value body = Value::record({{"id", "merchant_body"},
                              {"size", NUI::ScreenSize()},
                              {"flags", NUI::Flags::TouchBlock},
                              {"spine", Value::record({{"file", SKELETON},
                                                       {"flags", int(SpineObject::DefaultHide)},
                                                       {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                                       {"tags", tags},
                                                       {"touch", touch}})}});
  // Both rows differ in id and height alone: y 185 for the top one and -105 for the bottom one.
  // The ids must match those in getTopList() and getBottomList().
  auto row = [](const char* id, double y) {
    return Value::record({{"id", id},
                          {"type", "List"},
                          {"priority", 20},
                          {"pos", Value::list({0, y})},
                          {"direction", NUI::Direction::Horizontal},
                          {"flow", NUI::Flow::Right}});
  };
  _view = NUI::create(Value::record({{"priority", 5000},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"children", Value::list({body, row("top_list", 185), row("bottom_list", -105),
                                                               UIHelper::underlayer()})}}));
  _body = _view->find(Value("merchant_body")).first;
  if (!_body || !_body->getSpine()) mlog->warn("The merchant window has no skeleton");
}

PanelPtr MerchantPopup::getTopList() const { return _view ? _view->find(Value("top_list")).first : nullptr; }
PanelPtr MerchantPopup::getBottomList() const { return _view ? _view->find(Value("bottom_list")).first : nullptr; }
std::shared_ptr<SpineObject> MerchantPopup::skeleton() const { return UIHelper::skeletonOf(_body); }

// Builds one offer. A free cell shows "FREE", the others the merchant's price; the configured base
// price goes into COST_OLD except in the regular row. With a base of 10, a discounted or free cell
// shows 10 as the old price and a regular cell leaves it blank.
PanelPtr MerchantPopup::_createCell(const std::string& item, Kind kind) {
  const char* state = kind == Kind::Free ? "state_free" : kind == Kind::Discounted ? "state_discount" : "state_regular";
  Merchant* m = merchant();
  const Value amount = m ? m->getAmountForItem(item) : Value();
  const Value base = merchantConfig()["prices"][item];
  Value cost = kind == Kind::Free ? Value("FREE") : (m ? m->getPriceForItem(item) : Value());
  Value tags = Value::record({{"COST", tag(cost.isNil() ? Value("") : cost)},
                              {"COST_OLD", tag(kind == Kind::Regular || base.isNil() ? Value("") : base)},
                              {"QUANTITY", tag(amount.isNil() ? Value("") : amount)}});
  auto cell = NUI::create(Value::record(
      {{"id", item},
       {"size", Value::list({CELL_WIDTH, CELL_HEIGHT})},
       {"scaler", NUI::Scaler::Popups},
       {"spine", Value::record({{"file", CELL_SKELETON},
                                {"flags", int(SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{"resource_click", region()}})}})}}));
  if (auto s = UIHelper::skeletonOf(cell)) {
    s->setAnimation(state, true, 2);
    const Value texture = Item::record(item)["texture"];
    if (texture.isString()) s->setAttachment("resource_icon", texture);
  }
  if (auto spine = cell->getSpine()) {
    // The window owns its view, which owns the cells and their handlers, so a strong reference
    // here would keep the window alive forever.
    std::weak_ptr<MerchantPopup> weak = sharedFrom(this);
    spine->onTouch("resource_click", Value(), Value(), [weak, item](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->buy(item);
      return Value(true);
    });
  }
  return cell;
}

// Replaces the whole row, so calling it again leaves no duplicate cells. An empty list leaves the
// row empty.
void MerchantPopup::_fillRow(const PanelPtr& row, const Value& items, bool top) {
  if (!row) return;
  row->destroyAll();
  Merchant* m = merchant();
  // Value lists count from 1, so the bound is inclusive: three items are read at 1, 2 and 3.
  // Entries that are not strings are skipped.
  for (std::size_t i = 1; i <= items.len(); ++i) {
    const Value item = items[static_cast<int>(i)];
    if (!item.isString()) continue;
    const std::string id = item.asString();
    // The bottom row is regular whatever the merchant says about the item. In the top row an item
    // is discounted unless the merchant reports it free.
    const Kind kind = !top ? Kind::Regular : (m && m->isItemFree(id)) ? Kind::Free : Kind::Discounted;
    row->add(_createCell(id, kind));
  }
}

void MerchantPopup::_fillRows() {
  Merchant* m = merchant();
  // The cells bind this window weakly, which needs it shared; a window still being built fills
  // its rows at its first show.
  if (weak_from_this().expired()) return;
  // Set even when there is no merchant and both rows come out empty; later changes then arrive
  // through refresh().
  _filled = true;
  _fillRow(getTopList(), m ? m->getDiscountedItems() : Value::table(), true);
  _fillRow(getBottomList(), m ? m->getOverpricedItems() : Value::table(), false);
}

void MerchantPopup::refresh() { _fillRows(); }

void MerchantPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value&) {
  _layer = layer;
  // The handlers are bound at the first show and not in the constructor, because they need a weak
  // reference to a shared window. _wired keeps a later show from binding them a second time.
  if (auto spine = _body ? _body->getSpine() : nullptr; spine && !_wired) {
    _wired = true;
    std::weak_ptr<MerchantPopup> weak = sharedFrom(this);
    auto bind = [&](const char* region, void (MerchantPopup::*action)()) {
      spine->onTouch(region, Value(), Value(), [weak, action](const kelmora::TouchPtr&) {
        if (auto self = weak.lock()) ((*self).*action)();
        return Value(true);
      });
    };
    bind("close_click", &MerchantPopup::close);
    bind("refresh_click", &MerchantPopup::pressRefresh);
    bind("claim_click", &MerchantPopup::pressClaim);
  }
  if (!_filled) _fillRows();
  kelmora::AudioService::instance().playSound("popup_open");
  if (_view) _view->show(layer);
  _showing = true;
  // Must run before the player can press refresh, since it sets _videoOn, by which pressRefresh()
  // chooses between ad and credits.
  _refreshPiggyBank();
  if (Merchant* m = merchant()) m->setSeenNewItems();
  kelmora::Events::instance().addEventHandler(std::static_pointer_cast<kelmora::EventHandler>(sharedFrom(this)));
  if (GameWorld::exists()) {
    // Removing first keeps the window from being listed twice when show() is called again without
    // a hide() between.
    GameWorld::instance().removeUIObject(sharedFrom(this));
    GameWorld::instance().addUIObject(sharedFrom(this));
  }
}

void MerchantPopup::hide() {
  if (_showing) kelmora::AudioService::instance().playSound("popup_close");
  _showing = false;
  if (_view) _view->hide();
  // The window hears restock events only while registered, so one that was hidden during a restock
  // does not refill through handleEvent().
  kelmora::Events::instance().removeEventHandler(this);
  if (GameWorld::exists()) GameWorld::instance().removeUIObject(sharedFrom(this));
}

bool MerchantPopup::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->handleTouch(touch); }

void MerchantPopup::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event == Merchant::EVENTS::ITEMS_REFRESHED) refresh();
}

void MerchantPopup::update(double) {
  if (!_showing) return;
  Merchant* m = merchant();
  if (!m) return;
  const double left = m->getTimeLeftUntilExpiration();
  if (left < 0) {
    // Expired but not restocked yet: the merchant's own tick restocks and tells us.
    refresh();
    return;
  }
  // Rounded to the nearest whole second before formatting: 89.6 seconds left is formatted as 90.
  if (auto s = skeleton()) s->setString("TIMER", Value(kelmora::_::simpleTime(std::round(left), 3)));
}

void MerchantPopup::buy(const std::string& item) {
  Merchant* m = merchant();
  Player* p = player();
  if (!m || !p) return;
  // The offer is read in full before anything changes, because the free path below uses up the
  // free item and sets a new price. What is charged and delivered is thus the offer as it stood at
  // the tap.
  const bool wasFree = m->isItemFree(item);
  const Value price = m->getPriceForItem(item);
  const Value amount = m->getAmountForItem(item);
  // An item without a numeric price ends here, before credits or stock are touched.
  if (!price.isNumber()) return;
  const double cost = price.asNumber();
  if (!p->hasCredits(cost)) {
    _notEnough();
    return;
  }
  p->deductCredits(cost, Value("merchant_buy_item"));
  m->spentCredits(cost);
  if (amount.isNumber() && amount.asNumber() > 0) p->storeMaximumToWarehouse(item, amount.asNumber());
  mlog->info("Bought from the merchant:", item, "x", amount.asNumber(0), "for", cost, "credits");
  _refreshPiggyBank();
  // A free offer is good for one purchase: it is used up, the item gets a discounted price, and
  // the top row is rebuilt to show it. The bottom row is not affected.
  if (wasFree) {
    m->useFree(item);
    m->generateDiscountedPriceFor(item);
    _fillRow(getTopList(), m->getDiscountedItems(), true);
  }
}

void MerchantPopup::_regenerate() {
  if (Merchant* m = merchant()) m->generateTierItems();
  // The merchant's "merchant_items_refreshed" refills a showing window; a hidden one refills here.
  if (!_showing) _fillRows();
}

// With _videoOn false the restock costs credits, and with it true an ad is requested and no
// credits are taken. A missing or unavailable ads controller makes the ad press do nothing.
void MerchantPopup::pressRefresh() {
  Merchant* m = merchant();
  Player* p = player();
  if (!m || !p) return;
  if (!_videoOn) {
    const double price = merchantConfig()["refresh_price"].asNumber(2);
    // Checked before _regenerate(), so a player short of credits keeps the present stock.
    if (!p->hasCredits(price)) {
      _notEnough();
      return;
    }
    _regenerate();
    p->deductCredits(price, Value("merchant_refresh"));
    m->spentCredits(price);
    _refreshPiggyBank();
    return;
  }
  AdsController* a = ads();
  if (!a || !a->isAvailable()) return;
  std::weak_ptr<MerchantPopup> weak = sharedFrom(this);
  const Value placement = kelmora::config()["tapjoy"]["placements"]["merchant_refresh"];
  a->requestAd(
      placement.isNil() ? Value(REFRESH_PLACEMENT) : placement,
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->_regenerate();
        self->_refreshPiggyBank();
      },
      [weak](bool shown) {
        auto self = weak.lock();
        // Nothing to do when the ad was shown, as the restock belongs to the other callback.
        // Otherwise the button falls back to its credits look, and the next press pays with
        // credits.
        if (!self || shown) return;
        if (auto s = self->skeleton()) s->setAnimation("video_off", false, 3);
        self->_videoOn = false;
      });
}

void MerchantPopup::pressClaim() {
  Merchant* m = merchant();
  if (!m || !m->isPiggybankClaimAvailable()) return;
  m->claimPiggybank();
  _refreshPiggyBank();
}

// With a game world the window leaves through the popup controller's stack; hide() is called
// directly only when there is no world.
void MerchantPopup::close() {
  if (!GameWorld::exists()) {
    hide();
    return;
  }
  if (const auto& stack = GameWorld::instance().getPopupController()) stack->remove(sharedFrom(this));
}

void MerchantPopup::_refreshPiggyBank() {
  Merchant* m = merchant();
  if (!m) return;
  m->spentCredits(0);
  const Value reward = m->getPiggybankReward();
  const double progress = m->getPiggybankProgress();
  auto s = skeleton();
  if (!s) return;
  // The reward is one item type id and its count.
  Value type, count;
  // Takes the first string key as the item type and ignores further entries. A reward {"x": 3}
  // gives type "x" and count 3; a count that is not a number is shown as 1.
  if (auto* t = reward.tablePtr()) {
    t->forEach([&](const Value& key, const Value& value) {
      if (type.isNil() && key.isString()) {
        type = key;
        count = value;
      }
    });
  }
  if (type.isString()) {
    const Value texture = Item::record(type.asString())["texture"];
    if (texture.isString()) s->setAttachment("collectible_icon", texture);
    s->setString("COLLECTIBLE_NUMBER", count.isNumber() ? count : Value(1));
  }
  AdsController* a = ads();
  _videoOn = a && a->isAdAvailable(Value(REFRESH_PLACEMENT));
  s->setAnimation(_videoOn ? "video_on" : "video_off", false, 3);
  s->setAnimation(m->isPiggybankClaimAvailable() ? "claim" : "progress", false, 2);
  // Comes after the animation is chosen, since the forced time applies to that same index 2.
  // Progress is limited to 0 through 1, so 0.4 stays 0.4 and 1.3 becomes 1.
  s->setForcedTime(2, std::clamp(progress, 0.0, 1.0), true);
}

// Offers the way to the shop when credits fall short. The window is held weakly, so if it is gone
// by the time the button is pressed, the handler does nothing more.
void MerchantPopup::_notEnough() {
  std::weak_ptr<MerchantPopup> weak = sharedFrom(this);
  auto popup = std::make_shared<NotEnoughPopup>();
  popup->initialize(
      kelmora::_T(NOT_ENOUGH_KEY, NOT_ENOUGH_BUY), 0, 0, kelmora::_T("GET_MORE", "Get more"), false,
      [weak](const std::shared_ptr<NotEnoughPopup>&) {
        auto self = weak.lock();
        if (!self) return true;
        if (auto s = shop()) {
          std::weak_ptr<ShopController> weakShop = s;
          // Brings the merchant window back once the shop closes, then clears itself so later shop
          // visits do not reopen it. The shop stores this callback, so it refers to the shop
          // weakly to avoid a cycle.
          s->setOnCloseCallback([weak, weakShop] {
            if (auto me = weak.lock(); me && GameWorld::exists()) {
              if (const auto& stack = GameWorld::instance().getPopupController()) stack->push(me);
            }
            if (auto sh = weakShop.lock()) sh->setOnCloseCallback({});
          });
        }
        self->close();
        // The tab is chosen before the menu rolls out, and tab switching is turned off after it.
        if (auto s = shop()) s->setLastSavedTab(Value("inapps"));
        if (auto menu = buildMenu()) menu->rolloutAppear();
        if (auto s = shop()) s->setCanSwitchTabs(false);
        return true;
      },
      {}, Value(), "state_not_enough_credits");
  popup->show();
}

}  // namespace korvane
