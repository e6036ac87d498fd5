/*
 * Implements a weapon whose figures come from its type's data and whose bullet count is the one
 * value that a save brings back. initialize therefore runs before deserialize, or it would
 * overwrite the loaded count with a full one.
 */
#include "game/core/items/Weapon.h"

#include <cmath>

#include "game/core/items/ItemLooks.h"

namespace korvane {

using kelmora::Value;

void Weapon::initialize(const std::string& type) {
  Item::initialize(type);
  _data = record(type)["data"];
  _maxBullets = _data["bullets"].asNumber(0);
  _bullets = _maxBullets;
  _damage = _data["damage"].asNumber(0);
  _range = _data["range"].asNumber(0);
  _accuracy = _data["accuracy"].asNumber(0);
  _attackInterval = _data["attack_interval"].asNumber(0);
  _animations = _data["animations"];
}

Value Weapon::serialize() { return Value::record({{"bullets", _bullets}, {"type", _type}}); }

void Weapon::deserialize(const Value& data, const Value&) {
  Value bullets = data["bullets"];
  // A missing, non-numeric or non-finite count leaves the bullets as they are.
  if (bullets.isNumber() && std::isfinite(bullets.asNumber())) _bullets = bullets.asNumber();
}

// Looked up in the type's record on each call, unlike the figures that initialize copies into
// fields.
Value Weapon::getAttackGfxConfig() const { return record(_type)["data"]["attack_gfx"]; }

kelmora::platform::gfx::PropPtr Weapon::insertProp(kelmora::GameObject& peep) {
  // An existing prop is attached again, so the animation is created once.
  if (_prop) {
    looks::reinsert(peep, _prop);
    return _prop;
  }
  _prop = peep.createAnimationProp(peep.getId(),
                                   Value::record({{"frame_animation", _animations},
                                                  {"id", ANIM_CONTROLLER},
                                                  {"size", Value::list({96, 76})},
                                                  {"offset", Value::list({0, 30})}}),
                                   {});
  return _prop;
}

void Weapon::removeProp(kelmora::GameObject& peep) {
  looks::dropAnimation(peep, _prop, ANIM_CONTROLLER);
}

}  // namespace korvane
