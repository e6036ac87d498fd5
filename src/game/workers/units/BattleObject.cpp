/*
 * Makes a timed effect and enrols it with the ground battle when there is one. Each update then
 * counts the remaining time down, first to the fade and at zero to destroy, which also takes the
 * object off the battle's list.
 */
#include "game/workers/units/BattleObject.h"

#include "game/core/GameWorld.h"
#include "game/core/GroundBattleRequests.h"

namespace korvane {

namespace {
constexpr double kFadeSeconds = 1;
}

std::shared_ptr<BattleObject> BattleObject::create(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& description,
                                                   std::optional<double> timeToLive) {
  auto object = std::make_shared<BattleObject>(layer);
  object->_timeToLive = timeToLive;
  object->_lifetime = timeToLive;
  if (description.isTable()) {
    object->loadConfig(kelmora::Value("BattleObject"), description);
  } else {
    object->prop = std::make_shared<kelmora::platform::gfx::Prop>();
  }
  if (const auto& battles = GameWorld::instance().getGroundBattle()) battles->addBattleObject(object);
  return object;
}

void BattleObject::update(double deltaTime) {
  if (_destroyed) return;
  GameObject::update(deltaTime);
  if (!_timeToLive) return;
  *_timeToLive -= deltaTime;
  // A life of 20 seconds starts fading after 19; one shorter than a second starts on its first
  // update and ends before the fade is complete.
  if (*_timeToLive <= kFadeSeconds && !_fading) {
    _fading = true;
    if (prop) prop->seekColor(0, 0, 0, 0, kFadeSeconds);
  }
  if (*_timeToLive <= 0) destroy();
}

void BattleObject::destroy() {
  if (_destroyed) return;
  _destroyed = true;
  if (const auto& battles = GameWorld::instance().getGroundBattle()) battles->removeBattleObject(this);
  GameObject::destroy();
}

}  // namespace korvane
