/*
 * Draws the player's market as a grid of shelves and turns touches on them into sales,
 * collections, slot purchases and buys. Shelf contents come from _setView, which blanks the
 * shelves and reads the Market again, so a handler changes the market or sends a request and a
 * redraw follows, mostly through the market_update event. The _shelves array keeps what the last
 * draw put on each shelf, and _onShelfTouch decides from it what a touch means. show builds the
 * view if there is none, listens for the event, asks for both listings and then draws; hide stops
 * listening and drops the view.
 */
#include "game/ui/hud/marketplace/MarketplaceHud.h"

#include <cmath>
#include <string>

#include "game/core/GameWorld.h"
#include "game/core/GameEvents.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/core/items/Item.h"
#include "game/core/player/Credentials.h"
#include "game/core/player/Market.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/notifications/SpinnerNotification.h"
#include "game/ui/popups/CreateSalePopup.h"
#include "game/ui/popups/NotEnoughPopup.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

namespace {
kelmora::LoggerHandle log("korvane.ui.hud.MarketplaceHud");

constexpr const char* MARKET_UPDATE = GameEvents::MARKET_UPDATE;

// The lookups from here to client() walk the chain from GameWorld on each call and give null as
// soon as a link is missing. They hand out plain, non-owning pointers, so use the result at once
// and do not keep it in a member.
GameWorld* game() { return GameWorld::exists() ? &GameWorld::instance() : nullptr; }
Player* player() {
  auto* g = game();
  return g ? g->getPlayer().get() : nullptr;
}
Market* market() {
  auto* p = player();
  return p ? p->getMarket().get() : nullptr;
}
kelmora::GameClient* client() {
  auto* g = game();
  SyncRequests* sync = g ? g->getSyncRequests() : nullptr;
  return sync ? sync->getClient().get() : nullptr;
}
// Nil when there is no connection object or no credentials yet.
Value userId() {
  auto* g = game();
  SyncRequests* sync = g ? g->getSyncRequests() : nullptr;
  return sync && sync->getCredentials() ? sync->getCredentials()->getUserId() : Value();
}
Value settings() { return kelmora::config()["marketplace"]; }
void fireUpdate() { kelmora::Events::instance().fire(MARKET_UPDATE); }
Value text(const char* key, const char* def) { return Value(kelmora::_T(key, def)); }
// The server's number fields, as shown: a number or a numeric text, else 0.
double numberOf(const Value& v) { return kelmora::toNumber(v).asNumber(0); }
// A shelf position 1 to SHELVES, or none.
std::optional<int> positionOf(const Value& v) {
  // The default of -1 lies outside the range, so nil or unreadable text ends as none. "3" gives 3,
  // while 2.5 fails the floor test and 13 the upper bound.
  const double n = kelmora::toNumber(v).asNumber(-1);
  if (n >= 1 && n <= MarketplaceHud::SHELVES && std::floor(n) == n) return static_cast<int>(n);
  return std::nullopt;
}
// What a blanked picture shows.
constexpr const char* EMPTY_PICTURE = "empty.png";
// The string test comes first because an offer's item is server data and may be nil or a number.
bool inCatalogue(const Value& item) { return item.isString() && Item::record(item.asString()).isTable(); }

// One hidden shelf. The id "shelf_" plus the position is what _buildView searches for, and the
// region "shelf_click" is what _wire binds, so these names must change together. The blank tags
// are filled when _setView draws the shelf.
Value shelfDescription(int position) {
  Value touch = Value::record({{"shelf_click", Value::record({{"expand", Value::list({"shelf_background", "shelf_additive"})},
                                                             {"alpha", "shelf_additive"},
                                                             {"sound", "click"}})}});
  Value tags = Value::record({{"CREDIT_PRICE", ""},
                              {"ITEM_TITLE", ""},
                              {"NAME", ""},
                              {"SOLD", ""},
                              {"RESOURCE_SOULD", text("RESOURCE_SOULD", "SOLD")},
                              {"NEW_SALE", text("MARKETPLACE_SHELF_CREATE_NEW_SALE", "Sell Item")},
                              {"EXTRA_SLOT_EXPLANATION", text("MARKETPLACE_SHELF_EXTRA_SLOT_EXPLANATION", "Expand!")},
                              {"RESOURCE_AMOUNT", Value::record({{"string", ""}, {"scale", Value::list({1.3, 1})}})}});
  return Value::record({{"id", "shelf_" + std::to_string(position)},
                        {"size", Value::list({200, 280})},
                        {"visible", false},
                        {"spine", Value::record({{"file", MarketplaceHud::SHELF_SKELETON},
                                                 {"animations", Value::record({{"idle", "empty"}})},
                                                 {"tags", tags},
                                                 {"touch", touch}})}});
}
}  // namespace

