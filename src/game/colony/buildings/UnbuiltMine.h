#pragma once
// The colony's mine spot: where a mine of one catalogue id may be built. It shows a marker the
// player can tap and holds the future mine's drawing (the record's "spine" layer), invisible
// except while a mine of its id is being placed, and the data the mine starts with. Spots come
// only from saves; a save keeps those not built on. Its ground starts unexplored.

#include <array>
#include <memory>
#include <string>

#include "game/buildings/UnbuiltMine.h"
#include "kelmora/map/GameObjectChild.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Value.h"

namespace korvane::colony {

class UnbuiltMine : public korvane::UnbuiltMine, public kelmora::Serializable {
 public:
  static constexpr std::array<double, 4> DEFAULT_COLOR{1, 1, 1, 1};
  static constexpr std::array<double, 4> MINE_COLOR{0.55, 0.765, 0.25, 1};
  static constexpr const char* INDICATOR_ID = "mine_indicator";
  static constexpr double INDICATOR_PRIORITY = 3;

  using korvane::UnbuiltMine::UnbuiltMine;

  // The mine's footprint and layers, its drawing hidden and looping "location", and the marker.
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation);
  // {"id", "variation", "rotation", "pos", "data" (absent when none), "objectOffset" (absent when
  // none)}.
  kelmora::Value serialize() override;
  // A saved id whose record has no "spine" layer leaves the spot out of the load (logged).
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // A spot is not counted among the buildings.
  void onDeserialized() override {}
  void destroy() override;

  std::string getName() const;
  const kelmora::Value& getMineData() const { return _data; }
  void setMineData(const kelmora::Value& data) { _data = data; }
  const std::optional<std::pair<double, double>>& getObjectOffset() const { return _objectOffset; }
  bool isEnabled() const { return true; }
  std::array<double, 4> getDefaultColor() const { return DEFAULT_COLOR; }
  // Only the marker counts as a hit, not the invisible drawing.
  bool intersects(double x, double y, double pad = 0) const override;
  void showMine();
  void hideMine();
  const std::shared_ptr<kelmora::GameObject>& getIndicator() const { return _indicator; }
  const kelmora::GameObjectChildPtr& getBuildingSpine() const { return _buildingSpine; }

 private:
  void tintMine(const std::array<double, 4>& color);

  kelmora::Value _data;
  std::shared_ptr<kelmora::GameObject> _indicator;
  kelmora::GameObjectChildPtr _buildingSpine;
};

}  // namespace korvane::colony
