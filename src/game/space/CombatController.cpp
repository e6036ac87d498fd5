/*
 * Builds a battle from a configuration table, advances it in slices of frame time and takes it
 * down again. loadConfig resets the clocks, has the PvP or campaign loader create ships through
 * createShip, and sets the countdown. update then spends frame time on that countdown or on step,
 * which moves the battle clock, sweeps out marked objects and ticks the others. finishCombat stops
 * the fighting and schedules handOver, but the object lists stay filled until close. Ships and
 * projectiles are removed by marking them for cleanUp, so the code that marks them can run in the
 * middle of a tick.
 */
#include "game/space/CombatController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/colony/MapController.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/SyncRequests.h"
#include "game/space/CampaignMissionController.h"
#include "game/core/config/ShipCatalogue.h"
#include "game/core/player/Credentials.h"
#include "game/core/space/PvpController.h"
#include "game/space/BattleEffects.h"
#include "game/space/CombatHud.h"
#include "game/space/CombatTriggers.h"
#include "game/space/ReplayController.h"
#include "game/space/Station.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/Popup.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/camera/Nikon.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("game.space.CombatController");

// Tolerance for comparing sums of frame times. Without it a rounding remainder would count as time
// still to be spent, or hold the countdown just above zero.
constexpr double kNearZero = 1e-8;

// NaN and infinity are treated like a missing value, so a caller's value_or default covers them
// too.
std::optional<double> number(const Value& v) {
  if (!v.isNumber() || !std::isfinite(v.asNumber())) return std::nullopt;
  return v.asNumber();
}

// Reads slots 1 and 2. One bad coordinate discards the pair, so {100, "a"} gives no point and not
// (100, 0).
std::optional<Ship::Point> point(const Value& v) {
  auto x = number(v[1]), y = number(v[2]);
  if (!x || !y) return std::nullopt;
  return Ship::Point{*x, *y};
}

// A part map with the saved form's empty slots (false) left out.
Value partsOf(const Value& items) {
  // Starting from an empty table means that items which are not a table give an empty part map.
  // Slots keep their keys: {1: part, 2: false, 3: part} becomes slots 1 and 3, not 1 and 2.
  Value parts = Value::table();
  if (auto* t = items.tablePtr()) {
    for (const auto& [slot, part] : t->entries()) {
      if (part.isTable()) parts.set(slot, part);
    }
  }
  return parts;
}

kelmora::NikonMove::Easing easingOf(const Value& ease) {
  if (ease.isFunction()) {
    // The lambda holds its own Value, since the easing is called after this function has returned.
    // If the script function gives no number, b + c is used, the end value of the move: start 10
    // and change 5 give 15.
    return [ease](double t, double b, double c, double d) { return ease.call({t, b, c, d}).asNumber(b + c); };
  }
  if (ease.isString()) {
    // An unknown name is logged and falls through to the default below; a missing easing reaches
    // the same default silently.
    if (auto fn = kelmora::math::easing::byName(ease.asString())) return fn;
    log->warn("Unknown camera easing", ease, ": out-sine");
  }
  return kelmora::math::easing::outSine;
}
}  // namespace

kelmora::platform::gfx::Color CombatController::teamTint(int team) {
  if (team == TEAMS::PLAYER) return {0.396f, 0.859f, 0.922f, 1};
  return {0.922f, 0.322f, 0.314f, 1};
}

// Created with the controller, because the methods below call the replay controller without
// testing for null.
CombatController::CombatController() : _replayController(std::make_shared<ReplayController>()) {}

CombatController::~CombatController() {
  if (_handOver) _handOver->cancel();
}

// --- loading -----------------------------------------------------------------------------------------

