#pragma once
// The ground battles against alien hives: one object, made by the game root and kept for the
// game's life, updated every frame by the ground-battle loop. A battle picks the workers that may
// leave their work (first-time workers never), no more than the colony has weapons, sends them on
// attack routes, gives every participant a battle module (a worker once it holds its weapon),
// counts deaths and shots, and ends in victory when the hive is exterminated (its reward paid) or
// in retreat when the player surrenders or the last warrior is gone. Warriors leave staggered:
// warrior k sits out k modulo BATTLE_FATIGUE_MOD dispatches.
//
// Saved as the top-level "battleController" record (filled into this object on load) with the
// four all-time totals only: a battle in progress is not saved. Battle durations are read from
// the device clock; hits, targets and timers draw from the one seeded random source.
//
// It owns the battle's HUD. The layers below ask it through GroundBattleRequests (the core).

#include <memory>
#include <string>
#include <vector>

#include "game/battle/BattleUI.h"
#include "game/colony/objects/AlienHive.h"
#include "game/core/GroundBattleRequests.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Clock.h"
#include "platform/core/Object.h"

namespace korvane {

class Peep;

class BattleController : public kelmora::Object, public kelmora::Serializable, public kelmora::EventHandler,
                         public GroundBattleRequests {
  KEL_CLASS(BattleController, "game.battle.BattleController", kelmora::Object)
 public:
  static constexpr int BATTLE_FATIGUE_MOD = 50;
  using EVENTS = GroundBattleRequests::EVENTS;

  // The world's ground battle, which is this controller wherever the root installed it; none on a
  // bare world.
  static BattleController* ofWorld();
  // Fires a battle event with the participant it is about.
  static void fireWith(const char* event, const std::shared_ptr<kelmora::Object>& subject);

  // Empty lists, out of battle, totals 0; registers for the events it counts.
  void initialize();

  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

  void startHiveBattle(const std::shared_ptr<AlienHive>& hive, int warriorCount);
  // The same for a map object that is a hive (nothing for any other).
  void startHiveBattle(const std::shared_ptr<kelmora::MapObject>& hive, int warriorCount) override {
    startHiveBattle(std::dynamic_pointer_cast<AlienHive>(hive), warriorCount);
  }
  // Ends the battle as lost; nothing between battles.
  void retreat();
  // The hive's body and aliens are gone: its reward, its demolition, the victory.
  void hiveExterminated(const std::shared_ptr<AlienHive>& hive);
  void hiveExterminated(const std::shared_ptr<kelmora::MapObject>& hive) override {
    hiveExterminated(std::dynamic_pointer_cast<AlienHive>(hive));
  }
  // A worker died: out of the warriors, and the battle is lost with the last one.
  void removePeep(const std::shared_ptr<kelmora::GameObject>& peep) override;
  void finishBattle(bool victory);
  // The per-frame step: the battle effects, then every participant's module.
  void update(const std::vector<std::shared_ptr<kelmora::GameObject>>& units, double dt);

  void addBattleObject(const std::shared_ptr<kelmora::GameObject>& object) override { _battleObjects.push_back(object); }
  void removeBattleObject(const kelmora::GameObject* object) override;
  const std::vector<std::shared_ptr<kelmora::GameObject>>& getBattleObjects() const { return _battleObjects; }

  void handleEvent(const std::string& event, const kelmora::Args& args) override;

  bool isInBattle() const { return _inBattle; }
  std::shared_ptr<AlienHive> getHive() const { return _hive; }
  const std::vector<std::shared_ptr<Peep>>& getWarriors() const { return _warriors; }
  int peepsInBattle() const { return static_cast<int>(_warriors.size()); }
  int aliensInBattle() const;
  int getTotalPeepsLost() const { return _peepsLost; }
  int getDestroyedHives() const { return _hivesDestroyed; }
  int getTotalKilledAliens() const { return _aliensKilled; }
  int getShotsFired() const { return _shotsFired; }
  int getPeepsKilled() const { return _battlePeepsKilled; }
  int getAliensKilled() const { return _battleAliensKilled; }
  int getWeaponsUsed() const { return _weaponsUsed; }
  int getTotalParticipants() const { return _participants; }
  // Inline: the popups above the core read it without the battle library.
  double getBattleDuration() const { return kelmora::Clocks::device().now() - _startTime; }
  Figures getBattleFigures() const override {
    return {getPeepsKilled(), getAliensKilled(), getWeaponsUsed(), getTotalParticipants(), getBattleDuration()};
  }
  Totals getBattleTotals() const override {
    return {getTotalPeepsLost(), getTotalKilledAliens(), getDestroyedHives(), getShotsFired()};
  }
  // The battle's HUD, made with the controller.
  const std::shared_ptr<BattleUI>& getBattleUI() const { return _ui; }
  // The ground-battle steps taken, for the loop tests.
  int getUpdateCount() const { return _updates; }

 private:
  void refreshHud();

  bool _inBattle = false;
  std::shared_ptr<BattleUI> _ui = std::make_shared<BattleUI>();
  std::shared_ptr<AlienHive> _hive;
  std::vector<std::shared_ptr<Peep>> _warriors;
  std::vector<std::shared_ptr<kelmora::GameObject>> _battleObjects;
  int _peepsLost = 0;
  int _hivesDestroyed = 0;
  int _aliensKilled = 0;
  int _shotsFired = 0;
  int _battlePeepsKilled = 0;
  int _battleAliensKilled = 0;
  double _startTime = 0;
  int _weaponsUsed = 0;
  int _participants = 0;
  int _updates = 0;
};

}  // namespace korvane
