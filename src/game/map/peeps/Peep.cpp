/*
 * Runs one worker: draws or checks its identity, builds its figure, and each frame works through a
 * stack of tasks whose last element is the top. Without a path, update starts the top task by
 * finding the nearest reachable cell of its building and a path there; arrival fulfils the task
 * and pops it. _tasks, _currentTask and _path are shared by the frame step and by the stop, cancel
 * and abort methods, which have to keep them in step. The identity comes before loadConfig, as the
 * figure takes its look from it. The constructor adds one to the population and destroy takes it
 * off.
 */
#include "game/map/peeps/Peep.h"

#include <algorithm>
#include <cmath>

#include "game/EconomyData.h"
#include "game/FtueSpeed.h"
#include "game/GameController.h"
#include "game/Player.h"
#include "game/WonderBonusHelper.h"
#include "game/map/buildings/Garage.h"
#include "game/map/peeps/PeepController.h"
#include "platform/core/Assert.h"
#include "kelmora/config/Config.h"
#include "kelmora/events/Events.h"
#include "kelmora/localization/Localization.h"
#include "kelmora/log/Logging.h"
#include "platform/core/Random.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::MapPair;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.peeps.Peep");

const char* const kSexes[] = {"male", "female"};

// A random whole number from 1 to m: floor(u * m) + 1.
int randomWhole(double m) { return static_cast<int>(std::floor(kelmora::Random::next() * m)) + 1; }

Value peepData() { return kelmora::config()["peep_data"]; }

// Whether the position is a whole number inside the 1-based list: with three entries 1, 2 and 3
// pass, while 0, 4 and 2.5 fail.
bool inList(const Value& list, const Value& position) {
  if (!position.isNumber()) return false;
  const double p = position.asNumber();
  return p >= 1 && p <= static_cast<double>(list.len()) && p == std::floor(p);
}

Value idlingText() { return Value(kelmora::_T("PEEP_STATUS_IDLING", "Idling")); }

// The ledger that is current (while a save is read, the one the load replaces).
EconomyData* economy() {
  const auto& player = GameController::instance().getPlayer();
  return player ? player->getEconomy().get() : nullptr;
}

void eraseAll(std::vector<TaskPtr>& tasks, const TaskPtr& task) {
  tasks.erase(std::remove(tasks.begin(), tasks.end(), task), tasks.end());
}
}  // namespace

Peep::Peep(const WalkingGroundPtr& ground, std::shared_ptr<TaskQueue> taskQueue)
    : MapUnit(ground), _taskQueue(std::move(taskQueue)), _pathCache(ground ? ground->getPathCache() : nullptr) {
  _currentAnimation = "idle";
  if (auto* ledger = economy()) ledger->setPopulationDelta(1);
}

// --- identity ---------------------------------------------------------------------------------

void Peep::generateIdentity(const std::string& peepType) {
  const Value data = peepData();
  const std::string sex = kSexes[randomWhole(2) - 1];
  // Positions are drawn by list length, and an empty list still gives position 1, which finds
  // nothing later.
  const int firstNameId = randomWhole(static_cast<double>(data["firstNames"][sex].len()));
  const int lastNameId = randomWhole(static_cast<double>(data["lastNames"].len()));
  const int lookId = randomWhole(static_cast<double>(data["looks"][sex][peepType].len()));
  const int mottoId = randomWhole(static_cast<double>(data["mottos"].len()));
  _identity = Value::record({{"sex", sex},
                             {"firstNameId", firstNameId},
                             {"lastNameId", lastNameId},
                             {"lookId", lookId},
                             {"mottoId", mottoId}});
  // Set before the derived values, because getLook finds the look under this type.
  _identityType = peepType;
  deriveIdentityValues();
}

