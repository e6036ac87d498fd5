/*
 * Shows what a construction site still needs and turns the shortfall into two offers: buying it
 * for credits, or getting part of one material for a video. Each refresh runs in one direction:
 * missing amounts first, then the price, then the merchant button and the video pick, so the later
 * steps read members the earlier ones wrote. show() attaches the touch handlers, and these lead to
 * _onBuyPressed and _onWatchPressed, which check the offer again before acting. The site is looked
 * up afresh in each method because it can disappear or be replaced while the popup lives, and
 * callbacks hold the popup weakly for the same reason.
 */
#include "game/ui/hud/buildings/PopupFoundation.h"

#include <cmath>
#include <cstdio>

#include "game/colony/buildings/Foundation.h"
#include "game/core/AdsController.h"
#include "game/core/GameWorld.h"
#include "game/core/Merchant.h"
#include "game/core/Player.h"
#include "game/core/items/Item.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/Slot.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/hud/shop/ShopController.h"
#include "game/ui/popups/NotEnoughPopup.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/List.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

namespace {

kelmora::LoggerHandle log("korvane.ui.hud.buildings.PopupFoundation");

constexpr std::array<double, 2> THUMBNAIL{-560, 330};

// Passes a null panel through as a null skeleton, so callers need just one test before they draw.
std::shared_ptr<kelmora::spine::SpineObject> skeleton(const PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// Read from the configuration on each call, not cached, so the offers follow the values in force
// at that moment.
Value tapjoy() { return kelmora::config()["tapjoy"]; }
Value placement() { return tapjoy()["placements"]["missing_resource_name"]; }

Value asTable(const PopupFoundation::Amounts& amounts) {
  Value t = Value::table();
  for (const auto& [type, count] : amounts) t.set(type, count);
  return t;
}

// Any link of the chain from world to shop may be absent, and each missing one ends in null, so
// callers must test the result.
std::shared_ptr<ShopController> shop() {
  if (!GameWorld::exists()) return nullptr;
  const auto& hud = GameWorld::instance().getHudController();
  const auto& bottom = hud ? hud->getMainBottomHud() : nullptr;
  const auto& menu = bottom ? bottom->getBuildMenuController() : nullptr;
  return menu ? menu->getShopController() : nullptr;
}

// Returns a borrowed pointer that does not keep the menu alive; use it at once and do not store
// it.
BuildMenuController* buildMenu() {
  if (!GameWorld::exists()) return nullptr;
  const auto& hud = GameWorld::instance().getHudController();
  const auto& bottom = hud ? hud->getMainBottomHud() : nullptr;
  return bottom ? bottom->getBuildMenuController().get() : nullptr;
}

// Brings a panel to the wanted state and leaves it alone if it is there already, so it can be
// called on every refresh. A panel is shown only while its parent view is showing, because it
// borrows the view's layer; a request made earlier is dropped, not remembered. Hiding has no such
// condition.
void showPanel(const PanelPtr& panel, const PanelPtr& view, bool shown) {
  if (!panel) return;
  if (shown && !panel->isShowing() && view && view->isShowing()) panel->show(view->getLayer());
  if (!shown && panel->isShowing()) panel->hide();
}

}  // namespace

// Null when the building is gone or is no longer a foundation, so each caller tests it. Do not
// keep the result across a call that can finish the site.
std::shared_ptr<colony::Foundation> PopupFoundation::site() const { return buildingAs<colony::Foundation>(); }

// The trigger's name comes from the configuration, with a built-in default. Without a world or a
// player the offers count as locked.
bool PopupFoundation::offersUnlocked() {
  if (!GameWorld::exists() || !GameWorld::instance().getPlayer()) return false;
  const std::string trigger = tapjoy()["fill_in_missing_resources_after_trigger"].asString("merchant_was_presented");
  return GameWorld::instance().getPlayer()->getPermanentTrigger(trigger).truthy();
}

// Zero when there is no world or no merchant.
double PopupFoundation::merchantPrice(const Amounts& materials) {
  const auto& merchant = GameWorld::exists() ? GameWorld::instance().getMerchant() : nullptr;
  return merchant ? merchant->getPriceForItems(asTable(materials)) : 0;
}

// The loop ends even if one piece is over the limit, since halving 1 gives 0. With a limit of 2
// and a price of half a credit apiece, 12 missing cost 6, 6 cost 3 and 3 cost 1.5, so the result
// is 3. A negative shortfall counts as 0, and the price handed back belongs to the reduced amount.
int PopupFoundation::videoAmount(const std::string& itemType, int missing, double limit, double* price) {
  int amount = std::max(0, missing);
  double p = merchantPrice({{itemType, amount}});
  while (p > limit && amount > 0) {
    amount /= 2;
    p = merchantPrice({{itemType, amount}});
  }
  if (price) *price = p;
  return amount;
}

// Builds the panel tree and leaves the changing texts empty. The ids are what the later find calls
// look up, and the tag names are what _setText and setString write to, so rename them on both
// sides together.
PanelPtr PopupFoundation::_createLayout() {
  Value tags = Value::record({{"POPUP_BIG_TITLE", tag()},
                              {"PRODUCTION_DESCRIPTION", tag()},
                              {"CURRENT_STOCKS", tag(format("POPUP_INFO_STORAGE_CURRENT_STOCKS", "Current stocks"))},
                              {"BOTTOM_TIP_CENTER", tag()},
                              {"BOTTOM_STORAGE_CAPACITY", tag()},
                              {"BOTTOM_TIP_RIGHT", tag()},
                              {"SPECIALISTS", tag()},
                              {"POPUP_SLOT_DISPLAY_TITLE", tag()},
                              {"POPUP_SLOT_DISPLAY_CURRENT_STOCKS", tag()}});
  Value main = Value::record(
      {{"id", "main_popup"},
       {"size", NUI::ScreenSize()},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{"cancel", region("cancel")}})}})}});
  Value merchantTags = Value::record(
      {{"WATCH_AD", tag(format("MERCHANT_MY_FRIEND_TEXT_MISSING_RESOURCES",
                               "You can buy missing resources and we will instantly bring them"))},
       {"COST", tag()}});
  // Declares RESOURCE_1 to RESOURCE_6, the same one-based names that _updateMerchant fills or
  // blanks.
  for (int i = 1; i <= MERCHANT_SLOTS; ++i) merchantTags.set("RESOURCE_" + std::to_string(i), tag());
  Value merchant = Value::record(
      {{"id", "merchant_button"},
       {"size", Value::list({640, 320})},
       {"pos", Value::list({380, -230})},
       {"priority", 20},
       {"spine", Value::record({{"file", MERCHANT_SKELETON},
                                {"tags", merchantTags},
                                {"touch", Value::record({{"buy_click", region("buy_click")}})}})}});
  Value watch = Value::record(
      {{"id", "watch_button"},
       {"size", Value::list({240, 83})},
       {"pos", Value::list({170, -70})},
       {"priority", 22},
       {"spine", Value::record({{"file", WATCH_SKELETON},
                                {"scale", 0.75},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", Value::record({{"CONFIRM", tag(format("WATCH_AD", "Watch"))}})},
                                {"touch", Value::record({{"green_button", region("green_button")}})}})}});
  Value icon = Value::record(
      {{"id", "video_icon_slot"},
       {"size", Value::list({72, 72})},
       {"pos", Value::list({150, 40})},
       {"priority", 22},
       {"spine", Value::record({{"file", VIDEO_ICON_SKELETON},
                                {"scale", 0.55},
                                {"skin", "background_off"},
                                {"tags", Value::record({{"NUMBER", tag()}})}})}});
  // The watch button and the video icon are children of this panel, which is the one
  // _updateVideoAdState switches on and off.
  Value ads = Value::record(
      {{"id", "ads"},
       {"size", Value::list({640, 260})},
       {"pos", Value::list({-380, -230})},
       {"priority", 20},
       {"spine", Value::record({{"file", ADS_SKELETON},
                                {"tags", Value::record({{"MY_FRIEND", tag(format("WATCH_ADD_EXPLAIN_MISSING",
                                                                                 "You can watch a video\nto get        \xCB\x99"))}})}})},
       {"children", Value::list({watch, icon})}});
  // Eight columns with no limit on rows: a ninth material starts a second row.
  Value grid = Value::record({{"id", "items_list"},
                              {"type", "Grid"},
                              {"columns", COLUMNS},
                              {"rows", kelmora::nui::Grid::InfiniteRows},
                              {"flow", NUI::Flow::DownRight},
                              {"priority", 10},
                              {"align", NUI::Align::TopLeft}});
  Value items = Value::record({{"id", "items_list_container"},
                               {"size", Value::list({1300, 330})},
                               {"pos", Value::list({0, 60})},
                               {"priority", 10},
                               {"touchable", false},
                               {"children", Value::list({grid})}});
  return NUI::create(Value::record({{"scaler", NUI::Scaler::Popups},
                                    {"size", NUI::ScreenSize()},
                                    {"children", Value::list({main, items, merchant, ads, UIHelper::underlayer()})}}));
}

