/*
 * Runs the space scene and writes its state back into the stored save. enable() subscribes to
 * events and then shows the scene; disable() unsubscribes, saves, and then hides with destruction.
 * show() and hide() are the shared path for the camera, touch input, layers, parallax and HUD, and
 * a hide without destruction leaves the objects in place for the next show. One object layer and
 * one object list are shared by the mission path, the opponent markers and the touch selector. The
 * HUD and the opponents' controller are built on first request, while config values are read at
 * the moment of use with fallbacks in code.
 */
#include "game/space/SpaceMap.h"

#include <algorithm>
#include <cmath>

#include "game/colony/BuildingMap.h"
#include "game/colony/MapController.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/ShipPartsInventory.h"
#include "game/core/SyncRequests.h"
#include "game/space/CampaignMissionController.h"
#include "game/space/EnemyController.h"
#include "game/space/PvpBattles.h"
#include "game/space/PvpDefensePopup.h"
#include "game/space/SpaceHud.h"
#include "game/space/SpaceMapCampaignButton.h"
#include "game/space/SpaceMapMissionArrows.h"
#include "game/ui/WindowController.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/foundation/system/Analytics.h"
#include "platform/core/Switches.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/map/camera/Nikon.h"
#include "platform/core/Singleton.h"

namespace korvane {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.game.space.SpaceMap");

const char* const FINISHED_MISSION = "finished_mission";

Value spaceMapConfig(const char* key) { return kelmora::config()["space_map"][key]; }

// NaN and infinity count as missing too, so a bad config number can't reach camera or position
// arithmetic.
double numberOr(const Value& v, double fallback) {
  return v.isNumber() && std::isfinite(v.asNumber()) ? v.asNumber() : fallback;
}

double fusionCellsForPvp() { return numberOr(kelmora::config()["misc"]["fusion_cells_for_pvp"], 1); }

// The table under `key`, made when the document lacks it (or holds something else there).
Value childRecord(Value& parent, const char* key) {
  // Callers fill the returned table after it has been attached and don't set it back, so they rely
  // on a table Value being a shared handle. Keys already stored in an existing child are kept.
  Value child = parent[key];
  if (!child.isTable()) {
    child = Value::table();
    parent.set(key, child);
  }
  return child;
}

// The two numbers of a (min, max) record, or the fallbacks.
std::pair<double, double> rangeOf(const Value& v, double min, double max) {
  // Each end is resolved on its own: position first, then the named key, then the fallback. With
  // fallbacks 1.5 and 5.5, a record holding only 2 at position 1 and max = 6 gives (2, 6).
  if (!v.isTable()) return {min, max};
  return {numberOr(v[1], numberOr(v["min"], min)), numberOr(v[2], numberOr(v["max"], max))};
}

}  // namespace

SpaceMap::SpaceMap() = default;

SpaceMap::~SpaceMap() {
  // The raw pointer is needed here, because shared_from_this() no longer works once the last owner
  // is gone.
  kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
}

// --- showing and hiding ----------------------------------------------------------------------------

void SpaceMap::enable() {
  // The aliasing shared_ptr points at the EventHandler base but shares ownership of the whole map.
  // Removal goes by that same base pointer, so both sides must use this cast.
  kelmora::Events::instance().addEventHandler(
      std::shared_ptr<kelmora::EventHandler>(shared_from_this(), static_cast<kelmora::EventHandler*>(this)), Value());
  show(true);
}

void SpaceMap::disable() {
  kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
  // The colony is rebuilt from the stored document right after: written whether or not the sync
  // controller allows saves now.
  saveSpaceMap();
  hide(true);
}

