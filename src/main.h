#pragma once
// The main entry: sets the server address, runs the framework loader, loads the game's modules,
// picks the environment, configures logging, opens the window and hands the rest to the start
// task, which begins on the next frame.

namespace korvane {

void mainEntry();

}  // namespace korvane
