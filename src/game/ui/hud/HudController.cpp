/*
 * Builds the HUD's parts on one shared layer and passes showing, hiding and touches on to them.
 * Entries of the bottom stack are plain object pointers, so each operation casts to learn whether
 * it holds a BottomHud or a Panel; an object of neither kind can be stacked but is not shown,
 * hidden or touched. Push and pop both go through hideBottomHud and showBottomHud, which switch
 * building selection on and off by the flag kept on the entry.
 */
#include "game/ui/hud/HudController.h"

#include "game/core/GameWorld.h"
#include "game/colony/MapController.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/render/system/RenderService.h"
#include "game/ui/hud/BottomHud.h"
#include "game/ui/hud/SelectionController.h"
#include "game/ui/hud/SettingsController.h"

namespace korvane {

namespace {

using kelmora::nui::Panel;

// The flag lives on the object, so one object pushed twice carries the last flag on both entries.
void setDisableFlag(const kelmora::ObjectPtr& hud, bool flag) {
  if (auto* b = dynamic_cast<BottomHud*>(hud.get())) {
    b->hudDisableSelection = flag;
  } else if (auto panel = std::dynamic_pointer_cast<Panel>(hud)) {
    panel->fields().set("hudDisableSelection", flag);
  }
}

bool disableFlag(const kelmora::ObjectPtr& hud) {
  if (auto* b = dynamic_cast<BottomHud*>(hud.get())) return b->hudDisableSelection;
  if (auto panel = std::dynamic_pointer_cast<Panel>(hud)) return panel->fields()["hudDisableSelection"].truthy();
  return false;
}

}  // namespace

HudController::HudController(const std::shared_ptr<MapController>& mapController)
    : _layer(kelmora::RenderService::instance().createLayer("HUD")) {
  // The build menu asks the HUD for the selection buttons while it is built.
  _selectionController = std::make_shared<SelectionController>(_layer, this);
  _mainBottomHud = std::make_shared<MainBottomHud>(_layer, this);
  _settingsController = SettingsController::create(_layer);
  _resourceController = std::make_shared<ResourceController>(_layer);
  auto& game = GameWorld::instance();
  // The world's own map controller wins over the argument, which serves only while the world has
  // none.
  const auto& map = game.getMapController() ? game.getMapController() : mapController;
  if (map) _buildingSelector = map->getBuildingSelector();
  _selectionController->setBuildingSelector(_buildingSelector);
  game.addUIObject(_resourceController);
  if (mapController && mapController->getBuildingSelector())
    mapController->getBuildingSelector()->initSelectionController(_selectionController);
  // Pushing the base shows it at once, while isShown() is still false: show() and hide() do not
  // touch the stack.
  pushBottomHud(_mainBottomHud);
}

void HudController::show() {
  _shown = true;
  _settingsController->show();
  _resourceController->show();
}

void HudController::hide() {
  _shown = false;
  _settingsController->hide();
  _resourceController->hide();
}

void HudController::setSelectionEnabled(bool enabled) {
  // The selector is held weakly, so once the map has dropped it this does nothing.
  if (auto selector = _buildingSelector.lock()) selector->setEnabled(enabled);
}

void HudController::showBottomHud(const kelmora::ObjectPtr& hud) {
  if (auto* b = dynamic_cast<BottomHud*>(hud.get())) {
    b->show(_layer);
  } else if (auto panel = std::dynamic_pointer_cast<Panel>(hud)) {
    panel->show(_layer);
  }
  if (disableFlag(hud)) setSelectionEnabled(false);
}

void HudController::hideBottomHud(const kelmora::ObjectPtr& hud) {
  if (auto* b = dynamic_cast<BottomHud*>(hud.get())) {
    b->hide();
  } else if (auto panel = std::dynamic_pointer_cast<Panel>(hud)) {
    panel->hide();
  }
  if (disableFlag(hud)) setSelectionEnabled(true);
}

void HudController::pushBottomHud(const kelmora::ObjectPtr& hud, bool disableSelection) {
  if (!hud) return;
  // The old top is hidden before the new flag is written, so its own flag decides whether
  // selection comes back on. With a top pushed as true and a new one as false, selection goes on
  // here and stays on; popping the new one shows the old top again and switches it off.
  if (!_bottomHuds.empty()) hideBottomHud(_bottomHuds.back());
  _bottomHuds.push_back(hud);
  setDisableFlag(hud, disableSelection);
  showBottomHud(hud);
}

void HudController::popBottomHud() {
  if (_bottomHuds.size() <= 1) return;
  // This copy keeps the popped HUD alive until it has been hidden.
  auto top = _bottomHuds.back();
  _bottomHuds.pop_back();
  hideBottomHud(top);
  showBottomHud(_bottomHuds.back());
}

bool HudController::handleTouch(const kelmora::TouchPtr& touch) {
  bool taken = _resourceController->handleTouch(touch);
  if (!taken && !_bottomHuds.empty()) {
    // A copy rather than a reference, because a handler may push or pop and so change the vector
    // during the call.
    const auto top = _bottomHuds.back();
    if (auto* b = dynamic_cast<BottomHud*>(top.get())) {
      taken = b->handleTouch(touch);
    } else if (auto panel = std::dynamic_pointer_cast<Panel>(top)) {
      taken = panel->handleTouch(touch);
    }
  }
  taken = taken || _selectionController->handleTouch(touch) || _settingsController->handleTouch(touch);
  if (taken) touch->setHandled(true);
  return taken;
}

}  // namespace korvane
