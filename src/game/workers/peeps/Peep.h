#pragma once
// A colonist: the unit that does the colony's physical work. A worker has a type ("worker",
// "engineer", "scientist") with its level and speed, an identity (sex, name, motto, look) drawn
// from the peep data, and a task stack that the peep controller fills. Each frame it walks towards
// its current task, fulfils the task at the end of the path, and waits between two hand-overs of
// the same kind.
//
// The task stack is a list whose last element is its top, the task that runs next; a route is
// stored reversed, in the order of undoing. Code that interrupts a worker calls stopTasks, which
// returns the 1-based stack position at which the interrupting tasks go.
//
// Paths come from the map's shared path cache before the shared path finder is asked. A worker
// standing on a map object may walk out of that object's footprint: the footprint is the path
// finder's whitelist for that one search only, never for a later search of any worker.
//
// Besides walking for tasks a worker is inside a workplace (hidden; on a construction site it
// stays visible and wanders about the site), at home resting (hidden), or blocked (hidden, no
// update) while its home cannot be reached. It gets hungry at a fixed period, walks home, eats what
// the house has in stock, and its last meals give its happiness and so its work rate.
//
// A worker holds at most one item. A plain item is carried by hand, shown as a crate; a car, an
// exoskeleton or a weapon puts its own figure in place of the body. A driver's item is the car,
// and the car holds the load (its crates). Cars are fetched from garages for warehouse routes,
// charged there and returned before work that needs none. A weapon makes the worker a soldier of
// a ground battle; a worker dies in battle or leaves the colony when the oxygen runs out.
//
// The save record lives inside its container's record (its residence's list of residents, or the
// main warehouse's list of first-time workers). The container restores it and, once the whole
// colony is back, calls onDeserialized: only then does the restored worker reach other objects
// (the ledger, its residence, the main warehouse, its old workplace).

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/buildings/MapObjectHooks.h"
#include "game/buildings/Building.h"
#include "game/workers/units/MapUnit.h"
#include "game/core/items/Exoskeleton.h"
#include "game/core/items/Item.h"
#include "game/workers/tasks/Task.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Value.h"

namespace korvane {

class PeepItemIndicator;
class HiveArea;
class BattleModule;
class Vehicle;
class Weapon;

class Peep : public MapUnit, public kelmora::Serializable, public OfflineEater {
  KEL_CLASS(Peep, "korvane.game.map.peeps.Peep", MapUnit)
 public:
  static constexpr const char* ANIM_CONTROLLER = "body";
  static constexpr const char* MUZZLE_ANIM_CONTROLLER = "muzzle";
  // Radius, in cells, of the wandering on a construction site.
  static constexpr int CONSTRUCTION_STEP_DISTANCE = 3;
  static constexpr const char* PEEP_BORN_EVENT = "peep_born";
  static constexpr const char* PEEP_DIED_EVENT = "peep_died";
  static constexpr double DEFAULT_PRIORITY = 10000;
  // The type factor of the work rate.
  static inline const std::map<std::string, double, std::less<>> EFFICIENCY_BOOSTERS{
      {"worker", 1}, {"engineer", 1.7}, {"scientist", 2}};

  // A resting worker with an empty stack on the ground's map, walking with its shared path finder
  // and path cache, for the colony's task queue.
  Peep(const WalkingGroundPtr& ground, std::shared_ptr<TaskQueue> taskQueue);

  // --- identity ---------------------------------------------------------------------------
  // Draws a new identity for a worker of the type and derives name, motto and face.
  void generateIdentity(const std::string& peepType);
  // Checks the kept identity against the current lists and derives the values, or draws a new
  // identity when it no longer fits them.
  void _initializeIdentity(const std::string& peepType);
  // The identity record {sex, firstNameId, lastNameId, lookId, mottoId}; a restore sets it
  // before _initializeIdentity.
  const kelmora::Value& getIdentity() const { return _identity; }
  void setIdentity(kelmora::Value identity) {
    _identity = std::move(identity);
    _keptIdentity.clear();
  }
  const std::string& getName() const { return _name; }
  const std::string& getMotto() const { return _motto; }
  const std::string& getFace() const { return _face; }
  // The look record of the identity (face and figure part), or nil.
  kelmora::Value getLook() const;