PanelPtr PopupFoundation::getAdsPanel() const { return _view ? _view->find(Value("ads")).first : nullptr; }

bool PopupFoundation::isVideoPanelShowing() const {
  auto ads = getAdsPanel();
  return ads && ads->isShowing();
}

// Reads the amount stored under the picked type, or 0 while nothing is picked.
int PopupFoundation::getVideoAmount() const { return _videoResource ? _videoRes[*_videoResource].asInt(0) : 0; }

// The two panels are looked up before the early returns, since the refresh and the offers need
// them even when no material list is built.
void PopupFoundation::_setupData() {
  _merchantButton = _view->find(Value("merchant_button")).first;
  _videoIcon = _view->find(Value("video_icon_slot")).first;
  auto foundation = site();
  if (!foundation) return;
  _siteName = foundation->getName();
  _title = _siteName;
  // A site under construction gets no material list, and its description is left to _updateData
  // because the percentage in it changes.
  if (foundation->isConstructing()) return;
  _description = format("FOUNDATION_INFO_POPUP_CONTENT_FOUNDATION",
                        "This is a construction site for ${name}, it is waiting for materials to be delivered.",
                        Value::record({{"name", _siteName}}));
  auto list = _view->find(Value("items_list")).first;
  // A type without a slot is listed with 0 delivered. The maximum is stored with the entry, next
  // to the panel that displays it.
  for (const auto& [type, slot] : foundation->getSlots()) {
    const double max = foundation->getMaxItemsPerType(type);
    auto item = _createProgressResourceItem(type, slot ? slot->getNumExistingContent() : 0, ITEM_SCALE, max);
    if (list) list->add(item);
    _items.push_back({item, max, type});
  }
}

