#pragma once
// The game's configuration module: fills the framework's configuration tree with the game's
// environment keys, constants, sections and data modules. It runs once, when the main entry loads
// it, after the framework's defaults and before the game root is built and the environment is
// picked, so it writes into the environment sections of `configurations` and never into
// config.game (the pick replaces that record).
//
// The data lives in the bundle as JSON (config/ConfigFiles.h gives the markers for texts and
// shared records): the constants under "config/settings/", grouped by theme, and one file per
// data module, "config/<module key>.json". Code here does only what the data cannot: the size
// multipliers and the blur scale, the platform's crate settings, the list derived from the item
// catalogue, the ship catalogue's links to its hull classes (config/ShipCatalogue.h), and the
// values that come from globals and from the platform's settings.

#include <string>
#include <vector>

namespace korvane {

// Reads the data from the bundle folder of the environment about to be picked.
void loadGameConfiguration();
// Reads the data from the given bundle folder (tests, tools).
void loadGameConfiguration(const std::string& bundleFolder);

// The data modules' keys, in loading order.
const std::vector<std::string>& dataModuleKeys();
// The files of the grouped constants, in loading order (bundle paths).
const std::vector<std::string>& settingsFiles();

}  // namespace korvane