void CombatController::loadConfig(const Value& playerShip, const Value& cfg, const Value& title) {
  // Tested before anything is written, so a refused call leaves the running battle's settings as
  // they were.
  if (_loaded) {
    log->error("Loading a battle while one is loaded: refused");
    return;
  }
  _title = title;
  // The default area is set first and replaced only by four valid numbers together; {0, 0, 100}
  // keeps all of the default.
  _bounds = DEFAULT_FIGHTING_AREA_BOUNDS;
  if (const Value b = cfg["bounds"]; b.isTable()) {
    auto x0 = number(b[1]), y0 = number(b[2]), x1 = number(b[3]), y1 = number(b[4]);
    if (x0 && y0 && x1 && y1) _bounds = Bounds{*x0, *y0, *x1, *y1};
    else log->warn("Fighting area", b, "is not four numbers: the default area");
  }
  _pvp = cfg["pvp"].truthy();
  _replayEvents = cfg["replay"];
  // Only a table of events makes this a replay; a plain true in that key does not.
  _replay = _replayEvents.isTable();
  _middleOfBattle = cfg["middle_of_battle"].truthy();
  _replayController->setCombatController(std::static_pointer_cast<CombatController>(shared_from_this()));
  // Playback or recording has to start before the loaders run, because createShip reports each
  // ship to the replay controller. Replay wins when both flags are set, and a campaign battle
  // starts neither.
  if (_replay) {
    _replayController->startReplay(_replayEvents);
    _replaySpeed = 1;
  } else if (_pvp) {
    _replayController->startRecording();
  }
  _combatTime = 0;
  // Indices restart at 0 for each battle, so a ship's index depends only on its place in this
  // battle's creation order.
  _shipIndexCounter = 0;
  _countdown.reset();

  // A replay goes through the PvP loader even without the pvp flag: its ships come from
  // cfg["ships"] and playerShip is not read.
  if (_pvp || _replay) loadPvp(cfg);
  else loadCampaign(playerShip, cfg);

  if (auto time = number(cfg["time"])) {
    _totalDuration = *time;
  } else {
    log->error("A battle without a time: it lasts", 120, "s");
    _totalDuration = 120;
  }
  // Both values start equal, so getCombatDuration, their difference, begins at 0.
  _timeLeft = _totalDuration;

  // In front of the colony map controller, so a tap on the battle never reaches the colony.
  // A map controller outside the chain (a world without the colony's touches) takes no battle.
  if (const auto& map = GameWorld::instance().getMapController()) {
    auto& touches = kelmora::TouchInputService::instance();
    const auto chain = touches.getTouchReceivers();
    const kelmora::TouchReceiverPtr mapReceiver = map;
    if (std::find(chain.begin(), chain.end(), mapReceiver) != chain.end()) {
      auto self = std::dynamic_pointer_cast<kelmora::TouchReceiver>(shared_from_this());
      // The result is kept so that leaveTouchChain removes this receiver only if it was really
      // inserted.
      _inTouchChain = touches.insertInFrontOf(self, mapReceiver);
    }
  }
  startCamera(cfg);
  auto& audio = kelmora::AudioService::instance();
  audio.setMaxPositionalSoundDistance(SOUND_DISTANCE);
  if (audio.getCurrentMusic().key != MUSIC) audio.switchMusic(MUSIC);

  // Set after the ships, clock and camera are ready, because update returns at once while this is
  // false.
  _loaded = true;
  _countdown = COUNTDOWN;
  if (auto hud = std::dynamic_pointer_cast<CombatHud>(GameWorld::instance().getCombatHud())) {
    hud->setCombat(std::static_pointer_cast<CombatController>(shared_from_this()));
    hud->show();
    hud->setTitle(_title.isNil() ? Value(_pvp || _replay ? (_replay ? "Replay" : "PVP") : "") : _title);
    hud->setTime("");
  }
}

void CombatController::loadPvp(const Value& cfg) {
  log->info("loading pvp!");
  Value ownId;
  if (const auto* sync = GameWorld::instance().getSyncRequests()) {
    if (const auto& credentials = sync->getCredentials()) ownId = credentials->getUserId();
  }
  const Value ships = cfg["ships"];
  for (std::size_t i = 1; i <= ships.len(); ++i) {
    const Value entry = ships[static_cast<int>(i)];
    const int team = number(entry["team"]).value_or(TEAMS::ENEMY);
    auto ship = createShip(entry, team, std::nullopt, std::nullopt, entry["defender"].truthy());
    if (!ship) continue;
    // In a replay no ship gets an AI or becomes the player's; step feeds the recorded events in
    // instead.
    if (!_replay) {
      // The first non-station entry with the user's own id becomes the player's ship. Later
      // entries with the same id get an AI, as do all ships when the user id is unknown.
      if (!_playerShip && !ownId.isNil() && entry["userId"] == ownId && !ship->isStation()) {
        log->info("Found player ship, attaching!");
        ship->setIsPlayerShip();
        _playerShip = ship;
      } else {
        ship->enableAI();
      }
    }
    createShipPointer(ship, team == TEAMS::PLAYER);
  }
}