MarketplaceHud::~MarketplaceHud() {
  // The timer's callback holds a weak pointer and would do nothing after this; the cancel just
  // stops it from waiting on.
  if (_spinnerTimer) _spinnerTimer->cancel();
}

void MarketplaceHud::initialize(const Value& tab) {
  _tab = tab;
  _buildView();
}

void MarketplaceHud::_buildView() {
  const Value click = Value::record({{"sound", "click"}});
  // _setView plays "you", "friends" and "random" by these keys. Each sequence sets all three tabs,
  // so it does not matter which view was on before, and refresh_show stands in the random one
  // alone.
  Value animations = Value::record(
      {{"show", Value::list({"you_active", "friends_inactive", "random_inactive", "show"})},
       {"idle", Value::record({{4, "idle"}})},
       {"you", Value::list({"refresh_hide", "you_active", "friends_inactive", "random_inactive", "idle"})},
       {"friends", Value::list({"refresh_hide", "friends_active", "you_inactive", "random_inactive", "idle"})},
       {"random", Value::list({"refresh_show", "random_active", "you_inactive", "friends_inactive", "idle"})}});
  Value tags = Value::record({{"TITLE", text("MARKETPLACE_HUD_TITLE", "Marketplace")},
                              {"YOUR_SPACECASH", text("YOUR_SPACECASH", "Your space cash")},
                              {"YOU", text("MARKETPLACE_HUD_YOU", "You")},
                              {"FRIENDS", text("MARKETPLACE_HUD_FRIENDS", "Friends")},
                              {"RANDOM", text("MARKETPLACE_HUD_RANDOM", "Global")},
                              {"REFRESH", text("MARKETPLACE_REFRESH", "Refresh")},
                              {"SPACE_VALUE", ""}});
  Value shelves = Value::table();
  for (int p = 1; p <= SHELVES; ++p) shelves.append(shelfDescription(p));
  // Six columns of 245 by two rows of 330 make a grid of 1470 by 660. The children go in by
  // position, so shelf 7 opens the second row.
  Value grid = Value::record({{"id", "grid"},
                              {"type", "Grid"},
                              {"rows", ROWS},
                              {"columns", COLUMNS},
                              {"flow", NUI::Flow::DownRight},
                              {"cell", Value::list({245, 330})},
                              {"children", shelves}});
  Value marketplace = Value::record(
      {{"id", "marketplace"},
       {"size", NUI::ScreenSize()},
       {"flags", NUI::Flags::TouchBlock | NUI::Flags::GlobalIndex},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", animations},
                                {"tags", tags},
                                {"touch", Value::record({{"you_click", click},
                                                         {"random_click", click},
                                                         {"refresh_click", click},
                                                         {"exit_click", click}})}})},
       {"children", Value::list({grid})}});
  const double half = 0.5;
  // Covers the whole screen and blocks touches while a request is under way. The mask and the
  // animation are not touchable themselves; the parent panel does the blocking.
  Value spinner = Value::record(
      {{"id", "spinner"},
       {"size", NUI::ScreenSize()},
       {"flags", NUI::Flags::TouchBlock},
       {"priority", 10},
       {"visible", false},
       {"children", Value::list({Value::record({{"id", "spinner_mask"},
                                                {"size", NUI::ScreenSize()},
                                                {"touchable", false},
                                                {"image", "mask.png"},
                                                {"color", Value::list({half, half, half, half})}}),
                                 Value::record({{"id", "spinner_spine"},
                                                {"touchable", false},
                                                {"priority", 2},
                                                {"spine", Value::record({{"file", SpinnerNotification::FILE}})}})})}});
  _view = NUI::create(Value::record({{"id", "marketplace_hud"},
                                     {"size", NUI::ScreenSize()},
                                     {"scaler", NUI::Scaler::UI},
                                     {"children", Value::list({UIHelper::underlayer(), marketplace, spinner})}}));
  // The panels are kept for the life of this view. hide must clear them together with _view, or
  // they would point into a destroyed tree.
  _marketplace = _view->find(Value("marketplace")).first;
  _spinner = _view->find(Value("spinner")).first;
  for (int p = 1; p <= SHELVES; ++p) {
    _shelves[static_cast<std::size_t>(p - 1)] = Shelf{_view->find(Value("shelf_" + std::to_string(p))).first, {}, {}, {}};
  }
  // A new view has new spines without handlers, so _wire has to run again for it.
  _spinnerShown = false;
  _wired = false;
}

