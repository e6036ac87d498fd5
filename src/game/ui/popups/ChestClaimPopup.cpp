/*
 * Drives a reward chest from its first show to its close, mostly through press(), which reads the
 * state of the current wave to decide what a touch of the button means. Items wait in numbered
 * pages; takeWave moves up to five into _wave, openChest builds a token for each, and reveal marks
 * them claimed until the next press takes another wave or finishes. _wave, _tokens, _idle and
 * _parts run in parallel and are addressed by the same 1-based position. _buttonLocked holds the
 * button back while tokens fly. The view is built at the first show, so calls that touch skeletons
 * before then change only the stored state.
 */
#include "game/ui/popups/ChestClaimPopup.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/Tapjoy.h"
#include "game/core/space/ShipInfoHelper.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/story/TutorialWrapper.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using kelmora::spine::SpineObject;

namespace {

// Fills placeholders only when values are given; the default nil leaves the string as it is.
std::string text(kelmora::LocalizedStringPtr s, const Value& values = {}) {
  if (!values.isNil()) s->format(values);
  return s->get();
}

Value region(const char* slot, const char* sound) {
  return Value::record({{"expand", Value::list({slot})}, {"sound", sound}});
}

void playSound(const char* key) { kelmora::AudioService::instance().playSound(key); }

// Without a game world there is nothing to vibrate through, so the call is dropped and the chest
// still works.
void haptic(int strength) {
  if (GameWorld::exists()) GameWorld::instance().performHapticFeedback(strength);
}

// A single play of `first`, then `loop` looping on the same track.
void playThenLoop(const std::shared_ptr<SpineObject>& s, const std::string& first, const std::string& loop) {
  // A missing skeleton is accepted, so callers can pass a lookup result straight in, even before
  // the view exists.
  if (!s) return;
  // The callback runs after this function has returned, so it holds its own copy of the loop name.
  s->setAnimation(
      first,
      [loop](SpineObject& self, int, int) {
        self.setAnimation(loop, true, 1);
        return false;
      },
      1);
}

// The friend's name as one of the four networks gives it; empty without one.
std::string friendName(const Value& record) {
  // Tried in this order, and an empty name does not stop the search: with "" under fb and "Sky"
  // under gc the result is "Sky".
  for (const char* network : {"fb", "gc", "gp", "kg"}) {
    const Value name = record[network]["uname"];
    if (name.isString() && !name.asString().empty()) return name.asString();
  }
  return {};
}

// A type counts as a ship part when the space_items configuration has a table for it; a nil type
// is turned away before the lookup.
bool isShipPart(const Value& type) {
  return !type.isNil() && kelmora::config()["space_items"][type].isTable();
}

}  // namespace

// Arguments of the wrong kind are replaced here: a chest type that is not a string becomes a map
// reward, and items that are not a table become an empty one. Later code can therefore read both
// without testing them again.
ChestClaimPopup::ChestClaimPopup(Value chestType, Value items, Callback callback, Value friendRecord,
                                 PanelPtr container, Value skin, bool isPopup, std::function<void()> callbackDone)
    : Popup(OwnLayout{}),
      _chestType(chestType.isString() ? std::move(chestType) : Value(CHEST_TYPE::MapReward)),
      _items(items.isTable() ? std::move(items) : Value::table()),
      _callback(std::move(callback)),
      _friend(std::move(friendRecord)),
      _host(std::move(container)),
      _skin(std::move(skin)),
      _isPopup(isPopup),
      _callbackDone(std::move(callbackDone)) {
  _id = "chest_claim_popup";
  // The switch comes only when the player's last gift to this friend is old enough to send again.
  if (_chestType == Value(CHEST_TYPE::Gift) && _friend.isTable() && _friend["gift_timestamp"].isNumber()) {
    // The comparison is strict. With the default of 21600, a gift sent 20000 ago gives no switch,
    // and neither does one sent exactly 21600 ago, while 22000 does. Without a game world the time
    // counts as 0.
    const double reload = kelmora::config()["misc"]["gift_reload_time"].asNumber(21600);
    const double now = GameWorld::exists() ? GameWorld::instance().getTime() : 0;
    _hasSwitch = now - _friend["gift_timestamp"].asNumber() > reload;
  }
  // A chest with the switch starts with sending back chosen; without the switch the flag stays
  // false, since toggleSendBack then does nothing.
  _sendBack = _hasSwitch;
  // Taking the first wave here means the first press finds unrevealed items and no tokens, and
  // goes straight to opening. A chest built without items keeps an empty wave, which counts as
  // revealed, so its first press fetches from the pages instead.
  if (_items.len() > 0) {
    addToPage(1, _items, _skin);
    takeWave(_pages[1]);
  }
}

