#pragma once
// The start task's two steps: initializeGame (the splash) and loadGame (the loading screen, the
// player, the camera, the map controller, the UI root, their layers and touch receivers, and the
// start of the game controller).

#include <memory>

namespace kelmora {
class DebugWindow;
namespace ui {
class UIElement;
}
}

namespace korvane {

class UIController;

// Runs both steps inside the current task.
void runStartTask();
// Drops what the start task built (the UI root with the screens it holds, the debug window, the
// splash). The program calls it before the services go: destroyed after them, a panel's teardown
// would rebuild the panel kit's service on a platform already gone.
void releaseStartTask();
void initializeGame();
void loadGame();
// True once loadGame has finished.
bool gameLoaded();
// What the start task built: the UI root, and the debug window of a debug build.
const std::shared_ptr<UIController>& getUIRoot();
const std::shared_ptr<kelmora::DebugWindow>& getDebugWindow();
// The splash of a release build (none in a debug build).
const std::shared_ptr<kelmora::ui::UIElement>& getSplash();

}  // namespace korvane
