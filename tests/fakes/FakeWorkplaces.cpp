/*
 * Keeps a workplace's staff, its standing work tasks and its workers' state in step, and runs a
 * construction site from first builder to finished building. Staff leaving or a place being
 * switched off ends in fillTasks, which works out the tasks again from the staff record and the
 * current places. A site adds progress on each update and, on reaching its duration, releases
 * builders and tasks before the new building takes its cell. Loading restores the plain numbers
 * first and rebuilds places and tasks afterwards.
 */
#include "fakes/FakeWorkplaces.h"

#include "game/core/GameWorld.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"

namespace korvane::fakes {

namespace {
Value buildingLine(const char* key, const char* english, const std::string& name) {
  auto s = kelmora::_T(key, english);
  s->format(Value::record({{"buildingName", name}}));
  return Value(s);
}
}  // namespace

template <typename Base>
void Staffed<Base>::placeStaff(const StaffSlotPtr& slot, const PeepPtr& peep) {
  this->calls.record("placeStaff");
  staff.placeStaff(slot, peep);
  auto self = std::static_pointer_cast<Building>(sharedFrom(static_cast<kelmora::Object*>(this)));
  peep->startWorking(self);
  peep->setStatus(isConstructionSite()
                      ? buildingLine("PEEP_STATUS_CONSTRUCTING", "Constructing ${buildingName}", this->getName())
                      : buildingLine("PEEP_STATUS_WORKING", "Working at ${buildingName}", this->getName()));
  kelmora::Events::instance().fire(Building::EVENT_BUILDING_STAFF_PLACED, Value(self));
}

template <typename Base>
void Staffed<Base>::staffLeaves(const PeepPtr& peep) {
  this->calls.record("staffLeaves");
  staff.removeStaff(peep);
  fillTasks();
}

// Without a queue there is nothing to fill, so a workplace whose setStaff was never called passes
// through here unharmed. A count in the record that is not a number is taken as 0 places.
template <typename Base>
void Staffed<Base>::fillTasks() {
  if (!queue) return;
  SlotUtil::CapacityMap types;
  if (const auto* record = staffRecord.tablePtr()) {
    record->forEach([&](const Value& type, const Value& places) { types[type.asString()] = places.asNumber(0); });
  }
  auto self = std::static_pointer_cast<kelmora::MapObject>(sharedFrom(static_cast<kelmora::Object*>(this)));
  SlotUtil::fillWorkTasks(self, types, staff, workTasks, *queue, priority, isConstructionSite());
}

template <typename Base>
void Staffed<Base>::disableOneSlot() {
  StaffSlotPtr slot = staff.disableOneSlot();
  if (!slot) return;
  // A missing task casts to null and falls through to the occupant branch.
  auto task = std::dynamic_pointer_cast<WorkTask>(workTasks[slot->getType()]);
  if (task && task->getReserved() > 0) {
    task->cancelOneInstance();
  } else if (!slot->isEmpty()) {
    slot->reserveTaking();
    auto peep = std::dynamic_pointer_cast<Peep>(slot->takeContent());
    auto self = std::static_pointer_cast<Building>(sharedFrom(static_cast<kelmora::Object*>(this)));
    if (peep) peep->stopWorking(self);
  }
  fillTasks();
}

// The member bodies live in this source file, so each base used with Staffed needs its own
// instantiation here or its users fail to link.
template class Staffed<FakeProductionBuilding>;
template class Staffed<FakeBuildingSite>;

bool FakeConstructionSite::build(double seconds) {
  const bool emptied = staff.useExoskeletonsPower(seconds);
  // With efficiency 0.5, a step of 2 seconds adds 1 to progress.
  progress += seconds * efficiency();
  return emptied;
}

void FakeConstructionSite::update(double deltaTime) {
  Staffed::update(deltaTime);
  if (completed || duration <= 0 || deltaTime <= 0) return;
  if (staff.getNumOccupiedSlots() > 0) build(deltaTime);
  // Checked even with no builders present, so a site loaded with progress 10 of 10 completes on
  // its next update.
  if (progress >= duration) complete();
}

void FakeConstructionSite::saveInto(Value& record) {
  Staffed::saveInto(record);
  record.set("progress", progress);
  record.set("duration", duration);
  record.set("staff", staffRecord);
  record.set("priority", priority);
}

void FakeConstructionSite::readFrom(const Value& data) {
  Staffed::readFrom(data);
  progress = data["progress"].asNumber(0);
  duration = data["duration"].asNumber(0);
  staffRecord = data["staff"].isTable() ? data["staff"] : Value::table();
  priority = data["priority"].asNumber(1);
}

void FakeConstructionSite::onDeserialized() {
  Staffed::onDeserialized();
  setStaff(staffRecord, GameWorld::instance().getMainTaskQueue(), priority);
}

void FakeConstructionSite::complete() {
  if (completed) return;
  // Set before anything else, so a nested or repeated call returns at once.
  completed = true;
  auto self = std::static_pointer_cast<Building>(sharedFrom(static_cast<kelmora::Object*>(this)));
  // Collected first, because removeStaff below changes the slots being walked. It is called
  // directly since staffLeaves would refill the tasks.
  std::vector<PeepPtr> builders;
  for (const auto& [type, slot] : staff.getSlots()) {
    for (const auto& held : slot->getContent()) {
      if (auto peep = std::dynamic_pointer_cast<Peep>(held)) builders.push_back(peep);
    }
  }
  for (const auto& peep : builders) {
    staff.removeStaff(peep);
    if (peep->getWorkplace() == self) peep->stopWorking(self);
  }
  if (queue) {
    for (auto& [type, task] : workTasks) {
      if (task) queue->removeTask(task, true);
    }
  }
  workTasks.clear();
  auto& game = GameWorld::instance();
  // The site goes before its successor arrives on the same cell; self keeps it alive until
  // destroy.
  game.removeMapObject(self);
  if (finished) {
    finished->setCellPos(getCellPos());
    game.addMapObject(finished);
    kelmora::Events::instance().fire(Building::EVENT_BUILDING_BUILT, Value(finished));
  }
  destroy();
}

}  // namespace korvane::fakes
