#pragma once
// The column of status icons over a building: what keeps it from working (unreachable, switched
// off, no power, no workers, an input missing, storage full) and what waits for the player (an
// upgrade to confirm, a finished expedition, a full warehouse, a priority set). Each refresh asks
// the building ten questions, one per kind, makes an icon for every kind that holds and removes
// the icons of kinds that no longer hold. Icons stack upwards in ascending kind number.
//
// A building refreshes many times for one change of its state (a load, its reach, its work); a
// refresh whose answers are those of the last one leaves the icons as they stand.
//
// A colony load refreshes every building several times while its state settles: icons made on
// the way are restacked, and some are removed again before the load ends. While a Batch is open,
// refreshes only record their answers (getStates and holds tell them at once); getIcons and the
// input images keep what they were. When the last batch ends, every indicator touched applies its
// last answers: it makes the icons that hold then, in the order they would have been made, and
// hangs the input images as they would have hung, so the screen is that of icons made on the way.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "game/colony/buildings/BuildingStatus.h"
#include "kelmora/map/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {
class Building;
}

namespace korvane::colony {

class BuildingStatus;
class ExpeditionStatus;

class BuildingIndicator : public kelmora::Object {
  KEL_CLASS(BuildingIndicator, "korvane.game.map.buildings.BuildingIndicator", kelmora::Object)
 public:
  enum TYPES {
    Unreachable = 1,
    Disabled = 2,
    NoEnergy = 3,
    NoStaff = 4,
    NoInput = 5,
    FullStorage = 6,
    CanUpgrade = 7,
    ExpeditionFinished = 8,
    WarehouseFull = 9,
    Prioritized = 10,
  };
  static constexpr int NUM_TYPES = 10;
  // The `building_indicators` entry that draws each kind, by kind number - 1.
  static constexpr std::array<const char*, NUM_TYPES> CONFIG_ENTRIES = {
      "unreachable", "disabled",  "no_energy",           "no_people",      "no_resources",
      "no_storage",  "can_upgrade", "expedition_finished", "warehouse_full", "prioritized"};
  // Localisation key and English text of each kind, by kind number - 1.
  static constexpr std::array<std::pair<const char*, const char*>, NUM_TYPES> TYPES_TEXT = {{
      {"BUILDING_UNREACHABLE", "Unreachable"},
      {"BUILDING_DISABLED", "Building disabled"},
      {"BUILDING_NO_ENERGY", "No power"},
      {"BUILDING_NO_STAFF", "No workers"},
      {"BUILDING_NO_INPUT", "Resource missing"},
      {"BUILDING_FULL_STORAGE", "Building is full"},
      {"BUILDING_CAN_UPGRADE", "Can upgrade"},
      {"BUILDING_EXPEDITION_FINISHED", "Expedition finished"},
      {"BUILDING_WAREHOUSE_FULL", "Warehouse is full"},
      {"BUILDING_PRIORITIZED", "Prioritized"},
  }};
  static constexpr double PRIORITY = 150000;
  // The first icon's height above the building, before the catalogue's offset.
  static constexpr double BASE_HEIGHT = 350;
  static constexpr double STEP_HEIGHT = 40;
  static constexpr double STEP_PRIORITY = 20;
  // The skeleton attachment of the no-input icon that shows the missing item.
  static constexpr const char* INPUT_ATTACHMENT = "icon";
  // The missing item's picture in that attachment, in world units.
  static constexpr double INPUT_ICON_SIZE = 24;

  // Holds back the icons of every refresh while it lives (see above); batches nest.
  class Batch {
   public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // Ends this batch now rather than at destruction; the icons follow if it was the last one.
    void apply();

   private:
    bool _open = true;
  };

