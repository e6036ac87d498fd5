/*
 * Runs one battle at a time between a hive's aliens and a group of workers. Starting a battle
 * marks both sides and gives the aliens their modules, while workers get theirs in the frame step.
 * Deaths and shots come back as events that feed the counters. removePeep and hiveExterminated
 * notice that a side is gone, and both endings pass through finishBattle, which releases the
 * warriors and clears the shared battle state. initialize must run first, because it registers for
 * those events.
 */
#include "game/battle/BattleController.h"

#include <algorithm>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/battle/BattleModule.h"
#include "game/colony/MapController.h"
#include "game/colony/manipulators/BuildingDestroyer.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "game/workers/peeps/Peep.h"
#include "game/battle/BattleUI.h"
#include "game/workers/units/Alien.h"
#include "game/workers/tasks/Task.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"
#include "platform/core/Clock.h"

namespace korvane {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log("game.battle.BattleController");

constexpr const char* kHiveReward = "hive_reward";

void sendAnalytics(const char* entry, const Value& label, const Value& value = Value()) {
  Value extra = Value::record({{"label", label}});
  if (!value.isNil()) extra.set("value", value);
  kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"][entry], extra);
}

// A missing or non-numeric total reads as 0.
int savedCount(const Value& data, const char* key) { return data[key].isNumber() ? data[key].asInt(0) : 0; }

// The hive's active aliens, kind by kind, as a list that survives aliens leaving meanwhile.
std::vector<std::shared_ptr<Alien>> activeAliens(const AlienHive& hive) {
  std::vector<std::shared_ptr<Alien>> all;
  for (const auto& [kind, list] : hive.getAliens()) {
    (void)kind;
    // The copied shared pointers also keep an alien alive while a caller's loop is still working
    // on it.
    all.insert(all.end(), list.begin(), list.end());
  }
  return all;
}

}  // namespace

BattleController* BattleController::ofWorld() {
  // The cast gives null both when no ground battle is installed and when the installed one is of
  // another class.
  return dynamic_cast<BattleController*>(GameWorld::instance().getGroundBattle());
}

void BattleController::fireWith(const char* event, const std::shared_ptr<kelmora::Object>& subject) {
  kelmora::Events::instance().fire(std::string(event), kelmora::Args{Value(subject)});
}

void BattleController::initialize() {
  _inBattle = false;
  _hive.reset();
  _warriors.clear();
  _battleObjects.clear();
  _peepsLost = _hivesDestroyed = _aliensKilled = _shotsFired = 0;
  // shared_from_this needs a shared_ptr that already owns this object, so this can't be done in
  // the constructor.
  kelmora::Events::instance().addEventHandler(std::static_pointer_cast<BattleController>(shared_from_this()),
                                              {EVENTS::Death, EVENTS::ShotFired, EVENTS::WeaponUsedUp, EVENTS::NewParticipant});
}

Value BattleController::serialize() {
  // The keys must match those in deserialize; a key renamed on one side only would load as 0.
  return Value::record({{"peeps_lost", _peepsLost},
                        {"hives_destroyed", _hivesDestroyed},
                        {"aliens_killed", _aliensKilled},
                        {"shots_fired", _shotsFired}});
}

void BattleController::deserialize(const Value& data, const Value& /*parent*/) {
  _peepsLost = savedCount(data, "peeps_lost");
  _hivesDestroyed = savedCount(data, "hives_destroyed");
  _aliensKilled = savedCount(data, "aliens_killed");
  _shotsFired = savedCount(data, "shots_fired");
}