void Peep::_initializeIdentity(const std::string& peepType) {
  const Value data = peepData();
  const Value sex = _identity["sex"];
  const bool validSex = sex == Value("male") || sex == Value("female");
  // One position outside its list is enough to have the whole identity drawn anew, name and motto
  // included; a valid identity is kept unchanged.
  if (!validSex || !inList(data["firstNames"][sex], _identity["firstNameId"]) ||
      !inList(data["lastNames"], _identity["lastNameId"]) ||
      !inList(data["looks"][sex][peepType], _identity["lookId"]) || !inList(data["mottos"], _identity["mottoId"])) {
    log->warn("Peep identity couldn't be initialized. Regenerating identity!");
    generateIdentity(peepType);
    return;
  }
  _identityType = peepType;
  deriveIdentityValues();
}

Value Peep::getLook() const {
  const Value sex = _identity["sex"];
  return peepData()["looks"][sex][_identityType][_identity["lookId"]];
}

// Lists too short for a freshly drawn identity (no looks for an unknown type) leave the missing
// parts empty instead of drawing again and again.
void Peep::deriveIdentityValues() {
  const Value data = peepData();
  const Value sex = _identity["sex"];
  const Value first = data["firstNames"][sex][_identity["firstNameId"]];
  const Value last = data["lastNames"][_identity["lastNameId"]];
  _name = first.asString("") + " " + last.asString("");
  _motto = data["mottos"][_identity["mottoId"]].asString("");
  _face = getLook()["face"].asString("");
}

// --- life -------------------------------------------------------------------------------------

void Peep::loadConfig(const Value& id, const Value& cfg) {
  _type = id.asString("");
  _animController = ANIM_CONTROLLER;
  // The identity must be set by now, since the figure's animation part comes from its look.
  const Value look = getLook();
  Value parts = Value::list({look["animation"]});
  Value figure = Value::record({
      {"layers", Value::list({
                     Value::record({{"frame_animation", "peeps/peep.json"},
                                    {"id", ANIM_CONTROLLER},
                                    {"size", Value::list({96, 76})},
                                    {"offset", Value::list({0, 30})}}),
                     Value::record({{"name", "shadow"},
                                    {"texture", "peeps/aliens/floating_alien_shadow.png"},
                                    {"size", Value::list({60, 45})},
                                    {"offset", Value::list({0, 0})}}),
                 })},
      {"parts_map", Value::record({{ANIM_CONTROLLER, Value::record({{"parts", parts}})}})},
  });
  GameObject::loadConfig(id, figure);
  _shadowProp = getPropByName("shadow");
  _speed = cfg["speed"].isNumber() ? cfg["speed"].asNumber() : DEFAULT_SPEED;
  if (kelmora::Switches::debug()) {
    if (auto m = kelmora::Switches::value("_PEEP_SPEED_MULTIPLIER")) {
      const Value n = kelmora::toNumber(Value(*m));
      // The switch scales the configured speed, and text that is no number is ignored: a speed of
      // 2 with the switch at 3 gives 6.
      if (n.isNumber()) _speed *= n.asNumber();
    }
  }
  _level = cfg["level"].asInt(0);
  _working = false;
  setPriority(DEFAULT_PRIORITY);
  kelmora::Events::instance().fire(PEEP_BORN_EVENT, Value(_type));
}

void Peep::destroy() {
  if (_destroyed) return;
  // The flag goes up before anything else, so a second or nested call cannot lower the population
  // twice.
  _destroyed = true;
  clearPath(true);
  if (auto* ledger = economy()) ledger->setPopulationDelta(-1);
  GameObject::destroy();
  kelmora::Events::instance().fire(PEEP_DIED_EVENT, Value(_type));
}

// --- per-frame step ---------------------------------------------------------------------------

