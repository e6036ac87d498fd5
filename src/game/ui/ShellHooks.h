#pragma once
// The UiHooks entries the UI shell answers for the layers below it: popups and messages, the
// chest, merchant and simulation windows, the road designer's HUD, the build menu's placement,
// badges and marketplace, and the selection panel's refreshes. The game root installs them when it
// is built, then its own entries; a test of the shell installs them on its own world. Each entry
// finds the live world's HUD and stacks when it runs, and does nothing without them.

namespace korvane {

void installShellHooks();

}  // namespace korvane