// Sound and haptic timers from openChest may still be waiting. Their callbacks hold weak pointers
// as well, so one that ran late would do nothing.
ChestClaimPopup::~ChestClaimPopup() {
  for (const auto& timer : _timers) {
    if (timer) timer->cancel();
  }
}

// Three chest types give the ship-part look to whatever they hold. An enemy reward can be mixed,
// so there the item itself decides: scraps and types unknown to space_items look like resources.
ChestClaimPopup::Look ChestClaimPopup::lookOf(const Value& chestType, const Value& item) {
  const std::string type = chestType.asString(CHEST_TYPE::MapReward);
  if (type == CHEST_TYPE::DailygoalReward || type == CHEST_TYPE::ShipPartsReward || type == CHEST_TYPE::WonderItemReward) {
    return Look::ShipPart;
  }
  if (type == CHEST_TYPE::EnemyReward && !item["scraps"].truthy() && isShipPart(item["type"])) return Look::ShipPart;
  return Look::Resource;
}

std::string ChestClaimPopup::amountText(const Value& chestType, const Value& item) {
  if (chestType == Value(CHEST_TYPE::ShipPartsReward) || chestType == Value(CHEST_TYPE::WonderItemReward)) return {};
  const Value num = item["num"];
  // A count that is missing, not a number, NaN or infinite shows as nothing rather than as a
  // formatted figure.
  if (!num.isNumber() || !std::isfinite(num.asNumber())) return {};
  return kelmora::formatNumber(num.asNumber());
}

// --- what the granting code calls --------------------------------------------------------------

void ChestClaimPopup::addToPage(int page, const Value& entries, const Value& skin) {
  // Creates the page when it is new. The first skin that is not nil stays with the page, so later
  // additions to it cannot change its chest.
  Page& p = _pages[page];
  if (p.skin.isNil()) p.skin = skin;
  for (std::size_t i = 1; i <= entries.len(); ++i) {
    const Value entry = entries[static_cast<int>(i)];
    // Entries that are not tables are skipped and not counted. The total matters to topText, which
    // picks between one ship part and several.
    if (!entry.isTable()) continue;
    p.content.push_back(entry);
    ++_totalItems;
  }
  refreshTexts();
}

// Holds until press takes a wave from a page with a skin of its own, which then replaces it.
void ChestClaimPopup::setSkin(const Value& skin) {
  _skin = skin;
  playChestIdle();
}

void ChestClaimPopup::setIsLocked(bool locked, double unlockCost) {
  _locked = locked;
  // An infinite or NaN cost becomes 0, so the texts have a number to format.
  _unlockCost = std::isfinite(unlockCost) ? unlockCost : 0;
  // Only the first call is remembered. A chest that began locked keeps this at true after its
  // unlock, and press uses it to choose the matching button animation.
  if (!_firstLock) _firstLock = locked;
  // Before the first show there is no button to animate; show plays the same pair itself when it
  // finds the chest locked.
  if (locked && _showing) playButton("appear_unlock", "idle_glowing_unlock");
  refreshTexts();
}

// The chest holds the crate weakly and does not keep it alive. The interaction flag set here is
// cleared by hide and set again by show.
void ChestClaimPopup::setPack(const std::shared_ptr<ChestPack>& pack) {
  _pack = pack;
  if (pack) pack->setIsBeingInteractedWith(true);
}

