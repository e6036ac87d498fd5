/*
 * Builds and refreshes the cells of a horizontal list of friends from entries it shares with the
 * popup. An entry is either a marker, whose text is also its kind, or a key by which the popup
 * looks up a friend record. The kind of a friend cell is worked out afresh from that record and
 * the game clock, and it decides the animation, texts and button. getPanel makes or refills a cell
 * and records its kind by index; updateItem rewrites the texts, compares the kind with the
 * recorded one and reports a difference. The two-argument initialize must come first, since
 * without a list the count is 0 and no entry can be reached.
 */
#include "game/ui/popups/adapters/FriendsPopupAdapter.h"

#include <cmath>
#include <cstdio>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/player/FriendManager.h"
#include "game/core/player/KorvaneSocialController.h"
#include "game/ui/popups/FriendsPopup.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/tools/FormatHelpers.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "platform/core/Utf8.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

namespace {

// A null panel gives a null skeleton, so callers need only test the result.
std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// The gift interval in seconds, read from the config at each call; the fallback of 21600 is six
// hours.
double reloadTime() { return kelmora::config()["misc"]["gift_reload_time"].asNumber(21600); }
// Without a world the time is 0, so a record with a positive stamp then counts as waiting in
// friendKind.
double gameTime() { return GameWorld::exists() ? GameWorld::instance().getTime() : 0; }

// Tests world, player and friend manager in turn; with one of them missing the reward cell reads 0
// credits.
int newPlayerCount() {
  if (!GameWorld::exists() || !GameWorld::instance().getPlayer()) return 0;
  const auto& fm = GameWorld::instance().getPlayer()->getFriendManager();
  return fm ? fm->getNewPlayerCount() : 0;
}

// The tags that _setItemTexts writes. _createCell declares each with an empty text, so a cell has
// them all whichever kind it is built for.
const char* const TEXT_TAGS[] = {"INVITE_MORE_DESCRIPTION", "INVITED_CREDITS", "CREDITS_REWARD", "POPUP_FRIENDS_NAME",
                                 "PEEPS", "RESOURCE", "COUNTDOWN_TIMER", "NEXT_GIFT_IN", "ACCEPTED_YOUR_GIFT"};

bool isMarker(const std::string& kind) {
  return kind == FriendsPopupAdapter::ITEM_TYPE::INVITE || kind == FriendsPopupAdapter::ITEM_TYPE::NEW_PLAYERS;
}

}  // namespace

// The popup is held weakly, so the adapter does not keep it alive; the list is shared, so it stays
// valid even when the popup is gone.
void FriendsPopupAdapter::initialize(const std::shared_ptr<FriendsPopup>& popup, List list) {
  _popup = popup;
  _list = std::move(list);
}

// The order decides: gifts to claim win over a running interval. With a reload of 21600 and a
// stamp of 10000, a time of 20000 gives 10000 and means waiting; at 31600 the difference equals
// the interval, is no longer below it, and a gift can be sent.
std::string FriendsPopupAdapter::friendKind(const Value& friendRecord, double now, double reload) {
  const Value gifts = friendRecord["gifts"];
  if (gifts.isTable() && !gifts.tablePtr()->empty()) return ITEM_TYPE::CLAIM_GIFT;
  const Value stamp = friendRecord["gift_timestamp"];
  // A missing or non-finite stamp means no interval is running. A stamp ahead of the clock gives a
  // negative difference and counts as waiting.
  if (stamp.isNumber() && std::isfinite(stamp.asNumber()) && now - stamp.asNumber() < reload) return ITEM_TYPE::NEXT_GIFT_IN;
  return ITEM_TYPE::SEND_GIFT;
}

// Markers return before the lookup, as they have no record. With the popup gone the record is an
// empty value.
std::string FriendsPopupAdapter::getItemType(const std::string& entry) const {
  if (entry == ITEM_TYPE::INVITE || entry == ITEM_TYPE::NEW_PLAYERS) return entry;
  auto popup = _popup.lock();
  const Value record = popup ? popup->getFriend(entry) : Value();
  return friendKind(record, gameTime(), reloadTime());
}

