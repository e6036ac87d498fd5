#pragma once
// One ship record of the player: the ship or the space station. The holder keeps the very record
// it is given, never a copy, so until a save replaces them the player's two records are the
// configuration's starting records and a change to the ship is a change to them. The record is
// saved as plain data, not as an object.
//
// Ship record: `shipId` (a key of the ship catalogue), `level`, `health` (a fraction from 0 to
// 1 of the maximum health), `items` (part slot number -> {id, level, quality}) and an optional
// `name`.

#include <optional>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class Player;

class ShipInfoHolder : public kelmora::Object {
  KEL_CLASS(ShipInfoHolder, "game.ShipInfoHolder", kelmora::Object)
 public:
  // What createShipItem made.
  struct CreatedPart {
    kelmora::Value id;
    kelmora::Value rarity;
    double level = 0;
  };

  // The player whose trigger, credits and parts inventory the repairs and new parts use; without
  // one the ship never repairs over time and new parts go nowhere.
  explicit ShipInfoHolder(Player* owner = nullptr) : _owner(owner) {}

  // Keeps the record itself and sets its health.
  void initialize(const kelmora::Value& config, double health);
  const kelmora::Value& getConfig() const { return _ship; }
  void setConfig(const kelmora::Value& config) { _ship = config; }

  double getShipHealth() const { return _ship["health"].asNumber(0); }
  // Direct: the fraction itself. Otherwise hit points, capped at the maximum health.
  void setShipHealth(double targetHP, bool direct = false);
  // 0 for a ship id the catalogue lacks.
  double getMaxShipHealth() const;
  double getLevel() const { return _ship["level"].asNumber(0); }

  bool canRepairShip() const { return getShipHealth() < 1; }
  // Seconds to full health.
  double getShipRepairTime() const;
  // Out of battle and with the trigger "can_repair_ship", 0.01 of health per 5 s of delta.
  void attemptRepairShip(double delta);
  // 3 credits before the trigger; then the repair time per `credit_per_repair_time`, rounded up.
  double getShipRepairCost() const;
  // Full health for the cost when the credits cover it.
  bool attemptManualShipRepair();

  // Empty slots of the type become false before a save, and empty again after it.
  void prepareShipItemsForSave();
  void restoreShipItems();

  kelmora::Value serialize() const { return _ship; }
  // Takes the record; a missing or damaged one keeps the current record.
  void deserialize(const kelmora::Value& data);

  // A random ship part into the owner's inventory: the id from the list or else any part that
  // may drop at this ship's level, the rarity drawn from the list (or the default draw), the
  // level given or else 1 to min(level + 2, `max_ship_level`). With `items`, its granted entry
  // {num = 1, type, rarity, level} is appended.
  CreatedPart createShipItem(const kelmora::Value& items = {}, const kelmora::Value& rarityList = {},
                             const kelmora::Value& randomItemList = {}, std::optional<double> itemLevel = std::nullopt);

  // One draw from [0, 1): with a list {chance, rarity} the first record whose chance covers it;
  // without one the qualities of `space_quality_order` from the last to the first by their
  // `chance` in `space_qualities`. Nothing when no record covers the draw.
  static kelmora::Value getRandomShipItemRarity(const kelmora::Value& rarityList = {});

 private:
  bool ownerHasRepairTrigger() const;

  Player* _owner;
  kelmora::Value _ship = kelmora::Value::table();
};

}  // namespace korvane