// Rebuilds the map from nothing, and clears it before looking for the site, so a vanished site
// leaves no old shortfall on offer. Every step that prices or displays the offers reads this map,
// so call this first whenever places may have changed.
void PopupFoundation::_generateMissingAmounts() {
  _missingAmounts.clear();
  auto foundation = site();
  if (!foundation) return;
  for (const auto& [type, slot] : foundation->getSlots()) {
    // Special and collectable materials still appear in the item list, but stay out of the price,
    // the merchant button and the video pick.
    const Value category = Item::record(type)["category"];
    if (category == Value("special") || category == Value("collectable")) continue;
    // What workers carry here already is not missing.
    const int missing = foundation->getMaxItemsPerType(type) - (slot ? slot->getNumOccupiedSlots() : 0);
    // If 10 are needed and 6 places are occupied, 4 of them by delivered items and 2 by items on
    // their way, 4 are missing. Types with nothing missing get no entry, so each count in the map
    // is positive and an empty map means there is nothing to sell.
    if (missing > 0) _missingAmounts[type] = missing;
  }
}

// Writes the stored price and amounts onto the button without computing either. It hides the
// button when nothing is missing, but it does not show it; that decision belongs to _updateData.
void PopupFoundation::_updateMerchant() {
  auto s = skeleton(_merchantButton);
  if (_missingAmounts.empty()) {
    showPanel(_merchantButton, _view, false);
    _showingMerchantButton = false;
    return;
  }
  if (!s) return;
  s->setString("COST", Value(IconUtil::countText(_finalMerchantPrice.value_or(0))));
  // The animation is chosen by the number of different materials, not of pieces: 5 of one and 2 of
  // another play buy_2.
  s->setAnimation("buy_" + std::to_string(_missingAmounts.size()), true, 1);
  int i = 0;
  for (const auto& [type, count] : _missingAmounts) {
    // The button has six places; further materials are not drawn, though the price still includes
    // them.
    if (++i > MERCHANT_SLOTS) break;
    s->setString("RESOURCE_" + std::to_string(i), Value(IconUtil::countText(count)));
    const Value texture = Item::record(type)["texture"];
    if (texture.isString()) s->setAttachment("resource_icon_" + std::to_string(i), texture);
  }
  // Blanks the places left over, so that a shorter list does not keep texts of a longer one. After
  // two materials i is 2, and RESOURCE_3 to RESOURCE_6 are emptied.
  for (; i < MERCHANT_SLOTS; ++i) s->setString("RESOURCE_" + std::to_string(i + 1), Value(""));
}

