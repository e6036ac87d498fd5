#pragma once
// The scripted events of a campaign battle, one per record of its `triggers` list: {type,
// requirements, consequences}. A trigger listens on the event bus for the events its condition
// depends on, fires at most once (its consequences are carried out inside the handling of the
// event that met it) and is then dropped by the battle's next step; the battle's close destroys
// the rest.
//
// "ship_health" {health: fraction, id: optional mission id}: on "ship_took_damage", the ship hit
// (of any team) has at most that fraction of its maximum health left, and bears the id when one
// is given. Fraction 0 fires on the hit that destroys a ship.
// "ships_destroyed" {count}: on "ship_destroyed" (stations fire another event, so they are not
// counted), the count of ships destroyed since the trigger's creation is exactly `count`; a count
// of 0 never fires.
// Consequence "spawn_enemies": a list of ship entries, each created in its team (2 by default)
// at its place and heading, warping in unless its `warp_in` (the show-at-once flag) is set, with
// a pilot and the enemy pointer whatever its team. Other consequence names are ignored.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelmora/foundation/events/Events.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class CombatController;

class Trigger : public kelmora::Object, public kelmora::EventHandler {
  KEL_CLASS(Trigger, "korvane.game.space.CombatTriggers.Trigger", kelmora::Object)
 public:
  struct Consequences {
    static constexpr const char* SpawnEnemies = "spawn_enemies";
  };
  ~Trigger() override;
  // Keeps the battle and registers for the events (a subclass's own when none are given).
  virtual void initialize(std::weak_ptr<CombatController> combat, std::optional<std::vector<std::string>> events = {});
  // Takes the consequences; a subclass also its requirements. False (logged) when the record
  // cannot make a trigger.
  virtual bool loadConfig(const kelmora::Value& record);
  // The base has no condition: it must be overridden.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  bool isDone() const { return _done; }
  void setDone(bool done) { _done = done; }
  const kelmora::Value& getConsequences() const { return _consequences; }

 protected:
  // Leaves the event bus.
  void onDestroy() override;
  // Done, then every consequence in order.
  void fire();
  void spawnEnemies(const kelmora::Value& entries);

  std::weak_ptr<CombatController> _combat;
  kelmora::Value _consequences;
  bool _done = false;
  bool _registered = false;
};

class ShipHealthTrigger : public Trigger {
  KEL_CLASS(ShipHealthTrigger, "korvane.game.space.CombatTriggers.ShipHealthTrigger", Trigger)
 public:
  void initialize(std::weak_ptr<CombatController> combat, std::optional<std::vector<std::string>> events = {}) override;
  bool loadConfig(const kelmora::Value& record) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  double getFraction() const { return _fraction; }
  const kelmora::Value& getId() const { return _id; }

 private:
  double _fraction = 0;
  kelmora::Value _id;
};

class ShipsDestroyedTrigger : public Trigger {
  KEL_CLASS(ShipsDestroyedTrigger, "korvane.game.space.CombatTriggers.ShipsDestroyedTrigger", Trigger)
 public:
  void initialize(std::weak_ptr<CombatController> combat, std::optional<std::vector<std::string>> events = {}) override;
  bool loadConfig(const kelmora::Value& record) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  int getCount() const { return _count; }
  int getDestroyedSeen() const { return _seen; }

 private:
  int _count = 0;
  int _seen = 0;
};

// The trigger of a record's type, initialized and loaded; none (logged) for another type or a
// record it cannot take.
std::shared_ptr<Trigger> makeTrigger(const std::weak_ptr<CombatController>& combat, const kelmora::Value& record);

}  // namespace korvane
