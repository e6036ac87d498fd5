#pragma once
// The space port and its two expansions. The port is the home of the player's ship: it carries the
// ship hovering over it once the quests let the player repair it, and links the fusion cell
// factory beside it. The expansions are production buildings whose recipe follows the ship's
// level and whose product goes straight into the player's store of fusion cells or space food;
// each switches itself off while its store is full and shows the store on a small gauge.
//
// The port is extendable only as far as placement asks (the distance and the mark of an expansion
// under way); it keeps its own list of expansions and offers no generic extension.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/buildings/MapObjectHooks.h"
#include "game/buildings/MapObjectType.h"
#include "game/buildings/ExtendableBuilding.h"
#include "game/colony/buildings/Building.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"

namespace korvane {
class HoveringShip;
class SpaceStuffProgressBar;
}  // namespace korvane

namespace korvane::colony {

class Shipyard : public BuildingOf<korvane::ExtendableBuilding>, public kelmora::EventHandler, public FakeSelectable {
  KEL_CLASS(Shipyard, "korvane.game.map.buildings.Shipyard", korvane::ExtendableBuilding)
  KOR_MAP_OBJECT_TYPE("shipyard")
 public:
  struct EVENTS {
    static constexpr const char* BuiltSpaceStation = "built_spacestation";
    static constexpr const char* Show = "show_shipyard";
  };
  static constexpr const char* ID = "shipyard";
  static constexpr CellBox FAKE_OBJ_POS{{{-39, -30}, {167, 182}}};
  // Where the ship hangs from the port's main prop.
  static constexpr double SHIP_OFFSET_X = -700;
  static constexpr double SHIP_OFFSET_Y = 0;

  using BuildingOf::BuildingOf;

  // The building's load, empty expansion lists, the distance; the first time also registers as a
  // fake object and listens to every event until the quests start.
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using BuildingOf::loadConfig;
  // The building's steps; the wreck is declared gone and "show_shipyard" fired.
  void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) override;

  int getExtensionDistance() const override { return _extensionDistance; }
  void setIsConstructingExtension(bool constructing) override { _isConstructingExtension = constructing; }
  bool isConstructingExtension() const override { return _isConstructingExtension; }
  const ExtensionList& getExtensions() const override { return _extensions; }
  const std::vector<kelmora::MapPair>& getExtensionPositions() const { return _extensionPositions; }
  // Appends the expansion and its anchor cell and becomes its owner.
  void addExtension(const std::shared_ptr<korvane::Building>& extension) override;
  // The expansions have buttons of their own; the port is never upgraded nor demolished.
  bool canExtend() const override { return false; }
  bool hasMaxExtensions() const override { return true; }
  bool canUpgrade() const override { return false; }

  // Puts the player's ship on top of the port while the trigger "can_repair_ship" is set; once.
  void addHoveringShip();
  const std::shared_ptr<HoveringShip>& getHoveringShip() const { return _hoveringShip; }
  // Until the quests start: then "hangar_animation_ended" when no hangar stands, and no more.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  bool isListening() const { return _listening; }
  CellBox getFakeObjPos() const override { return FAKE_OBJ_POS; }
  // The map's decorations under the port stay.
  void onMapAdd() override {}

  // {"building", "extensions" (absent when none), "constructing"}.
  kelmora::Value serialize() override;
  // A record without "building" is read whole as the building record.
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // The building's steps, the relink by the saved cells (a cell without an object is left out),
  // the ship on top and "show_shipyard" again.
  void onDeserialized() override;
  void destroy() override;

 private:
  void link(const std::shared_ptr<korvane::Building>& extension);
  void registerFake(bool on);

  ExtensionList _extensions;
  std::vector<kelmora::MapPair> _extensionPositions;
  int _extensionDistance = 0;
  bool _isConstructingExtension = false;
  std::shared_ptr<HoveringShip> _hoveringShip;
  bool _listening = false;
  bool _fake = false;
};

// A production building beside the port whose recipe is the catalogue's recipe for the ship's
// level: the recipe in use is written into the expansion's catalogue record (first buffer's input
// and the record's input), which buffers and popups read. Recipes only ever go up. Its product
// goes into one of the player's stores, capped; it never fills an output slot.
class PortExpansion : public ProductionBuilding, public kelmora::EventHandler {
  KEL_CLASS(PortExpansion, "korvane.game.map.buildings.PortExpansion", korvane::ProductionBuilding)
 public:
  static constexpr const char* NOTICE_TITLE_KEY = "POPUP_GAME_VERSIONING_ADJUST_EXPANSION";
  static constexpr const char* NOTICE_TEXT_KEY = "POPUP_GAME_VERSIONING_ADJUST_EXPANSION_DESC";

  PortExpansion(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue, std::string type);

