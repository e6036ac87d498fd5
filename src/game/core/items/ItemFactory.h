#pragma once
// Makes the right kind of item for an item type id, piles of droppable resources, and random
// collectables by tier for rewards, expeditions and crates. A light object without a shared
// instance: callers make one where they need it; the collectable lists belong to the factory that
// built them.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "game/core/items/Item.h"

namespace korvane {

class ItemFactory : public kelmora::Object {
  KEL_CLASS(ItemFactory, "korvane.game.items.ItemFactory", kelmora::Object)
 public:
  // Gives meaning to the positions of a weight list.
  static constexpr std::array<const char*, 4> TIER_ORDER = {"resource", "common", "rare", "unique"};

  // One item, or a pile (the tier "resource").
  using Drawn = std::variant<ItemPtr, std::vector<ItemPtr>>;

  ItemFactory() = default;
  void initialize() {}

  // "exoskeleton" gives an exoskeleton (its category is "special", so this test comes first),
  // category "weapon" a weapon, "transport" a vehicle, anything else a plain item.
  ItemPtr create(const std::string& id);
  // `count` items of the id appended to `into`, the same as `count` calls of create, in order.
  void createInto(const std::string& id, int count, std::vector<kelmora::ObjectPtr>& into);
  // Whether the id names a catalogue record (Item::record(id) is a table), answered from what
  // the makers keep of the id where they can.
  static bool names(const std::string& id);
  // drop_range[1] to drop_range[2] new items of the id, both ends included; none without a range.
  std::vector<ItemPtr> createBulk(const std::string& id);
  // Builds the lists of collectables by tier, of droppable resources and of tier rarities.
  void prepareCollectables();
  // A tier drawn by rarity, then createRandomCollectableFromTier of it. Prepares the factory
  // (after an error line) when that was forgotten.
  Drawn createRandomCollectable();
  // "resource": a pile of one droppable resource; "any": one collectable of a tier drawn by
  // rarity; another tier: one collectable of it. Needs a prepared factory.
  Drawn createRandomCollectableFromTier(const std::string& tier);
  // Weights matched by position to TIER_ORDER; a tier drawn by weight.
  std::string getRandomTierFromWeights(const std::vector<double>& weights);

  bool isPrepared() const { return _collectablesPrepared; }
  const std::vector<std::string>& getCollectablesOfTier(const std::string& tier) const;
  const std::vector<std::string>& getResources() const { return _resources; }

 private:
  std::string drawTierByRarity();
  ItemPtr createOneOf(const std::vector<std::string>& ids, const std::string& tier);

  bool _collectablesPrepared = false;
  std::map<std::string, std::vector<std::string>> _collectables;
  std::vector<std::string> _resources;
  // In the order of the configuration's tiers record.
  std::vector<std::pair<std::string, double>> _tiers;
};

}  // namespace korvane