  // --- life -------------------------------------------------------------------------------
  // `id` is the worker type, `cfg` its record of the configuration's peeps; the identity must be
  // set. Builds the figure, takes speed and level and fires "peep_born".
  void loadConfig(const kelmora::Value& id, const kelmora::Value& cfg) override;
  // Every removal of a worker ends here: fires "peep_died" (not in a colony teardown) and removes
  // the figure. Idempotent.
  void destroy() override;
  // The per-frame step.
  void update(double deltaTime) override;

  // --- save record ------------------------------------------------------------------------
  kelmora::Value serialize() override;
  // A colony holds workers by the hundred: a worker's record is written straight into the save.
  // Only for a worker of this very class, as a subclass may save a record of its own.
  bool writeSaveRecord(kelmora::SaveRecordWriter& out) override;
  void prefetchSaveRecord() const noexcept override;
  // Identity, figure, carried item and hunger state from the record; a worker read inside the
  // main warehouse's record is a first-time worker.
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // Called by the container once the whole colony is restored.
  void onDeserialized() override;

  // --- hunger and happiness ---------------------------------------------------------------
  bool isHungry() const;
  // The residence serves the meal: records it and eats, hidden, for fullness x the full meal time.
  void startEating(double fullness);
  // Records one meal of the fullness (0 to 1) without eating.
  void simulateEating(double fullness) override;
  double getHappiness() const { return _happiness; }
  std::string getMood() const { return getMoodStringFromHappiness(_happiness); }
  // The work rate; a worker in a powered exoskeleton counts exoskeleton_efficiency_multiplier.
  double getEfficiency() const;
  static std::string getMoodStringFromHappiness(double happiness);
  bool isEating() const { return _eating; }
  double getEatingDuration() const { return _eatingDuration; }
  double getTimeSinceLastConsumption() const { return _timeSinceLastConsumption; }
  const std::vector<double>& getSupplyLevels() const { return _supplyLevels; }
  const TaskPtr& getEatTask() const { return _eatTask; }
  // Holding an eat task, or restored on the way to eat.
  bool isGoingToEat() const { return _eatTask || _goingToEat; }

  // --- work, rest and blocking ------------------------------------------------------------
  // The workplace takes the worker in (placeStaff) and lets it go (staffLeaves).
  void startWorking(const std::shared_ptr<Building>& workplace);
  void stopWorking(const std::shared_ptr<Building>& workplace);
  bool isAllowedToLeave();
  // Arrived home to rest: hidden and idle.
  void setResting();
  // Keeps the home and is blocked while the home cannot be reached.
  void setResidence(const std::shared_ptr<Building>& residence);
  // The home was upgraded into a new building: eat tasks follow it.
  void onResidenceUpgraded(const std::shared_ptr<Building>& residence);
  void setBlocked(bool blocked);
  bool isBlocked() const { return _blocked; }
  // The object and its layers; a held item's own figure replaces the body.
  void setVisible(bool visible) override;
  void setShadowVisible(bool visible);
  bool isWorking() const { return _working; }
  const std::optional<kelmora::MapPair>& getLastWorkplacePos() const { return _lastWorkplacePos; }
  // A restored worker whose last workplace has no place for it any more.
  void forgetLastWorkplace() { _lastWorkplacePos.reset(); }
  double getConstructAnimDelay() const { return _constructAnimDelay; }

  // --- task stack -------------------------------------------------------------------------
  std::vector<TaskPtr>& getTasks() { return _tasks; }
  void setTasks(std::vector<TaskPtr> tasks) { _tasks = std::move(tasks); }
  const TaskPtr& getCurrentTask() const { return _currentTask; }
  void _cleanTaskTable() { _tasks = {}; }
  // No longer resting: the path is dropped (a move in progress runs out) and a go-home task that
  // is current leaves the stack.
  void stopIdling();
  // Stops what the worker does (with abort, gives back every task that need not be finished) and
  // returns the 1-based stack position at which the caller inserts what must run next.
  std::size_t stopTasks(bool abort);
  void onTaskCancelled(const TaskPtr& task);
  void onTaskAborted(const TaskPtr& task);
  // Resting, or going home to rest.
  bool isIdle() const;

