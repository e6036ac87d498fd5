/*
 * Builds the popup's skeleton view once and afterwards only repaints single texts in it. The touch
 * regions report by name to onRegion, which acts on them through the social controller, the
 * browser bridge or the popup stack. The switches write straight into the player's settings and
 * then rewrite their own labels. The world, its player and its controllers are looked up afresh at
 * each use and may be absent, in which case the action is skipped or a default text is shown. The
 * Facebook label follows the login state through show and the login events.
 */
#include "game/ui/popup/SettingsPopup.h"

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/core/player/Credentials.h"
#include "game/core/player/KorvaneSocialController.h"
#include "game/core/player/Settings.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/popups/RedeemPopup.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

namespace korvane {

using kelmora::PlatformBridges;
using kelmora::Value;
using kelmora::nui::NUI;

namespace {

constexpr const char* FACEBOOK = "fb";
constexpr const char* GOOGLE_PLAY = "gp";

std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const kelmora::nui::PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// Null while no game world exists, so callers test it. The pointer is borrowed from the world's
// controller: use it within one call and don't store it.
kelmora::SocialController* social() {
  return GameWorld::exists() ? GameWorld::instance().getSocialController().get() : nullptr;
}

// Null until there is a world with a player. The switches then read as off, and flipping one
// stores nothing.
std::shared_ptr<Settings> settings() {
  if (!GameWorld::exists() || !GameWorld::instance().getPlayer()) return nullptr;
  return GameWorld::instance().getPlayer()->getSettings();
}

Value tag(const Value& text) { return Value::record({{"string", text}}); }

// One row describes a whole switch, so that a single loop can build them all: label names the
// skeleton's text slot, each key and text pair is a localization key with its fallback, and the
// two member pointers read and write the setting.
struct SwitchRow {
  const char* id;
  const char* label;
  const char* onKey;
  const char* onText;
  const char* offKey;
  const char* offText;
  bool (Settings::*get)() const;
  void (Settings::*set)(bool);
  double y;
};

// The callbacks made in _createSwitches keep pointers to these elements, so the table has to live
// as long as the program. The vibration row writes into the slot called SHOW_STOCK_INFO, and the
// name has to stay as the skeleton has it.
const SwitchRow SWITCHES[] = {
    {"music", "MUSIC_TXT", "POPUP_SETTINGS_MUSIC_ON", "Music ON", "POPUP_SETTINGS_MUSIC_OFF", "Music OFF",
     &Settings::isMusicEnabled, &Settings::enableMusic, 160},
    {"sound", "SOUNDS_TXT", "POPUP_SETTINGS_SOUNDS_ON", "Sounds ON", "POPUP_SETTINGS_SOUNDS_OFF", "Sounds OFF",
     &Settings::isSoundEnabled, &Settings::enableSound, 20},
    {"vibration", "SHOW_STOCK_INFO", "POPUP_SETTINGS_VIBRATION_ON", "Vibration ON", "POPUP_SETTINGS_VIBRATION_OFF",
     "Vibration OFF", &Settings::isVibrationEnabled, &Settings::enableVibration, -120},
};

std::string labelOf(const SwitchRow& row, bool on) {
  return on ? kelmora::_T(row.onKey, row.onText)->get() : kelmora::_T(row.offKey, row.offText)->get();
}

}  // namespace

// The object must already be owned by a shared pointer before the layout is built, because both
// build steps take a weak reference to the popup from itself. That is why this work isn't done in
// the constructor.
std::shared_ptr<SettingsPopup> SettingsPopup::create() {
  auto popup = std::make_shared<SettingsPopup>();
  popup->_createLayout();
  popup->_createSwitches();
  kelmora::Events::instance().addEventHandler(popup, {kelmora::SocialController::EVENTS::Login,
                                                      kelmora::SocialController::EVENTS::Logout});
  return popup;
}

SettingsPopup::~SettingsPopup() { kelmora::Events::instance().removeEventHandler(this); }

void SettingsPopup::_createLayout() {
  std::string code;
  if (GameWorld::exists()) {
    if (auto* sync = GameWorld::instance().getSyncRequests(); sync && sync->getCredentials()) {
      const Value user = sync->getCredentials()->getUserCode();
      // A user code may arrive as text or as a number. Anything else leaves the code empty, and
      // the tip is then shown without one.
      if (user.isString() || user.isNumber()) code = user.toString();
    }
  }
  auto cityCode = kelmora::_T("POPUP_SETTINGS_CITY_CODE", "Your colony code: ${code}");
  cityCode->format(Value::record({{"code", code}}));
  const bool google = PlatformBridges::has(PlatformBridges::GOOGLE_PLAY);
  Value tags = Value::record({
      {"POPUP_BIG_TITLE", tag(kelmora::_T("POPUP_SETTINGS_TITLE", "Settings")->get())},
      {"LEADERBOARDS", tag(kelmora::_T("POPUP_SETTINGS_LEADERBOARDS", "Leaderboards")->get())},
      {"TOS", tag(kelmora::_T("SETTINGS_TOS", "Terms of Service")->get())},
      {"PP", tag(kelmora::_T("SETTINGS_PP", "Privacy Policy")->get())},
      {"BOTTOM_TIP", tag(cityCode->get())},
      {"LOG_IN_TO_FACEBOOK", tag(kelmora::_T("POPUP_SETTINGS_LOG_IN_TO_FACEBOOK", "Login to Facebook")->get())},
      {"GOOGLE_PLAY", tag(google ? kelmora::_T("GOOGLE_PLAY", "Google Play")->get() : std::string())},
  });
  // The labels start out matching the stored settings, since the switches rewrite them only when
  // flipped. Without settings each one gets its off text, for instance "Music OFF".
  for (const auto& row : SWITCHES) {
    auto s = settings();
    tags.set(row.label, tag(labelOf(row, s && (s.get()->*row.get)())));
  }
  // Pairs a region with its "_additive" twin: lit("TOS") would name "TOS_additive" as alpha and
  // expand both "TOS" and "TOS_additive".
  auto lit = [](const std::string& name) {
    return Value::record({{"alpha", name + "_additive"}, {"expand", Value::list({name, name + "_additive"})}, {"sound", "click"}});
  };
  auto sound = [] { return Value::record({{"sound", "click"}}); };
  // The names here are the same nine that get a handler below and a branch in onRegion. A new
  // region needs all three, as onRegion ignores a name it doesn't know.
  Value touch = Value::record({{"settings_cancel", lit("settings_cancel")},
                               {"facebook_clickable", Value::table()},
                               {"google_clickable", lit("google_clickable")},
                               {"leaderboards_clickable2", lit("leaderboards_clickable2")},
                               {"tw_btn_clickable", lit("tw_btn_clickable")},
                               {"fb_btn_clickable2", lit("fb_btn_clickable2")},
                               {"TOS_btn", sound()},
                               {"PP_btn", sound()},
                               {"redeem_clickable", Value::table()}});
  _view = NUI::create(Value::record({{"id", "settings_popup"},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"flags", NUI::Flags::TouchBlock},
                                     {"children", Value::list({UIHelper::underlayer()})},
                                     {"spine", Value::record({{"file", SKELETON},
                                                              {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                                              {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                                              {"tags", tags},
                                                              {"touch", touch}})}}));
  auto s = skeletonOf(_view);
  auto touches = _view->getSpine();
  if (!s || !touches) return;
  // The button is part of the skeleton, so without the bridge its three slots are made fully
  // transparent; its text was already left empty in the tags.
  if (!google) {
    for (const char* slot : {"google", "google_additive", "google_icon"}) {
      kelmora::spine::NativeSkeleton::ActionTransform clear;
      clear.color = {1, 1, 1, 0};
      s->setSlotActionTransform(slot, clear);
    }
  }
  // The popup owns the view and the view keeps these handlers, so a strong reference in them would
  // form a cycle and the popup would never be destroyed.
  std::weak_ptr<SettingsPopup> weak = std::static_pointer_cast<SettingsPopup>(sharedFrom(this));
  for (const char* region : {"settings_cancel", "facebook_clickable", "google_clickable", "leaderboards_clickable2",
                             "tw_btn_clickable", "fb_btn_clickable2", "TOS_btn", "PP_btn", "redeem_clickable"}) {
    const std::string name = region;
    touches->onTouch(name, Value(), Value(), [weak, name](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->onRegion(name);
      return Value(true);
    });
  }
}

void SettingsPopup::_createSwitches() {
  if (!_view) return;
  std::weak_ptr<SettingsPopup> weak = std::static_pointer_cast<SettingsPopup>(sharedFrom(this));
  for (const auto& row : SWITCHES) {
    auto s = settings();
    const bool on = s && (s.get()->*row.get)();
    const SwitchRow* r = &row;
    // The first callback stores the new value, the second repaints the label. The settings are
    // looked up again at every flip instead of reusing s, so the change reaches the current
    // player's settings even if the player was replaced after the popup was built.
    UIHelper::instance().createSwitch(
        _view, on, {330, row.y},
        [r](bool enabled) {
          if (auto current = settings()) (current.get()->*r->set)(enabled);
        },
        [weak, r](bool enabled) {
          auto self = weak.lock();
          if (auto sk = self ? skeletonOf(self->_view) : nullptr) sk->setString(r->label, Value(labelOf(*r, enabled)));
        },
        row.id);
  }
#ifdef _DEBUG
  // Debug builds get a fourth switch that reloads the game on any flip, whichever way it goes. The
  // popup leaves the stack before the reload starts, and self keeps it alive until the callback
  // ends.
  UIHelper::instance().createSwitch(
      _view, false, {330, -260},
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        self->_removeFromStack();
        if (GameWorld::exists()) {
          if (auto* sync = GameWorld::instance().getSyncRequests()) sync->forceReload();
        }
      },
      {}, "force_reload");
#endif
}

// Starts the count of hidden touches anew, so touches from an earlier showing don't add up with
// later ones. The Facebook label is set here every time because handleEvent skips logins and
// logouts that happen while the popup is hidden.
void SettingsPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value&) {
  _hiddenCount = 0;
  kelmora::Analytics::instance().crashlyticsLog("opening Settings");
  _layer = layer;
  if (_view) _view->show(layer);
  _showing = true;
  kelmora::AudioService::instance().playSound("popup_open");
  if (GameWorld::exists() && GameWorld::instance().getPlayer()) GameWorld::instance().getPlayer()->updateLeaderboards();
  _setFacebookLabel();
}