// Chooses the material for the video and works out how much of it to offer. Returns false, with
// the pick cleared, when nothing is missing.
bool PopupFoundation::_updateVideoAd() {
  if (_missingAmounts.empty()) {
    _videoResource.reset();
    _videoRes = Value();
    return false;
  }
  // An earlier pick stays while its material is still missing; otherwise the offer would jump to
  // another material at each refresh.
  if (!_videoResource || !_missingAmounts.count(*_videoResource)) {
    Value types = Value::table();
    for (const auto& [type, count] : _missingAmounts) types.append(type);
    _videoResource = kelmora::_::pickRandom(types).value.asString(_missingAmounts.begin()->first);
  }
  const std::string& type = *_videoResource;
  // The picked type is known to be in the map here, so the lookup adds no entry. The amount is
  // computed again each time and shrinks as deliveries arrive.
  const int amount = videoAmount(type, _missingAmounts[type], tapjoy()["missing_resource_credits"].asNumber(2), &_videoPrice);
  _videoRes = Value::record({{type, amount}});
  if (auto s = skeleton(_videoIcon)) {
    const Value texture = Item::record(type)["texture"];
    if (texture.isString()) {
      s->setAttachment("resource_icon", texture);
      s->setAttachment("resource_icon_shadow", texture);
    }
    s->setString("NUMBER", Value(IconUtil::countText(amount)));
  }
  return true;
}

// Decides from the missing amounts as last generated, so refresh those first. The panel needs a
// site still waiting for materials, something missing and an ad ready to play.
bool PopupFoundation::_updateVideoAdState() {
  auto foundation = site();
  const auto& ads = GameWorld::exists() ? GameWorld::instance().getAdsController() : nullptr;
  const bool shown = foundation && !foundation->isConstructing() && !_missingAmounts.empty() && ads &&
                     ads->isAdAvailable(placement());
  showPanel(getAdsPanel(), _view, shown);
  return shown;
}

