#pragma once
// The ships that stand on the colony map for the story and the merchant, as far as the game core
// creates and drives them: the wreck of the crash, the main ship hovering before it, and the
// merchant's ship. Each loads its catalogue record itself, has no staff, and is saved with the map
// objects under its class string, giving back the record it was loaded from.

#include "game/MapObjectHooks.h"
#include "game/map/buildings/Building.h"
#include "kelmora/serialization/Serializable.h"

namespace korvane {

// What the three ships share: no staff, the catalogue record of their id, the kept record. Not a
// class of the tree: each ship is a Building.
class StoryShip : public Building, public kelmora::Serializable {
 public:
  StoryShip(kelmora::gfx::LayerPtr layer, const char* id);
  // The colony map's object layer, where the ships stand.
  static kelmora::gfx::LayerPtr mapLayer();

  void placeStaff(const StaffSlotPtr&, const PeepPtr&) override {}
  void staffLeaves(const PeepPtr&) override {}
  const kelmora::Value& getSurroundingCells() override { return _surroundingCells; }
  std::optional<kelmora::MapPair> getRandomSurroundingCell(std::optional<double>, std::optional<kelmora::MapPair>) override {
    return std::nullopt;
  }

  kelmora::Value serialize() override { return _record; }
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

  // Calls made on the ship that the later building classes act on.
  const std::vector<std::string>& calls() const { return _calls; }

 protected:
  std::vector<std::string> _calls;

 private:
  kelmora::Value _surroundingCells = kelmora::Value::table();
  kelmora::Value _record = kelmora::Value::table();
};

// The crash's effects hang from the wreck's skeleton, so the wreck keeps them and takes them along
// when it goes; each also ends by itself when its effect set says.
class CrashedShip : public StoryShip {
  KEL_CLASS(CrashedShip, "korvane.game.map.objects.CrashedShip", Building)
 public:
  static constexpr const char* ID = "crashed_ship";
  explicit CrashedShip(kelmora::gfx::LayerPtr layer) : StoryShip(std::move(layer), ID) {}

  void addCrashEffect(std::shared_ptr<kelmora::ParticleObject> effect) { _crashEffects.push_back(std::move(effect)); }
  const std::vector<std::shared_ptr<kelmora::ParticleObject>>& getCrashEffects() const { return _crashEffects; }
  void destroy() override {
    for (const auto& effect : _crashEffects) effect->destroy();
    _crashEffects.clear();
    StoryShip::destroy();
  }

 private:
  std::vector<std::shared_ptr<kelmora::ParticleObject>> _crashEffects;
};

// Registers itself as the game's hovering ship when it is built.
class HoveringShip : public StoryShip, public FlyingAway {
  KEL_CLASS(HoveringShip, "korvane.game.map.objects.HoveringShip", Building)
 public:
  static constexpr const char* ID = "hovering_ship";
  explicit HoveringShip(kelmora::gfx::LayerPtr layer) : StoryShip(std::move(layer), ID) {}
  // The registration needs the object's own shared handle, so the maker calls it once it has one.
  static std::shared_ptr<HoveringShip> create(kelmora::gfx::LayerPtr layer);

  void hoverWithoutShadow() { _calls.push_back("hoverWithoutShadow"); }
  // Plays the leave animation.
  void flyAway() override { _calls.push_back("flyAway"); }
};

class MerchantShip : public StoryShip {
  KEL_CLASS(MerchantShip, "korvane.game.map.objects.MerchantShip", Building)
 public:
  static constexpr const char* ID = "merchant_ship";
  explicit MerchantShip(kelmora::gfx::LayerPtr layer) : StoryShip(std::move(layer), ID) {}
};

}  // namespace korvane
