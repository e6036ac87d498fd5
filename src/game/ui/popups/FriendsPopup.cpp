/*
 * Lists the player's friends and lets the player send them gifts, claim theirs and invite more.
 * Showing the popup starts a chain: a friends refresh leads to a request for notifications, and
 * their arrival fills _list, which the popup shares with its adapter. A click in a cell stores
 * _selectedFriend, and the gift steps that follow, through the item picker or the claim chest,
 * read the friend from there. A finished send or claim clears it, which also stops late callbacks
 * from acting twice. Callbacks hold the popup weakly, so they do nothing once it is gone.
 */
#include "game/ui/popups/FriendsPopup.h"

#include <algorithm>
#include <cmath>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/core/UiHooks.h"
#include "game/core/items/Item.h"
#include "game/core/player/FriendManager.h"
#include "game/core/player/KorvaneSocialController.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/ResourcePanel.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/notifications/SpinnerNotification.h"
#include "game/ui/popups/ChestClaimPopup.h"
#include "game/ui/popups/adapters/FriendsPopupAdapter.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

namespace {

kelmora::LoggerHandle flog("korvane.ui.popups.FriendsPopup");

constexpr const char* FACEBOOK = "fb";
constexpr const char* INVITE = "invite";
constexpr const char* NEW_PLAYERS = "new_players";
constexpr const char* NO_FRIENDS = "no_friends";
constexpr const char* SOCIAL_LOGIN = "social_login";

// Null for a null panel, so a lookup that found nothing can be passed straight in.
std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// A borrowed pointer, null without a world or player. It is looked up anew at each use instead of
// being kept, and the callers test it.
FriendManager* friends() {
  if (!GameWorld::exists() || !GameWorld::instance().getPlayer()) return nullptr;
  return GameWorld::instance().getPlayer()->getFriendManager().get();
}

KorvaneSocialController* social() {
  return GameWorld::exists() ? GameWorld::instance().getSocialController().get() : nullptr;
}

SyncRequests* sync() { return GameWorld::exists() ? GameWorld::instance().getSyncRequests() : nullptr; }

bool facebookLoggedIn() {
  auto* sc = social();
  return sc && sc->isLoggedIn(FACEBOOK);
}

double gameTime() { return GameWorld::exists() ? GameWorld::instance().getTime() : 0; }

Value tag(const Value& text) { return Value::record({{"string", text}}); }

// The key picks an entry of the analytics config, which says what is sent; the extra values, such
// as the item's label, go along with it.
void analytics(const char* key, const Value& extra) {
  kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"][key], extra);
}

}  // namespace

// Item categories that cannot be gifts. The same list filters the item picker, the sending and the
// incoming gifts, so a category added here is refused in all three.
const std::vector<std::string>& FriendsPopup::IGNORE_LIST() {
  static const std::vector<std::string> list{"special", "global", "collectable", "transport"};
  return list;
}

// An item type without a record is refused, which also stops made-up names in a gift from another
// player.
bool FriendsPopup::isGiftable(const std::string& itemType) {
  const Value record = Item::record(itemType);
  if (!record.isTable()) return false;
  const std::string category = record["category"].asString("");
  const auto& ignore = IGNORE_LIST();
  return std::find(ignore.begin(), ignore.end(), category) == ignore.end();
}

// The one gate for gift payloads: exactly one entry, keyed by a giftable item type, with a whole
// count from 1 to GIFT_SIZE. Counts of 0 or 1.5 and a payload with two items all give nullopt. The
// chest's contents and the final grant go through it too, so a payload that fails here never
// becomes materials.
std::optional<std::pair<std::string, int>> FriendsPopup::acceptedGift(const Value& payload) {
  if (!payload.isTable() || payload.tablePtr()->count() != 1) return std::nullopt;
  std::optional<std::pair<std::string, int>> out;
  payload.tablePtr()->forEach([&](const Value& key, const Value& count) {
    if (!key.isString() || !count.isNumber()) return;
    // The checks come before the cast to int below, which is then exact and within range.
    const double n = count.asNumber();
    if (!std::isfinite(n) || n != std::floor(n) || n < 1 || n > GIFT_SIZE) return;
    if (!isGiftable(key.asString())) return;
    out = std::make_pair(key.asString(), int(n));
  });
  return out;
}

