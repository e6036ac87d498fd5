/*
 * Runs a combatant's part in a ground battle, from the wait between shots to the damage a bullet
 * does on landing. Participants own their modules and everything finds them through of(), so
 * dropping a module stops its owner being picked as a target and voids hits still in the air. Time
 * gathered in update() leads to _tryAttack(), which keeps or searches a target, and then to
 * _attack(), whose bullet calls onHit() on the target's module. The hive's variant replaces the
 * configuration and the hit handling. Entries, shots and unit deaths are announced as events.
 */
#include "game/battle/BattleModule.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/battle/BattleController.h"
#include "game/battle/Bullet.h"
#include "game/core/items/Weapon.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/MapController.h"
#include "game/colony/objects/AlienHive.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/units/Alien.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/system/AudioService.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::GameObject;
using kelmora::MapPair;
using kelmora::Value;

namespace {

constexpr double kFlashSeconds = 0.05;

// Null until a map controller exists; _inRange() then reports false and _attack() fires nothing.
kelmora::Map* colonyMap() {
  const auto& controller = GameWorld::instance().getMapController();
  return controller ? controller->getMap().get() : nullptr;
}

// Sounds come from config, where an entry may be absent or of another type; those stay silent.
void play(const Value& sound) {
  if (sound.isString() && !sound.asString().empty()) kelmora::AudioService::instance().playSound(sound.asString());
}

// Whether a unit takes part: a worker by its own flag, an alien by its hive's.
bool inBattle(GameObject& unit) {
  if (auto* peep = dynamic_cast<Peep*>(&unit)) return peep->isInBattle();
  if (auto* alien = dynamic_cast<Alien*>(&unit)) return alien->isInBattle();
  return false;
}

}  // namespace

// --- where the modules live ---------------------------------------------------------------------

std::shared_ptr<BattleModule> BattleModule::of(GameObject& participant) {
  if (auto* peep = dynamic_cast<Peep*>(&participant)) return peep->battleModule;
  if (auto* alien = dynamic_cast<Alien*>(&participant)) return alien->battleModule;
  if (auto* hive = dynamic_cast<AlienHive*>(&participant)) return hive->battleModule;
  return nullptr;
}

// Replaces whatever module the participant had. Objects of other kinds are left as they are, and
// of() returns null for them.
void BattleModule::attach(GameObject& participant, std::shared_ptr<BattleModule> module) {
  if (auto* peep = dynamic_cast<Peep*>(&participant)) peep->battleModule = std::move(module);
  else if (auto* alien = dynamic_cast<Alien*>(&participant)) alien->battleModule = std::move(module);
  else if (auto* hive = dynamic_cast<AlienHive*>(&participant)) hive->battleModule = std::move(module);
}

void BattleModule::drop(GameObject& participant) { attach(participant, nullptr); }

std::shared_ptr<BattleModule> BattleModule::attachNew(const std::shared_ptr<GameObject>& participant) {
  if (!participant) return nullptr;
  std::shared_ptr<BattleModule> module;
  if (dynamic_cast<AlienHive*>(participant.get())) {
    module = std::make_shared<HiveBattleModule>();
  } else {
    module = std::make_shared<BattleModule>();
  }
  // Attached before initialize(), because that fires NewParticipant and a listener calling of()
  // must already find the module.
  attach(*participant, module);
  module->initialize(participant);
  return module;
}

// --- a unit's module ----------------------------------------------------------------------------

void BattleModule::initialize(const std::shared_ptr<GameObject>& unit) {
  // Held weakly: the participant owns this module, so a strong pointer back would keep both alive
  // forever.
  _unit = unit;
  _alive = true;
  // Values are filled in before the event, so listeners can read health and range at once.
  _configure();
  BattleController::fireWith(BattleController::EVENTS::NewParticipant, unit);
}

