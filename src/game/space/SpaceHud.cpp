/*
 * Runs the space map's HUD: one panel tree, built once, whose Spine skeletons are then driven by
 * animations on separate tracks. show() puts the tree on the bottom-HUD stack or straight on a
 * layer, refreshes gauge and texts, builds the craft pictures and joins the event system and the
 * UI loop; hide() takes these steps back but keeps the panels. In between, events rewrite the top
 * bar and update() moves the health gauge. Taps reach the on... methods, which pass the work to
 * the world's other services. The flags _pushed, _registered and _inUiLoop remember what show()
 * joined, so that hide() leaves exactly that.
 */
#include "game/space/SpaceHud.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SpaceScreens.h"
#include "game/space/SpaceMap.h"
#include "game/core/SyncRequests.h"
#include "game/space/CampaignMissionController.h"
#include "game/core/config/ShipCatalogue.h"
#include "game/space/CombatController.h"
#include "game/space/LeaderboardsPopup.h"
#include "game/space/Ship.h"
#include "game/space/Station.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/ResourceController.h"
#include "game/ui/popups/Popup.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Switches.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

namespace {
kelmora::LoggerHandle log("korvane.ui.hud.SpaceHud");

constexpr const char* BOTTOM_SKELETON = "ui/multiplayer/space_map_panel.json";
constexpr const char* TOP_SKELETON = "ui/multiplayer/resource_hud_map.json";
constexpr const char* LEADERBOARDS_SKELETON = "ui/multiplayer/leaderboards_hud.json";

// Falls back to 1 for a zero, negative, NaN or infinite multiplier, because build() divides the
// screen width by the result.
double uiMultiplier() {
  const double m = kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::UI));
  return m > 0 && std::isfinite(m) ? m : 1;
}

// Gives null for a panel that isn't there, so skeletons can be asked for before build(); callers
// have to test the result.
std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

Value localized(const char* key, const char* fallback) { return Value(kelmora::_T(key, fallback)->toString()); }

// A region that clicks, lights its highlights and covers the given slots.
Value region(const char* highlight, std::vector<const char*> cover) {
  Value expand = Value::table();
  for (const char* slot : cover) expand.append(slot);
  return Value::record({{"alpha", highlight}, {"expand", expand}, {"sound", "click"}});
}

// Keeps only the slots whose value is a table and drops everything else, so loadItems() gets
// nothing but part descriptions. Items that are no table at all give an empty result, which means
// a bare hull.
Value partsOf(const Value& items) {
  Value parts = Value::table();
  if (auto* t = items.tablePtr()) {
    for (const auto& [slot, part] : t->entries()) {
      if (part.isTable()) parts.set(slot, part);
    }
  }
  return parts;
}

// Rounds down, so 12.9 counts as 12 and the bar doesn't promise a unit the player can't spend yet.
std::string count(double amount) {
  if (!std::isfinite(amount)) return "0";
  return Value(std::floor(amount)).toString();
}
}  // namespace

// One list serves both the registration in show() and the filter in handleEvent(), so an event
// added here is handled in both. "mission_over" is in it for the stars text; the others announce a
// changed resource.
const std::vector<std::string>& SpaceHud::EVENTS_TO_HANDLE() {
  static const std::vector<std::string> events = {Player::EVENTS::FusionCellCountChanged, Player::EVENTS::SpaceFoodCountChanged,
                                                  Player::EVENTS::ScrapCountChanged, Player::EVENTS::CreditCountChanged,
                                                  "mission_over"};
  return events;
}

SpaceHud::SpaceHud() = default;

SpaceHud::~SpaceHud() {
  // Covers a HUD that dies while still registered, without hide() having run. The removal takes a
  // raw pointer and so needs no shared owner, which no longer exists at this point.
  if (_registered) kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
  destroyPictures();
}

std::shared_ptr<kelmora::spine::SpineObject> SpaceHud::getSpaceHudSkeleton() const { return skeletonOf(_bottom); }
std::shared_ptr<kelmora::spine::SpineObject> SpaceHud::getTopSkeleton() const { return skeletonOf(_top); }
std::shared_ptr<kelmora::spine::SpineObject> SpaceHud::getLeaderboardsSkeleton() const { return skeletonOf(_leaderboards); }

// A missing panel, skeleton or animation makes this a silent no-op, so callers needn't check what
// the artwork contains.
void SpaceHud::play(const PanelPtr& panel, const char* animation, bool loop, int track) {
  if (auto s = skeletonOf(panel); s && s->hasAnimation(animation)) s->setAnimation(animation, loop, track);
}

