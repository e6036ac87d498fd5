#pragma once
// Decides when and where crates drop on the colony map, counts the opened ones, opens and removes
// crates and keeps its counts in the save. Owned by the game root and replaced by the one a
// load restores, before the restored crates register with it; stepped every second by the crates
// loop. The settings are the `collectables` table of the configuration, the drop odds its
// `crate_drop_order`.

#include <memory>
#include <optional>
#include <vector>

#include "game/colony/special/CollectablesPack.h"
#include "kelmora/map/MapTypes.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Object.h"

namespace korvane {

class CollectablesPackController : public kelmora::Object, public kelmora::Serializable {
  KEL_CLASS(CollectablesPackController, "game.map.special.CollectablesPackController", kelmora::Object)
 public:
  // Permanent triggers of the player that let each family drop.
  static constexpr const char* CAN_HAVE_SHIP_PART_PACKS_TRIGGER = "can_have_ship_part_packs";
  static constexpr const char* CAN_HAVE_COLLECTABLES_PACKS_TRIGGER = "can_have_collectables_packs_trigger";

  // The drop step.
  void update(double dt);
  // After a load, with the seconds the game was away: every crate counts down, then one step.
  void postDeserializeUpdate(double delta);

  double getShipPartPackDropTime() const;
  double getPackLockChance() const;
  int getOpenedPacks() const { return _openedShipPartPacks + _openedResourcePacks; }
  int getOpenedResourcePacks() const { return _openedResourcePacks; }
  int getOpenedShipPartPacks() const { return _openedShipPartPacks; }
  double getTimeSincePackPickup() const { return _timeSincePackPickup; }
  double getTimeSinceShipParts() const { return _timeSinceShipParts; }
  const std::vector<CollectablesPackPtr>& getCollectablesPacks() const { return _collectablesPacks; }
  const std::vector<CollectablesPackPtr>& getShipPartsPacks() const { return _shipPartsPacks; }

  // A restored crate joins the list of its family.
  void setCollectablesPack(const CollectablesPackPtr& crate);
  void setShipPartsPack(const CollectablesPackPtr& crate);

  // Offers to unlock a locked crate, opens any other.
  void onCollectablePackSelected(const CollectablesPackPtr& crate, const std::shared_ptr<kelmora::Object>& window);
  // The crate record of the first entry whose cumulative `chance` reaches a uniform draw.
  kelmora::Value getRandomPackFromList(const kelmora::Value& list);
  // Off its list and the map, destroyed.
  void removePack(const CollectablesPackPtr& crate);

  // A crate of the record at the cell (a random buildable one when none is given), or nothing
  // when there is no cell or its footprint there is taken.
  CollectablesPackPtr _createCollectablePack(const kelmora::Value& content,
                                             std::optional<kelmora::MapPair> pos = std::nullopt);
  CollectablesPackPtr _createShipPartsPack(const kelmora::Value& content,
                                           std::optional<kelmora::MapPair> pos = std::nullopt);

  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 private:
  CollectablesPackPtr place(const kelmora::Value& content, std::optional<kelmora::MapPair> pos, bool shipParts);
  void open(const CollectablesPackPtr& crate, const std::shared_ptr<kelmora::Object>& window);
  static bool instantSpawning();

  double _timeSincePackPickup = 0;
  double _timeSinceShipParts = 0;
  int _openedShipPartPacks = 0;
  int _openedResourcePacks = 0;
  std::vector<CollectablesPackPtr> _collectablesPacks;
  std::vector<CollectablesPackPtr> _shipPartsPacks;
};

}  // namespace korvane
