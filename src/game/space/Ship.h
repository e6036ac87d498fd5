#pragma once
// A fighting craft of the space battle: a drawn world object built from an entry of the ship
// catalogue (`config.ships`, game/core/config/ShipCatalogue.h) that carries parts in the slots of
// its hull, sums their statistics into mass, thrust, health and shield, flies to move orders
// with its speed limited by its turning circle, turns in place for targets behind it, pushes
// other ships out of its way, and warps in and out with its skeleton's animations.
//
// Geometry: world units, seconds and degrees counter-clockwise from +x; in the ship's own frame x
// points along the nose and y to its left. The ship always moves along its heading (its root
// prop's rotation). Every number an order takes is floored to 1/1000 first, as replays need.
//
// The battle (CombatController) makes ships with create(), keeps them in its list, ticks each
// one and hands it its battle; a ship without a battle (a preview on the space map) collides
// with nothing and records nothing. Ships are not saved.
//
// Look: the catalogue entry's `layers`; the props named "spine" (the hull's skeleton, with the
// slots "ship_colour", "thrusters" and "slot_1"), "thrusters" (the thruster skeleton, hung in the
// hull's "thrusters" slot) and "thrusters_particles" are looked up, each may be absent. A ship
// without a "spine" skeleton never warps in, so it never acts.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/space/ShipStatusDisplay.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/audio/Audio.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace kelmora::particles {
class Particle;
}

namespace korvane {

class CombatController;
class ShipAI;
class ShipItem;

class Ship : public kelmora::GameObject {
  KEL_CLASS(Ship, "korvane.game.space.Ship", kelmora::GameObject)
 public:
  // Debug drawing of the collision shape at construction.
  static inline bool DRAW_COLLISION_CIRCLES = false;
  // A move target at least this far off the heading, and this near, is first turned to in place.
  static constexpr double BACKWARDS_MOVEMENT_ANGLE = 160;
  static constexpr double BACKWARDS_MOVEMENT_DISTANCE = 1500;
  // Collision radii grow by this while the shield holds (stations have their own).
  static constexpr double SHIELD_RADIUS_FACTOR = 2;
  // How far the thruster skeleton leans at full turn rate.
  static constexpr double THRUSTERS_VISUAL_MAX_ANGLE = 20;
  static constexpr double DELAY_BETWEEN_SHIELD_GFX = 0.2;
  // The shield flash: one image about the hit point.
  static kelmora::Value SHIELD_GFX_CONFIG();
  // The player's ship is kept at this share of its maximum health until the first fight is over.
  static constexpr double FIRST_FIGHT_HEALTH_FLOOR = 0.5;
  // A move target within this on both axes is reached.
  static constexpr double ARRIVAL_DISTANCE = 20;
  // Before the statistics are first computed.
  static constexpr double DEFAULT_SPEED = 100;
  struct TRACKS {
    static constexpr int APPEAR = 1;
    static constexpr int HIT = 2;
    static constexpr int GLOW = 3;
  };
  struct EVENTS {
    static constexpr const char* EnemyWarpedIn = "enemy_ship_warped_in";
    static constexpr const char* PlayerWarpedIn = "player_ship_warped_in";
    static constexpr const char* TookDamage = "ship_took_damage";
  };

  struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
  };
  struct Circle {
    double x = 0, y = 0, radius = 0;
  };
  // x, y, rotation, health, current speed, current turn rate, each floored to 1/1000.
  using ReplayState = std::array<double, 6>;

  // A ship of the catalogue entry in the team, on the layer; it warps in unless noAppear.
  static std::shared_ptr<Ship> create(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& record, int team,
                                      bool noAppear = false);
  // Use create: the construction's steps need the ship's own handle.
  Ship(kelmora::platform::gfx::LayerPtr layer, kelmora::Value record);
  ~Ship() override;

  // --- the battle ---------------------------------------------------------------------------------
  void setBattle(std::weak_ptr<CombatController> battle) { _battle = std::move(battle); }
  std::shared_ptr<CombatController> getBattle() const { return _battle.lock(); }
  // The ship's place in the order of creation within its battle, from 0.
  int shipIndex = -1;
  // Set by the battle on the ships of a campaign's enemy list.
  bool enemy = false;