// Built in two steps because initialize() needs a shared pointer to the popup, which does not
// exist while the constructor runs.
std::shared_ptr<FriendsPopup> FriendsPopup::create() {
  auto popup = std::make_shared<FriendsPopup>();
  popup->initialize();
  return popup;
}

FriendsPopup::FriendsPopup() : Popup(OwnLayout{}) {}

// The handler is removed by plain pointer, since no shared pointer to the object can be had during
// destruction.
FriendsPopup::~FriendsPopup() {
  kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
  if (_resourcePanel) _resourcePanel->hidePanelView();
}

// The adapter must exist before _createLayout(), which puts it into the list view's description.
// The view must exist before _inner and _listView can refer to it.
void FriendsPopup::initialize() {
  _spinner = std::make_shared<SpinnerNotification>(nullptr, SPINNER_SECONDS);
  _spinner->setTouchBlock(true);
  _adapter = std::make_shared<FriendsPopupAdapter>();
  // The adapter gets the popup's own _list. Changes made to the list here reach it without a copy,
  // but _reportChange() has to announce them.
  _adapter->initialize(std::static_pointer_cast<FriendsPopup>(sharedFrom(this)), _list);
  _createLayout();
  _inner.container = _view;
  if (_view) _listView = _view->find(Value("listview")).first;
}

void FriendsPopup::_createLayout() {
  const Value tags = Value::record(
      {{"POPUP_BIG_TITLE", tag(kelmora::_T("POPUP_JUMP_DRIVE_TITTLE", "Jump Drive")->get())},
       {"POPUP_DESCRIPTION",
        tag(kelmora::_T("POPUP_JUMP_DRIVE_DESCRIPTION", "You can send your friend a crate using the jump drive. Your friend "
                                                         "will receive 2 crates and send you one crate back!")
                ->get())},
       {"BOTTOM_TIP", tag(kelmora::_T("POPUP_JUMP_DRIVE_TIP",
                                      "Get 1 credit for every friend invited and 5 credits for every friend who starts playing")
                              ->get())}});
  const Value frame = Value::record(
      {{"id", "friends_popup"},
       {"size", NUI::ScreenSize()},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{"cancel", Value::record({{"sound", "click"}})}})}})}});
  const Value listView = Value::record({{"id", "listview"},
                                        {"type", "ListView"},
                                        {"flow", NUI::Flow::Right},
                                        {"align", NUI::Align::Left},
                                        {"adapter", Value(std::static_pointer_cast<kelmora::nui::Adapter>(_adapter))}});
  const Value itemList = Value::record({{"id", "item_list"},
                                        {"type", "Scroll"},
                                        {"direction", NUI::Direction::Horizontal},
                                        {"clipping", true},
                                        {"priority", 2},
                                        {"size", Value::list({1390, 640})},
                                        {"children", Value::list({listView})}});
  _view = NUI::create(Value::record({{"id", "friends_root"},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"flags", NUI::Flags::TouchBlock},
                                     {"children", Value::list({frame, itemList, UIHelper::underlayer()})}}));
  // The close button only asks the popup controller to take the popup off its stack; it does not
  // hide the view itself.
  auto framePanel = _view->find(Value("friends_popup")).first;
  if (auto touches = framePanel ? framePanel->getSpine() : nullptr) {
    std::weak_ptr<FriendsPopup> weak = std::static_pointer_cast<FriendsPopup>(sharedFrom(this));
    touches->onTouch("cancel", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      auto self = weak.lock();
      if (self && GameWorld::exists()) {
        if (const auto& popups = GameWorld::instance().getPopupController()) popups->remove(self);
      }
      return Value(true);
    });
  }
}

PanelPtr FriendsPopup::getFrame() const { return _view ? _view->find(Value("friends_popup")).first : nullptr; }
PanelPtr FriendsPopup::getNoFriendsPanel() const { return _view ? _view->find(Value(NO_FRIENDS)).first : nullptr; }

