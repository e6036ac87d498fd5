#pragma once
// Selects a building on the colony map and shows its buttons. Until the colony map's tools
// arrive, deselecting and the touches the map controller offers are recorded, and no touch is
// taken.

#include <memory>

#include "game/CallLog.h"
#include "kelmora/touches/Touch.h"
#include "platform/core/Object.h"

namespace korvane {

class SelectionController;

class BuildingSelector : public kelmora::Object, public CallLog {
  KEL_CLASS(BuildingSelector, "korvane.game.map.manipulators.BuildingSelector", kelmora::Object)
 public:
  // Clears the current building selection.
  void deselect() { record("deselect"); }
  // A tap on the map; true when it selected something.
  bool handleTouch(const std::shared_ptr<kelmora::Touch>&) {
    record("handleTouch");
    return false;
  }
  // The finger went beyond the tap distance: the camera pans, no selection follows.
  void cantHandleTouch() { record("cantHandleTouch"); }
  // While off, selecting does nothing; it starts on.
  void setEnabled(bool enabled) { _enabled = enabled; }
  bool isEnabled() const { return _enabled; }
  // The selected object's buttons, shown on every selection and hidden on every deselection.
  void initSelectionController(std::shared_ptr<SelectionController> controller) {
    _selectionController = std::move(controller);
  }
  const std::shared_ptr<SelectionController>& getSelectionController() const { return _selectionController; }

 private:
  bool _enabled = true;
  std::shared_ptr<SelectionController> _selectionController;
};

}  // namespace korvane