void SpaceHud::build() {
  const double m = uiMultiplier();
  const auto& screen = kelmora::System::instance().getScreenSize();
  // The root panel's scaler applies the multiplier again, so the width is given in UI units: a
  // screen 2048 wide at a multiplier of 2 makes a panel of 1024.
  const double width = double(screen.width) / m;
  const Value bottomTags = Value::record({{"HOME", localized("SPACE_HUD_HOME", "Home")},
                                          {"MANAGE_SPACECRAFT", localized("SPACE_HUD_MANAGE_SPACECRAFT", "Manage Spacecraft")},
                                          {"MANAGE_SPACE_STATION",
                                           localized("SPACE_HUD_MANAGE_SPACE_STATION", "Manage Space Station")}});
  const Value bottom = Value::record(
      {{"id", "space_hud"},
       {"align", NUI::Align::Bottom},
       {"size", Value::list({width, BOTTOM_HEIGHT})},
       {"priority", 100},
       {"flags", NUI::Flags::GlobalIndex},
       {"spine", Value::record({{"file", BOTTOM_SKELETON},
                                {"tags", bottomTags},
                                {"touch", Value::record({{"home_click", region("home_additive", {"home_click", "home_additive", "space_map_screen"})},
                                                         {"station_click", region("station_additive", {"station_click", "station_additive"})},
                                                         {"spacecraft_click", region("spacecraft_additive", {"spacecraft_click", "spacecraft_additive"})}})}})}});
  // The tags start empty and updateTopHud() fills them by name; a tag renamed here must be renamed
  // there too.
  const Value topTags = Value::record({{"RESOURCE_FUSION_CELLS", ""},
                                       {"RESOURCE_SPACE_FOOD", ""},
                                       {"RESOURCE_SCRAP", ""},
                                       {"RESOURCE_CREDITS", ""},
                                       {"STARS_COLLECTED", ""}});
  const Value top = Value::record(
      {{"id", "top_space_hud"},
       {"align", NUI::Align::Top},
       {"size", NUI::ScreenSize()},
       {"priority", 1},
       {"flags", NUI::Flags::GlobalIndex},
       {"spine", Value::record({{"file", TOP_SKELETON},
                                {"tags", topTags},
                                {"touch", Value::record({{"icon_credits", Value::record({{"sound", "click"}})}})}})}});
  const Value leaderboards = Value::record(
      {{"id", "leaderboards"},
       {"align", NUI::Align::TopRight},
       {"size", Value::list({LEADERBOARDS_SIZE, LEADERBOARDS_SIZE})},
       {"priority", 105},
       {"spine", Value::record({{"file", LEADERBOARDS_SKELETON},
                                {"touch", Value::record({{"leaderboards_click",
                                                          region("leaderboards_additive", {"leaderboards_click", "leaderboards_additive",
                                                                                           "leaderboards_button", "leaderboards",
                                                                                           "leaderboards_icon"})}})}})}});
  _hud = NUI::create(Value::record({{"id", "space_map_hud"},
                                    {"size", NUI::ScreenSize()},
                                    {"scaler", NUI::Scaler::UI},
                                    {"children", Value::list({bottom, top, leaderboards})}}));
  // The ids must match those in the descriptions above. The skeleton getters, play() and bind()
  // all go through these three pointers.
  _bottom = _hud->find(Value("space_hud")).first;
  _top = _hud->find(Value("top_space_hud")).first;
  _leaderboards = _hud->find(Value("leaderboards")).first;
  bind();
}

void SpaceHud::bind() {
  // The touch handlers live in skeletons that this HUD owns through its panels, so capturing a
  // shared pointer would form a cycle and the HUD would never be freed. Taking the pointer from
  // shared_from_this() also means that the HUD must already have a shared owner when it is built.
  std::weak_ptr<SpaceHud> weak = std::static_pointer_cast<SpaceHud>(shared_from_this());
  auto on = [weak](const PanelPtr& panel, const char* slot, void (SpaceHud::*action)()) {
    auto s = panel ? panel->getSpine() : nullptr;
    if (!s) return;
    s->onTouch(slot, Value(), Value(), [weak, action](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) ((*self).*action)();
      return Value(true);
    });
  };
  // Each slot name must also be a key of the "touch" table that build() gave the same panel.
  on(_bottom, "home_click", &SpaceHud::onHome);
  on(_bottom, "station_click", &SpaceHud::onStation);
  on(_bottom, "spacecraft_click", &SpaceHud::onSpacecraft);
  on(_top, "icon_credits", &SpaceHud::onCredits);
  on(_leaderboards, "leaderboards_click", &SpaceHud::onLeaderboards);
}

