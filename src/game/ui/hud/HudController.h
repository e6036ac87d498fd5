#pragma once
// The colony HUD: one "HUD" layer with the resource bar, the selection buttons, the settings
// button and the bottom bar, a stack of bottom HUDs whose base is the main bottom HUD with the
// build menu. Only the top bottom HUD shows and takes touches; a bottom HUD pushed with
// disableSelection switches map building selection off while it shows.

#include <memory>
#include <vector>

#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/ResourceController.h"

namespace korvane {

class MapController;
class BuildingSelector;
class SelectionController;
class SettingsController;

class HudController : public kelmora::Object {
  KEL_CLASS(HudController, "korvane.ui.hud.HudController", kelmora::Object)
 public:
  // Without a map controller the HUD switches no map selection.
  explicit HudController(const std::shared_ptr<MapController>& mapController = nullptr);

  // The settings button and the resource bar; the bottom-HUD stack and the selection buttons
  // are left as they are.
  void show();
  void hide();
  bool isShown() const { return _shown; }

  // Hides the top bottom HUD and shows `hud` over it; the HUD writes `disableSelection` on it.
  void pushBottomHud(const kelmora::ObjectPtr& hud, bool disableSelection = false);
  // Takes the top off and shows the one below; the base is never popped.
  void popBottomHud();
  const std::vector<kelmora::ObjectPtr>& getBottomHuds() const { return _bottomHuds; }

  const std::shared_ptr<SettingsController>& getSettingsController() const { return _settingsController; }
  const std::shared_ptr<SelectionController>& getSelectionController() const { return _selectionController; }
  const std::shared_ptr<ResourceController>& getResourceController() const { return _resourceController; }
  const std::shared_ptr<MainBottomHud>& getMainBottomHud() const { return _mainBottomHud; }
  std::vector<kelmora::platform::gfx::LayerPtr> getLayers() const { return {_layer}; }
  const kelmora::platform::gfx::LayerPtr& getLayer() const { return _layer; }

  // The resource bar, the top bottom HUD, the selection buttons, then the settings button; a
  // touch one of them takes is marked handled, so the map and the camera leave it alone.
  bool handleTouch(const kelmora::TouchPtr& touch);

 private:
  void showBottomHud(const kelmora::ObjectPtr& hud);
  void hideBottomHud(const kelmora::ObjectPtr& hud);
  void setSelectionEnabled(bool enabled);

  kelmora::platform::gfx::LayerPtr _layer;
  std::shared_ptr<SelectionController> _selectionController;
  std::shared_ptr<MainBottomHud> _mainBottomHud;
  std::shared_ptr<SettingsController> _settingsController;
  std::shared_ptr<ResourceController> _resourceController;
  std::weak_ptr<BuildingSelector> _buildingSelector;
  std::vector<kelmora::ObjectPtr> _bottomHuds;
  bool _shown = false;
};

}  // namespace korvane