// Does nothing while the view is hidden, which leaves the amounts, the price and the button flag
// as they were. For the video it refreshes the content but not the visibility, which is up to
// _updateVideoAdState.
void PopupFoundation::_updateData() {
  if (!_viewShowing()) return;
  auto foundation = site();
  if (!foundation) return;
  _setText("POPUP_BIG_TITLE", _title);
  const bool constructing = foundation->isConstructing();
  // Construction can begin while the popup is open, so the branch is chosen on each refresh and
  // not fixed at setup.
  if (constructing) {
    char percent[16];
    // The cast drops the fraction, so 99.9 reads 99 and the text does not announce 100 early.
    // One-digit values are padded with a space.
    std::snprintf(percent, sizeof percent, "%2d", static_cast<int>(foundation->getConstructionPercentage()));
    _setText("PRODUCTION_DESCRIPTION",
             format("FOUNDATION_INFO_POPUP_CONTENT_CONSTRUCTING",
                    "This is a construction site for ${name}, construction is in progress: ${progress}%",
                    Value::record({{"name", _siteName}, {"progress", std::string(percent)}})));
    auto list = _view->find(Value("items_list")).first;
    // Takes each item out of the grid before destroying it. The entries are cleared afterwards, so
    // later refreshes find an empty list and do not destroy anything twice.
    for (auto& entry : _items) {
      if (!entry.item) continue;
      if (list) list->remove(entry.item);
      entry.item->destroy();
    }
    _items.clear();
    _setText("CURRENT_STOCKS", "");
  } else {
    _setText("PRODUCTION_DESCRIPTION", _description);
    _updateProgressItems(_items, foundation->getSlots());
  }
  _setText("BOTTOM_TIP_CENTER", _tip);
  // The order matters from here on: the price is computed from the new amounts, and the button
  // text from both.
  _generateMissingAmounts();
  // The price is left untouched during construction or when nothing is missing; it then holds its
  // last value, and the button that shows it is hidden below.
  if (!constructing && !_missingAmounts.empty()) _finalMerchantPrice = merchantPrice(_missingAmounts);
  _updateMerchant();
  _updateVideoAd();
  int total = 0;
  for (const auto& [type, count] : _missingAmounts) total += count;
  // This flag is also what _onBuyPressed trusts, so the panel and the flag are set from the same
  // value.
  const bool wanted = !constructing && total > 0 && offersUnlocked();
  showPanel(_merchantButton, _view, wanted);
  _showingMerchantButton = wanted;
}

// Connects the two buttons to the popup. The handlers live in panels that the popup itself holds,
// so a strong reference in them would form a cycle and keep the popup alive.
void PopupFoundation::_attachOffers() {
  std::weak_ptr<PopupFoundation> weak =
      std::static_pointer_cast<PopupFoundation>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  auto watch = _view->find(Value("watch_button")).first;
  if (auto s = watch ? watch->getSpine() : nullptr) {
    // A second show (back from the shop) must not carry the action twice.
    s->clearTouch("green_button", Value(), Value());
    s->onTouch("green_button", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->_onWatchPressed();
      return Value(true);
    });
  }
  if (auto s = _merchantButton ? _merchantButton->getSpine() : nullptr) {
    // Cleared first for the same reason as above: two handlers would run the purchase twice for
    // one touch.
    s->clearTouch("buy_click", Value(), Value());
    s->onTouch("buy_click", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->_onBuyPressed();
      return Value(true);
    });
  }
}

