// The main ship's decorations on the colony map (hovering before the crash, the wreck after it,
// none once the shipyard stands) and the ship designer's entry points.
#include <optional>

#include "game/root/GameController.h"
#include "game/ui/story/DynamicTipController.h"
#include "game/root/MainShipDecorations.h"
#include "game/core/Player.h"
#include "game/colony/objects/StoryShips.h"
#include "game/space/SpaceMap.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "game/space/SpaceGame.h"
#include "game/ui/hud/HudController.h"

namespace korvane {

using kelmora::MapPair;
using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.game.MainShipDecorations");

// The `position` of the catalogue record, {x, y} or [x, y]; nothing when the record has none.
std::optional<MapPair> catalogueCell(const char* id) {
  Value position = kelmora::config()["buildings"][id]["position"];
  if (!position.isTable()) return std::nullopt;
  // Each coordinate is looked up by index first, counting from 1, and by name second, so [4, 7]
  // and {x: 4, y: 7} both give the cell (4, 7).
  Value x = position[1].isNil() ? position["x"] : position[1];
  Value y = position[2].isNil() ? position["y"] : position[2];
  if (!x.isNumber() || !y.isNumber()) return std::nullopt;
  return MapPair{x.asNumber(), y.asNumber()};
}

bool isTriggerSet(const Player& player, const char* name) { return player.getPermanentTrigger(name).truthy(); }

}  // namespace

const std::vector<CrashEffect>& CRASH_EFFECTS() {
  // Built on the first call and shared afterwards. Row order is not time order: the explosions
  // start at 1 s with scale 5, and the dust follows at 1.12 s with scale 2.
  static const std::vector<CrashEffect> effects{
      {500, 120, 1.12, 2, "dust"},      {500, 350, 1.12, 2, "dust"},      {500, 750, 1.12, 2, "dust"},
      {450, 1350, 1.12, 2, "dust"},     {-250, 250, 1, 5, "explosion"},   {-150, 250, 1, 5, "explosion"},
      {-250, 150, 1, 5, "explosion"}};
  return effects;
}

bool startCrashEffect(CrashedShip& wreck, int row) {
  // Valid rows run from 1 to 7 with the present table; row 0, row 8 or a wreck that is not loaded
  // is refused without a log entry.
  if (row < 1 || row > static_cast<int>(CRASH_EFFECTS().size()) || !wreck.isLoaded()) return false;
  const CrashEffect& effect = CRASH_EFFECTS()[row - 1];
  const auto& skeletons = wreck.getSpineSkeletons();
  kelmora::platform::gfx::PropPtr attachment;
  if (skeletons && !skeletons->empty()) {
    attachment = skeletons->front()->getInternalAttachment(CRASH_EFFECT_SLOT, CRASH_EFFECT_ATTACHMENT);
  }
  if (!attachment) {
    log->warn("The wreck has no attachment for its crash effects:", CRASH_EFFECT_SLOT, CRASH_EFFECT_ATTACHMENT);
    return false;
  }
  Value set = kelmora::config()["gfx"][effect.effectSet];
  if (!set.isTable()) {
    log->warn("No effect set for the crash:", effect.effectSet);
    return false;
  }
  auto particles = std::make_shared<kelmora::ParticleObject>(wreck.getLayer(), effect.particleScale);
  // Explosions load under the same id as the dust; the effect set passed along makes the
  // difference.
  particles->loadConfig(CRASH_EFFECT_ID, set);
  particles->prop->setLoc(effect.x, effect.y);
  particles->prop->setParent(attachment);
  // Later rows are drawn above earlier ones: on a wreck with priority 100, row 1 gets 101 and row
  // 7 gets 107.
  particles->setPriority(wreck.getPriority() + row);
  wreck.addCrashEffect(particles);
  return true;
}

// --- ship designer ---------------------------------------------------------------------------------

void GameController::showShipDesigner(const Value& tab) {
  // The flag tells the two designers apart: false opens the one for ships, true the one for the
  // space station. Nothing happens when the space screens are absent or of another type.
  if (auto space = std::dynamic_pointer_cast<SpaceGame>(_spaceScreens)) space->showShipDesigner(false, tab);
}

void GameController::showSpaceStationDesigner(const Value& tab) {
  if (auto space = std::dynamic_pointer_cast<SpaceGame>(_spaceScreens)) space->showShipDesigner(true, tab);
}

// --- decorations on the colony map ----------------------------------------------------------------