// Binds the touch regions once per view. The handlers are stored inside panels this window owns,
// so they capture a weak pointer; a shared one would form a cycle and keep the window alive for
// good.
void MarketplaceHud::_wire() {
  if (_wired) return;
  _wired = true;
  std::weak_ptr<MarketplaceHud> weak = sharedFrom(this);
  auto bind = [&](const PanelPtr& panel, const char* region, std::function<void(MarketplaceHud&)> action) {
    if (!panel || !panel->getSpine()) return;
    panel->getSpine()->onTouch(region, Value(), Value(), [weak, action](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) action(*self);
      return Value(true);
    });
  };
  bind(_marketplace, "you_click", [](MarketplaceHud& self) { self._setView(VIEWS::You); });
  bind(_marketplace, "random_click", [](MarketplaceHud& self) { self._setView(VIEWS::Random); });
  bind(_marketplace, "refresh_click", [](MarketplaceHud& self) { self._onRefreshTouch(); });
  bind(_marketplace, "exit_click", [](MarketplaceHud& self) {
    auto* g = game();
    if (g && g->getWindowController()) g->getWindowController()->remove(sharedFrom(&self));
  });
  for (int p = 1; p <= SHELVES; ++p) {
    // The position is captured by value, since the loop variable is gone by the time a touch
    // comes.
    bind(_shelves[static_cast<std::size_t>(p - 1)].panel, "shelf_click", [p](MarketplaceHud& self) { self._onShelfTouch(p); });
  }
}

// --- the window ---------------------------------------------------------------------------------

void MarketplaceHud::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& /*args*/) {
  if (!_view) {
    if (_tab.isNil()) _tab = Value("you");
    _buildView();
  }
  // Must be cleared before refreshView below, which returns early while the window is hidden.
  _hidden = false;
  // Listening starts before the two requests go out, so that no answer can slip by unheard.
  kelmora::Events::instance().addEventHandler(sharedFrom(this), {MARKET_UPDATE});
  refreshMeItems();
  refreshRandomItems();
  _view->show(layer);
  _wire();
  refreshView();
  kelmora::Events::instance().fire("opened_marketplace");
}

void MarketplaceHud::hide() {
  kelmora::Events::instance().removeEventHandler(this);
  // Without this cancel the timer could fire after a quick reopening and hide a spinner that
  // belongs to the new view.
  if (_spinnerTimer) _spinnerTimer->cancel();
  _spinnerTimer = nullptr;
  _spinnerShown = false;
  if (_view) _view->destroy();
  _view = nullptr;
  _marketplace = nullptr;
  _spinner = nullptr;
  // Drops the offers and slot ids along with the panels; the next show starts from blank shelves.
  _shelves = {};
  _hidden = true;
}

bool MarketplaceHud::handleTouch(const kelmora::TouchPtr& touch) {
  if (_view) _view->handleTouch(touch);
  return true;
}

void MarketplaceHud::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event != MARKET_UPDATE || _hidden) return;
  // Draws _currentView and not the opening tab, so an answer from the server does not throw the
  // player back to the tab the window was opened with.
  _setView(_currentView);
  _hideSpinner();
}

void MarketplaceHud::refreshView() {
  if (_hidden) return;
  _setView(_tab == Value("random") ? VIEWS::Random : VIEWS::You);
}

void MarketplaceHud::refreshItem(const Value&) {
  if (_view) refreshView();
}

void MarketplaceHud::refreshRandomItems() {
  // Clearing first makes the Global view stay blank until the new offers arrive, instead of
  // showing old ones that can still be touched.
  if (auto* m = market()) m->setRandomShelf(Value());
  if (auto* c = client()) c->getMarketplaceList(Market::TYPES::RANDOM, settings()["max_slot_count"], Value());
}

void MarketplaceHud::refresh() { fireUpdate(); }

void MarketplaceHud::refreshMeItems() {
  // Unlike the Global listing, the own one is not cleared, so the You view can be drawn from the
  // listing at hand while the answer is awaited.
  if (auto* c = client()) c->getMarketplaceList(Market::TYPES::ME, Value(), userId());
}

