#pragma once
// The combat state a ground battle keeps on each participant: every worker that holds a weapon,
// every active alien of the battle's hive, and the hive itself. A unit's module counts down to its
// next shot, picks a target in range at random, fires a bullet and applies the hit when the bullet
// arrives; the hive's module only takes hits (the hive's health lives on the hive). Modules are
// attached and dropped by the battle controller and never saved.
//
// A target attempt reuses one candidate list per module and shared scratch cells, so it allocates
// nothing beyond the bullet it fires.

#include <memory>
#include <string>
#include <vector>

#include "kelmora/map/GameObject.h"
#include "kelmora/map/MapTypes.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class AlienHive;
class Item;

class BattleModule : public kelmora::Object {
  KEL_CLASS(BattleModule, "korvane.game.battle.BattleModule", kelmora::Object)
 public:
  // Stores the unit (a worker, an alien, or the hive for the hive's module), takes its combat
  // values and fires "new_participant" with it.
  virtual void initialize(const std::shared_ptr<kelmora::GameObject>& unit);
  // While alive: the attack timer runs and, once it reaches the interval, the unit attacks.
  virtual void update(double deltaTime);
  // A hit from the attacker's module.
  virtual void onHit(BattleModule& attacker);

  double getDamage() const { return _damage; }
  const kelmora::Value& getAttackGfxConfig() const { return _attackGfx; }
  std::shared_ptr<kelmora::GameObject> getUnit() const { return _unit.lock(); }
  std::shared_ptr<kelmora::GameObject> getTarget() const { return _target.lock(); }
  bool isAlive() const { return _alive; }
  double getHealth() const { return _health; }
  double getRange() const { return _range; }
  double getAccuracy() const { return _accuracy; }
  double getAttackInterval() const { return _attackInterval; }
  double getAttackTimer() const { return _attackTimer; }
  const std::string& getDeathSound() const { return _deathSfx; }

  // The module a participant carries now, or none (workers, aliens and hives keep theirs).
  static std::shared_ptr<BattleModule> of(kelmora::GameObject& participant);
  static void attach(kelmora::GameObject& participant, std::shared_ptr<BattleModule> module);
  static void drop(kelmora::GameObject& participant);
  // A new unit module for the worker or alien, attached; a hive module for a hive.
  static std::shared_ptr<BattleModule> attachNew(const std::shared_ptr<kelmora::GameObject>& participant);

 protected:
  // Fills the combat values from the worker's weapon and kind, or the alien's unit record, and
  // starts the attack timer at a random fraction of the interval.
  virtual void _configure();
  void _tryAttack();
  void _searchTarget();
  bool _inRange(kelmora::GameObject& target);
  void _attack(const std::shared_ptr<kelmora::GameObject>& target);
  // Briefly half-transparent; back at once, or over the same time when `fadeBack`.
  static void _flash(kelmora::GameObject& unit, bool fadeBack);
  void _playHitSound(const BattleModule& attacker) const;

  std::weak_ptr<kelmora::GameObject> _unit;
  std::weak_ptr<Item> _weapon;
  bool _alive = true;
  std::weak_ptr<kelmora::GameObject> _target;
  bool _targetsAliens = false;
  bool _targetsHive = false;
  bool _targetsPeeps = false;
  double _range = 0;
  double _damage = 0;
  double _attackInterval = 0;
  double _attackTimer = 0;
  double _accuracy = 0;
  double _health = 0;
  kelmora::Value _attackGfx;
  std::string _deathSfx;
  std::vector<std::shared_ptr<kelmora::GameObject>> _candidates;
};

// The hive body's module: takes hits on the hive's own health and never shoots.
class HiveBattleModule : public BattleModule {
  KEL_CLASS(HiveBattleModule, "korvane.game.battle.HiveBattleModule", BattleModule)
 public:
  void update(double) override {}
  void onHit(BattleModule& attacker) override;
  bool isAlive() const;

 protected:
  void _configure() override;
};

}  // namespace korvane