void Peep::update(double deltaTime) {
  if (_blocked || _destroyed) return;
  auto self = std::static_pointer_cast<Peep>(shared_from_this());
  if (!_working && !_eating) {
    if (_path) {
      if (!_currentTask || !_currentTask->isDelayed()) {
        // A finished walk fulfils the current task, except for an attack already in battle, which
        // goes on after the worker arrives.
        if (_walkNextStep() && _currentTask && !(isTaskOf<AttackTask>(_currentTask) && _inBattle)) {
          // Kept in a copy, as _currentTask is reset before the classes are compared.
          TaskPtr fulfilled = _currentTask;
          fulfilled->fulfill(self);
          _currentTask.reset();
          if (!_tasks.empty()) _tasks.pop_back();
          // A following task of the same class is told to delay, so two alike do not run straight
          // after each other.
          if (!_tasks.empty() && &_tasks.back()->getClass() == &fulfilled->getClass()) _tasks.back()->delay();
        }
      } else {
        _currentTask->update(deltaTime);
      }
    } else if (!_tasks.empty() && !isDispatchPaused()) {
      _startTopTask();
    } else {
      _status = idlingText();
    }
  }
  // The flags are tested again because fulfilling the task may have put the worker to work or
  // dropped the path.
  if (!_working && !_eating && _path) _unitUpdate(deltaTime);
  if (!_isFtuePeep && !hasExoskeleton() && _tasks.empty() && !_working && !_eating && !_goingToEat && !isIdle()) {
    const double idlingDuration = kelmora::config()["idling_duration"].asNumber(0);
    // The timer is tested before it grows: with a duration of 10 and frames of 4 it reads 0, 4, 8
    // and 12, so the fourth frame sends the worker idle.
    if (_idlingTimer >= idlingDuration) {
      _onGoneIdle();
      _idlingTimer = 0;
    } else {
      _idlingTimer += deltaTime;
    }
  }
}

bool Peep::isDispatchPaused() const {
  const auto& dispatcher = GameController::instance().getPeepController();
  return dispatcher && dispatcher->isPaused();
}

void Peep::_startTopTask() {
  _idlingTimer = 0;
  // The caller makes sure the stack is not empty. The task stays on the stack during the walk and
  // is popped on arrival.
  _currentTask = _tasks.back();
  const TaskPtr task = _currentTask;
  // With no target cell the worker gets no path, so update tries the top task again on a later
  // frame.
  if (auto target = _getTargetCell(task)) {
    if (auto path = _createPathTo(*target)) {
      // Cars park one cell inside the garage; the cell goes onto this walk only, the cached path
      // stays as found.
      if (auto garage = std::dynamic_pointer_cast<Garage>(task->getBuilding())) {
        // A garage at cell (5, 5) adds cell (4, 6) as the last step.
        const MapPair& anchor = garage->getCellPos();
        path->push_back(_map->getObjectMapIndexFromCell(anchor.x - 1, anchor.y + 1));
      }
      setPath(std::move(*path));
      _currentAnimation = isCarryingItem() ? "carry" : "walk";
    } else {
      // Try again from a safe cell on the next frame.
      _teleport();
    }
  }
  _status = task->getStatusText();
}

std::optional<MapPair> Peep::_getTargetCell(const TaskPtr& task) {
  // Hives and their battle cells come with the ground battles.
  if (isTaskOf<AttackTask>(task)) return std::nullopt;
  auto building = std::dynamic_pointer_cast<Building>(task->getBuilding());
  if (!building || !_map) return std::nullopt;
  const MapPair here = getCellPos();
  std::optional<MapPair> best;
  double bestDistance = 0;
  const Value cells = building->getSurroundingCells();
  if (const kelmora::Table* table = cells.tablePtr()) {
    table->forEach([&](const Value& index, const Value& reachable) {
      if (reachable.asNumber(0) != 1) return;
      const MapPair cell = _map->getCellFromObjectMapIndex(index.asInt64());
      // Distance is counted in cells along both axes: from (2, 3) the cell (4, 4) is 2 + 1 = 3
      // away. On a tie the first one found stays.
      const double d = std::abs(cell.x - here.x) + std::abs(cell.y - here.y);
      if (!best || d < bestDistance) {
        best = cell;
        bestDistance = d;
      }
    });
  }
  return best;
}