void CombatController::loadCampaign(const Value& playerShip, const Value& cfg) {
  // Without a valid player_pos this stays empty, and createShip falls back to the record's own pos
  // and then to a random place.
  const auto playerPos = point(cfg["player_pos"]);
  _playerShip = createShip(playerShip, TEAMS::PLAYER, playerPos, number(cfg["player_rot"]).value_or(0),
                           cfg["player_no_anim"].truthy());
  // A ship id missing from the catalogue leaves _playerShip null and loading goes on, so later
  // uses test the pointer.
  if (_playerShip) {
    _playerShip->setIsPlayerShip();
    createShipPointer(_playerShip, true);
  }

  const auto& player = GameWorld::instance().getPlayer();
  const Value enemies = cfg["enemies"];
  // Held as a double so that half of an odd number is not rounded down: with 5 enemies the limit
  // is 2.5, and 3 of them change sides below.
  const double n = static_cast<double>(enemies.len());
  int switched = 0;
  for (std::size_t i = 1; i <= enemies.len(); ++i) {
    const Value entry = enemies[static_cast<int>(i)];
    const int team = number(entry["team"]).value_or(TEAMS::ENEMY);
    // A middle-of-battle opening ignores warp_in, so its ships are shown at once.
    const bool warpIn = entry["warp_in"].truthy() && !_middleOfBattle;
    auto ship = createShip(entry, team, std::nullopt, std::nullopt, !warpIn);
    if (!ship) continue;
    const Value extra = entry["extra"];
    for (std::size_t k = 1; k <= extra.len(); ++k) {
      const Value e = extra[static_cast<int>(k)];
      if (e["trigger"] == Value("skipped_first_battle") && player &&
          player->getPermanentTrigger("skipped_first_battle").truthy()) {
        // Runs after createShip, so this health replaces the max_health taken from the entry.
        ship->setMaxHealth(number(e["health"]));
      }
    }
    if (!entry["id"].isNil()) ship->setIsEnemyTargetShip();
    ship->enableAI();
    // Set whatever the ship's team is, because dialogClosed finds the ships to turn back into
    // enemies by this flag.
    ship->enemy = true;
    // Until dialogClosed, the first half of the enemies fight on the player's side and all of them
    // are immune. The change comes after createShip has counted the ship, so getTotalAmountOfShips
    // still lists it under its original team.
    if (_middleOfBattle) {
      if (switched < n / 2) {
        ship->setTeam(TEAMS::PLAYER);
        ++switched;
      }
      ship->setImmune(true);
    }
    createShipPointer(ship, false);
  }

  // The station needs both a position in the configuration and a station owned by the player;
  // otherwise _playerStation stays null.
  if (auto at = point(cfg["player_space_station"])) {
    if (player && player->getSpaceStation()) {
      _playerStation = createShip(player->getSpaceStation()->getConfig(), TEAMS::PLAYER, at, std::nullopt, true);
      if (_playerStation) _playerStation->enableAI();
    }
  }

  const Value friends = cfg["friends"];
  for (std::size_t i = 1; i <= friends.len(); ++i) {
    const Value entry = friends[static_cast<int>(i)];
    // No data sets `warp_in` here; it is taken as the show-at-once flag.
    auto ship = createShip(entry, number(entry["team"]).value_or(TEAMS::PLAYER), std::nullopt, std::nullopt,
                           entry["warp_in"].truthy());
    // Friends get an AI but no off-screen pointer, and without the enemy flag dialogClosed passes
    // them by.
    if (ship) ship->enableAI();
  }

  // Created after the ships, so _objects is already filled when a trigger is built.
  _createTriggers(cfg["triggers"]);
}

void CombatController::_createTriggers(const Value& records) {
  // Weak, because the controller owns its triggers: a strong pointer kept by a trigger would form
  // a cycle, and neither would be freed.
  std::weak_ptr<CombatController> self = std::static_pointer_cast<CombatController>(shared_from_this());
  for (std::size_t i = 1; i <= records.len(); ++i) {
    if (auto trigger = makeTrigger(self, records[static_cast<int>(i)])) _triggers.push_back(std::move(trigger));
  }
}

