#pragma once
// The builder's tool: its wearer builds fast on a construction site while power is left. It
// spends power while building (once the shipyard stands) and recharges while it waits in the
// main warehouse, also while the game is closed. Saved as "korvane.game.items.Exoskeleton" with
// its power.

#include "game/core/items/Item.h"
#include "kelmora/foundation/serialization/Serializable.h"

namespace korvane {

class Exoskeleton : public Item, public kelmora::Serializable {
  KEL_CLASS(Exoskeleton, "korvane.game.items.Exoskeleton", Item)
 public:
  static constexpr const char* ANIM_CONTROLLER = "builder_bot";
  static constexpr const char* TYPE = "exoskeleton";
  static constexpr const char* EVENT_RAN_OUT_OF_POWER = "exoskeleton_ran_out_of_power";
  static constexpr const char* PERMANENT_TRIGGER_RAN_OUT_OF_POWER = "exoskeleton_ran_out_of_power";
  static constexpr const char* EVENT_RECHARGED = "exoskeleton_recharged";
  // Speech lines for the tutorial dialogs: the first run-out, and the free-recharge hint that the
  // main warehouse shows.
  static kelmora::Value ONE_TIME_OUT_OF_POWER_DIALOG();
  static kelmora::Value ONE_TIME_FREE_RECHARGE_HINT();

  Exoskeleton() = default;
  // An exoskeleton with full power.
  void initialize();

  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // Registers with the main warehouse's list and stops the sparks.
  void onDeserialized() override;
  bool hasSaveRecord() const override { return true; }

  double getPower() const { return _power; }
  double getPowerPercentage() const { return _maxPower > 0 ? _power / _maxPower : 0; }
  double getMaxPower() const { return _maxPower; }
  std::optional<std::string> getAnimController() const override { return ANIM_CONTROLLER; }

  kelmora::platform::gfx::PropPtr insertProp(kelmora::GameObject& peep) override;
  void removeProp(kelmora::GameObject& peep) override;

  // Spends power for the time built; true on the call that empties it.
  bool usePower(double deltaTime);
  // Adds power up to the maximum; true when it has just become usable.
  bool recharge(double power);
  bool isUsable() const;
  // The sparks follow the wearer's direction (degrees) while it builds.
  void setSparks(bool enabled, double angle = 0);

  const kelmora::Value& getData() const { return _data; }

 private:
  kelmora::Value _data;
  double _power = 0;
  double _maxPower = 0;
  kelmora::platform::gfx::PropPtr _prop;
  kelmora::platform::gfx::PropPtr _glowProp;
  kelmora::platform::gfx::PropPtr _sparks;
  std::weak_ptr<kelmora::GameObjectChild> _sparksEffect;
  kelmora::Value _animations;
};

}  // namespace korvane
