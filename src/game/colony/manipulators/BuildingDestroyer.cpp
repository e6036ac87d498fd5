/*
 * Demolishes a colony building and, if it still held items, puts a wreckage holding them on the
 * same cell. Everything needed from the building is read first; then its extensions go, listeners
 * are told while it is still on the map, and only then is it removed and destroyed. The work ends
 * in one of two ways: a wreckage takes over the remains, or the map's reach is evaluated again and
 * "destroyed_building" is fired.
 */
#include "game/colony/manipulators/BuildingDestroyer.h"

#include "game/core/GameWorld.h"
#include "game/core/items/Slot.h"
#include "game/colony/BuildingMap.h"
#include "game/buildings/Building.h"
#include "game/buildings/BuildingHooks.h"
#include "game/buildings/ExtendableBuilding.h"
#include "game/buildings/Foundation.h"
#include "game/buildings/Warehouse.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.manipulators.BuildingDestroyer");

// Where wreckages are made: on the colony map's object layer.
colony::BuildingFactory& factoryFor(BuildingMap* map) {
  static colony::BuildingFactory factory;
  // The factory is static and outlives a single call, so it is pointed at the current map's object
  // layer each time.
  factory.initialize(map ? map->getObjectLayer() : nullptr);
  return factory;
}
}  // namespace

void BuildingDestroyer::destroy() {
  auto selector = _selector.lock();
  if (!selector) return;
  // The local pointer keeps the object alive while destroyBuilding, which takes it by reference,
  // clears the selection.
  if (auto selected = selector->getSelectedBuilding()) destroyBuilding(selected);
}

void BuildingDestroyer::destroyBuilding(const std::shared_ptr<kelmora::MapObject>& object) {
  if (!object || object->isDestroyed()) return;
  GameWorld& game = GameWorld::instance();
  if (auto selector = _selector.lock()) selector->deselect();
  if (const auto& queue = game.getMainTaskQueue()) queue->clearTasksForBuilding(object, nullptr, true);

  auto building = std::dynamic_pointer_cast<Building>(object);
  // An object that is not a Building has no remains, so it never leaves a wreckage.
  SlotMap remains = building ? building->getRemains() : SlotMap{};
  const Value id = object->getId();
  const int variation = object->getVariation();
  const int rotation = object->getRotation();
  const kelmora::MapPair cell = object->getCellPos();
  const double priority = object->getPriority();
  // Copied: the ring is read again after the object is gone.
  Value accessCells = Value::table();
  if (building) {
    if (const auto* cells = building->getSurroundingCells().tablePtr()) {
      cells->forEach([&](const Value& index, const Value& mark) { accessCells.set(index, mark); });
    }
  }

  // Each extension goes through this same demolition first.
  if (auto owner = std::dynamic_pointer_cast<ExtendableBuilding>(object)) owner->removeExtensions();

  auto& events = kelmora::Events::instance();
  // A foundation has its own event, and clearing a wreckage fires neither event and sends no
  // analytics.
  if (object->isInstanceOf(Foundation::staticClass())) {
    events.fire(Building::FOUNDATION_DEMOLISHED, Value(object));
  } else if (!object->isInstanceOf(Wreckage::staticClass())) {
    kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"]["destroy_building"],
                                                Value::record({{"label", id}}));
    events.fire(Building::EVENT_BUILDING_DEMOLISHED, Value(object));
  }

  game.removeMapObject(object);
  object->destroy();

  int items = 0;
  // Null slots count as zero: slots of 30, null and 12 give 42 and a wreckage, while slots that
  // are all empty give 0 and none.
  for (const auto& [type, slot] : remains) items += slot ? slot->getNumExistingContent() : 0;
  auto map = _map.lock();
  if (items > 0) {
    auto wreck = factoryFor(map.get()).createWreckage(id.asString(), variation, rotation);
    auto* taker = dynamic_cast<RemainsTaker*>(wreck.get());
    if (taker) {
      game.addMapObject(wreck, cell);
      // If adding the wreckage left it destroyed, it gets no remains and control falls through to
      // the ending without a wreckage.
      if (!wreck->isDestroyed()) {
        if (!wreck->getMap() && map) wreck->setMap(map.get());
        taker->takeRemains(remains, priority, accessCells);
        return;
      }
    } else {
      log->error("No wreckage could be made for", id, "; its remains are lost");
      if (wreck) wreck->destroy();
    }
  }
  if (map) map->reevaluateReach(true);
  events.fire("destroyed_building");
}

}  // namespace korvane
