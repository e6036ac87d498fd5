#pragma once
// The colony map's controller: it owns the colony map and the tools with which the player's
// fingers act on it (the building selector, the misc selector, the demolisher, the building buyer
// and the road designer) and a background layer beneath the map, and it routes touches to the
// battle HUD that the game root hands it. The start-up builds
// exactly one, after the player and before the UI root; the game controller keeps it for the
// whole game and hands it to the space map.
//
// It is the second touch receiver of the game, after the UI root and before the camera, and gives
// a single-finger touch to exactly one tool: the placement in progress, else the road being
// designed, else the battle HUD during a ground battle, else (for a tap) the misc selector and
// then the building selector. Touches while more or fewer than one finger is down are left to the
// camera, and so is the first single-finger event after such a gesture (neither routed nor
// consumed), so the end of a pinch never selects anything. A finger that has moved beyond the tap
// distance tells the building selector it cannot select and goes on to the camera.

#include <memory>
#include <vector>

#include "game/colony/BuildingMap.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/colony/manipulators/BuildingDestroyer.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "game/colony/manipulators/MiscSelector.h"
#include "game/colony/BattleScreen.h"
#include "game/colony/roads/RoadDesigner.h"
#include "kelmora/foundation/touches/TouchReceiver.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class MapController : public kelmora::Object, public kelmora::TouchReceiver {
  KEL_CLASS(MapController, "korvane.game.map.MapController", kelmora::Object)
 public:
  MapController();

  const std::shared_ptr<BuildingMap>& getMap() const { return _map; }
  const std::shared_ptr<BuildingSelector>& getBuildingSelector() const { return _buildingSelector; }
  const std::shared_ptr<MiscSelector>& getMiscSelector() const { return _miscSelector; }
  const std::shared_ptr<BuildingDestroyer>& getBuildingDestroyer() const { return _buildingDestroyer; }
  const std::shared_ptr<BuildingBuyer>& getBuildingBuyer() const { return _buildingBuyer; }
  // The build menu starts roads here.
  const std::shared_ptr<RoadDesigner>& getRoadDesigner() const { return _roadDesigner; }
  // The ground battle's HUD; none until the game root hands it in.
  const std::shared_ptr<BattleScreen>& getBattleScreen() const { return _battleScreen; }
  void setBattleScreen(std::shared_ptr<BattleScreen> screen) { _battleScreen = std::move(screen); }
  // The layer beneath the map on which the colony's parallax background is drawn.
  const kelmora::platform::gfx::LayerPtr& getBgLayer() const { return _background; }

  // The background layer followed by the map's layers; the renderer draws these below the UI.
  std::vector<kelmora::platform::gfx::LayerPtr> getLayers() const;
  // The map's layers alone; the camera moves these.
  std::vector<kelmora::platform::gfx::LayerPtr> getMapLayers() const;

  // Unloads the colony map while the space map replaces it: its drawing stays off until
  // enableRendering. The controller and its tools stay.
  void unload();
  bool isLoaded() const { return _loaded; }
  void disableRendering();
  void enableRendering();

  // Routes one touch event (see above); true consumes it.
  bool handleTouch(const std::shared_ptr<kelmora::Touch>& touch) override;

 private:
  std::shared_ptr<BuildingMap> _map;
  std::shared_ptr<BuildingSelector> _buildingSelector;
  std::shared_ptr<MiscSelector> _miscSelector;
  std::shared_ptr<BuildingDestroyer> _buildingDestroyer;
  std::shared_ptr<BuildingBuyer> _buildingBuyer;
  std::shared_ptr<RoadDesigner> _roadDesigner;
  std::shared_ptr<BattleScreen> _battleScreen;
  kelmora::platform::gfx::LayerPtr _background;
  // Cleared by an event that came while more or fewer than one finger was down.
  bool _canBeTouched = true;
  bool _loaded = true;
};

}  // namespace korvane
