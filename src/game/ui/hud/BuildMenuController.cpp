/*
 * Runs the colony's main button bar, the badges on it, the shop's entry and exit, and the bubble
 * that confirms or cancels a building placement. The constructor lays the panels out, and the
 * first show binds their touches, since the bindings need shared ownership. Flags per button,
 * together with _hidden, decide in _updateIndicators and _updateNewIndicator which badges appear;
 * handleEvent calls these when counts may have changed. A purchase runs from the shop through
 * _startBuying and _enterPurchaseMode to the map's building buyer, after which a task moves the
 * bubble along until the placement ends.
 */
#include "game/ui/hud/BuildMenuController.h"

#include <cmath>
#include <cstdio>

#include "game/core/AdsController.h"
#include "game/core/ColonyStats.h"
#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Merchant.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/core/dailygoals/DailygoalsController.h"
#include "game/core/items/Item.h"
#include "game/colony/MapController.h"
#include "game/colony/buildings/Building.h"
#include "game/colony/buildings/BuildingUtil.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/colony/roads/RoadDesigner.h"
#include "game/core/player/FriendManager.h"
#include "game/core/player/Market.h"
#include "game/core/player/TechTree.h"
#include "game/core/SpaceScreens.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Task.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/SelectionController.h"
#include "game/ui/hud/marketplace/MarketplaceHud.h"
#include "game/ui/popup/ColonyLeaderboardsPopup.h"
#include "game/ui/popups/DailygoalsPopup.h"
#include "game/ui/popups/FriendsPopup.h"
#include "game/ui/popups/Popup.h"
#include "game/ui/popups/PopupMissingCollectibles.h"
#include "game/ui/popups/QuestsPopup.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;
using SpineObject = kelmora::spine::SpineObject;

kelmora::LoggerHandle mlog("korvane.ui.hud.BuildMenuController");

// The regions swell by 0.2 and click when pressed.
Value press(const char* region, double swell = 0.2) {
  // A region named "build" lights up through "build_additive"; both are listed for swelling, so
  // the highlight stays on the picture.
  const std::string highlight = std::string(region) + "_additive";
  return Value::record({{"alpha", highlight}, {"expand", Value::list({region, highlight})}, {"scale", swell}, {"sound", "click"}});
}

template <typename F>
void eachEntry(const Value& table, F&& f) {
  if (const auto* t = table.tablePtr()) t->forEach(f);
}

BuildMenuController::SkeletonRef skeletonOf(const kelmora::nui::PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// Skips a panel without a skeleton and a skeleton without that animation, so a caller need not
// know what the art offers.
void play(const kelmora::nui::PanelPtr& panel, const char* animation, bool loop, int track = 1) {
  if (auto s = skeletonOf(panel); s && s->hasAnimation(animation)) s->setAnimation(animation, loop, track);
}

Value sideButton(const char* id, const char* file, int align, double x, double y, const char* region, Value extra = {}) {
  Value spine = Value::record({{"file", file}, {"touch", Value::record({{region, press(region)}})}});
  // The extra entries go into the spine record, not the panel record: the flags from showHide land
  // here, while the panel's own flags are set by the caller afterwards.
  if (extra.isTable()) eachEntry(extra, [&](const Value& k, const Value& v) { spine.set(k, v); });
  return Value::record({{"id", id}, {"size", Value::list({240, 240})}, {"align", align}, {"pos", Value::list({x, y})},
                        {"spine", spine}});
}

std::string T(const char* key, const char* def) { return kelmora::_T(key, def)->get(); }

// "x2  " and the time as hours, minutes and seconds, two digits each.
std::string boostTimer(double seconds) {
  // Rounds to whole seconds and turns zero or less into 0; 3725 gives 1 hour, 2 minutes and 5
  // seconds, so the clock part reads 01:02:05. From 100 hours on the hour part simply grows wider.
  const long total = seconds > 0 ? std::lround(seconds) : 0;
  char text[48];
  std::snprintf(text, sizeof text, "x2  %02ld:%02ld:%02ld", total / 3600, (total / 60) % 60, total % 60);
  return text;
}

// A badge sits on its button's slot, placed again whenever the menu shows (the slot's picture
// exists once the button has shown).
void attachBadge(const kelmora::nui::PanelPtr& badge) {
  if (!badge) return;
  // The badge carries its own placement data, written by _createIndicator: the button, the slot on
  // it and an offset from that slot.
  auto button = badge->fields()["button"].as<kelmora::nui::Panel>();
  auto s = skeletonOf(button);
  auto at = s ? s->getInternalAttachment(badge->fields()["slot"].asString(""), std::nullopt, true) : nullptr;
  // Without the slot's picture the badge keeps its present position until it is attached again.
  if (!at) return;
  const auto w = at->worldLocation();
  badge->setPos(w.x + badge->fields()["dx"].asNumber(0), w.y + badge->fields()["dy"].asNumber(0));
}

// Two lookups: boost_name holds the key under which the actual placement is filed in placements.
Value boostPlacement() { return kelmora::config()["tapjoy"]["placements"][kelmora::config()["tapjoy"]["boost_name"]]; }

// Null while there is no game world; the callers test for it, so the menu's layout and its badges
// also work without one.
GameWorld* gameOrNull() { return GameWorld::exists() ? &GameWorld::instance() : nullptr; }

void breadcrumb(const std::string& text) { kelmora::Analytics::instance().crashlyticsLog(text); }

void pushPopup(const kelmora::ObjectPtr& popup) {
  if (auto* game = gameOrNull(); game && game->getPopupController()) game->getPopupController()->push(popup);
}

}  // namespace

BuildMenuController::BuildMenuController(kelmora::platform::gfx::LayerPtr layer, HudController* hud)
    : _layer(std::move(layer)), _hudController(hud) {
  _shopController = std::make_shared<ShopController>(this, _layer);
  _setupLayout();
  _updateNewIndicator();
}

BuildMenuController::~BuildMenuController() {
  // Both callbacks hold the menu weakly and would do nothing by now; stopping them here keeps the
  // task and the timer from lingering.
  if (_confirmTask) _confirmTask->stop();
  if (_missionsDelay) _missionsDelay->cancel();
}