// Hands the chest to the crate and leaves _locked as it is; setIsLocked is what changes it. If the
// crate is gone, nothing happens.
void ChestClaimPopup::unlock() {
  if (!_locked) return;
  if (auto pack = _pack.lock()) pack->unlock(sharedFrom(this));
}

// Neither callback runs and _finished stays false, so cancelling is not a claim. The second hide
// is for the case where leaving the stack did not already hide the chest.
void ChestClaimPopup::cancel() {
  if (!GameWorld::exists()) return hide();
  if (const auto& popups = GameWorld::instance().getPopupController()) popups->remove(sharedFrom(this));
  if (_showing) hide();
}

// --- the claim button ----------------------------------------------------------------------------

void ChestClaimPopup::claim() { press(); }

// One button, three meanings. Unrevealed items without tokens: open the chest. Tokens out with
// some unrevealed: reveal them and stop. Everything revealed: take the next wave and open again,
// or finish. With 12 items given at construction, the waves hold 5, 5 and 2, and the press after
// the last is revealed finishes.
void ChestClaimPopup::press() {
  if (_locked || _buttonLocked || _finished) return;
  if (waveRevealed()) {
    // The current page is emptied before the next is tried, and only the very next number is
    // looked up. A missing or empty page there ends the chest, so pages must be filled without
    // gaps: with items on 1 and 3 only, page 3 is not reached.
    auto page = _pages.find(_currentPage);
    if (page == _pages.end() || page->second.content.empty()) {
      ++_currentPage;
      page = _pages.find(_currentPage);
    }
    if (page == _pages.end() || page->second.content.empty()) return finish();
    if (!page->second.skin.isNil()) _skin = page->second.skin;
    // The old tokens go before _wave is replaced, because their positions refer to the items of
    // the old wave.
    clearTokens();
    _buttonLocked = true;
    if (auto button = getSkeleton(BUTTON_ID)) button->setAnimation("inactive", true, 1);
    takeWave(page->second);
  } else if (!_tokens.empty()) {
    // Tokens still in flight are passed over by reveal, so they remain closed until a later touch
    // or press.
    for (int i = 1; i <= static_cast<int>(_wave.size()); ++i) reveal(i);
    haptic(3);
    setButtonText(text(kelmora::_T("POPUP_CHEST_CLAIM_BUTTON", "Claim!")));
    return;
  }
  // Both the first opening and each further wave arrive here with _wave filled, which openChest
  // needs. The button stays locked until the first token lands.
  _claimed = true;
  _buttonLocked = true;
  if (_firstLock.value_or(false)) {
    if (auto button = getSkeleton(BUTTON_ID)) button->setAnimation("pressed_unlock", false, 1);
  } else {
    playButton("pressed", "inactive");
  }
  openChest();
  refreshTexts();
}

// Marks the chest finished before any callback runs, so a press arriving from inside one is
// ignored.
void ChestClaimPopup::finish() {
  _finished = true;
  // Keeps the chest alive to the end of this method, even if the stack held the last other
  // reference when it lets go.
  auto self = sharedFrom(this);
  if (_callback) _callback(_items, _sendBack);
  // A chest inside a container is on no stack and only hides. Otherwise it leaves the stack it was
  // opened on, popup or window, and hides itself if that removal did not do so.
  if (_host) {
    hide();
  } else if (GameWorld::exists()) {
    const auto& stack = _isPopup ? GameWorld::instance().getPopupController() : GameWorld::instance().getWindowController();
    if (stack) stack->remove(self);
    if (_showing) hide();
  } else {
    hide();
  }
  // Runs last, when the chest is already hidden and off its stack.
  if (_callbackDone) _callbackDone();
}

// Takes items from the front, so they appear in the order they were added. With 7 waiting, 5 move
// to the wave and 2 stay on the page.
void ChestClaimPopup::takeWave(Page& page) {
  _wave.clear();
  while (!page.content.empty() && static_cast<int>(_wave.size()) < WAVE_SIZE) {
    Value item = page.content.front();
    page.content.pop_front();
    // Marks the shared record itself, so a mark left from an earlier showing is reset here.
    item.set("claimed", false);
    _wave.push_back(item);
  }
}