void SpaceHud::onHome() {
  auto& world = GameWorld::instance();
  // The root's switch closes a showing space map.
  if (world.getSpaceMap() && world.getSpaceMap()->isShowing()) world.toggleSpaceMap();
}

void SpaceHud::onStation() {
  auto& world = GameWorld::instance();
  const auto& player = world.getPlayer();
  // This trigger differs from "show_spacestation", which show() uses to reveal the station. The
  // button can therefore be visible before the station is built, and a tap then gets the popup
  // below.
  if (player && player->getPermanentTrigger("spacestation_built").truthy()) {
    if (auto* screens = world.getSpaceScreens()) screens->showShipDesigner(true, Value());
    return;
  }
  auto popup = std::make_shared<Popup>(
      kelmora::_T("SPACE_HUD_CANT_OPEN_SPACESTATION_TITLE", "Spacestation"),
      kelmora::_T("SPACE_HUD_CANT_OPEN_SPACESTATION_CONTENT", "Spacestation is not built yet"),
      std::vector<Popup::Button>{{"", Popup::Style::GREEN, kelmora::_T("SPACE_HUD_CANT_OPEN_SPACESTATION_OK", "OK"), {}}},
      true);
  popup->makePopup();
  popup->show();
}

void SpaceHud::onSpacecraft() {
  if (auto* screens = GameWorld::instance().getSpaceScreens()) screens->showShipDesigner(false, Value());
}

void SpaceHud::onCredits() {
  if (!kelmora::Switches::isSet("_CHEATS")) return;
  // The one panel the colony's resource bar made, so its switches hold on both screens.
  auto& world = GameWorld::instance();
  const auto& hud = world.getHudController();
  const auto& resources = hud ? hud->getResourceController() : nullptr;
  // Any link of the chain may be missing; null is handed down to the single test below.
  const auto& panel = resources ? resources->getCheatPanel() : nullptr;
  if (!panel) return;
  if (const auto& popups = world.getPopupController()) popups->push(panel);
}

void SpaceHud::onLeaderboards() {
  auto& world = GameWorld::instance();
  // A true answer ends the tap before a leaderboards popup is made. With no sync service the test
  // is skipped and the popup opens.
  if (auto* sync = world.getSyncRequests(); sync && sync->showNotConnectedPopup()) return;
  _leaderboardsPopup = LeaderboardsPopup::create();
  if (const auto& popups = world.getPopupController()) popups->push(_leaderboardsPopup);
}

// The choice is made once and kept: the HUD controller's first layer if it has one, otherwise a
// layer created here. A controller that turns up later doesn't change it.
void SpaceHud::ensureLayer() {
  if (_layer) return;
  const auto& hudController = GameWorld::instance().getHudController();
  _layer = hudController && !hudController->getLayers().empty() && hudController->getLayers()[0]
               ? hudController->getLayers()[0]
               : kelmora::RenderService::instance().createLayer("HUD");
}

void SpaceHud::show(bool push) {
  auto& world = GameWorld::instance();
  const auto& hudController = world.getHudController();
  // Has to come first: the direct show below and the craft pictures both draw on this layer.
  ensureLayer();
  if (!_hud) {
    build();
    play(_bottom, "ship_health_progress", true, HEALTH_TRACK);
    // Must follow build(), since the button methods this is meant to reach return at once while
    // _hud is null.
    if (_refreshUIState) _refreshUIState();
  }
  // With push set but no HUD controller, the panel is shown directly and _pushed stays false, so
  // hide() takes its direct branch as well.
  if (push && hudController) {
    hudController->pushBottomHud(_hud);
    _pushed = true;
  } else {
    _hud->show(_layer);
  }
  _showing = true;
  play(_top, "appear", false, 1);
  updateHealth();
  updateTopHud();
  // Needs the bottom panel's skeleton, because the ship hangs from one of its slots; it can't move
  // ahead of build().
  buildShip();
  // The flag keeps a second show() without a hide() between from registering twice. The cast goes
  // through SpaceHud because Object and EventHandler are unrelated bases, with no static cast from
  // one to the other.
  if (!_registered) {
    _registered = kelmora::Events::instance().addEventHandler(
        std::static_pointer_cast<kelmora::EventHandler>(std::static_pointer_cast<SpaceHud>(shared_from_this())),
        EVENTS_TO_HANDLE());
  }
  const auto& player = world.getPlayer();
  if (player && player->getPermanentTrigger("show_spacestation").truthy()) {
    play(_bottom, "spacestation_visible", false, SPACESTATION_TRACK);
    buildStation();
  } else {
    play(_bottom, "spacestation_hidden", false, SPACESTATION_TRACK);
  }
  if (!_inUiLoop) {
    world.addUIObject(shared_from_this());
    _inUiLoop = true;
  }
}