void SpaceMap::show(bool push) {
  auto& touches = kelmora::TouchInputService::instance();
  auto self = std::shared_ptr<kelmora::TouchReceiver>(shared_from_this(), static_cast<kelmora::TouchReceiver*>(this));
  // Taking the receiver out first keeps a repeated show from registering the map twice, and puts
  // it back at its intended position.
  touches.removeTouchReceiver(self);
  // Behind the UI root, in front of the colony map controller and the camera.
  touches.insertTouchReceiver(self, 2);

  auto& camera = kelmora::Nikon::instance();
  const Value spaceCamera = kelmora::config()["space_camera"];
  if (spaceCamera.isTable()) camera.applyConfig(spaceCamera);
  const bool world = GameWorld::exists();
  const auto& player = world ? GameWorld::instance().getPlayer() : nullptr;
  const bool pvpReady = player && player->isPvpReady();
  const double* at = pvpReady ? INITIAL_POSITION : INITIAL_FTUE_POSITION;
  // A PvP-ready player starts at (0, 0) with zoom 0.25; others, including when no world or player
  // exists, start at (750, 0) with zoom 0.2.
  camera.seekZoomPercentage(pvpReady ? 0.25 : 0.2, 0, at[0], at[1], {}, true);

  if (world) {
    if (const auto& controller = GameWorld::instance().getMapController()) controller->disableRendering();
  }
  if (_hooks.setParallaxConfig) _hooks.setParallaxConfig(spaceMapConfig("space_map_parallax")["main_screen"], false);
  // Must run before updateMissionPath(), which returns without doing anything until the mission
  // path has been created here.
  setUpObjects();
  attachObjectLayer();
  if (_hooks.createParallaxObjects) _hooks.createParallaxObjects();
  updateMissionPath();
  // From here on handleTouch() accepts touches. A hide without destruction leaves this flag set
  // and stops touches by removing the receiver instead.
  _showing = true;
  // The build shop opens on its first tab again when it hears the show (see the event below).
  camera.forceRunSeekPositionCallbacks();
  getSpaceHud()->show(push);
  // Reports left for a replay come back as they were; otherwise the server is asked for new ones.
  if (_defensePopup) _defensePopup->open();
  else if (_hooks.queryBattles) _hooks.queryBattles();
  kelmora::Events::instance().fire(EVENTS::ShowingSpaceMap);
  log->info("Space map shown");
}

void SpaceMap::setUpObjects() {
  // An empty list marks the first show since a destroying hide. Inserting the mission path makes
  // it non-empty, so later shows only turn visibility back on and don't query the opponents again.
  if (_objects.empty()) {
    _missionPath = SpaceMapMissionArrows::create(getObjectLayer());
    const Value offset = spaceMapConfig("level_buttons_offset");
    if (_missionPath->prop) _missionPath->prop->setLoc(numberOr(offset[1], 400), numberOr(offset[2], 0));
    insertObject(_missionPath);
    // The opponent markers come with the answer to this query (the controller asks only for a
    // PvP-ready player).
    if (GameWorld::exists()) getEnemyController()->queryEnemies();
    return;
  }
  for (const auto& object : _objects) object->setVisible(true);
}

void SpaceMap::updateMissionPath() {
  if (!_missionPath) return;
  _missionPath->setVisible(true);
  const auto& campaign = GameWorld::exists() ? GameWorld::instance().getCampaignMissionController() : nullptr;
  const int level = campaign ? campaign->getCurrentLevel() : 1;
  const int last = static_cast<int>(numberOr(spaceMapConfig("max_campaign_level"), 50));
  // Turns the 1-based campaign level into a 0-based step, clamped at both ends. With a last level
  // of 50, level 7 plays step 6, level 60 plays step 49 and level 0 plays step 0.
  _missionPath->playProgress(std::max(std::min(level, last), 1) - 1);
}

std::shared_ptr<SpaceMapCampaignButton> SpaceMap::getCampaignButtonByLevel(int level) const {
  return _missionPath ? _missionPath->getButtonByLevel(level) : nullptr;
}