// --- drawing ------------------------------------------------------------------------------------

void MarketplaceHud::_setView(int view) {
  _currentView = view;
  if (!_view) return;
  auto screen = UIHelper::skeletonOf(_marketplace);
  if (screen) screen->setString("SPACE_VALUE", kelmora::formatNumber(player() ? player()->getSpacecash() : 0));
  // All three fields must be reset, as _onShelfTouch and shown() judge a shelf by them. A leftover
  // itemData would make an offer drawn here later act as a Create or Sold shelf.
  for (auto& shelf : _shelves) {
    if (shelf.panel) shelf.panel->hide();
    shelf.itemData.reset();
    shelf.offer = Value();
    shelf.slotId = Value();
  }
  Market* m = market();
  auto play = [&](const char* animation) {
    if (screen) screen->setAnimation(animation, true);
  };
  if (view == VIEWS::You) {
    if (!m || m->getShelf().isNil()) return;
    play("you");
    const Value list = m->getShelf()["list"];
    // Value lists count from 1. The isTable test in the condition lets a listing without a "list"
    // pass as an empty one.
    for (std::size_t i = 1; list.isTable() && i <= list.len(); ++i) {
      const Value offer = list[static_cast<int>(i)];
      const auto position = offer.isTable() ? positionOf(offer["position"]) : std::nullopt;
      if (!position) {
        log->warn("An own offer off the shelves is not shown:", offer);
        continue;
      }
      // Own offers go where the server placed them, so position 3 fills index 2 and gaps stay open
      // for the loop below.
      _setShelf(_shelves[static_cast<std::size_t>(*position - 1)], offer);
    }
    const int slots = m->getSlots();
    // Gives a state to each owned slot that holds no offer on sale. The min keeps a slot count
    // above SHELVES from running past the array.
    for (int p = 1; p <= std::min(slots, SHELVES); ++p) {
      Shelf& shelf = _shelves[static_cast<std::size_t>(p - 1)];
      if (shelf.shown()) continue;
      // The market still knows this position although the listing had no offer for it, so it
      // counts as sold and waits to be collected. Its id is kept for _collect.
      if (m->existsMarketplacePos(p)) {
        const Value sold = m->getItemByPos(p);
        _showState(shelf, ITEMDATA::Sold, "sold");
        shelf.slotId = sold["id"];
        if (auto s = UIHelper::skeletonOf(shelf.panel)) {
          s->setAttachment("resource_icon", inCatalogue(sold["item"]) ? Item::record(sold["item"].asString())["texture"] : Value(EMPTY_PICTURE));
          s->setString("RESOURCE_AMOUNT", "x" + kelmora::formatNumber(numberOf(sold["count"])));
          s->setString("CREDIT_PRICE", kelmora::formatNumber(numberOf(sold["price"])));
        }
      } else {
        _showState(shelf, ITEMDATA::Create, "empty");
      }
    }
    // The first slot not yet owned is the one for sale. With 4 slots that is index 4, which is
    // shelf 5, priced by entry 5 of slot_expansion_price; shelves 6 to 12 stay hidden. With 12
    // slots there is no such shelf.
    if (slots >= 0 && slots + 1 <= SHELVES) {
      Shelf& shelf = _shelves[static_cast<std::size_t>(slots)];
      _showState(shelf, ITEMDATA::Expand, "expandable_gems");
      if (auto s = UIHelper::skeletonOf(shelf.panel))
        s->setString("CREDIT_PRICE", kelmora::formatNumber(numberOf(settings()["slot_expansion_price"][slots + 1])));
    }
  } else if (view == VIEWS::Random) {
    if (!m || m->getRandomShelf().isNil()) return;
    play("random");
    const Value list = m->getRandomShelf()["list"];
    // Counts the shelves used, apart from i, so a skipped entry leaves no gap. These offers ignore
    // any position in the record.
    std::size_t next = 0;
    for (std::size_t i = 1; list.isTable() && i <= list.len(); ++i) {
      const Value offer = list[static_cast<int>(i)];
      if (!offer.isTable()) {
        log->warn("An offer that is no record is not shown:", offer);
        continue;
      }
      // With 15 usable offers the twelfth fills the last shelf, and at i = 13 the log reports 15 -
      // 13 + 1 = 3 left over.
      if (next == _shelves.size()) {
        log->warn("Offers beyond the last shelf are not shown:", list.len() - i + 1);
        break;
      }
      _setShelf(_shelves[next++], offer);
    }
  } else {
    play("friends");
  }
}

