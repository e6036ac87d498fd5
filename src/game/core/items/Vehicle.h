#pragma once
// A car: carries up to max_items crates for its driver, adds speed and spends one charge on every
// step; a garage recharges it with an item of its charger type. Saved as
// "korvane.game.items.Vehicle" with its type, its charge and what it carries.

#include <map>
#include <vector>

#include "game/core/items/Item.h"
#include "kelmora/foundation/serialization/Serializable.h"

namespace korvane {

class Vehicle : public Item, public kelmora::Serializable {
  KEL_CLASS(Vehicle, "korvane.game.items.Vehicle", Item)
 public:
  static constexpr const char* CATEGORY = "transport";
  static constexpr const char* ANIM_CONTROLLER = "car";
  static constexpr double BOX_DISTANCE = 0;
  static constexpr double BOX_HEIGHT = 15;
  static constexpr double PARTICLE_DISTANCE = -20;
  static constexpr const char* LEFT_PARTICLE = "vehicle_left_particle";
  static constexpr const char* RIGHT_PARTICLE = "vehicle_right_particle";
  // Direction -> offsets of the left and the right smoke, shared by all cars.
  using Offset = std::pair<double, double>;
  static std::map<double, std::array<std::optional<Offset>, 2>>& ParticleDirectionData();

  Vehicle() = default;
  // Reads the data; full charge; carries nothing.
  void initialize(const std::string& type);

  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // Reports each carried item's creation to the ledger.
  void onDeserialized() override;
  bool hasSaveRecord() const override { return true; }

  void addItem(const ItemPtr& item);
  bool removeItem(const ItemPtr& item);
  // Destroys every carried item (each counted as consumed).
  void destroyItems();
  bool needToCharge() const { return _charge <= _chargeThreshold; }
  // The carried item at the 1-based position, the first without one.
  ItemPtr getItem(std::optional<int> index = std::nullopt) const;
  void charge() { _charge = _maxCharge; }
  // One charge less, never below 0: the driver spends one per step.
  void useCharge();
  double getCharge() const { return _charge; }
  double getMaxCharge() const { return _maxCharge; }
  double getSpeedIncrease() const { return _speedIncrease; }
  const std::string& getChargerItemType() const { return _chargerType; }
  int getItemCount() const { return static_cast<int>(_items.size()); }
  int getMaxItems() const { return _maxItems; }
  const std::vector<ItemPtr>& getItems() const { return _items; }
  std::optional<std::string> getAnimController() const override { return ANIM_CONTROLLER; }

  kelmora::platform::gfx::PropPtr insertProp(kelmora::GameObject& peep) override;
  void removeProp(kelmora::GameObject& peep) override;
  // Places the two smokes for the direction (degrees) of the car's animation.
  void updateDirection(double direction) override;
  void startParticles();
  void stopParticles();

 private:
  kelmora::GameObjectChildPtr particleChild(kelmora::GameObject& peep, const kelmora::platform::gfx::PropPtr& prop) const;

  kelmora::Value _data;
  double _maxCharge = 0;
  double _charge = 0;
  double _speedIncrease = 0;
  std::vector<ItemPtr> _items;
  int _maxItems = 0;
  std::string _chargerType;
  double _chargeThreshold = 0;
  kelmora::platform::gfx::PropPtr _prop;
  kelmora::Value _animations;
  // The smokes in position order (left, right), with their effects.
  struct Smoke {
    kelmora::platform::gfx::PropPtr prop;
    kelmora::GameObjectChildPtr effect;
  };
  std::vector<Smoke> _particles;
};

}  // namespace korvane
