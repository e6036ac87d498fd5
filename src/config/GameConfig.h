#pragma once
// The game's configuration module: fills the framework's configuration tree with the game's
// environment keys and top-level sections. It runs once, when the main entry loads it, before
// the environment is picked, so it writes into the environment sections and never into
// config.game.

namespace korvane {

void loadGameConfiguration();

}  // namespace korvane