// Does nothing when the frame or its skeleton is missing.
void FriendsPopup::_playFrame(const char* animation) {
  if (auto s = skeletonOf(getFrame())) s->setAnimation(animation, true, 2);
}

void FriendsPopup::_reportChange() {
  if (_adapter) _adapter->_reportChange();
}

// --- showing ---------------------------------------------------------------------------------

void FriendsPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value&) {
  kelmora::AudioService::instance().playSound("popup_open");
  // Kept for the views that join later: the no-friends panel, the gift picker, notices and the
  // claim chest are shown on this same layer.
  _layer = layer;
  if (_view) _view->show(layer);
  _showing = true;
  // Drops a gift picker that may be open from before, so each showing starts from the list.
  _cancelGifting();
  _adapter->animateShow(false);
  _updateFriendsList();
  auto self = std::static_pointer_cast<FriendsPopup>(sharedFrom(this));
  if (GameWorld::exists()) GameWorld::instance().addUIObject(self);
  // After the refresh: the friend manager's answer from its cache is not heard, the server's is.
  kelmora::Events::instance().addEventHandler(std::static_pointer_cast<kelmora::EventHandler>(self),
                                              {SOCIAL_LOGIN, FriendManager::FRIENDS_REFRESH, FriendManager::NO_FRIENDS,
                                               SyncRequests::RECEIVED_NOTIFICATIONS});
}

void FriendsPopup::hide() {
  // Events stop first, so nothing fired during the teardown below can refill the list.
  kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
  if (GameWorld::exists()) GameWorld::instance().removeUIObject(sharedFrom(this));
  kelmora::AudioService::instance().playSound("popup_close");
  _adapter->animateShow(true);
  if (_spinner) _spinner->hide();
  if (_view) _view->hide();
  _showing = false;
  // The list is emptied before the change is reported, so the adapter finds no friends left to
  // show.
  _list->clear();
  _reportChange();
  _cancelGifting();
  // Hidden, not closed: closing would touch the stack that is taking this popup off.
  if (auto chest = std::dynamic_pointer_cast<ChestClaimPopup>(_chest); chest && chest->isShowing().value_or(false)) chest->hide();
  _chest.reset();
}

// While the claim chest shows, it gets the touch and the popup counts it as taken whatever the
// chest answers, so nothing behind it reacts. A chest no longer showing is let go here, and the
// touch goes on to the view.
bool FriendsPopup::handleTouch(const kelmora::TouchPtr& touch) {
  if (auto chest = std::dynamic_pointer_cast<ChestClaimPopup>(_chest)) {
    if (chest->isShowing().value_or(false)) {
      chest->handleTouch(touch);
      return true;
    }
    _chest.reset();
  }
  return _view && _view->handleTouch(touch);
}

// Runs as one of the world's UI objects between show() and hide(), and has the adapter update just
// the visible cells.
void FriendsPopup::update(double) {
  auto view = std::dynamic_pointer_cast<kelmora::nui::ListView>(getListView());
  if (!view || !_adapter) return;
  const auto [first, last] = view->getRangeOfVisibleIndexes();
  // The range can hold values that are not finite; converting those to int would be undefined.
  if (!std::isfinite(first) || !std::isfinite(last)) return;
  for (int i = int(first); i <= int(last); ++i) {
    if (auto cell = view->getChild(i)) _adapter->updateItem(cell, i);
  }
}

// Drives the loading of the list. FRIENDS_REFRESH with known Facebook friends asks for the
// notifications, and RECEIVED_NOTIFICATIONS then builds the list and ends the spinner. The same
// refresh without such friends falls through to the last branch and shows the no-friends panel. A
// social login starts the whole chain again.
void FriendsPopup::handleEvent(const std::string& event, const kelmora::Args&) {
  bool knowsFacebookFriends = false;
  if (auto* sc = social()) {
    const auto& all = sc->getFriends();
    auto fb = all.find(FACEBOOK);
    // A Facebook entry that is present but empty counts as having no friends.
    knowsFacebookFriends = fb != all.end() && !fb->second.empty();
  }
  if (event == FriendManager::FRIENDS_REFRESH && knowsFacebookFriends) {
    if (auto* requests = sync()) requests->getNotifications();
    _hideNoFriends();
  } else if (event == SyncRequests::RECEIVED_NOTIFICATIONS) {
    _prepareList();
    if (_spinner) _spinner->hide();
  } else if (event == SOCIAL_LOGIN) {
    _updateFriendsList();
  } else if (event == FriendManager::NO_FRIENDS || event == FriendManager::FRIENDS_REFRESH) {
    _showNoFriends();
  }
}

