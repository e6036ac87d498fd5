#pragma once
// A drawn world object that stands on the cells of a map: it picks one variation and rotation of
// its configuration, knows its footprint (anchor cell and size), the tile values it writes and
// its height in cells for the draw order, and draws its children through a grid transform that
// moves them from the anchor cell's bottom corner to the centre of the footprint.
//
// Configuration: an ObjectLayerConfig per rotation record, plus `variations` (each with
// `rotations`) or a top-level `rotations`, `vertical_size` (default 5), and per rotation `size`
// {w, h} and `cells` (tile values in footprint order).

#include <optional>

#include "kelmora/map/GameObject.h"
#include "kelmora/map/MapTypes.h"
#include "kelmora/foundation/tools/AABB.h"

namespace kelmora {

class MapObject : public GameObject, public MapPlaceable {
  KEL_CLASS(MapObject, "kelmora.map.MapObject", GameObject)
 public:
  static constexpr double DEFAULT_VERTICAL_SIZE = 5;

  explicit MapObject(platform::gfx::LayerPtr layer);

  // Variation and rotation count from 1; a rotation past the list's end loads rotation 1.
  void loadConfig(const Value& id, const Value& cfg, int variation, int rotation = 1);
  void loadConfig(const Value& id, const Value& cfg) override { loadConfig(id, cfg, 1, 1); }

  void setMap(Map* map) override;
  Map* getMap() const { return _map; }
  const Value& getConfig() const { return _config; }
  const Value& getConfigNode() const { return _configNode; }
  int getRotation() const { return _rotation; }
  int getVariation() const { return _variation; }

  Value getId() const override { return GameObject::getId(); }
  void setCellPos(const MapPair& cell) override { _cellPos = cell; }
  // Final: a colony save reads it of every object, with no call through the interface.
  const MapPair& getCellPos() const final { return _cellPos; }
  const MapPair& getCellWorldPos() const;
  void setCellSize(const MapPair& size) { _cellSize = size; }
  MapPair getCellSize() const override { return _cellSize; }
  Value getCells() const override { return _cells; }
  double getVerticalSize() const override { return _verticalSize; }
  MapPair getCenterCellPos() const override;
  const MapPair& getCenterCellWorldPos() const;
  bool hasRotations() const { return getRotationCount() > 1; }
  int getRotationCount() const;
  bool reachesMapObject(const MapObject& other, double radius);
  bool reaches(const MapPair& cellPos, const MapPair& cellSize, double radius);
  void onMapAdd() override {}
  void onMapRemoval() override {}
  bool updatePlaceholder() override;
  void _randomizeSpineAnimations();
  void pushToGridTransform(const platform::gfx::PropPtr& p);
  void _updateAABB(const MapPair& centre, double halfWidth, double halfHeight);

  void setPriority(double priority, bool force = false) override { GameObject::setPriority(priority, force); }
  double getDrawPriority() const override { return GameObject::getPriority(); }
  bool hasRoot() const override { return static_cast<bool>(prop); }
  MapPair getRootLocation() const override;
  void setRootLocation(double x, double y) override;
  void removeRootFromLayer() override;
  void destroy() override;

  // The transform the children hang from; made on demand while the layers wait.
  const platform::gfx::PropPtr& getGridTransform() const { return const_cast<MapObject*>(this)->makeGridTransform(); }

 protected:
  void _setPropsToGridTransform();
  const platform::gfx::PropPtr& makeGridTransform();
  // The grid transform's place on the map (from the object's footprint), when there is one.
  void placeGridTransform();
  // Built layers hang from the grid transform, as at a load.
  void onWaitingLayersBuilt() override;

  Value _config;
  Value _configNode;
  Map* _map = nullptr;
  Value _cells;
  double _verticalSize = DEFAULT_VERTICAL_SIZE;
  MapPair _cellSize;
  platform::gfx::PropPtr _gridTransform;
  std::shared_ptr<AABB> _AABB;
  // Last, next to what a subclass adds first: a save reads these of every object of a colony.
  int _variation = 0;
  int _rotation = 0;
  MapPair _cellPos;
};

// A one-off effect made of particle layers, with a default particle scale and an optional
// delayed start (`startAfterTime` in a layer's particle record).
class ParticleObject : public GameObject {
  KEL_CLASS(ParticleObject, "kelmora.map.ParticleObject", GameObject)
 public:
  explicit ParticleObject(platform::gfx::LayerPtr layer, double particleScale = 1);
  platform::gfx::PropPtr createParticleProp(const Value& id, const Value& layerCfg, std::optional<double> scale = {}) override;

 private:
  double _particleScale = 1;
};

using MapObjectPtr = std::shared_ptr<MapObject>;

}  // namespace kelmora
