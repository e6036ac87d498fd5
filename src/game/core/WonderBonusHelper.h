#pragma once
// Turns the completed wonder stages into one multiplier per bonus type and caches it: workers'
// speed and hunger and every production and construction duration read the multipliers very
// often, and they change only when a stage completes or the player (with its tech tree) is
// replaced. The game root owns the one instance; nothing here is saved (the completed stages
// live in the player's tech tree).
//
// The cache is lazy: a completed stage or a new tech tree only marks every type stale, and the
// next getBonus of a type recomputes it from the `wonder_bonuses` table of the configuration,
// so the tech tree's own handler of the same event may run before or after this one.

#include <array>
#include <memory>
#include <string_view>

#include "kelmora/foundation/events/Events.h"
#include "platform/core/Object.h"

namespace korvane {

class TechTree;

class WonderBonusHelper : public kelmora::Object, public kelmora::EventHandler {
  KEL_CLASS(WonderBonusHelper, "korvane.game.WonderBonusHelper", kelmora::Object)
 public:
  // The wonder's stage-completed event (fired with the stage id).
  static constexpr const char* STAGE_COMPLETED_EVENT = "stage_completed";
  // The bonus types, in the order of the cache.
  static constexpr std::array<std::string_view, 4> BONUS_TYPES{"production_duration", "peep_speed",
                                                               "construction_time", "hunger_time"};

  // Registers for the stage-completed event.
  void initialize();
  // Absent forgets the tech tree; either way every type becomes stale.
  void setTechTree(std::shared_ptr<TechTree> techTree);
  // The multiplier of a type, recomputed first when stale and a tech tree is set. Without a tech
  // tree: 1 before any, else the value last computed. Any other name answers 1.
  double getBonus(std::string_view bonusType);

  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 private:
  struct Bonus {
    bool recompute = false;
    double value = 1;
  };
  void markStale();
  double compute(std::string_view bonusType) const;

  std::weak_ptr<TechTree> _techTree;
  bool _hasTechTree = false;
  std::array<Bonus, 4> _bonuses{};
};

}  // namespace korvane
