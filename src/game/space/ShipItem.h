#pragma once
// One part mounted in a slot of a ship: its record of the part catalogue (`config.space_items`),
// level and quality, and the share it adds to the ship's statistics by its kind ("weapon",
// "shield", "engine", "hull"): every part its mass, an engine its thrust and lateral thrust, a
// hull plate its health, a shield its capacity. Each statistic is evaluated at the part's level and
// quality (ShipInfoHelper::getFinalStat); an absent one counts as 0.
//
// The parts' looks and behaviour (turrets aiming and firing, shields refilling) are the parts'
// own kinds, which build on this one; this base draws nothing and does nothing per tick.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class Ship;

class ShipItem : public kelmora::Object {
  KEL_CLASS(ShipItem, "korvane.game.space.ShipItem", kelmora::Object)
 public:
  // A part of a known kind; nothing (logged) for a record of another kind.
  static std::shared_ptr<ShipItem> create(const kelmora::Value& record, Ship& ship, const kelmora::Value& slot,
                                          double level, const kelmora::Value& quality, int slotNumber);

  ShipItem(kelmora::Value record, std::string kind, double level, kelmora::Value quality, int slotNumber);

  const std::string& getKind() const { return _kind; }
  double getLevel() const { return _level; }
  const kelmora::Value& getQuality() const { return _quality; }
  const kelmora::Value& getConfig() const { return _config; }
  int getSlotNumber() const { return _slotNumber; }
  // The statistic of the part's record at its level and quality; 0 when absent or not a number.
  double getFinalStat(const char* key) const;

  double getMass() const { return _mass; }
  double getThrust() const { return _thrust; }
  double getLateralThrust() const { return _lateralThrust; }
  double getHealth() const { return _health; }
  double getShieldCapacity() const { return _shield; }

  virtual void update(double /*deltaTime*/) {}

 private:
  kelmora::Value _config;
  std::string _kind;
  double _level = 1;
  kelmora::Value _quality;
  int _slotNumber = 0;
  double _mass = 0, _thrust = 0, _lateralThrust = 0, _health = 0, _shield = 0;
};

using ShipItemPtr = std::shared_ptr<ShipItem>;

}  // namespace korvane