// The fraction is dropped: 3725.9 becomes 3725 and reads 01:02:05. Hours run from 0 to 23 as on a
// clock, so 86400 reads 00:00:00. NaN and infinity are caught before the cast, because converting
// them to an integer is undefined.
std::string FriendsPopupAdapter::countdown(double seconds) {
  const long long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", (total / 3600) % 24, (total / 60) % 60, total % 60);
  return text;
}

// The limit counts bytes, not characters: 64 bytes hold 64 ASCII letters but only 21 characters of
// three bytes. Anything but a text gives an empty name.
std::string FriendsPopupAdapter::shownName(const Value& name) {
  return name.isString() ? kelmora::shownText(name.asString(), MAX_NAME_BYTES) : std::string();
}

// Indices start at 1, so index 1 reads element 0; outside the list the type is an empty value.
Value FriendsPopupAdapter::getType(int index) {
  if (!_list || index < 1 || index > getCount()) return Value();
  return Value(getItemType((*_list)[std::size_t(index - 1)]));
}

// All kinds share one step, so the type is ignored. Before scaling, a cell of 360 on a step of 335
// overlaps its neighbour by 25.
std::pair<double, double> FriendsPopupAdapter::getSize(const Value&) {
  const double m = kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::Popups));
  return {STEP_WIDTH * m, STEP_HEIGHT * m};
}

PanelPtr FriendsPopupAdapter::_createCell(const std::string& id, const std::string& idle) {
  Value tags = Value::table();
  for (const char* t : TEXT_TAGS) tags.set(t, Value::record({{"string", ""}}));
  Value spine = Value::record({{"file", SKELETON}, {"tags", tags}, {"animations", Value::record({{"show", "appear"}})}});
  // The flag is read when a cell is created, so a later animateShow affects only cells made after
  // it.
  if (_animateOnShow) spine.set("flags", int(kelmora::spine::SpineObject::DefaultShow | kelmora::spine::SpineObject::ShowOnce));
  auto cell = NUI::create(Value::record(
      {{"id", id}, {"scaler", NUI::Scaler::Popups}, {"size", Value::list({CELL_WIDTH, CELL_HEIGHT})}, {"spine", spine}}));
  if (auto s = skeletonOf(cell)) s->setAnimation(idle, true, 1);
  return cell;
}

// A null panel asks for a new cell, any other is refilled. An index outside the list hands the
// given panel back untouched.
PanelPtr FriendsPopupAdapter::getPanel(int index, const PanelPtr& panel) {
  if (!_list || index < 1 || index > getCount()) return panel;
  // A copy, so it stays valid should the shared vector change while the cell is being built.
  const std::string entry = (*_list)[std::size_t(index - 1)];
  const std::string kind = getItemType(entry);
  // Keeps a kind already recorded for this index, so updateItem can still notice that a marker
  // took the place of something else. Friend cells overwrite it further down.
  _itemTypeList.try_emplace(index, kind);
  PanelPtr cell = panel;
  if (isMarker(kind)) {
    // The idle animation and the button's callback are set only on a new marker cell; a reused one
    // keeps those it was made with.
    if (!cell) {
      cell = _createCell(kind, kind == ITEM_TYPE::INVITE ? "invite" : "reward");
      _addCallback(cell, kind, entry);
    }
    updateItem(cell, index);
    if (auto s = skeletonOf(cell)) s->setAnimation("info_hide", true, 2);
    return cell;
  }
  const Value record = _popup.lock() ? _popup.lock()->getFriend(entry) : Value();
  if (!cell) cell = _createCell(std::to_string(index) + "_friend", kind);
  _createPicture(cell, record);
  // Done for reused cells too, since the cell may have shown a friend of another kind before.
  if (auto s = skeletonOf(cell)) {
    s->setAnimation("info_show", true, 2);
    s->setAnimation(kind, true, 1);
  }
  // Recorded before updateItem, which then finds the kind unchanged; otherwise refilling a cell
  // would itself report a change.
  _itemTypeList[index] = kind;
  updateItem(cell, index);
  // A waiting friend offers nothing to press, so a button left from an earlier use goes. The other
  // kinds renew the callback, because it captures kind and entry.
  if (kind == ITEM_TYPE::NEXT_GIFT_IN) {
    _hideButton(cell);
  } else {
    _addCallback(cell, kind, entry);
  }
  return cell;
}