void SpaceHud::hide(bool pop) {
  auto& world = GameWorld::instance();
  // popBottomHud() isn't told which panel to remove, so it is called only if show() really pushed
  // this one. With pop false the panel is merely hidden and _pushed stays true, which lets a later
  // hide() still take it off the stack.
  if (pop && _pushed && world.getHudController()) {
    world.getHudController()->popBottomHud();
    _pushed = false;
  } else if (_hud) {
    _hud->hide();
  }
  _showing = false;
  destroyPictures();
  if (_registered) kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
  _registered = false;
  if (_inUiLoop) world.removeUIObject(shared_from_this());
  _inUiLoop = false;
}

void SpaceHud::destroyPictures() {
  // The member is emptied before destroy() runs, so nothing called from there can find a
  // half-destroyed picture. It also makes a repeated call harmless, as when the destructor follows
  // hide().
  if (auto ship = std::exchange(_ship, nullptr)) ship->destroy();
  if (auto station = std::exchange(_spaceStation, nullptr)) station->destroy();
}

// Builds the picture afresh from the player's current ship record, so a hull or parts changed
// since the last show appear now. With no hull table or no layer, _ship stays null, and its users
// have to test for that.
void SpaceHud::buildShip() {
  if (_ship) _ship->destroy();
  _ship = nullptr;
  const auto& player = GameWorld::instance().getPlayer();
  const Value record = player && player->getShip() ? player->getShip()->getConfig() : Value();
  const Value hull = shipcatalogue::entry(record["shipId"]);
  if (!hull.isTable() || !_layer) return;
  _ship = Ship::create(_layer, hull, CombatController::TEAMS::PLAYER, true);
  _ship->loadItems(partsOf(record["items"]));
  // Status bars belong to a battle; here the panel's own gauge shows the ship's health.
  if (const auto& bars = _ship->getStatusDisplay()) bars->hide();
  hang(*_ship, "icon_ship", 1, 0, 0);
  if (const auto& spine = _ship->getSpine(); spine && spine->hasAnimation("appear_space_map")) {
    // warpOutShip() uses the same track, so a warp-out replaces this animation instead of mixing
    // with it.
    spine->setAnimation("appear_space_map", false, Ship::TRACKS::APPEAR);
  }
  _ship->setColor(CombatController::teamTint(CombatController::TEAMS::PLAYER));
  _ship->enableThrusters(THRUSTER_SPEED);
}

// Follows the same steps as buildShip(), with the station's own record, slot, scale and offset.
void SpaceHud::buildStation() {
  if (_spaceStation) _spaceStation->destroy();
  _spaceStation = nullptr;
  const auto& player = GameWorld::instance().getPlayer();
  const Value record = player && player->getSpaceStation() ? player->getSpaceStation()->getConfig() : Value();
  const Value hull = shipcatalogue::entry(record["shipId"]);
  if (!hull.isTable() || !_layer) return;
  _spaceStation = Station::create(_layer, hull, CombatController::TEAMS::PLAYER, true);
  _spaceStation->loadItems(partsOf(record["items"]));
  if (const auto& bars = _spaceStation->getStatusDisplay()) bars->hide();
  hang(*_spaceStation, "icon_spacestation", 1 / STATION_SCALE_DIVISOR, STATION_X, STATION_Y);
  // The entrance plays once on track 1 while the two rotations loop on tracks 2 and 3; separate
  // tracks let them run together. Each is tested first because a hull's skeleton may lack it.
  if (const auto& spine = _spaceStation->getSpine()) {
    if (spine->hasAnimation("appear_space_map")) spine->setAnimation("appear_space_map", false, 1);
    if (spine->hasAnimation("idle_rotation")) spine->setAnimation("idle_rotation", true, 2);
    if (spine->hasAnimation("idle_rotation_center")) spine->setAnimation("idle_rotation_center", true, 3);
  }
  _spaceStation->setColor(CombatController::teamTint(CombatController::TEAMS::PLAYER));
}

