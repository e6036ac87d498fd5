#pragma once
// A ship or station in a space battle. Until the combat arrives it is a stand-in that holds the
// few facts the quests read off a ship hit or destroyed, its place, its status bars and whether
// the tutorial has stopped it or its parts.

#include <memory>

#include "game/core/space/ShipStatusDisplay.h"
#include "platform/core/Object.h"
#include "platform/gfx/Prop.h"

namespace korvane {

class Ship : public kelmora::Object {
  KEL_CLASS(Ship, "game.space.Ship", kelmora::Object)
 public:
  // True only for the player's own main ship.
  bool isPlayerShip() const { return _playerShip; }
  int getTeam() const { return _team; }
  double getHealth() const { return _health; }
  double getMaxHealth() const { return _maxHealth; }
  // Gives the ship a new AI pilot.
  void enableAI() { ++_aiPilots; }
  int getAIPilotCount() const { return _aiPilots; }
  // A disabled ship runs neither its AI nor its parts.
  void disable() { _enabled = false; }
  void enable() { _enabled = true; }
  bool isEnabled() const { return _enabled; }
  void disableItems() { _itemsEnabled = false; }
  void enableItems() { _itemsEnabled = true; }
  bool areItemsEnabled() const { return _itemsEnabled; }
  const std::shared_ptr<ShipStatusDisplay>& getStatusDisplay() const { return _statusDisplay; }
  // Its location is the ship's place in the battle.
  kelmora::gfx::PropPtr prop = std::make_shared<kelmora::gfx::Prop>();

  // Test seams until battles exist.
  void setPlayerShipForTest(bool value) { _playerShip = value; }
  void setTeamForTest(int team) { _team = team; }
  void setHealthForTest(double health, double maxHealth) {
    _health = health;
    _maxHealth = maxHealth;
  }

 private:
  bool _playerShip = false;
  int _team = 2;
  double _health = 1;
  double _maxHealth = 1;
  int _aiPilots = 0;
  bool _enabled = true;
  bool _itemsEnabled = true;
  std::shared_ptr<ShipStatusDisplay> _statusDisplay = std::make_shared<ShipStatusDisplay>();
};

}  // namespace korvane