// The address is looked up only for a record with an `fb` table and a user id that is a text or
// number, and only while a social controller exists. With no address the default avatar is used.
void FriendsPopupAdapter::_createPicture(const PanelPtr& panel, const Value& friendRecord) {
  auto s = skeletonOf(panel);
  if (!s) return;
  std::optional<std::string> address;
  if (friendRecord["fb"].isTable() && GameWorld::exists() && GameWorld::instance().getSocialController()) {
    const Value userId = friendRecord["userid"];
    if (userId.isString() || userId.isNumber()) address = GameWorld::instance().getSocialController()->getFriendImageUrl(userId.toString());
  }
  // One picture per cell: a reused cell's is replaced.
  s->setAttachment("friends_picture", Value::record({{"texture", address.value_or(DEFAULT_AVATAR)},
                                                     {"size", Value::list({196, 196})},
                                                     {"mask", AVATAR_MASK}}));
}

// Rewrites texts only; animation, picture and button stay until getPanel runs again. When a wait
// runs out, the map still holds next_gift_in while the kind is now send_gift, and that difference
// is reported.
void FriendsPopupAdapter::updateItem(const PanelPtr& panel, int index) {
  auto s = skeletonOf(panel);
  if (!panel || !s) return;
  if (!_list || index < 1 || index > getCount()) {
    // The entry is gone, so its kind is forgotten and cannot be compared with a later entry at the
    // same index.
    _itemTypeList.erase(index);
    return;
  }
  const std::string entry = (*_list)[std::size_t(index - 1)];
  const std::string kind = getItemType(entry);
  _setItemTexts(panel, entry, kind);
  auto known = _itemTypeList.find(index);
  if (known != _itemTypeList.end() && known->second != kind) {
    // Stored before the report, so a refresh that follows from it does not report the same change
    // again.
    known->second = kind;
    _reportChange();
  }
}

// Marker kinds return early after their own texts. The friend path writes each of its tags, blank
// where nothing applies, because a reused cell still holds the previous friend's texts.
void FriendsPopupAdapter::_setItemTexts(const PanelPtr& panel, const std::string& entry, const std::string& kind) {
  auto s = skeletonOf(panel);
  if (!s) return;
  s->setString("ACCEPTED_YOUR_GIFT", Value(""));
  if (kind == ITEM_TYPE::INVITE) {
    s->setString("INVITE_MORE_DESCRIPTION", Value(kelmora::_T("FACEBOOK_INVITE_DESCRIPTION", "Invite friends to get credits!")->get()));
    return;
  }
  if (kind == ITEM_TYPE::NEW_PLAYERS) {
    s->setString("INVITED_CREDITS",
                 Value(kelmora::_T("FACEBOOK_NEW_PLAYER_REWARD", "Credits from friends who started playing!")->get()));
    // Three new players at the fallback of 5 credits read 15.
    s->setString("CREDITS_REWARD", Value(newPlayerCount() * kelmora::config()["credits_per_playing"].asNumber(5)));
    return;
  }
  auto popup = _popup.lock();
  const Value record = popup ? popup->getFriend(entry) : Value();
  // Another player's name: shown as typed, never read as markup.
  if (auto box = s->getTextbox("POPUP_FRIENDS_NAME")) {
    box->setPlain(true);
    box->setString(Value(shownName(record["fb"]["uname"])));
  }
  const Value info = record["colonyInfo"];
  // Without a colony table both figures are blank; with one, an unusable number reads as 0.
  if (info.isTable()) {
    const Value size = info["colony_size"];
    const Value resources = info["total_resources"];
    s->setString("PEEPS", Value(size.isNumber() && std::isfinite(size.asNumber()) ? size.asNumber() : 0));
    const double total = resources.isNumber() && std::isfinite(resources.asNumber()) ? resources.asNumber() : 0;
    s->setString("RESOURCE", kelmora::_::roundToMillion(total));
  } else {
    s->setString("PEEPS", Value(""));
    s->setString("RESOURCE", Value(""));
  }
  if (kind == ITEM_TYPE::NEXT_GIFT_IN) {
    // Interval less the time since the stamp: 21600 - (20000 - 10000) leaves 11600 seconds, shown
    // as 03:13:20.
    const double left = reloadTime() - (gameTime() - record["gift_timestamp"].asNumber(0));
    s->setString("COUNTDOWN_TIMER", Value(countdown(left)));
    s->setString("NEXT_GIFT_IN", Value(kelmora::_T("POPUP_FRIENDS_ITEM_NEXT_GIFT", "next gift in")->get()));
  } else {
    s->setString("COUNTDOWN_TIMER", Value(""));
    s->setString("NEXT_GIFT_IN", Value(""));
  }
}