// Asked afresh each time instead of being stored, so the answer follows the game's present map;
// null while the game, its map or the buyer is absent.
std::shared_ptr<BuildingBuyer> BuildMenuController::buyer() const {
  auto* game = gameOrNull();
  const auto& map = game ? game->getMapController() : nullptr;
  return map ? map->getBuildingBuyer() : nullptr;
}

bool BuildMenuController::isBuying() const {
  auto b = buyer();
  return b && b->isBuying();
}

// --- layout ------------------------------------------------------------------------------------

void BuildMenuController::_createBottomLayout() {
  // The bar is a column at the bottom left: build at the bottom, then social, missions and
  // merchant. The tutorial's arrows are placed from the bar's centre in "ui" units (the build
  // arrow at (200, -200), the missions arrows at (140, 110) and (220, 170)), so the bar is laid
  // out in those units and its centre stands where those offsets fall just right of the two
  // buttons; its left part and a strip below reach past the window's edges, which nothing sees.
  Value newIndicator = Value::record({{"id", "new_indicator"},
                                      {"size", Value::list({120, 80})},
                                      {"pos", Value::list({BUTTONS_NEW_BADGE[0], BUTTONS_NEW_BADGE[1]})},
                                      {"spine", Value::record({{"file", NEW_BADGE},
                                                               {"scale", 1.3},
                                                               {"tags", Value::record({{"NEW", T("NEW_BUILDING", "New")}})}})}});
  Value buttonsTouch = Value::record({{"build", press("build")}, {"missions", press("missions")},
                                      {"social", press("social")}, {"merchant", press("merchant")}});
  // The new badge is a child of the bar and so positioned within it, whereas the count badges from
  // _createIndicator are free panels placed by slot location.
  Value buttons = Value::record({{"id", "buttons"},
                                 {"size", Value::list({BUTTONS_SIZE[0], BUTTONS_SIZE[1]})},
                                 {"pos", Value::list({BUTTONS_POS[0], BUTTONS_POS[1]})},
                                 {"align", NUI::Align::BottomLeft},
                                 {"scaler", NUI::Scaler::UI},
                                 {"flags", NUI::Flags::GlobalIndex},
                                 {"spine", Value::record({{"file", BUTTONS}, {"touch", buttonsTouch}})},
                                 {"children", Value::list({newIndicator})}});
  auto showHide = [](const char* show, const char* hide) {
    return Value::record({{"flags", int(SpineObject::DefaultShowHide)},
                          {"animations", Value::record({{"show", show}, {"hide", hide}})}});
  };
  Value space = sideButton("spacemap", "ui/main_screen/space_map_button.json", NUI::Align::BottomRight, 0, 0, "space_click",
                           Value::record({{"tags", Value::record({{"SPACE", T("BUTTON_SPACE", "Space")}})}}));
  space.set("flags", NUI::Flags::GlobalIndex);
  space.set("visible", false);
  Value leaderboards = sideButton("colony_lb", "ui/multiplayer/leaderboards_hud.json", NUI::Align::BottomRight, 0, 240,
                                  "leaderboards_click");
  leaderboards.set("visible", false);
  // The marketplace and daily goals stand above the button column.
  Value marketplace = sideButton("marketplace", "ui/main_screen/marketplace_button.json", NUI::Align::Left, 0, 420, "marketplace",
                                 showHide("marketplace_visible", "marketplace_hidden"));
  marketplace.set("flags", NUI::Flags::GlobalIndex);
  Value daily = showHide("daily_goals_visible", "daily_goals_hidden");
  daily.set("tags", Value::record({{"SPACE", T("BUTTON_DAILY_GOALS", "Daily Goals")}}));
  Value dailygoals = sideButton("daily_goals", "ui/main_screen/daily_goals.json", NUI::Align::Left, 0, 160, "daily_goals", daily);
  dailygoals.set("flags", NUI::Flags::GlobalIndex);
  Value boost = sideButton("boost_productivity_button", "ui/main_screen/productivity_boost.json", NUI::Align::TopRight, 0, -160,
                           "click",
                           Value::record({{"tags", Value::record({{"TIMER", ""}, {"TITLE", T("TITLE_BOOST_ICON", "Boost")}})}}));
  boost.set("flags", NUI::Flags::GlobalIndex);
  _bottomView = NUI::create(Value::record({{"size", NUI::ScreenSize()},
                                           {"scaler", NUI::Scaler::VerticalUI},
                                           {"children", Value::list({space, leaderboards, marketplace, dailygoals, boost, buttons})}}));
}

void BuildMenuController::_setupLayout() {
  _createBottomLayout();
  auto find = [&](const char* id) { return _bottomView->find(Value(id)).first; };
  _buttonsPanel = find("buttons");
  _buttonView = skeletonOf(_buttonsPanel);
  _boostButton = find("boost_productivity_button");
  _boostButtonView = skeletonOf(_boostButton);
  _spaceMapBtn = find("spacemap");
  _colonyLeaderboardsBtn = find("colony_lb");
  _marketplaceButton = find("marketplace");
  _dailygoalsButton = find("daily_goals");
  _newIndicator = find("new_indicator");
  // Needs the boost button and its skeleton found above, since it may hide the button at once.
  refreshBoostIcon();
  // The merchant badge exists from the start; the other four are made in handleEvent once the
  // achievements have been loaded.
  _merchantIndicator = _createIndicator(_buttonsPanel, "merchant");
  _createConfirmLayout();
}

kelmora::nui::PanelPtr BuildMenuController::_createIndicator(const kelmora::nui::PanelPtr& button, const std::string& slot,
                                                             double scale, kelmora::MapPair offset) {
  auto badge = NUI::create(Value::record({{"size", Value::list({80, 80})},
                                          {"scaler", NUI::Scaler::VerticalUI},
                                          {"spine", Value::record({{"file", BADGE}, {"scale", scale}, {"tags", Value::record({{"NUMBER", ""}})}})}}));
  // These fields are what attachBadge reads later, so the badge can be placed again without
  // knowing who made it.
  badge->fields().set("button", Value(std::static_pointer_cast<kelmora::Object>(button)));
  badge->fields().set("slot", slot);
  badge->fields().set("dx", offset.x);
  badge->fields().set("dy", offset.y);
  // Shown before its count is known; the next setBadge with a zero count hides it again.
  badge->show(_layer);
  badge->setLocalPriority(100);
  attachBadge(badge);
  return badge;
}