// --- the list --------------------------------------------------------------------------------

Value FriendsPopup::getFriend(const std::string& entry) const {
  auto* fm = friends();
  return fm ? fm->getFriend(entry) : Value();
}

// The spinner queued here is hidden by the answer: in handleEvent() when the notifications arrive,
// or in _showNoFriends().
void FriendsPopup::_updateFriendsList() {
  if (facebookLoggedIn()) {
    if (_spinner) _spinner->queue();
    if (auto* fm = friends()) fm->refreshFriends();
  } else {
    _showNoFriends();
  }
}

// Rebuilds the list from the friend manager, with the special entries in front. Friends 11 and 12
// with one new player give "invite", "new_players", 11, 12.
void FriendsPopup::_prepareList() {
  _list->clear();
  if (auto* fm = friends()) {
    const Value all = fm->getFriends();
    if (all.isTable()) {
      all.tablePtr()->forEach([&](const Value& userId, const Value&) { _list->push_back(userId.toString()); });
    }
    // The special entries are added only when there are friends, so an empty list still means "no
    // friends" to the check below.
    if (!_list->empty()) {
      flog->info("Friends listed:", _list->size());
      _list->insert(_list->begin(), INVITE);
      if (fm->getNewPlayerCount() > 0) _list->insert(_list->begin() + 1, NEW_PLAYERS);
    }
  }
  if (_list->empty()) {
    _showNoFriends();
  } else {
    _playFrame("borders_enabled");
  }
  // While hidden, only the list itself changes and the adapter is not told.
  if (_showing) _reportChange();
}

// Keeps a single no-friends panel and builds it again only when the login state has changed,
// because its text, skin and button action are fixed when it is created.
void FriendsPopup::_showNoFriends() {
  if (_spinner) _spinner->hide();
  const bool loggedIn = facebookLoggedIn();
  if (!_view) return;
  auto existing = getNoFriendsPanel();
  if (!existing) {
    _wasLoggedIn = loggedIn;
    _view->add(_createNoFriends(loggedIn));
    if (_showing) _view->show(_layer);
  } else if (loggedIn != _wasLoggedIn) {
    _wasLoggedIn = loggedIn;
    // Taken out of the view before it is destroyed, so the view never holds a destroyed panel.
    _view->remove(existing);
    existing->destroy();
    _view->add(_createNoFriends(loggedIn));
  }
  _playFrame("borders_disabled");
}

void FriendsPopup::_hideNoFriends() {
  // A panel can be found only inside _view, so _view needs no check of its own here.
  if (auto panel = getNoFriendsPanel()) {
    _view->remove(panel);
    panel->destroy();
  }
}