void SpaceMap::attachObjectLayer() {
  const auto layer = getObjectLayer();
  auto& render = kelmora::RenderService::instance();
  auto layers = render.getLayers();
  if (std::find(layers.begin(), layers.end(), layer) == layers.end()) {
    // Over the world's layers (the backdrop and the colony's), under the HUD and the windows.
    auto at = layers.begin();
    // Ends just past the last unnamed layer. For unnamed A, unnamed B, named C the new layer lands
    // between B and C; with no unnamed layer it goes first.
    for (auto it = layers.begin(); it != layers.end(); ++it) {
      if (!kelmora::RenderService::layerName(*it)) at = std::next(it);
    }
    layers.insert(at, layer);
    render.setLayers(std::move(layers));
  }
  auto& camera = kelmora::Nikon::instance();
  // The camera keeps its own layer list, so being in the render list alone would not make the
  // objects follow camera movement.
  auto followed = camera.getLayers();
  if (std::find(followed.begin(), followed.end(), layer) == followed.end()) {
    followed.push_back(layer);
    camera.setLayers(followed);
  }
}

void SpaceMap::detachObjectLayer() {
  // Reads the field instead of calling getObjectLayer(), which would create a layer just to remove
  // it. The layer itself is kept and attached again by the next show.
  if (!_objectLayer) return;
  auto& render = kelmora::RenderService::instance();
  auto layers = render.getLayers();
  if (std::erase(layers, _objectLayer) > 0) render.setLayers(std::move(layers));
  auto& camera = kelmora::Nikon::instance();
  auto followed = camera.getLayers();
  if (std::erase(followed, _objectLayer) > 0) camera.setLayers(followed);
}

void SpaceMap::hide(bool reallyDestroy, bool skipParallaxDestruction) {
  // show() may have applied the space camera's config, so the colony's zoom limits are put back on
  // every hide, destroying or not.
  auto& camera = kelmora::Nikon::instance();
  const Value colonyCamera = kelmora::config()["camera"];
  const auto zoom = rangeOf(colonyCamera["limit_zoom"], 1.5, 5.5);
  const auto soft = rangeOf(colonyCamera["soft_limit_zoom"], 2, 5);
  camera.setZoomLimits(zoom.first, zoom.second);
  camera.setZoomSoftLimits(soft.first, soft.second);
  kelmora::TouchInputService::instance().removeTouchReceiver(
      std::shared_ptr<kelmora::TouchReceiver>(shared_from_this(), static_cast<kelmora::TouchReceiver*>(this)));
  // Done while the markers still exist, since a destroying hide removes them just below.
  updateEnemySelection();
  if (reallyDestroy) {
    // The list is moved to a local first, so an object that calls removeObject() from its
    // destroy() finds an empty member list and cannot disturb this loop.
    auto objects = std::move(_objects);
    _objects.clear();
    for (const auto& object : objects) object->destroy();
  } else {
    for (const auto& object : _objects) object->setVisible(false);
  }
  if (!skipParallaxDestruction && _hooks.destroyParallaxObjects) _hooks.destroyParallaxObjects();
  detachObjectLayer();
  if (_spaceHud) _spaceHud->hide(reallyDestroy);
  // The markers went with the objects above.
  if (reallyDestroy && _enemyController) _enemyController->clear();
  // Dropping the mission path here matches the emptied object list: the next show builds both
  // again. The temporary inventory is not touched by either kind of hide.
  if (reallyDestroy) {
    _missionPath.reset();
    _showing = false;
    _enemyShips = Value::table();
  }
}

// --- the stay's records ----------------------------------------------------------------------------