std::optional<kelmora::MapPath> Peep::_createPathTo(const MapPair& target) {
  if (!_map || !_pathfinder || !prop) return std::nullopt;
  MapPair cell = getCellPos();
  // The footprint of the object the worker stands on lets it walk out; any other search runs
  // without a whitelist.
  Value whitelist;
  if (auto occupant = _map->getObjectOnCell(cell)) {
    whitelist = Value::table();
    for (const MapPair& c : _map->getCellIndices(occupant->getCellPos(), occupant->getCellSize())) {
      whitelist.set(Value(_map->getObjectMapIndexFromCell(c)), true);
    }
  }
  // The whitelist has to be in place before checkStuck, which reads it: otherwise a worker inside
  // a building's footprint could be teleported instead of walking out.
  _pathfinder->setWhitelist(whitelist);
  checkStuck();
  // checkStuck may have teleported the worker, so the start cell is read again.
  cell = getCellPos();
  const Value start(_map->getObjectMapIndexFromCell(cell));
  const Value finish(_map->getObjectMapIndexFromCell(target));
  std::optional<kelmora::MapPath> path = _pathCache ? _pathCache->getPath(start, finish) : std::nullopt;
  if (!path) {
    path = _pathfinder->getPath(cell, target);
    if (_pathCache) _pathCache->cache(start, finish, path);
  }
  // Taken off before returning, so the next search does not pass through this footprint.
  _pathfinder->setWhitelist(Value());
  return path;
}

void Peep::checkStuck() {
  const MapPair cell = getCellPos();
  if (_pathfinder && _pathfinder->_isInWhitelist(cell.x, cell.y).truthy()) return;
  if (_ground && _ground->isFilled(cell)) return;
  _teleport();
}

// Moves the worker beside its workplace while working, beside the main warehouse as an ftue
// worker, else beside its residence. When that building is missing or offers no cell, the main
// warehouse is tried. The task stack is left alone.
void Peep::_teleport() {
  std::shared_ptr<Building> around;
  if (_working) {
    around = getWorkplace();
  } else if (_isFtuePeep) {
    around = std::dynamic_pointer_cast<Building>(GameController::instance().getMainWarehouse());
  } else {
    around = getResidence();
  }
  std::optional<MapPair> cell = around ? around->getRandomSurroundingCell() : std::nullopt;
  if (!cell) {
    auto main = std::dynamic_pointer_cast<Building>(GameController::instance().getMainWarehouse());
    if (main) cell = main->getRandomSurroundingCell();
  }
  KEL_ASSERT(cell, "there is no where to teleport this peep");
  if (!cell || !prop || !_map) return;
  const MapPair& centre = _map->getWorldPosFromCell(*cell);
  prop->setLoc(centre.x, centre.y);
}

MapPair Peep::getCellPos() const {
  if (!prop || !_map) return {};
  const auto loc = prop->getLoc();
  return _map->getCellPosFromWorld({loc.x, loc.y});
}

// --- stack ------------------------------------------------------------------------------------

void Peep::stopIdling() {
  _resting = false;
  clearPath(false);
  _idlingTimer = 0;
  setVisible(true);
  // isIdle looks at the current task too, so a walk home has to go from the stack and from
  // _currentTask.
  if (isTaskOf<GoHomeTask>(_currentTask)) {
    eraseAll(_tasks, _currentTask);
    _currentTask.reset();
  }
}

// Clears the way for a new task and returns the 1-based stack position meant for it. With three
// tasks left that is 4, on top, or 3 when a carried delivery must finish first.
std::size_t Peep::stopTasks(bool abort) {
  std::size_t p = _tasks.size() + 1;
  stopIdling();
  if (abort) {
    auto self = std::static_pointer_cast<Peep>(shared_from_this());
    // Each abort may take entries out of the stack: walk what it held at the start.
    const std::vector<TaskPtr> snapshot = _tasks;
    for (const auto& task : snapshot) task->abort(self);
    // The surviving top becomes current again, so the delivery test below sees it.
    if (!_tasks.empty()) _currentTask = _tasks.back();
    p = _tasks.size() + 1;
  }
  if (_working) {
    if (auto workplace = getWorkplace()) workplace->staffLeaves(std::static_pointer_cast<Peep>(shared_from_this()));
    _working = false;
    _workplace.reset();
  } else if (isTaskOf<InputTask>(_currentTask) && isCarryingItem()) {
    // Just below the top: the delivery finishes first.
    return _tasks.size();
  } else {
    _currentTask.reset();
    clearPath(true);
  }
  return p;
}