// Searches direct children only, by the id that _createButton gives; the two must agree.
PanelPtr FriendsPopupAdapter::_getButton(const PanelPtr& panel) const {
  if (!panel) return nullptr;
  for (const auto& child : panel->getChildren()) {
    if (child && child->getId() == Value("button")) return child;
  }
  return nullptr;
}

PanelPtr FriendsPopupAdapter::_createButton(const PanelPtr& panel) {
  auto button = NUI::create(Value::record(
      {{"id", "button"},
       {"scaler", NUI::Scaler::Popups},
       {"size", Value::list({300, 400})},
       {"spine", Value::record({{"file", BUTTON_SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShow | kelmora::spine::SpineObject::ShowOnce)},
                                {"animations", Value::record({{"show", "appear"}})},
                                {"tags", Value::record({{"BUTTON_TEXT", Value::record({{"string", ""}})}})},
                                {"touch", Value::record({{"green_button", Value::record({{"sound", "click"}})}})}})}}));
  panel->add(button);
  // A cell already on screen shows its new button at once, on its own layer.
  if (panel->isShowing()) button->show(panel->getLayer());
  return button;
}

// Removing it from the cell as well as destroying it lets the next _addCallback find none and
// create a new one.
void FriendsPopupAdapter::_hideButton(const PanelPtr& panel) {
  if (auto button = _getButton(panel)) {
    panel->remove(button);
    button->destroy();
  }
}

// Reuses the cell's button or creates one, then sets title and touch handler for this kind and
// entry.
void FriendsPopupAdapter::_addCallback(const PanelPtr& panel, const std::string& kind, const std::string& entry) {
  if (!panel) return;
  auto button = _getButton(panel);
  if (!button) button = _createButton(panel);
  auto touches = button->getSpine();
  auto s = skeletonOf(button);
  if (!touches || !s) return;
  kelmora::LocalizedStringPtr title;
  if (kind == ITEM_TYPE::CLAIM_GIFT) {
    title = kelmora::_T("POPUP_FRIENDS_ITEM_BUTTON_CLAIM", "Claim");
  } else if (kind == ITEM_TYPE::SEND_GIFT) {
    title = kelmora::_T("POPUP_FRIENDS_ITEM_BUTTON_SEND", "Send Gift");
  } else if (kind == ITEM_TYPE::INVITE) {
    title = kelmora::_T("FB_INVITE", "Invite");
  } else {
    title = kelmora::_T("FB_INVITE_CLAIM", "Claim");
  }
  s->setString("BUTTON_TEXT", Value(title->get()));
  // Drops the handler of an earlier use first, so a reused cell does not act for the friend it
  // showed before.
  touches->clearTouch("green_button", Value(), Value());
  // The handler holds the popup weakly and copies kind and entry, as the references end with this
  // call. Once the popup is gone, a touch does nothing.
  std::weak_ptr<FriendsPopup> popup = _popup;
  touches->onTouch("green_button", Value(), Value(), [popup, kind, entry](const kelmora::TouchPtr&) {
    auto p = popup.lock();
    if (!p) return Value(true);
    if (kind == ITEM_TYPE::INVITE) {
      p->invite();
    } else if (kind == ITEM_TYPE::NEW_PLAYERS) {
      p->rewardNewPlayers();
    } else {
      p->_processButtonClick(kind, entry);
    }
    return Value(true);
  });
}

}  // namespace korvane