  // --- state ------------------------------------------------------------------------------
  // The worker's home (none for a first-time worker) and the workplace it is inside.
  std::shared_ptr<Building> getResidence() const { return _residence.lock(); }
  std::shared_ptr<Building> getWorkplace() const { return _workplace.lock(); }
  const std::string& getType() const override { return _type; }
  int getLevel() const { return _level; }
  void setStatus(kelmora::Value status) { _status = std::move(status); }
  // The status line: a live localised text or plain text.
  const kelmora::Value& getStatus() const { return _status; }
  std::string getStatusText() const;
  bool isResting() const { return _resting; }
  double getIdlingTimer() const { return _idlingTimer; }
  double getSpeedMultiplier() const { return _speedMultiplier; }
  const std::shared_ptr<kelmora::PathCache>& getPathCache() const { return _pathCache; }
  kelmora::platform::gfx::PropPtr getShadowProp() const {
    built();
    return _shadowProp;
  }
  // The cell the figure stands on.
  kelmora::MapPair getCellPos() const;
  // Where the worker stands, in world units.
  kelmora::MapPair getWorldLoc() const;
  // The worker's own walking speed, before roads.
  double getSpeed() const;
  // The developer's movement cheat: while it is set (the cheat panel writes it) and the debug or
  // cheat switch is on, workers set up from then on walk that many times faster.
  static void setCheatMovementMultiplier(std::optional<double> multiplier) { _cheatMovementMultiplier = multiplier; }
  static std::optional<double> getCheatMovementMultiplier() { return _cheatMovementMultiplier; }
  // The cheat switched while the worker walks the map.
  void multiplySpeed(double factor) {
    if (factor > 0) _speed *= factor;
  }
  // Whether the worker drives a car.
  virtual bool isDriving() const { return getVehicle() != nullptr; }
  // The number of items shown carried: a driver's load, one plain item in hand, else none.
  virtual int getItemCount() const;
  // A task at the nearest garage with a car that needs no charging, that car reserved for this
  // worker, already in the queue; none when the worker drives or no garage has one.
  TaskPtr getVehicleTask(const TaskPtr& parentTask, TaskQueue& queue);
  // A driver's task to take its car to the nearest garage with room (else to the nearest garage,
  // which scraps it), in the main queue; with no garage at all the car is scrapped here and none
  // is given.
  TaskPtr returnVehicleTask();
  // As returnVehicleTask, to charge a car that needs it at a garage with room.
  TaskPtr chargeVehicleTask();
  // The car goes for good, its load with it (not counted as used), its place is freed and the
  // worker gets off.
  void scrapVehicle();
  // The first-time speed factor for a colony of the population (the first record of
  // ftue_speed_multipliers whose population is below it; 1 when none is).
  static double getFtueSpeedMultiplier(double population);

  // A worker on a cell that is neither whitelisted for the search in progress nor reached by the
  // last reach flood is moved to a safe cell.
  void checkStuck();
  // Finds the path from the worker's cell to the target (cache first, then the path finder).
  std::optional<kelmora::MapPath> _createPathTo(const kelmora::MapPair& target);

  // Fields other code reads directly.
  bool _working = false;
  bool _eating = false;
  bool _blocked = false;
  bool _isFtuePeep = false;
  bool _inBattle = false;
  bool _walkingIntoBattle = false;
  // Dispatches to sit out after a battle.
  int _fatigue = 0;