void CombatController::startCamera(const Value& cfg) {
  auto& camera = kelmora::Nikon::instance();
  // With the default area of -5000 to 5000 the camera limits become -6000 to 6000 on both axes.
  camera.setBoundsLegacy(_bounds.minX - CAMERA_MARGIN, _bounds.minY - CAMERA_MARGIN, _bounds.maxX + CAMERA_MARGIN,
                         _bounds.maxY + CAMERA_MARGIN);
  const auto centre = point(cfg["cam_center"]).value_or(Ship::Point{0, 0});
  camera.seekZoomPercentage(number(cfg["cam_zoom"]).value_or(0.3), number(cfg["cam_time"]).value_or(1), centre.x,
                            centre.y, easingOf(cfg["cam_ease"]), true);
}

// --- objects -----------------------------------------------------------------------------------------

std::shared_ptr<Ship> CombatController::createShip(const Value& entry, int team, std::optional<Ship::Point> position,
                                                   std::optional<double> heading, bool showAtOnce) {
  // Looked up before anything is created or counted, so a rejected entry uses up no index, adds
  // nothing to the team count and sends no replay event.
  const Value record = shipcatalogue::entry(entry["shipId"]);
  if (!record.isTable()) {
    log->error("No ship of id", entry["shipId"], "in the catalogue: none is created");
    return nullptr;
  }
  const auto layer = getLayer();
  std::shared_ptr<Ship> ship;
  // The catalogue record decides between station and ship, not the battle's entry.
  if (record["space_station"].truthy()) ship = Station::create(layer, record, team, showAtOnce);
  else ship = Ship::create(layer, record, team, showAtOnce);
  ship->setBattle(std::static_pointer_cast<CombatController>(shared_from_this()));
  ship->loadItems(partsOf(entry["items"]));
  ship->setId(entry["id"]);
  ship->setMaxHealth(number(entry["max_health"]));
  if (!entry["ai"].isNil()) ship->setAICfg(entry["ai"]);
  ship->setPriority(PRIORITIES::Ship);
  // The caller's position comes first, then the entry's pos, then a random place. Heading works
  // alike below, with 0 as its last resort.
  const auto at = position ? position : point(entry["pos"]);
  const auto place = at ? *at : getRandomPos();
  ship->setPosition(place.x, place.y);
  ship->setRotation(heading ? *heading : number(entry["rot"]).value_or(0));
  ship->setColor(teamTint(team));
  // Counts ships created. Destruction does not lower it; close clears it.
  ++_shipsPerTeam[team];
  _objects.push_back(ship);
  // Assigned before the event below, which carries it. It is not a position in _objects, since
  // cleanUp moves elements around.
  ship->shipIndex = _shipIndexCounter++;
  _replayController->event(ReplayController::EVENTS::CreateShip, ship->shipIndex, {}, ship);
  return ship;
}

// Marks go into a set, so marking an object twice has the effect of marking it once.
void CombatController::removeObject(const Ship& object) { _objectsToRemove.insert(&object); }

void CombatController::addProjectile(const std::shared_ptr<kelmora::GameObject>& projectile) {
  if (projectile) _projectiles.push_back(projectile);
}

void CombatController::removeProjectile(const std::shared_ptr<kelmora::GameObject>& projectile) {
  if (projectile) _projectilesToRemove.insert(projectile.get());
}

void CombatController::addMiscObject(const std::shared_ptr<Updatable>& object) {
  if (object) _miscObjects.push_back(object);
}

void CombatController::removeMiscObject(const std::shared_ptr<Updatable>& object) {
  auto it = std::find(_miscObjects.begin(), _miscObjects.end(), object);
  if (it != _miscObjects.end()) _miscObjects.erase(it);
}

// A layer given through setLayer wins over the colony map's. The result is null when there is
// neither such a layer nor a map with layers.
kelmora::platform::gfx::LayerPtr CombatController::getLayer() const {
  if (_layer) return _layer;
  if (auto* map = GameWorld::instance().getColonyMap()) {
    const auto layers = map->getLayers();
    if (!layers.empty()) return layers.front();
  }
  return nullptr;
}