// The base call comes first because showPanel ignores requests until the view is showing.
void PopupFoundation::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& args) {
  InfoPopup::show(layer, args);
  _showing = true;
  auto foundation = site();
  if (!foundation) return;
  _attachBuildingIcon(ICON_DEPTH, {400, 350}, 4, THUMBNAIL);
  if (!foundation->isConstructing()) {
    std::weak_ptr<PopupFoundation> weak =
        std::static_pointer_cast<PopupFoundation>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
    // The callback may run after the popup or the site has gone, so it looks up both again before
    // it updates the counts.
    _showProgressItems(_items, [weak] {
      auto self = weak.lock();
      auto f = self ? self->site() : nullptr;
      if (f) self->_updateProgressItems(self->_items, f->getSlots());
    });
  }
  // Handlers are attached just when the offers are unlocked. The trigger is tested on each show,
  // so a popup opened again after it was earned gets them.
  if (offersUnlocked()) {
    _updateVideoAdState();
    _updateMerchant();
    _attachOffers();
  } else {
    // _updateVideoAdState reads the missing amounts, so they are generated here even though the
    // merchant's button stays hidden.
    _generateMissingAmounts();
    showPanel(_merchantButton, _view, false);
    _showingMerchantButton = false;
    _updateVideoAdState();
  }
}

void PopupFoundation::hide() {
  InfoPopup::hide();
  _showing = false;
}

// Checks the trigger and the panel again, since either may have changed after the handler was
// attached.
void PopupFoundation::_onWatchPressed() {
  if (!offersUnlocked() || !isVideoPanelShowing()) return;
  const auto& ads = GameWorld::exists() ? GameWorld::instance().getAdsController() : nullptr;
  if (!ads) return;
  std::weak_ptr<PopupFoundation> weak =
      std::static_pointer_cast<PopupFoundation>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  // The request outlives this call, so its callback holds the popup weakly; if the popup is gone
  // by then, nothing follows.
  ads->requestAd(placement(), [weak] {
    if (auto self = weak.lock()) self->_onVideoClosed();
  });
}

// Records the reward on the player and does not place items itself. Without a site or a player it
// ends before anything is recorded.
void PopupFoundation::_onVideoClosed() {
  // Makes sure a material is picked before the reward below dereferences it. If none can be
  // picked, nothing is missing and no reward is recorded.
  if (!_videoResource) {
    _generateMissingAmounts();
    if (!_updateVideoAd()) {
      log->info("no missing resources, didn't update adds");
      return;
    }
  }
  auto foundation = site();
  const auto& player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
  if (!foundation || !player) return;
  // The reward names the site by its cell, where the player's hand-over finds it again.
  const auto at = foundation->getCellPos();
  // The action and the reward must both be set before handleTapjoy, which takes no arguments and
  // so can get them only from the player.
  player->setTapjoyAction(Value("missing_resources"));
  player->setTapjoyReward(Value::record({{"resource", *_videoResource},
                                         {"amount", getVideoAmount()},
                                         {"buildingPos", Value::record({{"x", at.x}, {"y", at.y}})}}));
  const auto& ads = GameWorld::instance().getAdsController();
  if (ads && ads->isProviderSupersonic()) player->handleTapjoy();
  // Generated again first, so that the panel is judged by the amounts after any hand-over.
  _generateMissingAmounts();
  _updateVideoAdState();
}

// Refreshes before buying, so that the player pays for what is missing now and not for what was
// missing at the last redraw. If the refresh withdraws the offer, for example because construction
// has begun, the touch does nothing.
void PopupFoundation::_onBuyPressed() {
  if (!offersUnlocked()) return;
  _updateData();
  if (!_showingMerchantButton) return;
  _fillSlotsForCredits();
}

