// Group 1 of a tutorial step: the space map, the player's ship and currencies, the HUD buttons,
// the tutorial's ship-parts crate, the ship designer and the space battle, with their undo items.
// A setting whose object is missing (no designer built yet, no briefing open, no battle object at
// the index) does nothing and leaves no mark.

#include <optional>

#include "game/quests/tasks/TutorialTaskWrapper.h"
#include "game/core/EconomyData.h"
#include "game/root/GameController.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/space/CampaignMissionConfirmationWindow.h"
#include "game/space/CampaignMissionController.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/MapController.h"
#include "game/colony/bubbles/ArrowPointer.h"
#include "game/colony/special/CollectablesPackController.h"
#include "game/space/CombatController.h"
#include "game/space/Ship.h"
#include "game/space/SpaceMap.h"
#include "game/space/TapHereIcon.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "game/space/ShipDesigner.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.achievements.tasks.TutorialTaskWrapper");

// Only nil counts as absent, so a value of false is still present here, unlike in the truthy()
// tests.
bool has(const Value& record, const char* key) { return !record[key].isNil(); }

// Any other type, nil included, comes back empty, so a caller can tell a missing amount from an
// amount of 0 and skip the setting.
std::optional<double> number(const Value& value) {
  if (!value.isNumber()) return std::nullopt;
  return value.asNumber();
}

// The battle object at a 1-based index, or none.
std::shared_ptr<Ship> battleObject(const CombatController& combat, const Value& index) {
  if (!index.isNumber()) return nullptr;
  const double i = index.asNumber();
  const auto& objects = combat.getObjects();
  // The range is tested before the index is used, and the last test refuses fractions. With three
  // objects, index 3 gives objects[2], while 0, 4 and 2.5 give none.
  if (i < 1 || i > static_cast<double>(objects.size()) || i != static_cast<double>(static_cast<std::size_t>(i))) {
    return nullptr;
  }
  return objects[static_cast<std::size_t>(i) - 1];
}
}  // namespace

// Changes to the player's currencies and ship record are lasting and keep no mark. A setting that
// has to be undone when the step ends sets a member flag, which _resetSpaceMapInteraction reads.
// The order matters where one setting builds on another, as with the designer and the ship record
// below.
void TutorialTaskWrapper::_attemptSpaceMapInteraction(const Value& record) {
  if (!GameController::exists()) return;
  auto& game = GameController::instance();
  const auto& player = game.getPlayer();
  const auto& spaceMap = game.getSpaceMap();
  const auto& combat = game.getCombatController();

  // Opening wins when a step asks for both.
  if (record["open_space_map"].truthy()) {
    game.openSpaceMap();
  } else if (record["close_space_map"].truthy()) {
    game.closeSpaceMap();
  }
  // Acts on the ship as it stands now. set_ship_health further down runs after change_ship_config,
  // so a step that swaps the ship record sets its health there.
  if (auto health = number(record["ship_health"]); health && player) player->getShip()->setShipHealth(*health, true);

  if (record["resources"].isTable()) {
    if (auto* economy = game.getEconomy()) economy->addMaterials(record["resources"]);
  }
  // While the space map shows, the player puts these into its temporary inventory.
  if (player) {
    if (auto credits = number(record["credits"])) player->addCredits(*credits);
    if (auto cells = number(record["fusion_cells"])) player->addFusionCells(*cells);
    if (auto food = number(record["space_food"])) player->addSpaceFood(*food);
  }
  // A map already on its way in is not opened twice.
  if (record["in_space_map"].truthy() && spaceMap && !spaceMap->isShowing() && !game.isSpaceMapOpen()) {
    game.openSpaceMap();
  }

  if (record["lock_ship_designer_tabs"].truthy()) {
    if (!game.getShipDesigner()) {
      // The tab stays nil unless the saved menu state is the designer's own; then the designer is
      // asked for the tab the player had.
      Value tab;
      if (player && player->getMenuState()["id"] == Value("ship_designer")) tab = player->getMenuState()["tab"];
      game.showShipDesigner(tab);
    }
    // Fetched again, because the call above may just have made the designer. The flag is set only
    // when there was one to lock.
    if (const auto& designer = game.getShipDesigner()) {
      designer->setTabLockState(true);
      _designerTabsLocked = true;
    }
  }
  // Read after the tab lock, which may have opened the designer, so the settings below reach that
  // one too.
  const auto& designer = game.getShipDesigner();
  if (record["disable_ship_designer_closing"].truthy() && designer) {
    designer->setCanClose(false);
    _shipDesignerClosingDisabled = true;
  }
  if (has(record, "desired_ship_designer_drag_part_id") && designer) {
    designer->setDesiredPartDragId(record["desired_ship_designer_drag_part_id"],
                                   record["desired_ship_designer_drag_part_category"]);
    _designerDragPartSet = true;
  }
  if (has(record, "space_map_object_id") && spaceMap && spaceMap->getObjectSelector()) {
    spaceMap->getObjectSelector()->setDesiredObjectID(record["space_map_object_id"]);
    _spaceMapObjectSet = true;
  }
  if (record["no_campaign_confirmation_window_closing"].truthy()) {
    const auto& campaign = game.getCampaignMissionController();
    if (auto window = campaign ? campaign->getConfirmationWindow() : nullptr) window->setCanClose(false);
  }

  if (player) {
    const auto& ship = player->getShip();
    // A copy: the ship record changes as the ship is repaired and fitted, the quest data must not.
    if (record["change_ship_config"].isTable()) ship->setConfig(kelmora::_::deepcopy(record["change_ship_config"]));
    if (auto health = number(record["set_ship_health"])) ship->setShipHealth(*health, true);
    // Runs after the record swap, so a step with both settings empties the copy's item list and
    // leaves the quest data alone.
    if (record["remove_ship_parts"].truthy() && ship->getConfig().isTable()) ship->getConfig().set("items", Value::table());
  }

  if (record["disable_combat_pause"].truthy() && combat) {
    combat->setCanPause(false);
    _combatPauseDisabled = true;
  }
  if (record["ui_state"].isTable()) game.setUIState(record["ui_state"]);
  if (record["spawn_ship_parts"].truthy()) _spawnShipParts(record["box_offset"]);

  _holdBattle(record);
  if (record["disable_ship_designer_slots"].truthy() && designer) {
    designer->setDisabledShipPartDrags(true);
    _designerSlotsDisabled = true;
  }
  _setBattleTargets(record);
}

