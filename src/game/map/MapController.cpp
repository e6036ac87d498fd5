/*
 * Owns the colony map and a background layer, hands out their layers and switches the map's
 * rendering on and off together with the loaded flag. It takes no touch.
 */
#include "game/map/MapController.h"

#include "kelmora/system/RenderService.h"

namespace korvane {

MapController::MapController()
    : _map(std::make_shared<BuildingMap>()),
      _background(kelmora::RenderService::instance().createLayer()) {}

std::vector<kelmora::gfx::LayerPtr> MapController::getMapLayers() const { return _map->getLayers(); }

std::vector<kelmora::gfx::LayerPtr> MapController::getLayers() const {
  std::vector<kelmora::gfx::LayerPtr> out{_background};
  for (auto& l : _map->getLayers()) out.push_back(l);
  return out;
}

void MapController::unload() {
  _loaded = false;
  // The background layer is left as it is.
  _map->disableRendering();
}

void MapController::enableRendering() {
  _loaded = true;
  _map->enableRendering();
}

bool MapController::handleTouch(const std::shared_ptr<kelmora::Touch>&) { return false; }

}  // namespace korvane
