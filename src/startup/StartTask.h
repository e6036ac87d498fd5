#pragma once
// The start task's two steps: initializeGame (the splash) and loadGame (the loading screen, the
// player, the camera, the map controller, the UI root, their layers and touch receivers, and the
// start of the game controller).

namespace korvane {

// Runs both steps inside the current task.
void runStartTask();
void initializeGame();
void loadGame();
// True once loadGame has finished.
bool gameLoaded();

}  // namespace korvane
