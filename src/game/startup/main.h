#pragma once
// The main entry: sets the server address, runs the framework loader, loads the game's modules,
// picks the environment, configures logging, opens the window and hands the rest to the start
// task, which begins on the next frame.

namespace kelmora {
class ClassRegistry;
}

namespace korvane {

void mainEntry();
// Registers the game's saved classes: each game library's registration function, in the library
// order (docs/core.md). The main entry fills the one registry with it after the framework's.
void registerGameClasses(kelmora::ClassRegistry& classes);

}  // namespace korvane