// One panel for two cases: logged in, the button invites friends; logged out, it starts the
// Facebook login. The login's result comes back as the SOCIAL_LOGIN event.
PanelPtr FriendsPopup::_createNoFriends(bool loggedIn) {
  const Value tags = Value::record(
      {{"CONNECT_TO_FACEBOOK",
        tag(loggedIn ? kelmora::_T("JUMP_DRIVE_INVITE_FRIENDS",
                                   "You don't have any friends yet. Invite someone to start using Jump Drive module!")
                           ->get()
                     : kelmora::_T("JUMP_DRIVE_CONNECT_TO_FACEBOOK", "Connect to Facebook to start using Jump Drive module!")->get())},
       {"BUTTON_INVITE_FRIENDS", tag(kelmora::_T("BUTTON_INVITE_FRIENDS", "Invite Friends")->get())}});
  auto panel = NUI::create(Value::record(
      {{"id", NO_FRIENDS},
       {"priority", 5},
       {"scaler", NUI::Scaler::Popups},
       {"size", Value::list({1360, 480})},
       {"spine", Value::record({{"file", NO_FRIENDS_SKELETON},
                                {"skin", loggedIn ? "invite_friends" : "facebook"},
                                {"tags", tags},
                                {"touch", Value::record({{"button", Value::record({{"sound", "click"}})}})}})}}));
  if (auto touches = panel->getSpine()) {
    std::weak_ptr<FriendsPopup> weak = std::static_pointer_cast<FriendsPopup>(sharedFrom(this));
    // The login state is captured as it was at creation, so the action matches the text and skin
    // shown even if the state changes later.
    touches->onTouch("button", Value(), Value(), [weak, loggedIn](const kelmora::TouchPtr&) {
      auto self = weak.lock();
      if (!self) return Value(true);
      if (loggedIn) {
        self->invite();
      } else if (auto* sc = social()) {
        sc->login(FACEBOOK, true);
      }
      return Value(true);
    });
  }
  return panel;
}

// --- sending ---------------------------------------------------------------------------------

void FriendsPopup::_processButtonClick(const std::string& kind, const std::string& userId) {
  if (kind == FriendsPopupAdapter::ITEM_TYPE::SEND_GIFT) {
    _selectedFriend = userId;
    // An open picker is kept, so a second click does not stack another one on top.
    if (!_itemSelectionPanel) _openItemSelection();
  } else if (kind == FriendsPopupAdapter::ITEM_TYPE::CLAIM_GIFT) {
    _selectedFriend = userId;
    _getGifts(userId);
    _reportChange();
  }
}

void FriendsPopup::_openItemSelection() { _createResourcePanel(); }

void FriendsPopup::_createResourcePanel() {
  if (!_view) return;
  // Converts screen pixels to interface units: a screen 2400 wide with a multiplier of 2 is 1200
  // units, which leaves 400 for the cancel area. Without a positive multiplier the pixels are used
  // as they are, which avoids a division by zero.
  const double ui = kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::UI));
  const auto screen = kelmora::System::instance().getScreenSize();
  const double wide = ui > 0 ? screen.width / ui : screen.width;
  const double high = ui > 0 ? screen.height / ui : screen.height;
  const Value friendRecord = getFriend(_selectedFriend);
  std::string name = FriendsPopupAdapter::shownName(friendRecord["fb"]["uname"]);
  // The friend's record may be missing or hold no name that can be shown.
  if (name.empty()) name = kelmora::_T("FRIEND_POPUP_NAME_FALLBACK", "a friend")->get();
  auto pick = kelmora::_T("POPUP_JUMP_PICK_GIFT", "Pick a gift for ${name}");
  pick->format(Value::record({{"name", name}}));
  // Touching this area cancels the gift. It leaves out 800 units of the width, and on a screen
  // narrower than that its width stops at 0 instead of going negative.
  const Value cancelArea = Value::record({{"id", "cancel_area"},
                                          {"align", NUI::Align::Left},
                                          {"size", Value::list({std::max(0.0, wide - 800), high})}});
  const Value hint = Value::record(
      {{"id", "gift_hint"},
       {"align", NUI::Align::Left},
       {"size", Value::list({std::max(0.0, wide - 800), 300})},
       {"spine", Value::record({{"file", RESOURCES_SKELETON},
                                {"tags", Value::record({{"POPUP_FRIENDS_PICK_GIFT", tag(pick->get())},
                                                        {"POPUP_FRIENDS_TAP", tag(kelmora::_T("POPUP_JUMP_TAP",
                                                                                             "Tap anywhere else to cancel")
                                                                                      ->get())}})}})}});
  _itemSelectionPanel = NUI::create(Value::record({{"id", "gift_selection"},
                                                   {"priority", 100},
                                                   {"scaler", NUI::Scaler::UI},
                                                   {"size", NUI::ScreenSize()},
                                                   {"children", Value::list({cancelArea, hint})}}));
  // The friend's name is another player's text: shown as typed.
  if (auto s = skeletonOf(_itemSelectionPanel->find(Value("gift_hint")).first)) {
    if (auto box = s->getTextbox("POPUP_FRIENDS_PICK_GIFT")) {
      box->setPlain(true);
      box->setString(Value(pick->get()));
    }
  }
  // The popup owns the panel whose handler uses this pointer; a strong one would keep both alive
  // for good.
  std::weak_ptr<FriendsPopup> weak = std::static_pointer_cast<FriendsPopup>(sharedFrom(this));
  if (auto area = _itemSelectionPanel->find(Value("cancel_area")).first) {
    area->onTouch([weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->_cancelGifting();
      return Value(true);
    });
  }
  // The selection panel joins the view before the resource panel is built on it.
  _view->add(_itemSelectionPanel);
  if (_showing) _itemSelectionPanel->show(_layer);
  _resourcePanel = std::make_shared<ResourcePanel>(_itemSelectionPanel);
  // The picker hides the same categories that _sendGift() refuses, so the player is not offered an
  // item that cannot be sent.
  Value ignore = Value::table();
  for (const auto& category : IGNORE_LIST()) ignore.append(category);
  _resourcePanel->showResourcePanel(
      _layer,
      [weak](const std::string& item, const PanelPtr&) {
        if (auto self = weak.lock()) self->_onItemSelectedCallback(item);
      },
      ignore);
}