void SpaceMap::saveSpaceMap() {
  if (!GameWorld::exists()) return;
  auto& world = GameWorld::instance();
  auto* sync = world.getSyncRequests();
  // Without a sync controller the data is an empty Value and takes the early return below, which
  // is why sync is used unchecked at the end.
  Value data = sync ? sync->readUserData() : Value();
  if (!data.isTable()) {
    log->error(SAVE_DATA_NULL);
    return;
  }
  kelmora::Analytics::instance().crashlyticsLog("saving space map");
  const auto& player = world.getPlayer();
  data.set("temporaryInventory", _temporaryInventory->serialize());
  // Only the keys set below are replaced; everything else in the colony and player records stays
  // as it was stored.
  Value colony = childRecord(data, "gameController");
  if (const auto& campaign = world.getCampaignMissionController()) colony.set("campaign", campaign->serialize());
  colony.set("deviceTimeAtThisSave", world.getTime());
  // Copied deeply so the document doesn't share tables with the live UI state.
  if (_hooks.uiState) colony.set("uiState", kelmora::_::deepcopy(_hooks.uiState()));
  ShipInfoHolder* ship = player ? player->getShip().get() : nullptr;
  ShipInfoHolder* station = player ? player->getSpaceStation().get() : nullptr;
  if (player) {
    Value playerRecord = childRecord(colony, "player");
    playerRecord.set("permanentTriggers", player->getPermanentTriggers());
    playerRecord.set("shipParts", player->getShipPartsInventory()->serialize());
    // Puts the ship items into their save form. Each call is paired with restoreShipItems() at the
    // end, so an early return added in between would leave the live ships in that form.
    if (ship) ship->prepareShipItemsForSave();
    if (station) station->prepareShipItemsForSave();
    Value ships = childRecord(playerRecord, "ships");
    if (ship) ships.set("ship", ship->serialize());
    if (station) ships.set("spaceStation", station->serialize());
    playerRecord.set("pvpState", static_cast<int>(player->getPvpState()));
  }
  // The quest engine's record, tagged as the serializer writes it: the loader finds it by its tag
  // inside the list as it finds the plain record of a colony save.
  if (auto quests = kelmora::Services::get().instance<kelmora::AchievementService>()) {
    kelmora::Serializer serializer;
    serializer.setSerializationTable(Value::record({{"achievements", Value::list({Value(quests)})}}));
    data.set("achievements", serializer.serialize()["achievements"]);
  }
  sync->saveToUserData(data);
  // Restored only after the document has been handed over, in case it still refers to the prepared
  // items.
  if (ship) ship->restoreShipItems();
  if (station) station->restoreShipItems();
}

void SpaceMap::loadTemporaryInventory(const Value& record) { _temporaryInventory->deserialize(record); }

bool SpaceMap::hasEnoughFusionCells() const {
  if (!GameWorld::exists() || !GameWorld::instance().getPlayer()) return false;
  return GameWorld::instance().getPlayer()->getFusionCells() >= fusionCellsForPvp();
}

// Makes no check of its own, so callers ask hasEnoughFusionCells() first. Both read the same
// config price, 1 when it is missing.
void SpaceMap::useUpFusionCells() { _temporaryInventory->changeFusionCells(-fusionCellsForPvp()); }

// --- PvP -------------------------------------------------------------------------------------------

void SpaceMap::showBattleDetails(const Value& reports) {
  if (!reports.isTable() || reports.len() == 0 || !GameWorld::exists()) return;
  auto& world = GameWorld::instance();
  if (world.getSpaceScreens() && world.getSpaceScreens()->isInCombat()) return;
  // The switch counts only in debug mode, and lifts just the shipyard condition; the combat check
  // above still applies.
  const bool skipFtue = kelmora::Switches::debug() && kelmora::Switches::isSet("_SKIP_FTUE");
  if (!skipFtue && (!world.getPlayer() || !world.getPlayer()->getPermanentTrigger("shipyard_built").truthy())) return;
  // Stored even when a popup is already pending. That popup is pushed again as it is, not rebuilt
  // from the new reports.
  _battleReports = reports;
  const auto& windows = world.getWindowController();
  if (!_defensePopup) {
    // The map owns the popup and the popup holds this callback, so a strong pointer would form a
    // cycle that keeps both alive.
    std::weak_ptr<SpaceMap> weak = std::static_pointer_cast<SpaceMap>(shared_from_this());
    auto close = [weak] {
      auto self = weak.lock();
      if (!self || !self->_defensePopup) return;
      // The local pointer keeps the popup alive through its removal and destroy(), while the
      // cleared member makes a second close return early.
      auto popup = std::move(self->_defensePopup);
      self->_defensePopup.reset();
      if (GameWorld::exists()) {
        if (const auto& stack = GameWorld::instance().getWindowController()) stack->remove(popup);
      }
      popup->destroy();
    };
    auto replay = [](const Value& record) {
      if (!GameWorld::exists()) return;
      if (auto battles = std::dynamic_pointer_cast<PvpBattles>(GameWorld::instance().getPvpController())) battles->startReplay(record);
    };
    _defensePopup = PvpDefensePopup::create(reports, close, _hooks.fetchPlayerShips, replay);
  }
  if (windows) windows->push(_defensePopup);
}