void SettingsPopup::hide() {
  _showing = false;
  if (_view) _view->hide();
}

bool SettingsPopup::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->handleTouch(touch); }

void SettingsPopup::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != kelmora::SocialController::EVENTS::Login && event != kelmora::SocialController::EVENTS::Logout) return;
  // The first argument names the network. Only Facebook has a label that depends on its login
  // state, so events of other networks change nothing here.
  if (args.empty() || args[0] != Value(FACEBOOK) || !_showing) return;
  _setFacebookLabel();
}

// Replaces the text given at layout time. With no social controller the label offers the login.
void SettingsPopup::_setFacebookLabel() {
  auto s = skeletonOf(_view);
  if (!s) return;
  auto* sc = social();
  const bool in = sc && sc->isLoggedIn(FACEBOOK);
  s->setString("LOG_IN_TO_FACEBOOK", Value(in ? kelmora::_T("LOGOUT_FROM_FACEBOOK", "Logout from Facebook")->get()
                                              : kelmora::_T("LOGIN_WITH_FACEBOOK", "Login with Facebook")->get()));
}

void SettingsPopup::_removeFromStack() {
  if (!GameWorld::exists()) return;
  if (const auto& popups = GameWorld::instance().getPopupController()) popups->remove(sharedFrom(this));
}

