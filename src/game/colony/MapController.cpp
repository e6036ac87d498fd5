/*
 * Builds the colony map and its tools, passes drawing and unloading on to the map, and routes each
 * touch by the current mode. Buying, road design and battle are asked in that order, and the first
 * active one gives the final answer, even when it refuses the touch. Selection is reached only
 * when none of them is active.
 */
#include "game/colony/MapController.h"

#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/touches/TouchInputService.h"

namespace korvane {

// The tools in the order they depend on one another.
MapController::MapController()
    : _map([] {
        // The map is initialized here, inside the first member's initializer, because the tools
        // below take it in their constructors.
        auto map = std::make_shared<BuildingMap>();
        map->initialize();
        return map;
      }()),
      _buildingSelector(std::make_shared<BuildingSelector>(_map)),
      _miscSelector(std::make_shared<MiscSelector>(_map, _buildingSelector)),
      _buildingDestroyer(std::make_shared<BuildingDestroyer>(_map, _buildingSelector)),
      _buildingBuyer(std::make_shared<BuildingBuyer>(_map, _buildingSelector)),
      _roadDesigner(std::make_shared<RoadDesigner>(_map)),
      _background(kelmora::RenderService::instance().createLayer()) {}

std::vector<kelmora::platform::gfx::LayerPtr> MapController::getMapLayers() const { return _map->getLayers(); }

std::vector<kelmora::platform::gfx::LayerPtr> MapController::getLayers() const {
  std::vector<kelmora::platform::gfx::LayerPtr> out{_background};
  for (auto& l : _map->getLayers()) out.push_back(l);
  return out;
}

void MapController::unload() {
  // Only enableRendering sets this again; disableRendering alone leaves the controller counted as
  // loaded.
  _loaded = false;
  _map->unload();
}

void MapController::disableRendering() { _map->disableRendering(); }

void MapController::enableRendering() {
  _loaded = true;
  _map->enableRendering();
}

bool MapController::handleTouch(const std::shared_ptr<kelmora::Touch>& touch) {
  if (!touch) return false;
  if (kelmora::TouchInputService::instance().getTouchCount() != 1) {
    _canBeTouched = false;
    return false;
  }
  // Events arriving with 1, 2, 1, 1 fingers down are routed, refused, refused and routed: the
  // third only rearms the flag.
  if (!_canBeTouched) {
    _canBeTouched = true;
    return false;
  }
  if (_buildingBuyer->isBuying()) return _buildingBuyer->handleTouch(touch);
  if (_roadDesigner->isDesigning()) return _roadDesigner->handleTouch(touch);
  if (_battleScreen && _battleScreen->isInBattle()) return _battleScreen->handleTouch(touch);
  if (touch->canTouchUI()) return _miscSelector->handleTouch(touch) || _buildingSelector->handleTouch(touch);
  _buildingSelector->cantHandleTouch();
  return false;
}

}  // namespace korvane