// An empty wave counts as revealed, which lets a press move on to the pages.
bool ChestClaimPopup::waveRevealed() const {
  for (const auto& item : _wave) {
    if (!item["claimed"].truthy()) return false;
  }
  return true;
}

// --- the opening -------------------------------------------------------------------------------

void ChestClaimPopup::openChest() {
  if (auto chest = getSkeleton("chest")) {
    chest->setAnimation(_skin.isString() ? "chest_opening_" + _skin.asString() : std::string("chest_opening"), false, 1);
  }
  // The timers may outlive the chest, so they hold it weakly and check before playing.
  std::weak_ptr<ChestClaimPopup> weak = sharedFrom(this);
  auto& engine = kelmora::Engine::get();
  _timers.push_back(engine.after(0.2, [weak] {
    if (weak.lock()) playSound("crate_open");
  }));
  _timers.push_back(engine.after(1, [weak] {
    if (weak.lock()) haptic(2);
  }));
  // Positions are handed out from 1 again, so the parallel lists must be empty before the new
  // tokens are built.
  clearTokens();
  const int count = static_cast<int>(_wave.size());
  for (int i = 1; i <= count; ++i) buildToken(i, count);
  // Sent after the tokens are built, so a listener already finds them in place.
  kelmora::Events::instance().fire(OPEN_CHEST_EVENT, kelmora::Args{_chestType});
}

void ChestClaimPopup::buildToken(int position, int count) {
  // Positions start at 1 and the vector at 0. The same shift applies wherever a position reaches
  // _wave, _tokens, _idle or _parts.
  const Value item = _wave[position - 1];
  auto token = NUI::create(Value::record(
      {{"id", TOKEN_ID},
       {"size", Value::list({180, 220})},
       {"scaler", NUI::Scaler::Popups},
       {"spine", Value::record({{"file", TOKEN_SKELETON},
                                {"tags", Value::record({{"AMOUNT", Value::record({{"string", amountText(_chestType, item)}})}})},
                                {"touch", Value::record({{"icon", region("icon", "click")}})}})}}));
  // All three lists grow together, before the skeleton is tested, so a token without one still
  // keeps its place and the later positions stay matched to _wave.
  _tokens.push_back(token);
  _idle.push_back(false);
  _parts.push_back(nullptr);
  if (auto holder = getPanel("items_container")) holder->add(token);
  auto s = UIHelper::skeletonOf(token);
  if (!s) return;
  std::weak_ptr<ChestClaimPopup> weak = sharedFrom(this);
  token->getSpine()->onTouch("icon", Value(), Value(), [weak, position](const kelmora::TouchPtr&) {
    auto self = weak.lock();
    if (!self) return Value(true);
    haptic(1);
    self->reveal(position);
    return Value(true);
  });
  s->setAnimation("chest_opening_base", false, 2);
  // The flight depends on the size of the wave as well as the place in it: the second of three
  // tokens plays "chest_opening_3_2". When it ends, the token loops its idle animation and reports
  // itself as landed.
  s->setAnimation(
      "chest_opening_" + std::to_string(count) + "_" + std::to_string(position),
      [weak, position](SpineObject& self, int, int) {
        self.setAnimation("idle", true, 1);
        if (auto popup = weak.lock()) popup->onTokenIdle(position);
        return false;
      },
      1);
}

// The range test drops a report for a position that no longer exists after the tokens were
// cleared.
void ChestClaimPopup::onTokenIdle(int position) {
  if (position < 1 || position > static_cast<int>(_idle.size())) return;
  // Must be read before this token's own flag is set, or no token would ever count as the first.
  // Only the first landing frees the button; later ones just make their own token touchable.
  const bool first = std::find(_idle.begin(), _idle.end(), true) == _idle.end();
  _idle[position - 1] = true;
  if (!first || waveRevealed()) return;
  _buttonLocked = false;
  if (auto button = getSkeleton(BUTTON_ID)) button->setAnimation("idle_glowing", true, 1);
  setButtonText(text(kelmora::_T("BUTTON_COLLECT", "Collect")));
}