  // --- the tick and orders ------------------------------------------------------------------------
  void update(double deltaTime) override;
  // Mounts the parts of a map slot number -> {id, level, quality} and recomputes the statistics.
  // A slot number without a slot, an occupied slot, a part id the catalogue lacks and a part of
  // an unknown kind are skipped (logged).
  void loadItems(const kelmora::Value& items);
  // True when the target lies outside both turning circles (no speed limit). Ignored (false)
  // while warping out. `retarget`: the ship renewing its own order.
  bool moveTo(double x, double y, bool retarget = false);
  // A turn in place to the angle: the move target is dropped (the pilots' and replays' order).
  void setRotationTarget(double angle);
  void setAttackTarget(const std::shared_ptr<Ship>& target);
  std::shared_ptr<Ship> getAttackTarget() const { return _attackTarget.lock(); }
  const std::optional<Point>& getMoveTarget() const { return _moveTarget; }
  const std::optional<double>& getRotationTarget() const { return _rotTarget; }
  const std::optional<double>& getSpeedLimit() const { return _limitedSpeed; }
  bool isRetargeting() const { return _retarget; }
  // Kept while turning in place and after arriving.
  void setMinSpeed(double speed) { _minSpeed = speed; }
  double getMinSpeed() const { return _minSpeed; }
  // Leaves the battle: plays "warp_out"; with finishCombat the battle then finishes.
  void warpOut(bool finishCombat = false, bool forceVictory = false);
  void setOnFinishWarpInCallback(std::function<void()> callback) { _finishWarpInCallback = std::move(callback); }

  // --- marks and sides ---------------------------------------------------------------------------
  // Emblem and glow; the starting health scaled by the player's stored ship's health fraction.
  void setIsPlayerShip();
  bool isPlayerShip() const { return _playerShip; }
  // Emblem and glow of a mission target.
  void setIsEnemyTargetShip();
  bool isEnemyTargetShip() const { return _enemyTarget; }
  // The tint of the ship's side on its colour slots.
  virtual void setColor(const kelmora::platform::gfx::Color& color);
  // Parts + 1, thruster skeleton − 1, thruster particles − 10, status bars + 5.
  void setPriority(double priority, bool force = false) override;
  // The mission id of the battle entry (hides the world object's own id).
  void setId(kelmora::Value id) { _missionId = std::move(id); }
  const kelmora::Value& getId() const { return _missionId; }
  void setImmune(bool immune) { _immune = immune; }
  bool isImmune() const { return _immune; }
  // A new side gives a new pilot.
  void setTeam(int team);
  int getTeam() const { return _team; }
  void enableAI();
  const std::shared_ptr<ShipAI>& getAI() const { return _ai; }
  void setAICfg(kelmora::Value cfg) { _aiCfg = std::move(cfg); }
  const kelmora::Value& getAICfg() const { return _aiCfg; }
  // Health and maximum health both become the value; without one nothing changes.
  void setMaxHealth(std::optional<double> health);

  // --- switches -----------------------------------------------------------------------------------
  // The pilot and the parts stop; steering and motion go on, so the current order is finished.
  void disable() { _enabled = false; }
  void enable() { _enabled = true; }
  bool isEnabled() const { return _enabled; }
  void disableItems() { _shipItemsEnabled = false; }
  void enableItems() { _shipItemsEnabled = true; }
  bool areItemsEnabled() const { return _shipItemsEnabled; }
  // The space map's look: no speed (or 0) hides the thrusters, else loops "fly_" + speed.
  void enableThrusters(std::optional<int> speed);

  // --- state ---------------------------------------------------------------------------------------
  const kelmora::Value& getConfig() const { return _config; }
  const std::shared_ptr<kelmora::spine::SpineObject>& getSpine() const { return _spine; }
  const std::shared_ptr<kelmora::spine::SpineObject>& getThrusters() const { return _thrusters; }
  const std::shared_ptr<ShipStatusDisplay>& getStatusDisplay() const { return _statusDisplay; }
  const std::map<int, std::shared_ptr<ShipItem>>& getItems() const { return _items; }
  // The hull's slots: x, y and mounting angle, scaled by the entry's overall scale.
  struct Slot {
    double x = 0, y = 0, angle = 0;
  };
  const std::vector<Slot>& getSlots() const { return _slots; }
  bool isAlive() const { return _alive; }
  bool hasWarpedIn() const { return _hasWarpedIn; }
  bool isWarpingOut() const { return _warpingOut; }
  // Whether the death animation has ended (hides the object model's tombstone).
  bool isDestroyed() const { return _destroyed; }
  double getHealth() const { return _health; }
  double getMaxHealth() const { return _maxHealth; }
  double getShield() const { return _shield; }
  double getMaxShield() const { return _maxShield; }
  // A shield falling to 0 or rising above it changes the collision shape at once.
  void setShield(double shield);
  double getTotalTakenDamage() const { return _totalTakenDamage; }
  // Seconds until the next shield flash or hit effect may show.
  double getShieldGfxTimer() const { return _shieldGfxTimer; }