void BattleModule::_configure() {
  auto unit = _unit.lock();
  if (auto* peep = dynamic_cast<Peep*>(unit.get())) {
    auto weapon = peep->getWeapon();
    _weapon = weapon;
    _health = kelmora::config()["peeps"][peep->getType()]["health"].asNumber(0);
    // Without a weapon the zero defaults remain: range 0 reaches only the worker's own cell.
    if (weapon) {
      _range = weapon->getRange();
      _attackInterval = weapon->getAttackInterval();
      _damage = weapon->getDamage();
      _accuracy = weapon->getAccuracy();
      _attackGfx = weapon->getAttackGfxConfig();
    }
    _deathSfx = "peep_death";
    _targetsAliens = _targetsHive = true;
  } else if (auto* alien = dynamic_cast<Alien*>(unit.get())) {
    const Value record = kelmora::config()["aliens"]["units"][alien->getType()];
    _health = record["health"].asNumber(0);
    _range = record["range"].asNumber(0);
    _attackInterval = record["attack_interval"].asNumber(0);
    _damage = record["damage"].asNumber(0);
    _accuracy = record["accuracy"].asNumber(0);
    _attackGfx = record["attack_gfx"];
    _deathSfx = record["death_sfx"].asString("");
    _targetsPeeps = true;
  }
  // Out of step: nobody shoots at the same moment as everybody else.
  _attackTimer = kelmora::Random::next() * _attackInterval;
}

void BattleModule::update(double deltaTime) {
  if (!_alive) return;
  _attackTimer += deltaTime;
  // With an interval of 2 and a timer that started at 1.5, the first attempt comes after half a
  // second.
  if (_attackTimer >= _attackInterval) _tryAttack();
}

void BattleModule::_tryAttack() {
  // Reset even if no target turns up, so an idle unit waits a full interval before it searches
  // again. Time beyond the interval is dropped: 2.1 against 2 restarts at 0, and one update makes
  // at most one attempt.
  _attackTimer = 0;
  auto target = _target.lock();
  // A target is kept from shot to shot while it carries a module and stays in range; otherwise a
  // new one is drawn.
  if (target && (!of(*target) || !_inRange(*target))) target.reset();
  if (!target) {
    _searchTarget();
    target = _target.lock();
  }
  if (target && of(*target)) _attack(target);
}

void BattleModule::_searchTarget() {
  _target.reset();
  _candidates.clear();
  auto& game = GameWorld::instance();
  for (const auto& unit : game.getUnits()) {
    if (!unit) continue;
    const bool kind = (_targetsPeeps && dynamic_cast<Peep*>(unit.get())) || (_targetsAliens && dynamic_cast<Alien*>(unit.get()));
    if (kind && inBattle(*unit) && of(*unit) && _inRange(*unit)) _candidates.push_back(unit);
  }
  if (_targetsHive) {
    auto* battles = BattleController::ofWorld();
    auto hive = battles ? battles->getHive() : nullptr;
    // The hive is a single entry in the draw: beside three aliens in range it is one of four
    // candidates.
    if (hive && hive->isAlive() && _inRange(*hive)) _candidates.push_back(hive);
  }
  // Must come before the draw, whose upper bound would be -1 for an empty list.
  if (_candidates.empty()) return;
  const auto i = kelmora::Random::nextInt(0, static_cast<std::int64_t>(_candidates.size()) - 1);
  _target = _candidates[static_cast<std::size_t>(i)];
  // The list holds strong pointers, so clearing it keeps units from outliving their removal; its
  // storage stays for the next search.
  _candidates.clear();
}

bool BattleModule::_inRange(GameObject& target) {
  // Shared by the modules' range checks, so these must run on one thread.
  static MapPair here, there;
  auto unit = _unit.lock();
  kelmora::Map* map = colonyMap();
  if (!unit || !unit->prop || !map) return false;
  const auto from = unit->prop->getLoc();
  here = map->getCellPosFromWorld({from.x, from.y});
  if (auto* hive = dynamic_cast<AlienHive*>(&target)) {
    there = hive->getCenterCellPos();
  } else {
    if (!target.prop) return false;
    const auto to = target.prop->getLoc();
    there = map->getCellPosFromWorld({to.x, to.y});
  }
  // Straight-line distance in cells, limit included: from (2, 3) to (5, 7) is 5, which a range of
  // 5 still reaches. For the hive it is measured to the centre cell, not the nearest edge.
  return std::hypot(there.x - here.x, there.y - here.y) <= _range;
}

