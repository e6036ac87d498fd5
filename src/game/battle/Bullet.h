#pragma once
// A shot in flight: drawn from the shooter's bullet description and flown in a straight line at
// constant speed (distance / (speed * 100) seconds) to where the target stood when it was fired,
// then it calls its arrival callback and goes.

#include <functional>
#include <memory>

#include "kelmora/map/GameObject.h"
#include "kelmora/map/MapTypes.h"
#include "platform/gfx/Action.h"

namespace korvane {

class Bullet : public kelmora::GameObject {
  KEL_CLASS(Bullet, "korvane.game.battle.Bullet", kelmora::GameObject)
 public:
  // A game object on the layer, its props from the description's layers (loaded as "bullet").
  Bullet(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& description);

  void shoot(double startX, double startY, double targetX, double targetY);
  void setOnFinishCallback(std::function<void()> callback) { _onFinish = std::move(callback); }
  kelmora::platform::gfx::ActionPtr getMove() const { return _move.lock(); }
  double getSpeed() const { return _speed; }

 private:
  double _speed = 1;
  bool _alignToTarget = false;
  kelmora::MapPair _extraPos;
  std::weak_ptr<kelmora::platform::gfx::Action> _move;
  std::function<void()> _onFinish;
  // The angle's vector, shared by every shot.
  static kelmora::MapPair _scratch;
};

}  // namespace korvane