  // --- damage -------------------------------------------------------------------------------------
  // One hit by a projectile or beam at the world point (x, y): the shield pool takes what it can,
  // the rest goes to health (the player's ship keeps half its maximum health until the first
  // fight is over), every part hears of it, the bars are refreshed, a wounding hit that leaves no
  // health kills, and "ship_took_damage" fires. True when damage passed the shield; an immune or
  // dead ship ignores the hit (false, no event).
  bool onHit(double damage, const std::shared_ptr<kelmora::GameObject>& attacker, double x, double y);
  // Adds shield points, up to the maximum shield.
  void regenShield(double amount);
  // Starts death: not alive (so not collidable) from now on; the battle counts the ship once its
  // death sequence has ended. Replays call it without an attacker.
  void _die(const std::shared_ptr<kelmora::GameObject>& attacker = nullptr);
  double getMass() const { return _mass; }
  double getThrust() const { return _thrust; }
  double getLateralThrust() const { return _lateralThrust; }
  double getMaxSpeed() const { return _speed; }
  double getTurnRate() const { return _turnRate; }
  double getCurrentSpeed() const { return _currentSpeed; }
  double getCurrentTurnRate() const { return _currentTurnRate; }
  double getTargetSpeed() const { return _targetSpeed; }
  double getTargetTurnRate() const { return _targetTurnRate; }
  // 0 while a rotation target is set or without a move target; else the limit, else top speed.
  double getSpeed() const;
  // The current speed along the heading.
  Point getVelocities() const;
  double getRotation() const;
  Point getPosition() const;
  void setPosition(double x, double y);
  void setRotation(double degrees);
  // In world space, recomputed only when stale.
  const std::vector<Circle>& getCollisionCircles();
  // The broad-phase radius about the ship's location.
  double getCollisionRange();
  // The farthest of the catalogue entry's `target_points` from the ship's centre (0 without any).
  double getTargetPointReach();
  bool isCollidable() const { return _alive && !_warpingOut; }
  virtual double shieldRadiusFactor() const { return SHIELD_RADIUS_FACTOR; }
  virtual bool isStation() const { return false; }
  ReplayState getReplayState() const;
  // Location, rotation, health and speeds, without refreshing the bars and without a death test.
  void setReplayState(const ReplayState& state);

  // Destroys the parts and the pilot, stops the engine sound, leaves the battle's list at its next
  // clean-up, drops the bars and removes the props. A second call does nothing.
  void destroy() override;

 protected:
  // The construction's steps, run by create.
  virtual void build(int team, bool noAppear);
  // Steering toward the targets, every tick.
  virtual void _updateTargetsLogic();
  bool _rotateTowardsAngle(double angle);
  void _updateMovement(double deltaTime);
  void _updateShipCollisions(double deltaTime);
  void _onTargetSpeedChanged();
  void _recalculateStats();
  void _mountItem(int slotNumber, const kelmora::Value& part);
  void _finishWarpIn();
  void _drawCollisionCircles();
  // The death sequence: "hide", then counted and destroyed; the big explosion and its sound.
  virtual void _playDeathEffects();
  // Counts the ship with its battle and destroys it: the end of every death sequence.
  void _finishDeath();
  void _showShieldFlash(double x, double y);
  void _showHitEffect(double x, double y);
  void _playSfx(const char* key);

  kelmora::Value _config;
  std::weak_ptr<CombatController> _battle;
  int _team = 2;
  bool _immune = false;
  bool _alive = true;
  bool _destroyed = false;
  bool _removed = false;
  bool _enabled = true;
  bool _shipItemsEnabled = true;
  bool _hasWarpedIn = false;
  bool _warpingOut = false;
  bool _playerShip = false;
  bool _enemyTarget = false;
  double _overallScale = 1;
  double _mass = 0, _thrust = 0, _lateralThrust = 0;
  double _speed = DEFAULT_SPEED;
  double _turnRate = 0;
  double _health = 0, _maxHealth = 0, _shield = 0, _maxShield = 0;
  std::vector<Slot> _slots;
  std::map<int, std::shared_ptr<ShipItem>> _items;
  std::vector<Circle> _collisionCircles;
  double _collisionRange = 0;
  bool _collisionRangeKnown = false;
  std::optional<double> _targetPointReach;
  bool _collisionsCalculated = false;
  std::optional<Point> _moveTarget;
  std::optional<double> _rotTarget;
  std::weak_ptr<Ship> _attackTarget;
  bool _retarget = false;
  std::optional<double> _limitedSpeed;
  double _currentSpeed = 0, _currentTurnRate = 0, _targetSpeed = 0, _targetTurnRate = 0, _minSpeed = 0;
  std::shared_ptr<ShipStatusDisplay> _statusDisplay;
  double _shieldGfxTimer = 0;
  double _totalTakenDamage = 0;
  kelmora::platform::SoundPtr _thrusterSound;
  double _thrusterBaseVolume = 1;
  std::shared_ptr<kelmora::spine::SpineObject> _spine;
  std::shared_ptr<kelmora::spine::SpineObject> _thrusters;
  kelmora::platform::gfx::PropPtr _thrustersProp;
  std::shared_ptr<kelmora::particles::Particle> _thrustersParticles;
  kelmora::platform::gfx::PropPtr _thrustersParticlesProp;
  std::shared_ptr<ShipAI> _ai;
  kelmora::Value _aiCfg;
  kelmora::Value _missionId;
  std::function<void()> _finishWarpInCallback;
  std::vector<kelmora::platform::gfx::PropPtr> _debugCircles;
  kelmora::TimerPtr _warpInSound;
};

using ShipPtr = std::shared_ptr<Ship>;

}  // namespace korvane