// Puts a shelf without an offer into one of the ITEMDATA states. It uses _view unchecked, which
// holds because _setView has tested it before calling.
void MarketplaceHud::_showState(Shelf& shelf, int itemData, const char* animation) {
  shelf.itemData = itemData;
  if (!shelf.panel) return;
  shelf.panel->show(_view->getLayer());
  if (auto s = UIHelper::skeletonOf(shelf.panel)) s->setAnimation(animation, true);
}

// Shows an offer on a shelf. It first writes id, item and count into the record from the server's
// slotid, itemid and amount, because _buyItem reads the offer by the shorter names. itemData stays
// empty, which is how a touch tells an offer from a state.
void MarketplaceHud::_setShelf(Shelf& shelf, const Value& record) {
  record.set("id", record["slotid"]);
  record.set("item", record["itemid"]);
  record.set("count", record["amount"]);
  shelf.offer = record;
  shelf.slotId = record["slotid"];
  if (!shelf.panel) return;
  shelf.panel->show(_view->getLayer());
  auto s = UIHelper::skeletonOf(shelf.panel);
  if (!s) return;
  // A record with a name gets the look for another player's offer, with name and picture blanked;
  // one without gets the plain sale look.
  if (!record["name"].isNil()) {
    s->setAnimation("sale_other", true);
    s->setString("NAME", "");
    s->setAttachment("avatar", Value(EMPTY_PICTURE));
  } else {
    s->setAnimation("sale", true);
  }
  const Value item = record["item"];
  if (!inCatalogue(item)) log->warn("An offer of an item not in the catalogue:", item);
  s->setAttachment("resource_icon", inCatalogue(item) ? Item::record(item.asString())["texture"] : Value(EMPTY_PICTURE));
  s->setString("RESOURCE_AMOUNT", "x" + kelmora::formatNumber(numberOf(record["amount"])));
  s->setString("CREDIT_PRICE", kelmora::formatNumber(numberOf(record["price"])));
}

// --- touches ------------------------------------------------------------------------------------

void MarketplaceHud::_onRefreshTouch() {
  // Tested before the listing is cleared, so an offline player keeps the offers on screen.
  if (_offline()) return;
  refreshRandomItems();
  _setView(VIEWS::Random);
}

void MarketplaceHud::_onShelfTouch(int position) {
  // A copy on purpose: the handlers below can lead to a redraw, and _setView clears the live shelf
  // while its slot id or offer would still be in use.
  const Shelf shelf = getShelf(position);
  if (shelf.itemData == ITEMDATA::Create) {
    _createSale(position);
  } else if (shelf.itemData == ITEMDATA::Expand) {
    _expandStoragePopup();
  } else if (shelf.itemData == ITEMDATA::Sold) {
    _collect(shelf.slotId);
  } else if (!shelf.offer.isNil() && _currentView != VIEWS::You) {
    _buyItem(shelf.offer);
  }
  // An own offer on sale cannot be withdrawn here.
}

void MarketplaceHud::_createSale(int position) {
  if (_offline()) return;
  std::weak_ptr<MarketplaceHud> weak = sharedFrom(this);
  // The spinner starts from the popup's callback and not here, so a popup the player opens does
  // not by itself block the window.
  auto popup = std::make_shared<CreateSalePopup>(Value(position), [weak] {
    if (auto self = weak.lock()) self->_showSpinner();
  });
  if (auto* g = game(); g && g->getPopupController()) g->getPopupController()->push(popup);
}

void MarketplaceHud::_collect(const Value& slotId) {
  if (auto* m = market()) m->claimById(slotId);
  // The claim changes the market in place, and this event brings the redraw that turns the shelf
  // from sold to its new state.
  fireUpdate();
}

void MarketplaceHud::_expandStoragePopup() {
  Market* m = market();
  Player* p = player();
  if (!m || !p) return;
  const int slots = m->getSlots();
  // The same entry _setView puts on the Expand shelf, so the price charged is the price shown.
  const double price = numberOf(settings()["slot_expansion_price"][slots + 1]);
  if (!p->hasSpacecash(price)) {
    _showNotEnoughPopup(price);
    return;
  }
  _setView(VIEWS::You);
  m->addSlot();
  // Read again after addSlot, so the reason text and the analytics label carry the new slot count
  // and not the old one.
  const std::string count = std::to_string(m->getSlots());
  p->deductSpacecash(price, Value("Expand market slot to " + count));
  kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"]["market_expand"],
                                              Value::record({{"label", m->getSlots()}}));
  refreshView();
}