Ship::Point CombatController::getRandomPos() const {
  // Rounds the limits inwards so that the result stays inside the area: -10.5 to 10.5 draws from
  // -10 to 10.
  auto whole = [](double lo, double hi) {
    return static_cast<double>(kelmora::Random::nextInt(static_cast<std::int64_t>(std::ceil(lo)),
                                                        static_cast<std::int64_t>(std::floor(hi))));
  };
  // x is drawn before y. Swapping the draws would change the places that a given seed produces.
  const double x = whole(_bounds.minX, _bounds.maxX);
  const double y = whole(_bounds.minY, _bounds.maxY);
  return {x, y};
}

// --- the tick ----------------------------------------------------------------------------------------

void CombatController::update(double deltaTime) {
  if (!_loaded) return;
  // Only the pvp flag lets a paused battle run on. A tick that still arrives during any other
  // pause asks the host again to stop its loops.
  if (_paused && !_pvp) {
    stopLoops();
    return;
  }
  double remaining = deltaTime * (_replay ? _replaySpeed : 1);
  bool countdownMoved = false;
  while (remaining > 0 && std::abs(remaining) > kNearZero) {
    double s = remaining;
    if (_replayController->isPlaying()) {
      // Cuts the slice at the next recorded event so that it is applied at its own time. With 0.05
      // s remaining and an event 0.02 s away, the loop steps 0.02 and then 0.03. An event closer
      // than the tolerance does not cut, which keeps slices from having almost no length.
      if (auto next = _replayController->getTimeToNextEvent();
          next && *next > kNearZero && std::abs(*next - remaining) > kNearZero && *next < remaining) {
        s = *next;
      }
    }
    // Once the battle is finished neither branch applies, and the loop merely uses up the
    // remaining time.
    if (_inCombat) {
      step(s, deltaTime);
    } else if (_countdown) {
      // The countdown runs on the frame's own time, whatever the replay speed.
      if (!countdownMoved) {
        *_countdown -= deltaTime;
        // A replay can split one frame into several slices; this flag keeps the countdown from
        // losing the frame time once for each of them.
        countdownMoved = true;
      }
      // The time is subtracted before it is shown, so a countdown from 4 opens with "3": 3.98
      // shows 3, 1.5 shows 1, and the last second shows the go text. The tolerance keeps
      // 1.999999999 at 2.
      if (*_countdown >= 1 - kNearZero) {
        _timeText = std::to_string(static_cast<int>(std::floor(*_countdown + kNearZero)));
      } else {
        _timeText = kelmora::_T("COMBAT_HUD_TIMER_GO", "GO!")->toString();
      }
      // Sixty frames of 1/60 s make a second, whatever the rounding of their sum.
      if (*_countdown <= kNearZero || _middleOfBattle) {
        // A middle-of-battle opening gets here on its first tick and so skips the countdown.
        // Emptying the optional keeps this branch from running again.
        _countdown.reset();
        startCombat();
      }
    }
    remaining -= s;
  }
  followMarkers();
  // The HUD is told only when the text changes, not on every frame.
  if (_timeText != _shownTimeText) {
    _shownTimeText = _timeText;
    if (auto hud = std::dynamic_pointer_cast<CombatHud>(GameWorld::instance().getCombatHud())) hud->setTime(_timeText);
  }
}

void CombatController::step(double s, double) {
  // Freezing stops the clock alone; ships, projectiles and triggers below are still updated.
  if (!_frozenTimeLeft) {
    _timeLeft -= s;
    _combatTime += s;
    // This clears _inCombat but does not leave the step, so objects get one last update. showTime
    // turns the slightly negative rest into 00:00.
    if (_timeLeft <= 0) finishCombat();
    showTime(_timeLeft);
  }
  // Swept before the updates, so whatever was marked since the last sweep is not ticked again.
  cleanUp();
  // Iterates over a copy, because an update may add projectiles and a growing vector would
  // invalidate the iterators. New ones get their first update in the next step.
  for (const auto& projectile : std::vector<std::shared_ptr<kelmora::GameObject>>(_projectiles)) projectile->update(s);
  // Ships created during the step wait for the next one.
  const std::size_t count = _objects.size();
  // The second test covers a list that shrinks during the loop, as it does when close empties it.
  for (std::size_t i = 0; i < count && i < _objects.size(); ++i) _objects[i]->update(s);
  // removeMiscObject erases at once, hence the copy. An object removed during this loop still gets
  // its update for this step.
  for (const auto& misc : std::vector<std::shared_ptr<Updatable>>(_miscObjects)) misc->update(s);
  for (auto it = _triggers.begin(); it != _triggers.end();) {
    if ((*it)->isDone()) {
      (*it)->destroy();
      it = _triggers.erase(it);
    } else {
      ++it;
    }
  }
  // Comes after the clock has moved by s, so an event at which update cut the slice is due now.
  if (_replayController->isPlaying()) _replayController->processReplayEvents(_combatTime);
  updateOrders();
}