void SpaceMap::updateEnemyShips(const Value& enemies) {
  // An answer that isn't a table is kept as an empty one, so getEnemyShips() always returns a
  // table; the controller receives the answer unchanged.
  _enemyShips = enemies.isTable() ? enemies : Value::table();
  getEnemyController()->updateEnemies(enemies);
}

void SpaceMap::updateEnemySelection() {
  // Through the selector, so that the attack tooltip hides with the selection.
  if (_enemyController) _objectSelector->updateEnemySelection(*_enemyController, nullptr, true);
}

const std::shared_ptr<SpaceHud>& SpaceMap::getSpaceHud() {
  if (!_spaceHud) _spaceHud = std::make_shared<SpaceHud>();
  return _spaceHud;
}

const std::shared_ptr<EnemyController>& SpaceMap::getEnemyController() {
  // The controller gets only a weak pointer because the map owns it. shared_from_this() requires
  // the map to be held by a shared_ptr already, so this can't be called from the constructor.
  if (!_enemyController) {
    _enemyController = EnemyController::create(
        std::weak_ptr<OpponentMap>(std::static_pointer_cast<SpaceMap>(shared_from_this())));
  }
  return _enemyController;
}

// --- the scene objects -----------------------------------------------------------------------------

void SpaceMap::insertObject(const std::shared_ptr<kelmora::GameObject>& object) {
  // Null and repeated objects are ignored. A duplicate would be destroyed twice by a destroying
  // hide and would survive one removeObject().
  if (object && std::find(_objects.begin(), _objects.end(), object) == _objects.end()) _objects.push_back(object);
}

kelmora::platform::gfx::LayerPtr SpaceMap::getObjectLayer() const {
  // A world layer: the frame buffer draws only unnamed layers besides the HUD's categories.
  if (!_objectLayer) _objectLayer = kelmora::RenderService::instance().createLayer();
  return _objectLayer;
}

void SpaceMap::removeObject(const std::shared_ptr<kelmora::GameObject>& object, int index) {
  // The index is only a hint and is trusted if the object really sits there. If an earlier removal
  // moved an object from 3 to 2, a stale 3 falls through to the search; -1 always does.
  if (index < 0 || index >= static_cast<int>(_objects.size()) || _objects[index] != object) {
    auto found = std::find(_objects.begin(), _objects.end(), object);
    if (found == _objects.end()) {
      log->debug("Cannot find object to remove");
      return;
    }
    index = static_cast<int>(found - _objects.begin());
  }
  _objects.erase(_objects.begin() + index);
}

std::shared_ptr<kelmora::GameObject> SpaceMap::getObjectByID(const Value& id) const {
  for (const auto& object : _objects) {
    if (object->getId() == id) return object;
  }
  return nullptr;
}

// --- input -----------------------------------------------------------------------------------------

bool SpaceMap::handleTouch(const std::shared_ptr<kelmora::Touch>& touch) {
  if (!_showing) return false;
  return _objectSelector->handleTouch(touch, getObjectLayer(), *getEnemyController());
}

void SpaceMap::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event != FINISHED_MISSION || !GameWorld::exists()) return;
  // Goes through the sync controller, which decides whether saving is allowed now, unlike the
  // direct write in disable().
  if (auto* sync = GameWorld::instance().getSyncRequests()) sync->save();
}

}  // namespace korvane
