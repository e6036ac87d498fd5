#pragma once
// The simple kinds of ship part: an Engine adds thrust and lateral thrust, a Hull (hull plates)
// adds health, a Shield adds shield capacity and refills its ship's shield pool after a delay
// without hits. See ShipItem for what every part does.

#include "game/space/ShipItem.h"

namespace korvane {

class Engine : public ShipItem {
  KEL_CLASS(Engine, "korvane.game.space.Engine", ShipItem)
 public:
  using ShipItem::ShipItem;
  void applyStats(const Ship& ship, StatSums& sums) const override;
  // An engine keeps pointing along its ship, whatever the slot's angle.
  void applyRotation(double rot) override;
  double getThrust() const { return _thrust; }
  double getLateralThrust() const { return _lateralThrust; }

 protected:
  void build(const Ship::Slot& slot, std::optional<double> overallScale) override;
  double _thrust = 0, _lateralThrust = 0;
};

class Hull : public ShipItem {
  KEL_CLASS(Hull, "korvane.game.space.Hull", ShipItem)
 public:
  using ShipItem::ShipItem;
  void applyStats(const Ship& ship, StatSums& sums) const override;
  double getHealth() const { return _health; }

 protected:
  void build(const Ship::Slot& slot, std::optional<double> overallScale) override;
  double _health = 0;
};

class Shield : public ShipItem {
  KEL_CLASS(Shield, "korvane.game.space.Shield", ShipItem)
 public:
  using ShipItem::ShipItem;
  void applyStats(const Ship& ship, StatSums& sums) const override;
  // Every hit restarts the delay, also one the shield pool took whole.
  void onHit(double damage) override;
  // While the delay runs nothing is restored; then `regen` points per second.
  void update(double deltaTime) override;
  double getCapacity() const { return _shield; }
  double getDelay() const { return _delay; }
  double getRegen() const { return _regen; }
  double getDelayTimer() const { return _delayTimer; }

 protected:
  void build(const Ship::Slot& slot, std::optional<double> overallScale) override;
  double _shield = 0, _delay = 0, _regen = 0, _delayTimer = 0;
};

}  // namespace korvane
