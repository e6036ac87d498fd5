#pragma once
// A turret's beam: fixed to its turret, it casts a ray of NO_COLLISION_DIST every tick against
// the enemies' collision circles, stretches to the nearest hit and deals its damage spread over
// its lifetime (a full lifetime of contact deals the full damage). It widens over 0.2 s as it
// comes in, narrows over FADE_TIME when its lifetime ends (still hitting meanwhile) and is
// removed at once when its turret is gone or the battle closes. A turret inside an enemy's
// circle hits it, drawn at the minimum length.
//
// Its layers are 1 unit wide and are stretched along the beam; the frame animation with the id
// "laser" plays "shoot" from the start.

#include <memory>

#include "game/space/Projectile.h"
#include "platform/gfx/Action.h"

namespace korvane {

class LaserProjectile : public Projectile {
  KEL_CLASS(LaserProjectile, "korvane.game.space.LaserProjectile", Projectile)
 public:
  static constexpr double FADE_TIME = 0.2;
  static constexpr double APPEAR_SPEED = 6;
  static constexpr double NO_COLLISION_DIST = 10000;
  static constexpr double MIN_LENGTH = 25;
  static constexpr double HIT_GFX_INTERVAL = 0.3;

  static std::shared_ptr<LaserProjectile> create(const kelmora::platform::gfx::LayerPtr& layer,
                                                 const kelmora::Value& description,
                                                 const std::shared_ptr<Turret>& turret);
  using Projectile::Projectile;

  // The beam ignores the arguments: it starts at its turret and turns with it.
  void shoot(double x, double y, double rot, const std::shared_ptr<Ship>& target) override;
  void update(double deltaTime) override;
  // At once (the battle's close).
  void destroy() override { destroy(true); }
  // Fades out unless instant; the beam keeps hitting while it fades.
  void destroy(bool instant);

  double getLength() const { return _dist; }
  double getAppearValue() const { return _appearValue; }
  bool isFading() const { return _destroyAction != nullptr; }
  // The ray's victim and the fraction of the reach at its entry point.
  std::pair<std::shared_ptr<Ship>, double> _checkRay();

 protected:
  void _onBeamHit(const std::shared_ptr<Ship>& victim, double x, double y, double deltaTime);

  double _hitGfxTimer = 0;
  std::weak_ptr<kelmora::GameObject> _lastHitParticle;
  double _appearValue = 0;
  double _dist = 0;
  kelmora::platform::gfx::ActionPtr _destroyAction;
};

}  // namespace korvane