void SpaceHud::hang(Ship& craft, const char* slot, double scale, double x, double y) {
  if (!craft.prop) return;
  auto s = getSpaceHudSkeleton();
  if (!s) return;
  // An empty prop stands in for the slot's picture; the craft hangs from it, so it moves, scales
  // and shows with the panel. The panel already carries the "ui" size multiplier.
  auto anchor = std::make_shared<kelmora::platform::gfx::Prop>();
  // Mirrors the vertical axis for whatever hangs from the anchor: the station's y of -240 lands at
  // +240 along the slot's own axis, before the multiplier.
  anchor->setScl(1, -1);
  // A nil result means the skeleton has no such slot. Leaving before setParent() keeps the craft
  // from hanging on an anchor that nothing draws.
  if (s->setAttachment(slot, Value(std::static_pointer_cast<kelmora::Object>(anchor))).isNil()) {
    log->warn("No slot for a craft's picture:", slot);
    return;
  }
  craft.setParent(anchor);
  const double m = uiMultiplier();
  // Scale and offset grow together, so the picture keeps its place in the slot at any multiplier.
  // At 2 the station gets a scale of 2 / 1.4, about 1.43, and the location (-20, -480); the ship
  // gets 2 and (0, 0).
  craft.prop->setScl(scale * m, scale * m);
  craft.prop->setLoc(x * m, y * m);
  // Just above the slot's place in the panel, which draws the panel's back below it.
  craft.setPriority(anchor->getPriority() + CRAFT_PRIORITY);
}

void SpaceHud::updateHealth() {
  auto s = getSpaceHudSkeleton();
  if (!s) return;
  const auto& player = GameWorld::instance().getPlayer();
  double health = player && player->getShip() ? player->getShip()->getShipHealth() : 0;
  // Has to precede the clamp, which would let NaN through because every comparison with it is
  // false.
  if (!std::isfinite(health)) health = 0;
  health = std::clamp(health, 0.0, 1.0);
  // Starts the animation only if the track holds something else, since this runs on each tick of
  // the UI loop and would otherwise restart it every time.
  if (s->getCurrentAnimation(HEALTH_TRACK) != "ship_health_progress" && s->hasAnimation("ship_health_progress")) {
    s->setAnimation("ship_health_progress", true, HEALTH_TRACK);
  }
  s->setForcedTime(HEALTH_TRACK, health, true);
}

void SpaceHud::update(double) {
  // hide() clears the flag before it leaves the UI loop, so a tick arriving in between does
  // nothing.
  if (_showing) updateHealth();
}

// The arguments are ignored: any listed event makes the bar read all its values again, so it can't
// drift from the player's real amounts.
void SpaceHud::handleEvent(const std::string& event, const kelmora::Args&) {
  const auto& events = EVENTS_TO_HANDLE();
  if (std::find(events.begin(), events.end(), event) != events.end()) updateTopHud();
}

bool SpaceHud::handleTouch(const kelmora::TouchPtr& touch) { return _hud && _hud->handleTouch(touch); }

// Collected stars come from the mission results, the total from the configured levels. Results of
// {3, 2} for chapter 1 and {5} for chapter 2 give 3 + 2 + 3 = 8, the 5 being cut to 3; with two
// chapters of ten missions configured, the text is "8/60".
std::string SpaceHud::starsText() {
  int collected = 0;
  const auto& campaign = GameWorld::instance().getCampaignMissionController();
  const Value results = campaign ? campaign->getMissionResults() : Value::table();
  // Chapters and missions count from 1 and each walk ends at its first gap, so results for
  // chapters 1 and 3 without chapter 2 add up chapter 1 alone.
  for (int chapter = 1;; ++chapter) {
    const Value missions = results[chapter];
    if (!missions.isTable()) break;
    for (int mission = 1;; ++mission) {
      const Value stars = missions[mission];
      if (!stars.isNumber() || !std::isfinite(stars.asNumber())) break;
      collected += static_cast<int>(std::clamp(stars.asNumber(), 0.0, 3.0));
    }
  }
  int total = 0;
  const Value levels = kelmora::config()["space_map"]["campaign_levels"];
  for (std::size_t chapter = 1; chapter <= levels.len(); ++chapter) {
    const Value missions = levels[static_cast<int>(chapter)];
    // Each configured mission is worth three stars, played or not. Unlike the walk above, a
    // chapter that is no table is skipped and doesn't end the count.
    if (missions.isTable()) total += 3 * static_cast<int>(missions.len());
  }
  return std::to_string(collected) + "/" + std::to_string(total);
}