void ChestClaimPopup::reveal(int position) {
  // The wave can be filled while no token exists, as before the first opening, so both sizes are
  // tested.
  if (position < 1 || position > static_cast<int>(_wave.size()) || position > static_cast<int>(_tokens.size())) return;
  Value item = _wave[position - 1];
  // A token opens once, and only after it has landed. This makes a repeated touch harmless and
  // lets press call reveal for the whole wave.
  if (item["claimed"].truthy() || !_idle[position - 1]) return;
  item.set("claimed", true);
  fillToken(position);
  if (auto s = tokenSkeleton(position)) s->lock(true);
  playSound("click");
  // Revealing the last item by touch leaves the button in the same state as revealing all by the
  // button: free, and offering the claim.
  if (!waveRevealed()) return;
  _buttonLocked = false;
  if (auto button = getSkeleton(BUTTON_ID)) button->setAnimation("idle_glowing", true, 1);
  setButtonText(text(kelmora::_T("POPUP_CHEST_CLAIM_BUTTON", "Claim!")));
}

void ChestClaimPopup::fillToken(int position) {
  auto s = tokenSkeleton(position);
  if (!s) return;
  const Value item = _wave[position - 1];
  // lookOf answers ShipPart for anything in a ship-part chest, scraps included, so the flag is
  // tested again to send scraps to the texture branch below.
  if (lookOf(_chestType, item) == Look::ShipPart && !item["scraps"].truthy()) {
    const Value type = item["type"];
    const Value record = kelmora::config()["space_items"][type];
    // The shared description stays as it is: the token's skeleton takes its own copy.
    Value settings = kelmora::_::deepcopy(kelmora::config()["ship_item_part_icon"]);
    if (!settings.isTable()) settings = Value::table();
    Value spine = settings["spine"];
    if (!spine.isTable()) settings.set("spine", spine = Value::table());
    // The configured scale, or 1, is tripled and multiplied by the UI factor: 0.5 with a factor of
    // 2 gives 3. The result goes into the copy, so it does not build up from one token to the
    // next.
    const double scale = spine["scale"].asNumber(1) * 3 * kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::UI));
    spine.set("scale", scale);
    // The part's own show animation comes from its first layer, lists here being counted from 1;
    // "show" stands in when the configuration names none.
    Value show = record["layers"][1]["spine"]["animations"]["show"];
    if (!show.isString()) show = Value("show");
    const Value rarity = item["rarity"].isString() ? item["rarity"] : Value("common");
    spine.set("idle_animations", Value::list({show, "rarity_" + rarity.asString()}));
    const double level = item["level"].asNumber(1);
    // The value is optional. When present it is rounded to the nearest whole number with halves
    // going up, so 12.5 shows as 13; otherwise the tag stays empty.
    const auto value = ShipInfoHelper::calculateItemValue(
        Value::record({{"id", type}, {"level", level}, {"quality", rarity}}));
    Value name = record["name"];
    Value tags = Value::record({{"LEVEL", Value::record({{"string", kelmora::formatNumber(level)}})},
                                {"MAIN_STATISTIC",
                                 Value::record({{"string", value ? kelmora::formatNumber(std::floor(*value + 0.5)) : std::string()}})},
                                {"NAME", Value::record({{"string", name.isNil() ? Value("") : name}})}});
    spine.set("tags", tags);
    auto part = SpineObject::create(nullptr, settings);
    if (part) {
      part->setAnimation(show.asString(), true, 1);
      part->setAnimation("rarity_" + rarity.asString(), true, 2);
      s->setAttachment("icon", part);
      // Kept for tokenPart. Resource tokens leave their entry null.
      _parts[position - 1] = part;
    }
    s->setAnimation("open_ship_part", false, 1);
    return;
  }
  if (item["scraps"].truthy()) {
    s->setAttachment("icon", Value(std::string(SCRAP_TEXTURE)));
  } else {
    const Value texture = kelmora::config()["items"][item["type"]]["texture"];
    // Without a configured texture the icon slot is left as the skeleton has it.
    if (texture.isString()) s->setAttachment("icon", texture);
  }
  s->setAnimation("open", false, 1);
}