void CombatController::cleanUp() {
  // Each removed element takes the last one in its place.
  auto sweep = [](auto& list, auto& marked) {
    // i stays put after a removal, because the element moved into the gap has not been checked
    // yet. With B marked, [A, B, C, D] becomes [A, D, C]; if D is marked too, slot 1 is tested
    // again and [A, C] remains.
    for (std::size_t i = 0; i < list.size() && !marked.empty();) {
      if (marked.count(list[i].get())) {
        // The mark has to go before the slot is overwritten, since list[i] is still needed to name
        // it.
        marked.erase(list[i].get());
        list[i] = list.back();
        list.pop_back();
      } else {
        ++i;
      }
    }
    // Drops marks that matched nothing. They are bare addresses, and a later object allocated at
    // the same address would otherwise be removed by mistake.
    marked.clear();
  };
  sweep(_objects, _objectsToRemove);
  sweep(_projectiles, _projectilesToRemove);
}

void CombatController::showTime(double seconds) {
  // Rounds to the nearest second and stops at zero: 89.6 shows 01:30, 0.4 shows 00:00.
  int whole = seconds < 0 ? 0 : static_cast<int>(std::floor(seconds + 0.5));
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", whole / 60, whole % 60);
  _timeText = text;
}

void CombatController::startCombat() {
  if (_inCombat) {
    log->error("Starting combat while in combat");
    return;
  }
  // Set before the event fires, so listeners already see the battle as in combat.
  _inCombat = true;
  kelmora::Events::instance().fire(EVENTS::CombatBegins);
}

void CombatController::setFrozenTimeLeft(bool frozen) {
  _frozenTimeLeft = frozen;
  // update passes the blank text on to the HUD. After unfreezing, the next step writes the time
  // again.
  if (frozen) _timeText.clear();
}

// --- pause and retreat -------------------------------------------------------------------------------

void CombatController::stopLoops() {
  // Calling an empty std::function throws, so an absent host callback is skipped.
  if (_host.stopUpdates) _host.stopUpdates();
}

void CombatController::startLoops() {
  if (_host.startUpdates) _host.startUpdates();
}

void CombatController::pause(bool noPopup) {
  // A ship that is already warping out blocks the pause, as do a pause in effect and a pause that
  // is not allowed.
  if (!_canPause || _paused || (_playerShip && _playerShip->isWarpingOut())) return;
  _paused = true;
  if (!_pvp) stopLoops();
  if (noPopup) return;
  // The controller keeps the popup and the popup keeps these callbacks, so a strong pointer in
  // them would keep all of them alive.
  std::weak_ptr<CombatController> weak = std::static_pointer_cast<CombatController>(shared_from_this());
  std::vector<PopupButton> buttons = {
      {"retreat", Popup::Style::RED, kelmora::_T("COMBAT_PAUSE_POPUP_RETREAT", "Retreat"),
       [weak] {
         if (auto self = weak.lock()) self->retreat();
         return false;
       }},
      {"continue", Popup::Style::GREEN, kelmora::_T("COMBAT_PAUSE_POPUP_CONTINUE", "Continue"),
       [weak] {
         if (auto self = weak.lock()) self->unpause(true);
         return false;
       }},
  };
  _pausePopup = std::make_shared<Popup>(kelmora::_T("COMBAT_PAUSE_POPUP_TITLE", "Paused"),
                                        kelmora::_T("COMBAT_PAUSE_POPUP_CONTENT",
                                                    "Game is paused. Do you want to continue or retreat?"),
                                        std::move(buttons), true);
  _pausePopup->show();
  // From here a plain unpause() is ignored; only the popup's own path, unpause(true), resumes the
  // battle.
  _pausedByPopup = true;
}