void SpaceHud::updateTopHud() {
  if (!_hud) return;
  Value texts = Value::table();
  // Without a player only the stars are set; the resource tags then keep whatever text the
  // skeleton already shows.
  if (const auto& player = GameWorld::instance().getPlayer()) {
    texts.set("RESOURCE_FUSION_CELLS", Value(count(player->getFusionCells())));
    texts.set("RESOURCE_SPACE_FOOD", Value(count(player->getSpaceFood())));
    texts.set("RESOURCE_SCRAP", Value(count(player->getScraps())));
    texts.set("RESOURCE_CREDITS", Value(count(player->getCredits())));
  }
  texts.set("STARS_COLLECTED", Value(starsText()));
  // Stored before the skeleton is looked up, so getTopTexts() is current even if there is no
  // skeleton to write to.
  _topTexts = texts;
  if (auto s = getTopSkeleton()) {
    texts.tablePtr()->forEach([&](const Value& tag, const Value& text) { s->setString(tag.asString(), text); });
  }
}

// Normally the picture exists and just plays its warp-out. If it doesn't, one is built on the spot
// so that the animation can still be seen, and the error is logged because a ship was expected
// here. That picture stays in _ship until the next build or hide().
void SpaceHud::warpOutShip() {
  if (_ship && _ship->getSpine()) {
    if (_ship->getSpine()->hasAnimation("warp_out_space_map")) {
      _ship->getSpine()->setAnimation("warp_out_space_map", false, Ship::TRACKS::APPEAR);
    }
    return;
  }
  // This may run before the first show(), and buildShip() gives up without a layer.
  ensureLayer();
  buildShip();
  if (_ship && _ship->getSpine() && _ship->getSpine()->hasAnimation("warp_out_space_map")) {
    _ship->getSpine()->setAnimation("warp_out_space_map", false, Ship::TRACKS::APPEAR);
  }
  const auto& player = GameWorld::instance().getPlayer();
  log->error("missing ship visuals, ship: ", player && player->getShip() ? player->getShip()->getConfig()["shipId"] : Value());
}

// Each of these button methods records the state with setButton() and then plays the matching
// animation. Home, spacecraft and station have a track each, apart from the health gauge's, so
// changing one button leaves the others and the gauge alone.
void SpaceHud::showHomeButton() {
  if (!_hud) return;
  setButton("home", true);
  play(_bottom, "home_visible", false, HOME_TRACK);
}
void SpaceHud::hideHomeButton() {
  if (!_hud) return;
  setButton("home", false);
  play(_bottom, "home_hidden", false, HOME_TRACK);
}
void SpaceHud::showSpacecraftButton() {
  if (!_hud) return;
  setButton("spacecraft", true);
  play(_bottom, "spacecraft_visible", false, SPACECRAFT_TRACK);
}
void SpaceHud::hideSpacecraftButton() {
  if (!_hud) return;
  setButton("spacecraft", false);
  play(_bottom, "spacecraft_hidden", false, SPACECRAFT_TRACK);
}
// show() plays these same station animations on the same track, so whichever ran last decides what
// is seen.
void SpaceHud::showSpacestationButton() {
  if (!_hud) return;
  setButton("spacestation", true);
  play(_bottom, "spacestation_visible", false, SPACESTATION_TRACK);
}
void SpaceHud::hideSpacestationButton() {
  if (!_hud) return;
  setButton("spacestation", false);
  play(_bottom, "spacestation_hidden", false, SPACESTATION_TRACK);
}
// This button has a panel and skeleton of its own, so its track 1 can't collide with the bottom
// panel's tracks.
void SpaceHud::showLeaderboardsButton() {
  if (!_hud) return;
  setButton("leaderboards", true);
  play(_leaderboards, "leaderboards_visible", false, 1);
}
void SpaceHud::hideLeaderboardsButton() {
  if (!_hud) return;
  setButton("leaderboards", false);
  play(_leaderboards, "leaderboards_hidden", false, 1);
}

}  // namespace korvane