// Needs a live GameController, which _attemptSpaceMapInteraction has checked before calling. Each
// hold has its own flag, so the reset releases only the kinds of hold this step applied.
void TutorialTaskWrapper::_holdBattle(const Value& record) {
  if (!GameController::instance().getCombatController()) return;
  auto& combat = *GameController::instance().getCombatController();
  // The setting has two forms, and the number is tested first. A value of 2 disables only the
  // second battle object, while true disables every object that is not a player ship.
  const Value enemies = record["disable_enemy_ships"];
  if (enemies.isNumber()) {
    if (auto ship = battleObject(combat, enemies)) {
      ship->disable();
      _enemyShipsDisabled = true;
    }
  } else if (enemies.truthy()) {
    for (const auto& ship : combat.getObjects()) {
      if (ship->isPlayerShip()) continue;
      ship->disable();
      // Set inside the loop, so a battle with no ship but the player's leaves nothing to undo.
      _enemyShipsDisabled = true;
    }
  }
  if (record["disable_ship_items"].truthy()) {
    for (const auto& ship : combat.getObjects()) ship->disableItems();
    // Covers the player's ship as well. An empty battle leaves the flag false.
    _shipItemsDisabled = !combat.getObjects().empty();
  }
  if (record["freeze_space_combat_timer"].truthy()) {
    combat.setFrozenTimeLeft(true);
    _battleClockFrozen = true;
  }
  if (record["disable_player_combat_input"].truthy()) {
    combat.setPlayerInputEnabled(false);
    _combatInputDisabled = true;
  }
}

// The fly target and the tap target both go through setTargetShipPosition, the tap target last and
// with the extra argument true. A step with both therefore makes two calls on the same battle
// controller.
void TutorialTaskWrapper::_setBattleTargets(const Value& record) {
  if (!GameController::instance().getCombatController()) return;
  auto& combat = *GameController::instance().getCombatController();
  const Value fly = record["space_map_fly_position_target"];
  if (fly.isTable()) {
    auto x = number(fly["x"]), y = number(fly["y"]), distance = number(fly["distance"]);
    // A record lacking one of the three numbers is ignored as a whole.
    if (x && y && distance) {
      combat.setTargetShipPosition(x, y, distance);
      _flyTargetSet = true;
    }
  }
  const Value click = record["space_map_click_position_target"];
  if (!click.isTable()) return;
  std::optional<double> x, y;
  std::shared_ptr<Ship> ship;
  // A ship index wins over plain coordinates, and an index without a ship ends the method before
  // anything changed. The ship's position is read once, so the target and the marker keep the spot
  // where the ship was when the step started.
  if (has(click, "shipId")) {
    ship = battleObject(combat, click["shipId"]);
    if (!ship) return;
    const auto location = ship->prop->worldLoc();
    x = location.x;
    y = location.y;
  } else {
    x = number(click["x"]);
    y = number(click["y"]);
  }
  const auto distance = number(click["distance"]);
  // Tested before the status display is hidden, so an incomplete record leaves the ship's display
  // showing.
  if (!x || !y || !distance) return;
  if (ship && ship->getStatusDisplay()) {
    ship->getStatusDisplay()->hide();
    // Remembered so that the reset shows the display of this same ship again. The reference is
    // weak, so a ship destroyed meanwhile is simply passed over.
    _hiddenStatusShip = ship;
  }
  combat.setTargetShipPosition(x, y, distance, true);
  auto marker = std::make_shared<TapHereIcon>(combat.getLayer());
  marker->setPriority(TAP_HERE_PRIORITY);
  marker->setPosition(*x, *y);
  _tapMarker = marker;
  // This one flag stands for the marker, the hidden display and the target position together; the
  // reset touches none of them without it.
  _tapTargetSet = true;
}