// Takes the tokens out of their container before destroying them, then empties the three lists
// together. _wave is left alone, since openChest calls this with the new wave already taken.
void ChestClaimPopup::clearTokens() {
  if (auto holder = getPanel("items_container")) {
    for (const auto& token : _tokens) holder->remove(token);
  }
  for (const auto& token : _tokens) token->destroy();
  _tokens.clear();
  _idle.clear();
  _parts.clear();
}

void ChestClaimPopup::toggleSendBack() {
  if (!_hasSwitch) return;
  _sendBack = !_sendBack;
  if (auto s = getSkeleton("switch")) s->setAnimation(_sendBack ? "on" : "off", false, 1);
}

// --- texts -------------------------------------------------------------------------------------

std::string ChestClaimPopup::topText() const {
  const Value cost = Value::record({{"cost", kelmora::formatNumber(_unlockCost)}});
  if (_locked) {
    // Only a cost of exactly 1 takes the singular; 0 and 3 both read "credits".
    return _unlockCost == 1 ? text(kelmora::_T("POPUP_CHEST_LOCKED", "Unlock chest for ${cost} credit?"), cost)
                            : text(kelmora::_T("POPUP_CHEST_LOCKED_PLURAL", "Unlock chest for ${cost} credits?"), cost);
  }
  const std::string type = _chestType.asString();
  if (type == CHEST_TYPE::DailygoalReward || type == CHEST_TYPE::DailygoalRewardShipParts) {
    return text(kelmora::_T("POPUP_CHEST_TOP_TEXT_DAILYGOAL_REWARD", "Daily goal reward!"));
  }
  if (type == CHEST_TYPE::EnemyReward) return text(kelmora::_T("POPUP_CHEST_TOP_TEXT_ENEMYREWARD", "Reward items from battle"));
  if (type == CHEST_TYPE::HiveReward) return text(kelmora::_T("POPUP_CHEST_TOP_TEXT_HIVEREWARD", "Reward items from hive"));
  if (type == CHEST_TYPE::MapReward) return text(kelmora::_T("POPUP_CHEST_TOP_TEXT_MAPREWARD", "You found these items!"));
  if (type == CHEST_TYPE::ShipPartsReward) {
    return _totalItems > 1 ? text(kelmora::_T("POPUP_CHEST_TOP_TEXT_SHIP_PARTS_REWARD", "You found these ship parts!"))
                           : text(kelmora::_T("POPUP_CHEST_TOP_TEXT_SHIP_PARTS_REWARD_SINGULAR", "You found this ship part!"));
  }
  if (type == CHEST_TYPE::WonderItemReward || type == CHEST_TYPE::WonderResourceReward) {
    return text(kelmora::_T("POPUP_CHEST_TOP_TEXT_WONDERREWARD", "Wonderful rewards!"));
  }
  // A gift without a friend record falls through to the general text at the end.
  if (type == CHEST_TYPE::Gift && _friend.isTable()) {
    return text(kelmora::_T("POPUP_CHEST_GIFT_FROM", "You got gift from ${name}"), Value::record({{"name", friendName(_friend)}}));
  }
  return text(kelmora::_T("POPUP_CHEST_TOP_TEXT_GIFT", "You got gift from a friend!"));
}

std::string ChestClaimPopup::bottomText() const {
  return _hasSwitch ? text(kelmora::_T("POPUP_CHEST_BOTTOM_TEXT", "Send back")) : std::string();
}

void ChestClaimPopup::refreshTexts() {
  auto s = getSkeleton("chest_claim");
  // The constructor and the setters can get here before the view exists. Nothing is lost, because
  // show calls this again once the layout is built.
  if (!s) return;
  s->setString("YOU_GOT_A_GIFT_FROM", Value(topText()));
  s->setString("SEND_BACK", Value(bottomText()));
  if (auto button = getSkeleton(BUTTON_ID)) {
    button->setString("UNLOCK_FOR_X",
                      Value(text(kelmora::_T("POPUP_CHEST_UNLOCK_FOR", "Unlock for ${cost}"),
                                 Value::record({{"cost", kelmora::formatNumber(_unlockCost)}}))));
  }
}

