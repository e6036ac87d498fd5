#pragma once
// The construction site: a building confirmed on the map stands as a site on its footprint until
// it is finished. The site draws the future building's own layers through the construction
// shader, first gathers its construction cost (workers deliver it item by item and the crates
// pile up on the site), then is built by construction staff (progress grows by the seconds worked
// times their efficiency until it reaches the construction time) and finally replaces itself with
// the finished building, made by the placement's building factory.
//
// A site never touches the colony's energy, is not counted among the standing buildings, keeps
// its foundation layer, and unlocks nothing. It is saved only once placed (state FOUNDATION or
// CONSTRUCTING).

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "game/colony/items/MapItemDisplay.h"
#include "game/buildings/Foundation.h"
#include "game/colony/buildings/Building.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Shader.h"

namespace kelmora::particles {
class Particle;
}

namespace korvane {
class SlotDisplay;
}

namespace korvane::colony {

class Foundation : public BuildingOf<korvane::Foundation> {
 public:
  enum State { NONE = 0, FOUNDATION = 1, CONSTRUCTING = 2 };

  // Time units of the shader per second.
  static constexpr double SHADER_ANIMATION_SPEED = 0.2;
  // Once the shader time passes this it steps back by a full turn.
  static constexpr double SHADER_TIME_WRAP = 5;
  static constexpr double SHADER_TIME_TURN = 6.28318;
  static kelmora::Value DEFAULT_SHADER_SETTINGS();
  static kelmora::Value PLACEMENT_PARTICLE_CONFIG();
  static constexpr double DUST_LIFETIME = 10;
  static constexpr std::pair<double, double> SLOT_DISPLAY_OFFSET{0, 300};
  static constexpr const char* SHADER_UV_CACHE_KEY = "construction_shader_uv_";
  static constexpr const char* VERTEX_SHADER = "shaders/foundation.vsh";
  static constexpr const char* FRAGMENT_SHADER = "shaders/foundation.fsh";

  Foundation(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue = nullptr);

  // --- Set-up, in calling order (after the factory's load).
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using BuildingOf::loadConfig;
  // Takes the material list and the construction time again for that number.
  void setConstructionNumber(std::optional<int> number) override;
  // Places the site (only from NONE): gathering, or straight to construction when there is
  // nothing to deliver.
  void initializeFoundation(const kelmora::Value& buildingData = {});

  // --- ItemHolder: the input side only.
  bool acceptsItem(const std::string& itemType) override;
  bool hasItem(const std::string&) override { return false; }
  SlotPtr reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck = false) override;
  SlotPtr reserveOutputSlot(const std::string&) override { return nullptr; }
  SlotPtr reserveOutputSlotUnique(SlotKey, const ItemPtr&) override { return nullptr; }
  void placeItem(const SlotPtr& slot, const ItemPtr& item) override;
  ItemPtr takeItem(const SlotPtr&, SlotKey = nullptr) override { return nullptr; }
  std::vector<std::shared_ptr<StockDisplay>> getSlotDisplays() override;

  // --- Queries and commands.
  const SlotMap& getSlots() override { return _input; }
  int getMaxItemsPerType(const std::string& itemType) const;
  int getNumExistingContent() const;
  State getState() const { return _state; }
  bool isFoundation() const { return _state == FOUNDATION; }
  bool isConstructing() const override { return _state == CONSTRUCTING; }
  // The construction time times the colony's "construction_time" bonus.
  double getDuration() const;
  double getConstructionPercentage() const;
  double getConstructionProgress() const { return _constructionProgress; }
  const kelmora::Value& getMaterialList() const { return _materialList; }
  const kelmora::Value& getConstructionStaff() const { return _constructionStaff; }
  const kelmora::Value& getBuildingData() const { return _buildingData; }
  void togglePriority();
  bool isPrioritized() const override { return _prioritized; }
  kelmora::Value getTotalConstructionResources() override;
  void setTotalAlpha(double alpha);
  // While constructing the full cost in new items; otherwise the input slots themselves.
  SlotMap getRemains(std::optional<double> multiplier = std::nullopt) override;
  // The hand-over: the finished building, on the map in the site's place (nothing when the
  // factory makes none).
  std::shared_ptr<korvane::Building> finish(bool confirmed = true);
  // The site's efficiency from the construction places (boosts do not count).
  void _recalculateEfficiency() override;

  // --- The base's steps a site changes.
  void update(double deltaTime) override;
  void toggleEnable() override;
  void initializeAfterConstruction(const kelmora::Value&, const kelmora::Value&) override {}
  bool _startWorking() override { return false; }
  bool _stopWorking() override { return false; }
  void _updateAnimation() override {}
  void placeStaff(const StaffSlotPtr& slot, const PeepPtr& peep) override;
  void staffLeaves(const PeepPtr& peep) override;
  bool canUnlockTech(const std::string&, const kelmora::Args&) override { return false; }
  bool isIndicatorEnabled() const override { return _working; }
  bool isIndicatorNoStaff() const override { return isConstructing() && BuildingOf::isIndicatorNoStaff(); }
  void setPriority(double priority, bool force = false) override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  void onDeserialized() override;
  void destroy() override;

  // --- Presentation.
  const kelmora::platform::gfx::ShaderPtr& getShader() const { return _shader; }
  const kelmora::platform::gfx::TransformPtr& getProgressTransform() const { return _progressTransform; }
  const kelmora::platform::gfx::TransformPtr& getTimeTransform() const { return _timeTransform; }
  const std::shared_ptr<MapItemDisplay>& getMapItemDisplay() const { return _mapItemDisplay; }
  const std::shared_ptr<SlotDisplay>& getSlotDisplay() const { return _slotDisplay; }
  // The dust emitters of the placement still alive.
  std::size_t getDustCount() const;

 protected:
  void _removeIrrelevantFoundation() override {}

 private:
  void takeCostAndTime();
  void createShader(const kelmora::Value& record, int rotation);
  kelmora::Value shaderSourceRect(const kelmora::Value& id, int variation);
  void bindShaderInputs();
  void spawnDust();
  void createInputDisplays();
  void fillInputTasks() override;
  void applyPriority();
  void checkMaterialsComplete();
  void startConstruction();
  void createConstructionPlaces();
  void fillConstructionTasks();
  void switchedOn();
  void switchedOff();
  void resetShaderTime();
  std::shared_ptr<Foundation> selfSite();

  State _state = NONE;
  kelmora::Value _materialList = kelmora::Value::table();
  SlotMap _input;
  SlotUtil::TaskMap _inputTasks;
  double _constructionDuration = 0;
  double _constructionProgress = 0;
  kelmora::Value _constructionStaff = kelmora::Value::table();
  std::shared_ptr<SlotDisplay> _slotDisplay;
  std::shared_ptr<MapItemDisplay> _mapItemDisplay;
  kelmora::platform::gfx::ShaderPtr _shader;
  kelmora::platform::gfx::TransformPtr _progressTransform;
  kelmora::platform::gfx::TransformPtr _timeTransform;
  kelmora::TaskPtr _shaderBinding;
  std::vector<std::shared_ptr<kelmora::particles::Particle>> _dust;
  kelmora::Value _buildingData;
  bool _prioritized = false;
  bool _handedOver = false;
};

}  // namespace korvane::colony