// Views handed to the popup go into the gift selection, not into the main view; with no selection
// open the call does nothing.
void FriendsPopup::add(const PanelPtr& view) {
  if (_itemSelectionPanel && view) _itemSelectionPanel->add(view);
}

void FriendsPopup::remove(const PanelPtr& view) {
  if (_itemSelectionPanel && view) _itemSelectionPanel->remove(view);
}

// Closes the picker and may be called when none is open, as show() and hide() do. The resource
// panel goes first because it was built on the selection panel destroyed next.
void FriendsPopup::_cancelGifting() {
  if (_resourcePanel) _resourcePanel->hidePanelView();
  _resourcePanel.reset();
  if (_itemSelectionPanel) {
    if (_view) _view->remove(_itemSelectionPanel);
    _itemSelectionPanel->destroy();
  }
  // The empty pointer is what lets the next gift click open a new picker.
  _itemSelectionPanel.reset();
}

// The picker closes only after a gift was really sent. When _sendGift() refuses, for example
// because the player cannot pay, the friend stays selected and another item can be picked.
void FriendsPopup::_onItemSelectedCallback(const std::string& itemType) {
  if (_selectedFriend.empty()) return;
  const Value friendRecord = getFriend(_selectedFriend);
  if (!_sendGift(itemType, friendRecord)) return;
  _selectedFriend.clear();
  _cancelGifting();
  _reportChange();
}

// All checks come before the payment, and the payment before the post, so a refused gift costs
// nothing and an unpaid one is never posted. It returns true only when the gift was paid for and
// handed to the sync requests.
bool FriendsPopup::_sendGift(const std::string& itemType, const Value& friendRecord) {
  // The id may be text or a number; with neither there is no one to address the gift to.
  const Value userId = friendRecord["userid"];
  if (!friendRecord.isTable() || !(userId.isString() || userId.isNumber())) return false;
  if (!isGiftable(itemType)) {
    flog->warn("Not a giftable item type, nothing sent:", itemType);
    return false;
  }
  auto* requests = sync();
  // Offline nothing could be posted: nothing is paid, stamped or told.
  if (!requests || requests->showNotConnectedPopup()) return false;
  auto* economy = EconomyData::current();
  // The player pays GIFT_COST while the friend is sent GIFT_SIZE, so the two amounts can differ.
  if (!economy || !economy->payMaterials(Value::record({{itemType, GIFT_COST}}))) return false;
  requests->postNotification(Value(FriendManager::GIFT_EVENT), userId, Value::record({{itemType, GIFT_SIZE}}));
  // Records the game time of this send in the friend's record.
  friendRecord.set("gift_timestamp", gameTime());
  kelmora::Events::instance().fire(SENT_GIFT_EVENT, kelmora::Args{Value(itemType)});
  analytics("gift_sent", Value::record({{"label", itemType}}));
  return true;
}

