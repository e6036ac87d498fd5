#pragma once
// A ship or station in a space battle. Until the combat arrives it is a stand-in that holds the
// few facts the quests read off a ship hit or destroyed.

#include "platform/core/Object.h"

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
};

}  // namespace korvane
