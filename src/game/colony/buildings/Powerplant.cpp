/*
 * Keeps the colony ledger's producer energy in step with what this plant puts out. _currentPower
 * remembers the amount already booked, so a change takes the old amount back before adding a new
 * one. Starting only marks the plant as working and fills its tasks; updatePower does the booking,
 * while stopping and destroying withdraw it.
 */
#include "game/colony/buildings/Powerplant.h"

#include <typeinfo>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/workers/items/StaffDisplay.h"
#include "game/workers/tasks/Task.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Switches.h"

namespace korvane::colony {

using kelmora::Value;

namespace {
void addProduced(double amount) {
  if (amount == 0) return;
  if (EconomyData* ledger = EconomyData::current()) ledger->setEnergyDelta(amount, EconomyData::EnergyType::Producer);
}
}  // namespace

void Powerplant::initializeAfterConstruction(const Value& constructionData, const Value& accessCells) {
  ExtendableBuilding::initializeAfterConstruction(constructionData, accessCells);
  _onEnabled();
}

void Powerplant::onDeserialized() {
  ExtendableBuilding::onDeserialized();
  if (isDestroyed()) return;
  updatePower();
  refresh();
}

void Powerplant::destroy() {
  if (isDestroyed()) return;
  // The withdrawal and the zero come before the base teardown, so a stop during that teardown has
  // nothing left to take back.
  addProduced(-_currentPower);
  _currentPower = 0;
  ExtendableBuilding::destroy();
}

void Powerplant::updatePower() {
  // A plant that is off keeps no booking, because _stopWorking has already withdrawn it.
  if (!_enabled || !_working) return;
  addProduced(-_currentPower);
  // With energy 100 and efficiency 1.5 the plant books 150; when the efficiency rises to 2, 150 is
  // taken back and 200 added, a net gain of 50.
  _currentPower = _energy * _efficiency;
  addProduced(_currentPower);
}

bool Powerplant::canExtend() const {
  // Without a player no trigger can hold, and the base class decides alone.
  const auto& player = GameWorld::instance().getPlayer();
  // Under _UNLOCKED every trigger reads as set, and every extension may start.
  const bool held = !kelmora::Switches::isSet("_UNLOCKED") && player &&
                    player->getPermanentTrigger(PERMANENT_TRIGGER_DISABLE_EXTENSIONS).truthy();
  return !held && ExtendableBuilding::canExtend();
}

bool Powerplant::_startWorking() {
  bool changed = false;
  if (!_working) {
    // The output comes with the next power update.
    _working = true;
    _fillWorkTasks();
    _recalculateEfficiency();
    changed = true;
  }
  _updateAnimation();
  return changed;
}

bool Powerplant::_stopWorking() {
  bool changed = false;
  if (_working) {
    _working = false;
    addProduced(-_currentPower);
    _currentPower = 0;
    if (_taskQueue) _taskQueue->clearTasksForBuilding(self(), &WorkTask::staticClass(), false);
    clearWorkTasks();
    _emptyStaff();
    if (_staffDisplay) _staffDisplay->refresh();
    refresh();
    changed = true;
  }
  _updateAnimation();
  return changed;
}

void Powerplant::_onEnabled() {
  _startWorking();
  refresh();
}

void Powerplant::_onDisabled() { _stopWorking(); }

bool Powerplant::writeSaveRecord(kelmora::SaveRecordWriter& out) {
  if (typeid(*this) != typeid(Powerplant)) return false;
  writeExtendableRecord(out);
  return true;
}

}  // namespace korvane::colony