// The address comes from the config, so a value that isn't text, or is empty, is dropped before
// the bridge is asked about it.
void SettingsPopup::_openAddress(const Value& address) {
  if (!address.isString() || address.asString().empty()) return;
  if (!kelmora::System::instance().isMobilePlatform() || !PlatformBridges::has(PlatformBridges::MOBILE_APP)) return;
  if (PlatformBridges::call(PlatformBridges::MOBILE_APP, "canOpenURL", {address}).truthy()) {
    PlatformBridges::call(PlatformBridges::MOBILE_APP, "openURL", {address});
  }
}

// Prefers the link into the network's own app and falls back to the web page when the phone can't
// open it. The return keeps both from opening. For example, "fb_app" is tried first and "fb" only
// if canOpenURL refuses it.
void SettingsPopup::_openSocialPage(const std::string& app, const std::string& web) {
  if (!kelmora::System::instance().isMobilePlatform() || !PlatformBridges::has(PlatformBridges::MOBILE_APP)) return;
  const Value links = kelmora::config()["social_links"];
  const Value appLink = links[app];
  if (appLink.isString() && PlatformBridges::call(PlatformBridges::MOBILE_APP, "canOpenURL", {appLink}).truthy()) {
    PlatformBridges::call(PlatformBridges::MOBILE_APP, "openURL", {appLink});
    return;
  }
  _openAddress(links[web]);
}

// Public, so an action can be run by region name without a touch. The social branches do nothing
// when there is no controller.
void SettingsPopup::onRegion(const std::string& region) {
  auto* sc = social();
  if (region == "settings_cancel") {
    _removeFromStack();
  } else if (region == "facebook_clickable") {
    if (!sc) return;
    // One button serves both ways. When the plain login returns false it is tried once more with
    // the second argument set. The label isn't changed here: the Login or Logout event does that
    // through handleEvent.
    if (sc->isLoggedIn(FACEBOOK)) {
      sc->logout(FACEBOOK);
    } else if (!sc->login(FACEBOOK)) {
      sc->login(FACEBOOK, true);
    }
  } else if (region == "google_clickable") {
    if (!sc) return;
    // Unlike the Facebook button, this one never logs out: a player who is logged in gets the
    // achievements instead.
    if (sc->isLoggedIn(GOOGLE_PLAY)) {
      sc->showAchievements();
    } else {
      sc->login(GOOGLE_PLAY);
    }
  } else if (region == "leaderboards_clickable2") {
    if (sc) sc->showLeaderboard("");
  } else if (region == "tw_btn_clickable") {
    _openSocialPage("tw_app", "tw");
  } else if (region == "fb_btn_clickable2") {
    _openSocialPage("fb_app", "fb");
  } else if (region == "TOS_btn") {
    _openAddress(kelmora::config()["legal_urls"]["tos"]);
  } else if (region == "PP_btn") {
    _openAddress(kelmora::config()["legal_urls"]["pp"]);
  } else if (region == "redeem_clickable") {
    // With CLICK_COUNT at 2, the first touch raises the count to 1 and returns, and the second
    // reaches 2 and goes on. The reset comes before the push, so another redeem popup takes two
    // more touches. Touches on other regions in between don't clear the count.
    if (++_hiddenCount < CLICK_COUNT) return;
    _hiddenCount = 0;
    if (GameWorld::exists()) {
      if (const auto& popups = GameWorld::instance().getPopupController()) popups->push(RedeemPopup::create());
    }
  }
}

}  // namespace korvane
