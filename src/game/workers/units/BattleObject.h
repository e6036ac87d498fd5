#pragma once
// A short-lived battle effect on the map (a dropped weapon, a worker's remains): an object built
// from an object description in a layer, registered with the battle controller, which updates it
// every frame. With a time to live it fades to nothing over its last second and is then gone;
// without one it stays until destroyed. The caller places its prop.
//
//   auto remains = BattleObject::create(layer, peepData["death_anim"], 20);
//   remains->prop->setLoc(x, y);

#include <memory>
#include <optional>

#include "kelmora/map/GameObject.h"

namespace korvane {

class BattleObject : public kelmora::GameObject {
  KEL_CLASS(BattleObject, "korvane.game.battle.BattleObject", kelmora::GameObject)
 public:
  using GameObject::GameObject;
  // Built from the description (when one is given, loaded as "BattleObject") and registered.
  static std::shared_ptr<BattleObject> create(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& description,
                                              std::optional<double> timeToLive);

  // Advances the object and its lifetime.
  void update(double deltaTime) override;
  // Removes the props and unregisters. Idempotent.
  void destroy() override;

  const std::optional<double>& getTimeToLive() const { return _timeToLive; }
  const std::optional<double>& getLifetime() const { return _lifetime; }
  bool isFading() const { return _fading; }

 private:
  std::optional<double> _timeToLive;
  // The time to live it was made with.
  std::optional<double> _lifetime;
  bool _fading = false;
  bool _destroyed = false;
};

}  // namespace korvane
