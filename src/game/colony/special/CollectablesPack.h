#pragma once
// A crate on the colony map: a resource crate (goods, scraps, collectables) or a ship-part crate.
// The player touches it to open it; a locked one must first be paid for in credits, and it
// disappears when left unopened too long. The crate controller places, opens and removes crates.

#include <memory>
#include <optional>
#include <string>

#include "game/buildings/MapObjectHooks.h"
#include "game/buildings/MapObjectType.h"
#include "game/core/UiHooks.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/foundation/serialization/Serializable.h"

namespace korvane {

class CollectablesPack : public kelmora::MapObject,
                         public kelmora::Serializable,
                         public TypedMapObject,
                         public TapAnswering,
                         public ChestPack {
  KEL_CLASS(CollectablesPack, "korvane.game.map.special.CollectablesPack", kelmora::MapObject)
  KOR_MAP_OBJECT_TYPE("collectables_pack")
 public:
  static constexpr const char* EVENT_OPENED_COLLECTABLES_PACK = "opened_collectables_pack";
  // The crate id a record without one names.
  static constexpr const char* DEFAULT_CONTENT_ID = "common_resource_pack";
  // The lock picture laid over a locked crate.
  static kelmora::Value LOCKED_DISPLAY();

  explicit CollectablesPack(kelmora::platform::gfx::LayerPtr layer) : MapObject(std::move(layer)) {}

  // The crate record of an id in the crate settings; nil when the id names none.
  static kelmora::Value packRecord(const kelmora::Value& contentId);

  // The map object, every skeleton starting at a random time of its "idle" animation.
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation);
  void setPackData(const kelmora::Value& packData) { _contentId = packData["id"]; }
  const kelmora::Value& getContentId() const { return _contentId; }
  kelmora::Value getPackRecord() const { return packRecord(_contentId); }
  // Resource crates are opened into the map reward chest, ship-part crates into the ship-parts one.
  virtual const char* getChestKind() const;
  // The map object id the crate saves: "collectablePack" or "shipPartsPack".
  virtual const char* getObjectId() const { return "collectablePack"; }

  // The disappear countdown, while no chest window shows the crate.
  void update(double dt) override;

  kelmora::Value serialize() override;
  // Leaves itself destroyed, logged, when the saved crate id names no crate.
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  void onDeserialized() override;

  virtual void fireOpenEvent();
  void rollLockChance();
  void setLocked(bool state);
  bool isLocked() const { return _locked; }
  std::optional<double> getDisappearTime() const { return _disappearTime; }
  void setIsBeingInteractedWith(bool state) override { _beingInteractedWith = state; }
  bool isBeingInteractedWith() const { return _beingInteractedWith; }
  void destroy() override;

  // A tap through the misc selector.
  void onSelect() override { onSelect(nullptr); }
  // Touched (no window) or unlocked (its chest window).
  void onSelect(const std::shared_ptr<kelmora::Object>& window);
  void unlock(const std::shared_ptr<kelmora::Object>& window) override;
  // Clears the decorative map props around the crate.
  void clearTrees();

 protected:
  kelmora::Value _contentId = DEFAULT_CONTENT_ID;
  bool _locked = false;
  std::optional<double> _disappearTime;
  bool _beingInteractedWith = false;
  kelmora::platform::gfx::PropPtr _lockedProp;
};

class ShipPartsPack : public CollectablesPack {
  KEL_CLASS(ShipPartsPack, "korvane.game.map.special.ShipPartsPack", CollectablesPack)
 public:
  static constexpr const char* EVENT_OPENED_SHIP_PARTS_PACK = "opened_ship_parts_pack";
  using CollectablesPack::CollectablesPack;

  const char* getChestKind() const override;
  const char* getObjectId() const override { return "shipPartsPack"; }
  void onDeserialized() override;
  void fireOpenEvent() override;
};

using CollectablesPackPtr = std::shared_ptr<CollectablesPack>;

}  // namespace korvane
