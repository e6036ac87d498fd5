#pragma once
// The ships that stand on the colony map for the story and the merchant, as far as the game core
// creates and drives them: the wreck of the crash, the main ship hovering before it, and the
// merchant's ship. Each loads its catalogue record itself, has no staff, and is saved with the map
// objects under its class string, giving back the record it was loaded from.

#include <array>
#include <map>
#include <string>
#include <utility>

#include "game/buildings/MapObjectHooks.h"
#include "kelmora/foundation/events/Events.h"
#include "game/buildings/Building.h"
#include "kelmora/foundation/serialization/Serializable.h"

namespace korvane {

// What the three ships share: no staff, the catalogue record of their id, the kept record. Not a
// class of the tree: each ship is a Building.
class StoryShip : public Building, public kelmora::Serializable {
 public:
  StoryShip(kelmora::platform::gfx::LayerPtr layer, const char* id);
  // The colony map's object layer, where the ships stand.
  static kelmora::platform::gfx::LayerPtr mapLayer();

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
class CrashedShip : public StoryShip, public FakeSelectable {
  KEL_CLASS(CrashedShip, "korvane.game.map.objects.CrashedShip", Building)
 public:
  static constexpr const char* ID = "crashed_ship";
  static constexpr double PRIORITY = 9999999;
  static constexpr CellBox FAKE_OBJ_POS{{{-32, -31}, {180, 193}}};
  explicit CrashedShip(kelmora::platform::gfx::LayerPtr layer) : StoryShip(std::move(layer), ID) { setPriority(PRIORITY); }

  CellBox getFakeObjPos() const override { return FAKE_OBJ_POS; }
  // The map's decorations under the wreck stay; a touch in its box selects it.
  void onMapAdd() override;

  void addCrashEffect(std::shared_ptr<kelmora::ParticleObject> effect) { _crashEffects.push_back(std::move(effect)); }
  const std::vector<std::shared_ptr<kelmora::ParticleObject>>& getCrashEffects() const { return _crashEffects; }
  void destroy() override;

 private:
  std::vector<std::shared_ptr<kelmora::ParticleObject>> _crashEffects;
};

// The player's ship, its model by the ship's level: tracks 1 to 3 loop the model's "work",
// "levitating" and "engine", track 4 the shadow ("idle") or none ("shadow_off"). Registers
// itself as the game's hovering ship when it is built and follows ship upgrades.
class HoveringShip : public StoryShip, public FlyingAway, public kelmora::EventHandler {
  KEL_CLASS(HoveringShip, "korvane.game.map.objects.HoveringShip", Building)
 public:
  static constexpr const char* ID = "hovering_ship";
  static constexpr double PRIORITY = 90000;
  // Model prefix by ship level: the first row whose level is below the ship's.
  static constexpr std::array<std::pair<const char*, double>, 5> SHIP_LEVEL_TO_SKIN = {
      {{"ship_5_", 40}, {"ship_4_", 30}, {"ship_3_", 20}, {"ship_2_", 10}, {"ship_1_", 0}}};
  static constexpr std::array<const char*, 3> ANIMATIONS_TO_SET = {"work", "levitating", "engine"};

  explicit HoveringShip(kelmora::platform::gfx::LayerPtr layer);
  // The registration needs the object's own shared handle, so the maker calls it once it has one.
  static std::shared_ptr<HoveringShip> create(kelmora::platform::gfx::LayerPtr layer);
  static const char* skinForLevel(double level);

  void updateShipModel();
  void hoverWithShadow();
  void hoverWithoutShadow();
  // Plays the leave animation once on track 2.
  void flyAway() override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  void destroy() override;

  const std::string& getBaseAnim() const { return _baseAnim; }
  bool hasShadow() const { return _shadow; }
  // Track -> the animation it was last given.
  const std::map<int, std::string>& getTrackAnimations() const { return _tracks; }

 private:
  void play(int track, const std::string& name, bool loop);
  void applyShadow();

  std::string _baseAnim;
  bool _shadow = false;
  std::map<int, std::string> _tracks;
};

class MerchantShip : public StoryShip {
  KEL_CLASS(MerchantShip, "korvane.game.map.objects.MerchantShip", Building)
 public:
  static constexpr const char* ID = "merchant_ship";
  static constexpr double PRIORITY = 90000;
  explicit MerchantShip(kelmora::platform::gfx::LayerPtr layer) : StoryShip(std::move(layer), ID) { setPriority(PRIORITY); }
};

}  // namespace korvane