void BattleController::startHiveBattle(const std::shared_ptr<AlienHive>& hive, int warriorCount) {
  if (!hive || _inBattle) return;
  auto& game = GameWorld::instance();
  // Set before the warriors are picked, because retreat does nothing while this is false and is
  // needed below when nobody qualifies.
  _inBattle = true;
  _hive = hive;
  _warriors.clear();
  // The figures of one battle are reset here and not when it ends, so the last battle's counts
  // stay readable afterwards.
  _battlePeepsKilled = _battleAliensKilled = _weaponsUsed = _participants = 0;
  _startTime = kelmora::Clocks::device().now();

  hive->setInBattle(true);
  if (hive->isAlive()) BattleModule::attachNew(hive);
  for (const auto& alien : activeAliens(*hive)) BattleModule::attachNew(alien);

  const EconomyData* economy = game.getEconomy();
  const double weapons = economy ? economy->getWeaponCount() : 0;
  // The smaller of the requested count and the weapons: 5 requested with 3 weapons gives 3.
  // Without an economy it is 0. A negative count is raised to 0 before the cast, since a negative
  // double has no defined conversion to an unsigned type.
  const auto limit = static_cast<std::size_t>(std::max(0.0, std::min(static_cast<double>(warriorCount), weapons)));
  for (const auto& unit : std::vector<GameWorld::UnitPtr>(game.getUnits())) {
    if (_warriors.size() >= limit) break;
    auto peep = std::dynamic_pointer_cast<Peep>(unit);
    if (peep && peep->isAlive() && !peep->_isFtuePeep && peep->isAllowedToLeave()) _warriors.push_back(peep);
  }
  if (_warriors.empty()) {
    // Nobody qualifies any more (the offer was counted earlier): no battle without warriors.
    log->info("No worker can go into battle; the battle against", hive->getName(), "is lost at once");
    // Takes back the marks and modules already given to the hive and its aliens, and leaves the
    // controller ready for another battle.
    retreat();
    return;
  }
  for (const auto& peep : _warriors) {
    const std::size_t at = peep->stopTasks(true);
    auto attack = std::make_shared<AttackTask>(hive);
    // One after the other at the same place, so the first of the route ends on top.
    for (const auto& task : attack->getTaskQueue(peep)) {
      auto& tasks = peep->getTasks();
      // The position counts from 1, so 3 means index 2, and it is capped at the end of the list.
      // Inserting A, B and C at one index leaves them as C, B, A, with A nearest the end, which is
      // the top.
      tasks.insert(tasks.begin() + static_cast<std::ptrdiff_t>(std::min(at - 1, tasks.size())), task);
    }
    peep->setInBattle(true);
    peep->setTargetHive(hive);
  }
  if (const auto& ui = _ui) ui->start(hive);
  fireWith(EVENTS::StartBattle, hive);
  sendAnalytics("attack_hive", Value(hive->getName()), Value(warriorCount));
}

void BattleController::retreat() {
  if (!_inBattle) return;
  // The hive's side has to be released before finishBattle, which clears _hive.
  if (_hive) {
    _hive->setInBattle(false);
    BattleModule::drop(*_hive);
    for (const auto& alien : activeAliens(*_hive)) BattleModule::drop(*alien);
  }
  finishBattle(false);
}

void BattleController::hiveExterminated(const std::shared_ptr<AlienHive>& hive) {
  if (!hive) return;
  log->info("Hive exterminated!");
  auto& game = GameWorld::instance();
  // The reward is read from the hive before its demolition begins.
  if (const auto& player = game.getPlayer()) player->openCollectableBox(hive->getReward(), 1, Value(kHiveReward), Value());
  const auto& controller = game.getMapController();
  if (controller && controller->getBuildingDestroyer()) {
    controller->getBuildingDestroyer()->destroyBuilding(hive);
  } else {
    game.removeMapObject(hive);
    hive->destroy();
  }
  ++_hivesDestroyed;
  fireWith(EVENTS::HiveExterminated, hive);
  // A hive that is not the one being fought still pays its reward and counts as destroyed, but
  // leaves the current battle running.
  if (_inBattle && _hive == hive) finishBattle(true);
}

void BattleController::removePeep(const std::shared_ptr<kelmora::GameObject>& peep) {
  auto it = std::find_if(_warriors.begin(), _warriors.end(), [&](const auto& w) { return w == peep; });
  // A worker who is not a warrior changes nothing, so this can't end a battle by mistake.
  if (it == _warriors.end()) return;
  _warriors.erase(it);
  if (_inBattle && _warriors.empty()) retreat();
}

