#include "ui/hud/SelectionButtons.h"

#include "game/map/buildings/colony/Building.h"
#include "ui/hud/SelectionController.h"

namespace korvane {

namespace {

// Kinds without buttons of their own: the information alone.
void addBuildingButtons(SelectionController& hud, const SelectionController::ObjectRef&) { hud.addInfoButton(); }

}  // namespace

void registerSelectionButtons() {
  // One line per class string; a kind's function may sit in its own file.
  SelectionController::registerButtons(colony::Building::staticClass().name, addBuildingButtons);
}

}  // namespace korvane
