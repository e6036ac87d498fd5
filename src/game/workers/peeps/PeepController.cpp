/*
 * Turns the list of units into work for free workers. An update first lets the main queue update
 * itself, then surveys the units into _peeps and serves workers from the front of that list. The
 * survey's delivery count and quota travel by reference through servePeep, so serving one worker
 * can change what the next one is offered. A worker with empty hands gets a route from the queue,
 * while one holding an item is sent to deliver it. The serving methods dereference the main queue
 * unchecked and rely on the check in update.
 */
#include "game/workers/peeps/PeepController.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/items/Slot.h"
#include "game/buildings/Warehouse.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/Task.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Random.h"

namespace korvane {

void PeepController::initialize() {
  _peeps.clear();
  _posTable = {};
  _paused = false;
}

bool PeepController::isFree(const Peep& peep) {
  // An idle worker stays free while it walks, so idle walking can be interrupted for work.
  return !peep._working && !peep._eating && (!peep.isWalking() || peep.isIdle()) && !peep._blocked &&
         !peep.isInBattle();
}

PeepController::DeliveryTaskData PeepController::_getDeliveryTaskData(
    const std::vector<std::shared_ptr<kelmora::GameObject>>& units) {
  DeliveryTaskData data;
  _peeps.clear();
  int peeps = 0;
  for (const auto& unit : units) {
    if (!unit || !unit->isInstanceOf(Peep::staticClass())) continue;
    auto peep = std::static_pointer_cast<Peep>(unit);
    ++peeps;
    const TaskPtr& current = peep->getCurrentTask();
    // Busy workers count here too, since deliveries under way are compared with a quota based on
    // all workers.
    if (isTaskOf<InputTask>(current) || isTaskOf<OutputTask>(current)) ++data.deliveries;
    // The move empties peep, so this has to stay the last use of it in the loop.
    if (isFree(*peep)) _peeps.push_back(std::move(peep));
  }
  // With a single worker the quota stays 0 and no one is steered. Otherwise it rounds up: 7
  // workers at 20 percent give 1.4, so a quota of 2.
  if (peeps > 1) {
    const double percentage = kelmora::config()["min_deliveries_percentage"].asNumber(0);
    data.quota = static_cast<int>(std::ceil(peeps / 100.0 * percentage));
  }
  return data;
}

void PeepController::update(const std::vector<std::shared_ptr<kelmora::GameObject>>& units,
                            const std::vector<std::shared_ptr<kelmora::MapObject>>& /*mapObjects*/) {
  // Paused calls are counted as well.
  ++_updates;
  if (_paused) return;
  const auto& queue = GameWorld::instance().getMainTaskQueue();
  if (!queue) return;
  queue->update();
  DeliveryTaskData data = _getDeliveryTaskData(units);
  // Only the first few free workers are looked at, whether or not they get work.
  const std::size_t looked = std::min<std::size_t>(_peeps.size(), MAX_PEEPS_PER_UPDATE);
  for (std::size_t i = 0; i < looked; ++i) servePeep(_peeps[i], data);
}

void PeepController::servePeep(const std::shared_ptr<Peep>& peep, DeliveryTaskData& data) {
  std::vector<TaskPtr>& tasks = peep->getTasks();
  if (!tasks.empty() && !peep->isIdle()) return;
  if (!peep->checkFatigue()) return;
  if (peep->getItem()) {
    deliverCarriedItem(peep);
    return;
  }
  TaskQueue& queue = *GameWorld::instance().getMainTaskQueue();
  bool onlyDeliveries = false;
  // The count rises before the draw and whatever its result. With a quota of 2 and one delivery
  // under way, one worker gets the even chance of being limited to deliveries and the next chooses
  // among all tasks.
  if (data.deliveries < data.quota) {
    ++data.deliveries;
    onlyDeliveries = kelmora::Random::next() < 0.5;
  }
  TaskPtr task = queue.getBestTask(peep, onlyDeliveries);
  if (!task) return;
  auto order = task->getTaskOrder(peep, queue);
  if (!order) return;
  // The stack's last entry is the next task: the route goes in reversed.
  tasks.clear();
  // A route A, B, C is stored as C, B, A, which leaves A at the back.
  tasks.insert(tasks.end(), order->rbegin(), order->rend());
  peep->stopIdling();
  for (const TaskPtr& entry : peep->getTasks()) entry->start(peep);
}

void PeepController::deliverCarriedItem(const std::shared_ptr<Peep>& peep) {
  GameWorld& game = GameWorld::instance();
  TaskQueue& queue = *game.getMainTaskQueue();
  const std::string& type = peep->getItem()->getType();
  // A worker without a prop is treated as standing at the origin when distances are compared.
  const auto loc = peep->prop ? peep->prop->getLoc() : kelmora::platform::gfx::Vec2{0, 0};
  _posTable = {loc.x, loc.y};
  const auto& wanting = queue.getTasksByType(InputTask::staticClass(), [&](const TaskPtr& task) {
    return task->getSlot() && task->getSlot()->getType() == type;
  });
  TaskPtr chosen = nearestTask(wanting, _posTable.x, _posTable.y);
  if (chosen) {
    // An existing task needs its place reserved here; a new warehouse task gets its slot from
    // reserveInputSlot instead.
    chosen->getSlot()->reservePlacing();
  } else {
    auto warehouse = game.getClosestObject<Warehouse>(_posTable, [&](const GameWorld::MapObjectPtr& object) {
      auto w = std::dynamic_pointer_cast<Warehouse>(object);
      return w && w->acceptsItem(type);
    });
    // Leaving before stopIdling keeps the worker's idling and its task stack as they were.
    if (!warehouse) return;
    auto task = std::make_shared<InputTask>(warehouse, warehouse->reserveInputSlot(type), 1);
    task->setRemoveOnCompletion(true);
    queue.addTask(task);
    chosen = task;
  }
  peep->stopIdling();
  // Replaces the whole stack, so the delivery is the only task left in it.
  peep->getTasks() = {chosen};
  chosen->start(peep);
}

}  // namespace korvane