void CombatController::unpause(bool fromPopup) {
  if (!_paused || (_pausedByPopup && !fromPopup)) return;
  _paused = false;
  if (fromPopup) _pausedByPopup = false;
  if (!_pvp && !_pausedByPopup) startLoops();
}

void CombatController::handleBackButton() {
  // With the popup open, back acts as continue: the popup is popped and the pause it caused is
  // lifted. Otherwise it asks for a pause, which pause may still refuse.
  if (_pausedByPopup && _pausePopup && _pausePopup->isOpen()) {
    if (const auto& popups = GameWorld::instance().getPopupController()) popups->pop();
    unpause(true);
  } else {
    pause();
  }
}

void CombatController::retreat(bool forcedVictory) {
  // The pause is lifted first, because the warp-out needs the update loops running again.
  unpause(true);
  if (_replay) {
    // A replay has no player ship to warp out, so it ends directly.
    finishCombat();
  } else if (forcedVictory) {
    // A forced victory does not ask whether the ship is still alive, unlike the ordinary retreat
    // below.
    if (_playerShip) _playerShip->warpOut(true, true);
  } else if (_playerShip && _playerShip->isAlive()) {
    _playerShip->warpOut(true, false);
  }
}

// --- the end -----------------------------------------------------------------------------------------

void CombatController::finishCombat(bool forcedVictory) {
  // Lets only the first call through, so a second end of the same battle cannot schedule another
  // hand-over.
  if (!_inCombat) {
    log->warn("Finishing combat when not in combat!");
    return;
  }
  for (const auto& object : _objects) {
    if (const auto& bars = object->getStatusDisplay()) bars->fadeOut();
  }
  _inCombat = false;
  _replayController->finish();
  // Stops the loops without a popup, so outside PvP the scene stands still until the hand-over.
  pause(true);
  leaveTouchChain();
  // The health left is carried over to the player's own ship, with anything below zero stored as
  // 0: -12 becomes 0. A replay leaves that ship unchanged.
  if (!_replay && _playerShip) {
    if (const auto& player = GameWorld::instance().getPlayer(); player && player->getShip()) {
      player->getShip()->setShipHealth(std::max(0.0, _playerShip->getHealth()));
    }
  }
  // Weak, so the pending timer does not prolong the controller's life. The timer handle is kept
  // for the destructor to cancel.
  std::weak_ptr<CombatController> weak = std::static_pointer_cast<CombatController>(shared_from_this());
  // An engine timer: the pause stops the update loops, not the engine's timers.
  _handOver = kelmora::Engine::get().after(HAND_OVER_DELAY, [weak, forcedVictory] {
    if (auto self = weak.lock()) self->handOver(forcedVictory);
  });
}

void CombatController::handOver(bool forcedVictory) {
  auto& world = GameWorld::instance();
  const auto& campaign = world.getCampaignMissionController();
  const auto& pvp = world.getPvpController();
  // The order decides the owner: a running mission comes first, then a live PvP battle, and the
  // replay flag counts only when neither is active. Only the campaign is told of a forced victory.
  if (campaign && campaign->isDoingMission()) {
    campaign->onCombatFinished(forcedVictory);
  } else if (pvp && pvp->isInPvpBattle()) {
    pvp->onCombatFinished();
  } else if (_replay && pvp) {
    pvp->onReplayFinished();
  } else {
    log->debug("The battle's end has no owner to go to");
  }
}

void CombatController::leaveTouchChain() {
  // finishCombat and close both call this; the flag makes the second call do nothing.
  if (!_inTouchChain) return;
  _inTouchChain = false;
  auto self = std::dynamic_pointer_cast<kelmora::TouchReceiver>(shared_from_this());
  kelmora::TouchInputService::instance().removeTouchReceiver(self);
}

