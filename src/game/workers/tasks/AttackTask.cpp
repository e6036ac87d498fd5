// A worker's walk into a ground battle, and the route that arms it first.
#include "game/core/GameWorld.h"
#include "game/core/items/Exoskeleton.h"
#include "game/core/items/Slot.h"
#include "game/core/items/Weapon.h"
#include "game/buildings/Warehouse.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/Task.h"
#include "game/workers/tasks/TaskQueue.h"
#include "platform/core/Assert.h"

namespace korvane {

AttackTask::AttackTask(const std::shared_ptr<kelmora::MapObject>& hive) : Task(hive, nullptr, 1) { setSinglePeepTask(true); }

void AttackTask::fulfill(const PeepPtr& peep) {
  if (peep) peep->checkIfWeaponUsedUp(false);
}

void AttackTask::_cancelInProgress(const PeepPtr& peep) {
  if (peep) peep->checkIfWeaponUsedUp(false);
}

std::string AttackTask::toString() const { return describeTask(*this); }

std::vector<TaskPtr> AttackTask::getTaskQueue(const PeepPtr& peep) {
  std::vector<TaskPtr> route;
  if (!peep) return route;
  GameWorld& game = GameWorld::instance();
  TaskQueue* queue = game.getMainTaskQueue().get();
  const kelmora::MapPair from = peep->getWorldLoc();

  // What it carries goes to the nearest warehouse with room first, unless its stack still holds
  // a task to finish (a delivery under way, a car to return).
  if (ItemPtr item = peep->getItem(); item && peep->getTasks().empty()) {
    const std::string type = item->getType();
    auto store = game.getClosestObject<Warehouse>(from, [&type](const GameWorld::MapObjectPtr& object) {
      auto w = std::dynamic_pointer_cast<Warehouse>(object);
      return w && w->acceptsItem(type);
    });
    if (store) {
      auto task = std::make_shared<InputTask>(store, store->reserveInputSlot(type), 1);
      task->setSinglePeepTask(true);
      if (queue) queue->addTask(task);
      task->start(peep);
      route.push_back(task);
    } else {
      KEL_ASSERT(!std::dynamic_pointer_cast<Exoskeleton>(item), "An exoskeleton must never be thrown away");
      peep->removeItem(item);
      item->destroy();
    }
  }

  for (const char* type : {Weapon::TYPES::Blaster}) {
    auto armoury = game.getClosestObject<Warehouse>(from, [type](const GameWorld::MapObjectPtr& object) {
      auto w = std::dynamic_pointer_cast<Warehouse>(object);
      return w && w->hasItem(type);
    });
    if (!armoury) continue;
    auto weapon = std::make_shared<OutputTask>(armoury, armoury->reserveOutputSlot(type), 1);
    weapon->setSinglePeepTask(true);
    if (queue) queue->addTask(weapon);
    auto self = std::static_pointer_cast<Task>(shared_from_this());
    self->start(peep);
    weapon->start(peep);
    route.push_back(weapon);
    route.push_back(self);
    return route;
  }
  // No weapon anywhere: the worker cannot fight. A store task already made stays its route, so
  // the place it holds is used.
  KEL_ASSERT(false, "No warehouse holds a weapon for the battle");
  return route;
}

}  // namespace korvane