  bool isInBattle() const { return _inBattle; }
  bool isAlive() const { return _alive; }
  // The item the worker carries: a driver's first crate (none for an empty car), else the carried
  // item, or none.
  ItemPtr getItem() const;
  // The carried item itself (a driver's car), or none.
  const ItemPtr& getCarriedItem() const { return _item; }
  // The carried item when it is of the kind, else none.
  std::shared_ptr<Exoskeleton> getExoskeleton() const { return std::dynamic_pointer_cast<Exoskeleton>(_item); }
  std::shared_ptr<Vehicle> getVehicle() const;
  std::shared_ptr<Weapon> getWeapon() const;
  // Carries a plain item (none of the three kinds with a figure).
  bool isCarryingItem() const;
  // A driver loads the item into its car; anyone else takes it (an item with a figure of its own
  // puts it in place of the body). None lets go of what is carried by hand.
  void setItem(ItemPtr item);
  // A driver unloads the item, unless stopDriving: then (and for anyone else) the carried item is
  // let go of and the body shown again.
  void removeItem(const ItemPtr& item, bool stopDriving = false);
  // The carried item is destroyed (counted as consumed) and forgotten; its figure stays.
  void destroyItem();
  // A driver's load is destroyed and its car place freed, then destroyItem.
  void destroyItems();

  // --- battle and death -------------------------------------------------------------------
  void setTargetHive(const std::shared_ptr<HiveArea>& hive) { _targetHive = hive; }
  std::shared_ptr<HiveArea> getTargetHive() const { return _targetHive.lock(); }
  // Every worker that leaves battle sits out `fatigue` dispatches and walks in by an entrance
  // next time; the muzzle flash of one that shot goes.
  void setInBattle(bool attacking, int fatigue = 0);
  bool isWalkingIntoBattle() const { return _walkingIntoBattle; }
  // One shot at the target: the worker turns to it, plays its attack during a walk, and flashes.
  void doAttackVisual(const kelmora::platform::gfx::PropPtr& targetProp);
  // A weapon with no shots left (or any weapon at death) goes; the living drop it on the ground.
  void checkIfWeaponUsedUp(bool death);
  // Health is gone: every task aborted, the remains on the map, out of the battle, the residence
  // and the colony. Only once.
  void onDied();
  // The colony's oxygen is negative: a worker that carries nothing and is not a first-time
  // worker leaves the colony (true); anyone else stays for now.
  bool onNoOxygen();
  const kelmora::platform::gfx::PropPtr& getMuzzleFlashProp() const { return _muzzleFlashProp; }
  // The combat state the ground battle keeps on the worker.
  std::shared_ptr<BattleModule> battleModule;
  // The crates drawn over the worker (made with the figure).
  const std::shared_ptr<PeepItemIndicator>& getItemIndicator() const {
    built();
    return _itemIndicator;
  }
  // The indicator's draw order follows the figure's.
  void setPriority(double priority, bool force = false) override;
  void _onSetAnimation(const std::string& animation, double direction) override;
  // While a restored figure waits, the pick it was restored with costs nothing; any other pick
  // builds the figure first.
  void _refreshAnimation(const std::string& controllerName) override;
  // Lowers the fatigue by one (not below 0); true when it is 0.
  bool checkFatigue() {
    _fatigue = std::max(_fatigue - 1, 0);
    return _fatigue == 0;
  }

 protected:
  StepSpeed _getFinalSpeed(const kelmora::MapPair& goalCell) override;
  // What the figure's build would have done at once: the crates, the shadow, the restored pick,
  // and the visibility of body and shadow asked for meanwhile.
  void onWaitingLayersBuilt() override;
  void _onFinishedPath() override;
  // Advances the figure; walking plays faster for faster workers and on roads.
  void _unitUpdate(double deltaTime);
  // Takes the top of the stack as the current task and starts walking to it.
  void _startTopTask();
  // The cell to walk to for the task, or none.
  std::optional<kelmora::MapPair> _getTargetCell(const TaskPtr& task);
  // Moves the figure to a random reachable cell around its workplace, else its home (the main
  // warehouse for a first-time worker, and when the home has none); stays without one.
  void _teleport();
  // Nothing to do for idling_duration: go home to rest.
  virtual void _onGoneIdle();
  // One frame of wandering about the construction site the worker builds.
  void _construct(double deltaTime);
  // Whether the peep controller holds new walks back.
  bool isDispatchPaused() const;
  bool hasExoskeleton() const { return getExoskeleton() != nullptr; }
  // The step speed's base: the worker's speed plus a car's.
  double getDrivingSpeed() const;
  // Puts a return-car task at the 1-based stack position and starts it, for a driver.
  void insertReturnVehicleTask(std::size_t position);
  // The shot's end: walking again in the kept heading.
  void endAttackVisual();
  // The charge or return task of a driver (charge: a charge task where there is room).
  TaskPtr chargeOrReturn(bool charge);

