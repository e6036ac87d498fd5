#pragma once
// What the workers, the hives and the colony's HUD ask of the ground battle: starting one on a
// hive, a worker or the hive leaving it, the battle's effects on the map, its events and the last
// battle's figures. The battle controller
// implements it; the root installs it in the GameWorld.

#include <memory>

#include "kelmora/map/GameObject.h"
#include "kelmora/map/MapObject.h"

namespace korvane {

class GroundBattleRequests {
 public:
  // The ground battle's events (the quest data names them).
  struct EVENTS {
    static constexpr const char* Death = "death";
    static constexpr const char* HiveExterminated = "hive_exterminated";
    static constexpr const char* NewParticipant = "new_participant";
    static constexpr const char* ShotFired = "shot_fired";
    static constexpr const char* StartBattle = "start_battle";
    static constexpr const char* Victory = "victory_battle";
    static constexpr const char* WeaponUsedUp = "weapon_used_up";
  };
  struct Figures {
    int peepsKilled = 0;
    int aliensKilled = 0;
    int weaponsUsed = 0;
    int participants = 0;
    double duration = 0;
  };

  // The colony's all-time battle figures.
  struct Totals {
    int peepsLost = 0;
    int aliensKilled = 0;
    int hivesDestroyed = 0;
    int shotsFired = 0;
  };

  virtual ~GroundBattleRequests() = default;
  // Sends that many warriors against the alien hive.
  virtual void startHiveBattle(const std::shared_ptr<kelmora::MapObject>& hive, int warriorCount) = 0;
  // The hive's last alien fell.
  virtual void hiveExterminated(const std::shared_ptr<kelmora::MapObject>& hive) = 0;
  // A worker leaves the battle (it died or left the map).
  virtual void removePeep(const std::shared_ptr<kelmora::GameObject>& peep) = 0;
  // A short-lived battle effect joins or leaves the battle's frame step.
  virtual void addBattleObject(const std::shared_ptr<kelmora::GameObject>& object) = 0;
  virtual void removeBattleObject(const kelmora::GameObject* object) = 0;
  // The figures of the battle running or last run, for its result window.
  virtual Figures getBattleFigures() const = 0;
  virtual Totals getBattleTotals() const { return {}; }
};

}  // namespace korvane
