#pragma once
// A short-lived battle effect on the map (a dropped weapon, a worker's remains): an object built
// from an object description in a layer, registered with the battle controller, which updates it
// every frame, and gone after its time to live. Header-only: the workers make them. The caller places its prop.
//
//   auto remains = BattleObject::create(layer, peepData["death_anim"], 20);
//   remains->prop->setLoc(x, y);

#include <memory>
#include <optional>

#include "game/GameController.h"
#include "game/battle/BattleController.h"
#include "kelmora/map/GameObject.h"

namespace korvane {

class BattleObject : public kelmora::GameObject {
  KEL_CLASS(BattleObject, "korvane.game.battle.BattleObject", kelmora::GameObject)
 public:
  using GameObject::GameObject;
  // Built from the description (when one is given) and registered; without a time to live it stays
  // until destroyed.
  static std::shared_ptr<BattleObject> create(const kelmora::gfx::LayerPtr& layer, const kelmora::Value& description,
                                              std::optional<double> timeToLive) {
    auto object = std::make_shared<BattleObject>(layer);
    object->_timeToLive = timeToLive;
    object->_lifetime = timeToLive;
    if (description.isTable()) {
      object->loadConfig(kelmora::Value("BattleObject"), description);
    } else {
      object->prop = std::make_shared<kelmora::gfx::Prop>();
    }
    if (const auto& battles = GameController::instance().getBattleController()) battles->addBattleObject(object);
    return object;
  }

  // Advances the object and its lifetime; at 0 or less it destroys itself.
  void update(double deltaTime) override {
    if (_destroyed) return;
    GameObject::update(deltaTime);
    if (!_timeToLive) return;
    *_timeToLive -= deltaTime;
    if (*_timeToLive <= 0) destroy();
  }
  // Removes the props and unregisters. Idempotent.
  void destroy() override {
    if (_destroyed) return;
    _destroyed = true;
    if (const auto& battles = GameController::instance().getBattleController()) battles->removeBattleObject(this);
    GameObject::destroy();
  }

  const std::optional<double>& getTimeToLive() const { return _timeToLive; }
  const std::optional<double>& getLifetime() const { return _lifetime; }

 private:
  std::optional<double> _timeToLive;
  // The time to live it was made with.
  std::optional<double> _lifetime;
  bool _destroyed = false;
};

}  // namespace korvane