void ChestClaimPopup::setButtonText(const std::string& value) {
  // Stored even when there is no button yet, so getButtonText answers without a view.
  _buttonText = value;
  if (auto button = getSkeleton(BUTTON_ID)) button->setString("BUTTON_TEXT", Value(value));
}

void ChestClaimPopup::playButton(const std::string& first, const std::string& loop) {
  playThenLoop(getSkeleton(BUTTON_ID), first, loop);
}

void ChestClaimPopup::playChestIdle() {
  if (auto chest = getSkeleton("chest")) {
    chest->setAnimation(_skin.isString() ? "type_" + _skin.asString() : std::string("type_standard"), true, 1);
  }
}

// --- layout and showing ------------------------------------------------------------------------

PanelPtr ChestClaimPopup::getPanel(const std::string& id) const {
  // Gives null before the first show, and getSkeleton and its callers rely on that to do nothing
  // until then.
  if (!_view) return nullptr;
  if (_view->getId() == Value(id)) return _view;
  return _view->find(Value(id)).first;
}

std::shared_ptr<SpineObject> ChestClaimPopup::getSkeleton(const std::string& id) const {
  return UIHelper::skeletonOf(getPanel(id));
}

std::shared_ptr<SpineObject> ChestClaimPopup::tokenSkeleton(int position) const {
  if (position < 1 || position > static_cast<int>(_tokens.size())) return nullptr;
  return UIHelper::skeletonOf(_tokens[position - 1]);
}

std::shared_ptr<SpineObject> ChestClaimPopup::tokenPart(int position) const {
  if (position < 1 || position > static_cast<int>(_parts.size())) return nullptr;
  return _parts[position - 1];
}

bool ChestClaimPopup::isTokenIdle(int position) const {
  return position >= 1 && position <= static_cast<int>(_idle.size()) && _idle[position - 1];
}

// Needs the chest to be owned by a shared pointer already, because wire takes a weak one from it;
// the constructor could not call this. The tags that start empty are filled by refreshTexts, which
// show calls next.
void ChestClaimPopup::buildLayout() {
  const std::string claimText = text(kelmora::_T("POPUP_CHEST_CLAIM_BUTTON", "Claim!"));
  _buttonText = claimText;
  Value main = Value::record({{"id", "chest_claim"},
                              {"size", NUI::ScreenSize()},
                              {"priority", 1},
                              {"spine", Value::record({{"file", MAIN_SKELETON},
                                                       {"tags", Value::record({{"YOU_GOT_A_GIFT_FROM", Value::record({{"string", ""}})},
                                                                               {"SEND_BACK", Value::record({{"string", ""}})}})}})}});
  Value chest = Value::record({{"id", "chest"},
                               {"size", Value::list({400, 360})},
                               {"pos", Value::list({0, 40})},
                               {"priority", 2},
                               {"spine", Value::record({{"file", CHEST_SKELETON}})}});
  Value items = Value::record({{"id", "items_container"},
                               {"type", "List"},
                               {"priority", 3},
                               {"pos", Value::list({0, 40})},
                               {"direction", NUI::Direction::Horizontal},
                               {"flow", NUI::Flow::Right}});
  Value button = Value::record(
      {{"id", BUTTON_ID},
       {"size", Value::list({420, 140})},
       {"pos", Value::list({0, -300})},
       {"priority", 4},
       {"spine", Value::record({{"file", BUTTON_SKELETON},
                                {"tags", Value::record({{"BUTTON_TEXT", Value::record({{"string", claimText}})},
                                                        {"UNLOCK_FOR_X", Value::record({{"string", ""}})}})},
                                {"touch", Value::record({{"claim", region("claim", "click")},
                                                         {"unlock_click", region("unlock_click", "click")},
                                                         {"cancel_click", region("cancel_click", "click")}})}})}});
  Value children = Value::list({main, chest, items, button});
  if (_hasSwitch) {
    children.append(Value::record({{"id", "switch"},
                                   {"size", Value::list({120, 80})},
                                   {"pos", Value::list({-110, -390})},
                                   {"priority", 5},
                                   {"spine", Value::record({{"file", SWITCH_SKELETON},
                                                            {"touch", Value::record({{"checkbox_icon", region("checkbox_icon", "click")}})}})}}));
  }
  _view = NUI::create(Value::record({{"id", "chest_claim_popup"},
                                     {"priority", 4000},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"flags", NUI::Flags::TouchBlock},
                                     {"children", children}}));
  wire();
  playChestIdle();
  // Matches _sendBack, which the constructor sets to true together with the switch. Without a
  // switch the lookup gives null.
  if (auto s = getSkeleton("switch")) s->setAnimation("on", false, 1);
}