std::shared_ptr<Exoskeleton> Peep::getExoskeleton() const { return std::dynamic_pointer_cast<Exoskeleton>(_item); }

double Peep::getEfficiency() const {
  auto exoskeleton = getExoskeleton();
  // An exoskeleton counts only while it has power; without a configured multiplier the worker's
  // own efficiency stays.
  if (exoskeleton && exoskeleton->getPower() > 0) {
    return kelmora::config()["exoskeleton_efficiency_multiplier"].asNumber(_efficiency);
  }
  return _efficiency;
}

void Peep::startWorking(const std::shared_ptr<Building>& workplace) {
  KEL_ASSERT(!getWorkplace(), "The worker already has a workplace");
  _working = true;
  _workplace = workplace;
}

void Peep::stopWorking(const std::shared_ptr<Building>& workplace) {
  KEL_ASSERT(getWorkplace() == workplace, "Not the same workplace!");
  _working = false;
  _workplace.reset();
}

void Peep::onTaskCancelled(const TaskPtr& task) {
  if (_path) {
    clearPath(false);
    _currentAnimation = "idle";
  }
  if (!_tasks.empty()) {
    eraseAll(_tasks, task);
    auto self = std::static_pointer_cast<Peep>(shared_from_this());
    // The stack is moved out and refilled, since each task left is asked whether it goes too: with
    // A, B and C, cancelling B while C agrees leaves A.
    const std::vector<TaskPtr> remaining = std::move(_tasks);
    _tasks = {};
    for (const auto& t : remaining) {
      if (!t->peepCancelingTask(self)) _tasks.push_back(t);
    }
  }
  _inBattle = false;
  _walkingIntoBattle = false;
  _currentTask.reset();
  _status = idlingText();
}

// Takes out only the one task: unlike a cancel, the others are not asked and the battle flags
// stay.
void Peep::onTaskAborted(const TaskPtr& task) {
  if (_path) clearPath(false);
  if (!_tasks.empty()) eraseAll(_tasks, task);
  _currentTask.reset();
  _status = idlingText();
}

bool Peep::isIdle() const { return _resting || isTaskOf<GoHomeTask>(_currentTask); }

std::string Peep::getStatusText() const {
  if (auto s = _status.as<kelmora::LocalizedString>()) return s->get();
  return _status.asString("");
}

// --- speed and figure -------------------------------------------------------------------------

double Peep::getFtueSpeedMultiplier(double population) { return ftueSpeedMultiplier(population); }

double Peep::getSpeed() const {
  const auto& bonuses = GameController::instance().getBonusHelper();
  const double bonus = bonuses ? bonuses->getBonus("peep_speed") : 1;
  const auto* ledger = economy();
  // A base speed of 2 with a bonus of 1.5 and an ftue multiplier of 1 gives 3. Without a ledger
  // the population counts as 0.
  return _speed * bonus * getFtueSpeedMultiplier(ledger ? ledger->getPopulation() : 0);
}

MapUnit::StepSpeed Peep::_getFinalSpeed(const MapPair& goalCell) {
  const auto road = _ground ? _ground->getRoadSpeed(goalCell) : std::nullopt;
  // Kept in the member because _unitUpdate scales time by it as well; a cell without a road speed
  // counts as 1.
  _speedMultiplier = road.value_or(1);
  return {getSpeed() * _speedMultiplier, kelmora::gfx::Ease::Linear};
}

void Peep::_unitUpdate(double deltaTime) {
  if (_currentAnimation == "walk" || _currentAnimation == "carry") {
    // Walking and carrying follow the pace: a delta of 0.1 at speed 2 with a multiplier of 1.5 is
    // passed on as 0.3.
    MapUnit::update(deltaTime * getSpeed() * _speedMultiplier);
  } else {
    MapUnit::update(deltaTime);
  }
}

void Peep::_onFinishedPath() {
  // A worker under another animation controller keeps its current animation.
  if (_animController != ANIM_CONTROLLER) return;
  _currentAnimation = "idle";
  _refreshAnimation(_animController);
  MapUnit::update(0);
}

}  // namespace korvane
