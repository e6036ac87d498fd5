#include "fakes/FakeWorkplaces.h"

#include "game/map/peeps/Peep.h"
#include "kelmora/events/Events.h"
#include "kelmora/localization/Localization.h"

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

template class Staffed<FakeProductionBuilding>;
template class Staffed<FakeBuildingSite>;

bool FakeConstructionSite::build(double seconds) {
  const bool emptied = staff.useExoskeletonsPower(seconds);
  progress += seconds * efficiency();
  return emptied;
}

}  // namespace korvane::fakes