void CombatController::close() {
  // Only logged: the teardown below still runs, and it works on empty lists.
  if (!_loaded) log->debug("Closing a battle when none is loaded");
  leaveTouchChain();
  // A battle closed before its end leaves no recording or playback running into the next one.
  if (_replayController->isRecording() || _replayController->isPlaying()) _replayController->finish();
  // Copies are walked here and below, so a destroy() that changes these lists does not disturb the
  // loop.
  for (const auto& projectile : std::vector<std::shared_ptr<kelmora::GameObject>>(_projectiles)) projectile->destroy();
  for (const auto& object : std::vector<std::shared_ptr<Ship>>(_objects)) object->destroy();
  battlefx::clear();
  clearOrders();
  for (const auto& misc : std::vector<std::shared_ptr<Updatable>>(_miscObjects)) {
    // An Updatable need not be an Object. Those that are not have nothing to destroy and are
    // simply released when the list is cleared.
    if (auto* object = dynamic_cast<kelmora::Object*>(misc.get())) object->destroy();
  }
  for (const auto& trigger : _triggers) trigger->destroy();
  _triggers.clear();
  _projectiles.clear();
  _projectilesToRemove.clear();
  _objects.clear();
  _objectsToRemove.clear();
  _miscObjects.clear();
  _shipsPerTeam.clear();
  _destroyedShips.clear();
  _destroyedStations.clear();
  _destroyedIds.clear();
  _loaded = false;
  _inCombat = false;
  _countdown.reset();
  _playerShip.reset();
  _playerStation.reset();
  unpause();
  if (auto hud = std::dynamic_pointer_cast<CombatHud>(GameWorld::instance().getCombatHud())) hud->hide();
  // Forgotten so that the next battle's first text reaches the HUD even if it equals the last one
  // shown here.
  _shownTimeText.clear();
  // Fired last, when _loaded is already false, so a listener that loads the next battle is not
  // refused.
  kelmora::Events::instance().fire(EVENTS::ClosedCombat);
}

void CombatController::dialogClosed(const Value&) {
  if (!_middleOfBattle) return;
  for (const auto& object : _objects) {
    // Friends and the player's ship lack the flag and keep both team and immunity as they are.
    if (!object->enemy) continue;
    object->setTeam(TEAMS::ENEMY);
    object->setImmune(false);
  }
}

// --- counts ------------------------------------------------------------------------------------------

void CombatController::onShipDestroyed(const std::shared_ptr<Ship>& ship) {
  if (!ship) return;
  // The team at the moment of destruction counts, which may differ from the one the ship was
  // created in.
  const int team = ship->getTeam();
  // Ships without a string or number id are left out of the per-id counts but still enter the team
  // totals below.
  if (ship->getId().isString() || ship->getId().isNumber()) ++_destroyedIds[team][ship->getId().toString()];
  Value object(std::static_pointer_cast<kelmora::Object>(ship));
  if (ship->isStation()) {
    // Counters go up before the event fires, so a listener that asks for totals finds this loss
    // included.
    ++_destroyedStations[team];
    kelmora::Events::instance().fire(EVENTS::SpaceStationDestroyed, object, Value(_replay));
  } else {
    ++_destroyedShips[team];
    kelmora::Events::instance().fire(EVENTS::ShipDestroyed, object, Value(_replay));
  }
}

int CombatController::getNumAliveShips(std::optional<int> team) const {
  int n = 0;
  for (const auto& object : _objects) {
    if (!object->isDestroyed() && (!team || object->getTeam() == *team)) ++n;
  }
  return n;
}

std::map<std::string, int> CombatController::getDestroyedShipIds(int team) const {
  // Uses find, because operator[] would add an entry for an unknown team and cannot be called on a
  // const map.
  auto it = _destroyedIds.find(team);
  return it == _destroyedIds.end() ? std::map<std::string, int>{} : it->second;
}

int CombatController::getAmountOfShipsDestroyed(int team) const {
  auto it = _destroyedShips.find(team);
  return it == _destroyedShips.end() ? 0 : it->second;
}

int CombatController::getAmountOfSpaceStationsDestroyed(int team) const {
  auto it = _destroyedStations.find(team);
  return it == _destroyedStations.end() ? 0 : it->second;
}

int CombatController::getTotalAmountOfShips(int team) const {
  auto it = _shipsPerTeam.find(team);
  return it == _shipsPerTeam.end() ? 0 : it->second;
}

// --- the player's orders -----------------------------------------------------------------------------

}  // namespace korvane