// Works in three stages: reserve every place, put an item in each, then charge. Price and amounts
// are those of the last _updateData, so callers refresh first. If the credits do not suffice,
// nothing is reserved and a dialog offers the way to the shop.
void PopupFoundation::_fillSlotsForCredits() {
  auto foundation = site();
  const auto& player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
  if (!foundation || !player) return;
  // Copied before any item is placed, so that the sum tested, the sum deducted and the sum
  // reported to the merchant are the same even if a refresh changes the member.
  const double price = _finalMerchantPrice.value_or(0);
  if (player->hasCredits(price)) {
    if (const auto& queue = GameWorld::instance().getMainTaskQueue()) queue->clearTasksForBuildingMerchant(foundation);
    // Every place first: a site that refuses one gets nothing and the player pays nothing, so
    // no new item is made that no place holds.
    std::vector<std::pair<SlotPtr, std::string>> reserved;
    bool refused = false;
    // Takes one reservation per piece: 3 of one material and 2 of another give 5 entries. The
    // first refusal leaves both loops.
    for (const auto& [type, count] : _missingAmounts) {
      for (int i = 0; i < count && !refused; ++i) {
        auto slot = foundation->reserveInputSlot(type);
        if (!slot) {
          refused = true;
          break;
        }
        reserved.emplace_back(slot, type);
      }
      if (refused) break;
    }
    // Gives back each place taken so far; otherwise they would stay blocked for items that are not
    // coming.
    if (refused) {
      for (const auto& [slot, type] : reserved) slot->cancelPlacingReservation();
      log->warn("The site refused a place for the merchant's items; nothing is bought");
      _generateMissingAmounts();
      _updateVideoAdState();
      return;
    }
    ItemFactory factory;
    // Walks the local list of reservations, not the missing amounts, which change as places fill.
    // The site is looked up again for each piece, and no item is created when it is gone.
    for (const auto& [slot, type] : reserved) {
      // The last placement may start the construction, which may replace the site.
      if (auto f = site()) f->placeItem(slot, factory.create(type));
    }
    // Charged once for the whole purchase, after the placements.
    player->deductCredits(price, Value("merchant_building_fill"));
    if (const auto& merchant = GameWorld::instance().getMerchant()) merchant->spentCredits(price);
    _generateMissingAmounts();
    _updateVideoAdState();
    return;
  }
  // The dialog can outlast this popup, so its callback does not keep the popup alive.
  std::weak_ptr<PopupFoundation> weak =
      std::static_pointer_cast<PopupFoundation>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  auto popup = std::make_shared<NotEnoughPopup>();
  popup->initialize(
      kelmora::_T("NOT_ENOUGH_CREDITS_FOR_MERCHANT_FILL", "Not enough Credits for buying items form merchant"), 0, 0,
      kelmora::_T("GET_MORE", "Get more"), false,
      [weak](const std::shared_ptr<NotEnoughPopup>&) {
        if (auto self = weak.lock()) self->_onGetMore();
        return true;
      },
      {}, {}, "state_not_enough_credits");
  _generateMissingAmounts();
  _updateMerchant();
  // Kept weakly, so this member does not prolong the dialog's life; getNotEnoughPopup returns null
  // once the dialog is gone.
  _notEnough = popup;
  popup->show();
}

// Swaps this popup for the shop and arranges the way back. The strong reference in self keeps the
// popup alive until the method ends, whatever the removal from the windows releases.
void PopupFoundation::_onGetMore() {
  auto self = std::static_pointer_cast<PopupFoundation>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  auto shopController = shop();
  if (shopController) {
    std::weak_ptr<PopupFoundation> weak = self;
    std::weak_ptr<ShopController> weakShop = shopController;
    // Set before the shop opens, so that closing it finds the callback in place. It pushes this
    // popup back if it still exists, then clears itself, so later visits to the shop do not bring
    // the popup up again.
    shopController->setOnCloseCallback([weak, weakShop] {
      auto popup = weak.lock();
      if (popup && GameWorld::exists()) {
        if (const auto& windows = GameWorld::instance().getWindowController()) windows->push(popup);
      }
      if (auto s = weakShop.lock()) s->setOnCloseCallback({});
    });
  }
  if (const auto& windows = GameWorld::instance().getWindowController()) windows->remove(self);
  // The tab is chosen before the menu rolls out, and switching is locked afterwards, so the player
  // arrives at the credit offers and stays there.
  if (shopController) shopController->setLastSavedTab(Value("inapps"));
  if (auto* menu = buildMenu()) menu->rolloutAppear();
  if (shopController) shopController->setCanSwitchTabs(false);
}

}  // namespace korvane
