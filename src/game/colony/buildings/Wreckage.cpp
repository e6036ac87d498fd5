/*
 * Turns the slots of a demolished building into output tasks and has the wreckage removed once
 * they are empty. Remains come in through takeRemains or from a save through deserialize, and both
 * routes reach _fillOutputTasks, which needs _slots to be filled. Items leave through takeItem,
 * which checks after each removal whether anything is left.
 */
#include "game/colony/buildings/Wreckage.h"

#include "game/core/GameWorld.h"
#include "game/colony/MapController.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane::colony {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.Wreckage");
}

void Wreckage::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  // The foundation stays even when the record hides it.
  Value shown = Value::table();
  // The entries are copied into a new table so that the changed flag stays out of the record
  // passed in.
  if (const auto* entries = record.tablePtr()) entries->forEach([&](const Value& k, const Value& v) { shown.set(k, v); });
  shown.set("hide_foundation", false);
  WarehouseOf::loadConfig(id, shown, variation, rotation);
  const auto foundation = this->getPropByName("foundation");
  // Gathered first, because removing a child while walking getChildren() would change the list
  // under the loop.
  std::vector<kelmora::GameObject::Child> others;
  for (const auto& child : this->getChildren()) {
    if (child.prop && child.prop != foundation) others.push_back(child);
  }
  for (const auto& child : others) {
    // An animated layer (a particle emitter, a skeleton) puts props of its own into the layer
    // beside its carrier: destroyed, it takes them all out, where dropping the carrier alone
    // left them drawn and kept in the layer after the wreckage was gone.
    if (child.animated) child.animated->destroy();
    if (this->_layer) this->_layer->removeProp(child.prop);
    this->removeProp(child.prop);
  }
}

void Wreckage::_fillOutputTasks() {
  if (!_taskQueue) return;
  const double priority = kelmora::config()["priorities"]["wreckage_output_priority"].asNumber(10);
  for (const auto& [type, slot] : _slots) {
    // A type that already has a task is skipped, so a repeated call adds no duplicates. Each task
    // is made for the amount held at that moment: slots with 30 and 10 items give tasks of 30 and
    // 10.
    if (!slot || _outputTasks.count(type)) continue;
    auto task = std::make_shared<OutputTask>(self(), slot, slot->getNumExistingContent(), priority);
    _outputTasks[type] = task;
    _taskQueue->addTask(task);
  }
}

void Wreckage::setupInitialItems(const SlotMap& remains) {
  _slots = remains;
  _working = true;
  _fillOutputTasks();
}

void Wreckage::takeRemains(const SlotMap& remains, double priority, const Value& accessCells) {
  // The slots are adopted before the remaining setup, so initializeAfterConstruction runs with
  // them in place.
  setupInitialItems(remains);
  setPriority(priority);
  initializeAfterConstruction({}, accessCells);
}

void Wreckage::deserialize(const Value& data, const Value& parent) {
  WarehouseOf::deserialize(data, parent);
  if (isDestroyed()) return;
  _fillOutputTasks();
}

void Wreckage::placeItem(const SlotPtr&, const ItemPtr&) {
  log->error("Nothing is stored into the wreckage of", getId());
}

ItemPtr Wreckage::takeItem(const SlotPtr& slot, SlotKey key) {
  ItemPtr item = WarehouseOf::takeItem(slot, key);
  bool empty = true;
  // Tested after the item is out, with a missing slot counting as empty. Contents of 0 and 3 keep
  // the wreckage; taking the last item of the last filled slot ends it.
  for (const auto& [type, held] : _slots) empty = empty && (!held || held->isEmpty());
  if (empty && !isDestroyed()) {
    const auto& controller = GameWorld::instance().getMapController();
    if (controller && controller->getBuildingDestroyer()) {
      controller->getBuildingDestroyer()->destroyBuilding(std::static_pointer_cast<kelmora::MapObject>(self()));
    }
  }
  return item;
}

}  // namespace korvane::colony
