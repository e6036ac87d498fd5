#pragma once
// Fake workplaces with staff: a production building with operation staff and a construction site
// with construction staff, on the fakes of FakeBuildings.h. Their staff side does what the workers
// and tasks rely on: a worker put into its reserved place starts working there and reads
// "Working at" / "Constructing", a worker leaving is taken out of the staff, and the standing staff
// tasks in the main queue follow the free places. The player's switch that turns a place off calls
// back a worker on its way to it, else sends the last one placed there away.
//
//   auto factory = std::make_shared<fakes::FakeStaffedFactory>("factory", MapPair{3, 3});
//   factory->setStaff(Value::record({{"worker", 2}}), queue);

#include <memory>
#include <string>

#include "fakes/FakeBuildings.h"
#include "fakes/FakeHomes.h"
#include "game/workers/items/SlotUtil.h"
#include "game/workers/items/StaffSlots.h"
#include "game/workers/tasks/TaskQueue.h"

namespace korvane::fakes {

template <typename Base>
class Staffed : public Base {
 public:
  using Base::Base;

  // Staff places from the record (worker type -> places), and their standing tasks in the queue.
  void setStaff(const Value& record, const std::shared_ptr<TaskQueue>& taskQueue, double taskPriority = 1) {
    staffRecord = record;
    staff.initialize(record);
    queue = taskQueue;
    priority = taskPriority;
    fillTasks();
  }
  void placeStaff(const StaffSlotPtr& slot, const PeepPtr& peep) override;
  void staffLeaves(const PeepPtr& peep) override;
  // Switches one place off, as the player's switch does.
  void disableOneSlot();
  // The staff tasks in step with the free places.
  void fillTasks();
  // The work rate of the staff: 1 without places.
  double efficiency() const { return staff.getTotalSlotSize() > 0 ? staff.calculateEfficiency() : 1; }

  StaffSlots staff;
  Value staffRecord = Value::table();
  SlotUtil::TaskMap workTasks;
  std::shared_ptr<TaskQueue> queue;
  double priority = 1;

 protected:
  virtual bool isConstructionSite() const { return false; }
};

class FakeStaffedFactory : public Staffed<FakeProductionBuilding> {
  KEL_CLASS(FakeStaffedFactory, "tests.fakes.StaffedFactory", FakeProductionBuilding)
 public:
  using Staffed::Staffed;
};

// A construction site with builders, who wander about the listed cells around it while they work.
// Each second of building drains the builders' exoskeletons and adds the seconds times the staff's
// work rate.
class FakeConstructionSite : public Staffed<FakeBuildingSite> {
  KEL_CLASS(FakeConstructionSite, "tests.fakes.ConstructionSite", FakeBuildingSite)
 public:
  static constexpr bool PEEPS_WALK_ON_WORKING = true;

  using Staffed::Staffed;
  // One step of building; true when an exoskeleton ran empty.
  bool build(double seconds);
  // The buildings loop's second, once `duration` is set: a second of building while builders are
  // there, and at the end the hand-over.
  void update(double deltaTime) override;
  // The hand-over: the builders leave, the site's tasks and the site go, `finished` takes its
  // place and "building_built" is fired with it.
  void complete();
  // Its progress, length, staff places and task priority beside the base record; the places and their tasks
  // come back empty.
  void saveInto(Value& record) override;
  void readFrom(const Value& data) override;
  void onDeserialized() override;

  double progress = 0;
  // Work units to build; 0 builds for ever.
  double duration = 0;
  std::shared_ptr<Building> finished;
  bool completed = false;

 protected:
  bool isConstructionSite() const override { return true; }
};

}  // namespace korvane::fakes