void BattleController::finishBattle(bool victory) {
  const Value label = _hive ? Value(_hive->getName()) : Value();
  sendAnalytics(victory ? "won_hive_battle" : "lost_hive_battle", label);
  // Handlers of the victory run while the hive, the warriors and the battle flag are still set.
  if (victory) kelmora::Events::instance().fire(EVENTS::Victory);
  // Works on a copy, so the loop does not depend on the member list staying unchanged while
  // warriors are released.
  const std::vector<std::shared_ptr<Peep>> warriors = _warriors;
  for (std::size_t k = 1; k <= warriors.size(); ++k) {
    const auto& peep = warriors[k - 1];
    // The count starts at 1, so warrior 1 sits out 1 dispatch, warrior 49 sits out 49, warrior 50
    // none and warrior 51 again 1.
    peep->setInBattle(false, static_cast<int>(k % BATTLE_FATIGUE_MOD));
    BattleModule::drop(*peep);
    peep->stopTasks(true);
  }
  _warriors.clear();
  if (const auto& ui = _ui) ui->finish(victory);
  const auto& controller = GameWorld::instance().getMapController();
  if (controller && controller->getBuildingSelector()) controller->getBuildingSelector()->deselect();
  _inBattle = false;
  _hive.reset();
}

void BattleController::update(const std::vector<std::shared_ptr<kelmora::GameObject>>& /*units*/, double dt) {
  ++_updates;
  // Newest first, so that an effect may remove itself while it is updated.
  for (std::size_t i = _battleObjects.size(); i-- > 0;) {
    // An update may remove several effects. If the one at index 2 of three removes two, only index
    // 0 is left, and index 1 is skipped by this check.
    if (i < _battleObjects.size()) {
      // This shared pointer keeps the effect alive until its update returns, even if it leaves the
      // list meanwhile.
      auto object = _battleObjects[i];
      object->update(dt);
    }
  }
  // Effects are updated between battles too; only the participants' modules need a running battle.
  if (!_inBattle) return;
  const std::vector<std::shared_ptr<Peep>> warriors = _warriors;
  for (const auto& peep : warriors) {
    // A module's update can end the battle by killing the last warrior or finishing the hive, so
    // the flag is checked again before each participant.
    if (!_inBattle) return;
    if (auto module = peep->battleModule) {
      module->update(dt);
    } else if (peep->getWeapon()) {
      // Armed at last: the worker joins the fight.
      BattleModule::attachNew(peep);
    }
  }
  // The local pointer keeps the hive alive if the battle ends during the loop and _hive is reset.
  auto hive = _hive;
  if (!hive) return;
  for (const auto& alien : activeAliens(*hive)) {
    if (!_inBattle) return;
    if (auto module = alien->battleModule) {
      module->update(dt);
    } else if (!alien->isDestroyed()) {
      // Aliens that became active after the start have no module yet and receive one here, which
      // this loop updates from the next frame on.
      BattleModule::attachNew(alien);
    }
  }
}

void BattleController::removeBattleObject(const kelmora::GameObject* object) {
  _battleObjects.erase(std::remove_if(_battleObjects.begin(), _battleObjects.end(),
                                      [object](const auto& o) { return o.get() == object; }),
                       _battleObjects.end());
}

void BattleController::handleEvent(const std::string& event, const kelmora::Args& args) {
  // Without arguments the subject is null, both casts below fail, and a death or new participant
  // is not counted.
  auto subject = args.empty() ? nullptr : args[0].as<kelmora::Object>();
  if (event == EVENTS::Death) {
    if (dynamic_cast<Peep*>(subject.get())) {
      ++_peepsLost;
      // Each death raises the all-time total and the figure of this battle together; only the
      // total is saved.
      ++_battlePeepsKilled;
    } else if (dynamic_cast<Alien*>(subject.get())) {
      ++_aliensKilled;
      ++_battleAliensKilled;
    }
    refreshHud();
  } else if (event == EVENTS::WeaponUsedUp) {
    ++_weaponsUsed;
  } else if (event == EVENTS::NewParticipant) {
    if (dynamic_cast<Peep*>(subject.get()) || dynamic_cast<Alien*>(subject.get())) ++_participants;
  } else if (event == EVENTS::ShotFired) {
    ++_shotsFired;
    refreshHud();
  }
}

void BattleController::refreshHud() {
  if (const auto& ui = _ui) ui->update();
}

// The flag and the hive are both checked, so the answer between battles is 0.
int BattleController::aliensInBattle() const { return _inBattle && _hive ? _hive->getAlienAmount() : 0; }

}  // namespace korvane