void BattleModule::_attack(const std::shared_ptr<GameObject>& target) {
  auto unit = _unit.lock();
  kelmora::Map* map = colonyMap();
  if (!unit || !unit->prop || !map) return;
  const auto from = unit->prop->getLoc();
  MapPair to;
  if (auto* hive = dynamic_cast<AlienHive*>(target.get())) {
    to = map->getWorldPosFromCell(hive->getCenterCellPos());
  } else if (target->prop) {
    const auto loc = target->prop->getLoc();
    to = {loc.x, loc.y};
  }
  auto bullet = std::make_shared<Bullet>(unit->getLayer(), _attackGfx);
  if (auto* peep = dynamic_cast<Peep*>(unit.get())) {
    peep->doAttackVisual(target->prop);
  } else if (auto* alien = dynamic_cast<Alien*>(unit.get())) {
    alien->doAttackVisual(target->prop);
  }
  if (_attackGfx["sfx"].isTable()) play(_attackGfx["sfx"]["shoot"]);
  // Only workers use up ammunition and fire ShotFired; an alien's shot does neither.
  if (dynamic_cast<Peep*>(unit.get())) {
    if (auto weapon = std::dynamic_pointer_cast<Weapon>(_weapon.lock())) weapon->consumeBullet();
    kelmora::Events::instance().fire(BattleController::EVENTS::ShotFired);
  }
  // Hit or miss is settled at firing: with accuracy 0.75 a draw of 0.6 hits and 0.8 misses. A miss
  // flies the same path but has no callback.
  if (kelmora::Random::next() <= _accuracy) {
    // Weak pointers, so a flying bullet keeps neither side alive. If the shooter's module or the
    // target is gone on arrival, the hit is lost.
    std::weak_ptr<BattleModule> attacker = std::static_pointer_cast<BattleModule>(shared_from_this());
    std::weak_ptr<GameObject> aim = target;
    bullet->setOnFinishCallback([attacker, aim] {
      auto shooter = attacker.lock();
      auto victim = aim.lock();
      if (!shooter || !victim) return;
      // Only a target still in the battle takes the hit.
      if (auto module = of(*victim)) module->onHit(*shooter);
    });
  }
  bullet->shoot(from.x, from.y, to.x, to.y);
}

// The sound is taken from the attacker's graphics config, so it follows what was fired and not who
// was struck.
void BattleModule::_playHitSound(const BattleModule& attacker) const {
  const Value& gfx = attacker.getAttackGfxConfig();
  if (gfx["sfx"].isTable()) play(gfx["sfx"]["hit"]);
}

void BattleModule::_flash(GameObject& unit, bool fadeBack) {
  if (!unit.prop) return;
  auto fade = unit.prop->seekColor(1, 1, 1, 0.5, kFlashSeconds);
  // Weak, so a unit whose prop goes away during the flash is simply skipped.
  std::weak_ptr<kelmora::platform::gfx::Prop> weak = unit.prop;
  fade->setListener([weak, fadeBack] {
    auto p = weak.lock();
    if (!p) return;
    if (fadeBack) p->seekColor(1, 1, 1, 1, kFlashSeconds);
    else p->setColor(1, 1, 1, 1);
  });
}

void BattleModule::onHit(BattleModule& attacker) {
  auto unit = _unit.lock();
  if (!unit) return;
  _health -= attacker.getDamage();
  _playHitSound(attacker);
  // Testing _alive makes death happen once, however many bullets land later. With health 10 and
  // damage 4 the hits leave 6, 2 and -2, and the third one kills.
  if (_alive && _health <= 0) {
    _alive = false;
    play(Value(_deathSfx));
    // Fired after _alive is cleared and before onDied(), so listeners see a dead unit that has not
    // yet run its own death handling. The local pointer keeps the unit alive through both calls.
    BattleController::fireWith(BattleController::EVENTS::Death, unit);
    if (auto* peep = dynamic_cast<Peep*>(unit.get())) peep->onDied();
    else if (auto* alien = dynamic_cast<Alien*>(unit.get())) alien->onDied();
    return;
  }
  _flash(*unit, false);
}

// --- the hive's module --------------------------------------------------------------------------

void HiveBattleModule::_configure() {
  // Nothing is read from config here: range, damage and interval stay 0, and health is kept on the
  // hive itself.
  _deathSfx = "hive_death";
  _targetsAliens = _targetsHive = _targetsPeeps = false;
}

bool HiveBattleModule::isAlive() const {
  auto hive = std::dynamic_pointer_cast<AlienHive>(_unit.lock());
  return hive && hive->isAlive();
}

void HiveBattleModule::onHit(BattleModule& attacker) {
  auto hive = std::dynamic_pointer_cast<AlienHive>(_unit.lock());
  if (!hive) return;
  hive->setHealth(hive->getHealth() - attacker.getDamage());
  // The killing hit plays only the death sound, without the hit sound or the flash; a unit plays
  // both sounds.
  if (hive->isAlive() && hive->getHealth() <= 0) {
    play(Value(_deathSfx));
    hive->onDied();
    return;
  }
  _playHitSound(attacker);
  _flash(*hive, true);
}

}  // namespace korvane