  std::shared_ptr<TaskQueue> _taskQueue;
  std::weak_ptr<Building> _workplace;
  std::weak_ptr<Building> _residence;
  std::shared_ptr<kelmora::PathCache> _pathCache;
  std::vector<TaskPtr> _tasks;
  TaskPtr _currentTask;
  std::string _type;
  int _level = 0;
  bool _resting = true;
  double _idlingTimer = 0;
  kelmora::Value _status;
  double _speedMultiplier = 1;
  static std::optional<double> _cheatMovementMultiplier;
  kelmora::platform::gfx::PropPtr _shadowProp;
  kelmora::Value _identity;
  kelmora::KeptSaveTable _keptIdentity;  // the identity's text as the last save wrote it
  // The worker type the identity's look was drawn for.
  std::string _identityType;
  std::string _name;
  std::string _motto;
  std::string _face;
  bool _goingToEat = false;
  bool _alive = true;
  std::weak_ptr<HiveArea> _targetHive;
  kelmora::platform::gfx::PropPtr _muzzleFlashProp;
  std::optional<double> _lastDirAngle;
  ItemPtr _item;
  std::shared_ptr<PeepItemIndicator> _itemIndicator;
  std::optional<kelmora::MapPair> _lastWorkplacePos;
  double _constructAnimDelay = 0;
  double _timeSinceLastConsumption = 0;
  TaskPtr _eatTask;
  double _eatingDuration = 0;
  std::vector<double> _supplyLevels;
  double _happiness = 1;
  double _efficiency = 1;
  // EFFICIENCY_BOOSTERS of _type (1 for a type it does not name).
  double _typeBooster = 1;

 private:
  // The save record's entries in order, into a table or straight into the save.
  template <typename Record>
  void setRecord(Record& out);
  void deriveIdentityValues(const kelmora::Value& peepData);
  // _initializeIdentity, giving back the look record it derived the face from.
  kelmora::Value restoreIdentity(const std::string& peepType);
  // loadConfig with the look record already at hand.
  void applyConfig(const kelmora::Value& id, const kelmora::Value& cfg, const kelmora::Value& look);
  // The look record of the identity in the peep data.
  kelmora::Value lookIn(const kelmora::Value& peepData) const;
  // Step 4 of the frame: the hunger timer, getting hungry, and the meal running out.
  void updateHunger(double deltaTime);
  // Step 2 of the frame: true when a free first-time worker has removed itself.
  bool removeFtuePeepIfDone();
  void recalculateHappiness();
  // An eat task that has left the stack is forgotten; one an abort passed by stays the worker's,
  // so hunger does not put a second one on the stack.
  void forgetEatTaskIfDropped();
  void resetHunger();
  // Whether the workplace is a construction site (its class lets workers walk on it).
  static bool isConstructionSite(const std::shared_ptr<Building>& workplace);
  void setBodyVisible(bool visible);
  std::shared_ptr<Peep> selfPtr() { return std::static_pointer_cast<Peep>(shared_from_this()); }
  // Crates shown through the indicator (the only way the worker touches them).
  void updateItemBoxes();
  bool _destroyed = false;
  // A restore leaves the figure waiting (see GameObject): the workers of a colony stand mostly
  // off screen, and the first walk, the first time shown or in view builds it.
  bool _figureMayWait = false;
  // While the figure waits: the pick the restore made, and what was asked of body, shadow and
  // crates meanwhile.
  struct Pick {
    std::string controller;
    std::string animation;
    double angle = 0;
  };
  std::optional<Pick> _waitingPick;
  std::optional<bool> _bodyShown;
  std::optional<bool> _shadowShown;
  bool _boxesPending = false;
};

}  // namespace korvane