// --- claiming --------------------------------------------------------------------------------

void FriendsPopup::_getGifts(const std::string& userId) {
  // Reset first, so a claim that finds nothing cannot dismiss the gift chosen earlier.
  _giftId.clear();
  auto* fm = friends();
  const Value friendRecord = getFriend(userId);
  if (!fm || !friendRecord.isTable()) return;
  const bool dropped = fm->cleanGiftNotifications(friendRecord);
  Value payload;
  const Value gifts = friendRecord["gifts"];
  if (gifts.isTable()) {
    for (const auto& [id, mark] : gifts.tablePtr()->entries()) {
      const std::string giftId = id.toString();
      const Value goods = fm->getGiftFromNotification(giftId);
      // The mark has outlived its notification, so only the mark needs removing.
      if (goods.isNil()) {
        gifts.set(id, Value());
        continue;
      }
      if (!acceptedGift(goods)) {
        // Another player's client wrote it: only a small gift of one real item is taken.
        flog->warn("A gift that is no small gift of one item is dropped:", giftId, goods);
        gifts.set(id, Value());
        // The notification is dismissed as well as the mark, so the refused gift does not return
        // with it.
        fm->dismissNotification(giftId);
        continue;
      }
      _giftId = giftId;
      payload = goods;
      break;
    }
  }
  // The notice appears when gifts were dropped and also when none is left. After its button,
  // _claimChest() opens the chest if a gift was found; with a nil payload it only refreshes the
  // list.
  if (dropped || payload.isNil()) {
    std::weak_ptr<FriendsPopup> weak = std::static_pointer_cast<FriendsPopup>(sharedFrom(this));
    _showNotice("destroyed_gifts", kelmora::_T("DESTROYED_GIFTS_POPUP_TITLE", "Lost items"),
                kelmora::_T("DESTROYED_GIFTS_POPUP_MESSAGE",
                            "Jump drive can store gifts only for 6 hours, all of your gifts were self-destroyed, cause you "
                            "didn't claim them in a time"),
                kelmora::_T("DESTROYED_GIFTS_POPUP_OK", "Okay"), [weak, payload] {
                  if (auto self = weak.lock()) self->_claimChest(payload);
                });
    return;
  }
  _claimChest(payload);
}

// Shows a small one-button popup inside this popup's view instead of on the popup stack.
void FriendsPopup::_showNotice(const std::string& id, kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text,
                               kelmora::LocalizedStringPtr ok, std::function<void()> onOk) {
  std::vector<Popup::Button> buttons{{"ok", Popup::Style::SAND, std::move(ok), [onOk = std::move(onOk)] {
                                        // Calling an empty std::function throws, and invite()
                                        // passes one because its notice needs no action.
                                        if (onOk) onOk();
                                        return false;
                                      }}};
  auto notice = std::make_shared<Popup>(std::move(title), std::move(text), std::move(buttons), false, false, id);
  notice->showOn(_inner);
  if (_showing && notice->getView()) notice->getView()->show(_layer);
}

// One entry per unit: a gift of two crates becomes two records of the same type. A payload that is
// refused gives an empty table.
Value FriendsPopup::_convertGiftsForChestPopup(const Value& payload) {
  Value items = Value::table();
  if (auto gift = acceptedGift(payload)) {
    for (int i = 0; i < gift->second; ++i) items.append(Value::record({{"type", gift->first}}));
  }
  return items;
}

void FriendsPopup::_claimChest(const Value& payload) {
  // Also reached from the notice's button, by which time the selection may have been cleared.
  if (_selectedFriend.empty()) return;
  const auto gift = acceptedGift(payload);
  if (!gift) {
    _reportChange();
    return;
  }
  std::weak_ptr<FriendsPopup> weak = std::static_pointer_cast<FriendsPopup>(sharedFrom(this));
  // The sender's record names the sender and decides whether the send-back switch is offered.
  auto chest = std::make_shared<ChestClaimPopup>(
      Value(GIFT_CHEST), _convertGiftsForChestPopup(payload),
      [weak, payload](const Value&, bool sendBack) {
        // The payload travels with the callback, so what is granted is what the chest showed, even
        // if the friend's record changes in between.
        if (auto self = weak.lock()) self->_onItemsClaimed(payload, sendBack);
      },
      getFriend(_selectedFriend), _view, Value(), false, nullptr);
  // Inside this popup's view: it takes the touches first and goes away with it.
  _chest = chest;
  chest->show(_layer);
}

