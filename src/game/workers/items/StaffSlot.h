#pragma once
// The places of one worker type in a building's staff: a slot whose content is workers and whose
// test is the worker's level instead of an item type. A worker fills a place of its own level or a
// lower one, never a higher one. Not saved: workers are saved with their houses.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "game/core/items/Slot.h"

namespace korvane {

class Peep;
using PeepPtr = std::shared_ptr<Peep>;

class StaffSlot : public Slot {
  KEL_CLASS(StaffSlot, "korvane.game.items.StaffSlot", Slot)
 public:
  StaffSlot() = default;

  // An empty slot of the worker type with the type's level from the worker catalogue.
  void initialize(const std::string& contentType) override;
  // Whether the worker's level reaches the slot's.
  bool acceptsContent(const Content& peep) const override;
  // Uses up a placing reservation and appends the worker.
  void placeContent(const Content& peep) override;
  // Takes the worker out when it is held; reservations are untouched.
  bool removeContent(const PeepPtr& peep);
  // The worker's position in the held list, when held.
  std::optional<std::size_t> findContent(const PeepPtr& peep) const;
  int getLevel() const { return _level; }
  // The held workers' efficiencies added up.
  double getTotalEfficiency() const;
  // Every held worker's exoskeleton spends the time's power; a worker whose exoskeleton runs empty
  // stops its tasks. True when any ran empty.
  bool useExoskeletonsPower(double deltaTime);

  // The level of a worker type in the worker catalogue (0 for a type it does not list), and the
  // type of a level (empty when none has it).
  static int levelOf(const std::string& peepType);
  static std::string typeOfLevel(int level);

 private:
  int _level = 0;
};

using StaffSlotPtr = std::shared_ptr<StaffSlot>;

}  // namespace korvane