  // The building's answers are looked up once here; `status` may be given by a caller that holds
  // it already (the building itself), else it is found from the building.
  void initialize(kelmora::platform::gfx::LayerPtr layer, const std::shared_ptr<korvane::Building>& building,
                  BuildingStatus* status = nullptr);
  // Asks the building and updates the icons. A building that shows no icon and gets none needs
  // no placing: most of a colony's buildings are fine.
  void refresh();
  // Whether a refresh of `building` would find no kind to show, asked as refresh asks.
  static bool showsNothing(korvane::Building& building, BuildingStatus& status);
  // Takes the answers of a refresh that found no kind holding, as if it had run here.
  void settleNothingHeld();
  // Kind number -> whether it held at the last refresh; empty before the first.
  const std::map<int, bool>& getStates() const;
  bool holds(int kind) const;
  // Kind number -> its icon, for the kinds shown.
  const std::map<int, kelmora::GameObjectPtr>& getIcons() const { return _indicators; }
  void stopAnimations(std::optional<double> time = std::nullopt);
  void startAnimations();
  void setVisible(bool visible);
  // The missing input's item type the no-input icon shows.
  const kelmora::Value& getShownInputType() const { return _missingType; }
  // The item images hung in the no-input icon's skeletons.
  const std::vector<kelmora::platform::gfx::PropPtr>& getInputImages() const { return _inputImages; }

 protected:
  void onDestroy() override;

 private:
  using Answers = std::array<bool, NUM_TYPES + 1>;
  static Answers ask(BuildingStatus& status, ExpeditionStatus* expedition);
  static Answers answersOf(const BuildingStatus::IndicatorAnswers& said, ExpeditionStatus* expedition);
  // One icon to make (kind >= 1) or the input images to hang (kind 0) when a batch ends, at the
  // point of the batch the refresh would have done it.
  struct HeldStep {
    std::uint64_t at;
    BuildingIndicator* indicator;
    korvane::Building* building;
    int kind;
  };
  // A refresh inside a batch: records what the icons would have done. False when this indicator
  // cannot be held (not shared-owned); the refresh then goes on as outside a batch.
  bool hold(korvane::Building& building, const Answers& before, const Answers& holds, bool changed);
  // The end of the last batch: applies every touched indicator's last answers.
  static void applyHeld();
  // Removes the icons and images the batch's answers do not keep and lists those to make.
  void releaseHeld(korvane::Building& building, std::vector<HeldStep>& steps);
  void makeIcon(korvane::Building& building, int kind);
  // The building's layers are built: so are those of the icons made while they waited.
  void buildWaitingIcons();
  void dropIcon(std::map<int, kelmora::GameObjectPtr>::iterator shown);
  void removeInputImages();
  // Makes the icons of the kinds that came to hold and removes those of the kinds that stopped.
  void update(korvane::Building& building, const Answers& holds);
  void stack(double indicatorOffset);
  void showMissingInput(korvane::Building& building);
  // The missing input's picture in each of the no-input icon's skeletons.
  void hangInputImages(kelmora::GameObject& icon);

  kelmora::platform::gfx::LayerPtr _layer;
  std::weak_ptr<korvane::Building> _building;
  // What _building points at, for use only while it has not expired.
  korvane::Building* _buildingAt = nullptr;
  // The building's own interfaces, used only while _building locks.
  BuildingStatus* _status = nullptr;
  ExpeditionStatus* _expedition = nullptr;
  // The last refresh's answers by kind number (index 0 unused), once one was made.
  Answers _holds{};
  bool _asked = false;
  // getStates() in map form, written out when asked after the answers changed.
  mutable std::map<int, bool> _states;
  mutable bool _statesStale = false;
  // The offset the shown icons stand at.
  double _stackedAt = 0;
  std::map<int, kelmora::GameObjectPtr> _indicators;
  kelmora::Value _missingType;
  std::vector<kelmora::platform::gfx::PropPtr> _inputImages;
  bool _visible = true;
  // A call is waiting on the building's layers to build the icons' (see makeIcon).
  bool _iconsWaitForBuilding = false;
  // Inside a batch: whether this indicator is in the batch's list, when each kind's icon would
  // have been made (0: not during the batch), the missing input the images would show, when and
  // at which stack position they would have been hung (0: not during the batch).
  bool _held = false;
  std::array<std::uint64_t, NUM_TYPES + 1> _madeAt{};
  kelmora::Value _heldType;
  std::uint64_t _hungAt = 0;
  int _hungPosition = 0;
};

}  // namespace korvane::colony