// Puts one crate on the colony map, flies the camera to it and points an arrow at it. Without a
// crate controller or a map nothing happens.
void TutorialTaskWrapper::_spawnShipParts(const Value& boxOffset) {
  auto& game = GameController::instance();
  const auto& crates = game.getCollectablesPackController();
  const auto& mapController = game.getMapController();
  BuildingMap* map = mapController ? mapController->getMap().get() : nullptr;
  if (!crates || !map) return;
  const Value pack = kelmora::config()["collectables"][SHIP_PARTS_PACK];
  CollectablesPackPtr crate;
  // A try may yield no crate, so it is repeated up to the limit. The loop stops at the first
  // crate, so there is never more than one.
  for (int attempt = 0; attempt < SPAWN_SHIP_PARTS_ATTEMPTS && !crate; ++attempt) crate = crates->_createShipPartsPack(pack);
  if (!crate) {
    log->error("No buildable cell took the tutorial's ship parts pack after", SPAWN_SHIP_PARTS_ATTEMPTS, "attempts");
    return;
  }
  const kelmora::MapPair cell = crate->getCellPos();
  const kelmora::MapPair world = map->getWorldPosFromCell(cell);
  const double zoom = kelmora::config()["camera"]["zoom"][1].asNumber(2);
  kelmora::Nikon::instance().seekZoom(zoom, SPAWN_SHIP_PARTS_FLIGHT_TIME, world.x, world.y, {}, true);
  crate->clearTrees();
  // The arrow pointer's special case: a fixed vertical placement over the crate.
  Value arrow = Value::table();
  // The arrow gets a record of its own holding just the offset, so the step's arrow kind and
  // animation do not apply to it.
  if (!boxOffset.isNil()) arrow.set("map_object_arrow_offset", boxOffset);
  // Kept in _mapArrow like any other map arrow, so a map arrow the same step creates later in
  // onStart replaces this one.
  _createArrowPointerObject(crate, cell, arrow, Value(true));
}

// Each flag is cleared even if its object has gone since, so a second call does nothing and a
// later step does not inherit an old undo.
void TutorialTaskWrapper::_resetSpaceMapInteraction() {
  if (!GameController::exists()) return;
  auto& game = GameController::instance();
  const auto& designer = game.getShipDesigner();
  const auto& spaceMap = game.getSpaceMap();
  const auto& combat = game.getCombatController();

  if (_shipDesignerClosingDisabled) {
    _shipDesignerClosingDisabled = false;
    if (designer) designer->setCanClose(true);
  }
  if (_spaceMapObjectSet) {
    _spaceMapObjectSet = false;
    if (spaceMap && spaceMap->getObjectSelector()) spaceMap->getObjectSelector()->setDesiredObjectID({});
  }
  if (_combatPauseDisabled) {
    _combatPauseDisabled = false;
    if (combat) combat->setCanPause(true);
  }
  if (_enemyShipsDisabled) {
    _enemyShipsDisabled = false;
    if (combat) {
      // No list of disabled ships is kept, so every ship but the player's is enabled, even when
      // the step named a single index.
      for (const auto& ship : combat->getObjects()) {
        if (!ship->isPlayerShip()) ship->enable();
      }
    }
  }
  if (_shipItemsDisabled) {
    _shipItemsDisabled = false;
    if (combat) {
      for (const auto& ship : combat->getObjects()) ship->enableItems();
    }
  }
  if (_flyTargetSet) {
    _flyTargetSet = false;
    if (combat) {
      combat->setTargetShipPosition(std::nullopt, std::nullopt, std::nullopt);
      // A step ended before the ship got there (skipped) takes its marker along.
      combat->removeFlyHereMarker();
    }
  }
  if (_battleClockFrozen) {
    _battleClockFrozen = false;
    if (combat) combat->setFrozenTimeLeft(false);
  }
  if (_designerSlotsDisabled) {
    _designerSlotsDisabled = false;
    if (designer) designer->setDisabledShipPartDrags(false);
  }
  if (_combatInputDisabled) {
    _combatInputDisabled = false;
    if (combat) combat->setPlayerInputEnabled(true);
  }
  if (_designerTabsLocked) {
    _designerTabsLocked = false;
    if (designer) designer->setTabLockState(false);
  }
  if (_designerDragPartSet) {
    _designerDragPartSet = false;
    if (designer) designer->resetDesiredPartDragId();
  }
  if (_tapTargetSet) {
    _tapTargetSet = false;
    if (_tapMarker) _tapMarker->destroy();
    _tapMarker.reset();
    // The weak reference is to a base type, hence the cast back to Ship before its display can be
    // reached.
    if (auto ship = std::dynamic_pointer_cast<Ship>(_hiddenStatusShip.lock()); ship && ship->getStatusDisplay()) {
      ship->getStatusDisplay()->show();
    }
    _hiddenStatusShip.reset();
    // Clears the same target the fly setting uses; after a step with both, the second clearing
    // changes nothing more.
    if (combat) combat->setTargetShipPosition(std::nullopt, std::nullopt, std::nullopt);
  }
}

}  // namespace korvane
