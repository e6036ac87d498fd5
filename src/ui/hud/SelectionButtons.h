#pragma once
// The table of every map object class's selection buttons (SelectionController::registerButtons),
// one function per class, filed once.

namespace korvane {

void registerSelectionButtons();

}  // namespace korvane