  // The production load; the recipes of the record; the first time also listens to events.
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using ProductionBuilding::loadConfig;
  // The saved recipe level ("rLevel", 1 when absent, below 1 counts as 1, beyond the list the
  // last) is applied to the catalogue record before the production load reads it.
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // The production record plus "rLevel".
  kelmora::Value serialize() override;
  // "ship_upgraded": the recipe of the ship's level, with its notice; the store's count event:
  // the store cap and the gauge.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  // Only into the current input slot of the item's type; an item carried for an earlier recipe
  // is destroyed.
  void placeItem(const SlotPtr& slot, const ItemPtr& item) override;
  // Keeps animating when the animation throttle stops the buildings.
  void stopAnimations(std::optional<double> = std::nullopt) override {}
  // Refuses to switch on while the store is at or above its cap (the refusal popup).
  void toggleEnable() override;
  // The base placement, then the gauge beside the footprint.
  void setCellPos(const kelmora::MapPair& cell) override;
  void setPriority(double priority, bool force = false) override;
  // The gauge shows and hides with the building.
  void setVisible(bool visible) override;
  OutputUpdateOverride getOutputUpdateOverrideFunction() const override;
  void destroy() override;

  const std::string& getExpansionType() const { return _type; }
  const kelmora::Value& getRecipes() const { return _recipes; }
  int getRecipeLevel() const { return _rLevel; }
  const std::shared_ptr<SpaceStuffProgressBar>& getProgressIndicator() const { return _progressIndicator; }
  // The last recipe, in list order, whose `requirement_level` is at most the level; 1 when none.
  int recipeLevelFor(double shipLevel) const;
  // Re-evaluates the recipe for the player's ship level; the notice shows when it rises.
  void updateRecipe();

  // --- The store.
  virtual double getStore() const = 0;
  virtual double getStoreCap() const = 0;
  // The popup gauge's share of the cap.
  virtual double popupFraction() const = 0;

 protected:
  virtual void addToStore(double amount) = 0;
  virtual const char* storeEvent() const = 0;
  virtual kelmora::LocalizedStringPtr refusalTitle() const = 0;
  virtual kelmora::LocalizedStringPtr refusalText() const = 0;

  // Writes recipe `level` into the catalogue record and takes its input types.
  void applyRecipe(int level, kelmora::Value record);
  // A finished unit: into the player's store instead of an output slot.
  void _moveToOutput(const ItemPtr& item) override { _createOutputItem(item); }
  virtual void _createOutputItem(const ItemPtr& item);
  // The count badge shows the player's store.
  void _updateDisplayCount(const ProductionBufferPtr& buffer) override;
  void _fillOutputTasks() override {}
  void _showNotice();
  void _updateGauge();

  std::string _type;
  kelmora::Value _recipes = kelmora::Value::table();
  int _rLevel = 1;
  // Set while a load reads the record: the recipe the catalogue load applies.
  std::optional<int> _savedRecipeLevel;
  std::shared_ptr<SpaceStuffProgressBar> _progressIndicator;
  bool _listening = false;
};

class FusionCellFactory : public PortExpansion {
  KEL_CLASS(FusionCellFactory, "korvane.game.map.buildings.FusionCellFactory", korvane::ProductionBuilding)
  KOR_MAP_OBJECT_TYPE("fusion_cells_factory")
 public:
  explicit FusionCellFactory(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue = nullptr)
      : PortExpansion(std::move(layer), std::move(taskQueue), std::string(TYPE)) {}

  // The production steps, then the port on the construction data's owner cell links it.
  void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) override;
  void setOwner(const std::shared_ptr<korvane::Building>& owner) { _owner = owner; }
  std::shared_ptr<korvane::Building> getOwner() const { return _owner.lock(); }

  double getStore() const override;
  double getStoreCap() const override;
  double popupFraction() const override;

 protected:
  void addToStore(double amount) override;
  const char* storeEvent() const override;
  kelmora::LocalizedStringPtr refusalTitle() const override;
  kelmora::LocalizedStringPtr refusalText() const override;

 private:
  std::weak_ptr<korvane::Building> _owner;
};

class SpaceFoodFactory : public PortExpansion {
  KEL_CLASS(SpaceFoodFactory, "korvane.game.map.buildings.SpaceFoodFactory", korvane::ProductionBuilding)
  KOR_MAP_OBJECT_TYPE("space_food_factory")
 public:
  explicit SpaceFoodFactory(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue = nullptr)
      : PortExpansion(std::move(layer), std::move(taskQueue), std::string(TYPE)) {}

  double getStore() const override;
  double getStoreCap() const override;
  // Never beyond a full gauge, though a reward may lift the store above its cap.
  double popupFraction() const override;

 protected:
  void addToStore(double amount) override;
  const char* storeEvent() const override;
  kelmora::LocalizedStringPtr refusalTitle() const override;
  kelmora::LocalizedStringPtr refusalText() const override;
  void _createOutputItem(const ItemPtr& item) override;
};

}  // namespace korvane::colony
