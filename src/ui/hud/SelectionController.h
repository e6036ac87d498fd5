#pragma once
// The buttons of the selected map object. Until they arrive, showing, hiding and the touches
// offered are recorded, and no touch is taken.

#include "game/CallLog.h"
#include "game/map/manipulators/BuildingSelector.h"
#include "kelmora/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class HudController;

class SelectionController : public kelmora::Object, public BuildingSelector::SelectionController, public CallLog {
  KEL_CLASS(SelectionController, "korvane.ui.hud.SelectionController", kelmora::Object)
 public:
  SelectionController(kelmora::gfx::LayerPtr layer, HudController* hud) : _layer(std::move(layer)), _hud(hud) {}
  void show() override { record("show"); }
  void hide() override { record("hide"); }
  void _onInfoButton() override { record("_onInfoButton"); }
  void _onCustomizeShip() override { record("_onCustomizeShip"); }
  bool handleTouch(const kelmora::TouchPtr&) {
    record("handleTouch");
    return false;
  }
  HudController* getHud() const { return _hud; }

 private:
  kelmora::gfx::LayerPtr _layer;
  HudController* _hud;
};

}  // namespace korvane