// Builds the bubble without showing it; _runCoroutine puts it on the map's object layer when a
// placement starts.
void BuildMenuController::_createConfirmLayout() {
  _confirmView = NUI::create(Value::record(
      {{"id", "confirm"},
       {"size", Value::list({CONFIRM_SIZE[0], CONFIRM_SIZE[1]})},
       {"flags", NUI::Flags::GlobalIndex},
       {"spine", Value::record({{"file", CONFIRM},
                                {"flags", int(SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"touch", Value::record({{"approve", press("approve", 0.1)}, {"cancel", press("cancel", 0.1)}})}})}}));
  _confirmSpine = skeletonOf(_confirmView);
}

// Null for a name not listed and also for a badge that has not been made yet, so callers must test
// the result.
kelmora::nui::PanelPtr BuildMenuController::getIndicator(const std::string& name) const {
  if (name == "merchant") return _merchantIndicator;
  if (name == "missions") return _missionIndicator;
  if (name == "social") return _socialIndicator;
  if (name == "daily_goals") return _dailygoalsIndicator;
  if (name == "marketplace") return _marketplaceIndicator;
  return nullptr;
}

// The flag tells about that button alone, not whether the bar as a whole is on screen; an unlisted
// name counts as not hidden.
bool BuildMenuController::isButtonHidden(const std::string& name) const {
  if (name == "build") return _hiddenBuildButton;
  if (name == "missions") return _hiddenMissionsButton;
  if (name == "social") return _hiddenSocialButton;
  if (name == "merchant") return _hiddenMerchantButton;
  if (name == "boost") return _hiddenBoostButton;
  if (name == "marketplace") return _hiddenMarketplaceButton;
  if (name == "daily_goals") return _hiddenDailyGoalsButton;
  return false;
}

// --- bottom-HUD contract -----------------------------------------------------------------------

void BuildMenuController::show(const kelmora::platform::gfx::LayerPtr&) {
  // The layer handed in is ignored: the bar stays on the one given at construction.
  if (_bottomView) _bottomView->show(_layer);
  if (!_wired && _bottomView) {
    // The controls are bound once the menu is owned; the bindings hold it weakly.
    _wired = true;
    // A strong pointer here would keep the menu alive through panels it owns itself, and its
    // destructor would never run.
    std::weak_ptr<BuildMenuController> weak = sharedFrom(this);
    auto bind = [&](const kelmora::nui::PanelPtr& panel, const char* region, void (BuildMenuController::*action)()) {
      if (!panel || !panel->getSpine()) return;
      panel->getSpine()->onTouch(region, Value(), Value(), [weak, action](const kelmora::TouchPtr&) {
        if (auto self = weak.lock()) ((*self).*action)();
        return Value(true);
      });
    };
    bind(_boostButton, "click", &BuildMenuController::onBoostTap);
    if (_spaceMapBtn && _spaceMapBtn->getSpine()) {
      _spaceMapBtn->getSpine()->onTouch("space_click", Value(), Value(), [](const kelmora::TouchPtr&) {
        if (auto* game = gameOrNull()) game->toggleSpaceMap();
        return Value(true);
      });
    }
    bind(_colonyLeaderboardsBtn, "leaderboards_click", &BuildMenuController::onLeaderboardsTap);
    bind(_dailygoalsButton, "daily_goals", &BuildMenuController::onDailygoalsTap);
    if (_marketplaceButton && _marketplaceButton->getSpine()) {
      _marketplaceButton->getSpine()->onTouch("marketplace", Value(), Value(), [weak](const kelmora::TouchPtr&) {
        if (auto self = weak.lock()) self->showMarketplace();
        return Value(true);
      });
    }
    bind(_buttonsPanel, "build", &BuildMenuController::onBuildTap);
    bind(_buttonsPanel, "merchant", &BuildMenuController::onMerchantTap);
    bind(_buttonsPanel, "social", &BuildMenuController::onSocialTap);
    bind(_buttonsPanel, "missions", &BuildMenuController::onMissionsTap);
    bind(_confirmView, "approve", &BuildMenuController::confirm);
    bind(_confirmView, "cancel", &BuildMenuController::abort);
    // The shop's usual way out is to roll in; pushShopToWindow swaps this callback while the shop
    // stands on the window stack.
    _shopController->setOnCancelCallback([weak] {
      if (auto self = weak.lock()) self->_rolloutDisappear();
    });
    _shopController->setOnBuyCallback([weak](const std::string& id) {
      if (auto self = weak.lock()) self->_startBuying(id);
    });
    if (_hudController) {
      if (const auto& selection = _hudController->getSelectionController()) {
        selection->setOnExpandCallback([weak](const ObjectRef& owner) {
          if (auto self = weak.lock()) self->_startBuyingExtension(owner);
        });
      }
    }
  }
  for (const auto& badge : {_merchantIndicator, _missionIndicator, _socialIndicator, _dailygoalsIndicator, _marketplaceIndicator})
    attachBadge(badge);
  if (_shouldShowSpaceButton) {
    // Cleared before the call, because showSpaceButton sets it again if the bar turns out not to
    // be showing.
    _shouldShowSpaceButton = false;
    showSpaceButton();
  }
  // Must change before the two updates, which show no badge while _hidden is set.
  _hidden = false;
  _updateIndicators();
  _updateNewIndicator();
}

void BuildMenuController::hide() {
  if (_bottomView) _bottomView->hide();
  // Set first so that both updates take the badges off; the count badges are separate panels on
  // the layer and do not belong to the bar's view.
  _hidden = true;
  _updateIndicators();
  _updateNewIndicator();
}

bool BuildMenuController::handleTouch(const kelmora::TouchPtr& touch) {
  // During a placement the bar gets no touches at all; only a visible bubble does, and a touch it
  // does not take is reported as untaken.
  if (isBuying()) return _confirmView && _confirmView->isShowing() && _confirmView->handleTouch(touch);
  return _bottomView && _bottomView->handleTouch(touch);
}

// --- buttons -----------------------------------------------------------------------------------

void BuildMenuController::playButton(const char* animation, int track) {
  // The hide and show methods below give each button a track of its own, 2 for build up to 5 for
  // merchant, so hiding one leaves the others' state alone.
  if (_buttonView && _buttonView->hasAnimation(animation)) _buttonView->setAnimation(animation, true, track);
}

void BuildMenuController::hideBuildButton() {
  // Recorded before the update below, which reads it to decide on the new badge.
  _hiddenBuildButton = true;
  playButton("build_hidden", 2);
  _updateNewIndicator();
}

void BuildMenuController::showBuildButton() {
  _hiddenBuildButton = false;
  playButton("build_visible", 2);
  _updateNewIndicator();
}

void BuildMenuController::hideMissionsButton() {
  playButton("missions_hidden", 3);
  // The badge does not change here; it follows when _updateIndicators next runs.
  _hiddenMissionsButton = true;
}

void BuildMenuController::showMissionsButton() {
  playButton("missions_visible", 3);
  _hiddenMissionsButton = false;
}

void BuildMenuController::hideSocialButton() {
  playButton("social_hidden", 4);
  _hiddenSocialButton = true;
}

void BuildMenuController::showSocialButton() {
  playButton("social_visible", 4);
  _hiddenSocialButton = false;
}

void BuildMenuController::hideMerchantButton() {
  playButton("merchant_hidden", 5);
  // The colony leaderboards button has no flag of its own here and goes and comes with the
  // merchant button.
  if (_colonyLeaderboardsBtn) _colonyLeaderboardsBtn->hide();
  _hiddenMerchantButton = true;
}

void BuildMenuController::showMerchantButton() {
  playButton("merchant_visible", 5);
  if (_colonyLeaderboardsBtn) _colonyLeaderboardsBtn->show(_layer);
  _hiddenMerchantButton = false;
}

void BuildMenuController::hideBoostButton() {
  play(_boostButton, "hidden", false);
  _hiddenBoostButton = true;
}

// A request rather than a promise: refreshBoostIcon at the end hides the button again if no boost
// runs and no ad is available.
void BuildMenuController::showBoostButton() {
  _hiddenBoostButton = false;
  play(_boostButton, "visible", false);
  refreshBoostIcon();
}

// While the bar is off screen the call does nothing and leaves the flag as it was; the same holds
// for the three methods after it.
void BuildMenuController::hideMarketplaceButton() {
  if (!_bottomView || !_bottomView->isShowing()) return;
  if (_marketplaceButton) _marketplaceButton->hide();
  _hiddenMarketplaceButton = true;
}

void BuildMenuController::showMarketplaceButton() {
  if (!_bottomView || !_bottomView->isShowing()) return;
  if (_marketplaceButton) _marketplaceButton->show(_layer);
  _hiddenMarketplaceButton = false;
}

void BuildMenuController::hideDailygoalsButton() {
  if (!_bottomView || !_bottomView->isShowing()) return;
  if (_dailygoalsButton) _dailygoalsButton->hide();
  _hiddenDailyGoalsButton = true;
}

void BuildMenuController::showDailygoalsButton() {
  if (!_bottomView || !_bottomView->isShowing()) return;
  if (_dailygoalsButton) _dailygoalsButton->show(_layer);
  _hiddenDailyGoalsButton = false;
}

// Unlike the two buttons above, a request made while the bar is off screen is kept: show carries
// it out later, and hideSpaceButton withdraws it.
void BuildMenuController::showSpaceButton() {
  if (_bottomView && _bottomView->isShowing()) {
    if (_spaceMapBtn) _spaceMapBtn->show(_layer);
  } else {
    _shouldShowSpaceButton = true;
  }
}

void BuildMenuController::hideSpaceButton() {
  if (_bottomView && _bottomView->isShowing()) {
    if (_spaceMapBtn) _spaceMapBtn->hide();
  } else {
    _shouldShowSpaceButton = false;
  }
}

// --- badges ------------------------------------------------------------------------------------

namespace {

// Count badges show for a positive count only. A visible badge gets its number rewritten without
// being shown again, so this can run on every event.
void setBadge(const kelmora::nui::PanelPtr& badge, double count, bool mayShow, const kelmora::platform::gfx::LayerPtr& layer) {
  if (!badge) return;
  if (mayShow && count > 0) {
    if (auto s = skeletonOf(badge)) s->setString("NUMBER", kelmora::formatNumber(count));
    if (!badge->isShowing()) badge->show(layer);
  } else if (badge->isShowing()) {
    badge->hide();
  }
}

}  // namespace

void BuildMenuController::_updateIndicators() {
  // These two badges are made when the achievements have been loaded; before that nothing below
  // runs, the boost timer included.
  if (!_missionIndicator || !_socialIndicator) return;
  auto* game = gameOrNull();
  const auto* economy = game ? game->getEconomy() : nullptr;
  if (_boostButtonView) _boostButtonView->setString("TIMER", boostTimer(economy ? economy->getRemainingBoostTime() : 0));
  auto& quests = kelmora::AchievementService::instance();
  // Two unclaimed achievements and one unclaimed quest make a badge count of 3.
  const double missions = quests.getUnclaimedAchievementsCount() + quests.getUnclaimedQuestsCount();
  const auto& player = game ? game->getPlayer() : nullptr;
  const double gifts = player && player->getFriendManager() ? player->getFriendManager()->getUnclaimedGiftsCount() : 0;
  auto daily = game ? std::dynamic_pointer_cast<DailygoalsController>(game->getDailygoalsController()) : nullptr;
  const double unseenGoals = daily ? daily->getUnseenDailygoalsCount() : 0;
  const double market = player && player->getMarket() ? player->getMarket()->getNotificationCount() : 0;
  setBadge(_missionIndicator, missions, !_hidden && !_hiddenMissionsButton, _layer);
  setBadge(_socialIndicator, gifts, !_hidden && !_hiddenSocialButton, _layer);
  setBadge(_dailygoalsIndicator, unseenGoals, !_hidden && !_hiddenDailyGoalsButton, _layer);
  setBadge(_marketplaceIndicator, market, !_hidden && !_hiddenMarketplaceButton, _layer);
}

void BuildMenuController::_updateNewIndicator() {
  auto* game = gameOrNull();
  const auto& player = game ? game->getPlayer() : nullptr;
  if (_newIndicator) {
    const bool unseen = player && player->getTechTree() && player->hasUnseenBuildings();
    if (!_hidden && !_hiddenBuildButton && unseen) {
      if (!_newIndicator->isShowing() && _bottomView && _bottomView->isShowing()) _newIndicator->show(_layer);
    } else if (_newIndicator->isShowing() || _newIndicator->getVisibleFlag().value_or(true)) {
      // Also reached by a badge that is not on screen but whose visible flag is unset or true.
      _newIndicator->hide();
    }
  }
  const auto* space = game ? game->getSpaceScreens() : nullptr;
  // The merchant badge has one more condition than the others: it stays away while the space map
  // shows.
  const bool mayShow = !_hiddenMerchantButton && !_hidden && !(space && space->isSpaceMapShowing());
  const auto& merchant = game ? game->getMerchant() : nullptr;
  const double count =
      merchant ? (merchant->isPiggybankClaimAvailable() ? 1 : 0) + (merchant->hasNewItemsToSee() ? 1 : 0) : 0;
  // The count is 0, 1 or 2: one for a claimable piggy bank and one for new items, however many
  // items there are.
  setBadge(_merchantIndicator, count, mayShow, _layer);
}

// --- boost -------------------------------------------------------------------------------------

void BuildMenuController::refreshBoostIcon() {
  auto* game = gameOrNull();
  const auto* economy = game ? game->getEconomy() : nullptr;
  const bool boosted = economy && economy->isProductivityBoosted();
  const auto& ads = game ? game->getAdsController() : nullptr;
  const bool ad = ads && ads->isAdAvailable(boostPlacement());
  // The button shows while a boost runs or an ad could start one; with neither it is hidden.
  if (!boosted && !ad) {
    hideBoostButton();
    return;
  }
  _hiddenBoostButton = false;
  if (!_boostButtonView || !_boostButtonView->hasAnimation("visible")) return;
  _boostButtonView->setAnimation("visible", SpineObject::SequenceCallback([](SpineObject& s, int, int) {
    // Looks the boost up when the callback runs, not when the animation was set, so a boost that
    // began meanwhile picks the "boost" loop.
    auto* g = gameOrNull();
    const bool now = g && g->getEconomy() && g->getEconomy()->isProductivityBoosted();
    s.setAnimation(now ? "boost" : "normal", true, 1);
    return false;
  }));
}

void BuildMenuController::onBoostTap() {
  auto* game = gameOrNull();
  // A tap during a running boost does nothing, though the button shows then too.
  if (!game || (game->getEconomy() && game->getEconomy()->isProductivityBoosted())) return;
  const Value tapjoy = kelmora::config()["tapjoy"];
  auto text = kelmora::_T("BOOST_PRODUCTION_DESC", "Do you want to watch video ad for +${amount}% production bonus?");
  // The setting is a multiplier and the text wants the gain: 1.5 becomes 50, and a missing value
  // counts as 2, giving 100.
  text->format(Value::record({{"amount", (tapjoy["productivity_boost"].asNumber(2) - 1) * 100}}));
  std::vector<Popup::Button> buttons{
      {"cancel", Popup::Style::RED, kelmora::_T("CANCEL", "CANCEL"), {}},
      {"watch", Popup::Style::GREEN, kelmora::_T("DIALOG_WATCH", "Watch"), [] {
         auto* g = gameOrNull();
         if (!g || !g->getPlayer()) return false;
         // Read when the player presses Watch and copied into the ad callback, which can run after
         // this function has returned.
         const Value reward = kelmora::config()["tapjoy"]["productivity_boost"];
         const auto& ads = g->getAdsController();
         const Value placement = boostPlacement();
         if (ads && ads->isAdAvailable(placement)) {
           ads->requestAd(placement, [reward] {
             // Game and player are looked up again, as either may be gone by the time the ad
             // reports back.
             auto* now = gameOrNull();
             if (!now || !now->getPlayer()) return;
             now->getPlayer()->setTapjoyAction("boost");
             now->getPlayer()->setTapjoyReward(reward);
             const auto& a = now->getAdsController();
             // handleTapjoy is called here only when isProviderSupersonic answers true; otherwise
             // this callback just leaves the action and the reward set on the player.
             if (a && a->isProviderSupersonic()) now->getPlayer()->handleTapjoy();
           });
         } else {
           g->getPlayer()->setTapjoyAction("boost");
           g->getPlayer()->setTapjoyReward(reward);
           g->getPlayer()->handleTapjoy();
         }
         return false;
       }}};
  std::make_shared<Popup>(kelmora::_T("BOOST_PRODUCTION_TITLE", "Boost production"), text, std::move(buttons))->show();
}

// --- the other buttons -------------------------------------------------------------------------

void BuildMenuController::closeStockPanel() {
  // The stock panel of the resource bar closes before another screen opens over it.
  if (_hudController && _hudController->getResourceController()) _hudController->getResourceController()->hidePanelView();
}

void BuildMenuController::onLeaderboardsTap() {
  auto* game = gameOrNull();
  if (!game) return;
  // When showNotConnectedPopup answers true the tap ends here: no stats go out and no leaderboards
  // open.
  if (SyncRequests* sync = game->getSyncRequests(); sync && sync->showNotConnectedPopup()) return;
  if (game->getEconomy() && game->getEconomy()->getColonyStats()) game->getEconomy()->getColonyStats()->sendData();
  pushPopup(std::make_shared<ColonyLeaderboardsPopup>());
}

void BuildMenuController::onDailygoalsTap() {
  closeStockPanel();
  _dailygoalsPopup = std::make_shared<DailygoalsPopup>();
  pushPopup(_dailygoalsPopup);
}

void BuildMenuController::showMarketplace(const Value& tab) {
  auto window = std::make_shared<MarketplaceHud>();
  // The tab has to be set before the push, because the window stack shows the window at once.
  window->initialize(tab);
  _marketplaceHud = window;
  if (auto* game = gameOrNull(); game && game->getWindowController()) game->getWindowController()->push(window);
}

void BuildMenuController::onBuildTap() {
  breadcrumb("opening build menu");
  closeStockPanel();
  // The same button opens and closes the shop; _rolledOut tells which is due.
  if (!_rolledOut) {
    _rolloutAppear();
  } else {
    _rolloutDisappear();
  }
}

void BuildMenuController::onMerchantTap() {
  breadcrumb("opening merchant");
  if (auto* game = gameOrNull(); game && game->getMerchant()) game->getMerchant()->show();
}

void BuildMenuController::onSocialTap() {
  breadcrumb("opening social");
  auto* game = gameOrNull();
  if (!game) return;
  // Friends open only with at least one jump drive; without an economy there is no count, and the
  // player gets the message as well.
  if (game->getEconomy() && game->getEconomy()->getNumCurrentBuildings("jump_drive") >= 1) {
    closeStockPanel();
    pushPopup(FriendsPopup::create());
    return;
  }
  std::make_shared<Popup>(kelmora::_T("NO_JUMP_DRIVE_TITLE", "Need Jump Drive"),
                          kelmora::_T("NO_JUMP_DRIVE_CONTENT", "You need to build Jump Drive to connect with your friends and family!"),
                          std::vector<Popup::Button>{{"ok", Popup::Style::GREEN, kelmora::_T("DIALOG_OK", "OK"), {}}})
      ->show();
}

void BuildMenuController::onMissionsTap() {
  breadcrumb("opening missions");
  std::weak_ptr<BuildMenuController> weak = sharedFrom(this);
  auto open = [weak] {
    auto self = weak.lock();
    auto* game = gameOrNull();
    if (!self || !game) return;
    self->closeStockPanel();
    auto popup = std::make_shared<QuestsPopup>();
    game->setQuestsPopup(popup);
    pushPopup(popup);
  };
  // Until mission_house1 is completed the popup opens after a delay of 0.1, afterwards at once.
  if (!kelmora::AchievementService::instance().isQuestCompleted("mission_house1")) {
    // A second tap within the delay replaces the first, so a quick double tap opens one popup
    // instead of two.
    if (_missionsDelay) _missionsDelay->cancel();
    _missionsDelay = kelmora::_::performAfterDelay(0.1, open);
  } else {
    open();
  }
}

// --- the shop ----------------------------------------------------------------------------------

void BuildMenuController::pushShopToWindow() {
  if (isBuying()) return;
  std::weak_ptr<BuildMenuController> weak = sharedFrom(this);
  // Set before the push, so that cancelling takes the shop off the window stack; the usual
  // callback goes by _rolledOut, which this route does not set.
  _shopController->setOnCancelCallback([weak] {
    if (auto self = weak.lock()) self->removeShopFromWindow();
  });
  if (auto* game = gameOrNull(); game && game->getWindowController()) game->getWindowController()->push(_shopController);
}

void BuildMenuController::removeShopFromWindow() {
  if (auto* game = gameOrNull(); game && game->getWindowController()) game->getWindowController()->remove(_shopController);
  std::weak_ptr<BuildMenuController> weak = sharedFrom(this);
  // Gives the shop its bottom-HUD exit back; without this a later rollout could not be cancelled,
  // as the callback would still look for the shop on the window stack.
  _shopController->setOnCancelCallback([weak] {
    if (auto self = weak.lock()) self->_rolloutDisappear();
  });
}

void BuildMenuController::_rolloutAppear() {
  // Stops a second push of the same shop, and any push while a building is being placed.
  if (_rolledOut || isBuying()) return;
  if (_hudController) _hudController->pushBottomHud(_shopController, true);
  _rolledOut = true;
}

void BuildMenuController::_rolloutDisappear() {
  // popBottomHud is not told which HUD is meant, so without this test a call with the shop already
  // gone could take off another one.
  if (!_rolledOut) return;
  if (_hudController) _hudController->popBottomHud();
  _rolledOut = false;
}

// --- events ------------------------------------------------------------------------------------

void BuildMenuController::handleEvent(const std::string& event, const Value& data) {
  // Runs for every event, known or not; the branches below add what this leaves out.
  _updateIndicators();
  if (event == kelmora::AchievementService::EVENTS::DeserializedAchievements) {
    // Each badge is made once, so a repeated load reuses the ones already there.
    if (!_marketplaceIndicator) _marketplaceIndicator = _createIndicator(_marketplaceButton, "marketplace");
    if (!_socialIndicator) _socialIndicator = _createIndicator(_buttonsPanel, "social");
    if (!_missionIndicator) _missionIndicator = _createIndicator(_buttonsPanel, "missions");
    if (!_dailygoalsIndicator) _dailygoalsIndicator = _createIndicator(_dailygoalsButton, "daily_goals");
    // Comes before the update below, so the badges are counted after the goals have changed.
    _rebuildDailygoals(data);
    _updateIndicators();
  } else if (event == SpaceScreens::EVENTS::ShowingSpaceMap || event == kelmora::AchievementService::EVENTS::Claimed) {
    // Back from the space map, the shop opens on Food.
    if (event == SpaceScreens::EVENTS::ShowingSpaceMap) _shopController->setLastSavedTab("food");
    _updateIndicators();
    _updateNewIndicator();
  } else if (event == "EVENT_START_BUYING_SHOP_ITEM" || event == "UNLOCKED_TECH" || event == "merchant_claim_available" ||
             event == "merchant_items_refreshed" || event == "merchant_update_indicators" || event == "market_update" ||
             event == "saw_daily_goals") {
    _updateNewIndicator();
  } else if (event == kelmora::AchievementLevel::LEVELUP_EVENT || event == "managed_gifts") {
    _updateIndicators();
  } else if (event == EconomyData::BOOST_PRODUCTIVITY_CHANGED || event == "rewarded_video_availability_changed") {
    refreshBoostIcon();
  } else if (event == "tapjoy_status_changed") {
    auto* game = gameOrNull();
    if (game && game->getAdsController() && game->getAdsController()->getProvider() == AdsController::PROVIDERS::Tapjoy)
      refreshBoostIcon();
  }
}

void BuildMenuController::_rebuildDailygoals(const Value& record) {
  auto& quests = kelmora::AchievementService::instance();
  // Cleared before the checks, so a record without daily goals leaves none behind.
  quests.clearDailygoals();
  auto* game = gameOrNull();
  auto daily = game ? std::dynamic_pointer_cast<DailygoalsController>(game->getDailygoalsController()) : nullptr;
  const Value entries = record["dailygoals"];
  if (!daily || !entries.isTable()) return;
  const Value goals = kelmora::config()["dailygoals"]["goals"];
  // The list counts from 1 and its last index is its length: three entries are read at 1, 2 and 3.
  for (std::size_t i = 1; i <= entries.len(); ++i) {
    const Value entry = entries[static_cast<int>(i)];
    const Value id = entry["id"];
    // An entry without a text id, or one for which createGoal gives nothing, is skipped and the
    // rest are still rebuilt.
    if (!id.isString()) continue;
    auto goal = daily->createGoal(id.asString(), goals[id]);
    if (!goal) continue;
    goal->deserialize(entry["dailygoal"], Value());
    // The description is stored next to the goal, not in it, and so is put back separately on the
    // current level.
    if (auto level = goal->getCurrentLevel()) level->setDescription(entry["description"]);
  }
}

// --- placement ---------------------------------------------------------------------------------

void BuildMenuController::_startBuying(const std::string& id) {
  // Refused without a buyer or during another placement, before the sound plays and the shop
  // closes.
  if (!buyer() || isBuying()) return;
  kelmora::AudioService::instance().playSound("click");
  _rolloutDisappear();
  _enterPurchaseMode(id);
}

void BuildMenuController::_startBuyingExtension(const ObjectRef& owner) {
  auto b = buyer();
  if (!b || b->isBuying() || !owner) return;
  Value extension;
  // The building's own extension id goes first; the owner's config is the fallback, and if neither
  // is text no purchase starts.
  if (auto building = std::dynamic_pointer_cast<colony::Building>(owner)) extension = building->getExtensionId();
  if (!extension.isString()) extension = owner->getConfig()["extension"];
  if (!extension.isString()) return;
  // Goes to the buyer directly, without the collectible check and the road case of
  // _enterPurchaseMode.
  b->start(extension.asString(), owner);
  // The buyer may not have entered a placement, so the bubble appears only if one is really under
  // way.
  if (b->isBuying()) _runCoroutine();
}

// Returns true when the purchase may start now. On false a popup has been shown that holds
// startBuilding and can run it later, so the caller must not start it as well.
bool BuildMenuController::_haveEnoughCollectables(const std::string& id, const std::function<void()>& startBuilding) {
  auto* game = gameOrNull();
  const auto* economy = game ? game->getEconomy() : nullptr;
  // Without an economy there is nothing to count, and the purchase is let through.
  if (!economy) return true;
  const Value claimed = game->getResourcesForConstruction();
  const Value cost = colony::BuildingUtil::getBuildingCost(id, true);
  const Value items = kelmora::config()["items"];
  std::string missing;
  eachEntry(cost, [&](const Value& item, const Value& amount) {
    // Once one shortfall is found the remaining entries return at once, so the popup names a
    // single item.
    if (!missing.empty() || !item.isString()) return;
    if (items[item]["category"] != Value(Item::COLLECTABLE_TYPE)) return;
    // Items already claimed for construction are not free to spend: 5 owned with 3 claimed leaves
    // 2, which is short for a cost of 3.
    const double have = economy->getNumItems(item.asString()) - claimed[item].asNumber(0);
    if (have < amount.asNumber(0)) missing = item.asString();
  });
  if (missing.empty()) return true;
  auto unlock = [] {
    auto* g = gameOrNull();
    const auto& player = g ? g->getPlayer() : nullptr;
    if (player && player->getTechTree()) player->getTechTree()->unlockMissionTech("short_on_collectible");
  };
  // The catalogue's name is a localised text: its id would show only where it has none.
  std::string buildingName = catalogueText(kelmora::config()["buildings"][id]["name"]);
  if (buildingName.empty()) buildingName = id;
  auto popup = std::make_shared<PopupMissingCollectibles>(
      missing, Item::getName(missing), buildingName,
      [startBuilding, unlock] {
        // Starting comes first, then the tech unlock; the popup's other callback does the unlock
        // alone.
        startBuilding();
        unlock();
      },
      unlock);
  popup->makePopup();
  popup->show();
  return false;
}

void BuildMenuController::_enterPurchaseMode(const std::string& id, const ObjectRef& owner, std::optional<kelmora::MapPair> cell) {
  const Value record = kelmora::config()["buildings"][id];
  std::weak_ptr<BuildMenuController> weak = sharedFrom(this);
  // Everything is captured by value, since the popup for missing collectibles may run this after
  // the function has returned.
  auto startBuilding = [weak, id, owner, cell, record] {
    auto self = weak.lock();
    auto* game = gameOrNull();
    const auto& map = game ? game->getMapController() : nullptr;
    if (!self || !map) return;
    // Roads go to the road designer and get neither the buyer nor its bubble.
    if (record["type"] == Value("road")) {
      if (const auto& designer = map->getRoadDesigner()) designer->start(Value(id));
      return;
    }
    auto b = map->getBuildingBuyer();
    b->start(id, owner, cell);
    if (b->isBuying()) self->_runCoroutine();
  };
  if (_haveEnoughCollectables(id, startBuilding)) startBuilding();
}

void BuildMenuController::restoreMenuState(const Value& state) {
  // Both ways of giving up go through here: the reason is logged and the saved state is cleared
  // from the player.
  auto clear = [](const std::string& why) {
    mlog->warn("The saved placement is not restored: " + why);
    auto* game = gameOrNull();
    if (game && game->getPlayer()) game->getPlayer()->clearMenuState();
  };
  const std::string id = state["buildingId"].asString("");
  if (!kelmora::config()["buildings"][id].isTable()) return clear("no building " + id);
  ObjectRef owner;
  if (state["buildingOwner"].isTable()) {
    auto* game = gameOrNull();
    const auto& map = game ? game->getMapController() : nullptr;
    // The owner is saved as a cell, not as an object, so it is found again by what stands on that
    // cell now.
    const auto object = map && map->getMap() ? map->getMap()->getObjectOnCell(kelmora::MapPair::fromValue(state["buildingOwner"])) : nullptr;
    owner = std::dynamic_pointer_cast<kelmora::MapObject>(object);
    // A named owner that cannot be found ends the restore, whereas a state that names none goes on
    // with a null owner.
    if (!owner) return clear("the owner of " + id + " is gone");
  }
  std::optional<kelmora::MapPair> cell;
  if (state["cellPos"].isTable()) cell = kelmora::MapPair::fromValue(state["cellPos"]);
  // Takes the same path as a purchase from the shop, so collectibles are checked again.
  _enterPurchaseMode(id, owner, cell);
}

void BuildMenuController::confirm() {
  auto b = buyer();
  if (!b || !b->isBuying()) return;
  const auto* economy = GameWorld::instance().getEconomy();
  const double underConstruction = economy ? economy->getTotalNumInConstructionBuildings() : 0;
  const double limit = kelmora::config()["misc"]["warn_construction_limit"].asNumber(4);
  // With the default limit of 4, a placement confirmed while 3 buildings are under construction
  // goes straight through; with 4 the player is asked first.
  if (underConstruction >= limit) {
    std::weak_ptr<BuildMenuController> weak = sharedFrom(this);
    std::vector<Popup::Button> buttons{
        {"cancel", Popup::Style::RED, kelmora::_T("CANCEL", "Cancel"),
         [weak] {
           // Cancelling the warning gives up the whole placement, not just the question.
           if (auto self = weak.lock()) self->abort();
           return false;
         }},
        {"ok", Popup::Style::GREEN, kelmora::_T("OK", "OK"), [weak] {
           auto self = weak.lock();
           // The buyer is fetched again, since the map may have changed while the popup was open.
           auto b = self ? self->buyer() : nullptr;
           if (b && b->confirm()) self->hideConfirm();
           return false;
         }}};
    std::make_shared<Popup>(kelmora::_T("POPUP_WARN_CONSTRUCTION_LIMIT_TITLE", "Slow construction"),
                            kelmora::_T("POPUP_WARN_CONSTRUCTION_LIMIT_DESC",
                                        "Constructing multiple buildings at once will be very slow. Are you sure?"),
                            std::move(buttons), true)
        ->show();
    return;
  }
  // A refused confirm leaves the bubble up and the placement open.
  if (b->confirm()) hideConfirm();
}

void BuildMenuController::abort() {
  auto b = buyer();
  if (b && b->isBuying() && b->abort()) hideConfirm();
}

void BuildMenuController::rotate() {
  if (auto b = buyer(); b && b->isBuying()) b->rotate();
}

// --- the bubble --------------------------------------------------------------------------------

double BuildMenuController::confirmHeight(double verticalSize) {
  // The comparison is exact: sizes 3 and 4 share 650, and a value outside 1 to 4, or a fraction
  // such as 2.5, gets 700.
  if (verticalSize == 1) return 400;
  if (verticalSize == 2) return 450;
  if (verticalSize == 3 || verticalSize == 4) return 650;
  return 700;
}

void BuildMenuController::hideConfirm() {
  if (_confirmView && _confirmView->isShowing()) _confirmView->hide();
}

void BuildMenuController::updateConfirm() {
  auto b = buyer();
  const auto& building = b ? b->getBuilding() : nullptr;
  if (!building || !_confirmView) return;
  const auto at = building->getRootLocation();
  // The bubble scales with the camera. At zoom 1 and vertical size 2, s is 0.45 and 450 * 0.45 *
  // 0.7 = 141.75 is added to the root's y; at zoom 2 both the scale and the distance double.
  const double s = 0.45 * kelmora::Nikon::instance().getTrueZoom();
  const double height = confirmHeight(building->getVerticalSize());
  _confirmPosition = {at.x, at.y + height * s * 0.7};
  _confirmView->setPos(_confirmPosition.x, _confirmPosition.y);
  if (auto spine = _confirmView->getSpine(); spine && spine->getMainProp()) spine->getMainProp()->setScl(s, s);
  // The panel's own box takes the touches before its skeleton's regions do: it scales with the
  // picture, or a zoomed-out camera leaves the construct and cancel parts outside it.
  _confirmView->setSize(CONFIRM_SIZE[0] * s, CONFIRM_SIZE[1] * s);
  // Taken anew on every update, so the approve part follows the buyer's present answer.
  _confirmEnabled = b->canBuild();
  if (_confirmSpine) {
    // Approve and cancel play on separate tracks, 2 and 3, so each can be on or off without
    // touching the other.
    _confirmSpine->setAnimation(_confirmEnabled ? "confirm_enable" : "confirm_disable", false, 2);
    // A tutorial step whose touch filter leaves out "cancel" shows the cancel part switched off
    // (the touch service already refuses touches on it).
    _cancelEnabled = kelmora::TouchInputService::instance().canTouchLabel("cancel");
    _confirmSpine->setAnimation(_cancelEnabled ? "cancel_enable" : "cancel_disable", false, 3);
  }
}

void BuildMenuController::_runCoroutine() {
  auto b = buyer();
  if (!b || !b->getMap() || !_confirmView) return;
  const auto& building = b->getBuilding();
  // A first position only; updateConfirm below replaces it as soon as there is a building.
  _confirmView->setPos(0, confirmHeight(building ? building->getVerticalSize() : 1));
  _confirmView->setLocalPriority(CONFIRM_PRIORITY);
  if (!_confirmView->isShowing()) _confirmView->show(b->getMap()->getObjectLayer());
  updateConfirm();
  // A task still running from an earlier placement is reused: it asks the buyer anew on each turn
  // and so follows the new building.
  if (_confirmTask && _confirmTask->isAlive()) return;
  std::weak_ptr<BuildMenuController> weak = sharedFrom(this);
  _confirmTask = kelmora::Engine::startTask(
      [weak] {
        for (;;) {
          {
            // The strong pointer lives only inside this block. Held across the yield, it would
            // keep the menu alive for as long as the task waits, and the destructor that stops the
            // task could not run.
            auto self = weak.lock();
            if (!self) return;
            // Covers every way a placement can end, including those that do not pass through
            // confirm or abort here.
            if (!self->isBuying()) {
              self->hideConfirm();
              return;
            }
            self->updateConfirm();
          }
          if (!kelmora::Scheduler::yield()) return;
        }
      },
      "korvane.ui.hud.BuildMenuController.confirm");
}

}  // namespace korvane
