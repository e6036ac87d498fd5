#pragma once
// The base of every colony building, as the game core sees it: what tasks, workers, the economy
// ledger and the game controller ask of a building whatever its kind. The building classes of the
// colony implement it from above (they need slots, the task queue and the workers, which sit in
// the core); this base stays below the core so that core code can test objects against it.
//
// Operations are virtual. Those with one answer for most kinds answer it here; the staff side
// (Workplace) is left to the classes that have staff.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/buildings/MapObjectHooks.h"
#include "game/buildings/MapObjectType.h"
#include "game/buildings/ItemHolder.h"
#include "game/buildings/StockDisplay.h"
#include "game/buildings/Workplace.h"
#include "kelmora/map/MapObject.h"

namespace korvane {

class ReengagementController;

// Item type id -> the holder's slot of that type.
using SlotMap = std::map<std::string, SlotPtr, std::less<>>;

class Building : public kelmora::MapObject, public TypedMapObject, public Workplace, public Selectable {
  KEL_CLASS(Building, "korvane.game.map.buildings.Building", kelmora::MapObject)
  KOR_MAP_OBJECT_TYPE("building")
 public:
  static constexpr const char* EVENT_BUILDING_BUILT = "building_built";
  static constexpr const char* EVENT_BUILDING_STAFF_PLACED = "building_staff_placed";
  static constexpr const char* EVENT_BUILDING_DEMOLISHED = "building_demolished";
  static constexpr const char* FOUNDATION_DEMOLISHED = "foundation_demolished";

  explicit Building(kelmora::platform::gfx::LayerPtr layer) : MapObject(std::move(layer)) {}

  // getId() is the catalogue id, also the text of log lines.
  // The display name; the id until a class knows better.
  virtual std::string getName() const { return getId().asString(); }
  // Negative for a consumer.
  virtual double getEnergy() const { return 0; }
  virtual bool isEnabled() const { return true; }
  virtual bool isWorking() const { return false; }
  virtual bool isPrioritized() const { return false; }
  // An absent multiplier means 1.
  virtual void setBonus(std::optional<double> multiplier) { _bonus = multiplier.value_or(1); }
  double getBonus() const { return _bonus; }
  // Whether workers reach a cell next to the building, as last computed; a building without
  // operation staff counts as reachable.
  virtual bool isReachable() const { return true; }
  // Decides the reach anew from the access cells the reach flood has just flagged.
  virtual void checkIsReachable(bool /*ignoreStaff*/ = false) {}
  // A timed boost of the efficiency; kinds without efficiency ignore it.
  virtual void addEfficiencyBoost(double /*amount*/, double /*seconds*/) {}
  bool isPeepAllowedToLeave(const PeepPtr&) override { return true; }
  // Whether an event lets the tech tree unlock techs that wait for this building.
  virtual bool canUnlockTech(const std::string& event, const kelmora::Args& args);
  // A building may queue a local notification of its own.
  virtual void attemptAddLocalNotification(ReengagementController&) {}
  // Its slots keyed by item type id ("exoskeleton" holds the exoskeleton slot); none here.
  virtual const SlotMap& getSlots();
  // What demolishing it leaves behind: item type -> a slot of the salvaged items; none here.
  virtual SlotMap getRemains(std::optional<double> /*multiplier*/ = std::nullopt) { return {}; }
  // The stock displays the stock-info setting switches; none for a building that shows no stock.
  virtual std::vector<std::shared_ptr<StockDisplay>> getSlotDisplays() { return {}; }

 protected:
  static const SlotMap& noSlots();

  double _bonus = 1;
};

}  // namespace korvane
