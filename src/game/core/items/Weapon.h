#pragma once
// A blaster: arms a worker for a ground battle; every shot spends a bullet. Saved as
// "korvane.game.items.Weapon" with its bullets and type.

#include "game/core/items/Item.h"
#include "kelmora/foundation/serialization/Serializable.h"

namespace korvane {

class Weapon : public Item, public kelmora::Serializable {
  KEL_CLASS(Weapon, "korvane.game.items.Weapon", Item)
 public:
  static constexpr const char* ANIM_CONTROLLER = "weapon";
  static constexpr const char* CATEGORY = "weapon";
  // The weapon types that an attack task fetches.
  struct TYPES {
    static constexpr const char* Blaster = "blaster";
  };

  Weapon() = default;
  // Reads the data; full bullets.
  void initialize(const std::string& type);

  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  bool hasSaveRecord() const override { return true; }
  std::optional<std::string> getAnimController() const override { return ANIM_CONTROLLER; }

  kelmora::platform::gfx::PropPtr insertProp(kelmora::GameObject& peep) override;
  void removeProp(kelmora::GameObject& peep) override;

  double getAttackInterval() const { return _attackInterval; }
  double getBullets() const { return _bullets; }
  double getAccuracy() const { return _accuracy; }
  double getDamage() const { return _damage; }
  double getRange() const { return _range; }
  // One bullet less, without a lower bound: the holder gives the weapon up at 0 or below.
  void consumeBullet() { _bullets -= 1; }
  // The shot's look and sounds, handed unread to the ground battle.
  kelmora::Value getAttackGfxConfig() const;

 private:
  kelmora::Value _data;
  double _bullets = 0;
  double _maxBullets = 0;
  double _damage = 0;
  double _range = 0;
  double _accuracy = 0;
  double _attackInterval = 0;
  kelmora::Value _animations;
  kelmora::platform::gfx::PropPtr _prop;
};

}  // namespace korvane