void ChestClaimPopup::wire() {
  // The controls belong to the chest's own view, so a strong pointer in their handlers would keep
  // chest and view alive through each other.
  std::weak_ptr<ChestClaimPopup> weak = sharedFrom(this);
  auto on = [weak](const PanelPtr& panel, const char* slot, void (ChestClaimPopup::*action)()) {
    if (!panel || !panel->getSpine()) return;
    panel->getSpine()->onTouch(slot, Value(), Value(), [weak, action](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) ((*self).*action)();
      return Value(true);
    });
  };
  // All three slots stay wired whether or not the chest is locked. press ignores a locked chest
  // and unlock an open one, so nothing has to be rewired when the lock changes.
  auto button = getPanel(BUTTON_ID);
  on(button, "claim", &ChestClaimPopup::press);
  on(button, "unlock_click", &ChestClaimPopup::unlock);
  on(button, "cancel_click", &ChestClaimPopup::cancel);
  on(getPanel("switch"), "checkbox_icon", &ChestClaimPopup::toggleSendBack);
}

void ChestClaimPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& /*args*/) {
  // Built once: a stack that shows the chest again after a popup above it keeps its tokens.
  if (!_view) buildLayout();
  refreshTexts();
  if (_host) _host->add(_view);
  playSound("crate_pick_up");
  // Inside a container the view was just added to its parent and needs no layer of its own.
  if (!_host) _view->show(layer);
  else _view->show();
  _showing = true;
  // Shown again after a popup above it (the not-enough one), it holds the crate's countdown again.
  if (auto pack = _pack.lock()) pack->setIsBeingInteractedWith(true);
  // No dialogue starts over the chest.
  TutorialWrapper::allowDialogs(false);
  // Shown again with tokens out or the button held, the chest keeps its button as it was; an
  // appear animation would replace the state the opening left.
  if (_buttonLocked || !_tokens.empty()) return;
  if (_locked) {
    playButton("appear_unlock", "idle_glowing_unlock");
  } else {
    playButton("appear", "idle_glowing");
  }
}

// May be called more than once: the closing sound plays only if the chest was showing, and the ad
// flag is cleared after its first use. The view is kept, so the chest can be shown again as it
// was.
void ChestClaimPopup::hide() {
  const bool wasShowing = _showing;
  _showing = false;
  if (wasShowing) playSound("popup_close");
  if (_view) {
    if (_host) _host->remove(_view);
    _view->hide();
  }
  if (auto pack = _pack.lock()) pack->setIsBeingInteractedWith(false);
  if (GameWorld::exists()) {
    auto& game = GameWorld::instance();
    if (const auto& player = game.getPlayer(); player && player->getChestTouchOnMap()) {
      if (const auto& tapjoy = game.getTapjoy()) tapjoy->requestAd(kelmora::config()["tapjoy"]["placements"]["chest_opened"]);
      // Cleared along with the request, so one touched crate leads to at most one ad request.
      player->setChestTouchOnMap(false);
    }
  }
  TutorialWrapper::allowDialogs(true);
}

// Before the layout is built no touch is taken.
bool ChestClaimPopup::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->handleTouch(touch); }

}  // namespace korvane