// Grants the gift, sends one back if asked, then clears the gift's traces. The selection is
// cleared at the end, so a second call returns at once and cannot grant the gift again.
void FriendsPopup::_onItemsClaimed(const Value& payload, bool sendBack) {
  if (_selectedFriend.empty()) return;
  const auto gift = acceptedGift(payload);
  const Value friendRecord = getFriend(_selectedFriend);
  if (gift) {
    if (auto* economy = EconomyData::current()) economy->addMaterials(Value::record({{gift->first, gift->second}}));
    flog->info("Gift claimed from", _selectedFriend + ":", gift->first, "x", gift->second);
    analytics("got_gift", Value::record({{"label", gift->first}, {"value", gift->second}}));
    // Comes after the materials were added, so the gift just received can pay for the one sent
    // back. If the sending is refused, the claim still completes.
    if (sendBack) _sendGift(gift->first, friendRecord);
  }
  if (!_giftId.empty()) {
    // Both the notification and the mark in the friend's record go; either one left behind would
    // still point to a claimed gift.
    if (auto* fm = friends()) fm->dismissNotification(_giftId);
    if (friendRecord["gifts"].isTable()) friendRecord["gifts"].set(_giftId, Value());
  }
  _selectedFriend.clear();
  _giftId.clear();
  _reportChange();
}

// --- invitations -----------------------------------------------------------------------------

void FriendsPopup::invite() {
  auto* sc = social();
  if (!sc) return;
  if (_spinner) _spinner->queue();
  std::weak_ptr<FriendsPopup> weak = std::static_pointer_cast<FriendsPopup>(sharedFrom(this));
  // The answer may come after the popup is gone, so the callback holds it weakly and does nothing
  // then.
  sc->inviteFriends(FACEBOOK, [weak](const Value& ids) {
    auto self = weak.lock();
    if (!self) return;
    if (self->_spinner) self->_spinner->hide();
    // No table or an empty one means that no one was invited, so no notice is shown.
    if (!ids.isTable() || ids.len() == 0) return;
    auto* fm = friends();
    if (!fm) return;
    const int fresh = fm->inviteFriends(ids);
    // The friend manager returns how many of the ids were new to it. For 5 ids with 3 new,
    // duplicates is 2, and at 1 credit per invite the notice names 3 credits.
    const int duplicates = int(ids.len()) - fresh;
    // One credit per invite when the config sets no number.
    const double perInvite = kelmora::config()["credits_per_invite"].asNumber(1);
    kelmora::LocalizedStringPtr text;
    if (duplicates != 0) {
      text = kelmora::_T("FRIENDS_INVITE_POPUP_MESSAGE_WITH_DUBLICATES",
                         "You already invited ${count} friends from the list; you got ${num} credits for the rest.");
      text->format(Value::record({{"count", duplicates}, {"num", fresh * perInvite}}));
    } else {
      text = kelmora::_T("FRIENDS_INVITE_POPUP_MESSAGE", "You got ${credits} credits for ${count} friends invited.");
      text->format(Value::record({{"credits", fresh * perInvite}, {"count", fresh}}));
    }
    self->_showNotice("invite_rewards", kelmora::_T("FRIENDS_INVITE_POPUP_TITLE", "Invite rewards"), text,
                      kelmora::_T("FRIENDS_INVITE_POPUP_OK", "Claim"), {});
  });
}

// The list is rebuilt after the reward because the number of new players decides whether the
// "new_players" entry is still listed.
void FriendsPopup::rewardNewPlayers() {
  if (auto* fm = friends()) fm->rewardInvitedFriends();
  _prepareList();
}

}  // namespace korvane