void GameController::attemptMakeFloatingShip() {
  // The ship hovers only before the crash, so either trigger rules it out.
  if (!_player || isTriggerSet(*_player, PERMANENT_TRIGGERS::NoShip) || isTriggerSet(*_player, PERMANENT_TRIGGERS::CrashedShip)) {
    return;
  }
  kelmora::Map* map = getColonyMap();
  auto cell = catalogueCell(HoveringShip::ID);
  // A hovering ship that was saved already holds the cell.
  if (!map || !cell || !map->isCellFree(*cell)) return;
  auto ship = HoveringShip::create(StoryShip::mapLayer());
  // The fit test needs a finished object, so the ship is created first and destroyed again when it
  // does not fit.
  if (!map->canPlaceObject(*ship, *cell)) {
    log->warn("The hovering ship does not fit at its cell", cell->x, cell->y);
    ship->destroy();
    return;
  }
  ship->hoverWithoutShadow();
  addMapObject(ship, *cell);
}

void GameController::checkWreckedShipDecoration() {
  if (!_player || !isTriggerSet(*_player, PERMANENT_TRIGGERS::CrashedShip) || isTriggerSet(*_player, PERMANENT_TRIGGERS::NoShip)) {
    return;
  }
  auto hovering = getMapObjectsOfInstance(HoveringShip::staticClass());
  // The hovering ship goes at once, although the wreck lands only after the delay, or not at all
  // when its cell is taken.
  if (!hovering.empty()) {
    removeMapObject(hovering.front());
    hovering.front()->destroy();
  }
  // The landing callback holds a raw `this`, so it first checks this token, which expires with the
  // controller. Without the check, a timer firing later would use a destroyed object.
  std::weak_ptr<bool> alive = _alive;
  kelmora::Map* map = getColonyMap();
  auto cell = catalogueCell(CrashedShip::ID);
  if (map && cell && map->isCellFree(*cell)) {
    // The cell is copied into the callback, since the local optional is gone when the timer fires.
    kelmora::_::performAfterDelay(WRECK_LANDING_DELAY, [this, alive, at = *cell] {
      if (alive.lock()) landWreck(at);
    });
    return;
  }
  // Quests waiting for the crash go on without the wreck.
  kelmora::_::performAfterDelay(WRECK_LANDING_DELAY, [alive] {
    if (alive.lock()) kelmora::Events::instance().fire(EVENT_SHIP_CRASHED);
  });
}

// Each way out leads to EVENT_SHIP_CRASHED as long as the controller lives: at once when no wreck
// can be placed, after SHIP_CRASHED_DELAY when it lands. Quests waiting for the event would
// otherwise hang.
void GameController::landWreck(const MapPair& cell) {
  std::weak_ptr<bool> alive = _alive;
  auto fireCrashed = [alive] {
    if (alive.lock()) kelmora::Events::instance().fire(EVENT_SHIP_CRASHED);
  };
  // Play went on for 3 s: the cell may be taken or the colony gone by now.
  kelmora::Map* map = getColonyMap();
  if (!map || !map->isCellFree(cell)) {
    log->info("The wreck's cell was taken before it landed; no wreck");
    fireCrashed();
    return;
  }
  auto wreck = std::make_shared<CrashedShip>(StoryShip::mapLayer());
  if (!map->canPlaceObject(*wreck, cell)) {
    log->warn("The wreck does not fit at its cell", cell.x, cell.y);
    wreck->destroy();
    fireCrashed();
    return;
  }
  if (const auto& skeletons = wreck->getSpineSkeletons(); skeletons && !skeletons->empty()) {
    // The animation is started and applied before the wreck joins the map, so that it does not
    // first appear in another pose.
    skeletons->front()->setAnimation("crash", false);
    skeletons->front()->forceUpdate();
  }
  addMapObject(wreck, cell);
  // The effect timers hold the wreck weakly: if it is removed before an effect is due, that effect
  // is skipped and the timers do not keep the wreck alive.
  std::weak_ptr<CrashedShip> landed = wreck;
  for (int row = 1; row <= static_cast<int>(CRASH_EFFECTS().size()); ++row) {
    kelmora::_::performAfterDelay(CRASH_EFFECTS()[row - 1].delay, [landed, row] {
      if (auto w = landed.lock(); w && w->isLoaded()) startCrashEffect(*w, row);
    });
  }
  kelmora::_::performAfterDelay(SHIP_CRASHED_DELAY, fireCrashed);
}

void GameController::removeWreckedShip() {
  // With this trigger set, both decoration checks return early, so neither the hovering ship nor
  // the wreck is placed again.
  if (_player) _player->setPermanentTrigger(PERMANENT_TRIGGERS::NoShip);
  checkWreckedShipDecoration();
}

}  // namespace korvane