void MarketplaceHud::_showNotEnoughPopup(double amount) { showNotEnoughSpacecash(amount, "buy_spacecash_for_expanding_slot"); }

std::shared_ptr<NotEnoughPopup> MarketplaceHud::showNotEnoughSpacecash(double price, const std::string& reason) {
  Player* p = player();
  // Without a player the whole price counts as missing.
  const double missing = price - (p ? p->getSpacecash() : 0);
  const double rate = settings()["credits_to_spacecash"].asNumber(20);
  // With a price of 500 and 430 in hand, 70 are missing; at a rate of 20 that is 3.5, rounded up
  // to 4 credits. The purchase still adds exactly 70. A rate of zero or less falls back to 20,
  // which also avoids a division by zero.
  const double credits = std::ceil(missing / (rate > 0 ? rate : 20));
  auto popup = std::make_shared<NotEnoughPopup>();
  popup->initialize(
      kelmora::_T("NOT_ENOUGH_MARKET_CREDITS", "Not enough space cash"), 0, credits, kelmora::_T("PURCHASE", "Purchase"),
      false,
      [credits, missing, reason](const std::shared_ptr<NotEnoughPopup>&) {
        // Looked up again at the moment of purchase, because the player seen at opening may no
        // longer be there or may have spent credits since. The amounts stay those the popup
        // showed.
        Player* buyer = player();
        const bool paid = buyer && buyer->hasCredits(credits);
        if (paid) {
          buyer->deductCredits(credits, Value(reason));
          buyer->addSpacecash(missing);
        }
        // Fired whether or not the payment went through. This function is static and knows no
        // window, so the event is its way to have one redrawn.
        fireUpdate();
        return paid;
      },
      [](const std::shared_ptr<NotEnoughPopup>&) { fireUpdate(); }, Value(), "state_not_enough_resources", true);
  popup->setTopText(text("PURCHASE_MISSING_RESOURCES", "Purchase missing resources for"), text("CREDITS", "credits?"));
  popup->setMissingResourcesText(text("YOU_ARE_MISSING_SPACECASH", "You are missing space cash."));
  popup->createHorizontalScroller();
  popup->createMissingMaterialElement("spacecash", missing);
  popup->show();
  return popup;
}

void MarketplaceHud::_buyItem(const Value& offer) {
  // The record's item was set by _setShelf. This test precedes the offline one, so an unknown item
  // brings up no popup.
  if (!inCatalogue(offer["item"])) {
    log->warn("Refusing to buy an offer of an item not in the catalogue:", offer["item"]);
    return;
  }
  if (_offline()) return;
  if (auto* m = market()) m->startBuy(offer["id"]);
  // Stays until the next market_update or the timeout, which keeps the player from starting a
  // second buy meanwhile.
  _showSpinner();
}

// --- the spinner --------------------------------------------------------------------------------

bool MarketplaceHud::_offline() const {
  auto* g = game();
  SyncRequests* sync = g ? g->getSyncRequests() : nullptr;
  return sync && sync->showNotConnectedPopup();
}

void MarketplaceHud::_showSpinner() {
  if (!_view || !_spinner) return;
  _spinner->show(_view->getLayer());
  _spinnerShown = true;
  // A second request restarts the wait; otherwise the first timer would hide the spinner too early
  // for it.
  if (_spinnerTimer) _spinnerTimer->cancel();
  std::weak_ptr<MarketplaceHud> weak = sharedFrom(this);
  // A request the server never answers must not lock the window under the spinner.
  _spinnerTimer = kelmora::_::performAfterDelay(SPINNER_TIMEOUT, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Forgotten first, so that _hideSpinner does not cancel the timer whose callback is running.
    self->_spinnerTimer = nullptr;
    log->warn("No marketplace answer within", SPINNER_TIMEOUT, "s, the spinner hides");
    self->_hideSpinner();
  });
}

// May be called at any time, also when no spinner is up: handleEvent does so at every
// market_update.
void MarketplaceHud::_hideSpinner() {
  if (_spinnerTimer) _spinnerTimer->cancel();
  _spinnerTimer = nullptr;
  _spinnerShown = false;
  if (_spinner) _spinner->hide();
}

}  // namespace korvane
