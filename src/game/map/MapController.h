#pragma once
// The colony map's controller: the colony map with its layers and a background layer. It is the
// second touch receiver of the game (after the UI root, before the camera). The building tools
// (selectors, demolisher, buyer, road designer) arrive with the colony map.

#include <memory>
#include <vector>

#include "game/map/BuildingMap.h"
#include "game/map/manipulators/BuildingSelector.h"
#include "kelmora/map/Map.h"
#include "kelmora/touches/TouchReceiver.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class MapController : public kelmora::Object, public kelmora::TouchReceiver {
  KEL_CLASS(MapController, "korvane.game.map.MapController", kelmora::Object)
 public:
  MapController();

  // The colony map's layers, as one flat list.
  std::vector<kelmora::gfx::LayerPtr> getMapLayers() const;
  // The background layer followed by the map's layers.
  std::vector<kelmora::gfx::LayerPtr> getLayers() const;
  const std::shared_ptr<BuildingMap>& getMap() const { return _map; }
  // The layer beneath the map on which the background is drawn.
  const kelmora::gfx::LayerPtr& getBgLayer() const { return _background; }
  const std::shared_ptr<BuildingSelector>& getBuildingSelector() const { return _buildingSelector; }
  // Unloads the colony map while the space map replaces it: its drawing is switched off until
  // enableRendering.
  void unload();
  void enableRendering();
  bool isLoaded() const { return _loaded; }

  bool handleTouch(const std::shared_ptr<kelmora::Touch>& touch) override;

 private:
  std::shared_ptr<BuildingMap> _map;
  kelmora::gfx::LayerPtr _background;
  std::shared_ptr<BuildingSelector> _buildingSelector = std::make_shared<BuildingSelector>();
  bool _loaded = true;
};

}  // namespace korvane
